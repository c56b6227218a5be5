// Shots per second on the sample level: 10,000 bullets fired across it with wall penetration, against
// the same bullets stopping at the first wall, paired in one run. Prints the ratio of the two.
#include "bgame/bg_dvars.h"
#include "bgame/bg_weapons_def.h"
#include "collision/cm_world.h"
#include "collision/collision.h"
#include "collision/sv_world.h"
#include "core/cmd.h"
#include "core/dvar.h"
#include "core/threads.h"
#include "game/g_bullet.h"
#include "game/g_dvars.h"
#include "game/g_local.h"
#include "host/os/os.h"
#include "platform/sys_main.h"
#include "platform/wii_aim.h"
#include "ratio_report.h"
#include "script/scr_main.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"
#include "server/sv_local.h"
#include "server/sv_world_data.h"
#include "tools/cm_builder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
constexpr int BULLETS = 10000;
// Surface type numbers, used as the second index of penetrationDepthTable in main.
constexpr int SURF_CONCRETE = 5;
constexpr int SURF_GRASS = 10;
constexpr int SURF_ICE = 12;

WeaponDef g_rifle;
// Filled once and then shared by both benchmarks, so they fire identical bullets. Each shot points
// at g_rifle, which main fills in before anything is fired.
std::vector<weaponParms> g_shots;
gentity_s* g_shooter;

// Shots from spots over the level's floor in directions all round, low enough to meet the steps,
// ledges, stairs and walls; from a fixed seed.
void MakeShots()
{
    unsigned seed = 4242;
    auto next = [&seed]
    {
        // A linear congruential generator; the unsigned product wraps by definition. The lowest 8
        // bits are dropped because they repeat with short periods, and the next 16 give a value
        // from 0 to 1, both included.
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>((seed >> 8) & 0xFFFF) / 65535.0f;
    };
    for (int i = 0; i < BULLETS; ++i)
    {
        weaponParms wp = {};
        const float yaw = next() * 6.2831853f;
        // Ranges from -0.21 to 0.09 radians, so about 70 per cent of the shots point downwards.
        const float pitch = (next() - 0.7f) * 0.3f;
        wp.forward[0] = cosf(yaw) * cosf(pitch);
        wp.forward[1] = sinf(yaw) * cosf(pitch);
        wp.forward[2] = sinf(pitch);
        // Together with forward these make perpendicular unit axes. At yaw 0 and pitch 0 they are
        // forward (1, 0, 0), right (0, -1, 0) and up (0, 0, 1), the same axes PenetrationPierces
        // writes out by hand.
        wp.right[0] = sinf(yaw);
        wp.right[1] = -cosf(yaw);
        wp.up[0] = -cosf(yaw) * sinf(pitch);
        wp.up[1] = -sinf(yaw) * sinf(pitch);
        wp.up[2] = cosf(pitch);
        wp.muzzleTrace[0] = -950.0f + 1900.0f * next();
        wp.muzzleTrace[1] = -950.0f + 1900.0f * next();
        wp.muzzleTrace[2] = 20.0f + 60.0f * next();
        wp.weapDef = &g_rifle;
        g_shots.push_back(wp);
    }
}

// The setting is changed before the timed loop and is the only difference between the two
// benchmarks. Each sets it for itself, so neither depends on what ran before.
void Shots(benchmark::State& state, bool penetrate)
{
    Dvar_SetBool(bullet_penetrationEnabled, penetrate);
    long long shots = 0;
    for (auto _ : state)
    {
        // The index also goes in as the last argument, running from 0 to 9,999 and so staying
        // below the level.time of 10,000 that main sets.
        for (int i = 0; i < BULLETS; ++i)
            Bullet_Fire(g_shooter, 2.0f, &g_shots[i], nullptr, i);
        shots += BULLETS;
    }
    state.counters["shots/s"] = benchmark::Counter(static_cast<double>(shots), benchmark::Counter::kIsRate);
}

void BM_BulletsPenetrating(benchmark::State& state)
{
    Shots(state, true);
}

void BM_BulletsStoppingAtWalls(benchmark::State& state)
{
    Shots(state, false);
}

// A soldier behind the low wall (x -300 to -284) is hit through it with penetration and not without.
bool PenetrationPierces()
{
    gentity_s* soldier = &g_entities[101];
    soldier->s.number = 101;
    soldier->r.inuse = 1;
    soldier->r.contents = CONTENTS_BODY;
    soldier->takedamage = 1;
    // Far above the rifle's damage of 50, so that a hit shows as a loss of health.
    soldier->health = 1000;
    for (int i = 0; i < 3; ++i)
    {
        soldier->r.mins[i] = -16;
        soldier->r.maxs[i] = 16;
    }
    // The box reaches from x -216 to -184. The bullet starts at x -360 on the same y and z and
    // flies along +x, so it meets the wall before the soldier.
    soldier->r.currentOrigin[0] = -200;
    soldier->r.currentOrigin[1] = -136;
    soldier->r.currentOrigin[2] = 20;
    SV_LinkEntity(soldier);
    weaponParms wp = {};
    wp.forward[0] = 1;
    wp.right[1] = -1;
    wp.up[2] = 1;
    wp.muzzleTrace[0] = -360;
    wp.muzzleTrace[1] = -136;
    wp.muzzleTrace[2] = 20;
    wp.weapDef = &g_rifle;
    int health[2];
    // Without penetration first: health is not restored between the shots, so a hit from the other
    // setting would spoil the check that it is still 1000.
    for (int penetrate = 0; penetrate < 2; ++penetrate)
    {
        Dvar_SetBool(bullet_penetrationEnabled, penetrate != 0);
        Bullet_Fire(g_shooter, 0.0f, &wp, nullptr, 0);
        health[penetrate] = soldier->health;
    }
    // Taken out of the world again, so that the timed shots do not meet him.
    SV_UnlinkEntity(soldier);
    soldier->r.inuse = 0;
    printf("a soldier behind a wall: health 1000, then %d without penetration and %d with it\n", health[0],
           health[1]);
    // Both halves are needed. Damage without penetration would mean the wall does not cover him,
    // and no damage with it would mean the bullet did not get through.
    return health[0] == 1000 && health[1] < 1000;
}

