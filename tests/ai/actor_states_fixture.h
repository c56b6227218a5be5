// Actors over the floor world that think with the real exposed, grenade-response, death and pain handlers
// (the other rows start, think and stop without acting), with the anim script records of the level and a
// hand grenade weapon.
#pragma once

#include "ai/actor.h"
#include "ai/actor_dog.h"
#include "ai/actor_exposed.h"
#include "ai/actor_goal.h"
#include "ai/actor_grenade_response.h"
#include "ai/actor_pain_death.h"
#include "ai/ai_actor.h"
#include "ai/ai_level.h"
#include "ai/ai_path.h"
#include "ai/ai_state.h"
#include "ai/path.h"
#include "bgame/bg_weapons_def.h"
#include "game/g_entity.h"
#include "game_script/scr_data.h"
#include "tests/ai/ai_world_fixture.h"
#include "tools/path_builder.h"

#include <cfloat>
#include <cstring>
#include <vector>

namespace actor_states_fixture
{
inline bool StartAny(actor_s*, ai_state_t)
{
    return true;
}
inline actor_think_result_t ThinkNothing(actor_s*)
{
    return ACTOR_THINK_DONE;
}

constexpr ai_funcs_t kIdle = {StartAny,     Actor_Generic_Finish, Actor_Generic_Suspend, Actor_Generic_Resume,
                              ThinkNothing, Actor_Generic_Touch,  Actor_Generic_Pain};
constexpr ai_funcs_t kExposed = {Actor_Exposed_Start,  Actor_Exposed_Finish, Actor_Generic_Suspend,
                                 Actor_Exposed_Resume, Actor_Exposed_Think,  Actor_Exposed_Touch,
                                 Actor_Generic_Pain};
constexpr ai_funcs_t kGrenade = {Actor_Grenade_Start,  Actor_Grenade_Finish, Actor_Grenade_Suspend,
                                 Actor_Grenade_Resume, Actor_Grenade_Think,  Actor_Generic_Touch,
                                 Actor_Generic_Pain};
constexpr ai_funcs_t kDeath = {Actor_Death_Start,    Actor_Generic_Finish, Actor_Generic_Suspend,
                               Actor_Generic_Resume, Actor_Death_Think,    Actor_Generic_Touch,
                               Actor_Generic_Pain};
constexpr ai_funcs_t kPain = {Actor_Pain_Start,     Actor_Pain_Finish, Actor_Generic_Suspend,
                              Actor_Generic_Resume, Actor_Pain_Think,  Actor_Generic_Touch,
                              Actor_Generic_Pain};
constexpr ai_funcs_t kHumanTable[AIS_COUNT] = {kIdle,  kExposed, kIdle, kGrenade, kIdle, kIdle,
                                               kDeath, kPain,    kIdle, kIdle,    kIdle};
constexpr ai_funcs_t kDogExposed = {
    Actor_Dog_Exposed_Start, Actor_Dog_Exposed_Finish, Actor_Dog_Exposed_Suspend, Actor_Generic_Resume,
    Actor_Dog_Exposed_Think, Actor_Exposed_Touch,      Actor_Generic_Pain};
constexpr ai_funcs_t kDogTable[AIS_COUNT] = {kIdle,  kDogExposed, kIdle, kIdle, kIdle, kIdle,
                                             kDeath, kPain,       kIdle, kIdle, kIdle};
} // namespace actor_states_fixture

class ActorStatesTest : public AiWorldTest
{
  protected:
    static constexpr int GRENADE = 7;

