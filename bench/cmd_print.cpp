// Command text, prints and dvar sets, each against a peer of standard-library code doing the same work in
// the same run; prints the spread of the ratio of each to its peer.
//
// - Command text: a config-like text run at once (lines cut at line ends and unquoted ';', tokenized,
//   the first word looked up case-insensitively and its empty handler called), against the same cut,
//   split and lookup written with std::string and std::unordered_map.
// - Prints: Com_Printf of a formatted line (the history ring's line and the checks of its dvars; no
//   console is registered, and the platform's print does nothing), against vsnprintf into a message's
//   buffer and a copy of the line into a ring. The peer reads no dvars.
// - Dvar sets: "set <name> <value>" lines of existing integer dvars run as command text, against the
//   peer's cut, split and lookup and a parse and store of the value in a map. The peer keeps no latched,
//   reset or modified state and logs nothing.
//
// Before the ratios, each case and its peer run once from the same state and their answers are compared:
// how often each command's handler ran, every dvar's value after the sets, and the lines left in the
// ring of recent prints. A difference is printed and fails the benchmark (exit code 1).
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/threads.h"
#include "host/os/os.h"
#include "platform/sys_main.h"
#include "ratio_report.h"
#include "script/scr_stringlist.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
constexpr int LINE_COUNT = 400;
constexpr int DVAR_COUNT = 400;

std::string g_commandText; // lines of the bench's commands
std::string g_setText;     // "set" lines of existing dvars
std::vector<std::string> g_dvarNames;
cmd_function_s g_commands[4];
const char* const g_commandNames[4] = {"bind", "echoargs", "vid_mode", "unbindall"};

// How often each command ran, counted by the subject's handlers and by the peer's alike.
int g_calls[4];
template <int Index> void Count_f()
{
    ++g_calls[Index];
}
void (*const g_handlers[4])() = {Count_f<0>, Count_f<1>, Count_f<2>, Count_f<3>};

void SetUpOnce()
{
    static bool done;
    if (done)
        return;
    done = true;
    OSInit();
    Sys_RunStaticInitialisers();
    Sys_InitMainThread();
    SL_Init(SCRIPTINSTANCE_SERVER);
    Cbuf_Init();
    Cmd_Init();
    Dvar_Init();
    for (int i = 0; i < 4; ++i)
        Cmd_AddCommandInternal(g_commandNames[i], g_handlers[i], &g_commands[i]);
    for (int i = 0; i < LINE_COUNT; ++i)
    {
        switch (i % 4)
        {
        case 0:
            g_commandText += "bind BUTTON_" + std::to_string(i) + " \"+attack; wait 2; say hello there\"\n";
            break;
        case 1:
            g_commandText += "ECHOARGS one two three four // a comment\n";
            break;
        case 2:
            g_commandText += "vid_mode " + std::to_string(i) + "; unbindall\n";
            break;
        default:
            g_commandText +=
                "  Bind   KEY_" + std::to_string(i) + "   /*note*/ \"cmd " + std::to_string(i) + "\"\r\n";
            break;
        }
    }
    const char* prefixes[] = {"r_", "cg_", "g_", "sv_", "ui_", "snd_", "com_", "bg_"};
    // The variables keep the names they are given: the strings must not move.
    g_dvarNames.reserve(DVAR_COUNT);
    for (int i = 0; i < DVAR_COUNT; ++i)
    {
        g_dvarNames.push_back(std::string(prefixes[i % 8]) + "setting" + std::to_string(i * 7919 % 10007));
        Dvar_RegisterInt(g_dvarNames.back().c_str(), 0, 0, 1000000, 0, "bench");
    }
    for (int i = 0; i < LINE_COUNT; ++i)
        g_setText +=
            "set " + g_dvarNames[size_t(i) % g_dvarNames.size()] + " " + std::to_string(i * 31) + "\n";
}

// ---- the peer --------------------------------------------------------------------------------------

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

