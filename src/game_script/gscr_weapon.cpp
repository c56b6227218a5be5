// Weapon queries by name: "verified" queries refuse a name that names no weapon, "lenient" ones answer
// as for no weapon, the rest read the empty weapon's definition. Also the root motion of animations and
// the level's north, which the compass turns by.
#include "game_script/gscr_weapon.h"

#include "game_script/gscr_entity_ref.h"
#include "game_script/gscr_math.h"
#include "game_script/scr_const.h"

#include "aim_assist/aim_assist.h"
#include "anim/xanim.h"
#include "anim/xanim_delta.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "game/g_configstring_index.h"
#include "game/g_local.h"
#include "game/g_spawn_funcs.h"
#include "script/scr_animtree.h"
#include "script/scr_error.h"
#include "script/scr_vm.h"
#include "server/server.h"

#include <cmath>
#include <cstdlib>

namespace
{
// Answers script calls by reading parameters from the server script instance and pushing the
// result back onto it. A weapon query first turns its name into an index, where 0 stands for no
// weapon, then reads the definition or asks the weapon code about that index; the helpers differ
// in what they do with 0. The two animation queries share one helper and each push half of its
// result. Setting north writes a configuration string, which the getter parses back, and a
// direction vector in the level state.
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
constexpr float DEG2RAD = 0.017453292f;
constexpr int NORTH_YAW_CHARS = 32;

unsigned int WeaponOfParam()
{
    return G_GetWeaponIndexForName(Scr_GetString(0, SV));
}

// The weapon named by parameter 0, refused when it names none.
const WeaponDef* VerifiedWeaponDef()
{
    const char* name = Scr_GetString(0, SV);
    const unsigned int weapon = G_GetWeaponIndexForName(name);
    // Must come before the definition is read: index 0 raises the parameter error here, and the
    // name goes along because the error text quotes it.
    Scr_VerifyWeaponIndex((int)weapon, name);
    return BG_GetWeaponDef(weapon);
}

// The definition of the weapon named by parameter 0 as it stands: the empty weapon for no weapon.
const WeaponDef* UncheckedWeaponDef()
{
    // Value-initialised, so its numbers read as 0 and its name pointers as null; static because
    // callers keep a pointer to it after the return.
    static const WeaponDef none{};
    const WeaponDef* def = BG_GetWeaponDef(WeaponOfParam());
    return def ? def : &none;
}

// Unlike VerifiedWeaponDef, an unresolved name raises a fixed text that does not quote the name;
// the two distance queries use it.
const WeaponDef* GScr_GetWeaponDef()
{
    const unsigned int weapon = WeaponOfParam();
    if (!weapon)
        Scr_Error("unknown weapon", false);
    return BG_GetWeaponDef(weapon);
}

// The animation of parameter 0 and the fractions of parameters 1 and 2, then its root motion.
void GetRelDelta(float* rot, float* trans)
{
    // The defaults span the whole animation. With two parameters only the start changes, so 0.25
    // gives the motion from 0.25 to 1.
    float start = 0.0f, end = 1.0f;
    const unsigned int count = Scr_GetNumParam(SV);
    if (count == 2)
    {
        start = Scr_GetFloat(1, SV);
    }
    else if (count >= 3)
    {
        // The end is read and checked before the start, so when both are out of range the error
        // for parameter 2 is raised first.
        end = Scr_GetFloat(2, SV);
        if (end < 0.0f || end > 1.0f)
            Scr_ParamError(2, "end time must be between 0 and 1", SV);
        start = Scr_GetFloat(1, SV);
    }
    if (count >= 2 && (start < 0.0f || start > 1.0f))
        Scr_ParamError(1, "start time must be between 0 and 1", SV);
    const scr_anim_s anim = Scr_GetAnim(0, nullptr, SV);
    XAnimGetRelDelta(Scr_GetAnims(anim.tree, SV), anim.index, rot, trans, start, end);
}
} // namespace

void GScr_WeaponFireTime()
{
    // The stored time is scaled by a thousandth: 150 is returned as 0.15.
    Scr_AddFloat((float)VerifiedWeaponDef()->iFireTime * 0.001f, SV);
}

void GScr_WeaponClipSize()
{
    const int clip = VerifiedWeaponDef()->iClipSize;
    // Clips of one round or fewer skip the multiplier and are returned as stored.
    if (clip <= 1)
    {
        Scr_AddInt(clip, SV);
        return;
    }
    // Adding 0.5 before the floor rounds to the nearest round: 30 at a multiplier of 0.75 is 22.5,
    // which gives 23. A clip of 5 at 0.05 would round to 0 and is raised to 1.
    const int scaled = (int)floorf((float)clip * player_clipSizeMultiplier->current.value + 0.5f);
    Scr_AddInt(scaled < 1 ? 1 : scaled, SV);
}

void GScr_WeaponIsSemiAuto()
{
    Scr_AddInt(VerifiedWeaponDef()->fireType == WEAPON_FIRETYPE_SINGLESHOT, SV);
}

void GScr_WeaponIsBoltAction()
{
    Scr_AddInt(VerifiedWeaponDef()->bBoltAction, SV);
}

void GScr_WeaponMountable()
{
    Scr_AddInt(UncheckedWeaponDef()->mountableWeapon, SV);
}

void GScr_WeaponIsSniperWeapon()
{
    const unsigned int weapon = WeaponOfParam();
    // The index is tested first, so no weapon answers 0 without its definition being touched.
    Scr_AddInt(weapon && BG_GetWeaponDef(weapon)->playerAnimType == BG_GetPlayerAnimTypeIndex(1), SV);
}

