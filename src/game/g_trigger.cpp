// Triggers: each kind's set-up from the map or a script, the entities that may set it off, the touch, use,
// pain and die handlers of their rows, and the queue that holds "trigger" notifies for the next frame so
// that a crowd touching one trigger cannot flood its script.
#include "game/g_trigger.h"

#include "game/g_combat.h"
#include "game/g_entity.h"
#include "game/g_scr_entity.h"
#include "game/g_spawn_funcs.h"
#include "game/g_spawn_vars.h"

#include "ai/ai_friendly.h"
#include "collision/cm_types.h"
#include "collision/cm_world.h"
#include "collision/sv_world.h"
#include "core/com_print.h"
#include "core/q_math.h"
#include "script/scr_error.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"
#include "server/sv_game.h"

#include <cmath>

namespace
{
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;

// Sentient triggers: which AI teams, whether the player, whether script vehicles.
constexpr int SF_SENTIENT_AXIS = 0x1;
constexpr int SF_SENTIENT_ALLIES = 0x2;
constexpr int SF_SENTIENT_NEUTRAL = 0x4;
constexpr int SF_SENTIENT_NOPLAYER = 0x8;
constexpr int SF_SENTIENT_VEHICLE = 0x10;
// Set by SP_trigger_once, or by InitTriggerWait for a wait of zero or less; multi_trigger reads it
// to let the trigger go after one firing.
constexpr int SF_MULTI_ONCE = 0x40;

// The kinds of trigger reuse the same bits: 0x1 is the axis team on a sentient trigger, start-off
// on a hurt trigger and no-pistol on a damage trigger. A flag means something only in the handlers
// of its own kind.
constexpr int SF_HURT_START_OFF = 0x1;
constexpr int SF_HURT_NO_AI = 0x2;
constexpr int SF_HURT_SLOW = 0x10;
constexpr int SF_HURT_ONCE = 0x20;

constexpr int SF_DAMAGE_NO_PISTOL = 0x1;
constexpr int SF_DAMAGE_NO_RIFLE = 0x2;
constexpr int SF_DAMAGE_NO_PROJECTILE = 0x4;
constexpr int SF_DAMAGE_NO_EXPLOSIVE = 0x8;
constexpr int SF_DAMAGE_NO_SPLASH = 0x10;
constexpr int SF_DAMAGE_NO_MELEE = 0x20;
constexpr int SF_DAMAGE_NO_FLAME = 0x40;
constexpr int SF_DAMAGE_NO_WORLD = 0x100;
constexpr int SF_DAMAGE_ONCE = 0x200;

constexpr int SVF_CYLINDER = 0x20;
constexpr int SVF_DISK = 0x40;
constexpr int EF_NODRAW = 0x1;
constexpr int EF_NO_MODEL = 0x20;
constexpr int HINTSTRING_NONE = 255;

// 66 msec allows about 15 hits a second, so the default damage of 5 comes to roughly 75 a second
// at most.
constexpr int HURT_INTERVAL_MSEC = 66;
constexpr int HURT_SLOW_INTERVAL_MSEC = 1000;
constexpr int HURT_DEFAULT_DAMAGE = 5;
constexpr float DISK_RADIUS_PAD = 64.0f;
constexpr float DISK_HALF_HEIGHT = 100000.0f;

// The script names of the means of death, in enumerator order.
const char* const modScriptNames[MOD_NUM] = {
    "MOD_UNKNOWN",           "MOD_PISTOL_BULLET",  "MOD_RIFLE_BULLET",
    "MOD_GRENADE",           "MOD_GRENADE_SPLASH", "MOD_PROJECTILE",
    "MOD_PROJECTILE_SPLASH", "MOD_MELEE",          "MOD_BAYONET",
    "MOD_HEAD_SHOT",         "MOD_CRUSH",          "MOD_TELEFRAG",
    "MOD_FALLING",           "MOD_SUICIDE",        "MOD_TRIGGER_HURT",
    "MOD_EXPLOSIVE",         "MOD_IMPACT",         "MOD_BURNED",
    "MOD_HIT_BY_OBJECT",     "MOD_DROWN",
};

// A script string held for the length of a scope.
struct ScopedString
{
    // SL_GetString takes a reference that the destructor gives back. Copying is deleted because
    // two holders of one value would release it twice.
    explicit ScopedString(const char* text) : value(SL_GetString(text, 0, SV)) {}
    ~ScopedString() { SL_RemoveRefToString(SV, value); }
    ScopedString(const ScopedString&) = delete;
    ScopedString& operator=(const ScopedString&) = delete;
    unsigned int value;
};

// The caller pushes the notify's parameters first, and paramcount must equal the number pushed.
// The name stays referenced until Scr_Notify has returned.
void G_NotifyNamed(gentity_s* ent, const char* name, unsigned int paramcount)
{
    const ScopedString notify(name);
    Scr_Notify(ent, static_cast<uint16_t>(notify.value), paramcount);
}

void G_AddModName(int mod)
{
    // Means of death outside the table reach no script as a name.
    if (mod >= 0 && mod < MOD_NUM)
        Scr_AddString(modScriptNames[mod], SV);
    else
        Scr_AddUndefined(SV);
}

bool G_IsClass(const gentity_s* ent, const char* classname)
{
    // Script strings are interned, so comparing two numbers compares the texts. The first test
    // keeps an entity without a classname from matching, whatever the lookup returns.
    return ent->classname && ent->classname == SL_FindString(classname, SV);
}

// A trigger's brush model is one of the map's own; anything else would give it the box of another shape.
bool G_HasValidBrushModel(const gentity_s* ent)
{
    // Model 0 is refused, and a negative index turns into a huge unsigned number that fails the
    // upper bound. With 10 submodels, 1 to 9 pass.
    const unsigned int model = static_cast<unsigned int>(ent->s.index.brushmodel);
    return model > 0 && model < cm.numSubModels;
}

// Damage triggers pass on every hit they take as a "damage" notify: damage, attacker, direction, point and
// the means of death's name, in the order scripts receive them.
void G_NotifyDamage(gentity_s* trigger, gentity_s* attacker, int damage, const float* point, const float* dir,
                    int mod)
{
    // Parameters go on in reverse: the last one pushed is the first the script receives. The 5
    // passed to G_NotifyNamed counts these pushes and must change with them.
    G_AddModName(mod);
    Scr_AddVector(point, SV);
    Scr_AddVector(dir, SV);
    Scr_AddEntity(attacker, SV);
    Scr_AddInt(damage, SV);
    G_NotifyNamed(trigger, "damage", 5);
}

// A trigger without accumulation cannot be worn down by hits that do not fire it.
void G_RestoreDamageHealth(gentity_s* self)
{
    // With accumulate set the lost health is kept, since that loss is the running total
    // Activate_trigger_damage compares.
    if (!self->trigger.accumulate)
        self->health = TRIGGER_DAMAGE_HEALTH;
}

// Works in two passes: the box around the segment gathers candidates, then a trace against each
// one drops those the line itself misses.
void G_HitTriggerDamage(gentity_s* activator, const float* start, const float* end, int damage, int mod,
                        bool grenade)
{
    float mins[3], maxs[3], dir[3];
    for (int i = 0; i < 3; ++i)
    {
        // The segment may run either way along an axis, and the box needs ordered corners: from x
        // 10 to x -5 gives mins -5 and maxs 10.
        mins[i] = fminf(start[i], end[i]);
        maxs[i] = fmaxf(start[i], end[i]);
        dir[i] = end[i] - start[i];
    }
    Vec3NormalizeTo(dir, dir);
    int list[MAX_GENTITIES];
    // InitTrigger gives damage triggers CONTENTS_TOUCH_ALL, which includes this bit, so the search
    // finds them. Hurt triggers carry it too, hence the class test below.
    const int count = CM_AreaEntities(mins, maxs, list, MAX_GENTITIES, CONTENTS_TOUCH_NONSENTIENT);
    static const float zero[3] = {};
    for (int i = 0; i < count; ++i)
    {
        gentity_s* trigger = &g_entities[list[i]];
        if (!G_IsClass(trigger, "trigger_damage"))
            continue;
        if (grenade && !(trigger->flags & FL_GRENADE_TOUCH_DAMAGE))
            continue;
        // The zero extents make this a line rather than a box sweep.
        if (!SV_SightTraceToEntity(start, zero, zero, end, list[i], -1))
            continue;
        // Sent before the filters of Activate_trigger_damage run, so a script hears of a hit that
        // then fails to fire the trigger. No impact point is worked out here; the zero vector
        // fills its place.
        G_NotifyDamage(trigger, activator, damage, zero, dir, mod);
        Activate_trigger_damage(trigger, activator, damage, mod);
        // A fire-once trigger may have gone with its firing.
        if (trigger->r.inuse)
            G_RestoreDamageHealth(trigger);
    }
}

// The required key of a round trigger, as a float; its absence ends the level.
float G_RequiredRadiusKey(const gentity_s* ent, const char* key)
{
    float value = 0.0f;
    if (!G_SpawnFloat(key, "", &value))
        Com_Error(ERR_DROP, "\x15%s not specified for trigger_radius at (%g %g %g)", key,
                  ent->r.currentOrigin[0], ent->r.currentOrigin[1], ent->r.currentOrigin[2]);
    return value;
}
} // namespace

