// What the vehicle fuzz targets do to the level a run made: think its vehicles, and free them, their
// table and the path nodes, so the next run starts from an empty level.
#pragma once

#include "game/g_local.h"
#include "vehicle/veh_level.h"
#include "vehicle/veh_local.h"

// The level's vehicles think `frames` times, 50 ms apart.
inline void Fuzz_ThinkVehicles(int frames)
{
    for (int frame = 0; frame < frames; ++frame)
    {
        level.time += VEH_THINK_MSEC;
        for (int i = 0; i < level.num_entities; ++i)
        {
            gentity_s* ent = &g_entities[i];
            if (ent->r.inuse && ent->scr_vehicle && entityHandlers[ent->handler].think)
                entityHandlers[ent->handler].think(ent);
        }
    }
}

inline void Fuzz_FreeVehicleLevel()
{
    for (int i = 0; i < level.num_entities; ++i)
    {
        if (g_entities[i].r.inuse && g_entities[i].scr_vehicle)
            G_FreeVehicle(&g_entities[i]);
    }
    G_FreeScrVehicles();
    G_FreeVehiclePaths();
}
