// The fallback effect added to the database by hand: a definition without elements, which every spawn
// starts and nothing keeps alive.
#include "support/fx_defaults.h"

#include "database/database.h"
#include "database/xasset.h"
#include "effects/fx_types.h"

void FxDefaults_Add()
{
    if (DB_HasLoadedDefault(ASSET_TYPE_FX))
        return;
    // The database copies a whole pool record from what it is given.
    static union
    {
        FxEffectDef def;
        unsigned char record[256];
    } s_fallback;
    s_fallback.def = {};
    s_fallback.def.name = "misc/missing_fx";
    DB_AddXAsset(ASSET_TYPE_FX, {.fx = &s_fallback.def});
}