// ---- the queue -----------------------------------------------------------------------------------------

void G_Trigger(gentity_s* self, gentity_s* other)
{
    // With no script system running there is nobody to notify, and nothing is queued.
    if (!Scr_IsSystemActive(1, SV))
        return;
    if (level.pendingTriggerListSize < MAX_TRIGGER_NOTIFIES)
    {
        trigger_info_t& entry = level.pendingTriggerList[level.pendingTriggerListSize++];
        entry.entnum = static_cast<uint16_t>(self->s.number);
        entry.otherEntnum = static_cast<uint16_t>(other->s.number);
        // An entity number alone cannot tell a slot's present holder from one that had it when the
        // event was queued, so the use counts of both sides are stored with the numbers.
        entry.useCount = self->s.lerp.useCount;
        entry.otherUseCount = other->s.lerp.useCount;
        return;
    }
    // A full queue delivers at once rather than lose the event.
    Scr_AddEntity(other, SV);
    G_NotifyNamed(self, "trigger", 1);
}

// ---- shared set-up -------------------------------------------------------------------------------------

bool InitTrigger(gentity_s* ent)
{
    // On failure the entity has already been freed when false comes back, so callers must return
    // at once without touching or linking it.
    if (!G_HasValidBrushModel(ent))
    {
        Com_Printf(CON_CHANNEL_ERROR, "Killing trigger at (%f %f %f) because the brush model is invalid.\n",
                   ent->r.currentOrigin[0], ent->r.currentOrigin[1], ent->r.currentOrigin[2]);
        G_FreeEntity(ent);
        return false;
    }
    SV_SetBrushModel(ent);
    // The widest mask, for kinds that do not choose their touchers. InitSentientTrigger overwrites
    // it and therefore has to run after this function.
    ent->r.contents = CONTENTS_TOUCH_ALL;
    ent->r.svFlags = SVF_NOCLIENT;
    ent->s.lerp.eFlags |= EF_NODRAW;
    if (!ent->model)
        ent->s.lerp.eFlags |= EF_NO_MODEL;
    return true;
}

