// The symbol table, the function lookup, the stack trace from the host's unwinder, and a processor
// exception ending on the fatal screen with its name and trace.
#include "core/fatal_exception.h"

#include "core/dvar.h"
#include "host/dvd/dvd_control.h"
#include "host/loader/loader.h"
#include "support/disc_flash.h"
#include "support/test_support.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{
// A symbol file: little-endian entries sorted by offset, then the names.
std::vector<uint8_t> SymbolFile(std::vector<std::pair<uint32_t, std::string>> symbols)
{
    // Pairs sort by offset first, so callers may list symbols in any order. CrashWithSymbols
    // relies on this, because the order of its functions in the module is not known when the list
    // is written.
    std::sort(symbols.begin(), symbols.end());
    std::vector<uint8_t> out;
    // An entry is two 32-bit words, so the names begin at 8 bytes per symbol: three symbols put
    // the first name at byte 24.
    uint32_t nameBlock = static_cast<uint32_t>(8 * symbols.size());
    auto put = [&](uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    for (const auto& s : symbols)
    {
        put(s.first);
        // The first entry alone carries the position of the name block, and the others hold 0. The
        // address comparison works because s is a reference into symbols; a copy would never
        // match.
        put(&s == &symbols[0] ? nameBlock : 0);
    }
    // The names follow in entry order, each with its NUL (hence size() + 1), because the entries
    // hold no name offsets of their own.
    for (const auto& s : symbols)
        out.insert(out.end(), s.second.c_str(), s.second.c_str() + s.second.size() + 1);
    return out;
}

// Gives a code address in the form the table holds: its distance from the module's base, narrowed
// to 32 bits.
uint32_t OffsetOf(const void* code)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(code) - GetModuleBaseAddr());
}

class FatalExceptionTest : public EngineTest
{
  protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The table is global. It is cleared here and again in TearDown, so a test that expects
        // "symbol table not loaded" does not depend on which test ran before it.
        FatalException_ResetForTest();
    }
    void TearDown() override
    {
        FatalException_ResetForTest();
        EngineTest::TearDown();
    }
    // The bytes stay in a member, which is destroyed only after TearDown has reset the table. A
    // failed ASSERT_TRUE leaves this helper but not the calling test.
    void Load(std::vector<uint8_t> image)
    {
        image_ = std::move(image);
        ASSERT_TRUE(Sys_ConvertSymbolTable(image_.data(), static_cast<uint32_t>(image_.size())));
    }
    std::vector<uint8_t> image_;
};

TEST_F(FatalExceptionTest, LookupFindsTheFunctionHoldingAnOffset)
{
    EXPECT_STREQ(FunctionLookup(0x100), "symbol table not loaded");
    Load(SymbolFile({{0x100, "alpha"}, {0x200, "beta"}, {0x340, "gamma"}}));
    EXPECT_EQ(gNumFuncs, 3);
    // The cases probe both sides of each start. A function runs up to the next one's offset, so
    // 0x1FF is still alpha and 0x200 is beta. The last one has no end, and nothing lies before the
    // first.
    struct
    {
        unsigned offset;
        const char* name;
    } cases[] = {
        {0xFF, "function not found"},
        {0x100, "alpha"},
        {0x1FF, "alpha"},
        {0x200, "beta"},
        {0x33F, "beta"},
        {0x340, "gamma"},
        {0xFFFFFFFF, "gamma"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(FunctionLookup(c.offset), c.name) << std::hex << c.offset;
}

TEST_F(FatalExceptionTest, AMalformedSymbolFileLoadsNothing)
{
    // Two entries and two names make 20 bytes: 16 of entries, then "a" and "b" with a NUL each.
    // The bad images below each differ from this one in a single respect.
    std::vector<uint8_t> good = SymbolFile({{0x10, "a"}, {0x20, "b"}});
    std::vector<uint8_t> unterminated = good;
    // Takes away the NUL of "b", the last byte of the image.
    unterminated.pop_back();
    std::vector<uint8_t> unsorted = good;
    // Swaps bytes 0-3 with bytes 8-11, which are the two offsets. They now read 0x20, 0x10, while
    // the name block position stays in the first entry.
    std::swap_ranges(unsorted.begin(), unsorted.begin() + 4, unsorted.begin() + 8);
    std::vector<uint8_t> pastTheEnd = good;
    // Byte 4 is the low byte of the name block position, so 16 becomes 248 in an image of 20
    // bytes.
    pastTheEnd[4] = 0xF8;
    std::vector<uint8_t> noEntries = good;
    // A name block at 0 leaves no room for entries in front of it.
    noEntries[4] = 0;
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"empty", {}},
        {"short", {1, 2, 3}},
        {"name not terminated", unterminated},
        {"offsets not sorted", unsorted},
        {"name block past the end", pastTheEnd},
        {"no entries", noEntries},
    };
    for (const auto& c : cases)
    {
        std::vector<uint8_t> image = c.second;
        EXPECT_FALSE(Sys_ConvertSymbolTable(image.data(), static_cast<uint32_t>(image.size()))) << c.first;
        EXPECT_EQ(gFuncTable, nullptr) << c.first;
    }
}

