// Player placement: the map's spawn points settled on the floor, occupied spots, teleporting the player,
// its view angles within the prone limits, its eye position, and the level reload after its death.
#include "game/g_client.h"

#include "bgame/bg_dvars.h"
#include "bgame/bg_public.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "collision/cm_world.h"
#include "collision/collision.h"
#include "core/call_trace.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_shared.h"
#include "game/g_dobj.h"
#include "game/g_dvars.h"
#include "game/g_entity.h"
#include "game/g_spawn_funcs.h"
#include "game/g_trace.h"
#include "platform/sys_services.h"
#include "script/scr_stringlist.h"
#include "server/sv_game.h"

#include <cmath>
#include <cstring>

namespace
{
// Puts spawn points and players in their places and works out where a player looks from.
// G_SetupSpawnPoint only sets a handler and a think time, and G_FinishSetupSpawnPoint does the
// traces that put the point on the floor. SetClientOrigin and SetClientViewAngle change the player
// state and the entity together, so that the two agree. respawn starts the level reload and uses
// g_reloading to do so only once.
constexpr int SPAWN_POINT_SETTLE_MS = 132;
constexpr int MASK_TELEFRAG = 0x200C000;

// Brings an angle into the range from -180 up to but not including 180: 270 becomes -90, and 180
// becomes -180.
float AngleNormalize180(float angle)
{
    return angle - 360.0f * floorf(angle / 360.0f + 0.5f);
}

// Texts a server command carries must stay one argument: quoted, and refused (sent empty) when they
// hold a quote or a control character that would end or split it.
const char* G_QuotableText(const char* text)
{
    for (const char* p = text; *p; ++p)
        if (*p == '"' || static_cast<unsigned char>(*p) < ' ')
            return "";
    return text;
}

unsigned int G_TagPlayer()
{
    return SL_FindString("tag_player", SCRIPTINSTANCE_SERVER);
}
} // namespace

void SP_info_player_start(gentity_s* ent)
{
    const unsigned int name = SL_GetString("info_player_deathmatch", 0, SCRIPTINSTANCE_SERVER);
    Scr_SetString(&ent->classname, name, SCRIPTINSTANCE_SERVER);
    // The reference from SL_GetString was needed only until classname had been set.
    SL_RemoveRefToString(SCRIPTINSTANCE_SERVER, name);
    G_SetupSpawnPoint(ent);
}

void SP_info_player_respawn(gentity_s* ent)
{
    G_SetupSpawnPoint(ent);
}

// Delays the settling by 132 ms of level time instead of tracing during the spawn call itself.
void G_SetupSpawnPoint(gentity_s* ent)
{
    ent->handler = EH_SPAWN_POINT;
    ent->nextthink = level.time + SPAWN_POINT_SETTLE_MS;
}

// Moves the point up as far as there is room, then down to the floor, and then tests whether a
// player fits there.
void G_FinishSetupSpawnPoint(gentity_s* ent)
{
    const int number = ent->s.number;
    float start[3];
    std::memcpy(start, ent->r.currentOrigin, sizeof(start));

    trace_t tr;
    float end[3] = {start[0], start[1], start[2] + 128.0f};
    G_TraceCapsule(&tr, start, playerMins, playerMaxs, end, number, MASK_PLAYERSOLID, nullptr, 0);
    float top[3];
    for (int i = 0; i < 3; ++i)
        top[i] = start[i] + tr.fraction * (end[i] - start[i]);

    // The way down starts at the height reached. If a ceiling stops the rise after 64 of its 128
    // units, the search ends 192 units below the start; with a free rise it ends 128 below.
    float down[3] = {top[0], top[1], top[2] - 256.0f};
    G_TraceCapsule(&tr, top, playerMins, playerMaxs, down, number, MASK_PLAYERSOLID, nullptr, 0);
    const int ground = Trace_GetEntityHitId(&tr) & 0xFFFF;
    ent->s.groundEntityNum = ground;
    // If no ground was hit there is no entity to mark, and the point ends up at the bottom of the
    // downward trace.
    if (ground != ENTITYNUM_NONE)
        g_entities[ground].flags |= FL_GROUND_ENT;
    float landing[3];
    for (int i = 0; i < 3; ++i)
        landing[i] = top[i] + tr.fraction * (down[i] - top[i]);

    // A trace without length tests only whether the player's capsule is stuck at the landing
    // place. The warning gives the point's first position, where it stands in the map, and the
    // point is still moved.
    G_TraceCapsule(&tr, landing, playerMins, playerMaxs, landing, number, MASK_PLAYERSOLID, nullptr, 0);
    if (tr.allsolid)
        Com_Printf(CON_CHANNEL_SERVER, "WARNING: Spawn point entity %i is in solid at (%i, %i, %i)\n", number,
                   static_cast<int>(start[0]), static_cast<int>(start[1]), static_cast<int>(start[2]));
    G_SetOrigin(ent, landing);
}

