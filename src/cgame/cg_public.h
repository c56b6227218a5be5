// What the client calls of the client game: module start, its memory, start-up and shutdown, the frame.
#pragma once

enum DemoType : int;
enum CubemapShot : int;

void CG_StaticInit();
void CG_AllocateClientMemory(int maxLocalClients);
void CG_FreeClientMemory();
void CG_Init(int localClientNum, int serverMessageNum, int serverCommandSequence, int clientNum);
void CG_Shutdown(int localClientNum);
// 1 when the frame was built and handed to drawing, 0 when nothing may be drawn yet.
int CG_DrawActiveFrame(int localClientNum, int serverTime, DemoType demoType, CubemapShot cubemapShot,
                       int cubemapSize, int renderScreen);
