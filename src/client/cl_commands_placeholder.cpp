// The console commands of the screen update, the UI glue and the menus that start-up registers, with
// the least behaviour until those are built: accepting input from all controllers maps both ports to
// local client 0 and activates it; every other command does nothing.
#include "client/cl_main.h"

void CL_Configstrings_f() {}
void CL_Clientinfo_f() {}
void CL_PlayCinematic_f() {}
void CL_PlayUnskippableCinematic_f() {}
void CL_PlayUICinematic_f() {}
void CL_PlayLogo_f() {}
void CL_LocalServers_f() {}
void CL_Pause_f() {}
void CL_Setenv_f() {}
void CL_ToggleMenu_f() {}
void UI_OpenMenu_f() {}
void UI_CloseMenu_f() {}
void CL_Viewport_FullScreen_f() {}
void CL_Viewport_SplitScreen_f() {}
void CL_SelectStringTableEntryInDvar_f() {}
void CL_WII_DisableSplitscreenControls() {}
void CL_WII_EnableSplitscreenControls() {}
void CL_UpdateGamerProfile() {}
void CL_UpdateDvarsFromProfile() {}
void CL_StopControllerRumbles() {}
void CL_AcceptInputFromActiveControl() {}

void CL_AcceptInputFromAllControls()
{
    CL_ResetClientPortMap();
    CL_MapControllerIndexToLocalClient(0, 0);
    CL_MapControllerIndexToLocalClient(1, 0);
    CL_SetLocalClientActive(0, true);
}

void CL_EnableSpecialInput() {}
void CL_DisableSpecialInput() {}
