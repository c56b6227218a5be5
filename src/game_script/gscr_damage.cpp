// The level scripts' direct harm. Every path ends in the combat code or, for the pieces of a destructible
// entity, in the destructible code first; what a destructible leaves over goes on to the entity itself.
#include "game_script/gscr_damage.h"

#include "bgame/bg_weapons_def.h"
#include "core/q_math.h"
#include "core/q_shared.h"
#include "game/g_combat.h"
#include "game/g_local.h"
#include "game/g_missile.h"
#include "game/g_scr_entity.h"
#include "game/g_spawn_funcs.h"
#include "game_physics/phys_destructible.h"
#include "game_script/gscr_field_setters.h"
#include "script/scr_error.h"
#include "script/scr_vm.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

namespace
{
// Lets scripts hurt entities, set off grenades and test what a blast or sight can reach. The
// builtins turn script parameters into engine values, filling in defaults for those left out, and
// then make the combat call. RadiusDamage and ConeTrace each serve two builtins that differ in one
// argument. The shared state is in level: GScr_SetPlayerIgnoreRadiusDamage stores a latched
// choice, which ScriptedRadiusDamageScope copies into the live flag for the length of one scripted
// blast.
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;

// The position of a name is the value returned for it, so the order must match the means-of-death
// enumeration; "headshot" is 9. A value added to the enumeration without a name here would leave a
// null pointer for the lookup to compare.
constexpr const char* meansOfDeathNames[MOD_NUM] = {
    "unknown",    "pistolbullet",     "riflebullet", "grenade",     "grenadesplash",
    "projectile", "projectilesplash", "melee",       "bayonet",     "headshot",
    "crush",      "telefrag",         "falling",     "suicide",     "triggerhurt",
    "explosive",  "impact",           "burned",      "hitbyobject", "drowned",
};

// A destructible hit by a script without a piece takes a blast of this reach and outer damage.
constexpr float DESTRUCTIBLE_OUTER_DAMAGE = 10.0f;
constexpr float DESTRUCTIBLE_RADIUS = 400.0f;

constexpr int MASK_DAMAGE_CONE = 0x00802013;
constexpr int MASK_SIGHT_CONE = 0x00000801;

// An undefined value counts as left out, so a script can skip the attacker and still name a means
// of death. The count is tested first so that no type is asked for beyond the last parameter.
bool IsGivenParam(unsigned int index)
{
    return Scr_GetNumParam(SV) > index && Scr_GetType(index, SV) != VAR_UNDEFINED;
}

// Players are spared only while a scripted blast runs, so that blasts of the game itself still hurt them.
struct ScriptedRadiusDamageScope
{
    ScriptedRadiusDamageScope() { level.bPlayerIgnoreRadiusDamage = level.bPlayerIgnoreRadiusDamageLatched; }
    ~ScriptedRadiusDamageScope() { level.bPlayerIgnoreRadiusDamage = 0; }
    ScriptedRadiusDamageScope(const ScriptedRadiusDamageScope&) = delete;
    ScriptedRadiusDamageScope& operator=(const ScriptedRadiusDamageScope&) = delete;
};

void RadiusDamage(gentity_s* inflictor)
{
    float origin[3];
    Scr_GetVector(0, origin, SV);
    const float range = Scr_GetFloat(1, SV);
    const float maxDamage = Scr_GetFloat(2, SV);
    const float minDamage = Scr_GetFloat(3, SV);
    gentity_s* attacker = &g_entities[ENTITYNUM_WORLD];
    if (IsGivenParam(4))
        attacker = Scr_GetEntity(4);
    int mod = MOD_EXPLOSIVE;
    if (IsGivenParam(5))
        mod = G_MeansOfDeathFromScriptParam(5);
    int weapon = -1;
    if (IsGivenParam(6))
        weapon = static_cast<int>(G_GetWeaponIndexForName(Scr_GetString(6, SV)));

    // Opened after the parameters are read, so the flag covers nothing but the blast itself.
    const ScriptedRadiusDamageScope scope;
    // The script gives range, maximum, minimum; this call wants maximum, minimum, range.
    G_RadiusDamage(origin, inflictor, attacker, maxDamage, minDamage, range, 1.0f, nullptr, inflictor, mod,
                   weapon);
}

void ConeTrace(scr_entref_t entref, int contentMask)
{
    gentity_s* target = GetEntity(entref);
    float origin[3];
    Scr_GetVector(0, origin, SV);
    gentity_s* ignore = nullptr;
    if (Scr_GetNumParam(SV) > 1)
        ignore = Scr_GetEntity(1);
    const bool reached = G_CanRadiusDamageFromPos(target, target->r.currentOrigin, ignore, origin, FLT_MAX,
                                                  1.0f, nullptr, 0.0f, true, contentMask);
    Scr_AddFloat(reached ? 1.0f : 0.0f, SV);
}
} // namespace

int G_MeansOfDeathForScriptName(const char* name)
{
    for (int i = 0; i < MOD_NUM; ++i)
        if (!I_stricmp(name, meansOfDeathNames[i]))
            return i;
    // A misspelled name raises no error; it ends here as MOD_UNKNOWN.
    return MOD_UNKNOWN;
}

