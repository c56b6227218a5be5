// What the client calls of the client game: module start, its memory, start-up and shutdown, the frame.
#pragma once

enum DemoType : int
{
    DEMO_TYPE_NONE = 0,
    DEMO_TYPE_CLIENT = 1,
    DEMO_TYPE_SERVER = 2,
};

enum CubemapShot : int
{
    CUBEMAPSHOT_NONE = 0,
    CUBEMAPSHOT_RIGHT = 1,
    CUBEMAPSHOT_LEFT = 2,
    CUBEMAPSHOT_BACK = 3,
    CUBEMAPSHOT_FRONT = 4,
    CUBEMAPSHOT_UP = 5,
    CUBEMAPSHOT_DOWN = 6,
    CUBEMAPSHOT_COUNT = 7,
};

void CG_StaticInit();
void CG_AllocateClientMemory(int maxLocalClients);
void CG_FreeClientMemory();
void CG_Init(int localClientNum, int serverMessageNum, int serverCommandSequence, int clientNum);
void CG_Shutdown(int localClientNum);
#ifdef BRANDVELL_TEST_HOOKS
// A test's fresh engine forgets the renderer's world, so the next level start loads it again.
void CG_ResetForTest();
#endif
// 1 when the frame was built and handed to drawing, 0 when nothing may be drawn yet.
int CG_DrawActiveFrame(int localClientNum, int serverTime, DemoType demoType, CubemapShot cubemapShot,
                       int cubemapSize, int renderScreen);