// The caller passes the fire-once bit of its own kind. Only the sign of the key counts here: "0"
// or "-1" sets the bit, "0.5" does not, and a missing key leaves the flags alone. Triggers spawned
// by a script have no spawn variables and keep the flags they were given.
void InitTriggerWait(gentity_s* ent, int spawnflag)
{
    if (!level.spawnVar.spawnVarsValid)
        return;
    float wait = 0.0f;
    if (G_SpawnFloat("wait", "", &wait) && wait <= 0.0f)
        ent->spawnflags |= spawnflag;
}

void InitSentientTrigger(gentity_s* ent)
{
    // The mask is built anew, so whatever contents the entity had are lost. The player is in
    // unless excluded, the others are out unless asked for: flags 0 give the player alone, flags
    // 0x9 give the axis team alone.
    ent->r.contents = 0;
    if (!(ent->spawnflags & SF_SENTIENT_NOPLAYER))
        ent->r.contents = CONTENTS_TOUCH_PLAYER;
    if (ent->spawnflags & SF_SENTIENT_AXIS)
        ent->r.contents |= CONTENTS_TOUCH_AXIS;
    if (ent->spawnflags & SF_SENTIENT_ALLIES)
        ent->r.contents |= CONTENTS_TOUCH_ALLIES;
    if (ent->spawnflags & SF_SENTIENT_NEUTRAL)
        ent->r.contents |= CONTENTS_TOUCH_NEUTRAL;
    if (ent->spawnflags & SF_SENTIENT_VEHICLE)
        ent->r.contents |= CONTENTS_TOUCH_VEHICLE;
}

