// Shared by the benchmarks that think a table of script vehicles on the yard level: the level's map text
// with the bench's own blocks, a zone of one vehicle model with its files, the level booted until its
// vehicles fill the table, the thinks of one server frame, and the figure as a share of the frame. A
// failure ends the program with exit code 1 and says why.
#pragma once

#include "level_boot.h"
#include "ratio_report.h"

#include "database/xasset.h"
#include "game/g_local.h"
#include "server/sv_local.h"
#include "support/xmodel_store.h"
#include "tools/ff_writer.h"
#include "vehicle/veh_local.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace bench
{
constexpr double VEHICLE_FRAME_BUDGET_MS = 50.0;

// The built yard's map entities with the bench's blocks after them.
inline std::string YardEntitiesWith(const std::string& blocks)
{
    std::string text = LevelDisc::ReadBuiltDiscFile("sample_yard/sample_yard.mapEnts");
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    text += blocks;
    text += '\0';
    return text;
}

// A zone of the model (each bone the child of the one before, at the places given; the first is its
// origin) and the files.
inline std::vector<uint8_t> VehicleZone(XModelStore& models, const char* model,
                                        const std::vector<std::string>& boneNames,
                                        const std::vector<std::array<float, 3>>& at,
                                        const std::vector<RawFile*>& files)
{
    std::vector<uint16_t> names;
    std::vector<uint8_t> parents;
    std::vector<float> trans;
    for (size_t i = 0; i < at.size(); ++i)
    {
        names.push_back(static_cast<uint16_t>(i));
        if (i)
        {
            parents.push_back(static_cast<uint8_t>(i));
            trans.insert(trans.end(), at[i].begin(), at[i].end());
        }
    }
    XModel& m = models.Build(model, names, parents, trans, at, 80.0f);
    FFZone zone;
    zone.scriptStrings = boneNames;
    zone.assets = {{ASSET_TYPE_XMODEL, {.model = &m}}};
    for (RawFile* file : files)
        zone.assets.push_back({ASSET_TYPE_RAWFILE, {.rawfile = file}});
    return FF_WriteZone(zone);
}

// The yard spawned on the disc with the map text and temp zone given, run until the level's script has
// spawned its truck (which fills the table); then every vehicle of the level, which must be all of them.
inline std::vector<gentity_s*> BootYardWithVehicles(LevelDisc& disc, const std::string& entities,
                                                    const std::vector<uint8_t>& zone, const char* programName)
{
    disc.WriteDiscFile("sample_yard/sample_yard.mapEnts", entities.data(), entities.size());
    disc.WriteDiscFile("sample_yard_temp.ff", zone.data(), zone.size());
    StartEngine(disc, programName);
    SpawnLevel("sample_yard");
    SV_WaitServer();
    auto inUse = [] {
        int n = 0;
        for (int i = 0; i < MAX_VEHICLES; ++i)
            n += level.vehicles[i].entNum != ENTITYNUM_NONE ? 1 : 0;
        return n;
    };
    for (int frame = 0; frame < 60 && level.vehicles && inUse() < MAX_VEHICLES; ++frame)
        MainLoopFrame();
    std::vector<gentity_s*> vehicles;
    for (int i = 0; i < level.num_entities; ++i)
    {
        if (g_entities[i].r.inuse && g_entities[i].scr_vehicle)
            vehicles.push_back(&g_entities[i]);
    }
    if (static_cast<int>(vehicles.size()) != MAX_VEHICLES)
    {
        std::printf("the yard spawned %zu vehicles, not %d\n", vehicles.size(), MAX_VEHICLES);
        std::exit(1);
    }
    return vehicles;
}

// One server frame's vehicle work: every vehicle's think at the frame's time.
inline void ThinkVehicles(const std::vector<gentity_s*>& vehicles)
{
    level.previousTime = level.time;
    level.time += VEH_THINK_MSEC;
    for (gentity_s* e : vehicles)
        entityHandlers[e->handler].think(e);
}

// The benchmark's time a frame, on the processor and the wall, and as a share of the frame's budget.
inline void PrintVehicleShare(const SpreadReporter& reporter, const char* benchmark, const char* heading)
{
    const Spread wall = reporter.Time(benchmark);
    const Spread cpu = reporter.Time(benchmark, true);
    std::printf("\n%s (microseconds):\n", heading);
    PrintSpread("processor", cpu);
    PrintSpread("wall", wall);
    const double toShare = 100.0 / (VEHICLE_FRAME_BUDGET_MS * 1000.0); // microseconds to per cent
    Spread share = cpu;
    share.min *= toShare;
    share.median *= toShare;
    share.max *= toShare;
    PrintSpread("per cent of the 50 ms frame (processor; no peer)", share);
}
} // namespace bench