struct Peer
{
    std::unordered_map<std::string, void (*)()> commands;
    std::unordered_map<std::string, int> dvars;
    std::vector<std::string> args;

    Peer()
    {
        for (int i = 0; i < 4; ++i)
            commands.emplace(Lower(g_commandNames[i]), g_handlers[i]);
        for (const std::string& name : g_dvarNames)
            dvars.emplace(Lower(name), 0);
    }

    static bool IsSeparator(unsigned char c) { return c >= 1 && c <= ' '; }

    void Tokenize(const std::string& line)
    {
        args.clear();
        size_t i = 0;
        const size_t n = line.size();
        for (;;)
        {
            while (i < n && IsSeparator(static_cast<unsigned char>(line[i])))
                ++i;
            if (i >= n || (line[i] == '/' && i + 1 < n && line[i + 1] == '/'))
                return;
            if (line[i] == '/' && i + 1 < n && line[i + 1] == '*')
            {
                size_t close = line.find("*/", i + 2);
                if (close == std::string::npos)
                    return;
                i = close + 2;
                continue;
            }
            std::string arg;
            if (line[i] == '"')
            {
                for (++i; i < n && line[i] != '"'; ++i)
                {
                    if (line[i] == '\\' && i + 1 < n && line[i + 1] == '"')
                        ++i;
                    arg += line[i];
                }
                i += i < n;
            }
            else
            {
                while (i < n && !IsSeparator(static_cast<unsigned char>(line[i])) &&
                       !(line[i] == '/' && i + 1 < n && (line[i + 1] == '/' || line[i + 1] == '*')))
                    arg += line[i++];
            }
            args.push_back(std::move(arg));
        }
    }

    void RunLine(const std::string& line)
    {
        Tokenize(line);
        if (args.empty())
            return;
        const std::string name = Lower(args[0]);
        if (auto cmd = commands.find(name); cmd != commands.end())
        {
            cmd->second();
            return;
        }
        if (name == "set" && args.size() >= 3)
            if (auto dvar = dvars.find(Lower(args[1])); dvar != dvars.end())
                dvar->second = atoi(args[2].c_str());
    }

    void Run(const std::string& text)
    {
        size_t at = 0;
        while (at < text.size())
        {
            int quotes = 0;
            size_t i = at;
            for (; i < text.size() && i - at < CMD_MAX_LINE - 1; ++i)
            {
                quotes += text[i] == '"';
                if ((!(quotes & 1) && text[i] == ';') || text[i] == '\n' || text[i] == '\r')
                    break;
            }
            RunLine(text.substr(at, i - at));
            at = i + 1;
        }
    }
};

Peer& ThePeer()
{
    static Peer peer;
    return peer;
}

char g_ring[CONSOLE_BUFFER_LINES][CONSOLE_BUFFER_LINE_SIZE];
int g_ringLine;

void PeerPrintf(const char* fmt, ...)
{
    char msg[MAXPRINTMSG];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(msg, sizeof(msg), fmt, ap);
    va_end(ap);
    // A line keeps what fits, as a line of the console ring does.
    snprintf(g_ring[g_ringLine], CONSOLE_BUFFER_LINE_SIZE, "%.*s", CONSOLE_BUFFER_LINE_SIZE - 1, msg);
    g_ringLine = (g_ringLine + 1) % CONSOLE_BUFFER_LINES;
}

// ---- the cases -------------------------------------------------------------------------------------

void RunCommandText()
{
    Cbuf_ExecuteBuffer(0, 0, g_commandText.c_str());
}

void RunPeerCommandText()
{
    ThePeer().Run(g_commandText);
}

void RunSets()
{
    Cbuf_ExecuteBuffer(0, 0, g_setText.c_str());
}

void RunPeerSets()
{
    ThePeer().Run(g_setText);
}

