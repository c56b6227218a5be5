// The client's text commands. Text that the client sends lands in server commands, in the fog config
// string and in the level scripts' notifies; each of those takes it only when it can stand there as it
// is (a text that would break out of its quotes or its info string is refused, never cleaned up into
// something else).
#include "game/g_cmds.h"

#include "game/g_cmds_services.h"
#include "game/g_configstring_index.h"
#include "game/g_dvars.h"
#include "game/g_entity.h"
#include "game/g_events.h"
#include "game/g_main_coop.h"
#include "game/g_misc.h"
#include "game/g_scr_entity.h"
#include "game/g_server.h"
#include "game/g_spawn_funcs.h"
#include "game/g_spawn_vars.h"

#include "ai/ai_path.h"
#include "bgame/bg_items.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "bgame/bgame.h"
#include "core/call_trace.h"
#include "core/cmd.h"
#include "core/com_names.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/info_string.h"
#include "core/q_shared.h"
#include "game_script/scr_data.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"
#include "server/server.h"
#include "server/sv_game.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
// Shared size of the joined argument line, the command word and the menu name, terminator
// included.
constexpr int MAX_COMMAND_WORD = 1024;
// Index into ps.stats of the maximum health; G_HandleDeathInvulnerability compares against the
// same slot to see whether a hit landed at full health.
constexpr int STAT_MAX_HEALTH = 2;
constexpr int MAX_SCRIPT_MENUS = 32;

// A game message to the entity's client: 'e' and the text in double quotes.
void G_SendGameMessage(gentity_s* ent, const char* text)
{
    // The text goes in unescaped, so a caller that passes on client text must have tested it with
    // G_IsQuotable first, as ClientCommand does for an unknown command.
    SV_GameSendServerCommand(ent->s.number, SV_CMD_CAN_IGNORE, va("%c \"%s\"", 'e', text));
}

