// The client game's 2-D pass and the hand-off of the frame's aiming values to the next user command.
#pragma once

struct cg_s;

// Queues every 2-D draw of the frame, in drawing order.
void CG_Draw2D(int localClientNum);
// Hands weapon, offhand, gun angles and extra buttons to the client loop and renders the scene.
void CG_DrawActive(int localClientNum);

// Owner-draw hooks of the menus.
void CG_UpdatePlayerNames(int localClientNum);

// A centred message of the local client; time is the client time it began at, 0 while there is none.
struct CenterPrint
{
    int time;
    char text[1024];
};
extern CenterPrint s_centerPrint[1];

// Pieces of the pass.
int CG_DrawFriendlyFire(const cg_s* cgameGlob);
void CG_DrawSafeArea(int localClientNum);
void CG_DrawFriendOverlay(int localClientNum);
void CG_DrawFadeInCinematic(int localClientNum);
void CG_DrawPaused(int localClientNum);
void DrawIntermission(int localClientNum);
void CG_DrawMiniConsole(int localClientNum);
void CG_DrawErrorMessages(int localClientNum);