// ---- spawn functions -----------------------------------------------------------------------------------

void SP_trigger_multiple(gentity_s* ent)
{
    ent->handler = EH_TRIGGER_MULTIPLE;
    InitTriggerWait(ent, SF_MULTI_ONCE);
    if (!InitTrigger(ent))
        return;
    // Has to come after InitTrigger, which opens the contents to everyone, and before linking,
    // which files the entity under the contents it has then.
    InitSentientTrigger(ent);
    SV_LinkEntity(ent);
}

void SP_trigger_once(gentity_s* ent)
{
    ent->handler = EH_TRIGGER_MULTIPLE;
    // Set outright, so a positive wait key cannot make this kind fire again.
    ent->spawnflags |= SF_MULTI_ONCE;
    if (!InitTrigger(ent))
        return;
    InitSentientTrigger(ent);
    SV_LinkEntity(ent);
}

void SP_trigger_radius(gentity_s* ent)
{
    float radius;
    float height;
    if (level.spawnVar.spawnVarsValid)
    {
        radius = G_RequiredRadiusKey(ent, "radius");
        height = G_RequiredRadiusKey(ent, "height");
    }
    else
    {
        // The class name and the origin count as parameters 0 and 1 and the spawnflags as 2, which
        // puts the radius at 3, the height at 4 and the least count at 5.
        if (Scr_GetNumParam(SV) < 5)
            Scr_Error("USAGE: spawn( \"trigger_radius\", <origin>, <spawnflags>, <radius>, <height> )",
                      false);
        radius = Scr_GetFloat(3, SV);
        height = Scr_GetFloat(4, SV);
    }
    // A round trigger has no brush model, so it skips InitTrigger and sets its bounds and server
    // flags here.
    ent->handler = EH_TRIGGER_MULTIPLE;
    ent->r.mins[0] = -radius;
    ent->r.mins[1] = -radius;
    // The origin is the centre of the base, not of the volume: radius 100 and height 50 give a box
    // from (-100, -100, 0) to (100, 100, 50).
    ent->r.mins[2] = 0.0f;
    ent->r.maxs[0] = radius;
    ent->r.maxs[1] = radius;
    ent->r.maxs[2] = height;
    ent->r.svFlags = SVF_NOCLIENT | SVF_CYLINDER;
    InitTriggerWait(ent, SF_MULTI_ONCE);
    InitSentientTrigger(ent);
    // Added after InitSentientTrigger, which assigns the contents afresh and would wipe this bit.
    ent->r.contents |= CONTENTS_TRIGGER_USE;
    ent->trigger.singleUserEntIndex = ENTITYNUM_NONE;
    ent->s.un3.hintString = 0;
    ent->s.un1.scale = HINTSTRING_NONE;
    SV_LinkEntity(ent);
}