// An argument as the integer it starts with, held within int (0 for none).
int G_ArgInt(const char* text)
{
    // Parsing in 64 bits and clamping afterwards keeps huge numbers in range: "99999999999" gives
    // INT_MAX, "12abc" gives 12 and "abc" gives 0. A caller therefore can't tell a missing number
    // from a typed 0.
    const long long value = std::strtoll(text, nullptr, 10);
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// Callers do the sum in long long and narrow it here, so health 100 plus 2147483647 stops at
// INT_MAX instead of wrapping to a negative value.
int G_ClampInt(long long value)
{
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// The ammo and clip counters are 16 bits wide; a result of 40000 is stored as 32767.
int16_t G_ClampShort(long long value)
{
    return static_cast<int16_t>(std::clamp<long long>(value, INT16_MIN, INT16_MAX));
}

bool G_BuddyActive()
{
    return Dvar_GetBool("wii_buddyActive");
}

// A text that may stand as a value of an info string or reach the level scripts: no control byte and
// none of the characters that separate keys, commands or quoted words.
bool G_IsPlainText(const char* text)
{
    // Reading the bytes as unsigned matters: with a signed char, letters from 0x80 up would be
    // negative, fall below 0x20 and be refused. The test is stricter than G_IsQuotable, since a
    // backslash splits info string keys and a semicolon splits commands.
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c)
    {
        if (*c < 0x20 || *c == 0x7F || *c == '"' || *c == '\\' || *c == ';')
            return false;
    }
    return true;
}

// The bit is flipped first, so the message is chosen by the new state.
void G_ToggleFlag(gentity_s* ent, int flag, const char* onKey, const char* offKey)
{
    ent->flags ^= flag;
    G_SendGameMessage(ent, (ent->flags & flag) ? onKey : offKey);
}

void G_ToggleClient(gentity_s* ent, int* value, const char* onKey, const char* offKey)
{
    *value = !*value;
    G_SendGameMessage(ent, *value ? onKey : offKey);
}

// Clears the level's initializing flag however the item give ends.
struct ScopedInitializing
{
    // The flag is set to 1 and later to 0, not to its earlier value, so these scopes must not be
    // nested.
    ScopedInitializing() { level.initializing = 1; }
    ~ScopedInitializing() { level.initializing = 0; }
    ScopedInitializing(const ScopedInitializing&) = delete;
    ScopedInitializing& operator=(const ScopedInitializing&) = delete;
};

// Points the shared simulation at the server's state for the scope.
struct ScopedServerBgs
{
    // The end of the scope writes null rather than the earlier pointer, so it must not be opened
    // where bgs is already in use by a caller.
    ScopedServerBgs() { bgs = &level_bgs; }
    ~ScopedServerBgs() { bgs = nullptr; }
    ScopedServerBgs(const ScopedServerBgs&) = delete;
    ScopedServerBgs& operator=(const ScopedServerBgs&) = delete;
};

// Gives an item by spawning a real item entity at the player's origin and touching it on his
// behalf, so the give goes through the ordinary pickup code. An unknown name leaves before
// anything is spawned.
void G_GiveItem(gentity_s* ent, const char* name)
{
    ScopedInitializing initializing;
    const gitem_s* item = G_FindItem(name, 0);
    if (!item)
        return;
    gentity_s* it = G_Spawn();
    G_SetOrigin(it, ent->r.currentOrigin);
    G_GetItemClassname(item, &it->classname);
    G_SpawnItem(it, item);
    it->active = 1;
    if (item->giType == IT_WEAPON)
    {
        // The item's position in bg_itemlist is folded to a weapon index, so position 130 gives
        // weapon 2. The offhand kind is written before the touch, so the pickup already sees it.
        const WeaponDef* def = BG_GetWeaponDef(static_cast<unsigned int>(item - bg_itemlist) % 128);
        if (def->offhandClass == OFFHAND_CLASS_FLASH_GRENADE)
            ent->client->ps.offhandSecondary = PLAYER_OFFHAND_SECONDARY_FLASH;
        else if (def->offhandClass == OFFHAND_CLASS_SMOKE_GRENADE)
            ent->client->ps.offhandSecondary = PLAYER_OFFHAND_SECONDARY_SMOKE;
    }
    Touch_Item(it, ent, 0);
    it->active = 0;
    // The pickup may have freed the entity already, so it is freed here only while still in use;
    // otherwise an item that was not taken would stay in the world.
    if (it->r.inuse)
        G_FreeEntity(it);
}

// Works down a list of groups. A named group returns after its own block, while "all" runs through
// health, weapons and ammo and ends there. Whatever matches no group is tried as an item name.
void Cmd_Give_f(gentity_s* ent)
{
    if (!CheatsOk(ent))
        return;
    // The amount must be read before the name, because both calls write the same static line and
    // the name is needed until the end.
    const int amount = G_ArgInt(ConcatArgs(2));
    // The name holds all the remaining words: "give ammo 50" yields "ammo 50". That is why health
    // and ammo are compared by prefix, while "weapons" and "all" must be the whole text.
    const char* name = ConcatArgs(1);
    if (!name[0])
        return;
    playerState_s* ps = &ent->client->ps;
    const unsigned int numWeapons = BG_GetNumWeapons();
    const bool giveAll = !I_stricmp(name, "all");

    if (giveAll || !I_strnicmp(name, "health", 6))
    {
        // An amount is added to the present health without regard to the maximum, so 100 with
        // "give health 50" becomes 150. Without an amount both health and the maximum are set from
        // g_player_maxhealth.
        if (amount)
            ent->health = G_ClampInt(static_cast<long long>(ent->health) + amount);
        else
        {
            ent->health = g_player_maxhealth->current.integer;
            ps->stats[STAT_MAX_HEALTH] = g_player_maxhealth->current.integer;
        }
        if (!giveAll)
            return;
    }
    if (giveAll || !I_stricmp(name, "weapons"))
    {
        // Index 0 stands for no weapon, so the loops over weapons start at 1.
        for (unsigned int i = 1; i < numWeapons; ++i)
        {
            if (!BG_CanPlayerHaveWeapon(i))
                continue;
            // Taking the weapon first lets an owned one be given again, since G_GivePlayerWeapon
            // returns 0 for a weapon the player already has.
            BG_TakePlayerWeapon(ps, i, 1);
            G_GivePlayerWeapon(ps, static_cast<int>(i), 0);
            if (G_BuddyActive())
            {
                BG_TakePlayerWeapon_Buddy(ps, i, 1);
                G_GivePlayerWeapon_Buddy(ps, static_cast<int>(i));
            }
        }
        if (!giveAll)
            return;
    }
    if (giveAll || !I_strnicmp(name, "ammo", 4))
    {
        if (amount)
        {
            // With an amount only the weapon in hand is filled, and empty hands get nothing;
            // without one the loop below offers 998 rounds to each weapon index.
            if (ps->weapon)
            {
                Add_Ammo(ent, ps->weapon, 0, amount, 1);
                if (G_BuddyActive())
                    Add_Ammo_Buddy(ent, ps->weapon, amount, 1);
            }
        }
        else
        {
            for (unsigned int i = 1; i < numWeapons; ++i)
            {
                Add_Ammo(ent, i, 0, 998, 1);
                if (G_BuddyActive())
                    Add_Ammo_Buddy(ent, i, 998, 1);
            }
        }
        return;
    }
    // Needs a nonzero amount; a bare "allammo" falls through and is looked up as an item.
    if (!I_strnicmp(name, "allammo", 7) && amount)
    {
        for (unsigned int i = 1; i < numWeapons; ++i)
            Add_Ammo(ent, i, 0, amount, 1);
        return;
    }
    G_GiveItem(ent, name);
}

// The reserve of the weapon loses amount; what the reserve lacks comes out of the clip.
void G_TakeAmmo(playerState_s* ps, unsigned int weapon, int amount)
{
    // References into the player state, so the writes below change the player's ammo directly.
    // Reserve and clip have separate indices, looked up from the weapon.
    int16_t& reserve = ps->ammo[BG_AmmoForWeapon(weapon)];
    int16_t& clip = ps->ammoclip[BG_ClipForWeapon(weapon)];
    // With 10 in reserve, 30 in the clip and an amount of 25, left is -15: the reserve becomes 0
    // and the clip 15. An amount of 50 gives left -40, and the clip stops at 0 instead of going
    // negative.
    const long long left = static_cast<long long>(reserve) - amount;
    if (left >= 0)
    {
        reserve = G_ClampShort(left);
        return;
    }
    reserve = 0;
    clip = G_ClampShort(std::max<long long>(clip + left, 0));
}

// The counterpart of Cmd_Give_f, with the same groups, name matching and order of argument reads.
// It has no item fallback, so an unknown name does nothing.
void Cmd_Take_f(gentity_s* ent)
{
    if (!CheatsOk(ent))
        return;
    const int amount = G_ArgInt(ConcatArgs(2));
    const char* name = ConcatArgs(1);
    if (!name[0])
        return;
    playerState_s* ps = &ent->client->ps;
    const unsigned int numWeapons = BG_GetNumWeapons();
    const bool takeAll = !I_stricmp(name, "all");

    if (takeAll || !I_strnicmp(name, "health", 6))
    {
        // Health is held at 1 or more, so this command doesn't kill: 30 health less 100 leaves 1.
        if (amount)
            ent->health = G_ClampInt(std::max<long long>(static_cast<long long>(ent->health) - amount, 1));
        else
            ent->health = 1;
        if (!takeAll)
            return;
    }
    if (takeAll || !I_stricmp(name, "weapons"))
    {
        for (unsigned int i = 1; i < numWeapons; ++i)
            BG_TakePlayerWeapon(ps, i, 1);
        // The held weapon was just taken away, so the selection is cleared here and the client is
        // told to select 0 as well; otherwise it would go on holding a weapon the player no longer
        // owns.
        if (ps->weapon)
        {
            ps->weapon = 0;
            G_SelectWeaponIndex(ent->s.number, 0);
        }
        if (!takeAll)
            return;
    }
    if (takeAll || !I_strnicmp(name, "ammo", 4))
    {
        if (amount)
        {
            if (ps->weapon)
                G_TakeAmmo(ps, ps->weapon, amount);
        }
        else
        {
            for (unsigned int i = 1; i < numWeapons; ++i)
            {
                ps->ammo[BG_AmmoForWeapon(i)] = 0;
                ps->ammoclip[BG_ClipForWeapon(i)] = 0;
            }
        }
        return;
    }
    if (!I_strnicmp(name, "allammo", 7) && amount)
    {
        for (unsigned int i = 1; i < numWeapons; ++i)
            G_TakeAmmo(ps, i, amount);
    }
}

void Cmd_Kill_f(gentity_s* ent)
{
    // The session state is tested first, so a client that isn't playing is turned away without a
    // message, while a failed cheat test sends its own.
    if (ent->client->sess.sessionState != SESS_STATE_PLAYING || !CheatsOk(ent))
        return;
    // player_die finds bgs already set and leaves it, so this scope is what clears it afterwards.
    ScopedServerBgs serverBgs;
    ent->flags &= ~(FL_GODMODE | FL_DEMI_GODMODE);
    ent->health = 0;
    ent->client->ps.stats[0] = 0;
    // The player is his own inflictor and attacker, so LookAtKiller finds nobody to face and keeps
    // his yaw. Weapon 0 makes the death notify carry undefined for the weapon. The call bypasses
    // G_Damage and its checks.
    player_die(ent, ent, ent, 100000, MOD_SUICIDE, 0, nullptr, HITLOC_NONE);
}

void Cmd_Where_f(gentity_s* ent)
{
    if (ent->client)
        G_SendGameMessage(ent, va("\x15%s\n", vtos(ent->r.currentOrigin)));
}

void Cmd_SetViewpos_f(gentity_s* ent)
{
    if (!CheatsOk(ent))
        return;
    const int argc = SV_Cmd_Argc();
    // Starts at zero, so a yaw or pitch that was not typed counts as 0.
    float value[5] = {};
    bool finite = true;
    for (int i = 1; i < argc && i <= 5; ++i)
    {
        // atof accepts words such as "nan" and "inf", so each value is checked as it is read and
        // one bad value spoils the whole command.
        value[i - 1] = static_cast<float>(std::atof(SV_Cmd_Argv(i)));
        finite = finite && std::isfinite(value[i - 1]);
    }
    // A point that is not a number would be linked into the world as one.
    if (argc < 4 || argc > 6 || !finite)
    {
        G_SendGameMessage(ent, "GAME_USAGE\x15: setviewpos x y z yaw");
        return;
    }
    // The typed point is where the eyes should be, so the current view height comes off: z 100
    // with a view height of 60 puts the origin at 40.
    const float origin[3] = {value[0], value[1], value[2] - ent->client->ps.viewHeightCurrent};
    // The words come as yaw then pitch, while the angles hold pitch first; hence value[4] before
    // value[3].
    const float angles[3] = {value[4], value[3], 0.0f};
    TeleportPlayer(ent, origin, angles);
}

void Cmd_JumpToNode_f(gentity_s* ent)
{
    if (!CheatsOk(ent))
        return;
    if (SV_Cmd_Argc() != 2)
    {
        G_SendGameMessage(ent, "GAME_USAGE\x15: jumptonode nodenum\n");
        return;
    }
    const int nodeNum = G_ArgInt(SV_Cmd_Argv(1));
    const int count = Path_NodeCount();
    // The check must precede the conversion to a pointer. On a level with no path nodes count is
    // 0, so every number is refused.
    if (nodeNum < 0 || nodeNum >= count)
    {
        G_SendGameMessage(ent, va("GAME_USAGE\x15nodenum must be >= 0 and < %i\n", count));
        return;
    }
    const pathnode_t* node = Path_ConvertIndexToNode(nodeNum);
    const float angles[3] = {0.0f, node->constant.fAngle, 0.0f};
    TeleportPlayer(ent, node->constant.vOrigin, angles);
}

void Cmd_DropWeapon_f(gentity_s* ent)
{
    if (!CheatsOk(ent))
        return;
    // The event is raised only when Drop_Weapon returns an entity; null means nothing was dropped.
    if (Drop_Weapon(ent, static_cast<int>(ent->s.weapon), ent->s.weaponModel, 0))
        G_AddEvent(ent, EV_NOAMMO, 0);
}

void Cmd_Fogswitch_f()
{
    // The pointer is to the static line of ConcatArgs, which stays valid here because G_setfog
    // doesn't join arguments itself.
    const char* fog = ConcatArgs(1);
    if (!G_IsPlainText(fog))
    {
        Com_Printf(CON_CHANNEL_SERVER,
                   "fogswitch refused: the fog text may not hold \\ ; \" or control characters\n");
        return;
    }
    G_setfog(0, fog);
}

void Cmd_MenuResponse_f(gentity_s* ent)
{
    // These defaults are what the scripts receive when the word count is wrong: an empty menu name
    // and the response "bad".
    char menu[MAX_COMMAND_WORD] = {};
    const char* response = "bad";
    if (SV_Cmd_Argc() == 4)
    {
        // An answer carrying another server id is dropped without any notify.
        if (G_ArgInt(SV_Cmd_Argv(1)) != Dvar_GetInt("sv_serverId"))
            return;
        const char* menuWord = SV_Cmd_Argv(2);
        const int index = G_ArgInt(menuWord);
        // The cast turns a negative index into a huge one, so a single comparison rejects both
        // ends. An index from 0 to 31 is looked up in the config strings; for any other the word
        // itself is the menu name.
        if (static_cast<unsigned int>(index) < MAX_SCRIPT_MENUS)
            SV_GetConfigstring(CS_SCRIPT_MENUS + index, menu, sizeof(menu));
        else
            I_strncpyz(menu, menuWord, sizeof(menu));
        response = SV_Cmd_Argv(3);
    }
    // The scripts take the answer as a word of their own; one that could break out of a command or a
    // quoted word they build from it is not delivered.
    if (!G_IsPlainText(menu) || !G_IsPlainText(response))
        return;
    // Parameters are pushed last to first, so the script gets the menu and then the response. The
    // count given to Scr_Notify must match these two pushes.
    Scr_AddString(response, SV);
    Scr_AddString(menu, SV);
    // SL_GetString takes a reference on the name; Release gives it back when the function ends,
    // after the notify has used it.
    const unsigned int notify = SL_GetString("menuresponse", 0, SV);
    struct Release
    {
        unsigned int value;
        ~Release() { SL_RemoveRefToString(SV, value); }
    } release{notify};
    Scr_Notify(ent, static_cast<uint16_t>(notify), 2);
}

void Cmd_SetSoundLength_f()
{
    // A malformed report is the client's fault, not the level's: it is refused and the level goes on.
    const int argc = SV_Cmd_Argc();
    if (argc != 3)
    {
        Com_Printf(CON_CHANNEL_SERVER, "'sl' client command received with %i parameters instead of 3\n",
                   argc);
        return;
    }
    const int entnum = G_ArgInt(SV_Cmd_Argv(1));
    // The number comes from the client and indexes g_entities, so it is bounded first, with
    // negatives caught by the cast, and only then is the slot checked for being in use.
    if (static_cast<unsigned int>(entnum) >= MAX_GENTITIES || !g_entities[entnum].r.inuse)
    {
        Com_Printf(CON_CHANNEL_SERVER, "'sl' client command received with entnum %i\n", entnum);
        return;
    }
    const int msec = G_ArgInt(SV_Cmd_Argv(2));
    snd_wait_t& wait = g_entities[entnum].snd_wait;
    // Only a longer report counts, and duration and start time change together. With 500 stored, a
    // report of 800 replaces it and restarts the clock at level.time; a later 600 is ignored.
    if (wait.duration < msec)
    {
        wait.duration = msec;
        wait.basetime = level.time;
    }
}

void Cmd_GeomStreamDone_f()
{
    // The level's script handler is optional; with none set the report is dropped.
    if (!g_scr_data.levelnotify)
        return;
    Scr_AddString("geom_stream_done", SV);
    // Runs the handler with the one string pushed above. The returned thread handle must be freed,
    // or it would leak with each report.
    const unsigned short thread = Scr_ExecThread(SV, g_scr_data.levelnotify, 1);
    Scr_FreeThread(thread, SV);
}

bool G_IsCommand(const char* cmd, const char* name)
{
    // Ignores case, so "GIVE" and "give" are the same command.
    return !I_stricmp(cmd, name);
}
} // namespace

