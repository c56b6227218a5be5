// The frames the flamethrower targets run: a level on the server floor with the flamer's entity and a
// target standing in its flames, the client's effects frame (a fixed view, the render-work ring), and one
// frame of both flame copies in the order the server and the client game run them, the client's drawn.
#pragma once

#include "collision/collision.h"
#include "collision/sv_world.h"
#include "core/com_print.h"
#include "effects/effects.h"
#include "effects/flame_local.h"
#include "effects/fx_cgame.h"
#include "effects/fx_server.h"
#include "fuzz/fuzz_floor.h"
#include "fuzz/fuzz_fx_frame.h"
#include "game/g_entity.h"
#include "game/g_handle.h"
#include "game/g_main.h"
#include "game/g_random.h"

#include <cstring>

constexpr int FUZZ_FLAME_OWNER = 0;  // the flamer: the player's entity on both sides
constexpr int FUZZ_FLAME_TARGET = 1; // a body the stream reaches
constexpr int FUZZ_FLAME_FRAME_MSEC = 50;

// A table as a flamethrower's tuning might hold it: a fast, growing stream that spawns fire and throws
// off drips and smoke, drawn as two beams and lit; m holds the fire, smoke, drips and beam materials.
inline void Fuzz_FillFlameTable(flameTable* t, const char* name, Material* const* m)
{
    t->flameVar_streamChunkGravityStart = 0.0f;
    t->flameVar_streamChunkGravityEnd = -200.0f;
    t->flameVar_streamChunkMaxSize = 40.0f;
    t->flameVar_streamChunkStartSize = 4.0f;
    t->flameVar_streamChunkEndSize = 30.0f;
    t->flameVar_streamChunkStartSizeRand = 1.0f;
    t->flameVar_streamChunkEndSizeRand = 4.0f;
    t->flameVar_streamChunkDistScalar = 1.0f;
    t->flameVar_streamChunkDistSwayScale = 2.0f;
    t->flameVar_streamChunkDistSwayVelMax = 50.0f;
    t->flameVar_streamChunkSpeed = 900.0f;
    t->flameVar_streamChunkDecel = 200.0f;
    t->flameVar_streamChunkVelocityAddScale = 0.5f;
    t->flameVar_streamChunkDuration = 0.9f;
    t->flameVar_streamChunkDurationScaleMaxVel = 400.0f;
    t->flameVar_streamChunkDurationVelScalar = 0.5f;
    t->flameVar_streamChunkSizeSpeedScale = 0.1f;
    t->flameVar_streamChunkSizeAgeScale = 1.0f;
    t->flameVar_streamChunkSpawnFireIntervalStart = 0.05f;
    t->flameVar_streamChunkSpawnFireIntervalEnd = 0.2f;
    t->flameVar_streamChunkSpawnFireMinLifeFrac = 0.1f;
    t->flameVar_streamChunkSpawnFireMaxLifeFrac = 0.9f;
    t->flameVar_streamChunkFireMinLifeFrac = 0.2f;
    t->flameVar_streamChunkFireMinLifeFracStart = 0.1f;
    t->flameVar_streamChunkFireMinLifeFracEnd = 0.5f;
    t->flameVar_streamChunkDripsMinLifeFrac = 0.3f;
    t->flameVar_streamChunkDripsMinLifeFracStart = 0.1f;
    t->flameVar_streamChunkDripsMinLifeFracEnd = 0.6f;
    t->flameVar_streamChunkRotationRange = 180.0f;
    t->flameVar_streamSizeRandSinWave = 0.003f;
    t->flameVar_streamSizeRandCosWave = 0.005f;
    t->flameVar_streamDripsChunkInterval = 3.0f;
    t->flameVar_streamDripsChunkMinFrac = 0.2f;
    t->flameVar_streamDripsChunkRandFrac = 0.3f;
    t->flameVar_streamSmokeChunkInterval = 2.0f;
    t->flameVar_streamSmokeChunkMinFrac = 0.4f;
    t->flameVar_streamSmokeChunkRandFrac = 0.3f;
    t->flameVar_streamChunkCullDistSizeFrac = 0.3f;
    t->flameVar_streamChunkCullMinLife = 0.1f;
    t->flameVar_streamChunkCullMaxLife = 0.6f;
    t->flameVar_streamFuelSizeStart = 1.0f;
    t->flameVar_streamFuelSizeEnd = 3.0f;
    t->flameVar_streamFuelLength = 60.0f;
    t->flameVar_streamFuelNumSegments = 12.0f;
    t->flameVar_streamFuelAnimLoopTime = 0.5f;
    t->flameVar_streamFlameSizeStart = 2.0f;
    t->flameVar_streamFlameSizeEnd = 12.0f;
    t->flameVar_streamFlameLength = 200.0f;
    t->flameVar_streamFlameNumSegments = 24.0f;
    t->flameVar_streamFlameAnimLoopTime = 0.75f;
    t->flameVar_streamPrimaryLightRadius = 250.0f;
    t->flameVar_streamPrimaryLightRadiusFlutter = 30.0f;
    t->flameVar_streamPrimaryLightR = 1.0f;
    t->flameVar_streamPrimaryLightG = 0.6f;
    t->flameVar_streamPrimaryLightB = 0.2f;
    t->flameVar_streamPrimaryLightFlutterR = 0.1f;
    t->flameVar_streamPrimaryLightFlutterG = 0.1f;
    t->flameVar_streamPrimaryLightFlutterB = 0.05f;
    t->flameVar_fireLife = 0.8f;
    t->flameVar_fireLifeRand = 0.4f;
    t->flameVar_fireSpeedScale = 0.3f;
    t->flameVar_fireSpeedScaleRand = 0.2f;
    t->flameVar_fireVelocityAddZ = 40.0f;
    t->flameVar_fireVelocityAddZRand = 20.0f;
    t->flameVar_fireVelocityAddSideways = 10.0f;
    t->flameVar_fireGravity = 30.0f;
    t->flameVar_fireGravityEnd = 60.0f;
    t->flameVar_fireMaxRotVel = 90.0f;
    t->flameVar_fireFriction = 0.5f;
    t->flameVar_fireEndSizeAdd = 8.0f;
    t->flameVar_fireStartSizeScale = 0.5f;
    t->flameVar_fireEndSizeScale = 1.2f;
    t->flameVar_dripsLife = 1.5f;
    t->flameVar_dripsLifeRand = 0.5f;
    t->flameVar_dripsSpeedScale = 0.5f;
    t->flameVar_dripsSpeedScaleRand = 0.2f;
    t->flameVar_dripsVelocityAddZ = 20.0f;
    t->flameVar_dripsVelocityAddZRand = 10.0f;
    t->flameVar_dripsVelocityAddSideways = 5.0f;
    t->flameVar_dripsGravity = -400.0f;
    t->flameVar_dripsGravityEnd = -800.0f;
    t->flameVar_dripsMaxRotVel = 45.0f;
    t->flameVar_dripsFriction = 0.1f;
    t->flameVar_dripsStartSizeScale = 0.3f;
    t->flameVar_smokeLife = 2.0f;
    t->flameVar_smokeLifeRand = 0.5f;
    t->flameVar_smokeSpeedScale = 0.2f;
    t->flameVar_smokeVelocityAddZ = 30.0f;
    t->flameVar_smokeGravity = 20.0f;
    t->flameVar_smokeGravityEnd = 40.0f;
    t->flameVar_smokeMaxRotation = 180.0f;
    t->flameVar_smokeMaxRotVel = 30.0f;
    t->flameVar_smokeFriction = 0.3f;
    t->flameVar_smokeEndSizeAdd = 40.0f;
    t->flameVar_smokeStartSizeAdd = 5.0f;
    t->flameVar_smokeOriginSizeOfsZScale = 0.5f;
    t->flameVar_smokeOriginOfsZ = 10.0f;
    t->flameVar_smokeFadein = 0.2f;
    t->flameVar_smokeFadeout = 0.6f;
    t->flameVar_smokeMaxAlpha = 0.5f;
    t->flameVar_smokeBrightness = 0.3f;
    t->flameVar_smokeOriginOffset = 8.0f;
    t->flameVar_collisionSpeedScale = 0.4f;
    t->flameVar_collisionVolumeScale = 1.0f;
    t->name = name;
    t->fire = m[0];
    t->smoke = m[1];
    t->drips = m[2];
    t->streamFuel = m[3];
    t->streamFuel2 = m[3];
    t->streamFlame = m[0];
    t->streamFlame2 = m[3];
}

