// Triggers: the map's and the scripts' invisible volumes, who can set each kind off, hurt triggers'
// damage, damage triggers' filters, and the "trigger" notify queued for the next frame.
#pragma once

#include "game/g_local.h"

// Who can set a trigger off (its r.contents) and the other bits triggers are found by.
constexpr int CONTENTS_TOUCH_PLAYER = 0x40000000;
constexpr int CONTENTS_TOUCH_AXIS = 0x40000;
constexpr int CONTENTS_TOUCH_ALLIES = 0x80000;
constexpr int CONTENTS_TOUCH_NEUTRAL = 0x100000;
constexpr int CONTENTS_TOUCH_VEHICLE = 0x8;
constexpr int CONTENTS_TOUCH_NONSENTIENT = 0x400000;
constexpr int CONTENTS_TOUCH_ALL = 0x405c0008;
constexpr int CONTENTS_LOOKAT = 0x20000000;

// Health of a damage trigger at rest: what it lost since its last firing is the damage it took.
constexpr int TRIGGER_DAMAGE_HEALTH = 32000;

// Reports that other set self off; the notify is delivered in the next frame's trigger phase.
void G_Trigger(gentity_s* self, gentity_s* other);

bool InitTrigger(gentity_s* ent);
void InitTriggerWait(gentity_s* ent, int spawnflag);
void InitSentientTrigger(gentity_s* ent);

void Touch_Multi(gentity_s* self, gentity_s* other, int bTouched);
void multi_trigger(gentity_s* self, gentity_s* other);
void Touch_FriendlyChain(gentity_s* self, gentity_s* other, int bTouched);
void hurt_touch(gentity_s* self, gentity_s* other, int bTouched);
void hurt_use(gentity_s* self, gentity_s* other, gentity_s* activator);

bool Respond_trigger_damage(gentity_s* self, int mod);
void Activate_trigger_damage(gentity_s* self, gentity_s* other, int damage, int mod);
void Use_trigger_damage(gentity_s* self, gentity_s* other, gentity_s* activator);
void Pain_trigger_damage(gentity_s* self, gentity_s* attacker, int damage, const float* point, int mod,
                         const float* dir, hitLocation_t hitLoc, int weapon);
void Die_trigger_damage(gentity_s* self, gentity_s* inflictor, gentity_s* attacker, int damage, int mod,
                        int weapon, const float* dir, hitLocation_t hitLoc);
// From the flame simulation.
void Flame_trigger_damage(gentity_s* self, gentity_s* attacker, int damage, const float* point, int mod,
                          const float* dir, hitLocation_t hitLoc, int weapon);

// A bullet, missile impact or melee swing from start to end sets off the damage triggers on its way.
void G_CheckHitTriggerDamage(gentity_s* activator, const float* start, const float* end, int damage, int mod);
// The same for a grenade's move in a frame: only damage triggers that take grenade touch damage.
void G_GrenadeTouchTriggerDamage(gentity_s* activator, const float* start, const float* end, int damage,
                                 int mod);

// The trigger phase's debugging hook; nothing is shown.
void processTriggerDebug(gentity_s* ent, trigger_info_t* info);