bool G_IsQuotable(const char* text)
{
    // Looser than G_IsPlainText: backslashes and semicolons may pass, which suits chat but not an
    // info string value.
    return Com_IsSafeName(text, COM_NAME_QUOTED);
}

int CheatsOk(gentity_s* ent)
{
    // Each refusal sends its own message, so callers just return and should ask once per command.
    // Cheats are tested before health, so a dead player with cheats off hears about the cheats.
    if (!sv_cheats->current.enabled)
    {
        G_SendGameMessage(ent, "GAME_CHEATSNOTENABLED");
        return 0;
    }
    if (ent->health <= 0)
    {
        G_SendGameMessage(ent, "GAME_MUSTBEALIVECOMMAND");
        return 0;
    }
    return 1;
}

const char* G_JoinArgs(char* line, int size, int start, int argc, const char* (*argv)(int))
{
    int len = 0;
    for (int i = start; i < argc; ++i)
    {
        const char* arg = argv(i);
        const int argLen = static_cast<int>(std::strlen(arg));
        const int blank = i > start ? 1 : 0;
        // One byte beyond the terminator stays free: with size 10, the line holds at most 8
        // characters. The first word that doesn't fit ends the join, even if a later one would
        // fit.
        if (len + blank + argLen >= size - 1)
            break;
        if (blank)
            line[len++] = ' ';
        std::memcpy(line + len, arg, static_cast<size_t>(argLen));
        len += argLen;
    }
    // Reached even when no word was copied, so a start at or past argc yields an empty string.
    // size must be at least 1.
    line[len] = 0;
    return line;
}

