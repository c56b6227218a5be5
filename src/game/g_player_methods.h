// The script methods called on a player entity.
#pragma once

#include "script/scr_vm.h"

// The handler of the named player method, pointing pName at the table's own name; null when none.
void (*Player_GetMethod(const char** pName))(scr_entref_t);

// Methods whose subjects are built elsewhere in the server game (damage and revive, the HUD's
// menus and sounds, use, spawning and the client's settings).
void PlayerCmd_startCameraTween(scr_entref_t entref);
void PlayerCmd_buttonPressed(scr_entref_t entref);
void ScrCmd_IsLookingAt(scr_entref_t entref);
void PlayerCmd_SetViewmodel(scr_entref_t entref);
void PlayerCmd_HideViewmodel(scr_entref_t entref);
void PlayerCmd_OpenMenu(scr_entref_t entref);
void PlayerCmd_OpenMenuNoMouse(scr_entref_t entref);
void PlayerCmd_SetReverb(scr_entref_t entref);
void PlayerCmd_DeactivateReverb(scr_entref_t entref);
void PlayerCmd_SetChannelVolumes(scr_entref_t entref);
void PlayerCmd_DeactivateChannelVolumes(scr_entref_t entref);
void ScrCmd_PlayLocalSound(scr_entref_t entref);
void ScrCmd_StopLocalSound(scr_entref_t entref);
void PlayerCmd_SetClientDvar(scr_entref_t entref);
void PlayerCmd_SetClientDvars(scr_entref_t entref);
void PlayerCmd_ClientSysSetState(scr_entref_t entref);
void iclientprintln(scr_entref_t entref);
void iclientprintlnbold(scr_entref_t entref);
void PlayerCmd_BeginLocationSelection(scr_entref_t entref);
void PlayerCmd_WeaponLockFinalize(scr_entref_t entref);
void PlayerCmd_FinishPlayerDamage(scr_entref_t entref);
void PlayerCmd_RevivePlayer(scr_entref_t entref);
void PlayerCmd_StartRevive(scr_entref_t entref);
void PlayerCmd_StopRevive(scr_entref_t entref);
void PlayerCmd_WiiDebugPrint(scr_entref_t entref);

// The player check every method but the empty ones starts with: null after the script error.
struct gentity_s;
gentity_s* Player_Self(scr_entref_t entref);