    void SetUp() override
    {
        AiWorldTest::SetUp();
        std::memset(static_cast<void*>(g_actors), 0, sizeof(actor_s) * MAX_GAME_ACTORS);
        savedActors_ = level.actors;
        level.actors = g_actors;
        savedTables_[0] = AIFuncTable[AI_SPECIES_HUMAN];
        savedTables_[1] = AIFuncTable[AI_SPECIES_DOG];
        AIFuncTable[AI_SPECIES_HUMAN] = actor_states_fixture::kHumanTable;
        AIFuncTable[AI_SPECIES_DOG] = actor_states_fixture::kDogTable;
        g_animScriptTable[AI_SPECIES_HUMAN] = &g_scr_data.anim;
        g_animScriptTable[AI_SPECIES_DOG] = &g_scr_data.dogAnim;
        weapon_ = {};
        weapon_.szInternalName = "test_grenade";
        weapon_.iExplosionRadius = 256;
        weapon_.projExplosion = WEAPPROJEXP_GRENADE;
        weapon_.weapType = WEAPTYPE_GRENADE;
        for (int s = 0; s < 31; ++s)
        {
            weapon_.parallelBounce[s] = 0.6f;
            weapon_.perpendicularBounce[s] = 0.3f;
        }
        bg_weaponDefs[GRENADE] = &weapon_;
        // Actors without a weapon name hold weapon 0, which the game always defines; it is as dangerous
        // at every distance.
        noWeapon_ = {};
        noWeapon_.szInternalName = "none";
        for (int t = 0; t < WEAP_ACCURACY_COUNT; ++t)
        {
            noWeapon_.accuracyGraphKnots[t] = flatKnots_;
            noWeapon_.accuracyGraphKnotCount[t] = 2;
        }
        savedNoWeapon_ = bg_weaponDefs[0];
        if (!savedNoWeapon_)
            bg_weaponDefs[0] = &noWeapon_;
        level.time = 10000;
        level.fFogOpaqueDistSqrd = FLT_MAX; // no fog, as the level starts
        // Every anim script of both species runs until the test ends it by dropping its handle.
        const int hold = LoadLevel("hold()\n{\n\tself waittill(\"never\");\n}\n", {"hold"})[0];
        for (AnimScriptList* list : {&Human(), &DogScripts()})
        {
            scr_animscript_t* scripts = &list->combat;
            for (scr_animscript_t* s = scripts; s <= &list->flashed; ++s)
                s->func = hold;
        }
    }
    // A square grid of path nodes over the floor, `spacing` apart out to `half` each way, linked and seen
    // through the clip world by the path-data builder, as the level's path data with every node spawned.
    void UseGrid(float half = 768.0f, float spacing = 128.0f)
    {
        std::vector<PB_Node> nodes;
        for (float x = -half; x <= half; x += spacing)
            for (float y = -half; y <= half; y += spacing)
            {
                PB_Node n;
                n.origin[0] = x;
                n.origin[1] = y;
                nodes.push_back(n);
            }
        const auto clear = [](const float* from, const float* to)
        {
            const float mins[3] = {-15, -15, 18};
            const float maxs[3] = {15, 15, 72};
            return !CM_BoxSightTrace(0, from, to, mins, maxs, 0, 0x820011);
        };
        const auto sight = [](const float* from, const float* to)
        {
            const float zero[3] = {};
            return !CM_BoxSightTrace(0, from, to, zero, zero, 0, 0x820011);
        };
        if (!usesGrid_)
            savedWorld_ = gameWorldCurrent;
        graph_ = PB_Graph();
        PB_Build(
            "test", nodes, clear, sight, [](const std::string&) { return uint16_t(0); }, &graph_);
        gameWorldSp = graph_.world;
        gameWorldCurrent = &gameWorldSp;
        g_path = pathlocal_t();
        g_path.actualNodeCount = static_cast<unsigned int>(nodes.size());
        Path_PreSpawnInitPaths();
        Path_InitPaths();
        usesGrid_ = true;
    }

    // Back to a level without path nodes.
    void DropGrid()
    {
        if (!usesGrid_)
            return;
        gameWorldSp = GameWorldSp();
        gameWorldCurrent = savedWorld_;
        g_path = pathlocal_t();
        usesGrid_ = false;
    }

    void TearDown() override
    {
        DropGrid();
        bg_weaponDefs[GRENADE] = nullptr;
        bg_weaponDefs[0] = savedNoWeapon_;
        AIFuncTable[AI_SPECIES_HUMAN] = savedTables_[0];
        AIFuncTable[AI_SPECIES_DOG] = savedTables_[1];
        g_animScriptTable[AI_SPECIES_HUMAN] = nullptr;
        g_animScriptTable[AI_SPECIES_DOG] = nullptr;
        level.actors = savedActors_;
        AiWorldTest::TearDown();
    }

