// The actor pool: the 32 actor records, their allocation and defaults, the spawn of actor entities from the
// map, the finish of their spawn once every entity exists, their release, the choice of an expendable actor
// when a spawn is forced into a full pool, and the per-sentient knowledge every actor keeps.
#include "ai/actor.h"
#include "ai/actor_turret.h"

#include "ai/actor_goal.h"
#include "ai/actor_local.h"
#include "ai/actor_orientation.h"
#include "ai/actor_physics.h"
#include "ai/actor_senses.h"
#include "ai/actor_states.h"
#include "ai/ai_actor.h"
#include "ai/ai_actor_orient.h"
#include "ai/ai_anim_tree.h"
#include "ai/ai_friendly.h"
#include "ai/ai_level.h"
#include "ai/ai_sentient.h"
#include "ai/ai_spawn.h"
#include "ai/ai_state.h"
#include "ai/ai_turret.h"
#include "ai/path.h"
#include "ai/sentient_local.h"
#include "bgame/bg_animation.h"
#include "collision/sv_world.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/hunk.h"
#include "core/q_math.h"
#include "core/q_shared.h"
#include "game/g_actor_prone.h"
#include "game/g_client.h"
#include "game/g_dvars.h"
#include "game/g_entity.h"
#include "game/g_save_fields.h"
#include "game/g_scr_entry.h"
#include "game/g_trace.h"
#include "game_script/scr_const.h"
#include "game_script/scr_data.h"
#include "script/scr_vm.h"

#include <cstddef>
#include <cstring>

// The script names of the species, indexed by species.
const unsigned short* const g_AISpeciesNames[MAX_AI_SPECIES] = {&scr_const.human, &scr_const.dog};

const float actorMins[3] = {-15.0f, -15.0f, 0.0f};
const float actorMaxs[3] = {15.0f, 15.0f, 72.0f};

