// The script methods called on a player entity.
#pragma once

#include "script/scr_vm.h"

// The handler of the named player method, pointing pName at the table's own name; null when none.
void (*Player_GetMethod(const char** pName))(scr_entref_t);
// The table's rows in their order (null past the end).
int Player_GetMethodCount();
const char* Player_GetMethodName(int index);

// Methods whose subjects are built elsewhere in the server game (damage and revive).
void PlayerCmd_FinishPlayerDamage(scr_entref_t entref);
void PlayerCmd_RevivePlayer(scr_entref_t entref);
void PlayerCmd_StartRevive(scr_entref_t entref);
void PlayerCmd_StopRevive(scr_entref_t entref);

// The player check every method but the empty ones starts with: null after the script error.
struct gentity_s;
gentity_s* Player_Self(scr_entref_t entref);
