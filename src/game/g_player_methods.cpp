// The methods level scripts call on a player: the host's and the buddy's weapons and ammunition, view
// and input queries, movement and weapon permissions, weapon lock-on and scores.
#include "game/g_player_methods.h"

#include "core/q_math.h"
#include "game/game.h"

#include "game/g_client.h"
#include "game/g_cmds_services.h"
#include "game/g_configstring_index.h"
#include "game/g_events.h"
#include "game/g_items.h"
#include "game/g_local.h"
#include "game/g_scr_entity.h"
#include "game/g_sound_wait.h"
#include "game/g_spawn_funcs.h"
#include "game/g_targets.h"

#include "bgame/bg_dvars.h"
#include "bgame/bg_items.h"
#include "bgame/bg_local.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "client/client.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "game_script/gscr_field_setters.h"
#include "game_script/gscr_level_data.h"
#include "game_script/gscr_message.h"
#include "game_script/gscr_precache.h"
#include "game_script/scr_const.h"
#include "platform/sys_services.h"
#include "script/scr_error.h"
#include "script/scr_stringlist.h"
#include "script/scr_variable.h"
#include "server/sv_game.h"
#include "sound/sound.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace
{
// Carries out the calls that level scripts make on a player and holds the table that maps each
// method name to its function. Player_GetMethod finds the function; a typical handler then
// resolves the player with Player_Self, reads its arguments, changes the player state and pushes a
// result for the script. Host and buddy live in one player state with parallel fields, so many
// methods come in pairs. What the client must do itself travels as a short text command that
// starts with one letter, mostly through SendToClient. Handlers return right after raising an
// error, so bad arguments seldom leave a change behind.
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;

// The set is 128 bits in four words: weapon 37 is bit 5 of word 1. The range test comes first, so
// a larger index is simply not held and never reads past the words.
bool Has(const unsigned int* set, unsigned int weapon)
{
    return weapon < 128 && (set[weapon >> 5] & (1u << (weapon & 31))) != 0;
}

// The weapon named by the parameter, verified to be one.
int WeaponParam(unsigned int index)
{
    // Index zero means no such weapon, and callers must stop on it: they use the result to index
    // ammunition and weapon definitions.
    const char* name = Scr_GetString(index, SV);
    const int weapon = static_cast<int>(G_GetWeaponIndexForName(name));
    Scr_VerifyWeaponIndex(weapon, name);
    return weapon;
}

// The clip size after the player's multiplier, rounded to nearest and at least 1: 30 at 1.25 is
// 37.5 and gives 38, 2 at 0.1 gives 1. Sizes below 2 are not scaled, so a zero size stays zero.
int ScaledClipSize(const WeaponDef* def)
{
    if (def->iClipSize < 2)
        return def->iClipSize;
    return std::max(static_cast<int>(floorf(0.5f + player_clipSizeMultiplier->current.value *
                                                       static_cast<float>(def->iClipSize))),
                    1);
}

void AddWeaponName(unsigned int weapon)
{
    Scr_AddString(BG_GetWeaponDef(weapon)->szInternalName, SV);
}

void SetFlag(int& flags, int bit, bool on)
{
    if (on)
        flags |= bit;
    else
        flags &= ~bit;
}

// Joins both button words, so a button recorded in buttonsSinceLastFrame counts even if it is no
// longer in buttons. With several bits asked for, one is enough.
bool PressedSince(const gclient_s* client, int bits)
{
    return ((client->buttons | client->buttonsSinceLastFrame) & bits) != 0;
}

// The client dvar commands build their values and their whole command in buffers of this size.
constexpr int DVAR_VALUE_CHARS = 1536;
// Whole milliseconds toward zero. A time past the int range (or not a number) has no whole-number form,
// so it is held at the range's end.
int WholeMsec(float seconds)
{
    const float msec = 1000.0f * seconds;
    // This is the largest float below the int limit, as floats here lie 128 apart; casting
    // anything above it would be undefined.
    if (msec >= 2147483520.0f)
        return INT_MAX;
    // A value that is not a number fails both comparisons and drops to INT_MIN. Ordinary times are
    // cut, not rounded: 1.5 seconds gives 1500, and 0.0019 gives 1.
    if (msec > -2147483648.0f)
        return static_cast<int>(msec);
    return INT_MIN;
}

// Sends the formatted command to the player's client. The text is cut to the buffer, as the server's
// command queue cuts it in turn; a script's long name must not end the level.
void SendToClient(int clientNum, svscmd_type type, const char* fmt, ...) PRINTF_LIKE(3, 4);
void SendToClient(int clientNum, svscmd_type type, const char* fmt, ...)
{
    // 3072 bytes: a dvar value of up to 1535 characters fits with as much again for the command
    // letter, the name and the quotes.
    char text[2 * DVAR_VALUE_CHARS];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    SV_GameSendServerCommand(clientNum, type, text);
}
// A configuration string's text, and the state text of a client system, fit in this many bytes.
constexpr int CONFIGSTRING_TEXT_CHARS = 1024;
constexpr int CLIENT_SYSTEM_STATE_CHARS = 1024;

// ---- weapons and ammunition ---------------------------------------------------------------------------

void PlayerCmd_giveWeaponBuddy(scr_entref_t entref);

void PlayerCmd_giveWeapon(scr_entref_t entref)
{
    gentity_s* ent = Player_Self(entref);
    if (!ent)
        return;
    const int weapon = WeaponParam(0);
    if (!weapon)
        return;
    playerState_s* ps = &ent->client->ps;
    int model = 0;
    // The model is optional. One that is out of range or has no gun model in the weapon's
    // definition falls back to 0 without an error.
    if (Scr_GetNumParam(SV) == 2)
    {
        model = Scr_GetInt(1, SV);
        // The range tests must stay ahead of the array lookup, which the short circuit then never
        // reaches with a bad index.
        if (model < 0 || model > 255 || model >= 16 ||
            !BG_GetWeaponDef(static_cast<unsigned int>(weapon))->gunXModel[model])
            model = 0;
    }
    // Must be read before the weapon is given, as giving it would make the answer true and
    // InitializeAmmo could no longer tell a new weapon from one held.
    const int had = Has(ps->weapons, static_cast<unsigned int>(weapon));
    G_GivePlayerWeapon(ps, weapon, static_cast<unsigned char>(model));
    InitializeAmmo(ent, weapon, static_cast<unsigned char>(model), had);
    // The buddy's version reads the same first parameter again, so one script call arms both.
    PlayerCmd_giveWeaponBuddy(entref);
}

void PlayerCmd_giveWeaponBuddy(scr_entref_t entref)
{
    gentity_s* ent = Player_Self(entref);
    if (!ent)
        return;
    const int weapon = WeaponParam(0);
    if (!weapon)
        return;
    playerState_s* ps = &ent->client->ps;
    const int had = Has(ps->weapons_buddy, static_cast<unsigned int>(weapon));
    // Ammunition and selection follow only when the weapon was really given.
    if (G_GivePlayerWeapon_Buddy(ps, weapon))
    {
        InitializeAmmo_Buddy(ent, weapon, had);
        G_SelectWeaponIndex_Buddy(entref.entnum, weapon);
    }
}

void PlayerCmd_takeWeapon(scr_entref_t entref)
{
    if (gentity_s* ent = Player_Self(entref))
        if (const int weapon = WeaponParam(0))
            BG_TakePlayerWeapon(&ent->client->ps, static_cast<unsigned int>(weapon), 1);
}

void PlayerCmd_takeWeaponBuddy(scr_entref_t entref)
{
    if (gentity_s* ent = Player_Self(entref))
        if (const int weapon = WeaponParam(0))
            BG_TakePlayerWeapon_Buddy(&ent->client->ps, static_cast<unsigned int>(weapon), 1);
}

void PlayerCmd_takeAllWeapons(scr_entref_t entref)
{
    gentity_s* ent = Player_Self(entref);
    if (!ent)
        return;
    playerState_s* ps = &ent->client->ps;
    ps->weapon = 0;
    // Index 0 is no weapon, so the loop starts at 1. The buddy's set is emptied only while the
    // buddy is active.
    const bool buddy = Dvar_GetBool("wii_buddyActive");
    for (unsigned int i = 1; i < BG_GetNumWeapons(); ++i)
    {
        BG_TakePlayerWeapon(ps, i, 1);
        if (buddy)
            BG_TakePlayerWeapon_Buddy(ps, i, 1);
    }
}

void PlayerCmd_getCurrentWeapon(scr_entref_t entref)
{
    gentity_s* ent = Player_Self(entref);
    if (!ent)
        return;
    const gclient_s* client = ent->client;
    // With no weapon in the player state, the one asked for in the last user command is named
    // instead; if that is zero too, the script gets "none".
    if (client->ps.weapon)
        AddWeaponName(client->ps.weapon);
    else if (client->sess.cmd.weapon > 0)
        AddWeaponName(client->sess.cmd.weapon);
    else
        Scr_AddString("none", SV);
}

void PlayerCmd_getCurrentWeaponBuddy(scr_entref_t entref)
{
    gentity_s* ent = Player_Self(entref);
    if (!ent)
        return;
    const gclient_s* client = ent->client;
    // The same fallback as for the host, read from the buddy's fields.
    if (client->ps.weapon_buddy)
        AddWeaponName(client->ps.weapon_buddy);
    else if (client->sess.cmd.weapon_buddy > 0)
        AddWeaponName(client->sess.cmd.weapon_buddy);
    else
        Scr_AddString("none", SV);
}

void PlayerCmd_getCurrentWeaponClipAmmo(scr_entref_t entref)
{
    if (gentity_s* ent = Player_Self(entref))
    {
        const playerState_s& ps = ent->client->ps;
        // Empty hands report 0 without looking up a clip.
        Scr_AddInt(ps.weapon ? ps.ammoclip[BG_ClipForWeapon(ps.weapon)] : 0, SV);
    }
}

void PlayerCmd_getCurrentWeaponClipAmmoBuddy(scr_entref_t entref)
{
    if (gentity_s* ent = Player_Self(entref))
    {
        const playerState_s& ps = ent->client->ps;
        Scr_AddInt(ps.weapon_buddy ? ps.ammoclip_buddy[BG_ClipForWeapon(ps.weapon_buddy)] : 0, SV);
    }
}

void PlayerCmd_getCurrentOffhand(scr_entref_t entref)
{
    if (gentity_s* ent = Player_Self(entref))
    {
        const int offhand = ent->client->ps.offHandIndex;
        // The index is checked against the number of weapons before its definition is read; zero
        // or a number outside gives "none".
        if (offhand > 0 && static_cast<unsigned int>(offhand) < BG_GetNumWeapons())
            AddWeaponName(static_cast<unsigned int>(offhand));
        else
            Scr_AddString("none", SV);
    }
}

// Shared by host and buddy, who differ only in the set tested. An unknown name ends without
// pushing a result.
void HasWeapon(scr_entref_t entref, bool buddy)
{
    gentity_s* ent = Player_Self(entref);
    if (!ent)
        return;
    const char* name = Scr_GetString(0, SV);
    const unsigned int weapon = BG_FindWeaponIndexForName(name);
    Scr_VerifyWeaponIndex(static_cast<int>(weapon), name);
    if (!weapon)
        return;
    const playerState_s& ps = ent->client->ps;
    Scr_AddBool(Has(buddy ? ps.weapons_buddy : ps.weapons, weapon), SV);
}

void PlayerCmd_hasWeapon(scr_entref_t entref)
{
    HasWeapon(entref, false);
}

void PlayerCmd_hasWeaponBuddy(scr_entref_t entref)
{
    HasWeapon(entref, true);
}

void PlayerCmd_switchToWeapon(scr_entref_t entref)
{
    gentity_s* ent = Player_Self(entref);
    if (!ent)
        return;
    const int weapon = WeaponParam(0);
    if (!weapon)
        return;
    const playerState_s& ps = ent->client->ps;
    const bool host = Has(ps.weapons, static_cast<unsigned int>(weapon));
    if (host)
        G_SelectWeaponIndex(entref.entnum, weapon);
    // The result speaks for the host alone. If only the buddy holds the weapon, the script gets
    // false although the buddy switches below.
    Scr_AddBool(host, SV);
    if (Has(ps.weapons_buddy, static_cast<unsigned int>(weapon)))
        G_SelectWeaponIndex_Buddy(entref.entnum, weapon);
}

void PlayerCmd_switchToWeaponBuddy(scr_entref_t entref)
{
    gentity_s* ent = Player_Self(entref);
    if (!ent)
        return;
    const int weapon = WeaponParam(0);
    if (!weapon)
        return;
    // Moves the buddy only, and here the result speaks for the buddy.
    const bool buddy = Has(ent->client->ps.weapons_buddy, static_cast<unsigned int>(weapon));
    if (buddy)
        G_SelectWeaponIndex_Buddy(entref.entnum, weapon);
    Scr_AddBool(buddy, SV);
}

void PlayerCmd_switchToOffhand(scr_entref_t entref)
{
    gentity_s* ent = Player_Self(entref);
    if (!ent)
        return;
    const int weapon = WeaponParam(0);
    if (!weapon)
        return;
    // An index can name a real weapon and still not fit the offhand slot, so this is an error
    // apart from the unknown name.
    if (!BG_ValidateWeaponNumberOffhand(static_cast<unsigned int>(weapon)))
    {
        Scr_Error(va("%s is not a valid offhand weapon",
                     BG_GetWeaponDef(static_cast<unsigned int>(weapon))->szInternalName),
                  false);
        return;
    }
    // A valid offhand weapon that is not held changes nothing and gives false.
    const bool host = Has(ent->client->ps.weapons, static_cast<unsigned int>(weapon));
    if (host)
        G_SetEquippedOffHand(entref.entnum, weapon);
    Scr_AddBool(host, SV);
}

void PlayerCmd_giveStartAmmo(scr_entref_t entref)
{
    if (gentity_s* ent = Player_Self(entref))
        if (const int weapon = WeaponParam(0))
            if (Has(ent->client->ps.weapons, static_cast<unsigned int>(weapon)))
                InitializeAmmo(ent, weapon, ent->client->ps.weaponmodels[weapon], 0);
}

void PlayerCmd_giveStartAmmoBuddy(scr_entref_t entref)
{
    if (gentity_s* ent = Player_Self(entref))
        if (const int weapon = WeaponParam(0))
            if (Has(ent->client->ps.weapons_buddy, static_cast<unsigned int>(weapon)))
                InitializeAmmo_Buddy(ent, weapon, 0);
}

void PlayerCmd_giveMaxAmmo(scr_entref_t entref)
{
    gentity_s* ent = Player_Self(entref);
    if (!ent)
        return;
    const int weapon = WeaponParam(0);
    const playerState_s& ps = ent->client->ps;
    if (!weapon || !Has(ps.weapons, static_cast<unsigned int>(weapon)))
        return;
    const unsigned int w = static_cast<unsigned int>(weapon);
    // What the stock lacks, with the clip not counted: a maximum of 300 and 120 in stock adds 180.
    // A full or overfull stock gives zero or less and is left alone.
    const int missing = BG_GetAmmoPlayerMax(&ps, w, 0) - ps.ammo[BG_AmmoForWeapon(w)];
    if (missing >= 1)
        Add_Ammo(ent, w, ps.weaponmodels[weapon], missing, 0);
}

void PlayerCmd_giveMaxAmmoBuddy(scr_entref_t entref)
{
    gentity_s* ent = Player_Self(entref);
    if (!ent)
        return;
    const int weapon = WeaponParam(0);
    const playerState_s& ps = ent->client->ps;
    if (!weapon || !Has(ps.weapons_buddy, static_cast<unsigned int>(weapon)))
        return;
    const unsigned int w = static_cast<unsigned int>(weapon);
    // The same sum as for the host, with the buddy's own limit and stock.
    const int missing = BG_GetAmmoPlayerMax_Buddy(&ps, w, 0) - ps.ammo_buddy[BG_AmmoForWeapon(w)];
    if (missing >= 1)
        Add_Ammo_Buddy(ent, w, missing, 0);
}

// A size below 1 counts as full, which also avoids a division by zero. 45 of 180 gives 0.25; the
// result is not capped, so a stock above the size gives more than 1.
float Fraction(int held, int size)
{
    if (size < 1)
        return 1.0f;
    if (held < 1)
        return 0.0f;
    return static_cast<float>(held) / static_cast<float>(size);
}

void PlayerCmd_getFractionStartAmmo(scr_entref_t entref)
{
    gentity_s* ent = Player_Self(entref);
    if (!ent)
        return;
    const int weapon = WeaponParam(0);
    if (!weapon)
        return;
    const playerState_s& ps = ent->client->ps;
    const unsigned int w = static_cast<unsigned int>(weapon);
    // A weapon not held reads as full, so a script that looks for low ammunition finds no need
    // here.
    if (!Has(ps.weapons, w))
    {
        Scr_AddFloat(1.0f, SV);
        return;
    }
    Scr_AddFloat(Fraction(ps.ammo[BG_AmmoForWeapon(w)], BG_GetWeaponDef(w)->iStartAmmo), SV);
}

void PlayerCmd_getFractionMaxAmmo(scr_entref_t entref)
{
    gentity_s* ent = Player_Self(entref);
    if (!ent)
        return;
    const int weapon = WeaponParam(0);
    if (!weapon)
        return;
    const playerState_s& ps = ent->client->ps;
    const unsigned int w = static_cast<unsigned int>(weapon);
    if (!Has(ps.weapons, w))
    {
        Scr_AddFloat(1.0f, SV);
        return;
    }
    const WeaponDef* def = BG_GetWeaponDef(w);
    // A clip-only weapon has its rounds in the clip, so it is measured there against the scaled
    // clip size; others compare the stock with the defined maximum.
    if (def->bClipOnly)
        Scr_AddFloat(Fraction(ps.ammoclip[BG_ClipForWeapon(w)], ScaledClipSize(def)), SV);
    else
        Scr_AddFloat(Fraction(ps.ammo[BG_AmmoForWeapon(w)], def->iMaxAmmo), SV);
}

void PlayerCmd_SetWeaponAmmoClip(scr_entref_t entref)
{
    gentity_s* ent = Player_Self(entref);
    if (!ent)
        return;
    const int weapon = WeaponParam(0);
    if (!weapon)
        return;
    const int count = Scr_GetInt(1, SV);
    const unsigned int w = static_cast<unsigned int>(weapon);
    const int clip = BG_ClipForWeapon(w);
    // Clip index 0 means the weapon has no clip, and that slot must not be written.
    if (!clip)
        return;
    // The limit is the scaled size, as in getfractionmaxammo: with 30 rounds to the clip, 50 gives
    // 30 and -5 gives 0.
    ent->client->ps.ammoclip[clip] =
        static_cast<int16_t>(std::clamp(count, 0, ScaledClipSize(BG_GetWeaponDef(w))));
}

void PlayerCmd_SetWeaponAmmoStock(scr_entref_t entref)
{
    gentity_s* ent = Player_Self(entref);
    if (!ent)
        return;
    const int weapon = WeaponParam(0);
    if (!weapon)
        return;
    const int count = Scr_GetInt(1, SV);
    playerState_s* ps = &ent->client->ps;
    const unsigned int w = static_cast<unsigned int>(weapon);
    if (BG_WeaponIsClipOnly(w))
    {
        if (const int clip = BG_ClipForWeapon(w))
        {
            // For a clip-only weapon the count is added to the clip instead of replacing it, held
            // to what may still be picked up: 2 in the clip, 3 asked for and room for 1 gives 3.
            const int added = std::max(std::min(count, BG_GetMaxPickupableAmmo(ps, w)), 0);
            // The sum is formed as an int and held to 32767 before it goes into the 16-bit field,
            // so it cannot wrap to a negative count.
            ps->ammoclip[clip] = static_cast<int16_t>(std::min(ps->ammoclip[clip] + added, 32767));
        }
    }
    else if (const int ammo = BG_AmmoForWeapon(w))
        ps->ammo[ammo] = static_cast<int16_t>(std::max(std::min(count, BG_GetAmmoPlayerMax(ps, w, 0)), 0));
}

void PlayerCmd_GetWeaponAmmoClip(scr_entref_t entref)
{
    if (gentity_s* ent = Player_Self(entref))
        if (const int weapon = WeaponParam(0))
            Scr_AddInt(ent->client->ps.ammoclip[BG_ClipForWeapon(static_cast<unsigned int>(weapon))], SV);
}

void PlayerCmd_GetWeaponAmmoStock(scr_entref_t entref)
{
    gentity_s* ent = Player_Self(entref);
    if (!ent)
        return;
    const int weapon = WeaponParam(0);
    if (!weapon)
        return;
    const unsigned int w = static_cast<unsigned int>(weapon);
    const playerState_s& ps = ent->client->ps;
    // For a clip-only weapon the clip stands in for the stock, matching where setweaponammostock
    // puts the rounds.
    Scr_AddInt(BG_WeaponIsClipOnly(w) ? ps.ammoclip[BG_ClipForWeapon(w)] : ps.ammo[BG_AmmoForWeapon(w)], SV);
}

void PlayerCmd_AnyAmmoForWeaponModes(scr_entref_t entref)
{
    gentity_s* ent = Player_Self(entref);
    if (!ent)
        return;
    const int weapon = WeaponParam(0);
    if (!weapon)
        return;
    const playerState_s& ps = ent->client->ps;
    const unsigned int w = static_cast<unsigned int>(weapon);
    int ammo = BG_WeaponAmmo(&ps, w);
    // An alternate index of zero means there is no second mode. The sum is only tested for zero,
    // so the script gets 1 or 0, not a count.
    if (const unsigned int alt = BG_GetWeaponDef(w)->altWeaponIndex)
        ammo += BG_WeaponAmmo(&ps, alt);
    Scr_AddInt(ammo != 0, SV);
}

void PlayerCmd_setOffhandSecondaryClass(scr_entref_t entref)
{
    gentity_s* ent = Player_Self(entref);
    if (!ent)
        return;
    if (Scr_GetNumParam(SV) != 1)
    {
        Scr_Error("Incorrect number of parameters.\n", false);
        return;
    }
    const char* name = Scr_GetString(0, SV);
    // The comparison is exact, case included; any other word raises the error and leaves the
    // choice as it was.
    if (!std::strcmp(name, "flash"))
        ent->client->ps.offhandSecondary = PLAYER_OFFHAND_SECONDARY_FLASH;
    else if (!std::strcmp(name, "smoke"))
        ent->client->ps.offhandSecondary = PLAYER_OFFHAND_SECONDARY_SMOKE;
    else
        Scr_Error("Must specify either 'smoke' or 'flash' to set toggle to.\n", false);
}

void PlayerCmd_getOffhandSecondaryClass(scr_entref_t entref)
{
    if (gentity_s* ent = Player_Self(entref))
        Scr_AddString(ent->client->ps.offhandSecondary == PLAYER_OFFHAND_SECONDARY_FLASH ? "flash" : "smoke",
                      SV);
}

void WeaponsList(scr_entref_t entref, bool primariesOnly)
{
    gentity_s* ent = Player_Self(entref);
    if (!ent)
        return;
    // The array is made first, so a player without matching weapons still returns an empty one.
    // Each name must be pushed and then added before the next is pushed. Only the host's weapons
    // are listed.
    Scr_MakeArray(SV);
    const playerState_s& ps = ent->client->ps;
    for (unsigned int i = 1; i < BG_GetNumWeapons(); ++i)
    {
        if (!Has(ps.weapons, i))
            continue;
        if (primariesOnly && BG_GetWeaponDef(i)->inventoryType != WEAPINVENTORY_PRIMARY)
            continue;
        AddWeaponName(i);
        Scr_AddArray(SV);
    }
}

void PlayerCmd_GetWeaponsList(scr_entref_t entref)
{
    WeaponsList(entref, false);
}

void PlayerCmd_GetWeaponsListPrimaries(scr_entref_t entref)
{
    WeaponsList(entref, true);
}

void PlayerCmd_ThrowDownWeapon(scr_entref_t entref)
{
    gentity_s* ent = Player_Self(entref);
    if (!ent)
        return;
    const char* name = Scr_GetString(0, SV);
    const float height = Scr_GetFloat(1, SV);
    const float distance = Scr_GetFloat(2, SV);
    unsigned int tag;
    if (Scr_GetNumParam(SV) > 3)
    {
        char lowered[256];
        // The tag name is copied, cut to 255 characters and lowered, because string handles match
        // by exact spelling.
        I_strncpyz(lowered, Scr_GetString(3, SV), sizeof(lowered));
        I_strlwr(lowered);
        tag = SL_GetString(lowered, 0, SV);
    }
    else
        tag = SL_GetString("tag_weapon_right", 0, SV);
    // Holds the reference that SL_GetString took on the tag and gives it back on each way out, so
    // neither branch below has to release it.
    struct Release
    {
        unsigned int value;
        ~Release() { SL_RemoveRefToString(SV, value); }
    } release{tag};
    // The name is tried as a weapon first and as an item next. If it is neither, nothing is
    // dropped and no error is raised.
    if (const unsigned int weapon = G_GetWeaponIndexForName(name))
        ThrowDownWeapon(ent, static_cast<int>(weapon), ent->client->ps.weaponmodels[weapon], tag, height,
                        distance, false);
    else if (const gitem_s* item = G_FindItem(name, 0))
        Drop_Item(ent, item, 0.0f, 0);
}

void PlayerCmd_ForceViewmodelAnimation(scr_entref_t entref)
{
    gentity_s* ent = Player_Self(entref);
    if (!ent)
        return;
    const int weapon = WeaponParam(0);
    if (!weapon)
        return;
    const char* animation = Scr_GetString(1, SV);
    // The animation is settled before the player state is touched, so an unsupported name leaves
    // no half-set override.
    int state;
    if (!I_stricmp(animation, "reload"))
        state = WEAPON_RELOADING;
    else if (!I_stricmp(animation, "fire"))
        state = WEAPON_FIRING;
    else
    {
        Scr_Error(va("Animation name \"%s\" is not supported by this function.\n", animation), false);
        return;
    }
    playerState_s& ps = ent->client->ps;
    // The flag, the weapon and the state belong together and are written as a set.
    ps.weapFlags |= 0x8000;
    ps.forcedViewAnimWeaponIdx = weapon;
    ps.forcedViewAnimWeaponState = state;
}

void PlayerCmd_SetActionSlot(scr_entref_t entref)
{
    gentity_s* ent = Player_Self(entref);
    if (!ent)
        return;
    const int slot = Scr_GetInt(0, SV);
    // Scripts count slots from 1 and the arrays from 0: slot 4 is element 3. The test keeps the
    // subtraction inside the arrays.
    if (slot < 1 || slot > 4)
    {
        Scr_Error(va("Invalid slot (%i) given, expecting 1 - %i\n", slot, 4), false);
        return;
    }
    const char* option = Scr_GetString(1, SV);
    playerState_s& ps = ent->client->ps;
    if (!I_stricmp(option, "weapon"))
    {
        const char* name = Scr_GetString(2, SV);
        const unsigned int weapon = BG_GetWeaponIndexForName(name, nullptr);
        Scr_VerifyWeaponIndex(static_cast<int>(weapon), name);
        // The slot is changed only once the weapon is known, so a bad name leaves its old binding
        // in place.
        if (!weapon)
            return;
        ps.actionSlotType[slot - 1] = ACTIONSLOTTYPE_SPECIFYWEAPON;
        ps.actionSlotParam[slot - 1].specifyWeapon.index = weapon;
    }
    else if (!I_stricmp(option, "altmode"))
        ps.actionSlotType[slot - 1] = ACTIONSLOTTYPE_ALTWEAPONTOGGLE;
    else if (!I_stricmp(option, "nightvision"))
        ps.actionSlotType[slot - 1] = ACTIONSLOTTYPE_NIGHTVISION;
    else if (!option[0])
        ps.actionSlotType[slot - 1] = ACTIONSLOTTYPE_DONOTHING;
    else
        Scr_Error("Invalid option: expected \"weapon\", \"altweapon\", or \"nightvision\".\n", false);
}

// ---- view, input and state ----------------------------------------------------------------------------

void PlayerCmd_setOrigin(scr_entref_t entref)
{
    if (gentity_s* ent = Player_Self(entref))
    {
        float origin[3];
        Scr_GetVector(0, origin, SV);
        SetClientOrigin(ent, origin);
    }
}

void PlayerCmd_setAngles(scr_entref_t entref)
{
    if (gentity_s* ent = Player_Self(entref))
    {
        float angles[3];
        Scr_GetVector(0, angles, SV);
        SetClientViewAngle(ent, angles);
    }
}

void PlayerCmd_spawn(scr_entref_t entref)
{
    if (gentity_s* ent = Player_Self(entref))
    {
        // Both vectors are read before ClientSpawn runs.
        float origin[3], angles[3];
        Scr_GetVector(0, origin, SV);
        Scr_GetVector(1, angles, SV);
        ClientSpawn(ent, origin, angles);
    }
}

void PlayerCmd_SetVelocity(scr_entref_t entref)
{
    if (gentity_s* ent = Player_Self(entref))
        Scr_GetVector(0, ent->client->ps.velocity, SV);
}

void PlayerCmd_GetVelocity(scr_entref_t entref)
{
    if (gentity_s* ent = Player_Self(entref))
        Scr_AddVector(ent->client->ps.velocity, SV);
}

void PlayerCmd_getAngles(scr_entref_t entref)
{
    if (gentity_s* ent = Player_Self(entref))
        Scr_AddVector(ent->client->ps.viewangles, SV);
}

void PlayerCmd_getViewHeight(scr_entref_t entref)
{
    if (gentity_s* ent = Player_Self(entref))
        Scr_AddFloat(ent->client->ps.viewHeightCurrent, SV);
}

void PlayerCmd_getNormalizedMovement(scr_entref_t entref)
{
    if (gentity_s* ent = Player_Self(entref))
    {
        const usercmd_s& cmd = ent->client->sess.cmd;
        // Full deflection of 127 gives 1.0 and 64 gives about 0.5. The first component is forward,
        // the second right, and the third stays 0.
        const float move[3] = {static_cast<float>(cmd.forwardmove) / 127.0f,
                               static_cast<float>(cmd.rightmove) / 127.0f, 0.0f};
        Scr_AddVector(move, SV);
    }
}

// The bits are a template argument, so each table row becomes a plain function pointer. The row
// for use passes 0x28, two bits, of which either will do.
template <int Bits> void ButtonPressed(scr_entref_t entref)
{
    if (gentity_s* ent = Player_Self(entref))
        Scr_AddInt(PressedSince(ent->client, Bits), SV);
}

void PlayerCmd_notifyOnCommand(scr_entref_t entref)
{
    Scr_Error("USAGE:  notifyOnCommand() is not a valid command for coop\n", false);
}

void PlayerCmd_playerADS(scr_entref_t entref)
{
    if (gentity_s* ent = Player_Self(entref))
        Scr_AddFloat(ent->client->ps.fWeaponPosFrac, SV);
}

void PlayerCmd_isOnGround(scr_entref_t entref)
{
    if (gentity_s* ent = Player_Self(entref))
    {
        const playerState_s& ps = ent->client->ps;
        // The 0x300 bits are those the look-at code's EF_TURRET_OR_VEHICLE has besides EF_VEHICLE.
        // With either set the player counts as on the ground whatever groundEntityNum says.
        Scr_AddInt((ps.eFlags & 0x300) != 0 || ps.groundEntityNum != ENTITYNUM_NONE, SV);
    }
}

// Both ends are included. The table asks for 13 to 15 as melee and 16 to 21 as a grenade throw, so
// these numbers must follow the weapon state enumeration.
template <int From, int To> void WeaponStateBetween(scr_entref_t entref)
{
    if (gentity_s* ent = Player_Self(entref))
        Scr_AddBool(ent->client->ps.weaponstate >= From && ent->client->ps.weaponstate <= To, SV);
}

void PlayerCmd_IsFiring(scr_entref_t entref)
{
    if (gentity_s* ent = Player_Self(entref))
    {
        const int state = ent->client->ps.weaponstate;
        // States 13 to 15 are the ones ismeleeing tests, so a melee attack also counts as firing.
        Scr_AddBool(state == 5 || state == 6 || (state >= 13 && state <= 15), SV);
    }
}

void PlayerCmd_startCameraTween(scr_entref_t entref)
{
    gentity_s* ent = Player_Self(entref);
    if (!ent)
        return;
    const float seconds = Scr_GetFloat(0, SV);
    gentity_s* tent = G_TempEntity(ent->r.currentOrigin, EV_START_CAMERA_TWEEN);
    // The event carries 16 bits, so a time arrives intact from 0 to 65.535 seconds: 1.5 seconds
    // travels as 1500.
    tent->s.eventParm = static_cast<uint16_t>(WholeMsec(seconds));
    // The mask begins with every bit set and then loses this player's bit, which singles out one
    // client for the event. Entity 3 clears bit 3 of word 0.
    tent->r.clientMask[0] = tent->r.clientMask[1] = -1;
    tent->r.clientMask[entref.entnum >> 5] &= ~(1 << (entref.entnum & 31));
}

void PlayerCmd_buttonPressed(scr_entref_t entref)
{
    // While the level loads, the answer is 0 before the name is even looked at.
    if (level.loading != LOADING_DONE)
    {
        Scr_AddInt(0, SV);
        return;
    }
    const char* name = Scr_GetNumParam(SV) ? Scr_GetString(0, SV) : "";
    if (!name[0])
    {
        Scr_ParamError(0, "usage: buttonPressed(<button name>)", SV);
        return;
    }
    // The key is read from local client 0 of this machine, so the player the method is called on
    // plays no part in the answer.
    Scr_AddInt(CL_IsKeyPressed(0, name) ? 1 : 0, SV);
}

void ScrCmd_IsLookingAt(scr_entref_t entref)
{
    gentity_s* ent = Player_Self(entref);
    if (!ent)
        return;
    const gentity_s* other = Scr_GetEntity(0);
    const EntHandle& lookat = ent->client->pLookatEnt;
    // Compares with the target the last host look-at update stored. The first test keeps an empty
    // handle from matching a null entity.
    Scr_AddInt(lookat.isDefined() && lookat.ent() == other, SV);
}

void PlayerCmd_SetViewmodel(scr_entref_t entref)
{
    gentity_s* ent = Player_Self(entref);
    if (!ent)
        return;
    const char* name = Scr_GetNumParam(SV) ? Scr_GetString(0, SV) : "";
    if (!name[0])
    {
        Scr_ParamError(0, "usage: setviewmodel(<model name>)", SV);
        return;
    }
    const int index = G_ModelIndex(name);
    // The session and the player state each keep the index, and both must be written to stay in
    // step.
    ent->client->sess.viewmodelIndex = index;
    ent->client->ps.viewmodelIndex = index;
}

void PlayerCmd_HideViewmodel(scr_entref_t entref)
{
    gentity_s* ent = Player_Self(entref);
    if (!ent)
        return;
    playerState_s* ps = &ent->client->ps;
    // A reload cut short must not leave its sound playing on the client.
    if (ps->weaponstate >= WEAPON_RELOADING && ps->weaponstate <= WEAPON_RELOAD_END)
        G_AddPredictableEvent(ent, EV_STOP_WEAPON_SOUND, static_cast<unsigned int>(ps->weaponstate));
    // Comes after the event above, which needs the weapon state this call resets.
    PM_ResetWeaponState(ps);
}

void PlayerCmd_ShowViewmodel(scr_entref_t entref)
{
    Player_Self(entref);
}

// ---- permissions and states ---------------------------------------------------------------------------

template <int Bit> void AllowPmove(scr_entref_t entref)
{
    // The bits are prohibitions, hence the negation: an argument of 0 sets the bit and forbids the
    // move, any other clears it.
    if (gentity_s* ent = Player_Self(entref))
        SetFlag(ent->client->ps.pm_flags, Bit, !Scr_GetInt(0, SV));
}

void PlayerCmd_AllowADS(scr_entref_t entref)
{
    gentity_s* ent = Player_Self(entref);
    if (!ent)
        return;
    if (Scr_GetNumParam(SV) != 1)
    {
        Scr_Error("USAGE: <player> allowads( <boolean> )\n", false);
        return;
    }
    playerState_s* ps = &ent->client->ps;
    if (Scr_GetInt(0, SV))
        ps->weapFlags &= ~0x20;
    else
    {
        // Setting the bit stops later aiming; leaving the sight at once handles a player who is
        // aiming right now.
        ps->weapFlags |= 0x20;
        PM_ExitAimDownSight(ps);
    }
}

// The bit and its direction are fixed by the table row, so the script passes no argument. The
// disable rows set their bit and the matching enable rows clear it.
template <int Bit, bool On> void WeapFlag(scr_entref_t entref)
{
    if (gentity_s* ent = Player_Self(entref))
        SetFlag(ent->client->ps.weapFlags, Bit, On);
}

template <bool On> void Invulnerability(scr_entref_t entref)
{
    if (gentity_s* ent = Player_Self(entref))
        SetFlag(ent->client->ps.otherFlags, 0x1, On);
}

void PlayerCmd_EnableHealthShield(scr_entref_t entref)
{
    if (gentity_s* ent = Player_Self(entref))
        ent->client->invulnerableEnabled = Scr_GetInt(0, SV) ? 1 : 0;
}

void PlayerCmd_FreezeControls(scr_entref_t entref)
{
    if (gentity_s* ent = Player_Self(entref))
        ent->client->bFrozen = Scr_GetInt(0, SV);
}

void ScrCmd_SetAutoPickup(scr_entref_t entref)
{
    if (gentity_s* ent = Player_Self(entref))
        ent->client->bDisableAutoPickup = Scr_GetInt(0, SV) ? 0 : 1;
}

void PlayerCmd_SetSpreadOverride(scr_entref_t entref)
{
    gentity_s* ent = Player_Self(entref);
    if (!ent)
        return;
    if (Scr_GetNumParam(SV) != 1)
    {
        Scr_Error("USAGE: <player> setspreadoverride( <spread> )\n", false);
        return;
    }
    const int spread = Scr_GetInt(0, SV);
    // The accepted values are 1 to 63; both errors leave the earlier override in force.
    if (spread <= 0)
    {
        Scr_ParamError(0, "setspreadoverride: spread must be > 0", SV);
        return;
    }
    if (spread >= 64)
    {
        Scr_ParamError(0, va("setspreadoverride: spread must be < %d", 64), SV);
        return;
    }
    ent->client->ps.spreadOverride = spread;
    // Setting the override writes state 2 and resetting it writes state 1, so the value and the
    // state must be changed together.
    ent->client->ps.spreadOverrideState = 2;
}

void PlayerCmd_ResetSpreadOverride(scr_entref_t entref)
{
    gentity_s* ent = Player_Self(entref);
    if (!ent)
        return;
    ent->client->ps.spreadOverrideState = 1;
    ent->client->ps.aimSpreadScale = 255.0f;
    // The count is checked last, so the reset has already taken effect when a stray argument
    // raises the error.
    if (Scr_GetNumParam(SV))
        Scr_Error("USAGE: <player> resetspreadoverride()\n", false);
}

// ---- client commands ----------------------------------------------------------------------------------

void PlayerCmd_CloseMenu(scr_entref_t entref)
{
    if (Player_Self(entref))
        SV_GameSendServerCommand(entref.entnum, SV_CMD_RELIABLE, va("%c", 'u'));
}

void PlayerCmd_CloseInGameMenu(scr_entref_t entref)
{
    if (Player_Self(entref))
        SV_GameSendServerCommand(entref.entnum, SV_CMD_RELIABLE, va("%c", 'L'));
}

// Both menu methods pass a format that must take the letter and the menu index, in that order. The
// one without a mouse adds a fixed 1 at the end.
void OpenMenu(scr_entref_t entref, const char* format)
{
    gentity_s* ent = Player_Self(entref);
    if (!ent)
        return;
    // A client that is not fully connected gets no command, and the script learns of it by the
    // result 0.
    if (ent->client->sess.connected != CON_CONNECTED)
    {
        Scr_AddInt(0, SV);
        return;
    }
    const int menu = GScr_GetScriptMenuIndex(Scr_GetString(0, SV));
    SendToClient(entref.entnum, SV_CMD_RELIABLE, format, 't', menu);
    Scr_AddInt(1, SV);
}

void PlayerCmd_OpenMenu(scr_entref_t entref)
{
    OpenMenu(entref, "%c %i");
}

void PlayerCmd_OpenMenuNoMouse(scr_entref_t entref)
{
    OpenMenu(entref, "%c %i 1");
}

// The reverb priority the client's sound mixer knows for the parameter's name; -1 after the error.
int ReverbPriority(unsigned int index)
{
    const unsigned int name = Scr_GetConstString(index, SV);
    // Handles are compared, not text, so the spelling must match the constant exactly.
    if (name == scr_const.snd_enveffectsprio_level)
        return 1;
    if (name == scr_const.snd_enveffectsprio_shellshock)
        return 2;
    Scr_Error("priority must be 'snd_enveffectsprio_level' or 'snd_enveffectsprio_shellshock'\n", false);
    return -1;
}

// Works like ReverbPriority with three names of its own, numbered 2 to 4; -1 follows the error and
// tells the caller to send nothing.
int ChannelVolumePriority(unsigned int index)
{
    const unsigned int name = Scr_GetConstString(index, SV);
    if (name == scr_const.snd_busvolprio_holdbreath)
        return 2;
    if (name == scr_const.snd_busvolprio_pain)
        return 3;
    if (name == scr_const.snd_busvolprio_shellshock)
        return 4;
    Scr_Error("priority must be 'snd_channelvolprio_holdbreath', 'snd_channelvolprio_pain', or "
              "'snd_channelvolprio_shellshock'\n",
              false);
    return -1;
}

// Whether the method was given from min to max arguments; raises the count error otherwise.
bool ParamCountIn(unsigned int min, unsigned int max)
{
    const unsigned int count = Scr_GetNumParam(SV);
    if (count >= min && count <= max)
        return true;
    Scr_Error("Incorrect number of parameters\n", false);
    return false;
}

float OptionalFloat(unsigned int index, float otherwise)
{
    // Arguments count from 0, so index 2 is present when at least three were given.
    return Scr_GetNumParam(SV) > index ? Scr_GetFloat(index, SV) : otherwise;
}

void PlayerCmd_SetReverb(scr_entref_t entref)
{
    // The player is checked first; if that fails, the count is not tested and no second error is
    // raised.
    if (!Player_Self(entref) || !ParamCountIn(2, 5))
        return;
    const int priority = ReverbPriority(0);
    if (priority < 0)
        return;
    const char* room = Scr_GetString(1, SV);
    // Left-out values become 1, 0.5 and 0. With the level priority and a room named cave the
    // client receives: r 1 "cave" 1 0.5 0.
    const float dry = OptionalFloat(2, 1.0f);
    const float wet = OptionalFloat(3, 0.5f);
    const float fade = OptionalFloat(4, 0.0f);
    SendToClient(entref.entnum, SV_CMD_RELIABLE, "%c %i \"%s\" %g %g %g", 'r', priority, room, dry, wet,
                 fade);
}

void PlayerCmd_DeactivateReverb(scr_entref_t entref)
{
    if (!Player_Self(entref) || !ParamCountIn(1, 2))
        return;
    const int priority = ReverbPriority(0);
    if (priority < 0)
        return;
    // The fade may be left out and is then 0, so a call with just the level priority sends: D 1 0.
    SendToClient(entref.entnum, SV_CMD_RELIABLE, "%c %i %g", 'D', priority, OptionalFloat(1, 0.0f));
}

void PlayerCmd_SetChannelVolumes(scr_entref_t entref)
{
    if (!Player_Self(entref) || !ParamCountIn(2, 3))
        return;
    const int priority = ChannelVolumePriority(0);
    if (priority < 0)
        return;
    // The second argument names a shellshock, and its configuration string index goes to the
    // client in place of the name. Index 7 at the shellshock priority sends: E 4 7 0.
    const int shock =
        G_FindConfigstringIndex(Scr_GetString(1, SV), CS_SHELLSHOCKS, MAX_SHELLSHOCKS, 0, nullptr);
    SendToClient(entref.entnum, SV_CMD_RELIABLE, "%c %i %i %g", 'E', priority, shock, OptionalFloat(2, 0.0f));
}

void PlayerCmd_DeactivateChannelVolumes(scr_entref_t entref)
{
    if (!Player_Self(entref) || !ParamCountIn(1, 2))
        return;
    const int priority = ChannelVolumePriority(0);
    if (priority < 0)
        return;
    SendToClient(entref.entnum, SV_CMD_RELIABLE, "%c %i %g", 'F', priority, OptionalFloat(1, 0.0f));
}

void UnknownAliasError(const char* name)
{
    // The alias comes from the script and may be long; the formatted text is cut at 1099
    // characters.
    char text[1100];
    std::snprintf(text, sizeof(text), "unknown sound alias '%s'", name);
    Scr_ParamError(0, text, SV);
}

void ScrCmd_PlayLocalSound(scr_entref_t entref)
{
    gentity_s* ent = Player_Self(entref);
    if (!ent)
        return;
    const char* name = Scr_GetString(0, SV);
    // The sound system registers the switch; until it has, a missing alias passes.
    if (!Com_FindSoundAlias(name) && Dvar_FindVar("snd_errorOnMissing") && Dvar_GetBool("snd_errorOnMissing"))
    {
        UnknownAliasError(name);
        return;
    }
    const unsigned short index = G_SoundAliasIndexTransient(name);
    switch (Scr_GetNumParam(SV))
    {
    case 1:
        // Without a notify name the client just plays the sound and nothing is registered on the
        // server.
        SendToClient(entref.entnum, SV_CMD_CAN_IGNORE, "%c %i", 's', index);
        break;
    case 2:
    case 3:
    {
        const unsigned int notify = Scr_GetConstString(1, SV);
        const int stoppable = Scr_GetNumParam(SV) == 3 ? Scr_GetInt(2, SV) : 0;
        // The wait is registered before the command goes out. The entity number is sent as an
        // extra argument, which sets this form apart from the plain one.
        G_RegisterSoundWait(ent, index, notify, stoppable);
        SendToClient(entref.entnum, SV_CMD_CAN_IGNORE, "%c %i %i", 's', index, entref.entnum);
        break;
    }
    default:
        Scr_Error("Sound Error", false);
        break;
    }
}

void ScrCmd_StopLocalSound(scr_entref_t entref)
{
    if (!Player_Self(entref))
        return;
    const char* name = Scr_GetString(0, SV);
    // Stricter than playing: an unknown alias is an error here whatever snd_errorOnMissing says.
    if (!Com_FindSoundAlias(name))
    {
        UnknownAliasError(name);
        return;
    }
    const unsigned short index = G_SoundAliasIndexTransient(name);
    if (!index)
    {
        Scr_Error("Unknown soundalias.", false);
        return;
    }
    // Sent as reliable, while the start is marked as one that can be ignored: a lost stop could
    // leave the sound running.
    SendToClient(entref.entnum, SV_CMD_RELIABLE, "%c %i", 'k', index);
}

// A dvar value as the client's command parser can carry it inside double quotes.
void CleanDvarValue(char* value)
{
    for (char* c = value; *c; ++c)
    {
        *c = I_CleanChar(*c);
        // A double quote would end the quoted value early on the client, so it becomes an
        // apostrophe. It is tested after the cleaning, so a quote the cleaning produced is caught
        // as well. The length does not change.
        if (*c == '"')
            *c = '\'';
    }
}

// Whether the name may be a dvar's; raises the error otherwise.
bool CheckClientDvarName(const char* name)
{
    // The name goes into the command without quotes, so a malformed one could upset how the client
    // splits it.
    if (Dvar_IsValidName(name))
        return true;
    char text[1100];
    std::snprintf(text, sizeof(text), "Dvar %s has an invalid dvar name", name);
    Scr_Error(text, false);
    return false;
}

void PlayerCmd_SetClientDvar(scr_entref_t entref)
{
    if (!Player_Self(entref))
        return;
    const char* name = Scr_GetString(0, SV);
    char value[DVAR_VALUE_CHARS];
    // A localized value may be built from several arguments, from index 1 to the last: with four
    // given, the last index is 3. A plain string uses the second argument alone.
    if (Scr_GetType(1, SV) == VAR_LOCALIZED_STRING)
        Scr_ConstructMessageString(1, static_cast<int>(Scr_GetNumParam(SV)) - 1, "Client Dvar Value", value,
                                   sizeof(value));
    else
        I_strncpyz(value, Scr_GetString(1, SV), sizeof(value));
    if (!CheckClientDvarName(name))
        return;
    CleanDvarValue(value);
    SendToClient(entref.entnum, SV_CMD_RELIABLE, "%c %s \"%s\"", 'v', name, value);
}

void PlayerCmd_SetClientDvars(scr_entref_t entref)
{
    if (!Player_Self(entref))
        return;
    const unsigned int count = Scr_GetNumParam(SV);
    if (count & 1)
    {
        Scr_Error("Not enough parameters to setclientdvar() - must be an even number of parameters (dvar, "
                  "value, dvar, value, etc.)\n",
                  false);
        return;
    }
    // The pairs are gathered in one command that is sent after the loop, so a bad name anywhere
    // means that none of them is sent.
    char command[DVAR_VALUE_CHARS] = "v";
    for (unsigned int i = 0; i < count; i += 2)
    {
        const char* name = Scr_GetString(i, SV);
        if (!CheckClientDvarName(name))
            return;
        char value[DVAR_VALUE_CHARS];
        I_strncpyz(value, Scr_GetString(i + 1, SV), sizeof(value));
        CleanDvarValue(value);
        // Each pair is appended at the current end and bounded by the room left, so the text stays
        // within 1535 characters and its terminator.
        const size_t used = std::strlen(command);
        std::snprintf(command + used, sizeof(command) - used, " %s \"%s\"", name, value);
    }
    SV_GameSendServerCommand(entref.entnum, SV_CMD_RELIABLE, command);
}

void PlayerCmd_ClientSysSetState(scr_entref_t entref)
{
    gentity_s* ent = Player_Self(entref);
    if (!ent)
        return;
    const int system = Scr_GetInt(0, SV);
    char text[CLIENT_SYSTEM_STATE_CHARS + 32];
    // The cast turns a negative index into a very large one, so a single comparison catches both
    // ends: -1 becomes 4294967295.
    if (static_cast<unsigned int>(system) > MAX_CS_CLIENT_SYSTEMS)
    {
        std::snprintf(text, sizeof(text), "ClientSysSetState - state index (%i) out of bounds (0 - %i)",
                      system, MAX_CS_CLIENT_SYSTEMS);
        Scr_Error(text, false);
        return;
    }
    // The bound itself passes the test above but has no slot of the table; the string after the table
    // belongs to another family, so that index reads as unregistered.
    char info[CONFIGSTRING_TEXT_CHARS] = "";
    if (system < MAX_CS_CLIENT_SYSTEMS)
        SV_GetConfigstring(CS_CLIENT_SYSTEMS + system, info, sizeof(info));
    // An empty string means the system was never registered, and the client would have nothing to
    // give the state to.
    if (!info[0])
    {
        std::snprintf(text, sizeof(text),
                      "ClientSysSetState - state index (%i) unregistered.  Use ClientSysRegister first.",
                      system);
        Scr_Error(text, false);
        return;
    }
    // The client splits the command at blanks; the state travels as one word.
    char state[CLIENT_SYSTEM_STATE_CHARS];
    I_strncpyz(state, Scr_GetString(1, SV), sizeof(state));
    for (char* c = state; *c; ++c)
    {
        if (*c == ' ')
            *c = '!';
    }
    // A state of "on now" for system 3 reaches the client as: 9 3 on!now.
    SendToClient(ent->client->ps.clientNum, SV_CMD_RELIABLE, "%c %i %s", '9', system, state);
}

void iclientprintln(scr_entref_t entref)
{
    if (Player_Self(entref))
        Scr_MakeGameMessage(entref.entnum, "f");
}

void iclientprintlnbold(scr_entref_t entref)
{
    if (Player_Self(entref))
        Scr_MakeGameMessage(entref.entnum, "g");
}

void PlayerCmd_BeginLocationSelection(scr_entref_t entref)
{
    gentity_s* ent = Player_Self(entref);
    if (!ent)
        return;
    const int selector = GScr_GetLocSelIndex(Scr_GetString(0, SV));
    float fraction = 0.15f;
    if (Scr_GetNumParam(SV) > 1)
    {
        const float radius = Scr_GetFloat(1, SV);
        if (radius <= 0.0f)
        {
            Scr_ParamError(1, "Radius of location selector must be greater than zero\n", SV);
            return;
        }
        // If the map's size is not set, 1000 is used, which also keeps the division away from
        // zero.
        const float mapHeight = level.compassMapWorldSize[1] > 0.0f ? level.compassMapWorldSize[1] : 1000.0f;
        fraction = std::clamp(radius / mapHeight, 0.0f, 1.0f);
    }
    // The selector takes the two low bits and must stay within 0 to 3; the radius sits above it as
    // 0 to 63. Radius 500 on a 2000-unit map is 0.25, rounds to 16 and is stored as 64 plus the
    // selector. The default of 0.15 gives 9.
    ent->client->ps.locationSelectionInfo = selector | (Q_ClampedInt(floorf(0.5f + 63.0f * fraction)) << 2);
}

void PlayerCmd_EndLocationSelection(scr_entref_t entref)
{
    if (gentity_s* ent = Player_Self(entref))
        ent->client->ps.locationSelectionInfo = 0;
}

// The player and the entity a weapon-lock method names; null when either is missing (the error raised).
static gentity_s* WeaponLockPlayer(scr_entref_t entref, const gentity_s** target)
{
    gentity_s* ent = Player_Self(entref);
    if (!ent)
        return nullptr;
    if (!Scr_GetNumParam(SV))
    {
        Scr_Error("Incorrect number of parameters.\n", false);
        return nullptr;
    }
    *target = Scr_GetEntity(0);
    // The target is written before the return, so a caller that gets a player may use the target
    // without testing it.
    return *target ? ent : nullptr;
}

void PlayerCmd_WeaponLockStart(scr_entref_t entref)
{
    const gentity_s* target = nullptr;
    gentity_s* ent = WeaponLockPlayer(entref, &target);
    if (!ent)
        return;
    playerState_s& ps = ent->client->ps;
    // Starting a lock drops the finished state and both attack bits of an earlier one, so the lock
    // has to be finalized anew.
    ps.weapLockFlags = (ps.weapLockFlags | 0x1) & ~(0x2 | 0x4 | 0x8);
    ps.weapLockedEntnum = target->s.number;
}

void PlayerCmd_WeaponLockFree(scr_entref_t entref)
{
    if (gentity_s* ent = Player_Self(entref))
    {
        // The bits 0x10 and 0x20, which WeaponLockFlag controls, survive the release.
        ent->client->ps.weapLockFlags &= ~(0x1 | 0x2 | 0x4 | 0x8);
        ent->client->ps.weapLockedEntnum = ENTITYNUM_NONE;
    }
}

void PlayerCmd_WeaponLockFinalize(scr_entref_t entref)
{
    const gentity_s* target = nullptr;
    gentity_s* ent = WeaponLockPlayer(entref, &target);
    if (!ent)
        return;
    playerState_s& ps = ent->client->ps;
    ps.weapLockFlags |= 0x1 | 0x2;
    ps.weapLockedEntnum = target->s.number;
    // One of the two attack bits is added and the other is not cleared. A second finalize
    // therefore needs a start or a free before it, or both bits could end up set.
    ps.weapLockFlags |= G_TargetAttackProfileTop(target) ? 0x4 : 0x8;
}

template <int Bit> void WeaponLockFlag(scr_entref_t entref)
{
    if (gentity_s* ent = Player_Self(entref))
        SetFlag(ent->client->ps.weapLockFlags, Bit, Scr_GetInt(0, SV) != 0);
}

// ---- damage, life and scores --------------------------------------------------------------------------

void PlayerCmd_Suicide(scr_entref_t entref)
{
    gentity_s* ent = Player_Self(entref);
    if (!ent)
        return;
    // The protection flags are dropped and both copies of the health are zeroed before player_die
    // runs, so that it finds a player who is already dead by every measure.
    ent->flags &= ~(FL_GODMODE | FL_DEMI_GODMODE);
    ent->health = 0;
    ent->client->ps.stats[0] = 0;
    player_die(ent, ent, ent, 100000, MOD_SUICIDE, 0, nullptr, HITLOC_NONE);
}

void PlayerCmd_SetRank(scr_entref_t entref)
{
    gentity_s* ent = Player_Self(entref);
    if (!ent)
        return;
    // The unsigned cast makes a negative rank fail the one upper test; 0 to 255 are accepted.
    const unsigned int rank = static_cast<unsigned int>(Scr_GetInt(0, SV));
    if (rank > 255)
    {
        Scr_Error(va("'%i' is an illegal rank value.  Must be less than %i.\n", static_cast<int>(rank), 256),
                  false);
        return;
    }
    // Stored before the prestige is looked at, so a bad prestige raises its error with the new
    // rank already in place.
    ent->client->sess.cs.rank = static_cast<int>(rank);
    if (Scr_GetNumParam(SV) > 1)
    {
        const unsigned int prestige = static_cast<unsigned int>(Scr_GetInt(1, SV));
        if (prestige > 255)
        {
            Scr_Error(va("'%i' is an illegal prestige value.  Must be less than %i.\n",
                         static_cast<int>(prestige), 256),
                      false);
            return;
        }
        ent->client->sess.cs.prestige = static_cast<int>(prestige);
    }
}

void PlayerCmd_GetCurrentArcadeHighScore(scr_entref_t entref)
{
    Scr_AddInt(0, SV);
}

void PlayerCmd_GetScoreMultiplier(scr_entref_t entref)
{
    // The constant 1 leaves a score unchanged if a script multiplies by it.
    Scr_AddInt(1, SV);
}

// Serves several table rows at once; the script call is accepted, has no effect and pushes no
// result.
void PlayerCmd_Nothing(scr_entref_t entref) {}

void PlayerCmd_WiiDebugPrint(scr_entref_t entref)
{
    // The text is passed as an argument and not as the format, so a percent sign in it is printed
    // as it stands.
    WiiDebugPrint("%s", Scr_GetDebugString(0, SV));
}

struct BuiltinMethodDef
{
    // Player_GetMethod compares this with strcmp, so a row is found only when the caller's
    // spelling, case included, is the same. The rows are in lower case throughout.
    const char* actionString;
    void (*actionFunc)(scr_entref_t);
    int type;
};

// ORDER: the rows as the method table lists them; lookup is by name.
const BuiltinMethodDef methods[] = {
    {"giveweapon", PlayerCmd_giveWeapon, 0},
    {"giveweaponbuddy", PlayerCmd_giveWeaponBuddy, 0},
    {"takeweapon", PlayerCmd_takeWeapon, 0},
    {"takeweaponbuddy", PlayerCmd_takeWeaponBuddy, 0},
    {"takeallweapons", PlayerCmd_takeAllWeapons, 0},
    {"getcurrentweapon", PlayerCmd_getCurrentWeapon, 0},
    {"getcurrentweaponbuddy", PlayerCmd_getCurrentWeaponBuddy, 0},
    {"getcurrentweaponclipammo", PlayerCmd_getCurrentWeaponClipAmmo, 0},
    {"getcurrentweaponclipammobuddy", PlayerCmd_getCurrentWeaponClipAmmoBuddy, 0},
    {"getcurrentoffhand", PlayerCmd_getCurrentOffhand, 0},
    {"hasweapon", PlayerCmd_hasWeapon, 0},
    {"hasweaponbuddy", PlayerCmd_hasWeaponBuddy, 0},
    {"switchtoweapon", PlayerCmd_switchToWeapon, 0},
    {"switchtoweaponbuddy", PlayerCmd_switchToWeaponBuddy, 0},
    {"switchtooffhand", PlayerCmd_switchToOffhand, 0},
    {"givestartammo", PlayerCmd_giveStartAmmo, 0},
    {"givestartammobuddy", PlayerCmd_giveStartAmmoBuddy, 0},
    {"givemaxammo", PlayerCmd_giveMaxAmmo, 0},
    {"givemaxammobuddy", PlayerCmd_giveMaxAmmoBuddy, 0},
    {"getfractionstartammo", PlayerCmd_getFractionStartAmmo, 0},
    {"getfractionmaxammo", PlayerCmd_getFractionMaxAmmo, 0},
    {"setweaponammoclip", PlayerCmd_SetWeaponAmmoClip, 0},
    {"setweaponammostock", PlayerCmd_SetWeaponAmmoStock, 0},
    {"getweaponammoclip", PlayerCmd_GetWeaponAmmoClip, 0},
    {"getweaponammostock", PlayerCmd_GetWeaponAmmoStock, 0},
    {"anyammoforweaponmodes", PlayerCmd_AnyAmmoForWeaponModes, 0},
    {"setoffhandsecondaryclass", PlayerCmd_setOffhandSecondaryClass, 0},
    {"getoffhandsecondaryclass", PlayerCmd_getOffhandSecondaryClass, 0},
    {"getweaponslist", PlayerCmd_GetWeaponsList, 0},
    {"getweaponslistprimaries", PlayerCmd_GetWeaponsListPrimaries, 0},
    {"throwdownweapon", PlayerCmd_ThrowDownWeapon, 0},
    {"forceviewmodelanimation", PlayerCmd_ForceViewmodelAnimation, 0},
    {"setactionslot", PlayerCmd_SetActionSlot, 0},
    {"setorigin", PlayerCmd_setOrigin, 0},
    {"setvelocity", PlayerCmd_SetVelocity, 0},
    {"getvelocity", PlayerCmd_GetVelocity, 0},
    {"setplayerangles", PlayerCmd_setAngles, 0},
    {"getplayerangles", PlayerCmd_getAngles, 0},
    {"getplayerviewheight", PlayerCmd_getViewHeight, 0},
    {"startcameratween", PlayerCmd_startCameraTween, 0},
    {"getnormalizedmovement", PlayerCmd_getNormalizedMovement, 0},
    {"usebuttonpressed", ButtonPressed<0x28>, 0},
    {"attackbuttonpressed", ButtonPressed<0x1>, 0},
    {"adsbuttonpressed", ButtonPressed<0x800>, 0},
    {"meleebuttonpressed", ButtonPressed<0x4>, 0},
    {"fragbuttonpressed", ButtonPressed<0x4000>, 0},
    {"buttonpressed", PlayerCmd_buttonPressed, 0},
    {"notifyoncommand", PlayerCmd_notifyOnCommand, 0},
    {"playerads", PlayerCmd_playerADS, 0},
    {"isonground", PlayerCmd_isOnGround, 0},
    {"islookingat", ScrCmd_IsLookingAt, 0},
    {"isthrowinggrenade", WeaponStateBetween<16, 21>, 0},
    {"isfiring", PlayerCmd_IsFiring, 0},
    {"ismeleeing", WeaponStateBetween<13, 15>, 0},
    {"setviewmodel", PlayerCmd_SetViewmodel, 0},
    {"showviewmodel", PlayerCmd_ShowViewmodel, 0},
    {"hideviewmodel", PlayerCmd_HideViewmodel, 0},
    {"spawn", PlayerCmd_spawn, 0},
    {"allowstand", AllowPmove<0x200000>, 0},
    {"allowcrouch", AllowPmove<0x400000>, 0},
    {"allowprone", AllowPmove<0x800000>, 0},
    {"allowlean", AllowPmove<0x1000000>, 0},
    {"allowjump", AllowPmove<0x80000>, 0},
    {"allowsprint", AllowPmove<0x40000>, 0},
    {"allowmelee", AllowPmove<0x4000000>, 0},
    {"allowads", PlayerCmd_AllowADS, 0},
    {"disableweapons", WeapFlag<0x80, true>, 0},
    {"enableweapons", WeapFlag<0x80, false>, 0},
    {"disableoffhandweapons", WeapFlag<0x100, true>, 0},
    {"enableoffhandweapons", WeapFlag<0x100, false>, 0},
    {"disableweaponcycling", WeapFlag<0x200, true>, 0},
    {"enableweaponcycling", WeapFlag<0x200, false>, 0},
    {"nightvisionforceoff", WeapFlag<0x40, false>, 0},
    {"disableturretdismount", WeapFlag<0x10000, true>, 0},
    {"enableturretdismount", WeapFlag<0x10000, false>, 0},
    {"enableinvulnerability", Invulnerability<true>, 0},
    {"disableinvulnerability", Invulnerability<false>, 0},
    {"enablehealthshield", PlayerCmd_EnableHealthShield, 0},
    {"freezecontrols", PlayerCmd_FreezeControls, 0},
    {"setautopickup", ScrCmd_SetAutoPickup, 0},
    {"setspreadoverride", PlayerCmd_SetSpreadOverride, 0},
    {"resetspreadoverride", PlayerCmd_ResetSpreadOverride, 0},
    {"openmenu", PlayerCmd_OpenMenu, 0},
    {"openmenunomouse", PlayerCmd_OpenMenuNoMouse, 0},
    {"closemenu", PlayerCmd_CloseMenu, 0},
    {"closeingamemenu", PlayerCmd_CloseInGameMenu, 0},
    {"setreverb", PlayerCmd_SetReverb, 0},
    {"deactivatereverb", PlayerCmd_DeactivateReverb, 0},
    {"setchannelvolumes", PlayerCmd_SetChannelVolumes, 0},
    {"deactivatechannelvolumes", PlayerCmd_DeactivateChannelVolumes, 0},
    {"playlocalsound", ScrCmd_PlayLocalSound, 0},
    {"stoplocalsound", ScrCmd_StopLocalSound, 0},
    {"setclientdvar", PlayerCmd_SetClientDvar, 0},
    {"setclientdvars", PlayerCmd_SetClientDvars, 0},
    {"clientsyssetstate", PlayerCmd_ClientSysSetState, 0},
    {"iprintln", iclientprintln, 0},
    {"iprintlnbold", iclientprintlnbold, 0},
    {"beginlocationselection", PlayerCmd_BeginLocationSelection, 0},
    {"endlocationselection", PlayerCmd_EndLocationSelection, 0},
    {"weaponlockstart", PlayerCmd_WeaponLockStart, 0},
    {"weaponlockfinalize", PlayerCmd_WeaponLockFinalize, 0},
    {"weaponlockfree", PlayerCmd_WeaponLockFree, 0},
    {"weaponlocktargettooclose", WeaponLockFlag<0x10>, 0},
    {"weaponlocknoclearance", WeaponLockFlag<0x20>, 0},
    {"finishplayerdamage", PlayerCmd_FinishPlayerDamage, 0},
    {"reviveplayer", PlayerCmd_RevivePlayer, 0},
    {"startrevive", PlayerCmd_StartRevive, 0},
    {"stoprevive", PlayerCmd_StopRevive, 0},
    {"suicide", PlayerCmd_Suicide, 0},
    {"setrank", PlayerCmd_SetRank, 0},
    {"getcurrentarcadehighscore", PlayerCmd_GetCurrentArcadeHighScore, 0},
    {"getscoremultiplier", PlayerCmd_GetScoreMultiplier, 0},
    {"setscoremultiplier", PlayerCmd_Nothing, 0},
    {"enableberserker", PlayerCmd_Nothing, 0},
    {"disableberserker", PlayerCmd_Nothing, 0},
    {"uploadscore", PlayerCmd_Nothing, 0},
    {"uploadtime", PlayerCmd_Nothing, 0},
    {"wiidebugprint", PlayerCmd_WiiDebugPrint, 0},
};
// Adding or removing a row stops the build until this number is changed too.
static_assert(sizeof(methods) / sizeof(methods[0]) == 118);
} // namespace

