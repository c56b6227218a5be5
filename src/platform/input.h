// Input frame and events: the client's input entry points, and the release of every mapped button.
#pragma once

#include <cstdint>

struct ButtonToCodeMap_t
{
    uint32_t padButton;
    int code;
};

constexpr float MIN_FRAME_STEP = 15.0f;

extern const ButtonToCodeMap_t buttonList[14];

void IN_Init();
// Whether the pads have been started (the home-button menu polls them only then).
bool IN_GamepadsStarted();
void IN_Shutdown();
void IN_Frame();
void IN_StartupGamepads();
void IN_GamepadsMove();
void IN_ShowSystemCursor(int show);
void Wii_ReleaseAllKeys();

#ifdef BRANDVELL_TEST_HOOKS
void IN_ResetForTest();
#endif
