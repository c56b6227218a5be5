// Light definitions: found by name in the asset database; the dynamic lights' one is kept from start-up.
#include "database/database.h"
#include "render/r_material.h"

GfxLightDef* R_RegisterLightDef(const char* name)
{
    return DB_FindXAssetHeader(ASSET_TYPE_LIGHT_DEF, name, true, -1).lightDef;
}

void R_InitLightDefs()
{
    rgm.dlightDef = R_RegisterLightDef("light_dynamic");
}

void R_ShutdownLightDefs() {}