// The command-notify queue: a count, then that many script strings. Nothing fills it in co-operative
// play, where notifyoncommand is refused.
struct CommandNotifies
{
    // Holds counts and string handles mixed, so a record can be read only from its count onward.
    uint16_t ring[64];
    // Both counters run on without being reduced; the remainder by 64 picks the element, and as 64
    // divides the unsigned range a wrap does no harm. Equal counters mean an empty queue.
    unsigned int write;
    unsigned int read;
} s_cmdNotify;

void G_FlushCommandNotifies()
{
    while (s_cmdNotify.read != s_cmdNotify.write)
    {
        const unsigned int count = s_cmdNotify.ring[s_cmdNotify.read++ % 64];
        // A record of a count of 2 and two handles moves the read position by three and releases
        // both references. The second condition stops a short record from running past the written
        // part.
        for (unsigned int i = 0; i < count && s_cmdNotify.read != s_cmdNotify.write; ++i)
            SL_RemoveRefToString(SV, s_cmdNotify.ring[s_cmdNotify.read++ % 64]);
    }
}

gentity_s* Player_Self(scr_entref_t entref)
{
    // Class 0 is the one for entities, so the number may index g_entities only after this test.
    if (entref.classnum != 0)
    {
        Scr_ObjectError("not an entity", SV);
        return nullptr;
    }
    gentity_s* ent = &g_entities[entref.entnum];
    // Having a client is what makes an entity a player. Handlers use ent->client without a test of
    // their own, so they must return when this gives null.
    if (!ent->client)
    {
        Scr_ObjectError(va("entity %i is not a player", entref.entnum), SV);
        return nullptr;
    }
    return ent;
}

// Walks the table from the top and returns the first match. On success the caller's name pointer
// is redirected to the table's own string, which lasts as long as the program; on failure it is
// left alone and null is returned.
void (*Player_GetMethod(const char** pName))(scr_entref_t)
{
    for (const BuiltinMethodDef& row : methods)
    {
        if (!std::strcmp(*pName, row.actionString))
        {
            *pName = row.actionString;
            return row.actionFunc;
        }
    }
    return nullptr;
}

int Player_GetMethodCount()
{
    return static_cast<int>(sizeof(methods) / sizeof(methods[0]));
}

const char* Player_GetMethodName(int index)
{
    // An index outside the table gives null instead of a name, so a caller may also count upward
    // until it meets null.
    return index >= 0 && index < Player_GetMethodCount() ? methods[index].actionString : nullptr;
}