void RunPrints()
{
    for (int i = 0; i < LINE_COUNT; ++i)
        Com_Printf(CON_CHANNEL_SYSTEM, "%s: loaded %i entries\n",
                   g_dvarNames[size_t(i) % g_dvarNames.size()].c_str(), i);
}

void RunPeerPrints()
{
    for (int i = 0; i < LINE_COUNT; ++i)
        PeerPrintf("%s: loaded %i entries\n", g_dvarNames[size_t(i) % g_dvarNames.size()].c_str(), i);
}

// Runs each case and its peer once and compares what they did; false (with the differences printed)
// when they differ.
bool SameAnswers()
{
    SetUpOnce();
    bool same = true;
    int subject[4], peer[4];
    std::fill(g_calls, g_calls + 4, 0);
    RunCommandText();
    std::copy(g_calls, g_calls + 4, subject);
    std::fill(g_calls, g_calls + 4, 0);
    RunPeerCommandText();
    std::copy(g_calls, g_calls + 4, peer);
    for (int i = 0; i < 4; ++i)
        if (subject[i] != peer[i] || subject[i] == 0)
        {
            printf("command text: %s ran %d times, %d times in the peer\n", g_commandNames[i], subject[i],
                   peer[i]);
            same = false;
        }

    RunSets();
    RunPeerSets();
    for (const std::string& name : g_dvarNames)
    {
        const int value = Dvar_GetInt(name.c_str());
        const int peerValue = ThePeer().dvars[Lower(name)];
        if (value != peerValue)
        {
            printf("dvar sets: %s is %d, %d in the peer\n", name.c_str(), value, peerValue);
            same = false;
        }
    }

    // A whole ring of prints from each, then the rings line by line from their oldest line.
    for (int round = 0; round < (CONSOLE_BUFFER_LINES + LINE_COUNT - 1) / LINE_COUNT; ++round)
    {
        RunPrints();
        RunPeerPrints();
    }
    for (int i = 0; i < CONSOLE_BUFFER_LINES; ++i)
    {
        const char* line = com_consoleBuffer[(com_consoleBufferCurLine + i) % CONSOLE_BUFFER_LINES];
        const char* peerLine = g_ring[(g_ringLine + i) % CONSOLE_BUFFER_LINES];
        if (strcmp(line, peerLine) != 0)
        {
            printf("prints: ring line \"%s\", \"%s\" in the peer\n", line, peerLine);
            same = false;
            break;
        }
    }
    return same;
}

template <void (*Run)()> void BM_Case(benchmark::State& state)
{
    SetUpOnce();
    for (auto _ : state)
        Run();
    benchmark::ClobberMemory();
}

BENCHMARK(BM_Case<RunCommandText>)->Name("BM_CommandText");
BENCHMARK(BM_Case<RunPeerCommandText>)->Name("BM_PeerCommandText");
BENCHMARK(BM_Case<RunSets>)->Name("BM_DvarSets");
BENCHMARK(BM_Case<RunPeerSets>)->Name("BM_PeerDvarSets");
BENCHMARK(BM_Case<RunPrints>)->Name("BM_Prints");
BENCHMARK(BM_Case<RunPeerPrints>)->Name("BM_PeerPrints");
} // namespace

int main(int argc, char** argv)
{
    bench::Initialize(&argc, argv);
    if (!SameAnswers())
    {
        printf("the cases and their peers differ: no ratio is printed\n");
        return 1;
    }
    printf("commands run, dvar values and printed lines agree with the peers\n");
    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printf("\nratio to the standard-library peer over paired repetitions:\n");
    reporter.PrintRatio("command text run at once", "BM_CommandText", "BM_PeerCommandText");
    reporter.PrintRatio("set lines of existing dvars", "BM_DvarSets", "BM_PeerDvarSets");
    reporter.PrintRatio("formatted prints", "BM_Prints", "BM_PeerPrints");
    benchmark::Shutdown();
    return 0;
}
