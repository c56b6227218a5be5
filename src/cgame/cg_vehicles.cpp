// The client's copies of the vehicle definitions the server names: read from the same vehicle files with
// the same field table as the server's, then the client's own conversions.
#include "cgame/cg_media.h"

#include "bgame/bg_vehicle_fields.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_event.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main_services.h"
#include "cgame/cg_servercmd_services.h"
#include "cgame/cg_servercmds.h"
#include "client/client.h"
#include "core/com_print.h"
#include "core/info_string.h"
#include "core/q_shared.h"
#include "game/g_configstring_index.h"
#include "vehicle/veh_info.h"

#include <cassert>
#include <cstring>

namespace
{
static_assert(MAX_CS_VEHICLES == CG_MAX_VEHICLE_INFOS);
} // namespace

void CG_VEH_Strcpy(unsigned char* dst, const char* src)
{
    VEH_Strcpy(dst, src);
}

vehicle_info_t* CG_GetVehicleInfo(short index)
{
    // The index comes from an entity state: one outside the definitions names none.
    if (!cg_vehicleInfos || index < 0 || index >= CG_MAX_VEHICLE_INFOS)
        return nullptr;
    return &cg_vehicleInfos[index];
}

void CG_Veh_Init(int localClientNum)
{
    // The server fills the slots from the first without gaps, so the index is the slot's offset.
    short index = 0;
    for (int slot = CS_VEHICLES; slot < CS_VEHICLES + MAX_CS_VEHICLES && index < CG_MAX_VEHICLE_INFOS; ++slot)
    {
        const char* name = CL_GetConfigString(localClientNum, slot);
        if (!name[0])
            continue;
        CG_RegisterVehicle(name, index);
        ++index;
    }
}

void CG_RegisterVehicle(const char* name, short index)
{
    if (!name || !name[0])
        return;
    assert(index >= 0 && index < CG_MAX_VEHICLE_INFOS);
    // The name comes from the server: it names a file of the vehicle folder, nothing beside it.
    char fileName[VEH_FILE_NAME_LEN];
    VEH_GetFileName(name, fileName, CON_CHANNEL_CLIENT);
    const char* text = Com_LoadInfoString(fileName, "vehicle file", "VEHICLEFILE", nullptr);
    vehicle_info_t* info = &cg_vehicleInfos[index];
    std::memset(info, 0, sizeof(*info));
    I_strncpyz(info->name, name, sizeof(info->name));
    if (!VEH_ParseFields(info, text, CG_VEH_Strcpy))
        Com_Error(ERR_DROP, PLAIN_TEXT "Cannot parse vehicle on client: %s\n", name);
    VEH_ConvertMantleAngles(info);
    for (int i = 0; i < VEH_GUNNER_COUNT; ++i)
        info->gunnerWeaponIndex[i] = static_cast<uint8_t>(CG_GetWeaponIndexForName(info->gunnerWeapon[i]));
    ++cg_numVehicleInfos;
}
