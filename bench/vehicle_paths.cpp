// The thinks of 64 script vehicles following vehicle paths at 20 Hz with their turrets tracking targets,
// as a share of the 50 ms server frame's budget. No peer does this work (nothing else walks a vehicle
// along its path, plants its wheels and aims its guns), so the figure is the share alone, with the spread
// of its repetitions.
//
// The yard's map gets four loops of path nodes across its south half, clear of its props, sixteen nodes
// each with a speed on the first only (the others filled in along the loop), and the bench's vehicles of
// a "4 wheel" definition with a turret and a gunner, and health (without which no turret aims); every
// vehicle of the level (the yard's tank, jeep and truck among them) is put on a node of a loop, sixteen
// to a loop, and started along it. Each main turret tracks a vehicle of the next loop and each gunner the
// vehicle ahead on its own, so both keep turning. Every think runs with the heap counted: one allocation
// fails the benchmark (exit code 1), and so does a level whose vehicles did not spawn, did not move along
// their paths, left the floor or turned too few turrets.
#include "alloc_count.h"
#include "vehicle_yard.h"

#include "script/scr_stringlist.h"

#include <benchmark/benchmark.h>

#include <array>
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
constexpr int LOOPS = 4;
constexpr int LOOP_NODES = 16;
// Each loop runs east along its south side and back west along its north side, clear of the rooms' east
// wall, short of the pool, north of the lockers and crates by the south wall and south of the props by
// the squad's cover.
constexpr int LOOP_WEST = -400;
constexpr int LOOP_EAST = 240;
constexpr int LOOP_SOUTH = -690;
constexpr int LOOP_SPACING = 100;
constexpr int LOOP_WIDTH = 60;

long long g_frames;
long long g_allocationsSeen;

const char* const kVehicleFile =
    "VEHICLEFILE\\type\\4 wheel\\maxSpeed\\400\\numberOfSeats\\1\\numberOfGunners\\1\\turretWeapon\\sample_turret"
    "\\turretHorizSpanLeft\\180\\turretHorizSpanRight\\180\\turretVertSpanUp\\20\\turretVertSpanDown\\20"
    "\\turretRotRate\\60\\gunnerWeapon\\sample_turret\\gunnerRotRate\\90";
const char* const kFallbackFile = "VEHICLEFILE\\type\\4 wheel\\maxSpeed\\400";

std::string NodeName(int loop, int node)
{
    return "bench_loop_" + std::to_string(loop) + "_" + std::to_string(node);
}

// Node n of a loop: the first half east along its south side, the second back west along its north.
std::array<int, 2> NodeAt(int loop, int node)
{
    const int half = LOOP_NODES / 2;
    const int step = (LOOP_EAST - LOOP_WEST) / (half - 1);
    const int y = LOOP_SOUTH + loop * LOOP_SPACING;
    if (node < half)
        return {LOOP_WEST + node * step, y};
    return {LOOP_EAST - (node - half) * step, y + LOOP_WIDTH};
}

std::string MakeEntityText()
{
    std::string text;
    char block[320];
    for (int loop = 0; loop < LOOPS; ++loop)
    {
        for (int node = 0; node < LOOP_NODES; ++node)
        {
            const std::array<int, 2> at = NodeAt(loop, node);
            const std::string name = NodeName(loop, node);
            const std::string next = NodeName(loop, (node + 1) % LOOP_NODES);
            std::snprintf(block, sizeof(block),
                          "{\n\"classname\" \"info_vehicle_node\"\n\"origin\" \"%d %d 0\"\n\"targetname\" "
                          "\"%s\"\n\"target\" \"%s\"\n%s}\n",
                          at[0], at[1], name.c_str(), next.c_str(),
                          node == 0 ? "\"speed\" \"10\"\n\"lookahead\" \"0.3\"\n" : "");
            text += block;
        }
    }
    for (int i = 0; i < VEHICLES - YARD_VEHICLES; ++i)
    {
        const std::array<int, 2> at = NodeAt(i % LOOPS, i / LOOPS);
        std::snprintf(block, sizeof(block),
                      "{\n\"classname\" \"script_vehicle\"\n\"model\" \"bench_car\"\n\"vehicletype\" "
                      "\"bench_car\"\n\"targetname\" \"bench_vehicle\"\n\"health\" \"1000\"\n\"origin\" "
                      "\"%d %d 0\"\n}\n",
                      at[0], at[1]);
        text += block;
    }
    return bench::YardEntitiesWith(text);
}

// The level's temp zone: the vehicle file, the fall-back definition and the model, four wheels at
// (+-30, +-20), a turret on the roof with its barrel and flash, and a gunner's gun behind it.
struct TempZone
{
    XModelStore models;
    std::vector<std::string> strings = {
        "tag_origin",         "tag_wheel_front_left", "tag_wheel_front_right", "tag_wheel_back_left",
        "tag_wheel_back_right", "tag_turret",         "tag_barrel",            "tag_flash",
        "tag_gunner1",        "tag_gunner_turret1",   "tag_gunner_barrel1",    "tag_flash_gunner1"};
    RawFile file{"vehicles/bench_car", static_cast<int>(std::strlen(kVehicleFile)), kVehicleFile};
    RawFile fallback{"vehicles/defaultvehicle", static_cast<int>(std::strlen(kFallbackFile)), kFallbackFile};

