// The split-screen viewports of the local clients, as the game switches them.
#pragma once

// The stack of local clients that asked for a full-screen view, oldest first; entries below the lock
// (-1 when unlocked) are held.
constexpr int FULLSCREEN_STACK_SIZE = 8;
extern int gActiveFullscreenClientStack[FULLSCREEN_STACK_SIZE];
extern int gActiveFullscreenClientStackCount;
extern int gActiveFullscreenClientStackLock;

// Empties and unlocks the stack.
void CL_ViewportInitialize();
// Moves the local client's viewport into (or out of) the shared screen over time ms.
void CL_Viewport(int localClientNum, bool fullScreen, int time);
void CL_ViewportLockStack();
void CL_ViewportUnlockStack();
void CL_Viewport_FullScreen_f();
void CL_Viewport_SplitScreen_f();
// The number of local clients that are active.
int CL_GetLocalClientActiveCount();