const char* ConcatArgs(int start)
{
    // Each call overwrites the earlier result, so a caller must finish with one before asking for
    // the next.
    static char line[MAX_COMMAND_WORD];
    return G_JoinArgs(line, sizeof(line), start, SV_Cmd_Argc(), SV_Cmd_Argv);
}

void G_setfog(int index, const char* fogstring)
{
    char info[MAX_INFO_STRING];
    SV_GetConfigstring(CS_FOGVARS, info, sizeof(info));
    // The index is the key, so settings under other indices stay. The text becomes an info value
    // unchecked here; a caller with client text must test it first, as Cmd_Fogswitch_f does.
    Info_SetValueForKey(info, va("%i", index), fogstring);
    SV_SetConfigstring(CS_FOGVARS, info);

    // Reset before parsing, so a text that is malformed or too thin leaves no opaque distance
    // instead of the previous fog's. The config string has been stored by then either way.
    level.fFogOpaqueDist = FLT_MAX;
    level.fFogOpaqueDistSqrd = FLT_MAX;
    float fogNear, fogFar, density, red, green, blue;
    int time;
    if (std::sscanf(fogstring, "%f %f %f %f %f %f %i", &fogNear, &fogFar, &density, &red, &green, &blue,
                    &time) != 7 ||
        !(density >= 1.0f))
        return;
    // The fog counts as opaque 82.8 percent of the way from near to far: near 100 and far 1100
    // give 928, stored with its square 861184. The square is tested too, since 1e20 is finite but
    // its square overflows a float.
    const float opaque = fogNear + 0.828f * (fogFar - fogNear);
    // A distance that is not a number would make every snapshot distance test fail.
    if (!std::isfinite(opaque) || !std::isfinite(opaque * opaque))
        return;
    level.fFogOpaqueDist = opaque;
    level.fFogOpaqueDistSqrd = opaque * opaque;
}

