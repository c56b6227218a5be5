// AI events: what actors hear and notice without seeing it (footsteps, shots, pain, deaths, explosions,
// grenades, bullets passing by, bad places), broadcast in four shapes, and the entities that script makes
// listen to them.
#pragma once

#include "ai/actor_local.h"
#include "ai/ai_actor.h"

struct sentient_s;

// Zero asks for suppression, so the value reads the wrong way round as a plain condition: a bare
// test of it is true for DONT_SUPPRESS. Compare with the enumerators instead.
enum PARM_SUPPRESSION
{
    DO_SUPPRESSION = 0,
    DONT_SUPPRESS = 1,
};

// Sizes g_AIEVlisteners, so valid listener indices run from 0 to 31 and a count above 32 would
// reach past the array.
constexpr int MAX_AI_LISTENERS = 32;

extern AIEventListener g_AIEVlisteners[MAX_AI_LISTENERS];
extern int g_listenerCount;

// The radius here is a plain length, while the receive functions below take squared values: a
// radius of 500 corresponds to an fRadiusSqrd of 250000.
void Actor_BroadcastArcEvent(gentity_s* originator, ai_event_t eventType, int teamFlags, const float* origin,
                             float radius, float angle0, float angle1, float halfHeight);
void Actor_BroadcastVolumeEvent(gentity_s* originator, ai_event_t eventType, int teamFlags,
                                gentity_s* volumeEnt, float radius);
void Actor_BroadcastTeamEvent(sentient_s* sentient, ai_event_t eType);
// The result is a squared length. Compare it with a squared distance, or take its root before
// handing it on as a broadcast radius.
float Actor_EventDefaultRadiusSqrd(ai_event_t eType);
float Actor_EventDefaultHeightDiff(ai_event_t eType);

void Actor_ReceivePointEvent(actor_s* self, gentity_s* originator, ai_event_t eType, const float* vOrigin,
                             float fDistSqrd, float fRadiusSqrd);
void Actor_ReceiveLineEvent(actor_s* self, gentity_s* originator, ai_event_t eType, const float* vStart,
                            const float* vEnd, const float* vClosest, float fDistSqrd, float fRadiusSqrd);
void Actor_ReceiveArcEvent(actor_s* self, gentity_s* originator, ai_event_t eType, const float* origin,
                           float distSqrd, float radiusSqrd, float angle0, float angle1, float halfHeight);
// Unlike the other receive functions, this one gets no distance or radius.
void Actor_ReceiveVolumeEvent(actor_s* self, gentity_s* originator, ai_event_t eType);

// Actor_Exposed_Touch calls this with the sentient of whatever touched the actor, after checking
// that there is one.
void Actor_GetPerfectInfo(actor_s* self, sentient_s* pOther);
void Actor_WasAttackedBy(actor_s* self, sentient_s* pOther);
void Actor_EventFootstep(actor_s* self, sentient_s* originator, const float* vOrigin);
void Actor_EventNewEnemy(actor_s* self, sentient_s* originator);
void Actor_EventPain(actor_s* self, sentient_s* attacker);
void Actor_EventDeath(actor_s* self, sentient_s* attacker);
void Actor_EventExplosion(actor_s* self, gentity_s* originator, const float* vOrigin);
void Actor_EventGrenadePing(actor_s* self, gentity_s* originator);
void Actor_EventGunshot(actor_s* self, sentient_s* originator);
void Actor_EventBullet(actor_s* self, gentity_s* originator, const float* vStart, const float* vEnd,
                       const float* vClosest, float fDistSqrd, float fRadiusSqrd,
                       PARM_SUPPRESSION suppression);

void Actor_EventListener_Init();
int Actor_EventListener_GetCount();
void Actor_EventListener_SetCount(int count);
int Actor_EventListener_First(ai_event_t eType, int teamFlags);
// Takes the type and team flags again. Pass the ones given to Actor_EventListener_First, or the
// walk changes its filter halfway.
int Actor_EventListener_Next(int index, ai_event_t eType, int teamFlags);
gentity_s* Actor_EventListener_GetEntity(int index);
void Actor_EventListener_NotifyToListener(gentity_s* listener, gentity_s* originator, ai_event_t eType,
                                          const float* origin);
// The name is a script string index, not text.
ai_event_t Actor_FindEventFromString(unsigned short name);