inline void Fuzz_StartFlamesOnce()
{
    Fuzz_LoadServerFloorOnce();
    Fuzz_StartFxFrameOnce();
}

// Everything a run starts from: empty flame pools and sources on both sides, no render records, the
// flame and game generators at their program-start seeds, and a level holding the flamer and the target.
inline void Fuzz_ResetFlames()
{
    std::memset(flameVarList, 0, sizeof(flameVarList));
    numFlameVars = 0;
    flame_randomseed = 12345;
    G_srand(0);
    // The flame dvars are registered by the first start only: some of them are external, their names held
    // by the server's string table, which every zone load of a run empties, so that a start of every run
    // would register them anew and fill the registry. The rest of a start, run by hand.
    static bool started;
    if (!started)
        Flame_Init();
    started = true;
    Flame_Init_Classes();
    Flame_Clear_Sources();
    EntHandle::Init();
    G_ResetLevel();
    G_InitGameRecords();
    level.initializing = 0;
    CM_ClearWorld();
    gentity_s* owner = &g_entities[FUZZ_FLAME_OWNER];
    G_InitGentity(owner);
    gentity_s* target = G_Spawn();
    target->r.contents = CONTENTS_BODY;
    for (int k = 0; k < 3; ++k)
    {
        target->r.mins[k] = k == 2 ? 0.0f : -16.0f;
        target->r.maxs[k] = k == 2 ? 72.0f : 16.0f;
    }
    target->r.currentOrigin[0] = 120.0f;
    target->health = 100000;
    target->takedamage = 1;
    SV_LinkEntity(target);
}