namespace
{
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;

constexpr int SPAWNFLAG_ACTOR_SPAWNER = 0x1;
constexpr int SPAWNFLAG_ACTOR_FORCESPAWN = 0x2;
constexpr int SPAWNFLAG_ACTOR_UNDELETABLE = 0x4;

constexpr int ACTOR_CLIPMASK = 0x2820011;
constexpr int ACTOR_CONTENTS = 0x4000;
constexpr int ACTOR_ENT_FLAGS = 0x2800;
constexpr uint16_t SVF_ANIMATED_ACTOR = 0x2;
constexpr int EF_AXIS_ACTOR = 0x800;
constexpr float ACTOR_DROP_NUDGE_HEIGHT = 1.0f;
constexpr float ACTOR_DROP_DEPTH = 128.0f;
constexpr int FILE_DATA_AITYPE = 0; // the hunk's per-file data of the "aitype" scripts

// The per-class record of an actor class's "aitype" script, as the script set-up stores it.
struct AITypeScript
{
    // Script handles; 0 means the type has no such script. Actor_FinishSpawningAll also zeroes
    // precache once it has run.
    int main;
    int precache;
    int spawner;
};

// Looks the type up by the classname without its first six characters, so "actor_guard" finds the
// data of "guard". Returns null without a classname or with one shorter than six characters;
// callers also take null to mean that the type has no record.
AITypeScript* Actor_GetTypeScript(const gentity_s* ent)
{
    if (!ent->classname)
        return nullptr;
    const char* classname = SL_ConvertToString(ent->classname, SV);
    if (std::strlen(classname) < 6)
        return nullptr;
    return static_cast<AITypeScript*>(Hunk_FindDataForFile(FILE_DATA_AITYPE, classname + 6));
}

// Starts the script on the entity without arguments and gives the thread handle back at once,
// since nobody here keeps it. A zero handle runs nothing.
void Actor_RunEntThread(gentity_s* ent, int handle)
{
    if (handle)
        Scr_FreeThread(Scr_ExecEntThread(ent, handle, 0), SV);
}

// The distance stays squared, which is enough for ordering; compare it only with other squared
// values.
float DistanceSquared3(const float* a, const float* b)
{
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

// The handles in the record point into the registration rings of their targets; the one the script
// fields do not release must leave its ring before the slot can be zeroed and reused.
void Actor_ReleaseHandles(actor_s* self)
{
    self->throwBackGrenadeKilledOriginalOwner.setEnt(nullptr);
}
} // namespace

// ---- the pool ------------------------------------------------------------------------------------------

void G_InitActors()
{
    // Only the flag is cleared. The rest of a slot keeps its old content until Actor_Alloc zeroes
    // it.
    for (actor_s& actor : g_actors)
        actor.inuse = 0;
    Actor_EventListener_Init();
}

// Expects a record already zeroed by Actor_Alloc and sets just the defaults listed here; SP_actor
// adds those that need the entity or the sentient.
void Actor_SetDefaults(actor_s* actor)
{
    Actor_SetDefaultState(actor);
    actor->species = AI_SPECIES_HUMAN;
    // All bits set: SentientInfo_Copy tests one bit per species, so by default the actor shares
    // its knowledge with each of them.
    actor->talkToSpecies = -1;
    actor->fovDot = 0.01f;
    // 8192 squared, the same reach as the maxVisibleDist that SP_actor gives the sentient.
    actor->fMaxSightDistSqrd = 67108864.0f;
    actor->eTraverseMode = AI_TRAVERSE_NOGRAVITY;
    actor->CodeOrient.eMode = AI_ORIENT_DONT_CHANGE;
    actor->ScriptOrient.eMode = AI_ORIENT_INVALID;
    actor->iPacifistWait = 20000;
    actor->ignoreSuppression = 0;
    actor->suppressionWait = 2000;
    actor->suppressionDuration = 5000;
    actor->suppressionStartTime = 0;
    actor->iFollowMin = -5;
    actor->iFollowMax = -1;
    actor->fWalkDist = 128.0f;
    actor->fInterval = 96.0f;
    actor->grenadeAwareness = 0.33f;
    actor->badPlaceAwareness = 0.75f;
    actor->bThrowbackGrenades = 1;
    actor->goodShootPosValid = 0;
}

// Hands out the lowest free slot, zeroed and with defaults, or null when the pool is full. The
// caller must still bind an entity and a sentient; until it has a sentient, the iteration below
// passes over the slot.
actor_s* Actor_Alloc()
{
    for (actor_s& actor : g_actors)
    {
        if (actor.inuse)
            continue;
        // This overwrites the handles without unlinking them, so whoever freed the slot must have
        // taken them out of their rings first, as Actor_Free does.
        std::memset(static_cast<void*>(&actor), 0, sizeof(actor));
        actor.inuse = 1;
        Actor_SetDefaults(&actor);
        return &actor;
    }
    Com_DPrintf(CON_CHANNEL_AI, "Actor allocation failed\n");
    return nullptr;
}

int G_GetActorIndex(const actor_s* actor)
{
    // The slot number comes from the pointer's place in g_actors, so the actor must be an element
    // of that array.
    return static_cast<int>(actor - g_actors);
}

XAnimTree_s* G_GetActorAnimTree(actor_s* actor)
{
    const int index = G_GetActorIndex(actor);
    if (index < 0 || index >= MAX_GAME_ACTORS)
        return nullptr;
    return g_scr_data.actorXAnimTrees[index];
}

// Needs a bound entity. Besides actors flagged undeletable it protects the entity whose think is
// running now, which would otherwise be freed in the middle of its own code.
bool Actor_IsDeletable(const actor_s* actor)
{
    if (actor->ent->spawnflags & SPAWNFLAG_ACTOR_UNDELETABLE)
        return false;
    return actor->ent->s.number != level.currentEntityThink;
}

bool Actor_IsDying(const actor_s* actor)
{
    // Looks only at the current top of the state stack; a death state lying below another one does
    // not count.
    return actor->eState[actor->stateLevel] == AIS_DEATH;
}

void Actor_EntInfo(gentity_s* ent, float* viewerPos) {}

// Returns the actor's slot, or -1 when the compass shows no friendlies or the entity is not an
// allied actor drawn on it. The entity number is used as an index unchecked.
int G_GetActorFriendlyIndex(int entNum)
{
    if (!level.bDrawCompassFriendlies)
        return -1;
    const gentity_s* ent = &g_entities[entNum];
    const actor_s* actor = ent->actor;
    if (!actor || !actor->bDrawOnCompass || !actor->sentient || actor->sentient->eTeam != TEAM_ALLIES)
        return -1;
    return G_GetActorIndex(actor);
}

// ---- iteration -----------------------------------------------------------------------------------------

namespace
{
// Finds the first live actor at or after the slot whose team's bit is set in teamFlags, so team 2
// needs the bit with value 4. Returns null past the last slot.
actor_s* Actor_FindFrom(int slot, int teamFlags)
{
    for (; slot < MAX_GAME_ACTORS; ++slot)
    {
        actor_s* actor = &g_actors[slot];
        if (!actor->inuse || !actor->sentient)
            continue;
        // As unsigned, a negative team becomes a huge number, so the one test below keeps the
        // shift within the 32 bits of the mask.
        const unsigned int team = static_cast<unsigned int>(actor->sentient->eTeam);
        if (team < 32 && (teamFlags & (1 << team)))
            return actor;
    }
    return nullptr;
}
} // namespace

actor_s* Actor_FirstActor(int teamFlags)
{
    return Actor_FindFrom(0, teamFlags);
}

actor_s* Actor_NextActor(actor_s* pPrev, int teamFlags)
{
    // Only the address of pPrev is used, so a loop may go on from an actor that it has just freed.
    return Actor_FindFrom(G_GetActorIndex(pPrev) + 1, teamFlags);
}

// ---- spawning ------------------------------------------------------------------------------------------

void Actor_InitActorState(gentity_s* ent)
{
    // The entity must already have its actor, and the actor its sentient with a team set, since
    // all of them are read here.
    actor_s* actor = ent->actor;
    const int index = G_GetActorIndex(actor);
    actor->as.actorIndex = index;
    actor->as.entityNum = ent->s.number;
    actor->as.team = actor->sentient->eTeam;
    actor->as.attachedEntNum = ENTITYNUM_NONE;
    actor->as.lookAtEntNum = ENTITYNUM_NONE;
    // The entity state carries the slot as well; Actor_Free later sets it to MAX_GAME_ACTORS, one
    // past the last valid slot.
    ent->s.lerp.u.actor.index = index;
}

// Sweeps a capsule from 1 unit above the origin to 128 below it and puts the entity where the
// sweep stops. Returns 1 if the start was already in solid, else 0.
int Actor_droptofloor(gentity_s* ent)
{
    static const float mins[3] = {-15.0f, -15.0f, 0.0f};
    static const float maxs[3] = {15.0f, 15.0f, 30.0f};
    float start[3] = {ent->r.currentOrigin[0], ent->r.currentOrigin[1],
                      ent->r.currentOrigin[2] + ACTOR_DROP_NUDGE_HEIGHT};
    const float end[3] = {ent->r.currentOrigin[0], ent->r.currentOrigin[1],
                          ent->r.currentOrigin[2] - ACTOR_DROP_DEPTH};
    trace_t trace;
    G_TraceCapsule(&trace, start, mins, maxs, end, ENTITYNUM_NONE, ACTOR_CLIPMASK, nullptr, 0);
    if (trace.startsolid)
    {
        // With no room even at the raised start there is nothing to sweep, so the entity stays
        // there, 1 unit above its old origin.
        G_SetOrigin(ent, start);
        return 1;
    }
    // From z 100 the sweep runs from 101 to -28; a fraction of 0.5 gives 101 - 64.5 = 36.5. A
    // fraction of 1 puts the entity at the very end.
    float dest[3];
    for (int i = 0; i < 3; ++i)
        dest[i] = start[i] + trace.fraction * (end[i] - start[i]);
    G_SetOrigin(ent, dest);
    return 0;
}

// Returns 1 with actor, sentient and entity bound to each other. On each failure handled here the
// entity is freed before 0 is returned, so the caller must not touch it afterwards.
int SP_actor(gentity_s* ent)
{
    // The body's model comes from the type's script, not from the map.
    ent->model = 0;
    ent->s.index.xmodel = 0;
    if (!g_spawnai->current.enabled)
    {
        G_FreeEntity(ent);
        return 0;
    }
    // A spawner leaves here, before the drop and the allocation, and so takes no actor slot from
    // this function.
    if (ent->spawnflags & SPAWNFLAG_ACTOR_SPAWNER)
        return SP_actor_spawner(ent);

    // The drop comes first because the goal position and the sentient's oldOrigin are copied from
    // the origin further down.
    Actor_droptofloor(ent);
    actor_s* actor = Actor_Alloc();
    // Only a forced spawn may push another actor out. The second allocation relies on the victim's
    // slot being free by then.
    if (!actor && (ent->spawnflags & SPAWNFLAG_ACTOR_FORCESPAWN))
    {
        Actor_FreeExpendable();
        actor = Actor_Alloc();
    }
    if (!actor)
    {
        G_FreeEntity(ent);
        return 0;
    }
    sentient_s* sentient = Sentient_Alloc();
    if (!sentient)
    {
        // The actor is not bound to the entity yet, and Actor_Free would return without doing
        // anything, so the slot is given back by hand.
        actor->inuse = 0;
        G_FreeEntity(ent);
        return 0;
    }

    ent->actor = actor;
    ent->sentient = sentient;
    ent->nextthink = 0;
    ent->handler = EH_ACTOR;
    ent->r.svFlags |= SVF_ANIMATED_ACTOR;
    ent->takedamage = 1;
    ent->health = 100;
    ent->maxHealth = 100;
    ent->flags |= ACTOR_ENT_FLAGS;
    for (int i = 0; i < 3; ++i)
    {
        ent->r.mins[i] = actorMins[i];
        ent->r.maxs[i] = actorMaxs[i];
    }
    ent->clipmask = ACTOR_CLIPMASK;
    ent->r.contents = ACTOR_CONTENTS;
    ent->s.eType = ET_ACTOR;
    G_SetOrigin(ent, ent->r.currentOrigin);

    // The links back to the entity and the sentient must stand before the set-up calls below,
    // which receive only the actor.
    actor->ent = ent;
    actor->sentient = sentient;
    Actor_InitMove(actor);
    Actor_InitAnim(actor);
    Actor_InitPath(actor);
    actor->eAllowedStances = STANCE_ANY;
    actor->accuracy = 0.2f;
    actor->playerSightAccuracy = 1.0f;
    actor->debugLastAccuracy = -6969.0f;
    actor->sideMove = 0.0f;
    // Derived from the accuracy set above: 1 / 0.2 gives 5. Changing the accuracy later does not
    // update it.
    actor->missCount = static_cast<unsigned int>(1.0f / actor->accuracy);
    actor->safeToChangeScript = true;
    actor->ignoreTriggers = false;
    actor->pushable = true;
    actor->bDropWeapon = 1;
    actor->bDrawOnCompass = 1;
    actor->bActivateCrosshair = 1;
    actor->iUseHintString = -1;
    actor->allowPain = true;
    actor->allowDeath = false;

    const float pitch = ent->r.currentAngles[0];
    const float yaw = ent->r.currentAngles[1];
    Actor_SetDesiredAngles(&actor->CodeOrient, pitch, yaw);
    G_SetAngle(ent, ent->r.currentAngles);
    Actor_SetLookAngles(actor, pitch, yaw);
    Actor_ClearMoveHistory(actor);

    for (int i = 0; i < 3; ++i)
        actor->scriptGoal.pos[i] = ent->r.currentOrigin[i];
    Actor_SetGoalRadius(&actor->scriptGoal, 0.0f);
    Actor_SetGoalHeight(&actor->scriptGoal, 0.0f);
    // Copies the whole goal, so it has to follow the position, radius and height of scriptGoal.
    actor->codeGoal = actor->scriptGoal;
    actor->keepClaimedNode = 0;
    actor->keepClaimedNodeInGoal = 0;
    actor->noDodgeMove = false;
    actor->goalPosChanged = false;
    actor->fixedNode = false;
    actor->fixedNodeSafeRadius = 64.0f;
    actor->iTraceCountLimiter = 0;
    actor->arrivalInfo.animscriptOverrideRunTo = 0;
    actor->arrivalInfo.arrivalNotifyRequested = 0;
    // The smallest int, written as a subtraction because the literal 2147483648 does not fit an
    // int.
    actor->exposedStartTime = -2147483647 - 1;
    actor->exposedDuration = 5000;
    Actor_InitThreatUpdateInterval(actor);
    Actor_UpdateEyeInformation(actor);

    sentient->ent = ent;
    // Neutral only for now: Actor_FinishSpawning reads the team again after the type's main script
    // has run.
    sentient->eTeam = TEAM_NEUTRAL;
    sentient->iThreatBias = 0;
    sentient->iThreatBiasGroupIndex = 0;
    sentient->pPrevClaimedNode = nullptr;
    sentient->maxVisibleDist = 8192.0f;
    sentient->attackerAccuracy = 1.0f;
    sentient->bInMeleeCharge = false;
    for (int i = 0; i < 3; ++i)
        sentient->oldOrigin[i] = ent->r.currentOrigin[i];

    G_InitActorProneInfo(actor);
    actor->fInvProneAnimLowPitch = 0.0f;
    actor->fInvProneAnimHighPitch = 0.0f;
    actor->fProneLastDiff = 0.0f;
    Actor_InitLookAt(actor);
    // Copies the sentient's team and so must come after it is set.
    Actor_InitActorState(ent);
    // Linked only now that the origin, bounds and contents are final.
    SV_LinkEntity(ent);
    Sentient_NearestNode(sentient);
    return 1;
}

// Runs the type's main script first, because the team test at the end must see what the script
// made of the actor. Without a type record the rest is still done.
void Actor_FinishSpawning(actor_s* self)
{
    gentity_s* ent = self->ent;
    if (const AITypeScript* type = Actor_GetTypeScript(ent))
        Actor_RunEntThread(ent, type->main);
    const int index = G_GetActorIndex(self);
    // The animation records have their own limit, so a slot beyond it gets none.
    if (index < MAX_ANIM_ACTORINFO)
    {
        actorInfo_t& info = level_bgs.actorinfo[index];
        std::memset(&info, 0, sizeof(info));
        info.lookAtBlend = 0.0f;
        info.lookAtBlendedIn = 0;
        // Zero would be a valid entity number, so clearing the record is not enough to say that
        // nobody is looked at.
        info.lookAtEntNum = ENTITYNUM_NONE;
        info.lastLookAtEntNum = ENTITYNUM_NONE;
        info.infoValid = 1;
    }
    if (self->sentient->eTeam == TEAM_AXIS)
        ent->s.lerp.eFlags |= EF_AXIS_ACTOR;
}

// Runs the species' init script and then starts the bottom state of the stack, with AIS_INVALID in
// place of a previous state.
void Actor_InitAnimScript(actor_s* self)
{
    gentity_s* ent = self->ent;
    if (const AnimScriptList* list = g_animScriptTable[self->species])
        Actor_RunEntThread(ent, list->init.func);
    if (const ai_funcs_t* funcs = Actor_GetStateFuncs(self, self->eState[0]); funcs && funcs->pfnStart)
        funcs->pfnStart(self, AIS_INVALID);
    // At level time 0 the think is set for 66 instead, so that nextthink does not stay at the 0
    // SP_actor gave it.
    ent->nextthink = level.time ? level.time : 66;
    ent->handler = EH_ACTOR;
}

// Works in two passes: first the spawner and precache scripts of all actor and spawner entities,
// then main and animation scripts of the live actors. No main script is therefore started from
// here before the precache scripts of all the types present have been started.
void Actor_FinishSpawningAll()
{
    for (int i = 0; i < level.num_entities; ++i)
    {
        gentity_s* ent = &g_entities[i];
        if (!ent->r.inuse || (ent->s.eType != ET_ACTOR && ent->s.eType != ET_ACTOR_SPAWNER))
            continue;
        AITypeScript* type = Actor_GetTypeScript(ent);
        if (!type)
            continue;
        if (ent->s.eType == ET_ACTOR_SPAWNER)
            Actor_RunEntThread(ent, type->spawner);
        // Entities of one type share one record, so zeroing the handle makes the script run once
        // per type: with ten actors of a type, the first runs it and the other nine skip it.
        if (type->precache)
        {
            Scr_FreeThread(Scr_ExecThread(SV, type->precache, 0), SV);
            type->precache = 0;
        }
    }
    for (actor_s& actor : g_actors)
    {
        if (!actor.inuse)
            continue;
        Actor_FinishSpawning(&actor);
        Actor_InitAnimScript(&actor);
    }
}

// ---- release -------------------------------------------------------------------------------------------

void Actor_Free(actor_s* actor)
{
    // A slot that is not in use, or was never bound to its entity, has nothing to release.
    gentity_s* ent = actor->ent;
    if (!actor->inuse || !ent)
        return;
    // Other actors refer to this one by entity number as well as by pointer; both kinds are
    // cleared below.
    const int number = ent->s.number;
    Actor_ClearPath(actor);
    Actor_StopUseTurret(actor);
    if (Scr_IsSystemActive(1, SV))
        Actor_KillAnimScript(actor);
    // A grenade still in this actor's hands goes with him; one that has left them, or that has
    // another activator, stays in the world.
    if (gentity_s* grenade = actor->pGrenade.ent();
        grenade && grenade->activator == ent && Actor_Grenade_InActorHands(grenade))
        G_FreeEntity(grenade);
    // Done while the sentient is still valid; its memory is given back only further down.
    if (actor->sentient)
        Sentient_Dissociate(actor->sentient);

    // The slot and the entity number can both be reused, so a reference left in another actor
    // would later point at a stranger. The loop also visits this actor, whose inuse is still set.
    for (actor_s& other : g_actors)
    {
        if (!other.inuse)
            continue;
        if (other.Path.wDodgeEntity == number)
            other.Path.wDodgeEntity = ENTITYNUM_NONE;
        if (other.Physics.iHitEntnum == number)
            other.Physics.iHitEntnum = ENTITYNUM_NONE;
        if (other.pPileUpActor == actor)
            Actor_ClearPileUp(&other);
    }

    // The entity itself is not freed here; it only loses its links to the actor and the sentient.
    ent->actor = nullptr;
    if (actor->sentient)
    {
        Sentient_Free(actor->sentient);
        ent->sentient = nullptr;
    }
    actor->sentient = nullptr;
    Scr_FreeActorFields(actor);
    ent->s.lerp.u.actor.index = MAX_GAME_ACTORS;
    Actor_ReleaseHandles(actor);
    // Comes last, since from here on Actor_Alloc may zero the slot and hand it out.
    actor->inuse = 0;
}

// Makes room in a full pool by choosing one deletable actor, preferring those whose disappearance
// the player is least likely to notice. Each later pass runs only if the ones before it chose
// nobody.
void Actor_FreeExpendable()
{
    // While the level is still loading no actor is given up; too many in the map is an error.
    if (level.loading != LOADING_DONE)
        Com_Error(ERR_DROP, "\x15too many actors in bsp file");

    // Without a player the choice still works: the eye stays at the world origin, the view points
    // along +x and ENTITYNUM_NONE stands in for his number.
    gentity_s* player = G_Find(nullptr, offsetof(gentity_s, classname), scr_const.player);
    float eye[3] = {};
    float forward[3] = {1.0f, 0.0f, 0.0f};
    if (player && player->sentient)
        Sentient_GetEyePosition(player->sentient, eye);
    if (player && player->client)
        G_GetPlayerViewDirection(player, forward, nullptr, nullptr);
    const int playerNum = player ? player->s.number : ENTITYNUM_NONE;

    float distSq[MAX_GAME_ACTORS];
    bool candidate[MAX_GAME_ACTORS];
    float dot[MAX_GAME_ACTORS];
    for (int i = 0; i < MAX_GAME_ACTORS; ++i)
    {
        const actor_s& actor = g_actors[i];
        // The entity is tested before Actor_IsDeletable, which reads through it.
        candidate[i] = actor.inuse && actor.ent && Actor_IsDeletable(&actor);
        // Distance and dot stay unset for the others, so each pass below must test candidate
        // first.
        if (!candidate[i])
            continue;
        const float* origin = actor.ent->r.currentOrigin;
        distSq[i] = DistanceSquared3(eye, origin);
        const float d[3] = {origin[0] - eye[0], origin[1] - eye[1], origin[2] - eye[2]};
        // The offset is not normalised, so this is the distance along the view direction: negative
        // behind the player, and equal to the full distance straight ahead.
        dot[i] = d[0] * forward[0] + d[1] * forward[1] + d[2] * forward[2];
    }

    int chosen = -1;
    // Below any squared distance, so even an actor exactly at the eye can win. It is still -1 when
    // a later pass starts, as a pass that raises it also sets chosen.
    float best = -1.0f;
    // First: the farthest the player cannot see; then the farthest behind him; then the farthest well off
    // his view; each keeps the earlier slot on a tie.
    for (int i = 0; i < MAX_GAME_ACTORS; ++i)
        if (candidate[i] && distSq[i] > best &&
            !PointCouldSeeSpawn(eye, g_actors[i].ent->r.currentOrigin, playerNum, g_actors[i].ent->s.number))
        {
            best = distSq[i];
            chosen = i;
        }
    if (chosen < 0)
        for (int i = 0; i < MAX_GAME_ACTORS; ++i)
            if (candidate[i] && distSq[i] > best && dot[i] < 0.0f)
            {
                best = distSq[i];
                chosen = i;
            }
    // The squares compare the angle without a root: the test holds beyond 45 degrees off the view.
    // With the view along +x, an offset of (100, 150, 0) passes, as 10000 < 16250; (100, 50, 0)
    // does not, as 10000 is not below 6250.
    if (chosen < 0)
        for (int i = 0; i < MAX_GAME_ACTORS; ++i)
            if (candidate[i] && distSq[i] > best && dot[i] * dot[i] < 0.5f * distSq[i])
            {
                best = distSq[i];
                chosen = i;
            }
    // Last: the farthest of all; a tie takes the later slot.
    if (chosen < 0)
        for (int i = 0; i < MAX_GAME_ACTORS; ++i)
            if (candidate[i] && distSq[i] >= best)
            {
                best = distSq[i];
                chosen = i;
            }
    // The last pass takes any candidate, so getting here with none means that no slot holds a
    // deletable actor.
    if (chosen < 0)
        Com_Error(ERR_DROP,
                  "\x15Tried to force spawning of an AI when all AI slots are used by undeletable AI\n");

    actor_s* victim = &g_actors[chosen];
    Actor_ClearPath(victim);
    // Sent while the entity still exists, so that scripts waiting for its death are told before it
    // goes.
    Scr_Notify(victim->ent, scr_const.death, 0);
    G_FreeEntity(victim->ent);
}

// ---- knowledge of the sentients ------------------------------------------------------------------------

void Actor_DissociateSentient(actor_s* self, sentient_s* other, team_t eOtherTeam)
{
    // The actor's sentientInfo runs parallel to g_sentients, so the sentient's place in the pool
    // selects the entry. Clearing it keeps the next user of that slot from inheriting the
    // knowledge.
    const int index = static_cast<int>(other - g_sentients);
    SentientInfo_Clear(&self->sentientInfo[index]);
    Actor_DissociateSuppressor(self, other);
    // The enemy is dropped only if it is the sentient being forgotten; another target stays.
    if (Actor_GetTargetSentient(self) == other)
        Sentient_SetEnemy(self->sentient, nullptr, 1);
}

// Keeps the time of the last check apart from the time of the last sighting: seen at 1000 and
// hidden at 1500, the cache holds 1500 as its update and 1000 as its last visible time.
void VisCache_Update(vis_cache_t* pCache, bool bVisible)
{
    pCache->bVisible = bVisible;
    pCache->iLastUpdateTime = level.time;
    if (bVisible)
        pCache->iLastVisTime = level.time;
}

void SentientInfo_Clear(sentient_info_t* pInfo)
{
    // A lastKnownPosTime of 0 also lets any report with a later time replace the entry in
    // SentientInfo_Copy.
    std::memset(static_cast<void*>(pInfo), 0, sizeof(*pInfo));
}

void SentientInfo_ForceCopy(sentient_info_t* pTo, const sentient_info_t* pFrom)
{
    // Attack times concern only the actor who was attacked, so they are reset instead of taken
    // over. Fields not assigned here, such as a visibility cache, keep the receiver's values.
    pTo->iLastAttackMeTime = 0;
    pTo->attackTime = 0;
    pTo->lastKnownPosTime = pFrom->lastKnownPosTime;
    for (int i = 0; i < 3; ++i)
        pTo->vLastKnownPos[i] = pFrom->vLastKnownPos[i];
    pTo->pLastKnownNode = pFrom->pLastKnownNode;
}

void SentientInfo_Copy(actor_s* pTo, const actor_s* pFrom, int sentientIndex)
{
    // The sender decides who hears it, by one bit per species: a mask of 1 reaches only species 0,
    // a mask of 2 only species 1.
    if (!(pFrom->talkToSpecies & (1 << pTo->species)))
        return;
    const sentient_info_t& from = pFrom->sentientInfo[sentientIndex];
    sentient_info_t& to = pTo->sentientInfo[sentientIndex];
    // Only strictly newer knowledge is taken. At equal times the receiver keeps its entry, and
    // with it its own attack times.
    if (from.lastKnownPosTime > to.lastKnownPosTime)
        SentientInfo_ForceCopy(&to, &from);
}
