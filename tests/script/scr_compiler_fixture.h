// Script files as raw files of a writer-made fast file, loaded and compiled by the script loader, with
// test builtins, a disassembler of the program and the catching of compile errors.
#pragma once

#include "scr_vm_fixture.h"
#include "support/fastfile_support.h"
#include "support/static_pools.h"

#include "core/hunk.h"
#include "database/database.h"
#include "script/scr_animtree.h"
#include "script/scr_compiler.h"
#include "script/scr_load.h"
#include "script/scr_opcodes.h"
#include "script/scr_parser.h"

#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

using ScrFiles = std::vector<std::pair<std::string, std::string>>;

// Builtins of the tests: print (logs its arguments), devprint (developer only, logs too), sum (returns
// the sum of its int arguments), count (returns its argument count) and the method mprint (logs the
// entity number and the arguments).
inline void ScrTest_Print()
{
    Scr_TestLog().push_back(Scr_TestArgsText(SCRIPTINSTANCE_SERVER));
}
inline void ScrTest_ClientPrint()
{
    // The log is shared by both instances, so the prefix is what tells a client line from a server
    // one.
    Scr_TestLog().push_back("client " + Scr_TestArgsText(SCRIPTINSTANCE_CLIENT));
}
inline void ScrTest_Sum()
{
    int sum = 0;
    // Without arguments the loop is skipped and the script gets 0; sum(2, 3) adds 5.
    for (unsigned int i = 0; i < Scr_GetNumParam(SCRIPTINSTANCE_SERVER); ++i)
        sum += Scr_GetInt(i, SCRIPTINSTANCE_SERVER);
    Scr_AddInt(sum, SCRIPTINSTANCE_SERVER);
}
inline void ScrTest_Count()
{
    Scr_AddInt(static_cast<int>(Scr_GetNumParam(SCRIPTINSTANCE_SERVER)), SCRIPTINSTANCE_SERVER);
}
inline void ScrTest_MethodPrint(scr_entref_t ent)
{
    Scr_TestLog().push_back("ent " + std::to_string(ent.entnum) + " " +
                            Scr_TestArgsText(SCRIPTINSTANCE_SERVER));
}

// Looks a builtin up by exact name. On a table match it writes the dev flag to type; for the
// client's print and for an unknown name type stays as the caller set it. An unknown name gives
// null. Tests that install their own lookup can call this one for the names they don't handle.
inline BuiltinFunction ScrTest_GetFunction(scriptInstance_t inst, const char** pName, int* type)
{
    // Must come before the table search: the table's print reads the server's arguments.
    if (inst == SCRIPTINSTANCE_CLIENT && !strcmp(*pName, "print"))
        return ScrTest_ClientPrint;
    static const struct
    {
        const char* name;
        BuiltinFunction f;
        // Handed back through type; 1 marks a builtin as developer only.
        int dev;
    } table[] = {{"print", ScrTest_Print, 0},
                 {"devprint", ScrTest_Print, 1},
                 {"sum", ScrTest_Sum, 0},
                 {"count", ScrTest_Count, 0}};
    for (const auto& e : table)
    {
        if (!strcmp(*pName, e.name))
        {
            *type = e.dev;
            return e.f;
        }
    }
    return nullptr;
}

// One name serves both instances, and type is left as the caller set it.
inline BuiltinMethod ScrTest_GetMethod(scriptInstance_t inst, const char** pName, int* type)
{
    return !strcmp(*pName, "mprint") ? ScrTest_MethodPrint : nullptr;
}

// Animation sets live on the hunk, as the game's do.
inline void* ScrTest_Alloc(int size)
{
    return Hunk_AllocAlignInternal(size, 16);
}