    std::vector<uint8_t> Bytes()
    {
        return bench::VehicleZone(models, "bench_car", strings,
                                  {{0, 0, 0}, {30, 20, 0}, {30, -20, 0}, {-30, 20, 0}, {-30, -20, 0}, {0, 0, 40},
                                   {10, 0, 44}, {40, 0, 44}, {-20, 0, 30}, {-20, 0, 40}, {-14, 0, 44}, {0, 0, 44}},
                                  {&file, &fallback});
    }
};

std::vector<gentity_s*> g_vehicles;
std::vector<std::array<float, 3>> g_starts;

int FindNode(const std::string& name)
{
    const auto wanted = static_cast<uint16_t>(SL_FindString(name.c_str(), SCRIPTINSTANCE_SERVER));
    for (int i = 0; wanted && i < VP_GetNodeCount(); ++i)
    {
        if (VP_GetNode(i)->name == wanted)
            return i;
    }
    std::printf("the level has no vehicle node %s\n", name.c_str());
    std::exit(1);
}

// Every vehicle onto its node, as "attachpath" and "startpath" put it, aiming at its targets.
void StartVehicles()
{
    for (int i = 0; i < VEHICLES; ++i)
    {
        gentity_s* e = g_vehicles[i];
        scr_vehicle_s* veh = e->scr_vehicle;
        G_VehSetUpPathPos(&veh->pathPos, static_cast<int16_t>(FindNode(NodeName(i % LOOPS, i / LOOPS))));
        vehicle_physic_t& phys = veh->phys;
        for (int k = 0; k < 3; ++k)
        {
            phys.origin[k] = phys.prevOrigin[k] = veh->pathPos.origin[k];
            phys.angles[k] = phys.prevAngles[k] = veh->pathPos.angles[k];
        }
        VEH_SetPosition(e, phys.origin, phys.vel, phys.angles);
        VEH_ResetWheels(e, &phys);
        veh->flags |= VEH_FLAG_ON_PATH;
        veh->manualMode = 0;
        // The main turret on a vehicle of the next loop, the gunner on the one ahead on this loop.
        veh->hasTarget = 1;
        veh->targetEnt = g_vehicles[(i + 1) % VEHICLES]->s.number;
        VehicleTarget& gunner = veh->gunnerTargets[0];
        gunner.valid = 1;
        gunner.targetEnt = g_vehicles[(i + LOOPS) % VEHICLES]->s.number;
        g_starts.push_back({phys.origin[0], phys.origin[1], phys.origin[2]});
    }
}

void BM_VehiclePaths(benchmark::State& state)
{
    for (auto _ : state)
    {
        g_counting = true;
        bench::ThinkVehicles(g_vehicles);
        g_counting = false;
        ++g_frames;
    }
    g_allocationsSeen = g_allocations;
}

BENCHMARK(BM_VehiclePaths)->Unit(benchmark::kMicrosecond);

// Fails the benchmark unless the vehicles went along their paths on the floor and their turrets turned.
bool VehiclesDidTheirWork()
{
    int moved = 0;
    int turned = 0;
    for (size_t i = 0; i < g_vehicles.size(); ++i)
    {
        const gentity_s* e = g_vehicles[i];
        const vehicle_physic_t& phys = e->scr_vehicle->phys;
        const float dx = phys.origin[0] - g_starts[i][0];
        const float dy = phys.origin[1] - g_starts[i][1];
        moved += dx * dx + dy * dy > 1.0f ? 1 : 0;
        if (phys.origin[2] < -1.0f || phys.origin[2] > 20.0f)
        {
            std::printf("vehicle %d left the floor (height %g)\n", e->s.number, static_cast<double>(phys.origin[2]));
            return false;
        }
        const LerpEntityStateVehicle& net = e->s.lerp.u.vehicle;
        turned += net.gunYaw != 0 || net.gunnerAngles[0].yaw != 0 ? 1 : 0;
    }
    if (moved < VEHICLES || turned < VEHICLES / 2)
    {
        std::printf("%d of %d vehicles moved along their paths and %d turned a turret\n", moved, VEHICLES,
                    turned);
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    bench::Initialize(&argc, argv);
    bench::LevelDisc disc;
    TempZone zone;
    g_vehicles = bench::BootYardWithVehicles(disc, MakeEntityText(), zone.Bytes(), argv[0]);
    StartVehicles();
    // The first thinks plant the wheels and turn the turrets towards their targets.
    for (int i = 0; i < 3; ++i)
        bench::ThinkVehicles(g_vehicles);

    if (!bench::AllocationCountSeesTheHeap())
        return 1;
    g_allocations = 0;

    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string heading =
        std::to_string(VEHICLES) + " vehicle thinks on paths, turrets tracking, per server frame";
    bench::PrintVehicleShare(reporter, "BM_VehiclePaths", heading.c_str());
    const bool clean = bench::ReportAllocationsPerFrame("vehicle path thinks", g_allocationsSeen, g_frames);
    const bool worked = VehiclesDidTheirWork();
    benchmark::Shutdown();
    if (!clean)
    {
        std::printf("a vehicle think allocated from the heap\n");
        return 1;
    }
    return worked ? 0 : 1;
}