void GScr_WeaponIsGasWeapon()
{
    const unsigned int weapon = WeaponOfParam();
    Scr_AddInt(weapon && BG_GetWeaponDef(weapon)->weapType == WEAPTYPE_GAS, SV);
}

void GScr_WeaponHasBayonet()
{
    const unsigned int weapon = WeaponOfParam();
    Scr_AddInt(weapon && BG_IsBayonetWeapon(weapon), SV);
}

void GScr_WeaponType()
{
    const unsigned int weapon = WeaponOfParam();
    if (!weapon)
        Scr_AddString("none", SV);
    else
        Scr_AddString(BG_GetWeaponTypeName(BG_GetWeaponDef(weapon)->weapType), SV);
}

void GScr_WeaponClass()
{
    const unsigned int weapon = WeaponOfParam();
    if (!weapon)
        Scr_AddString("none", SV);
    else
        Scr_AddString(BG_GetWeaponClassName(BG_GetWeaponDef(weapon)->weapClass), SV);
}

void GScr_WeaponInventoryType()
{
    Scr_AddString(BG_GetWeaponInventoryTypeName(VerifiedWeaponDef()->inventoryType), SV);
}

void GScr_WeaponStartAmmo()
{
    Scr_AddInt(VerifiedWeaponDef()->iStartAmmo, SV);
}

void GScr_WeaponMaxAmmo()
{
    Scr_AddInt(VerifiedWeaponDef()->iMaxAmmo, SV);
}

void GScr_WeaponAltWeaponName()
{
    const unsigned int alt = VerifiedWeaponDef()->altWeaponIndex;
    // An index at or past the weapon count also answers "none", which keeps it from being used to
    // look up a definition.
    if (!alt || alt >= BG_GetNumWeapons())
        Scr_AddConstString(scr_const.none, SV);
    else
        Scr_AddString(BG_GetWeaponDef(alt)->szInternalName, SV);
}

void GScr_WeaponFightDist()
{
    Scr_AddFloat(GScr_GetWeaponDef()->fightDist, SV);
}

void GScr_WeaponMaxDist()
{
    Scr_AddFloat(GScr_GetWeaponDef()->maxDist, SV);
}

void GScr_IsWeaponClipOnly()
{
    const unsigned int weapon = WeaponOfParam();
    Scr_AddBool(weapon && BG_WeaponIsClipOnly(weapon), SV);
}

void GScr_IsWeaponDetonationTimed()
{
    const unsigned int weapon = WeaponOfParam();
    Scr_AddBool(weapon && BG_GetWeaponDef(weapon)->timedDetonation, SV);
}

void GScr_WeaponClipType()
{
    Scr_AddInt((int)VerifiedWeaponDef()->clipType, SV);
}

void GScr_WeaponBayonetInfo()
{
    const WeaponDef* def = UncheckedWeaponDef();
    // The array is made before the bayonet test, so a weapon without one returns an empty array.
    Scr_MakeArray(SV);
    if (def->bHasBayonet != 1)
        return;
    // A null animation name still adds an entry, since leaving it out would shift the later ones.
    auto addName = [](const char* name)
    {
        Scr_AddString(name ? name : "", SV);
        Scr_AddArray(SV);
    };
    // Scripts see this order by position: melee time and animation, charge time and animation,
    // damage, bayonet range, automatic bayonet range. Each value is pushed, then moved into the
    // array.
    Scr_AddInt(def->iMeleeTime, SV);
    Scr_AddArray(SV);
    addName(def->szXAnims[WEAP_ANIM_MELEE]);
    Scr_AddInt(def->meleeChargeTime, SV);
    Scr_AddArray(SV);
    addName(def->szXAnims[WEAP_ANIM_MELEE_CHARGE]);
    Scr_AddInt(def->iMeleeDamage, SV);
    Scr_AddArray(SV);
    Scr_AddFloat(player_bayonetRange->current.value, SV);
    Scr_AddArray(SV);
    Scr_AddFloat(aim_autobayonet_range->current.value, SV);
    Scr_AddArray(SV);
}

void GScr_GetAmmoCount(scr_entref_t entref)
{
    // An entity with no client raises a script error here, before the client is read below.
    gentity_s* player = GetPlayerEntity(entref);
    const char* name = Scr_GetString(0, SV);
    const unsigned int weapon = G_GetWeaponIndexForName(name);
    Scr_VerifyWeaponIndex((int)weapon, name);
    Scr_AddInt(BG_WeaponAmmo(&player->client->ps, weapon), SV);
}

void GScr_GetMoveDelta()
{
    float rot[2], trans[3];
    GetRelDelta(rot, trans);
    Scr_AddVector(trans, SV);
}

void GScr_GetAngleDelta()
{
    float rot[2], trans[3];
    GetRelDelta(rot, trans);
    Scr_AddFloat(RotationToYaw(rot), SV);
}

void GScr_GetNorthYaw()
{
    char text[NORTH_YAW_CHARS];
    SV_GetConfigstring(CS_NORTH_YAW, text, sizeof(text));
    // Text that does not begin with a number parses as 0.
    Scr_AddFloat((float)atof(text), SV);
}

void GScr_SetNorthYaw()
{
    const char* text = Scr_GetString(0, SV);
    SV_SetConfigstring(CS_NORTH_YAW, text);
    // The same yaw is kept as a unit vector, cosine first: "90" gives about (0, 1). Both forms
    // must be set together or the getter and the vector disagree.
    FastSinCos((float)atof(text) * DEG2RAD, &level.compassNorth[1], &level.compassNorth[0]);
}
