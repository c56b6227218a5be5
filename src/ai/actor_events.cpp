// AI events and event listeners.
#include "ai/actor_events.h"

#include "ai/actor.h"
#include "ai/actor_badplace_flee.h"
#include "ai/actor_grenade_response.h"
#include "ai/actor_turret.h"
#include "ai/ai_senses.h"
#include "ai/ai_suppression.h"
#include "ai/ai_threat.h"
#include "ai/ai_turret.h"
#include "ai/sentient_local.h"
#include "core/call_trace.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_shared.h"
#include "game/g_dvars.h"
#include "game/g_local.h"
#include "game/g_scr_entity.h"
#include "game_script/scr_const.h"
#include "script/scr_error.h"
#include "script/scr_vm.h"
#include "server/sv_game.h"

#include <cmath>

// Carries AI events from where they happen to the actors and script listeners within reach. A
// broadcast settles the team mask, walks the matching actors and passes those in range to a
// receive function, which turns the event type into a reaction such as updating what the actor
// knows; it then walks the listeners and notifies them in script. Listeners sit in a packed array
// whose first g_listenerCount entries are live, one per entity with a bit for each event. Removing
// one moves another into its place, so an index is good only until the next removal.
AIEventListener g_AIEVlisteners[MAX_AI_LISTENERS];
int g_listenerCount;

