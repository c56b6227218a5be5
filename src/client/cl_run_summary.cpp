// The client's counts over a run and the line that sums them up, with the line of the renderer and sound
// beside it.
#include "client/cl_run_summary.h"

#include "effects/effects.h"
#include "effects/fx_dynent.h"
#include "game/g_save_memory.h"
#include "game_physics/destructible.h"
#include "game_physics/phys_world.h"
#include "game_physics/ragdoll.h"
#include "sound/sound.h"
#include "vehicle/veh_level.h"
#include "vrx/vrx_fifo.h"
#include "vrx/vrx_perf.h"
#include "vrx/vrx_ring.h"

#include <cstdio>

clRunCounts_t cl_runCounts;

void CL_PrintRunSummary()
{
    // Printed as the process stops, with the other threads parked: straight to the output, past the
    // console and its locks.
    printf("client summary: %d snapshots, %d prediction misses, %d events played, %d saves\n",
           cl_runCounts.snapshots, cl_runCounts.predictionMisses, cl_runCounts.eventsPlayed,
           cl_runCounts.saves);
    // The high-water marks are the run's, against what their buffers hold. The telemetry's marks start
    // again with each level, and the busy channels' at each level's end as well: read from there, a run
    // that ends back in the menus would give the menus' alone.
    printf("renderer and sound summary: %u frames flipped, %d watchdog time-outs, FIFO high-water %u of %u "
           "bytes, render work high-water %u of %u bytes, busy channels high-water %d of %d, %d voices "
           "stolen, %d stream refills\n",
           vrxFramesFlipped.load(), vrxTimeoutCount, vrxPerfInfo.MaxFifoBytesUsed, vrxFifoSize,
           vrxPerfInfo.MaxRenderWorkBytesUsed, vrxRenderWorkSize, snd_runCounts.busyChannelsHighWater,
           SND_MAX_CHANNELS, snd_runCounts.voicesStolen, snd_runCounts.streamRefills);
    const PhysObjectCounts physics = Phys_GetObjectCounts();
    printf("physics summary: %d objects made, %d woken, %d asleep\n", physics.made, physics.woken,
           physics.asleep);
    const RagdollRunCounts ragdolls = Ragdoll_GetRunCounts();
    printf("ragdoll summary: %d started, %d ran, %d woken, %d idle, %d failed\n", ragdolls.started,
           ragdolls.ran, ragdolls.woken, ragdolls.idle, ragdolls.failed);
    // A level still loaded is looked at as it stands; otherwise its props as they lay at its end.
    DynEntCl_NoteWaterProps();
    const DynEntRunCounts& props = dynEnt_runCounts;
    printf("props summary: %d bodies made, %d moves, %d server hits, %d destroyed, %d pieces, %d fires, "
           "%d charred, %d fires out, %d constraints broken, %d spawned, %d fires drowned, %d melee pushes\n",
           props.bodies, props.moves, props.serverHits, props.destroyed, props.pieces, props.fires,
           props.charred, props.firesOut, props.constraintsBroken, props.spawned, props.firesDrowned,
           props.meleePushes);
    printf("props in water summary: %d in the water, %d afloat, %d sunk\n", props.inWater, props.afloat,
           props.sunk);
    printf("effects summary: %d physics elements made, %d came down, %d at rest\n", fx_runCounts.physicsElems,
           fx_runCounts.physicsElemsDown, fx_runCounts.physicsElemsAtRest);
    // The server runs in this process: its counts are read here too, its thread parked as well.
    const VehRunCounts& vehicles = veh_runCounts;
    printf(
        "vehicles summary: %d spawned, %d rides begun, %d rides ended, %d helicopter moves, %d plane moves, "
        "%d path ends, %d collisions\n",
        vehicles.spawned, vehicles.ridesBegun, vehicles.ridesEnded, vehicles.helicopterMoves,
        vehicles.planeMoves, vehicles.pathEnds, vehicles.collisions);
    const DestructibleRunCounts& destructibles = destructible_runCounts;
    printf("destructibles summary: %d server breaks, %d client breaks, %d server damage, %d client damage, "
           "%d fires, %d constraints made, %d let go\n",
           destructibles.serverBreaks, destructibles.clientBreaks, destructibles.serverDamage,
           destructibles.clientDamage, destructibles.fires, destructibles.constraintsMade,
           destructibles.constraintsLetGo);
    const SaveRunCounts& saves = save_runCounts;
    printf("server saves summary: %d written, %d committed, %d to flash, %d loaded\n", saves.written,
           saves.committed, saves.toFlash, saves.loaded);
    fflush(stdout);
}