    // An actor in the exposed state whose goal is where it stands.
    actor_s* Soldier(int slot, team_t team, float x, float y, float z = 0.0f)
    {
        actor_s* a = MakeActor(slot, team, x, y, z);
        a->ent->s.number = static_cast<int>(a->ent - g_entities);
        a->Physics.bIsAlive = 1;
        a->Physics.iHitEntnum = ENTITYNUM_NONE;
        a->Physics.iTraceMask = 0x2810011;
        a->eAnimMode = AI_ANIM_MOVE_CODE;
        Actor_SetDefaultState(a);
        SetGoal(&a->codeGoal, x, y, z, 64.0f);
        SetGoal(&a->scriptGoal, x, y, z, 64.0f);
        a->fWalkDist = 128.0f;
        a->grenadeAwareness = 1.0f;
        a->bThrowbackGrenades = 1;
        a->iGrenadeWeaponIndex = GRENADE;
        Path_Begin(&a->Path); // as the spawn readies the path record
        // The eye as a think leaves it; without a model it sits 64 units over the origin.
        Actor_UpdateEyeInformation(a);
        return a;
    }
    actor_s* Dog(int slot, team_t team, float x, float y, float z = 0.0f)
    {
        actor_s* d = Soldier(slot, team, x, y, z);
        d->species = AI_SPECIES_DOG;
        d->meleeAttackDist = 50.0f;
        d->pathEnemyFightDist = 64.0f;
        return d;
    }
    static void SetGoal(actor_goal_s* goal, float x, float y, float z, float radius)
    {
        goal->pos[0] = x;
        goal->pos[1] = y;
        goal->pos[2] = z;
        goal->radius = radius;
        goal->height = 80.0f;
    }
    // A sight check of the enemy this frame: seen now, or not seen since long ago.
    static void Sight(actor_s* a, actor_s* enemy, bool visible)
    {
        sentient_info_t& info = a->sentientInfo[Slot(enemy->sentient)];
        info.VisCache.bVisible = visible;
        info.VisCache.iLastUpdateTime = level.time;
        info.VisCache.iLastVisTime = visible ? level.time : 0;
    }
    // Where the enemy stands is known now, as the threat update needs to keep it the target.
    static void Know(actor_s* a, actor_s* enemy)
    {
        sentient_info_t& info = a->sentientInfo[Slot(enemy->sentient)];
        info.lastKnownPosTime = level.time;
        for (int i = 0; i < 3; ++i)
            info.vLastKnownPos[i] = enemy->ent->r.currentOrigin[i];
    }
    static void Target(actor_s* a, actor_s* enemy, bool visible)
    {
        Know(a, enemy);
        a->sentient->targetEnt.setEnt(enemy->ent);
        Sight(a, enemy, visible);
    }
    // A path from the actor to the point.
    static void GivePath(actor_s* a, float x, float y, float z = 0.0f)
    {
        const float goal[3] = {x, y, z};
        Actor_FindPath(a, goal, 0, false);
    }
    // A live grenade of the thrower (null: nobody) resting at the point and predicted to stay there.
    gentity_s* Grenade(gentity_s* thrower, float x, float y, float z = 1.0f)
    {
        gentity_s* g = Spawn("grenade");
        Place(g, x, y, z);
        g->s.weapon = GRENADE;
        g->parent.setEnt(thrower);
        g->nextthink = level.time + 3000;
        g->missile.predictLandPos[0] = x;
        g->missile.predictLandPos[1] = y;
        g->missile.predictLandPos[2] = z;
        g->missile.predictLandTime = level.time;
        return g;
    }
    static ai_substate_t Sub(const actor_s* a) { return a->eSubState[a->stateLevel]; }
    static ai_state_t Top(const actor_s* a) { return a->eState[a->stateLevel]; }
    // The state the last queued SET or PUSH asks for, AIS_INVALID when none is queued.
    static ai_state_t Queued(const actor_s* a)
    {
        for (int i = static_cast<int>(a->transitionCount) - 1; i >= 0; --i)
            if (a->StateTransitions[i].eTransition != AIS_TRANSITION_POP)
                return a->StateTransitions[i].eState;
        return AIS_INVALID;
    }
    static AnimScriptList& Human() { return g_scr_data.anim; }
    static AnimScriptList& DogScripts() { return g_scr_data.dogAnim; }

    PB_Graph graph_;
    bool usesGrid_ = false;
    GameWorldSp* savedWorld_ = nullptr;
    WeaponDef weapon_;
    WeaponDef noWeapon_;
    float flatKnots_[2][2] = {{0.0f, 1.0f}, {1.0f, 1.0f}};
    WeaponDef* savedNoWeapon_ = nullptr;
    actor_s* savedActors_ = nullptr;
    const ai_funcs_t* savedTables_[2] = {};
};
