// Arbitrary text as a vehicle file the server names, read by the client: the whole file is the raw file
// "vehicles/fuzz" of a loaded zone, registered into its vehicle slot through the client's registration
// (the loader's identifier and info-string checks, every row of the vehicle field table, the mantle
// angles and the gunner weapons, two of which are known).
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_local.h"
#include "cgame/cg_servercmd_services.h"
#include "core/com_print.h"
#include "database/database.h"
#include "database/db_local.h"
#include "fuzz/fuzz_engine.h"
#include "tools/ff_writer.h"
#include "vehicle/veh_info.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started;
    static RawFile* file;
    static WeaponDef weapons[2];
    if (!started)
    {
        Fuzz_StartEngineOnce();
        com_printsDroppedForTest = true;
        DB_ResetDatabaseForTest();
        static RawFile raw = {"vehicles/fuzz", 0, ""};
        FFZone zone;
        zone.assets = {{ASSET_TYPE_RAWFILE, {.rawfile = &raw}}};
        const std::vector<uint8_t> bytes = FF_WriteZone(zone);
        if (!DB_LoadZoneBytesForTest(bytes.data(), bytes.size(), "vehicles", 1))
            __builtin_trap();
        file = DB_FindXAssetHeader(ASSET_TYPE_RAWFILE, "vehicles/fuzz", false, 0).rawfile;
        if (!file)
            __builtin_trap();
        weapons[0].szInternalName = "mg";
        weapons[1].szInternalName = "cannon";
        started = true;
    }
    // The registry holds the two known weapons whatever a run looked up.
    bg_weaponDefs[1] = &weapons[0];
    bg_weaponDefs[2] = &weapons[1];
    bg_lastParsedWeaponIndex = 2;
    cg_numVehicleInfos = 0;
    // The database keeps a raw file's text up to its terminating 0.
    static std::string text;
    text.assign(reinterpret_cast<const char*>(data), size);
    file->buffer = text.c_str();
    file->len = static_cast<int>(text.size());
    try
    {
        ComErrorSite site;
        CG_RegisterVehicle("fuzz", 7);
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    return 0;
}