void GScr_RadiusDamage()
{
    RadiusDamage(nullptr);
}

void GScr_SetPlayerIgnoreRadiusDamage()
{
    level.bPlayerIgnoreRadiusDamageLatched = Scr_GetInt(0, SV);
}

void GScr_DoDamage(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    const unsigned int numParams = Scr_GetNumParam(SV);
    if (numParams < 2 || numParams > 5)
    {
        Scr_Error(
            SV,
            "Usage: doDamage( <health>, <source position>, <attacker>, <destructible_piece_index>, <means of "
            "death> )\n",
            false);
        return;
    }
    const char* modName = nullptr;
    if (numParams > 4 && Scr_GetType(4, SV) == VAR_STRING)
        modName = Scr_GetString(4, SV);
    // Optional parameters of the wrong type are passed over without an error, so a piece given as
    // a string leaves index 0.
    int pieceIndex = 0;
    if (numParams > 3 && Scr_GetType(3, SV) == VAR_INT)
        pieceIndex = Scr_GetInt(3, SV);
    gentity_s* attacker = nullptr;
    if (numParams > 2 && Scr_GetType(2, SV) == VAR_OBJECT && Scr_GetPointerType(2, SV) == VAR_ENTITY)
    {
        const scr_entref_t ref = Scr_GetEntityRef(2, SV);
        // An entnum is used as an index into g_entities for this class alone; a reference of
        // another class leaves the attacker null.
        if (ref.classnum == CLASS_NUM_ENTITY)
            attacker = &g_entities[ref.entnum];
    }

    float damage = Scr_GetFloat(0, SV);
    float source[3];
    Scr_GetVector(1, source, SV);
    // A NaN or infinite source would spread through the subtraction into the direction and the
    // damage calls.
    if (!std::isfinite(source[0]) || !std::isfinite(source[1]) || !std::isfinite(source[2]))
    {
        char text[160];
        std::snprintf(text, sizeof(text), "Source Damage vector is invalid : %f %f %f", source[0], source[1],
                      source[2]);
        Scr_Error(SV, text, false);
        return;
    }

    const float* at = ent->client ? ent->client->ps.origin : ent->r.currentOrigin;
    float dir[3] = {at[0] - source[0], at[1] - source[1], at[2] - source[2]};
    // Target at (100, 0, 0) and source at (0, 0, 0) give (1, 0, 0). A source exactly on the target
    // has no direction, so straight up is used.
    if (Vec3NormalizeTo(dir, dir) == 0.0f)
    {
        dir[0] = 0.0f;
        dir[1] = 0.0f;
        dir[2] = 1.0f;
    }
    const int mod = modName ? G_MeansOfDeathForScriptName(modName) : MOD_UNKNOWN;

    if (ent->destructible)
    {
        // Four parameters aim at one piece, even if the fourth was no integer and the index stayed
        // 0; fewer set off a blast around the source. What comes back replaces the damage passed
        // on below.
        if (numParams >= 4)
            damage = DestructibleDamage(ent, dir, source, damage, mod, pieceIndex);
        else
            damage = DestructibleRadiusDamage(ent, source, damage, DESTRUCTIBLE_OUTER_DAMAGE,
                                              DESTRUCTIBLE_RADIUS, MOD_EXPLOSIVE, attacker);
    }
    G_Damage(ent, attacker, attacker, dir, source, Q_ClampedInt(damage), 0, mod, -1, HITLOC_HEAD, 0, 0);
}

void GScr_EntityRadiusDamage(scr_entref_t entref)
{
    RadiusDamage(GetEntity(entref));
}

void GScr_Detonate(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    // A null def stands for an entity that is no missile, so the one test below covers both
    // refusals.
    const WeaponDef* def = ent->s.eType == ET_MISSILE ? BG_GetWeaponDef(ent->s.weapon) : nullptr;
    if (!def || (def->weapType != WEAPTYPE_GRENADE && def->weapType != WEAPTYPE_MINE))
    {
        Scr_ObjectError("entity is not a grenade", SV);
        return;
    }
    if (Scr_GetNumParam(SV) > 0)
    {
        gentity_s* owner = &g_entities[ENTITYNUM_WORLD];
        // No parameter keeps the present parent, undefined makes it the world, and anything else
        // must be a player.
        if (Scr_GetType(0, SV) != VAR_UNDEFINED)
        {
            owner = Scr_GetEntity(0);
            if (!owner->client)
            {
                Scr_ParamError(0, "Entity is not a player", SV);
                return;
            }
        }
        ent->parent.setEnt(owner);
    }
    G_ExplodeMissile(ent);
}

void GScr_DamageConeTrace(scr_entref_t entref)
{
    ConeTrace(entref, MASK_DAMAGE_CONE);
}

void GScr_SightConeTrace(scr_entref_t entref)
{
    ConeTrace(entref, MASK_SIGHT_CONE);
}
