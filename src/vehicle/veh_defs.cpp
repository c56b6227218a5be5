// The server's vehicle definitions: read from the vehicle files on first use in a level, kept in a table
// of 32 for the level, looked up by name, and read again when a debug zone is reloaded.
#include "bgame/bg_vehicle_fields.h"
#include "core/com_print.h"
#include "core/info_string.h"
#include "core/q_shared.h"
#include "game/g_configstring_index.h"
#include "server/server.h"
#include "vehicle/ferrox_vehicle.h"
#include "vehicle/veh_db.h"
#include "vehicle/veh_level.h"
#include "vehicle/veh_local.h"

#include <cstring>

namespace
{
// Definitions come in load order and are never reused within a level; the client finds the name of
// index i in configuration string CS_VEHICLES + i.
vehicle_info_t s_vehicleInfos[VEH_MAX_INFOS];
int s_numVehicleInfos;
static_assert(VEH_MAX_INFOS == MAX_CS_VEHICLES);

constexpr char VEH_DEFAULT_NAME[] = "defaultvehicle";

const char* VEH_LoadFile(const char* fileName)
{
    return Com_LoadInfoString(fileName, "vehicle file", "VEHICLEFILE", nullptr);
}

int VEH_FindLoaded(const char* name)
{
    for (int i = 0; i < s_numVehicleInfos; ++i)
    {
        if (!I_stricmp(s_vehicleInfos[i].name, name))
            return i;
    }
    return -1;
}

// Sound updates use the indices, so no name is looked up while a vehicle runs.
void VEH_RegisterSounds(vehicle_info_t* info)
{
    for (int i = 0; i < VEH_SOUND_COUNT; ++i)
        info->sndIndices[i] = info->sndNames[i][0] ? G_SoundAliasIndexPermanent(info->sndNames[i]) : 0;
}
} // namespace

int G_LoadVehicle(const char* name)
{
    char fileName[VEH_FILE_NAME_LEN];
    VEH_GetFileName(name, fileName, CON_CHANNEL_SERVER);
    // Refused before the file is read, so the table and the configuration strings past it stay as they are.
    if (s_numVehicleInfos >= VEH_MAX_INFOS)
        Com_Error(ERR_DROP, PLAIN_TEXT "Hit max vehicle info count [%d]\n", VEH_MAX_INFOS);
    const char* text = VEH_LoadFile(fileName);
    const int index = s_numVehicleInfos;
    vehicle_info_t* info = &s_vehicleInfos[index];
    // Cleared whole, the wheeled model's block included: a key the file leaves out leaves its member at 0.
    std::memset(info, 0, sizeof(*info));
    I_strncpyz(info->name, name, sizeof(info->name));
    if (!VEH_ParseFields(info, text, VEH_Strcpy))
        return -1;
    VEH_ConvertMantleAngles(info);
    VEH_RegisterSounds(info);
    SV_SetConfigstring(CS_VEHICLES + index, info->name);
    ++s_numVehicleInfos;
    return index;
}

int VEH_GetVehicleInfoFromName(const char* name)
{
    if (!name || !name[0])
        return -1;
    int index = VEH_FindLoaded(name);
    if (index >= 0)
        return index;
    // A missing or malformed file ends the level inside the load; only a refused field comes back here.
    index = G_LoadVehicle(name);
    if (index >= 0)
        return index;
    Com_PrintWarning(CON_CHANNEL_SERVER,
                     "WARNING: couldn't find vehicle info for '%s', attempting to use 'defaultvehicle'.\n",
                     name);
    index = VEH_FindLoaded(VEH_DEFAULT_NAME);
    if (index < 0)
        index = G_LoadVehicle(VEH_DEFAULT_NAME);
    if (index < 0)
        Com_Error(ERR_DROP,
                  PLAIN_TEXT "Cannot find vehicle info for 'defaultvehicle'. This is a default vehicle "
                             "info that you should have.\n");
    return index;
}

int G_GetVehicleInfoIndex(const char* name)
{
    return VEH_GetVehicleInfoFromName(name);
}

const char* G_GetVehicleInfoName(short index)
{
    const vehicle_info_t* info = VEH_GetVehicleInfo(index);
    return info ? info->name : "";
}

vehicle_info_t* VEH_GetVehicleInfo(int index)
{
    if (index < 0 || index >= VEH_MAX_INFOS)
        return nullptr;
    return &s_vehicleInfos[index];
}

int VEH_GetVehicleInfoCount()
{
    return s_numVehicleInfos;
}

void G_ParseScrVehicleInfo()
{
    // A new level loads its definitions again on demand; nothing of the last level's stays readable.
    std::memset(s_vehicleInfos, 0, sizeof(s_vehicleInfos));
    s_numVehicleInfos = 0;
}

void G_RestartScrVehicleInfo()
{
    for (int i = 0; i < s_numVehicleInfos; ++i)
    {
        vehicle_info_t* info = &s_vehicleInfos[i];
        for (int sound = 0; sound < VEH_SOUND_COUNT; ++sound)
        {
            if (info->sndIndices[sound])
                info->sndIndices[sound] = G_SoundAliasIndexPermanent(info->sndNames[sound]);
        }
    }
}

void G_ReloadScrVehicleInfo()
{
    for (int i = 0; i < s_numVehicleInfos; ++i)
    {
        vehicle_info_t* info = &s_vehicleInfos[i];
        char fileName[VEH_FILE_NAME_LEN];
        VEH_GetFileName(info->name, fileName, CON_CHANNEL_SERVER);
        const char* text = VEH_LoadFile(fileName);
        // Over the loaded definition: a key the file leaves out keeps its value, and a mantle angle it
        // leaves out keeps its cosine rather than being taken for an angle again.
        if (VEH_ParseFields(info, text, VEH_Strcpy))
            VEH_ConvertMantleAngles(info, text);
    }
    FerroxVehicle::reinit_parms();
}
