// Alias lists referenced by name while a fast file loads.
#include "sound/snd_alias_load.h"

#include "database/database.h"
#include "database/db_fields.h"
#include "sound/sound.h"

#include <cstdint>
#include <cstring>

// Turns a stored name reference into a list pointer in place: one slot holds the code, then the
// name pointer, then the list, so the name is copied out before the last write.
void Load_SndAliasCustom(snd_alias_list_t** var)
{
    uintptr_t code;
    std::memcpy(&code, var, sizeof(code));
    if (!code)
    {
        *var = nullptr;
        return;
    }
    varXStringPtr = reinterpret_cast<const char**>(static_cast<void*>(var));
    Load_XStringPtr(false);
    const char* name;
    std::memcpy(&name, var, sizeof(name));
    *var = DB_FindXAssetHeader(ASSET_TYPE_SOUND, name, true, -1).sound;
}
