// What the player's server frame asks of the rest of the server game, with the least behaviour until
// each is built: the use code does nothing, the weapon code fires nothing (each firing
// entry leaves its call in the call trace).
#include "game/g_client_services.h"

#include "core/call_trace.h"
#include "game/g_client.h"
#include "game/g_entity.h"

void Player_UpdateActivate(gentity_s* ent) {}
void Player_UpdateActivate_Buddy(gentity_s* ent) {}
void Update_BuddyServerAngles(gentity_s* ent) {}
void Player_UpdateLookAtEntity(gentity_s* ent) {}
void Player_UpdateLookAtEntity_Buddy(gentity_s* ent) {}
void Player_UpdateCursorHints(gentity_s* ent) {}
void Player_UpdateCursorHints_Buddy(gentity_s* ent) {}

void FireWeapon(gentity_s* ent, int time)
{
    COM_TRACE_CALL();
}

void FireWeapon_Buddy(gentity_s* ent, int time)
{
    COM_TRACE_CALL();
}

void FireWeaponMelee(gentity_s* ent, int time)
{
    COM_TRACE_CALL();
}

void DeployWeapon(gentity_s* ent, int time, float angle)
{
    COM_TRACE_CALL();
}

void BreakDownWeapon(gentity_s* ent, int time)
{
    COM_TRACE_CALL();
}

void G_UseOffHand(gentity_s* ent)
{
    COM_TRACE_CALL();
}
