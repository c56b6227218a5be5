// The thinks of 64 script vehicles driven over the yard level's floor at 20 Hz, as a share of the 50 ms
// server frame's budget. No peer does this work (nothing else moves a vehicle's box, plants its wheels
// and seeks its contacts), so the figure is the share alone, with the spread of its repetitions.
//
// The vehicles are map entities of a "4 wheel" definition whose acceleration is 0, so that with no driver
// they keep the speed they are given: eight lanes, rolling along x at 150 units a second and turned back
// at the lanes' ends, their ground probe, slide, step and four-wheel plant run every think; with them the
// yard's own three (its tank and jeep, and the truck its script spawns) think where they stand. The
// bench's vehicles have no collision map, so their contact pass stops at once. Every think
// runs with the heap counted: one allocation fails the benchmark (exit code 1), and so does a level
// where the vehicles did not spawn or did not move.
#include "alloc_count.h"
#include "vehicle_yard.h"

#include "script/scr_stringlist.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr int VEHICLES = MAX_VEHICLES;
// The yard's own: the tank and the jeep of its map, and the truck its script spawns a frame in.
constexpr int YARD_VEHICLES = 3;
constexpr int LANES = 8;
constexpr float SPEED = 150.0f;
constexpr float LANE_WEST = -420.0f; // clear of the rooms' east wall
constexpr float LANE_EAST = 260.0f;  // short of the pool and the enemy's cover

long long g_frames;
long long g_allocationsSeen;

const char* const kVehicleFile = "VEHICLEFILE\\type\\4 wheel\\maxSpeed\\400";

// The vehicles in lanes across the yard's south half, each 80 units behind the one ahead.
std::string MakeEntityText()
{
    std::string blocks;
    char block[256];
    for (int i = 0; i < VEHICLES - YARD_VEHICLES; ++i)
    {
        const int lane = i % LANES;
        const int place = i / LANES;
        std::snprintf(block, sizeof(block),
                      "{\n\"classname\" \"script_vehicle\"\n\"model\" \"bench_jeep\"\n\"vehicletype\" "
                      "\"bench_jeep\"\n\"targetname\" \"bench_vehicle\"\n\"origin\" \"%d %d 0\"\n}\n",
                      static_cast<int>(LANE_WEST) + 40 + place * 80, -960 + lane * 90);
        blocks += block;
    }
    return bench::YardEntitiesWith(blocks);
}

// The level's temp zone: the vehicle file (also as the fall-back definition) and its model, four wheels at
// (+-30, +-20) and a seat.
struct TempZone
{
    XModelStore models;
    std::vector<std::string> strings = {
        "tag_origin",          "tag_wheel_front_left", "tag_wheel_front_right",
        "tag_wheel_back_left", "tag_wheel_back_right", "tag_player"};
    RawFile file{"vehicles/bench_jeep", static_cast<int>(std::strlen(kVehicleFile)), kVehicleFile};
    // Every level's definitions need the fall-back one.
    RawFile fallback{"vehicles/defaultvehicle", static_cast<int>(std::strlen(kVehicleFile)), kVehicleFile};

    std::vector<uint8_t> Bytes()
    {
        return bench::VehicleZone(models, "bench_jeep", strings,
                                  {{0, 0, 0}, {30, 20, 0}, {30, -20, 0}, {-30, 20, 0}, {-30, -20, 0}, {0, 0, 40}},
                                  {&file, &fallback});
    }
};

std::vector<gentity_s*> g_vehicles;

// The bench's own vehicles, which roll along the lanes (the yard's three think where they stand).
std::vector<gentity_s*> g_lanes;

// The bench's own vehicles among the level's.
void FindLanes()
{
    g_lanes.clear();
    const auto laneName = static_cast<unsigned short>(SL_FindString("bench_vehicle", SCRIPTINSTANCE_SERVER));
    for (gentity_s* e : g_vehicles)
    {
        if (e->targetname == laneName)
            g_lanes.push_back(e);
    }
}

// Each vehicle rolls along its lane; at an end it is turned back the way it came.
void Steer()
{
    for (gentity_s* e : g_lanes)
    {
        vehicle_physic_t& phys = e->scr_vehicle->phys;
        if (phys.vel[0] == 0.0f || (phys.origin[0] > LANE_EAST && phys.vel[0] > 0.0f) ||
            (phys.origin[0] < LANE_WEST && phys.vel[0] < 0.0f))
        {
            const float dir = phys.origin[0] > LANE_EAST ? -1.0f : 1.0f;
            phys.vel[0] = dir * SPEED;
            phys.vel[1] = 0.0f;
        }
    }
}

void BM_VehicleThinks(benchmark::State& state)
{
    float travelled = 0.0f;
    const float start = g_lanes[0]->scr_vehicle->phys.origin[0];
    for (auto _ : state)
    {
        Steer();
        g_counting = true;
        bench::ThinkVehicles(g_vehicles);
        g_counting = false;
        ++g_frames;
    }
    g_allocationsSeen = g_allocations;
    travelled = std::fabs(g_lanes[0]->scr_vehicle->phys.origin[0] - start);
    if (state.iterations() > 4 && travelled == 0.0f)
    {
        std::printf("the vehicles did not move\n");
        std::exit(1);
    }
    for (const gentity_s* e : g_lanes)
    {
        const float z = e->scr_vehicle->phys.origin[2];
        if (z < -1.0f || z > 20.0f)
        {
            std::printf("vehicle %d left the floor (height %g)\n", e->s.number, static_cast<double>(z));
            std::exit(1);
        }
    }
}

BENCHMARK(BM_VehicleThinks)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    bench::Initialize(&argc, argv);
    bench::LevelDisc disc;
    TempZone zone;
    g_vehicles = bench::BootYardWithVehicles(disc, MakeEntityText(), zone.Bytes(), argv[0]);
    FindLanes();
    // The first thinks size the bodies and plant the wheels; then the lanes start rolling.
    for (int i = 0; i < 3; ++i)
        bench::ThinkVehicles(g_vehicles);

    if (!bench::AllocationCountSeesTheHeap())
        return 1;
    g_allocations = 0;

    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string heading = std::to_string(VEHICLES) + " vehicle thinks per server frame";
    bench::PrintVehicleShare(reporter, "BM_VehicleThinks", heading.c_str());
    const bool clean = bench::ReportAllocationsPerFrame("vehicle thinks", g_allocationsSeen, g_frames);
    benchmark::Shutdown();
    if (!clean)
    {
        std::printf("a vehicle think allocated from the heap\n");
        return 1;
    }
    return 0;
}
