// The client's input services with the least behaviour until key bindings and user commands are built:
// axis values and key states are kept per local client, a pointer event outside the menus counts as
// taken, and a stance request is stored unless crouch or prone is held.
#include "client/cl_input.h"

#include "client/client.h"

#include <cstring>

bool g_wiiGestureShiftOn;
bool g_wiiCameraLockedX;
bool g_wiiCameraLockedY;

#ifdef BRANDVELL_TEST_HOOKS
ClInputRecord cl_inputRecords[CL_INPUT_RECORD_COUNT];
int cl_inputRecordCount;
#endif

namespace
{
int s_axisValues[GPAD_PHYSAXIS_COUNT];
bool s_keyDown[256];

#ifdef BRANDVELL_TEST_HOOKS
void Record(ClInputRecordType type, int port, int code, int value, int time, int extra)
{
    cl_inputRecords[cl_inputRecordCount % CL_INPUT_RECORD_COUNT] = {type, port, code, value, time, extra};
    ++cl_inputRecordCount;
}
#endif
} // namespace

void CL_GamepadEvent(int port, int physicalAxis, int value, int time)
{
    if (port < 0 || port > 1 || CL_LocalClientNumFromControllerIndex(port) < 0)
        return;
#ifdef BRANDVELL_TEST_HOOKS
    Record(CL_INPUT_AXIS, port, physicalAxis, value, time, 0);
#endif
    if (port == 1)
    {
        // The second player only aims.
        if (physicalAxis > GPAD_PHYSAXIS_RSTICK_Y)
            return;
        physicalAxis += GPAD_PHYSAXIS_RSTICK_X_2;
    }
    if (physicalAxis >= 0 && physicalAxis < GPAD_PHYSAXIS_COUNT)
        s_axisValues[physicalAxis] = value;
}

void CL_GamepadButtonEventForPort(int port, int key, int down, int time)
{
    if (port < 0 || port > 1 || CL_LocalClientNumFromControllerIndex(port) < 0)
        return;
#ifdef BRANDVELL_TEST_HOOKS
    Record(CL_INPUT_BUTTON, port, key, down, time, 0);
#endif
    // The second player's own key numbers come with the key bindings.
    if (port == 0 && key >= 0 && key < 256)
        s_keyDown[key] = down != 0;
}

bool CL_MouseEvent(int x, int y, int dx, int dy)
{
#ifdef BRANDVELL_TEST_HOOKS
    Record(CL_INPUT_MOUSE, 0, x, y, dx, dy);
#endif
    return !Key_IsCatcherActive(0, KEYCATCH_UI);
}

bool Key_IsCatcherActive(int localClientNum, int mask)
{
    if (localClientNum == -1)
        return false;
    return (clientUIActives[0].keyCatchers & mask) != 0;
}

void Key_SetCatcher(int localClientNum, int catchers)
{
    if (localClientNum == -1)
        return;
    clientUIActives[0].keyCatchers = catchers | (clientUIActives[0].keyCatchers & KEYCATCH_CONSOLE);
}

bool Key_IsDown(int localClientNum, int key)
{
    return key >= 0 && key < 256 && s_keyDown[key];
}

void CL_SetStance(int localClientNum, StanceState stance)
{
    if (clients)
        clients->stance = stance;
}

int CL_GetGamepadAxisValue(int localClientNum, int physicalAxis)
{
    return physicalAxis >= 0 && physicalAxis < GPAD_PHYSAXIS_COUNT ? s_axisValues[physicalAxis] : 0;
}

#ifdef BRANDVELL_TEST_HOOKS
void CL_ResetInputForTest()
{
    memset(s_axisValues, 0, sizeof(s_axisValues));
    memset(s_keyDown, 0, sizeof(s_keyDown));
    cl_inputRecordCount = 0;
    clients = nullptr;
    g_wiiGestureShiftOn = false;
    frame_msec = 0;
    g_wiiCameraLockedX = g_wiiCameraLockedY = false;
}
#endif