void SP_trigger_disk(gentity_s* ent)
{
    // The pad widens the bounds beyond the key: a radius of 936 gives 1000. The key comes from the
    // spawn variables alone; there is no parameter path as in SP_trigger_radius.
    const float r = G_RequiredRadiusKey(ent, "radius") + DISK_RADIUS_PAD;
    ent->handler = EH_TRIGGER_MULTIPLE;
    ent->r.mins[0] = -r;
    ent->r.mins[1] = -r;
    // Reaches 100000 units both above and below the origin, so in practice the horizontal distance
    // decides.
    ent->r.mins[2] = -DISK_HALF_HEIGHT;
    ent->r.maxs[0] = r;
    ent->r.maxs[1] = r;
    ent->r.maxs[2] = DISK_HALF_HEIGHT;
    ent->r.svFlags = SVF_NOCLIENT | SVF_DISK;
    InitTriggerWait(ent, SF_MULTI_ONCE);
    InitSentientTrigger(ent);
    SV_LinkEntity(ent);
}

void SP_trigger_friendlychain(gentity_s* ent)
{
    ent->handler = EH_TRIGGER_FRIENDLYCHAIN;
    // Touch_FriendlyChain hands the target to the path code as the node to attach to, so a trigger
    // without one stops the level at load.
    if (!ent->target)
        Com_Error(ERR_DROP, "\x15trigger_friendlychain must target a friendly chain node");
    if (!InitTrigger(ent))
        return;
    InitSentientTrigger(ent);
    SV_LinkEntity(ent);
}

void SP_trigger_hurt(gentity_s* ent)
{
    if (!InitTrigger(ent))
        return;
    // Zero counts as unset: a hurt trigger given a damage of 0 deals 5.
    if (!ent->damage)
        ent->damage = HURT_DEFAULT_DAMAGE;
    ent->r.contents = CONTENTS_TOUCH_ALL;
    // On and off are two handlers rather than a flag on the entity; hurt_use and the fire-once
    // case of hurt_touch switch between them.
    ent->handler = (ent->spawnflags & SF_HURT_START_OFF) ? EH_TRIGGER_HURT_OFF : EH_TRIGGER_HURT_ON;
    // Linked again with its trigger contents: the world's sectors are searched by the contents their
    // entities had when linked, and the brush model's own may hold none of the touchers' bits.
    SV_LinkEntity(ent);
}

void SP_trigger_damage(gentity_s* ent)
{
    // Zero, the default of both keys, turns the matching test in Activate_trigger_damage off.
    G_SpawnInt("accumulate", "0", &ent->trigger.accumulate);
    G_SpawnInt("threshold", "0", &ent->trigger.threshold);
    ent->health = TRIGGER_DAMAGE_HEALTH;
    ent->takedamage = 1;
    ent->handler = EH_TRIGGER_DAMAGE;
    // Damage triggers have a fire-once bit of their own, 0x200, because the 0x40 of the multiple
    // triggers means no-flame here.
    InitTriggerWait(ent, SF_DAMAGE_ONCE);
    if (!InitTrigger(ent))
        return;
    SV_LinkEntity(ent);
}