// Fixture that takes script text through the whole load. AddFiles makes the files available, Load
// compiles them and leaves the load open, and function handles or the disassembly are taken before
// EndLoad links the program and builds the animation trees; Run then executes a handle. Fail stops
// after Load and frees the scripts instead. Builtins write to one log, which SetUp clears and Run
// does not, so several runs in a test add up.
class ScriptCompilerTest : public DatabaseTest
{
  protected:
    void SetUp() override
    {
        // The hunk takes its pages from physical memory, which goes back as it was after the static
        // pools, or every test would take more.
        StaticPools_Init();
        StaticPools_ResetPhysicalMemory();
        DatabaseTest::SetUp();
        Hunk_ResetForTest();
        Com_InitHunkMemory(); // blocks and chains live in the hunk's temporary memory
        Scr_TestStartInstance(SCRIPTINSTANCE_SERVER);
        Scr_TestStartInstance(SCRIPTINSTANCE_CLIENT);
        Scr_TestLog().clear();
        // Set again for each test, since a test may put its own lookup here.
        g_scrTestGetFunction = ScrTest_GetFunction;
        g_scrTestGetMethod = ScrTest_GetMethod;
        Scr_Settings(0, 0, 0, SCRIPTINSTANCE_SERVER);
        Scr_Settings(0, 0, 0, SCRIPTINSTANCE_CLIENT);
    }
    void TearDown() override
    {
        // Both instances are shut down first, while the hunk and the database they were set up on
        // still stand; those follow below.
        for (scriptInstance_t inst : {SCRIPTINSTANCE_SERVER, SCRIPTINSTANCE_CLIENT})
        {
            Scr_ShutdownAllocNode(inst);
            Scr_FreeScripts(inst, 1);
            // The table outlives a load; hand-assembled programs of later suites bind into it afresh.
            std::memset(gScrCompilePub[inst].func_table, 0, sizeof(gScrCompilePub[inst].func_table));
            // Reset together with the table, so that the count doesn't cover cleared entries.
            gScrCompilePub[inst].func_table_size = 0;
        }
        g_scrTestGetFunction = nullptr;
        g_scrTestGetMethod = nullptr;
        Hunk_ResetForTest();
        DatabaseTest::TearDown();
    }

    // Puts the files (name without extension -> text) into a fast file and loads it as a zone.
    void AddFiles(const ScrFiles& files)
    {
        std::vector<RawFile> raws;
        for (const auto& f : files)
        {
            // The raw file entries point into these stored copies, not into the caller's strings,
            // which may be temporaries.
            names_.push_back(f.first);
            texts_.push_back(f.second);
            raws.push_back(
                {names_.back().c_str(), static_cast<int>(texts_.back().size()), texts_.back().c_str()});
        }
        FFZone z;
        // A second pass, because the zone keeps pointers to the entries of raws: taken while the
        // vector was still growing, they could dangle after a reallocation.
        for (RawFile& r : raws)
            z.assets.push_back({ASSET_TYPE_RAWFILE, {.rawfile = &r}});
        // The counter gives each call in a test its own zone name: scripts0, then scripts1.
        const std::string zone = "scripts" + std::to_string(zoneCount_++);
        FF_LoadZoneBytes(FF_WriteZone(z), zone.c_str(), 1);
        DB_TakeWriteLock();
        DB_LinkQueuedEntries();
        DB_ReleaseWriteLock();
    }

    // Begins a load, loads each top file and keeps the handle of its main; leaves the load open.
    void Load(const std::vector<std::string>& files, scriptInstance_t inst = SCRIPTINSTANCE_SERVER)
    {
        Scr_BeginLoadScripts(inst, 1);
        for (const std::string& f : files)
            Scr_LoadScript(inst, f.c_str());
    }

    // Finishes what Load began. References to animations, from scripts or through Scr_FindAnim,
    // have to be registered before this call, because the trees are built here: with animation
    // checks off, unreferenced animations are dropped, and the registered references are filled
    // with their index and tree.
    void EndLoad(scriptInstance_t inst = SCRIPTINSTANCE_SERVER)
    {
        Scr_PostCompileScripts(inst);
        Scr_EndLoadScripts(inst);
        // The sets are allocated through ScrTest_Alloc, so they last only until the hunk is reset.
        Scr_PrecacheAnimTrees(inst, ScrTest_Alloc, 1, 1);
        Scr_EndLoadAnimTrees(inst);
    }

    // Loads one file "maps/test" with the text and returns the disassembly of the whole program.
    std::string Compile(const std::string& text, scriptInstance_t inst = SCRIPTINSTANCE_SERVER)
    {
        AddFiles({{inst == SCRIPTINSTANCE_CLIENT ? "clientscripts/test.csc" : "maps/test.gsc", text}});
        Load({inst == SCRIPTINSTANCE_CLIENT ? "clientscripts/test" : "maps/test"}, inst);
        // Taken before EndLoad, so animation operands are not yet filled in. A test that wants the
        // final values calls Disassemble itself after EndLoad, where index 1 of tree 1 reads as
        // 65537, that is 1 * 65536 + 1.
        const std::string text_ = Disassemble(inst);
        EndLoad(inst);
        return text_;
    }

