// The split-screen viewports of the local clients, as the game switches them.
#pragma once

// Moves the local client's viewport into (or out of) the shared screen over time ms.
void CL_Viewport(int localClientNum, bool fullScreen, int time);
void CL_ViewportLockStack();
void CL_ViewportUnlockStack();
// The number of local clients that are active.
int CL_GetLocalClientActiveCount();
