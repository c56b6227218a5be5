// Least behaviour of the player methods whose subjects are built elsewhere (camera tweens, keys, look-at,
// view models, menus, sound mixing and local sounds, client settings and system states, game messages,
// location selection, lock-on attack profiles, debug prints): each makes the player
// check and does nothing else.
#include "game/g_player_methods.h"

#define PLAYER_CHECK_ONLY(name)                                                                              \
    void name(scr_entref_t entref)                                                                           \
    {                                                                                                        \
        Player_Self(entref);                                                                                 \
    }

PLAYER_CHECK_ONLY(PlayerCmd_startCameraTween)
PLAYER_CHECK_ONLY(PlayerCmd_buttonPressed)
PLAYER_CHECK_ONLY(ScrCmd_IsLookingAt)
PLAYER_CHECK_ONLY(PlayerCmd_SetViewmodel)
PLAYER_CHECK_ONLY(PlayerCmd_HideViewmodel)
PLAYER_CHECK_ONLY(PlayerCmd_OpenMenu)
PLAYER_CHECK_ONLY(PlayerCmd_OpenMenuNoMouse)
PLAYER_CHECK_ONLY(PlayerCmd_SetReverb)
PLAYER_CHECK_ONLY(PlayerCmd_DeactivateReverb)
PLAYER_CHECK_ONLY(PlayerCmd_SetChannelVolumes)
PLAYER_CHECK_ONLY(PlayerCmd_DeactivateChannelVolumes)
PLAYER_CHECK_ONLY(ScrCmd_PlayLocalSound)
PLAYER_CHECK_ONLY(ScrCmd_StopLocalSound)
PLAYER_CHECK_ONLY(PlayerCmd_SetClientDvar)
PLAYER_CHECK_ONLY(PlayerCmd_SetClientDvars)
PLAYER_CHECK_ONLY(PlayerCmd_ClientSysSetState)
PLAYER_CHECK_ONLY(iclientprintln)
PLAYER_CHECK_ONLY(iclientprintlnbold)
PLAYER_CHECK_ONLY(PlayerCmd_BeginLocationSelection)
PLAYER_CHECK_ONLY(PlayerCmd_WeaponLockFinalize)

void PlayerCmd_WiiDebugPrint(scr_entref_t entref) {}