// One frame at time (milliseconds) of both copies, the flamer's source on the server and the carrier's on
// the client updated from their side's weapon state (a null state leaves that side's source alone) and
// the client's heard, then everything aged; the target takes the server's burns; the client's flames are
// drawn into a scene frame.
inline void Fuzz_RunFlameFrame(int time, flameWeaponConfig_t* server, flameWeaponConfig_t* client,
                               int carrier = FUZZ_FLAME_OWNER)
{
    if (server)
        SV_Flame_Update_Source(FUZZ_FLAME_OWNER, server, time);
    SV_Flame_Age_All_Objects(time);
    SV_Flame_Apply_Damage(&g_entities[FUZZ_FLAME_TARGET]);

    Fuzz_BeginFxRenderFrame();
    FX_BeginUpdate(0);
    if (client)
    {
        flameSource_t* source = Flame_Source_Get(carrier);
        if (!source)
            source = Flame_Source_Alloc(carrier, time);
        if (source)
        {
            flameRender_s* rend = client->fTable ? Flame_Get_FlameRender(client->fTable->name) : nullptr;
            CG_Flame_Update_Source_Internal(source, carrier, client, time, rend);
            Flame_Class_Source_Sound(0, client->bIsFiring, carrier == FUZZ_FLAME_OWNER, time, client->fTable,
                                     source);
        }
    }
    CG_Flame_Age_All_Objects(time);
    CG_Flame_Render(0);
    Flame_Generate_Verts(0);
    Fuzz_RunFxFrame(time);
}