int G_IsPlaying(gentity_s* ent)
{
    return ent->client && ent->client->sess.sessionState == SESS_STATE_PLAYING;
}

void Cmd_Say_f(gentity_s* ent, int mode, int arg0)
{
    // With arg0 set, the command word itself is part of the message, so one word is enough;
    // without it a bare "say" is ignored.
    if (SV_Cmd_Argc() < 2 && !arg0)
        return;
    G_Say(ent, nullptr, mode, ConcatArgs(arg0 ? 0 : 1));
}

void G_Say(gentity_s* ent, gentity_s* target, int mode, const char* chatText)
{
    char name[64];
    // A copy is cleaned, because I_CleanStr edits its argument in place and the client's stored
    // name must stay as it is.
    I_strncpyz(name, ent->client->sess.cs.name, sizeof(name));
    I_CleanStr(name);
    // Both go between the double quotes of the chat command.
    if (!G_IsQuotable(name) || !G_IsQuotable(chatText))
        return;
    // The log gets the full chat text; the console and the clients get the copy cut to 149
    // characters below.
    G_LogPrintf("say;%d;%d;%s;%s\n", SV_GetGuid(ent->s.number), ent->s.number, name, chatText);
    const int color = '7';
    char text[150];
    I_strncpyz(text, chatText, sizeof(text));
    if (g_dedicated->current.integer)
        Com_Printf(CON_CHANNEL_SERVER, "%s%s\n", name, text);
    // Walks all the client slots, the speaker's included, and leaves it to G_SayTo to skip those
    // who should not receive the line.
    for (int j = 0; j < level.maxclients; ++j)
        G_SayTo(ent, &g_entities[j], mode, color, "", name, text);
}

