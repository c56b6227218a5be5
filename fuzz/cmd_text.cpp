// Feeds arbitrary text to the command buffer (or straight to execution) and the tokenizer, with a harmless
// set of commands and dvars.
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "fuzz/fuzz_engine.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
int g_argTotal;

void CountArgs()
{
    for (int i = 0; i < Cmd_Argc(); ++i)
        g_argTotal += static_cast<int>(Cmd_Argv(i)[0]);
}

cmd_function_s g_countCmd;
cmd_function_s g_serverTextCmd;
const char* g_modes[] = {"off", "on", "auto", nullptr};

void ResetCommandSystem()
{
    // No command text adds or removes commands: the lists are made once (a lookup may move a command to
    // the front of its list, which changes nothing a run can tell).
    static bool commandsAdded;
    if (!commandsAdded)
    {
        Fuzz_StartEngineOnce();
        Dvar_Shutdown();
        Cmd_Shutdown();
        Cmd_Init();
        Dvar_Init();
        Cmd_AddCommandInternal("count", CountArgs, &g_countCmd);
        Cmd_AddCommandInternal("svcount", Cbuf_AddServerText_f, &g_serverTextCmd);
        commandsAdded = true;
    }
    Fuzz_ResetRegistry(
        []
        {
            Dvar_RegisterInt("f_int", 3, -5, 5, DVAR_ARCHIVE, "");
            Dvar_RegisterFloat("f_float", 0.5f, 0.0f, 1.0f, DVAR_LATCH, "");
            Dvar_RegisterEnum("f_mode", g_modes, 1, DVAR_COMMON_ARCHIVE, "");
            Dvar_RegisterString("f_text", "count a b", DVAR_SAVED, "");
            Dvar_RegisterColor("f_color", 1.0f, 0.5f, 0.0f, 1.0f, DVAR_CHEAT, "");
            Dvar_RegisterVec3("f_vec", 0.0f, 1.0f, 2.0f, -10.0f, 10.0f, DVAR_ROM, "");
            Dvar_RegisterBool("f_bool", true, DVAR_INIT, "");
        });
    Cbuf_Init();
    cmd_wait = 0;
}

void IgnoreLine(const char* line, void* userData) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ResetCommandSystem();
    static std::string text; // storage kept between runs
    text.assign(reinterpret_cast<const char*>(data), size);
    try
    {
        ComErrorSite site;
        // One way in per input, picked by the first byte (which stays part of the text): running every
        // text through both the direct and the buffered execution doubled a run for no new paths.
        if (size && (data[0] & 1))
            Cbuf_ExecuteBuffer(0, 0, text.c_str());
        else
        {
            Cbuf_AddText(0, text.c_str());
            Cbuf_AddText(0, "\n");
            for (int i = 0; i < 4; ++i)
                Cbuf_Execute(0, 0);
        }
        Cmd_TokenizeStringWithLimit(text.c_str(), 3);
        Cmd_EndTokenizedString();
        Dvar_ForEachConfigLine(DvarConfigText(size ? (data[0] >> 1) & 3 : 0), IgnoreLine, nullptr);
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    Cmd_ComErrorCleanup();
    return 0;
}
