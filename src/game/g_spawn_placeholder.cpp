// Least behaviour of the spawn functions and entity services that spawning reaches, until their own code
// is built: an entity of these classes (spawn points) and an item stay as the spawner made them, in use
// with their map fields parsed; a weapon name gives only a weapon already registered (none is
// registered by name here); the player is moved and turned without the prone limits.
#include "game/g_spawn_funcs.h"

#include "bgame/bg_weapons_def.h"

#include <cmath>

void SP_info_player_start(gentity_s* ent) {}

void SP_info_player_respawn(gentity_s* ent) {}


void G_SpawnItem(gentity_s* ent, const gitem_s* item) {}

unsigned int G_GetWeaponIndexForName(const char* name)
{
    return BG_FindWeaponIndexForName(name);
}

void SetClientOrigin(gentity_s* ent, const float* origin)
{
    playerState_s* ps = &ent->client->ps;
    ps->origin[0] = origin[0];
    ps->origin[1] = origin[1];
    ps->origin[2] = origin[2] + 1.0f;
    // The teleport bit: clients do not blend the jump.
    ps->eFlags ^= 0x2;
    BG_PlayerStateToEntityState(ps, &ent->s, 1, 1);
    for (int i = 0; i < 3; ++i)
        ent->r.currentOrigin[i] = ps->origin[i];
}

void SetClientViewAngle(gentity_s* ent, const float* angle)
{
    gclient_s* client = ent->client;
    for (int i = 0; i < 3; ++i)
    {
        ent->r.currentAngles[i] = angle[i];
        client->ps.viewangles[i] = angle[i];
        // The command angles plus the delta give the view from now on.
        const float d =
            angle[i] - static_cast<float>(client->sess.cmd.angles[i] & 0xFFFF) * (360.0f / 65536.0f);
        client->ps.delta_angles[i] = d - 360.0f * floorf(d / 360.0f + 0.5f);
    }
}