BENCHMARK(BM_BulletsPenetrating);
BENCHMARK(BM_BulletsStoppingAtWalls);
} // namespace

// The set-up is ordered: dvars are registered before they are set, the map is installed before the
// trace data is sized from it, and the weapon and its depths are ready before the first shot.
int main(int argc, char** argv)
{
    bench::Initialize(&argc, argv);
    OSInit();
    Sys_RunStaticInitialisers();
    Sys_InitMainThread();
    SL_Init(SCRIPTINSTANCE_SERVER);
    // A hit entity is told of its damage through the script machine, which a level has started.
    Scr_InitVariables(SCRIPTINSTANCE_SERVER);
    Scr_Init(SCRIPTINSTANCE_SERVER);
    Scr_InitSystem(SCRIPTINSTANCE_SERVER, 1);
    Cmd_Init();
    Dvar_Init();
    BG_RegisterDvars();
    SV_RegisterDvars();
    G_RegisterDvars();
    Wii_RegisterAimDvars();
    // World impacts are the clients' own: no event entities are spawned.
    Dvar_SetBool(sv_clientSideBullets, true);
    // Owned here until main returns, so the installed map outlasts every trace.
    std::unique_ptr<CMB_Map> map = CMB_Build(CMB_WalkableLevelDescription());
    CMB_Install(map.get());
    CM_ValidateMap();
    cm.isInUse = 1;
    // Trace state for this thread, with its own copies of the box brush and model. The statics
    // keep their addresses for as long as the thread value points at them, and they are
    // initialised when control arrives here, after the map has filled cm.
    static TraceThreadInfo info;
    static cbrush_t boxBrush = *cm.box_brush;
    static cmodel_t boxModel = cm.box_model;
    static PhysGeomList* geoms;
    static std::vector<int> partitionMarks(static_cast<size_t>(cm.partitionCount) + 1, 0);
    info.box_brush = &boxBrush;
    info.box_model = &boxModel;
    info.geoms = &geoms;
    info.checkcount.partitions = partitionMarks.data();
    Sys_SetValue(THREAD_VALUE_TRACE, &info);
    CM_ClearWorld();
    SV_LocateGameData(g_entities, MAX_GENTITIES, sizeof(gentity_s), nullptr, 0, nullptr, 0);
    // The array is described by its stride and by where s and r lie inside an entity, so both
    // calls must agree with the layout of gentity_s.
    SV_LocateGameEntityParts(offsetof(gentity_s, s), offsetof(gentity_s, r));
    level.gentities = g_entities;
    level.num_entities = MAX_GENTITIES;
    level.maxclients = MAX_GAME_CLIENTS;
    // An entity without a body of its own fires; the shots belong to the level's time.
    g_shooter = &g_entities[100];
    g_shooter->s.number = 100;
    level.time = BULLETS;

    g_rifle.szInternalName = "rifle";
    g_rifle.weapType = WEAPTYPE_BULLET;
    g_rifle.weapClass = WEAPCLASS_RIFLE;
    g_rifle.bRifleBullet = 1;
    g_rifle.penetrateType = PENETRATE_TYPE_MEDIUM;
    g_rifle.damage = g_rifle.minDamage = 50;
    g_rifle.fMaxDamageRange = 1000;
    g_rifle.fMinDamageRange = 2000;
    g_rifle.shotCount = 1;
    bg_weaponDefs[1] = &g_rifle;
    bg_lastParsedWeaponIndex = 1;
    // The row must be the rifle's own penetrateType. The depths differ by surface: 40 for
    // concrete, 30 for grass and 20 for ice.
    penetrationDepthTable[PENETRATE_TYPE_MEDIUM][SURF_CONCRETE] = 40;
    penetrationDepthTable[PENETRATE_TYPE_MEDIUM][SURF_GRASS] = 30;
    penetrationDepthTable[PENETRATE_TYPE_MEDIUM][SURF_ICE] = 20;
    MakeShots();
    // If the wall stopped both bullets, the two benchmarks would do the same work and their ratio
    // would mean nothing.
    if (!PenetrationPierces())
    {
        printf("penetration does not pierce the wall: no ratio is printed\n");
        return 1;
    }

    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printf("\ntime per 10,000 shots, penetrating / stopping at the first wall, over paired repetitions:\n");
    // Above 1, penetration costs time: 1.5 would mean that the penetrating shots take half as long
    // again.
    reporter.PrintRatio("Bullets, penetrating / stopping at walls", "BM_BulletsPenetrating",
                        "BM_BulletsStoppingAtWalls");
    benchmark::Shutdown();
    return 0;
}