TEST_F(FatalExceptionTest, TheTableIsReadFromTheDiscWhenTheModuleIsOneFile)
{
    DiscFlashFolders folders;
    folders.WriteDiscFile("brv5_revf_rel.bmap", SymbolFile({{0, "start"}, {0x40, "next"}}));
    folders.MountDisc();
    LoadSymboleTable(false);
    ASSERT_EQ(gNumFuncs, 2);
    EXPECT_STREQ(FunctionLookup(0x41), "next");
}

// Frames of a recursion deeper than a trace shows.
__attribute__((noinline)) int Recurse(int depth, char* out, int size)
{
    // The trace is taken at the innermost call, so Recurse(n) has n + 1 frames of its own on the
    // stack. A depth of 40 gives 41, more than the 32 a trace holds.
    if (depth == 0)
        return Wii_DoStackTrace(out, size, 0, nullptr);
    int n = Recurse(depth - 1, out, size);
    asm volatile("" ::: "memory"); // keeps the call from becoming a jump
    return n;
}

TEST_F(FatalExceptionTest, ATraceWithoutTableSaysSoAndADeepOneStopsAtThirtyTwoFrames)
{
    char out[STACK_TRACE_SIZE];
    // The missing table is reported twice: by the result -1 and by the text in the buffer.
    EXPECT_EQ(Wii_DoStackTrace(out, sizeof(out), 0, nullptr), -1);
    EXPECT_STREQ(out, "symbol table not loaded\n");

    Load(SymbolFile({{0, "module"}, {OffsetOf(reinterpret_cast<void*>(Recurse)), "Recurse"}}));
    std::vector<char> big(8192);
    EXPECT_EQ(Recurse(40, big.data(), static_cast<int>(big.size())), STACK_TRACE_MAX_FRAMES);
    std::string text = big.data();
    EXPECT_EQ(text.rfind("Stack Trace:\nRecurse\nRecurse\n", 0), 0u);
    // The 32 frame lines are joined by the heading's newline and the one of the empty line that
    // ends the trace, which makes 34.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), STACK_TRACE_MAX_FRAMES + 2);
    EXPECT_EQ(text.substr(text.size() - 2), "\n\n");

    // A small buffer cuts the text.
    EXPECT_GT(Recurse(3, out, 20), 4);
    // Twenty bytes hold 19 characters and the NUL: 13 for the heading with its newline, then 6 of
    // "Recurse". The result still counts the frames found, not those that fitted.
    EXPECT_STREQ(out, "Stack Trace:\nRecurs");
}

TEST_F(FatalExceptionTest, AContextsFramesAreNamedAndFramesOutsideTheModuleAreUnknown)
{
    Load(SymbolFile({{0, "module"}, {0x1000, "faulting"}}));
    OSContext context{};
    context.frames[0] = GetModuleBaseAddr() + 0x1004;
    context.frames[1] = GetModuleBaseAddr() + 0x10;
    // By its offset alone this address would be "faulting", since the last symbol has no end. It
    // must be checked against the end of the module's code to become [UNKNOWN].
    context.frames[2] = GetModuleCodeEnd() + 16;
    context.frameCount = 3;
    char out[STACK_TRACE_SIZE];
    EXPECT_EQ(Wii_DoStackTrace(out, sizeof(out), 3, &context), 3);
    EXPECT_STREQ(out, "Stack Trace:\nfaulting\nmodule\n[UNKNOWN]\n\n");
}

