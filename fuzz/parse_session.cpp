// Tokenizes arbitrary text through parser sessions: every token, tokens on their line, push-back, marks,
// nested sessions, and the readers that parse through them (float graphs, dvar text files).
#include "core/com_parse.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/graph_float.h"
#include "core/threads.h"
#include "fuzz/fuzz_engine.h"
#include "host/os/os.h"
#include "platform/sys_main.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
// Number and boolean dvars: setting strings is the registry's own work, fuzzed through command text.
const char* g_dvarNames[] = {"p_int", "p_float", "p_text", "p_missing"};
const bool g_optional[] = {false, true, false, true};

void StartOnce()
{
    static bool started;
    if (started)
        return;
    Fuzz_StartEngineOnce();
    Dvar_Init();
    Dvar_RegisterInt("p_int", 3, -5, 5, 0, "");
    Dvar_RegisterFloat("p_float", 0.5f, 0.0f, 1.0f, 0, "");
    Dvar_RegisterBool("p_text", false, 0, "");
    Com_InitParse();
    started = true;
}

// Every way of walking the text; the first byte picks which calls interleave.
void WalkTokens(const char* text, uint8_t mode)
{
    Com_BeginParseSession("fuzz.txt");
    com_parse_mark_t mark;
    Com_ParseSetMark(&text, &mark);
    bool marked = false;
    for (int step = 0; step < 4096; ++step)
    {
        const int op = (mode + step * 7) % 11;
        const char* token;
        if (op < 5)
            token = Com_Parse(&text);
        else if (op < 8)
            token = Com_ParseOnLine(&text);
        else if (op == 8)
        {
            Com_SkipRestOfLine(&text);
            continue;
        }
        else if (op == 9 && !marked)
        {
            Com_ParseReturnToMark(&text, &mark);
            marked = true;
            continue;
        }
        else
        {
            token = Com_Parse(&text);
            if (token[0])
                Com_UngetToken();
        }
        if (!text)
            break;
        if ((mode & 8) && token[0])
            Com_GetLastTokenPos();
    }
    Com_GetCurrentParseLine();
    Com_EndParseSession();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartOnce();
    if (!size)
        return 0;
    const uint8_t mode = data[0];
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    try
    {
        ComErrorSite site;
        // The first byte picks the reader: the tokenizer's own calls, a float graph or a dvar text file.
        GraphFloat graph;
        switch (mode % 4)
        {
        case 0:
        case 1:
            WalkTokens(text.c_str(), mode);
            break;
        case 2:
            GraphFloat_ParseBuffer(&graph, text.c_str(), "graph.txt");
            break;
        default:
            Com_LoadDvarsFromBufferOptional(g_dvarNames, (mode & 4) ? g_optional : nullptr, 4, text.c_str(),
                                            "dvars.txt");
            break;
        }
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    Com_ResetParseSessions();
    return 0;
}
