// Senses: the actor's eye and muzzle, sight through field of view, range, fog, foliage and smoke with its
// per-sentient cache, the per-think look at the enemies, and the actor's knowledge of where each sentient
// was last known and where its enemy was last seen.
#pragma once

struct actor_s;
struct gentity_s;
struct sentient_s;
struct sentient_info_t;

// Contents masks of the sight traces with and without foliage, and of the shot test.
constexpr int AI_SIGHT_CONTENTS_FOLIAGE = 0x280D803;
constexpr int AI_SIGHT_CONTENTS = 0x280D801;
constexpr int AI_SHOOT_CONTENTS = 0x200C861;

bool Actor_SightTrace(actor_s* self, const float* start, const float* end, int ignoreEntNum);
bool Actor_CanSeePointFrom(actor_s* self, const float* from, const float* to, float maxDistSq,
                           int ignoreEntNum);
bool PointInFovAndRange(actor_s* self, const float* eye, const float* point, float fovDot, float maxDistSq);
bool Actor_CanSeePointExInternal(actor_s* self, const float* point, int ignoreEntNum, const float* eye,
                                 float fovDot, float maxDistSq);
bool Actor_CanSeePointEx(actor_s* self, const float* point, float fovDot, float maxDistSq, int ignoreEntNum);
bool Actor_CanSeeEntityPoint(actor_s* self, const float* point, gentity_s* ent);
bool Actor_CanSeeEntity(actor_s* self, gentity_s* ent);
bool Actor_CanSeeEntityEx(actor_s* self, gentity_s* ent, float fovDot, float maxDistSq);
void Actor_UpdateVisCache(actor_s* self, gentity_s* ent, sentient_info_t* info, bool visible);
// The cached sight of the sentient when no older than maxAge ms, else a new look.
bool Actor_CanSeeSentient(actor_s* self, sentient_s* sentient, int maxAge);
bool Actor_CanSeeEnemy(actor_s* self);
bool Actor_CanSeeEnemyViaClaimedNode(actor_s* self);
bool Actor_CanSeeEnemyExtended(actor_s* self, bool useClaimedNode);
bool Actor_KnowAboutEnemy(actor_s* self, bool hadPath);
bool Actor_CanShootFrom(actor_s* self, const float* target, const float* muzzle);
bool Actor_CanShootEnemy(actor_s* self);
// The per-think look: at most one new sight trace, at the staler and nearer enemies first.
void Actor_UpdateSight(actor_s* self);
void Actor_UpdateLastKnownPos(actor_s* self, sentient_s* sentient);
void Actor_UpdateLastEnemySightPos(actor_s* self);
void Actor_TransformCachedEyeInfo(actor_s* self);
void Actor_GetDebugEyePosition(actor_s* self, float* pos);
void Actor_GetEyeOffset(actor_s* self, float* offset);
// The muzzle tag's world position and forward (forward may be null); false when the model lacks it.
bool Actor_GetMuzzleInfo(actor_s* self, float* pos, float* forward);