void SP_trigger_lookat(gentity_s* ent)
{
    if (!G_HasValidBrushModel(ent))
    {
        Com_Printf(CON_CHANNEL_ERROR,
                   "Killing trigger_lookat at (%f %f %f) because the brush model is invalid.\n",
                   ent->r.currentOrigin[0], ent->r.currentOrigin[1], ent->r.currentOrigin[2]);
        G_FreeEntity(ent);
        return;
    }
    SV_SetBrushModel(ent);
    // This bit is not in CONTENTS_TOUCH_ALL, so searches by the touchers' bits pass a lookat
    // trigger by.
    ent->r.contents = CONTENTS_LOOKAT;
    ent->r.svFlags = SVF_NOCLIENT;
    ent->s.lerp.eFlags |= EF_NODRAW;
    if (!ent->model)
        ent->s.lerp.eFlags |= EF_NO_MODEL;
    SV_LinkEntity(ent);
}

// ---- touch and use -------------------------------------------------------------------------------------

void Touch_Multi(gentity_s* self, gentity_s* other, int bTouched)
{
    // Queued first, while the trigger still holds the number and use count that the queue entry
    // records; multi_trigger may then give the entity up.
    G_Trigger(self, other);
    multi_trigger(self, other);
}

void multi_trigger(gentity_s* self, gentity_s* other)
{
    if (self->spawnflags & SF_MULTI_ONCE)
        G_FreeEntityDelay(self);
}

void Touch_FriendlyChain(gentity_s* self, gentity_s* other, int bTouched)
{
    // Script vehicles may set a friendly chain off but have no place on it.
    if (other->sentient)
        Path_AttachSentientToChainNode(other->sentient, self->target);
    G_Trigger(self, other);
}

void hurt_touch(gentity_s* self, gentity_s* other, int bTouched)
{
    // The tests that turn a toucher away come before the timestamp is set, so someone who cannot
    // be hurt does not use up the interval.
    if (!other->takedamage)
        return;
    if ((self->spawnflags & SF_HURT_NO_AI) && other->actor)
        return;
    // The time belongs to the trigger, not to the toucher. After a hit at 1000 the next can land
    // at 1066, or at 2000 with the slow flag.
    if (self->trigger.timestamp > level.time)
        return;
    G_Trigger(self, other);
    self->trigger.timestamp =
        level.time + ((self->spawnflags & SF_HURT_SLOW) ? HURT_SLOW_INTERVAL_MSEC : HURT_INTERVAL_MSEC);
    G_Damage(other, self, self, nullptr, nullptr, self->damage, 0, MOD_TRIGGER_HURT, -1, HITLOC_NONE, 0, 0);
    // Switched off rather than freed: the entity stays, and hurt_use would set the on handler
    // again.
    if (self->spawnflags & SF_HURT_ONCE)
        self->handler = EH_TRIGGER_HURT_OFF;
}

void hurt_use(gentity_s* self, gentity_s* other, gentity_s* activator)
{
    self->handler = self->handler == EH_TRIGGER_HURT_ON ? EH_TRIGGER_HURT_OFF : EH_TRIGGER_HURT_ON;
}

// ---- damage triggers -----------------------------------------------------------------------------------

bool Respond_trigger_damage(gentity_s* self, int mod)
{
    // True means the hit may fire the trigger. The switch applies the flag for the means of death,
    // and what it lets through still has to pass the world flag.
    const int flags = self->spawnflags;
    switch (mod)
    {
    case MOD_PISTOL_BULLET:
        if (flags & SF_DAMAGE_NO_PISTOL)
            return false;
        break;
    case MOD_RIFLE_BULLET:
        if (flags & SF_DAMAGE_NO_RIFLE)
            return false;
        break;
    case MOD_GRENADE:
    case MOD_PROJECTILE:
        if (flags & SF_DAMAGE_NO_PROJECTILE)
            return false;
        break;
    case MOD_GRENADE_SPLASH:
    case MOD_PROJECTILE_SPLASH:
        // Splash is refused by either flag, while a direct hit of a grenade or projectile is
        // refused by the projectile flag alone.
        if (flags & (SF_DAMAGE_NO_PROJECTILE | SF_DAMAGE_NO_SPLASH))
            return false;
        break;
    case MOD_EXPLOSIVE:
        if (flags & SF_DAMAGE_NO_EXPLOSIVE)
            return false;
        break;
    case MOD_MELEE:
        if (flags & SF_DAMAGE_NO_MELEE)
            return false;
        break;
    default:
        break;
    }
    // The range relies on the enumerator order: crush, telefrag, falling, suicide and trigger hurt
    // are refused along with the unknown means, while MOD_EXPLOSIVE, next in order, passes.
    if (flags & SF_DAMAGE_NO_WORLD)
        return mod != MOD_UNKNOWN && (mod < MOD_CRUSH || mod > MOD_TRIGGER_HURT);
    return true;
}

