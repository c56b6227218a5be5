// Feeds key presses and typed characters into the console line, its history and completion, and the chat
// line, over a few commands and variables, drawing the console between events.
#include "fuzz/console_fuzz_support.h"

#include <cstddef>
#include <cstdint>

namespace
{
void Nothing() {}

cmd_function_s g_cmds[3];
// "medium" is also the start of "mediumhigh", so a value can be complete and still have a longer
// match. The null ends the list.
const char* g_qualities[] = {"low", "medium", "mediumhigh", "high", nullptr};

void RegisterNames()
{
    // "fzp" fits two commands and "fzs" one, while "fzplay" is both a whole name and a prefix.
    Cmd_AddCommandInternal("fzplay", Nothing, &g_cmds[0]);
    Cmd_AddCommandInternal("fzplaylist", Nothing, &g_cmds[1]);
    Cmd_AddCommandInternal("fzstop", Nothing, &g_cmds[2]);
    // Thirty names share one prefix, and "fzmany1" also begins "fzmany10" to "fzmany19".
    for (int i = 0; i < 30; ++i)
        Dvar_RegisterBool(va("fzmany%d", i), false, 0, "");
    Dvar_RegisterEnum("fzquality", g_qualities, 1, 0, "Picture quality");
    Dvar_RegisterInt("fzlatched", 3, 0, 10, DVAR_LATCH, "A latched\nnumber");
}

const int g_holdKeys[] = {K_CTRL, K_SHIFT, K_ALT};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz_StartConsoleOnce(RegisterNames);
    Fuzz_ResetConsole();
    Cbuf_Init();
    Field_Clear(&g_consoleField);
    for (field_t& line : historyEditLines)
        Field_Clear(&line);
    nextHistoryLine = historyLine = 0;
    // The chat line lives in here too, so this empties it along with the key state.
    playerKeys[0] = {};
    Con_CancelAutoComplete();
    // An input may end with operation 4 still holding a modifier, which must not carry into the
    // next run.
    for (int key : g_holdKeys)
        CL_GamepadButtonEventForPort(0, key, 0, 0);
    Console_Key(0, K_SHIFT);
    Dvar_SetBoolByName("con_matchPrefixOnly", size && (data[0] & 1));
    clientUIActives[0].keyCatchers = KEYCATCH_CONSOLE;
    cls.uiStarted = size > 1 && (data[1] & 1);

    // Each event is an operation byte and, for keys and characters, the byte after it.
    for (size_t pos = 2; pos < size; ++pos)
    {
        // The top three bits pick the operation. For example, 0x85 gives 4, then 133 % 3 picks
        // K_SHIFT and bit 2 presses it.
        const int op = data[pos] >> 5;
        // An operation in the last byte gets 0 instead of reading past the input.
        const int arg = pos + 1 < size ? data[pos + 1] : 0;
        switch (op)
        {
        case 0:
        case 1:
            CL_ConsoleCharEvent(0, arg);
            // Steps over the argument; operations 4, 5 and 7 take none, so their next byte is a
            // new operation.
            ++pos;
            break;
        case 2:
        case 3:
            Console_Key(0, arg);
            ++pos;
            break;
        case 4:
            CL_GamepadButtonEventForPort(0, g_holdKeys[data[pos] % 3], (data[pos] >> 2) & 1, 0);
            break;
        case 5:
            Con_DrawInput(0);
            break;
        case 6:
            if (data[pos] & 1)
                Message_Key(0, arg);
            else
                Field_CharEvent(0, &scrPlaceView[0], &playerKeys[0].chatField, arg);
            ++pos;
            break;
        default:
            // 0xE1 clears, 0xE3 opens public chat and 0xE0 draws.
            if (data[pos] & 1)
                Cmd_ExecuteSingleCommand(0, 0, data[pos] & 2 ? "chatmodepublic" : "clear");
            else
                Con_DrawConsole(0);
            break;
        }
        R_ClearDrawLog();
    }
    return 0;
}