    // Loads the files, takes the handles of the named functions and ends the load.
    std::vector<int> LoadHandles(const std::vector<std::string>& files,
                                 const std::vector<std::pair<std::string, std::string>>& functions,
                                 scriptInstance_t inst = SCRIPTINSTANCE_SERVER)
    {
        std::vector<int> handles;
        // Keeps earlier output out of the failure text below.
        ClearPrintHistory();
        const CaughtComError e = CatchComError(
            [&]
            {
                Load(files, inst);
                for (const auto& f : functions)
                    handles.push_back(Scr_GetFunctionHandle(inst, f.first.c_str(), f.second.c_str()));
                EndLoad(inst);
            });
        if (e.raised)
        {
            ADD_FAILURE() << e.message << PrintHistory();
            // Callers index the result directly, so it must have one entry per function even after
            // an error. The entries added are 0, which Run rejects.
            handles.resize(functions.size());
        }
        return handles;
    }

    // Runs a function as a level thread, then frames frames of script time.
    static void Run(int handle, int frames = 1, scriptInstance_t inst = SCRIPTINSTANCE_SERVER)
    {
        // Catches the 0 that LoadHandles fills in after a failed load. The assertion leaves only
        // Run; the calling test goes on.
        ASSERT_NE(handle, 0);
        ClearPrintHistory();
        const CaughtComError e = CatchComError(
            [&]
            {
                // The returned thread reference is released at once, as nothing here uses it.
                Scr_FreeThread(Scr_ExecThread(inst, handle, 0), inst);
                for (int i = 0; i < frames; ++i)
                    Scr_IncTime(inst);
            });
        EXPECT_FALSE(e.raised) << e.message << PrintHistory();
    }

    // Loads the one file "maps/test" and runs its main.
    void RunText(const std::string& text, int frames = 1)
    {
        AddFiles({{"maps/test.gsc", text}});
        Run(LoadHandles({"maps/test"}, {{"maps/test", "main"}})[0], frames);
    }

    static const unsigned char* Program(scriptInstance_t inst = SCRIPTINSTANCE_SERVER)
    {
        return reinterpret_cast<const unsigned char*>(gScrVarPub[inst].programBuffer);
    }
    static int ProgramLen(scriptInstance_t inst = SCRIPTINSTANCE_SERVER)
    {
        return gScrCompilePub[inst].programLen;
    }

    // The program as "Name operand..." per instruction, joined by "; ", without the "OP_" prefixes.
    static std::string Disassemble(scriptInstance_t inst = SCRIPTINSTANCE_SERVER, int from = 0, int to = -1)
    {
        const char* base = gScrVarPub[inst].programBuffer;
        // from has to be the offset of an opcode: started inside an operand, the walk would read
        // operand bytes as instructions.
        const char* pos = base + from;
        // A negative to means the end of the program.
        const char* end = base + (to < 0 ? ProgramLen(inst) : to);
        std::string text;
        while (pos < end)
        {
            // Where char is signed, a byte such as 200 would become -56, pass the range check
            // below and index before the opcode table.
            const int op = static_cast<unsigned char>(*pos++);
            if (!text.empty())
                text += "; ";
            if (op >= OP_count)
            {
                // An unknown opcode has no known operand length, so decoding resumes at the very
                // next byte; the text after a "?" may be out of step.
                text += "?" + std::to_string(op);
                continue;
            }
            text += g_scrOpcodeInfo[op].name + 3;
            for (const ScrOperandKind kind : g_scrOpcodeInfo[op].operands)
            {
                switch (kind)
                {
                case SCR_OPERAND_NONE:
                    // Goes on to the next operand kind, not to the next instruction.
                    continue;
                case SCR_OPERAND_U8:
                    text += " " + std::to_string(static_cast<unsigned char>(*pos));
                    pos += 1;
                    break;
                case SCR_OPERAND_U16:
                {
                    // Operands are aligned relative to the program start, hence base. The padding
                    // skipped here must match what the compiler emitted, or everything after it is
                    // misread.
                    pos = Scr_AlignShort(pos, base);
                    uint16_t v;
                    std::memcpy(&v, pos, 2);
                    // Only these two opcodes have their 16-bit operand shown as string text; for
                    // others it stays a number.
                    if (op == OP_GetString || op == OP_GetIString)
                        text += std::string(" \"") + SL_ConvertToString(v, inst) + "\"";
                    else
                        text += " " + std::to_string(v);
                    pos += 2;
                    break;
                }
                case SCR_OPERAND_I32:
                case SCR_OPERAND_CODEPOS:
                {
                    pos = Scr_Allign4(pos, base);
                    int32_t v;
                    std::memcpy(&v, pos, 4);
                    // The "@" sets a code position apart from a plain integer; the stored value is
                    // printed as it is, not resolved to an address.
                    text += (kind == SCR_OPERAND_CODEPOS ? " @" : " ") + std::to_string(v);
                    pos += 4;
                    break;
                }
                case SCR_OPERAND_F32:
                {
                    pos = Scr_Allign4Strict(pos, base);
                    float v;
                    std::memcpy(&v, pos, 4);
                    char buf[32];
                    std::snprintf(buf, sizeof(buf), " %g", static_cast<double>(v));
                    text += buf;
                    pos += 4;
                    break;
                }
                case SCR_OPERAND_VECTOR:
                {
                    pos = Scr_Allign4Strict(pos, base);
                    float v[3];
                    std::memcpy(v, pos, 12);
                    char buf[64];
                    std::snprintf(buf, sizeof(buf), " (%g, %g, %g)", static_cast<double>(v[0]),
                                  static_cast<double>(v[1]), static_cast<double>(v[2]));
                    text += buf;
                    pos += 12;
                    break;
                }
                // A 16-bit count, then that many 8-byte pairs of case value and code position. Two
                // cases take 16 bytes after the alignment.
                case SCR_OPERAND_CASE_TABLE:
                {
                    pos = Scr_AlignShort(pos, base);
                    uint16_t count;
                    std::memcpy(&count, pos, 2);
                    pos += 2;
                    text += " [" + std::to_string(count) + "]";
                    // An empty table ends right after its count, with no padding to skip.
                    if (count)
                        pos = Scr_Allign4Strict(pos, base);
                    for (int i = 0; i < count; ++i, pos += 8)
                    {
                        uint32_t e[2];
                        std::memcpy(e, pos, 8);
                        // A nonzero value below 65536 is taken as a string id and printed as
                        // quoted text; 0 and values from 65536 up are printed as numbers, so 70000
                        // with position 12 gives 70000:@12.
                        text += " " +
                                (e[0] && e[0] < 0x10000
                                     ? "\"" + std::string(SL_ConvertToString(e[0], inst)) + "\""
                                     : std::to_string(e[0])) +
                                ":@" + std::to_string(e[1]);
                    }
                    break;
                }
                }
            }
        }
        return text;
    }

