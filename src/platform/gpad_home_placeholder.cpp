// The controllers' home-button and rumble entry points, with the least behaviour until the controllers are
// built: no remote rumbles, and the home button is pressed only when a test says so.
#include "platform/wii_errors.h"

namespace
{
bool s_homeButtonPressed;
} // namespace

#ifdef BRANDVELL_TEST_HOOKS
void GPad_PressHomeButtonForTest();
void GPad_PressHomeButtonForTest()
{
    s_homeButtonPressed = true;
}
#endif

void GPad_StopRumbles(int port) {}

bool GPad_UpdateHomeButton()
{
    return s_homeButtonPressed;
}

void GPad_ClearHomeButton()
{
    s_homeButtonPressed = false;
}

void GPad_ShutdownAll() {}
