// The animation steps the move and the shared registration call, with the least behaviour until the
// player animation script is built: there are no conditions to update, no events to play, no variables to
// register and no keyword table to take the weapon type names.
#include "bgame/bg_local.h"
#include "bgame/bg_weapons_def.h"

void BG_AnimUpdatePlayerStateConditions(pmove_t* pm) {}

void VehAnim_RegisterDvars() {}

void BG_InitWeaponString(int index, const char* name) {}

int BG_AnimScriptEvent(playerState_s* ps, scriptAnimEventTypes_t event, int isContinue, int force)
{
    return -1;
}

void BG_SetConditionBit(int client, int condition, int bit) {}

void BG_SetConditionValue(int client, int condition, unsigned long long value) {}

int BG_PlayAnim(playerState_s* ps, int animNum, animBodyPart_t bodyPart, int forceDuration, int setTimer,
                int isContinue, int force)
{
    return -1;
}

int BG_AnimScriptAnimation(playerState_s* ps, aistateEnum_t state, scriptAnimMoveTypes_t movetype, int force)
{
    return -1;
}