    struct CompileFailure
    {
        bool raised = false;
        errorParm_t code = ERR_FATAL;
        std::string message;
        // Filled by Fail only; a failure put together elsewhere, as for animation trees, leaves it
        // 0.
        unsigned int pos = 0;
    };

    // Loads the files expecting a compile error; returns what it raised.
    CompileFailure Fail(const ScrFiles& files, const std::string& top = "maps/test",
                        scriptInstance_t inst = SCRIPTINSTANCE_SERVER)
    {
        AddFiles(files);
        // A marker value, so that an error which records no position can be told from one at
        // position 0.
        g_scrLastCompileErrorPos = 0xFFFFFFFF;
        // EndLoad is not called, so errors raised while linking or building trees don't show up
        // here.
        const CaughtComError caught = CatchComError([&] { Load({top}, inst); });
        // Done whether or not an error was raised, as the load is still open; the test can then
        // load again.
        Scr_FreeScripts(inst, 1);
        return {caught.raised, caught.code, caught.message, g_scrLastCompileErrorPos};
    }
    CompileFailure FailText(const std::string& text, scriptInstance_t inst = SCRIPTINSTANCE_SERVER)
    {
        const bool client = inst == SCRIPTINSTANCE_CLIENT;
        return Fail({{client ? "clientscripts/test.csc" : "maps/test.gsc", text}},
                    client ? "clientscripts/test" : "maps/test", inst);
    }

    // The full text of an error found while compiling. Tests compare whole messages, so the space
    // after PLAIN_TEXT counts.
    static std::string ErrorText(const std::string& message, scriptInstance_t inst = SCRIPTINSTANCE_SERVER)
    {
        return std::string(PLAIN_TEXT " ") + (inst == SCRIPTINSTANCE_SERVER ? "Server" : "Client") +
               " script compile error\n" + message + "\n\n(see console for details)\n";
    }
    // Same text as ErrorText but without the space after PLAIN_TEXT, as expected for an undefined
    // animation, for example.
    static std::string LinkErrorText(const std::string& message,
                                     scriptInstance_t inst = SCRIPTINSTANCE_SERVER)
    {
        return std::string(PLAIN_TEXT) + (inst == SCRIPTINSTANCE_SERVER ? "Server" : "Client") +
               " script compile error\n" + message + "\n\n(see console for details)\n";
    }

  private:
    // Deques, because the raw files hold c_str() pointers into these strings: push_back on a deque
    // leaves existing elements in place, while a growing vector would move them and invalidate the
    // pointers of short strings stored inline.
    std::deque<std::string> names_;
    std::deque<std::string> texts_;
    int zoneCount_ = 0;
};