TEST_F(FatalExceptionTest, QuitOnErrorFollowsItsSettings)
{
    Dvar_Init();
    // Neither dvar is registered yet, and their absence must count as no.
    EXPECT_FALSE(QuitOnError());
    const dvar_s* quit = Dvar_RegisterBool("QuitOnError", false, 0, "");
    const dvar_s* compile = Dvar_RegisterInt("r_vc_compile", 0, 0, 2, 0, "");
    // Either setting is enough: r_vc_compile at 2 quits while the bool is false, and the bool
    // quits while r_vc_compile is 1.
    Dvar_SetInt(compile, 2);
    EXPECT_TRUE(QuitOnError());
    Dvar_SetInt(compile, 1);
    EXPECT_FALSE(QuitOnError());
    Dvar_SetBool(quit, true);
    EXPECT_TRUE(QuitOnError());
    EXPECT_FALSE(IsDebuggerConnected());
}

__attribute__((noinline)) void WriteThroughBadPointer()
{
    // Not null, so that the sanitizers let the store reach the processor.
    volatile int* bad = reinterpret_cast<volatile int*>(static_cast<uintptr_t>(64));
    *bad = 1;
    asm volatile("" ::: "memory");
}

__attribute__((noinline)) void CallsTheFault()
{
    WriteThroughBadPointer();
    // Work after the call keeps this function's frame on the stack. As a tail call it would be
    // missing from the trace that the bad access test expects.
    asm volatile("" ::: "memory");
}

__attribute__((noinline)) void ExecutesAnIllegalInstruction()
{
    __builtin_trap();
}

// Runs in the child process of EXPECT_EXIT, so the mounted disc and the loaded table end with that
// process. The symbols must be loaded before crash() is called, because it does not return.
void CrashWithSymbols(void (*crash)())
{
    DiscFlashFolders folders;
    folders.WriteDiscFile(
        "brv5_revf_rel.bmap",
        SymbolFile({{0, "module"},
                    {OffsetOf(reinterpret_cast<void*>(WriteThroughBadPointer)), "WriteThroughBadPointer"},
                    {OffsetOf(reinterpret_cast<void*>(CallsTheFault)), "CallsTheFault"},
                    {OffsetOf(reinterpret_cast<void*>(ExecutesAnIllegalInstruction)),
                     "ExecutesAnIllegalInstruction"}}));
    folders.MountDisc();
    LoadSymbolTable();
    crash();
}

TEST_F(FatalExceptionTest, ABadAccessEndsOnTheFatalScreenWithItsNameAndTrace)
{
    // The pattern is searched for in the child's error output, so frames below CallsTheFault may
    // follow without failing the test.
    EXPECT_EXIT(CrashWithSymbols(CallsTheFault), ::testing::ExitedWithCode(OS_EXIT_FATAL),
                "Exception: DSI\nStack Trace:\nWriteThroughBadPointer\nCallsTheFault\n");
}

TEST_F(FatalExceptionTest, AnIllegalInstructionIsAProgramException)
{
    EXPECT_EXIT(CrashWithSymbols(ExecutesAnIllegalInstruction), ::testing::ExitedWithCode(OS_EXIT_FATAL),
                "Exception: PROGRAM\nStack Trace:\nExecutesAnIllegalInstruction\n");
}
TEST_F(FatalExceptionTest, TheCrashCommandEndsThroughTheReportOnceHandlersAreIn)
{
    // Before LoadSymbolTable the same call ends in a host stop that can be caught in this process,
    // so this half needs no child.
    CaughtHostStop before = CatchHostStop([] { Sys_FatalException("Com_Crash_f"); });
    EXPECT_TRUE(before.stopped);
    EXPECT_NE(before.text.find("Fatal exception in Com_Crash_f"), std::string::npos);
    // No disc is mounted here, so LoadSymbolTable finds no symbols. The exception is still
    // reported, with the missing table named in place of a trace.
    EXPECT_EXIT(
        {
            LoadSymbolTable();
            Sys_FatalException("Com_Crash_f");
        },
        ::testing::ExitedWithCode(OS_EXIT_FATAL), "Exception: PROGRAM\nsymbol table not loaded\n");
}
} // namespace