// Returns 1 if a player's box at the spot would touch a client whose pm_type is below 8 or an
// actor with health left. Other entities in the box don't make the spot occupied.
int SpotWouldTelefrag(gentity_s* spot)
{
    float mins[3], maxs[3];
    for (int i = 0; i < 3; ++i)
    {
        mins[i] = spot->r.currentOrigin[i] + playerMins[i];
        maxs[i] = spot->r.currentOrigin[i] + playerMaxs[i];
    }
    int touch[CM_SV_ENTITY_COUNT];
    const int count = CM_AreaEntities(mins, maxs, touch, CM_SV_ENTITY_COUNT, MASK_TELEFRAG);
    for (int i = 0; i < count; ++i)
    {
        const gentity_s* hit = &g_entities[touch[i]];
        if (hit->client && hit->client->ps.pm_type < 8)
            return 1;
        if (hit->actor && hit->health > 0)
            return 1;
    }
    return 0;
}

// Sets the player one unit above the given origin: a height of 64 becomes 65.
void SetClientOrigin(gentity_s* ent, const float* origin)
{
    playerState_s* ps = &ent->client->ps;
    ps->origin[0] = origin[0];
    ps->origin[1] = origin[1];
    ps->origin[2] = origin[2] + 1.0f;
    // The teleport bit: clients do not blend the jump.
    ps->eFlags ^= 0x2;
    // This runs after the origin and the teleport bit are set, so that the entity state receives
    // both. The entity's current origin is then taken from the player state and includes the extra
    // unit.
    BG_PlayerStateToEntityState(ps, &ent->s, 1, 1);
    std::memcpy(ent->r.currentOrigin, ps->origin, sizeof(ent->r.currentOrigin));
}

// Stores the difference between the view and the angles in the last command, so that command plus
// delta gives the view. Command angles are 16-bit, with 65536 for a full turn: at a view yaw of
// 90, a command yaw of 32768 is 180 degrees and the delta becomes -90.
void InitClientDeltaAngles(gclient_s* client)
{
    for (int i = 0; i < 3; ++i)
    {
        const float d = client->ps.viewangles[i] -
                        static_cast<float>(client->sess.cmd.angles[i] & 0xFFFF) * (360.0f / 65536.0f);
        client->ps.delta_angles[i] = AngleNormalize180(d);
    }
}

// Turns the player to the given angles after limiting them to what a prone body allows, and writes
// them to both the entity and the player state.
void SetClientViewAngle(gentity_s* ent, const float* angle)
{
    gclient_s* client = ent->client;
    playerState_s* ps = &client->ps;
    float view[3] = {angle[0], angle[1], angle[2]};
    // The limits don't apply when one of the 0x300 bits is set, the same bits the script field
    // "usingturret" reads.
    if ((ps->pm_flags & 0x1) && !(ps->eFlags & 0x300))
    {
        const float cap = bg_prone_yawcap->current.value;
        // The difference is taken the short way around the circle. With a prone direction of 10, a
        // cap of 50 and a wanted yaw of 80 it is -70, so the yaw is held at 60.
        const float dYaw = AngleDelta(ps->proneDirection, view[YAW]);
        if (dYaw > cap)
            view[YAW] = ps->proneDirection - cap;
        else if (dYaw < -cap)
            view[YAW] = ps->proneDirection + cap;
        view[YAW] = AngleNormalize360(view[YAW]);

        const float dPitch = AngleDelta(ps->proneTorsoPitch, view[PITCH]);
        if (dPitch > 45.0f)
            view[PITCH] = ps->proneTorsoPitch - 45.0f;
        else if (dPitch < -45.0f)
            view[PITCH] = ps->proneTorsoPitch + 45.0f;
        view[PITCH] = AngleNormalize180(view[PITCH]);
    }
    std::memcpy(ent->r.currentAngles, view, sizeof(view));
    std::memcpy(ps->viewangles, view, sizeof(view));
    // This must come last, because it works from the view angles just stored in the player state.
    InitClientDeltaAngles(client);
}

