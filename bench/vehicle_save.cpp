// The vehicle part of a save's server body with every one of the 64 vehicle slots in use, written and read
// back, against one memcpy of the bytes the body holds, which is only a floor: the writer walks each
// record member by member and turns every value big-endian, the reader turns them back, bounds each number
// and looks each definition up by name. The vehicles are the yard level's three and 61 of the bench's own
// at rest on its floor; the write is the part's writers (64 records, 32 curves, the sound indices) into
// the current save's body, the read its readers over the same live records. A read that does not give back
// the records written, or a write or read that allocates, fails the benchmark (exit code 1).
#include "alloc_count.h"
#include "save_vs_copy.h"
#include "vehicle_yard.h"

#include "core/curve_manager.h"
#include "core/memfile.h"
#include "game/g_save_fields.h"
#include "game/g_save_memory.h"
#include "game/g_save_records.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// The vehicle record is not standard-layout only because of the wheel-trace visitor at its end.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
constexpr int YARD_VEHICLES = 3;
const char* const kVehicleFile = "VEHICLEFILE\\type\\4 wheel\\maxSpeed\\400\\lowIdleSnd\\idle";

std::string MakeEntityText()
{
    std::string blocks;
    char block[256];
    for (int i = 0; i < MAX_VEHICLES - YARD_VEHICLES; ++i)
    {
        std::snprintf(block, sizeof(block),
                      "{\n\"classname\" \"script_vehicle\"\n\"model\" \"bench_jeep\"\n\"vehicletype\" "
                      "\"bench_jeep\"\n\"origin\" \"%d %d 0\"\n}\n",
                      -380 + (i / 8) * 80, -960 + (i % 8) * 90);
        blocks += block;
    }
    return bench::YardEntitiesWith(blocks);
}

struct TempZone
{
    XModelStore models;
    std::vector<std::string> strings = {
        "tag_origin",          "tag_wheel_front_left", "tag_wheel_front_right",
        "tag_wheel_back_left", "tag_wheel_back_right", "tag_player"};
    RawFile file{"vehicles/bench_jeep", static_cast<int>(std::strlen(kVehicleFile)), kVehicleFile};
    RawFile fallback{"vehicles/defaultvehicle", static_cast<int>(std::strlen(kVehicleFile)), kVehicleFile};

    std::vector<uint8_t> Bytes()
    {
        return bench::VehicleZone(
            models, "bench_jeep", strings,
            {{0, 0, 0}, {30, 20, 0}, {30, -20, 0}, {-30, 20, 0}, {-30, -20, 0}, {0, 0, 40}},
            {&file, &fallback});
    }
};

SaveGame* g_save;

void WritePart()
{
    SaveMemory_InitializeGameSave(g_save);
    SaveMemory_StartSegment(g_save, 1, true);
    for (int i = 0; i < MAX_VEHICLES; ++i)
        WriteVehicle(&level.vehicles[i], g_save);
    G_SaveCurveInfo(g_save);
    G_SaveVehicleInfo(g_save);
    SaveMemory_StartSegment(g_save, -1, true);
}

void ReadPart()
{
    MemoryFile* body = SaveMemory_GetServerMemoryFile(g_save);
    MemFile_InitForReading(body, false, false);
    MemFile_MoveToSegment(body, 1);
    for (int i = 0; i < MAX_VEHICLES; ++i)
        ReadVehicle(&level.vehicles[i], g_save);
    G_LoadCurveInfo(g_save);
    G_LoadVehicleInfo(g_save);
}

// Every slot's stored image, which a read must give back.
std::vector<uint8_t> Images()
{
    std::vector<uint8_t> all(size_t(vehicleDesc.size) * MAX_VEHICLES);
    for (int i = 0; i < MAX_VEHICLES; ++i)
        G_EncodeStructImage(&vehicleDesc, &level.vehicles[i], all.data() + size_t(i) * vehicleDesc.size);
    return all;
}

} // namespace

int main(int argc, char** argv)
{
    bench::Initialize(&argc, argv);
    bench::LevelDisc disc;
    TempZone zone;
    std::vector<gentity_s*> vehicles =
        bench::BootYardWithVehicles(disc, MakeEntityText(), zone.Bytes(), argv[0]);
    for (int i = 0; i < 3; ++i)
        bench::ThinkVehicles(vehicles);
    if (!bench::AllocationCountSeesTheHeap())
        return 1;
    if (!saveBufferGlob && !MemFile_AllocSaveBuffer(true))
    {
        std::printf("no save buffer\n");
        return 1;
    }
    g_save = SaveMemory_GetSaveHandle(SAVE_HANDLE_CURRENT);

    const std::vector<uint8_t> before = Images();
    WritePart();
    const int bodyBytes = SaveMemory_GetServerMemoryFile(g_save)->bytesUsed;
    ReadPart();
    if (Images() != before)
    {
        std::printf("the vehicles read back differ from those written\n");
        return 1;
    }
    bench::SaveVsCopy timed("BM_WriteVehicles", WritePart, "BM_ReadVehicles", ReadPart);
    timed.Register(bodyBytes);
    char what[128];
    std::snprintf(what, sizeof(what), "the vehicle part of the body: %d bytes for %d vehicles", bodyBytes,
                  MAX_VEHICLES);
    return timed.RunAndReport(what);
}