namespace
{

struct ai_event_info_t
{
    const char* name;
    // Holds the address of the dvar pointer rather than the pointer itself, so the table can be
    // constant and still see a dvar that is registered later.
    const dvar_s* const* radius;
    // Used by line events only. The height test is strict, so a row with 0 here can never match a
    // line broadcast.
    float heightDiff;
};

// Indexed by ai_event_t; markers and the bad event have no row content.
const ai_event_info_t g_ai_event_info[AI_EV_NUM_EVENTS] = {
    {},
    {},
    {"footstep", &ai_eventDistFootstep, 0.0f},
    {"footsteplite", &ai_eventDistFootstepLite, 0.0f},
    {"new_enemy", &ai_eventDistNewEnemy, 0.0f},
    {"pain", &ai_eventDistPain, 0.0f},
    {"death", &ai_eventDistDeath, 0.0f},
    {"explosion", &ai_eventDistExplosion, 0.0f},
    {"grenade_ping", &ai_eventDistGrenadePing, 0.0f},
    {"projectile_ping", &ai_eventDistProjPing, 0.0f},
    {"gunshot", &ai_eventDistGunShot, 0.0f},
    {"silenced_shot", &ai_eventDistSilencedShot, 0.0f},
    {},
    {},
    {"bullet", &ai_eventDistBullet, 45.0f},
    {"projectile_impact", &ai_eventDistProjImpact, 45.0f},
    {},
    {},
    {"badplacearc", &ai_eventDistBadPlace, 0.0f},
    {"badplacelimitedarc", &ai_eventDistBadPlace, 0.0f},
    {"reallybadplacearc", &ai_eventDistBadPlace, 0.0f},
    {},
    {},
    {"badplacevolume", &ai_eventDistBadPlace, 0.0f},
    {},
};

// Line events measure an actor from the middle of its standing bounds.
constexpr float ACTOR_EVENT_BODY_BAND = 36.0f;
// Put into slots past the live ones; the count, not this value, decides which slots are in use.
constexpr int LISTENER_FREE_ENTITY = 1023;

// The script name of each event, 0 for none; looked up from the first value, so the first of two
// events sharing a name is the one scripts subscribe to.
unsigned short EventScriptName(int e)
{
    switch (e)
    {
    case AI_EV_EXPLOSION:
        return scr_const.explode;
    case AI_EV_GRENADE_PING:
    case AI_EV_PROJECTILE_PING:
        return scr_const.grenadedanger;
    case AI_EV_GUNSHOT:
        return scr_const.gunshot;
    case AI_EV_SILENCED_SHOT:
        return scr_const.silenced_shot;
    case AI_EV_BULLET:
        return scr_const.bulletwhizby;
    case AI_EV_PROJECTILE_IMPACT:
        return scr_const.projectile_impact;
    default:
        return 0;
    }
}

float DistSq(const float* a, const float* b)
{
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

// Point and line events with no mask go to the originator's enemies; no sentient, no event.
bool ResolveTeams(gentity_s* originator, int& teamFlags, bool freeTeamMeansNothing)
{
    // A mask given by the caller is kept as it is. Otherwise an axis originator yields the allies'
    // bit and an allied one the axis bit.
    if (teamFlags)
        return true;
    if (!originator || !originator->sentient)
        return false;
    team_t enemy = TEAM_FREE;
    if (originator->sentient->eTeam == TEAM_AXIS)
        enemy = TEAM_ALLIES;
    else if (originator->sentient->eTeam == TEAM_ALLIES)
        enemy = TEAM_AXIS;
    // Any other team leaves TEAM_FREE: arc and volume events stop here, while point and line
    // events go out to the free team's bit.
    if (enemy == TEAM_FREE && freeTeamMeansNothing)
        return false;
    teamFlags = 1 << enemy;
    return true;
}

sentient_s* SentientOf(gentity_s* ent)
{
    return ent ? ent->sentient : nullptr;
}

// Whether pos lies within the line event's band; closest receives the nearest point of the segment.
bool InsideLine(const float* pos, float raise, const float* vStart, const float* line, float lineLenSq,
                const float* vEnd, float radiusSqrd, float heightDiff, float* closest, float* distSqrd)
{
    // For example, take a line from (0, 0, 0) to (100, 0, 0) and an actor at (50, 30, 0) raised by
    // 36. Then s is 5000 of 10000, closest is (50, 0, 0), the squared distance is 900, and the
    // height gap of 36 passes a limit of 45.
    const float at[3] = {pos[0], pos[1], pos[2] + raise};
    const float d[3] = {at[0] - vStart[0], at[1] - vStart[1], at[2] - vStart[2]};
    const float s = d[0] * line[0] + d[1] * line[1] + d[2] * line[2];
    // Anything behind the start is out of reach, however near it is. Past the end, the distance is
    // measured to the end point instead. A line of zero length gives s = 0 and also takes the end
    // point.
    if (s < 0.0f)
        return false;
    if (s >= lineLenSq)
    {
        for (int i = 0; i < 3; ++i)
            closest[i] = vEnd[i];
    }
    else
    {
        // s < lineLenSq here, so the length is not zero.
        const float f = s / lineLenSq;
        for (int i = 0; i < 3; ++i)
            closest[i] = vStart[i] + f * line[i];
    }
    // Distance is horizontal only; height has its own limit below, so the band is a flat slab and
    // not a tube.
    const float dx = at[0] - closest[0];
    const float dy = at[1] - closest[1];
    *distSqrd = dx * dx + dy * dy;
    return *distSqrd <= radiusSqrd && std::fabs(at[2] - closest[2]) < std::fabs(heightDiff);
}

// Fills the hole with the last entry to keep the array packed, which changes the order. Removing
// index 0 of 3 moves entry 2 to 0 and leaves a count of 2. The index must be a live one.
void Actor_EventListener_RemoveIndex(int i)
{
    --g_listenerCount;
    if (i != g_listenerCount)
        g_AIEVlisteners[i] = g_AIEVlisteners[g_listenerCount];
    g_AIEVlisteners[g_listenerCount] = {LISTENER_FREE_ENTITY, 0};
}

int Actor_EventListener_Find(int entIndex)
{
    for (int i = 0; i < g_listenerCount; ++i)
        if (g_AIEVlisteners[i].entIndex == entIndex)
            return i;
    return -1;
}

} // namespace

// Returns the square because distances are compared squared, without a root. An event without a
// dvar gives 0.
float Actor_EventDefaultRadiusSqrd(ai_event_t eType)
{
    const dvar_s* const* radius = g_ai_event_info[eType].radius;
    if (!radius || !*radius)
        return 0.0f;
    const float r = (*radius)->current.value;
    return r * r;
}

float Actor_EventDefaultHeightDiff(ai_event_t eType)
{
    return g_ai_event_info[eType].heightDiff;
}

// A mask of 0 means the originator's enemies, and a squared radius of 0 means the event's default.
// The radius test includes the edge.
void Actor_BroadcastPointEvent(gentity_s* originator, ai_event_t eType, int teamFlags, const float* vOrigin,
                               float fRadiusSqrd)
{
    COM_TRACE_CALL();
    if (!ResolveTeams(originator, teamFlags, false))
        return;
    if (fRadiusSqrd == 0.0f)
        fRadiusSqrd = Actor_EventDefaultRadiusSqrd(eType);

    for (actor_s* actor = Actor_FirstActor(teamFlags); actor; actor = Actor_NextActor(actor, teamFlags))
    {
        const float distSqrd = DistSq(vOrigin, actor->ent->r.currentOrigin);
        if (distSqrd <= fRadiusSqrd)
            Actor_ReceivePointEvent(actor, originator, eType, vOrigin, distSqrd, fRadiusSqrd);
    }
    // Listeners are separate from actors: an entity that is both can get the actor reaction and
    // the script notify from one broadcast.
    for (int i = Actor_EventListener_First(eType, teamFlags); i >= 0;
         i = Actor_EventListener_Next(i, eType, teamFlags))
    {
        gentity_s* listener = Actor_EventListener_GetEntity(i);
        if (DistSq(vOrigin, listener->r.currentOrigin) <= fRadiusSqrd)
            Actor_EventListener_NotifyToListener(listener, originator, eType, vOrigin);
    }
}

void Actor_BroadcastLineEvent(gentity_s* originator, ai_event_t eType, int teamFlags, const float* vStart,
                              const float* vEnd, float fRadiusSqrd)
{
    COM_TRACE_CALL();
    if (!ResolveTeams(originator, teamFlags, false))
        return;
    if (fRadiusSqrd == 0.0f)
        fRadiusSqrd = Actor_EventDefaultRadiusSqrd(eType);
    const float heightDiff = Actor_EventDefaultHeightDiff(eType);
    const float line[3] = {vEnd[0] - vStart[0], vEnd[1] - vStart[1], vEnd[2] - vStart[2]};
    const float lineLenSq = line[0] * line[0] + line[1] * line[1] + line[2] * line[2];

    float closest[3];
    float distSqrd;
    for (actor_s* actor = Actor_FirstActor(teamFlags); actor; actor = Actor_NextActor(actor, teamFlags))
    {
        // The origin is at the feet, so the raise moves the measured point to mid-body. Listeners
        // below are measured at their origin, with no raise.
        if (InsideLine(actor->ent->r.currentOrigin, ACTOR_EVENT_BODY_BAND, vStart, line, lineLenSq, vEnd,
                       fRadiusSqrd, heightDiff, closest, &distSqrd))
            Actor_ReceiveLineEvent(actor, originator, eType, vStart, vEnd, closest, distSqrd, fRadiusSqrd);
    }
    for (int i = Actor_EventListener_First(eType, teamFlags); i >= 0;
         i = Actor_EventListener_Next(i, eType, teamFlags))
    {
        gentity_s* listener = Actor_EventListener_GetEntity(i);
        // Listeners are told the nearest point on the line, not where it started.
        if (InsideLine(listener->r.currentOrigin, 0.0f, vStart, line, lineLenSq, vEnd, fRadiusSqrd,
                       heightDiff, closest, &distSqrd))
            Actor_EventListener_NotifyToListener(listener, originator, eType, closest);
    }
}

void Actor_BroadcastArcEvent(gentity_s* originator, ai_event_t eventType, int teamFlags, const float* origin,
                             float radius, float angle0, float angle1, float halfHeight)
{
    // Equal angles describe an empty arc, so nobody is told.
    if (angle0 == angle1)
        return;
    if (!ResolveTeams(originator, teamFlags, true))
        return;
    float radiusSqrd = radius * radius;
    if (radiusSqrd == 0.0f)
        radiusSqrd = Actor_EventDefaultRadiusSqrd(eventType);

    for (actor_s* actor = Actor_FirstActor(teamFlags); actor; actor = Actor_NextActor(actor, teamFlags))
    {
        if (Actor_IsInsideArc(actor, origin, radius, angle0, angle1, halfHeight))
            Actor_ReceiveArcEvent(actor, originator, eventType, origin,
                                  DistSq(origin, actor->ent->r.currentOrigin), radiusSqrd, angle0, angle1,
                                  halfHeight);
    }
    for (int i = Actor_EventListener_First(eventType, teamFlags); i >= 0;
         i = Actor_EventListener_Next(i, eventType, teamFlags))
    {
        gentity_s* listener = Actor_EventListener_GetEntity(i);
        if (IsPosInsideArc(listener->r.currentOrigin, 15.0f, origin, radius, angle0, angle1, halfHeight))
            Actor_EventListener_NotifyToListener(listener, originator, eventType, origin);
    }
}

// The radius here is a plain distance and has no default: with 0 the strict comparison lets nobody
// through.
void Actor_BroadcastVolumeEvent(gentity_s* originator, ai_event_t eventType, int teamFlags,
                                gentity_s* volumeEnt, float radius)
{
    if (!ResolveTeams(originator, teamFlags, true))
        return;
    const float* centre = volumeEnt->r.currentOrigin;
    const float radiusSqrd = radius * radius;

    for (actor_s* actor = Actor_FirstActor(teamFlags); actor; actor = Actor_NextActor(actor, teamFlags))
    {
        const float* pos = actor->ent->r.currentOrigin;
        // The distance check rejects most candidates before the costlier contact test. Passing the
        // same position as both corners tests a single point, so the origin has to be in the
        // volume; a body merely touching it does not count.
        if (DistSq(centre, pos) < radiusSqrd && SV_EntityContact(pos, pos, volumeEnt))
            Actor_ReceiveVolumeEvent(actor, originator, eventType);
    }
    for (int i = Actor_EventListener_First(eventType, teamFlags); i >= 0;
         i = Actor_EventListener_Next(i, eventType, teamFlags))
    {
        gentity_s* listener = Actor_EventListener_GetEntity(i);
        const float* pos = listener->r.currentOrigin;
        if (DistSq(centre, pos) < radiusSqrd && SV_EntityContact(pos, pos, volumeEnt))
            Actor_EventListener_NotifyToListener(listener, originator, eventType, centre);
    }
}

// The sentient's own team is passed as an explicit mask, since an empty one would be resolved to
// its enemies.
void Actor_BroadcastTeamEvent(sentient_s* sentient, ai_event_t eType)
{
    Actor_BroadcastPointEvent(sentient->ent, eType, 1 << sentient->eTeam, sentient->ent->r.currentOrigin,
                              0.0f);
}

// Turns a point event into a reaction. Events about a sentient are dropped when the originator has
// none, or when this actor does not care about the one it would learn of; new-enemy events skip
// that second check.
void Actor_ReceivePointEvent(actor_s* self, gentity_s* originator, ai_event_t eType, const float* vOrigin,
                             float fDistSqrd, float fRadiusSqrd)
{
    sentient_s* other = SentientOf(originator);
    switch (eType)
    {
    case AI_EV_FOOTSTEP:
    case AI_EV_FOOTSTEP_LITE:
        if (!other || !Actor_CaresAboutInfo(self, other))
            return;
        // A gunner at a firing turret does not hear steps it has not heard for a while.
        if (Actor_IsUsingTurret(self) && turret_IsFiring(self->pTurret) &&
            level.time - self->sentientInfo[other - g_sentients].lastKnownPosTime >= 3000)
            return;
        Actor_EventFootstep(self, other, vOrigin);
        return;
    case AI_EV_NEW_ENEMY:
        if (other)
            Actor_EventNewEnemy(self, other);
        return;
    case AI_EV_PAIN:
    case AI_EV_DEATH:
    {
        // The originator is the one who was hurt or killed, so what the actor learns about is that
        // sentient's last attacker. Without a known attacker the event tells it nothing.
        sentient_s* attacker = other ? SentientOf(other->lastAttacker) : nullptr;
        if (!attacker || !Actor_CaresAboutInfo(self, attacker))
            return;
        if (eType == AI_EV_PAIN)
            Actor_EventPain(self, attacker);
        else
            Actor_EventDeath(self, attacker);
        return;
    }
    case AI_EV_EXPLOSION:
        Actor_EventExplosion(self, originator, vOrigin);
        return;
    case AI_EV_GRENADE_PING:
        Actor_EventGrenadePing(self, originator);
        return;
    case AI_EV_PROJECTILE_PING:
        // The actor that is the projectile's parent gets no warning of it.
        if (originator && originator->parent.ent() == self->ent)
            return;
        Actor_EventGrenadePing(self, originator);
        return;
    case AI_EV_GUNSHOT:
    case AI_EV_SILENCED_SHOT:
        // An actor does not react to its own shots.
        if (originator == self->ent || !other || !Actor_CaresAboutInfo(self, other))
            return;
        Actor_EventGunshot(self, other);
        return;
    default:
        return;
    }
}

void Actor_ReceiveLineEvent(actor_s* self, gentity_s* originator, ai_event_t eType, const float* vStart,
                            const float* vEnd, const float* vClosest, float fDistSqrd, float fRadiusSqrd)
{
    if (eType == AI_EV_BULLET)
    {
        // The shooter is passed over, or it would record itself as its own attacker and
        // suppressor.
        if (originator != self->ent)
            Actor_EventBullet(self, originator, vStart, vEnd, vClosest, fDistSqrd, fRadiusSqrd,
                              DO_SUPPRESSION);
    }
    else if (eType == AI_EV_PROJECTILE_IMPACT)
    {
        // An impact teaches the actor about the attacker just as a bullet does, but adds no
        // suppression line.
        Actor_EventBullet(self, originator, vStart, vEnd, vClosest, fDistSqrd, fRadiusSqrd, DONT_SUPPRESS);
    }
}

// Plain and really bad arcs differ only in the last argument, 1 or 2. Other arc types do nothing
// to actors.
void Actor_ReceiveArcEvent(actor_s* self, gentity_s* originator, ai_event_t eType, const float* origin,
                           float distSqrd, float radiusSqrd, float angle0, float angle1, float halfHeight)
{
    if (eType == AI_EV_BADPLACE_ARC)
        Actor_Badplace_Ping(self, self->badPlaceAwareness, 1);
    else if (eType == AI_EV_REALLY_BADPLACE_ARC)
        Actor_Badplace_Ping(self, self->badPlaceAwareness, 2);
}

void Actor_ReceiveVolumeEvent(actor_s* self, gentity_s* originator, ai_event_t eType)
{
    if (eType == AI_EV_BADPLACE_VOLUME)
        Actor_Badplace_Ping(self, self->badPlaceAwareness, 1);
}

// Pain, death, gunshot and bullet events all end up here, so a change alters what actors learn
// from each of them.
void Actor_GetPerfectInfo(actor_s* self, sentient_s* pOther)
{
    Actor_UpdateLastKnownPos(self, pOther);
}

// The offset of a sentient in g_sentients is its slot in sentientInfo, so pOther must point into
// that array.
void Actor_WasAttackedBy(actor_s* self, sentient_s* pOther)
{
    self->sentientInfo[pOther - g_sentients].iLastAttackMeTime = level.time;
}

void Actor_EventFootstep(actor_s* self, sentient_s* originator, const float* vOrigin)
{
    Actor_UpdateLastKnownPos(self, originator);
}

// The enemy is the originator's current target; if it has none, or the target is no sentient,
// there is nothing to share.
void Actor_EventNewEnemy(actor_s* self, sentient_s* originator)
{
    gentity_s* enemy = originator->targetEnt.ent();
    if (!enemy || !enemy->sentient)
        return;
    const int slot = static_cast<int>(enemy->sentient - g_sentients);
    // An actor shares only what it knows itself, so its own record of the enemy is copied. Any
    // other originator has no such record, and the receiver learns the position directly.
    if (originator->ent && originator->ent->actor)
        SentientInfo_Copy(self, originator->ent->actor, slot);
    else
        Actor_GetPerfectInfo(self, enemy->sentient);
}

// Every receiver notes the attacker as having attacked it, even when a teammate took the hit. A
// death passes on only the position.
void Actor_EventPain(actor_s* self, sentient_s* attacker)
{
    Actor_WasAttackedBy(self, attacker);
    Actor_GetPerfectInfo(self, attacker);
}

void Actor_EventDeath(actor_s* self, sentient_s* attacker)
{
    Actor_GetPerfectInfo(self, attacker);
}

// The script on the actor gets the notify with two arguments, so one must be pushed for the
// originator even when there is none. The vector is pushed last here, while
// Actor_EventListener_NotifyToListener pushes it first.
void Actor_EventExplosion(actor_s* self, gentity_s* originator, const float* vOrigin)
{
    if (originator)
        Scr_AddEntity(originator);
    else
        Scr_AddUndefined(SCRIPTINSTANCE_SERVER);
    Scr_AddVector(vOrigin, SCRIPTINSTANCE_SERVER);
    Scr_Notify(self->ent, scr_const.explode, 2);
}

void Actor_EventGrenadePing(actor_s* self, gentity_s* originator)
{
    Actor_GrenadePing(self, originator);
}

void Actor_EventGunshot(actor_s* self, sentient_s* originator)
{
    Actor_GetPerfectInfo(self, originator);
}

// Without a sentient behind the shot there is nobody to remember, and the bullet has no effect,
// suppression included.
void Actor_EventBullet(actor_s* self, gentity_s* originator, const float* vStart, const float* vEnd,
                       const float* vClosest, float fDistSqrd, float fRadiusSqrd,
                       PARM_SUPPRESSION suppression)
{
    sentient_s* other = SentientOf(originator);
    if (!other)
        return;
    Actor_WasAttackedBy(self, other);
    Actor_GetPerfectInfo(self, other);
    if (suppression == DO_SUPPRESSION)
        Actor_AddSuppressionLine(self, other, vStart, vEnd);
}

void Actor_EventListener_Init()
{
    g_listenerCount = 0;
    for (AIEventListener& listener : g_AIEVlisteners)
        listener = {LISTENER_FREE_ENTITY, 0};
}

int Actor_EventListener_GetCount()
{
    return g_listenerCount;
}

// Entries below the new count become live as they stand, so the array must already hold them.
void Actor_EventListener_SetCount(int count)
{
    g_listenerCount = count;
}

ai_event_t Actor_FindEventFromString(unsigned short name)
{
    // Events without a script name yield 0, so a name of 0 is excluded; otherwise it would match
    // the first of them.
    for (int e = 0; e < AI_EV_NUM_EVENTS; ++e)
        if (name && EventScriptName(e) == name)
            return static_cast<ai_event_t>(e);
    Scr_Error(SCRIPTINSTANCE_SERVER,
              va("Unable to find AI event for [%s]", SL_ConvertToString(name, SCRIPTINSTANCE_SERVER)), false);
    return AI_EV_BAD;
}

// Returns the event subscribed to, or 0 when the name is unknown or the array is full.
int Actor_EventListener_Add(int entIndex, unsigned short eventName)
{
    const ai_event_t e = Actor_FindEventFromString(eventName);
    if (e == AI_EV_BAD)
        return 0;
    const int found = Actor_EventListener_Find(entIndex);
    if (found >= 0)
    {
        // An entity keeps a single entry however many events it asks for. With gunshot at 10 and
        // explosion at 7, the two bits make 0x480. Asking twice for one event changes nothing.
        g_AIEVlisteners[found].events |= 1u << e;
        return e;
    }
    if (g_listenerCount >= MAX_AI_LISTENERS)
    {
        Scr_Error(SCRIPTINSTANCE_SERVER, va("Max listeners exceeded; entity id: %d\n", entIndex), false);
        return 0;
    }
    g_AIEVlisteners[g_listenerCount++] = {entIndex, 1u << e};
    return e;
}

void Actor_EventListener_Remove(int entIndex, unsigned short eventName)
{
    const ai_event_t e = Actor_FindEventFromString(eventName);
    const int i = Actor_EventListener_Find(entIndex);
    if (i < 0)
        return;
    g_AIEVlisteners[i].events &= ~(1u << e);
    // An entry without events is dropped at once, which frees its slot for another entity.
    if (!g_AIEVlisteners[i].events)
        Actor_EventListener_RemoveIndex(i);
}

// Drops the entity's entry with all its events; an entity that is not listening is ignored.
void Actor_EventListener_RemoveEntity(int entIndex)
{
    const int i = Actor_EventListener_Find(entIndex);
    if (i >= 0)
        Actor_EventListener_RemoveIndex(i);
}

// Returns the next live index after the given one that wants the event, or -1 at the end. Starting
// from -1 therefore searches from the first entry.
int Actor_EventListener_Next(int index, ai_event_t eType, int teamFlags)
{
    for (int j = index + 1; j < g_listenerCount; ++j)
    {
        if (!(g_AIEVlisteners[j].events & (1u << eType)))
            continue;
        const sentient_s* sentient = Actor_EventListener_GetEntity(j)->sentient;
        // A listener with no sentient has no team to test, so it hears the event whatever the
        // mask.
        if (!sentient || (teamFlags & (1 << sentient->eTeam)))
            return j;
    }
    return -1;
}

int Actor_EventListener_First(ai_event_t eType, int teamFlags)
{
    return Actor_EventListener_Next(-1, eType, teamFlags);
}

// The index is not checked, so it should come from First, Next or a lookup, with no removal in
// between.
gentity_s* Actor_EventListener_GetEntity(int index)
{
    return &g_entities[g_AIEVlisteners[index].entIndex];
}

void Actor_EventListener_NotifyToListener(gentity_s* listener, gentity_s* originator, ai_event_t eType,
                                          const float* origin)
{
    // An entry can outlast its entity, so one that is no longer in use gets no notify.
    if (!listener->r.inuse)
        return;
    // Both arguments are always pushed, the count of 2 below must match them, and their order is
    // what scripts depend on.
    Scr_AddVector(origin, SCRIPTINSTANCE_SERVER);
    if (originator)
        Scr_AddEntity(originator);
    else
        Scr_AddUndefined(SCRIPTINSTANCE_SERVER);
    Scr_Notify(listener, EventScriptName(eType), 2);
}