void Activate_trigger_damage(gentity_s* self, gentity_s* other, int damage, int mod)
{
    // Each hit is measured alone here: with a threshold of 50, a hit of 49 is dropped and one of
    // 50 goes on.
    if (self->trigger.threshold > 0 && damage < self->trigger.threshold)
        return;
    if (!Respond_trigger_damage(self, mod))
        return;
    // The damage so far is read from the lost health: with accumulate at 100, a health of 31901 is
    // a loss of 99 and waits, 31900 is a loss of 100 and fires.
    if (self->trigger.accumulate && TRIGGER_DAMAGE_HEALTH - self->health < self->trigger.accumulate)
        return;
    // Use_trigger_damage passes -1, which is no means of death. Such a call queues no notify but
    // still resets the health and honours the fire-once flag.
    if (mod != -1)
        G_Trigger(self, other);
    // Firing starts the count over, so damage beyond the accumulate value is not carried into the
    // next round.
    self->health = TRIGGER_DAMAGE_HEALTH;
    if (self->spawnflags & SF_DAMAGE_ONCE)
        G_FreeEntityDelay(self);
}

void Use_trigger_damage(gentity_s* self, gentity_s* other, gentity_s* activator)
{
    Activate_trigger_damage(self, other, self->trigger.accumulate + 1, -1);
}

void Pain_trigger_damage(gentity_s* self, gentity_s* attacker, int damage, const float* point, int mod,
                         const float* dir, hitLocation_t hitLoc, int weapon)
{
    Activate_trigger_damage(self, attacker, damage, mod);
    if (self->r.inuse)
        G_RestoreDamageHealth(self);
}

void Die_trigger_damage(gentity_s* self, gentity_s* inflictor, gentity_s* attacker, int damage, int mod,
                        int weapon, const float* dir, hitLocation_t hitLoc)
{
    // A blow that empties the health is answered just as pain is, and a firing fills the health
    // again.
    Activate_trigger_damage(self, attacker, damage, mod);
    if (self->r.inuse)
        G_RestoreDamageHealth(self);
}

void Flame_trigger_damage(gentity_s* self, gentity_s* attacker, int damage, const float* point, int mod,
                          const float* dir, hitLocation_t hitLoc, int weapon)
{
    // The flame flag is tested here because Respond_trigger_damage has no case for it; a refused
    // flame sends no "damage" notify either.
    if (!G_IsClass(self, "trigger_damage") || (self->spawnflags & SF_DAMAGE_NO_FLAME))
        return;
    G_NotifyDamage(self, attacker, damage, point, dir, mod);
    Activate_trigger_damage(self, attacker, damage, mod);
    if (self->r.inuse)
        G_RestoreDamageHealth(self);
}

void G_CheckHitTriggerDamage(gentity_s* activator, const float* start, const float* end, int damage, int mod)
{
    G_HitTriggerDamage(activator, start, end, damage, mod, false);
}

void G_GrenadeTouchTriggerDamage(gentity_s* activator, const float* start, const float* end, int damage,
                                 int mod)
{
    G_HitTriggerDamage(activator, start, end, damage, mod, true);
}

void processTriggerDebug(gentity_s* ent, trigger_info_t* info) {}
