// Runs text as a config runs it through the binding commands ("bind", "bind2", "twistbind", "unbind",
// "unbind2", "unbindall", "bindlist", "bindaxis", "unbindallaxis"), then presses and releases every key
// so that the bound lines reach the command buffer, and reads the lookups of menus and scripts.
#include "client/cl_bindings.h"
#include "client/cl_console.h"
#include "client/client.h"
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "fuzz/fuzz_engine.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
void ResetBindings()
{
    static bool commandsAdded;
    if (!commandsAdded)
    {
        Fuzz_StartEngineOnce();
        Dvar_Shutdown();
        Cmd_Shutdown();
        Cmd_Init();
        Dvar_Init();
        CL_InitKeyCommands();
        CL_InitGamepadCommands();
        commandsAdded = true;
    }
    Cbuf_Init();
    cmd_wait = 0;
    CL_InitGamepadAxisBindings();
    playerKeys[0] = {};
    clientUIActives[0] = {};
    // In a level, so that presses run bindings rather than the console or menus.
    clientUIActives[0].connectionState = CA_ACTIVE;
    clientUIActives[0].active = true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ResetBindings();
    static std::string text; // storage kept between runs
    text.assign(reinterpret_cast<const char*>(data), size);
    try
    {
        ComErrorSite site;
        Cbuf_ExecuteBuffer(0, 0, text.c_str());
        for (int key = 0; key < 256; ++key)
        {
            CL_KeyEvent(0, key, 1, 100);
            CL_KeyEvent(0, key, 0, 120);
        }
        char names[2][128];
        CL_GetKeyBinding(0, "+attack", names, 0);
        CL_GetGamePadBinding(0, text.c_str(), names, 0);
        CL_GetCommandFromKey(0, text.c_str());
        for (int axis = 0; axis < GPAD_VIRTAXIS_COUNT; ++axis)
            CL_GamepadAxisValue(0, axis);
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    Cmd_ComErrorCleanup();
    Key_Shutdown();
    return 0;
}