void G_SayTo(gentity_s* ent, gentity_s* other, int mode, int color, const char* teamString,
             const char* cleanname, const char* message)
{
    if (!other->r.inuse || !other->client || other->client->sess.connected != CON_CONNECTED)
        return;
    // Unless g_deadChat is on, a speaker who isn't playing is heard only by others who aren't
    // playing.
    if (!g_deadChat->current.enabled && !G_IsPlaying(ent) && G_IsPlaying(other))
        return;
    const char* teamColor = "";
    const team_t team = ent->client->sess.cs.team;
    // The colour depends on the listener as well as the speaker, so the line is built anew for
    // each recipient. A speaker on neither team gets no team colour.
    if (team == TEAM_AXIS || team == TEAM_ALLIES)
        teamColor = other->client->sess.cs.team == team ? "^8" : "^9";
    char namePart[64];
    Com_sprintf(namePart, sizeof(namePart), "\x15%s%s", teamColor,
                G_IsPlaying(ent) ? "" : "(\x14GAME_DEAD\x15)");
    char prefix[128];
    Com_sprintf(prefix, sizeof(prefix), "%s%s%s: ", namePart, cleanname, "^7");
    SV_GameSendServerCommand(other->s.number, SV_CMD_CAN_IGNORE,
                             va("%c \"\x15%s^%c%s\"", 'h', prefix, color, message));
}