// Finds the eye position in one of three ways: at the player tag of the entity the view is locked
// to, from a vehicle's player tag for vehicle position 0, or from the player's own origin.
void G_GetPlayerViewOrigin(const playerState_s* ps, float* origin)
{
    if (ps->eFlags & 0x300)
    {
        G_DObjGetWorldTagPos_CheckTagExists(&g_entities[ps->viewlocked_entNum], G_TagPlayer(), origin);
        return;
    }
    if ((ps->eFlags & 0x4000) && ps->vehiclePos == 0)
    {
        const gentity_s* vehicle = &g_entities[ps->viewlocked_entNum];
        float tag[4][3];
        // The tag matrix is needed for the rest of this branch, so a vehicle without the tag drops
        // the game with an error.
        if (!G_DObjGetWorldTagMatrix(vehicle, G_TagPlayer(), tag))
            Com_Error(ERR_DROP, "\x15G_GetPlayerViewOrigin: Couldn't find [tag_player] on vehicle\n");
        float offset[3] = {0.0f, 0.0f, 0.0f};
        if (vehicle->s.weapon)
            BG_CalcVehicleTurretWeaponPosOffset(ps->fWeaponPosFrac, BG_GetWeaponDef(vehicle->s.weapon),
                                                offset);
        float forward[3];
        AngleVectors(ps->viewangles, forward, nullptr, nullptr);
        // tag[3] is the tag's position and the rows before it are its axes. The eye height follows
        // the vehicle's up axis, while the first part of the weapon offset follows the player's
        // view direction.
        for (int i = 0; i < 3; ++i)
            origin[i] = tag[3][i] + ps->viewHeightCurrent * tag[2][i] + offset[0] * forward[i] +
                        offset[1] * tag[1][i] + offset[2] * tag[2][i];
        return;
    }
    origin[0] = ps->origin[0];
    origin[1] = ps->origin[1];
    origin[2] = ps->origin[2] + ps->viewHeightCurrent;
    // Leaning shifts the eye relative to the view yaw, so it is applied after the eye height.
    AddLeanToPosition(origin, ps->viewangles[YAW], ps->leanf, 16.0f, 20.0f);
}

void G_GetPlayerViewDirection(const gentity_s* ent, float* forward, float* right, float* up)
{
    BG_GetPlayerViewDirection(&ent->client->ps, forward, right, up);
}

void respawn(gentity_s* ent)
{
    COM_TRACE_CALL();
    // The player may ask for a respawn again while the reload is pending; without this test each
    // call would push the reload time back and repeat the commands.
    if (g_reloading->current.integer)
        return;
    Dvar_SetInt(g_reloading, 1);
    const int delay = g_deathDelay->current.integer;
    // The reload is timed by the system clock and not by level time: a delay of 2000 puts it 3000
    // ms from now.
    level.absoluteReloadDelayTime = Sys_Milliseconds() + delay + 1000;
    SV_GameSendServerCommand(-1, SV_CMD_RELIABLE, va("%c 0 %i", 'q', delay));
    SV_GameSendServerCommand(-1, SV_CMD_RELIABLE, va("%c 0 0 0 0", 'A'));
    SV_GameSendServerCommand(-1, SV_CMD_RELIABLE, va("%c %i %f %f", 'X', delay, 1.0, 0.1));
    SV_GameSendServerCommand(-1, SV_CMD_RELIABLE, va("%c 0 0", '4'));
    SV_GameSendServerCommand(-1, SV_CMD_RELIABLE, va("%c 0", '0'));
    // Without the variable no quote command is sent. A text that G_QuotableText refuses still goes
    // out, as an empty quoted argument.
    if (const dvar_s* quote = Dvar_FindVar("ui_deadquote"))
        SV_GameSendServerCommand(-1, SV_CMD_RELIABLE,
                                 va("%c 1 \"%s\" ", 'Y', G_QuotableText(quote->current.string)));
}
