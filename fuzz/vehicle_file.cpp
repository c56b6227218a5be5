// Reads arbitrary text as a vehicle file, twice over: the identifier and info-string checks and every row
// of the vehicle field table into a cleared definition; then the server's loader, with the text as the
// raw file "vehicles/fuzz" of a loaded zone, looked up by name (the load, its sound aliases and published
// name), reloaded and restarted. A special field refuses the value "refused", so the look-up falls back to
// "defaultvehicle": its file is the text after the first byte 0x01, or a plain tank when there is none.
#include "bgame/bg_vehicle_fields.h"
#include "core/com_print.h"
#include "core/info_string.h"
#include "database/database.h"
#include "database/db_local.h"
#include "fuzz/fuzz_engine.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "support/server_support.h"
#include "tools/ff_writer.h"
#include "vehicle/veh_db.h"
#include "vehicle/veh_info.h"
#include "vehicle/veh_level.h"
#include "vehicle/veh_local.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
int Fuzz_RefuseTheWordRefused(unsigned char* pStruct, const char* pValue, int fieldType, int offset)
{
    if (!strcmp(pValue, "refused"))
        return 0;
    return VEH_ParseSpecificField(pStruct, pValue, fieldType, offset);
}

void Fuzz_ParseFieldsAlone(const char* text)
{
    // The loader's own checks, without a zone around the text.
    static const char identifier[] = "VEHICLEFILE";
    if (strncmp(text, identifier, sizeof(identifier) - 1))
        return;
    text += sizeof(identifier) - 1;
    if (!Info_Validate(text))
        return;
    static vehicle_info_t info;
    memset(&info, 0, sizeof(info));
    try
    {
        ComErrorSite site;
        ParseConfigStringToStruct(reinterpret_cast<unsigned char*>(&info), s_vehicleFields,
                                  s_numVehicleFields, text, VFT_NUM_FIELD_TYPES, VEH_ParseSpecificField,
                                  VEH_Strcpy);
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
}

struct FuzzVehicleZone
{
    RawFile* file;
    RawFile* fallback;
};

FuzzVehicleZone Fuzz_LoadVehicleZone()
{
    DB_ResetDatabaseForTest();
    static RawFile raws[2] = {{"vehicles/fuzz", 0, ""}, {"vehicles/defaultvehicle", 0, ""}};
    FFZone zone;
    for (RawFile& raw : raws)
        zone.assets.push_back({ASSET_TYPE_RAWFILE, {.rawfile = &raw}});
    const std::vector<uint8_t> bytes = FF_WriteZone(zone);
    if (!DB_LoadZoneBytesForTest(bytes.data(), bytes.size(), "vehicles", 1))
        __builtin_trap();
    FuzzVehicleZone loaded = {
        DB_FindXAssetHeader(ASSET_TYPE_RAWFILE, "vehicles/fuzz", false, 0).rawfile,
        DB_FindXAssetHeader(ASSET_TYPE_RAWFILE, "vehicles/defaultvehicle", false, 0).rawfile};
    if (!loaded.file || !loaded.fallback)
        __builtin_trap();
    return loaded;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started;
    static FuzzVehicleZone zone;
    if (!started)
    {
        Fuzz_StartEngineOnce();
        com_printsDroppedForTest = true;
        zone = Fuzz_LoadVehicleZone();
        started = true;
    }
    // Each of the 129 keys is looked up over the whole text: two kilobytes hold every kind of pair many
    // times over without paying for the length of a full file on every run.
    if (size > 2048)
        return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    // The database keeps a raw file's text up to its terminating 0.
    static std::string file;
    static std::string fallback;
    const size_t split = input.find('\x01');
    file = input.substr(0, split);
    fallback = split == std::string::npos ? "VEHICLEFILE\\type\\tank" : input.substr(split + 1);
    Fuzz_ParseFieldsAlone(file.c_str());

    zone.file->buffer = file.c_str();
    zone.file->len = static_cast<int>(file.size());
    zone.fallback->buffer = fallback.c_str();
    zone.fallback->len = static_cast<int>(fallback.size());
    Fuzz_ResetServerStrings();
    ServerConfigstringsInUse configstrings;
    G_ResetLevel();
    G_ParseScrVehicleInfo();
    veh_parseSpecificFieldHook = Fuzz_RefuseTheWordRefused;
    try
    {
        ComErrorSite site;
        VEH_GetVehicleInfoFromName("fuzz");
        // Found now, or falling back again.
        VEH_GetVehicleInfoFromName("FUZZ");
        G_RestartScrVehicleInfo();
        G_ReloadScrVehicleInfo();
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    veh_parseSpecificFieldHook = nullptr;
    G_ParseScrVehicleInfo();
    return 0;
}