void ClientCommand(int clientNum)
{
    COM_TRACE_CALL();
    gentity_s* ent = &g_entities[clientNum];
    if (!ent->client)
        return;
    char cmd[MAX_COMMAND_WORD];
    // Copied into a local buffer so that the word stays intact while the handlers read arguments
    // of their own.
    SV_Cmd_ArgvBuffer(0, cmd, sizeof(cmd));
    if (!cmd[0])
        return;

    // Chat and the scoreboard come before the intermission test because they must keep working
    // then; the commands after that test are ignored until play resumes.
    if (G_IsCommand(cmd, "say"))
    {
        Cmd_Say_f(ent, 0, 0);
        return;
    }
    if (G_IsCommand(cmd, "score"))
    {
        Cmd_Score_f(ent);
        return;
    }
    if (ent->client->ps.pm_type == PM_INTERMISSION)
        return;

    if (G_IsCommand(cmd, "follownext"))
        Cmd_FollowCycle_f(ent, 1);
    else if (G_IsCommand(cmd, "followprev"))
        Cmd_FollowCycle_f(ent, -1);
    else if (G_IsCommand(cmd, "fogswitch"))
        Cmd_Fogswitch_f();
    else if (G_IsCommand(cmd, "mr"))
        Cmd_MenuResponse_f(ent);
    else if (G_IsCommand(cmd, "sl"))
        Cmd_SetSoundLength_f();
    else if (G_IsCommand(cmd, "give"))
        Cmd_Give_f(ent);
    else if (G_IsCommand(cmd, "take"))
        Cmd_Take_f(ent);
    else if (G_IsCommand(cmd, "god"))
    {
        // The cheat test sits inside the branch, so a refused player gets only that refusal and
        // not the unknown command reply too.
        if (CheatsOk(ent))
            G_ToggleFlag(ent, FL_GODMODE, "GAME_GODMODE_ON", "GAME_GODMODE_OFF");
    }
    else if (G_IsCommand(cmd, "demigod"))
    {
        if (CheatsOk(ent))
            G_ToggleFlag(ent, FL_DEMI_GODMODE, "GAME_DEMI_GODMODE_ON", "GAME_DEMI_GODMODE_OFF");
    }
    else if (G_IsCommand(cmd, "notarget"))
    {
        if (CheatsOk(ent))
            G_ToggleFlag(ent, FL_NOTARGET, "GAME_NOTARGETON", "GAME_NOTARGETOFF");
    }
    else if (G_IsCommand(cmd, "noclip"))
    {
        if (CheatsOk(ent))
            G_ToggleClient(ent, &ent->client->noclip, "GAME_NOCLIPON", "GAME_NOCLIPOFF");
    }
    else if (G_IsCommand(cmd, "ufo"))
    {
        if (CheatsOk(ent))
            G_ToggleClient(ent, &ent->client->ufo, "GAME_UFOON", "GAME_UFOOFF");
    }
    else if (G_IsCommand(cmd, "kill"))
        Cmd_Kill_f(ent);
    else if (G_IsCommand(cmd, "where"))
        Cmd_Where_f(ent);
    else if (G_IsCommand(cmd, "cameraInterrupt"))
    {
        // Cmd_InterruptCamera_f: nothing to interrupt.
    }
    else if (G_IsCommand(cmd, "setviewpos"))
        Cmd_SetViewpos_f(ent);
    else if (G_IsCommand(cmd, "jumptonode"))
        Cmd_JumpToNode_f(ent);
    // "ai" refused by the cheat test goes on through the later rows, so it also gets the unknown reply.
    else if (G_IsCommand(cmd, "ai") && CheatsOk(ent))
        Cmd_AI_f();
    else if (G_IsCommand(cmd, "echo"))
        Cmd_Echo_f();
    else if (G_IsCommand(cmd, "printentities"))
        G_PrintEntities();
    else if (G_IsCommand(cmd, "geomstreamdone"))
        Cmd_GeomStreamDone_f();
    else if (G_IsCommand(cmd, "dropweapon"))
        Cmd_DropWeapon_f(ent);
    else if (G_IsQuotable(cmd))
        G_SendGameMessage(ent, va("GAME_UNKNOWNCLIENTCOMMAND\x15%s", cmd));
}
