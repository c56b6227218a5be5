// The host loader's options: --fault values read into the stand-ins' fault controls, and refused forms.
#include "host/dvd/dvd.h"
#include "host/dvd/dvd_control.h"
#include "host/loader/loader_control.h"
#include "host/nand/nand.h"
#include "host/nand/nand_control.h"
#include "support/disc_flash.h"
#include "support/test_support.h"

#include <string>
#include <vector>

namespace
{
using LoaderTest = EngineTest;

TEST_F(LoaderTest, FaultValuesAreReadOrRefused)
{
    struct Case
    {
        const char* spec;
        bool ok;
        // These defaults only fill out the refused rows, whose kind, count and result are not
        // compared.
        LoaderFault::Kind kind = LoaderFault::DVD_READ;
        uint32_t count = 0;
        int32_t result = -64;
    };
    // Counts start at 1, dvd-removed takes no number, and nand-capacity needs both of its numbers.
    // A nand-call may end in a result, which must be negative: -5 is read, 5 is refused. Without
    // one the result is -64.
    const Case cases[] = {
        {"dvd-read:3", true, LoaderFault::DVD_READ, 3, -64},
        {"dvd-removed", true, LoaderFault::DVD_REMOVED, 0, -64},
        {"nand-full", true, LoaderFault::NAND_FULL, 0, -64},
        {"nand-call:NANDWrite:2", true, LoaderFault::NAND_CALL, 2, -64},
        {"nand-call:NANDOpen:1:-5", true, LoaderFault::NAND_CALL, 1, -5},
        {"nand-capacity:100:20", true, LoaderFault::NAND_CAPACITY, 100, -64},
        {"dvd-read:0", false},
        {"dvd-read:x", false},
        {"dvd-read", false},
        {"dvd-removed:1", false},
        {"nand-call:fopen:1", false},
        {"nand-call:NANDOpen:1:5", false},
        {"nand-capacity:100", false},
        {"disc-on-fire", false},
        {"", false},
    };
    for (const Case& c : cases)
    {
        LoaderFault fault;
        std::string error;
        EXPECT_EQ(Loader_ParseFault(c.spec, &fault, &error), c.ok) << c.spec;
        if (!c.ok)
        {
            // The error must quote the whole value as given; for the empty one that is a pair of
            // quotes with nothing between.
            EXPECT_NE(error.find(std::string("'") + c.spec + "'"), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(fault.kind, c.kind) << c.spec;
        EXPECT_EQ(fault.count, c.count) << c.spec;
        EXPECT_EQ(fault.result, c.result) << c.spec;
    }
    std::string a0 = "brandvell", a1 = "--fault", a2 = "nand-full", a3 = "--fault", a4 = "dvd-read:2",
                a5 = "+quit";
    // The parser takes writable char pointers, so the arguments live in strings, which must
    // outlast the call and stay unchanged during it.
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data(), a5.data()};
    LoaderOptions options;
    std::string error;
    // 5 is the index of "+quit", after two pairs of option and value.
    EXPECT_EQ(Loader_ParseOptions(6, argv, &options, &error), 5);
    EXPECT_EQ(options.faults.size(), 2u);
    std::string bad = "dvd-read:-1";
    // Takes the place of "nand-full", so one bad value fails the whole parse although a good
    // --fault follows it.
    argv[2] = bad.data();
    EXPECT_EQ(Loader_ParseOptions(6, argv, &options, &error), -1);
}

// An option of the host's form the host does not know is refused, so that it and the options after it
// never reach the module as its text; the module's text begins with '+' or follows "--".
TEST_F(LoaderTest, AnUnknownOptionIsRefusedAndTheModulesTextIsNot)
{
    std::string a0 = "brandvell", a1 = "--bogus", a2 = "--frames", a3 = "300";
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data()};
    LoaderOptions options;
    std::string error;
    // The known --frames after the bad option does not save the parse.
    EXPECT_EQ(Loader_ParseOptions(4, argv, &options, &error), -1);
    EXPECT_EQ(error, "unknown option --bogus");

    std::string b1 = "--frames", b2 = "300", b3 = "--", b4 = "--bogus", b5 = "+quit";
    char* passed[] = {a0.data(), b1.data(), b2.data(), b3.data(), b4.data(), b5.data()};
    LoaderOptions after;
    // The "--" at index 3 is skipped, so the module's text starts at 4 and the same "--bogus"
    // refused above now passes as text.
    EXPECT_EQ(Loader_ParseOptions(6, passed, &after, &error), 4);
    EXPECT_EQ(after.frames, 300);
    char* plain[] = {a0.data(), b1.data(), b2.data(), b5.data()};
    // Without "--" the '+' argument itself ends the options, and it stays part of the module's
    // text at index 3.
    EXPECT_EQ(Loader_ParseOptions(4, plain, &after, &error), 3);
}

TEST_F(LoaderTest, TheDrawLogOptionNamesItsFile)
{
    std::string a0 = "brandvell", a1 = "--draw-log", a2 = "draw.txt", a3 = "+quit";
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data()};
    LoaderOptions options;
    std::string error;
    EXPECT_EQ(Loader_ParseOptions(4, argv, &options, &error), 3);
    EXPECT_EQ(options.drawLogFile, "draw.txt");
    // The count of 2 ends the arguments at the option itself. "draw.txt" is still in the array, so
    // this also shows that the parser goes by the count.
    EXPECT_EQ(Loader_ParseOptions(2, argv, &options, &error), -1);
    EXPECT_EQ(error, "--draw-log needs a value");
}

TEST_F(LoaderTest, TheFramesPngOptionNamesItsFolder)
{
    std::string a0 = "brandvell", a1 = "--frames-png", a2 = "frames", a3 = "+quit";
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data()};
    LoaderOptions options;
    std::string error;
    // Option and value take indexes 1 and 2, leaving "+quit" at 3 for the module.
    EXPECT_EQ(Loader_ParseOptions(4, argv, &options, &error), 3);
    EXPECT_EQ(options.framesPngDir, "frames");
    EXPECT_EQ(Loader_ParseOptions(2, argv, &options, &error), -1);
    EXPECT_EQ(error, "--frames-png needs a value");
}

TEST_F(LoaderTest, TheFifoLogOptionNamesItsFile)
{
    std::string a0 = "brandvell", a1 = "--fifo-log", a2 = "fifo.txt", a3 = "+quit";
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data()};
    LoaderOptions options;
    std::string error;
    EXPECT_EQ(Loader_ParseOptions(4, argv, &options, &error), 3);
    EXPECT_EQ(options.fifoLogFile, "fifo.txt");
    // Cut off after the option again, so the value beyond the count must not be taken.
    EXPECT_EQ(Loader_ParseOptions(2, argv, &options, &error), -1);
    EXPECT_EQ(error, "--fifo-log needs a value");
}

TEST_F(LoaderTest, TheSoundStartsOptionNamesItsFileBesideTheWav)
{
    std::string a0 = "brandvell", a1 = "--sound-wav", a2 = "run.wav", a3 = "--sound-starts",
                a4 = "run.starts", a5 = "+quit";
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data(), a5.data()};
    LoaderOptions options;
    std::string error;
    EXPECT_EQ(Loader_ParseOptions(6, argv, &options, &error), 5);
    EXPECT_EQ(options.soundWavFile, "run.wav");
    EXPECT_EQ(options.soundStartsFile, "run.starts");
    // Four arguments end at --sound-starts. The --sound-wav pair before it is complete, so the
    // error names the second option.
    EXPECT_EQ(Loader_ParseOptions(4, argv, &options, &error), -1);
    EXPECT_EQ(error, "--sound-starts needs a value");
}

TEST_F(LoaderTest, ConsoleLinesNeedAFlipAndOneLineOfText)
{
    struct Case
    {
        const char* spec;
        bool ok;
        uint32_t flip;
        const char* text;
    };
    // The text begins after the first colon, so "1:set a b:c" keeps its second one. The flip must
    // be a whole number from 1, which rules out 0, -2 and "5x"; the text must not be empty or hold
    // a line break.
    const Case cases[] = {
        {"300:savegame_lastcommit", true, 300, "savegame_lastcommit"},
        {"1:set a b:c", true, 1, "set a b:c"},
        {"0:quit", false, 0, ""},
        {"-2:quit", false, 0, ""},
        {":quit", false, 0, ""},
        {"5:", false, 0, ""},
        {"quit", false, 0, ""},
        {"5x:quit", false, 0, ""},
        {"5:quit\nsay hi", false, 0, ""},
    };
    for (const Case& c : cases)
    {
        LoaderConsoleLine line;
        std::string error;
        EXPECT_EQ(Loader_ParseConsoleLine(c.spec, &line, &error), c.ok) << c.spec;
        // A refused line leaves nothing to compare: flip and text count only when the parse
        // succeeds.
        if (!c.ok)
            continue;
        EXPECT_EQ(line.flip, c.flip) << c.spec;
        EXPECT_EQ(line.text, c.text) << c.spec;
    }
    std::string a0 = "brandvell", a1 = "--console", a2 = "2:loadgame_continue", a3 = "--console", a4 = "0:x";
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data()};
    LoaderOptions options;
    std::string error;
    // Only the first pair is within the count of 3. The answer equals that count, which means no
    // text is left for the module.
    EXPECT_EQ(Loader_ParseOptions(3, argv, &options, &error), 3);
    ASSERT_EQ(options.consoleLines.size(), 1u);
    EXPECT_EQ(options.consoleLines[0].text, "loadgame_continue");
    // All five arguments bring in "0:x", whose flip of 0 refuses the whole command line.
    EXPECT_EQ(Loader_ParseOptions(5, argv, &options, &error), -1);
}

TEST_F(LoaderTest, MemoryCountsNeedAFlip)
{
    struct Case
    {
        const char* value;
        bool ok;
    };
    const Case cases[] = {{"250", true}, {"1", true}, {"0", false},
                          {"-3", false}, {"", false}, {"9x", false}};
    for (const Case& c : cases)
    {
        std::string a0 = "brandvell", a1 = "--memory", a2 = c.value, a3 = "+quit";
        char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data()};
        // New for each row, as the flips collect in a list and the size check below expects just
        // this row's.
        LoaderOptions options;
        std::string error;
        // 3 is the index of "+quit"; a refused count gives -1 even though the module's text is
        // well formed.
        EXPECT_EQ(Loader_ParseOptions(4, argv, &options, &error), c.ok ? 3 : -1) << c.value;
        if (c.ok)
        {
            ASSERT_EQ(options.memoryFlips.size(), 1u) << c.value;
            EXPECT_EQ(options.memoryFlips[0], static_cast<uint32_t>(atoi(c.value))) << c.value;
        }
        else
        {
            EXPECT_EQ(error, "--memory needs a flip count from 1") << c.value;
        }
    }
}

TEST_F(LoaderTest, FaultsReachTheStandIns)
{
    DiscFlashFolders folders;
    folders.WriteDiscFile("a.bin", std::vector<uint8_t>(64, 1));
    // The file is written before the disc is mounted, and the faults are applied only after that.
    folders.MountDisc();
    std::vector<LoaderFault> faults(3);
    std::string error;
    // Three faults of different kinds, to show that applying them together leaves each one
    // working.
    ASSERT_TRUE(Loader_ParseFault("dvd-read:2", &faults[0], &error));
    ASSERT_TRUE(Loader_ParseFault("nand-call:NANDCreate:1:-5", &faults[1], &error));
    ASSERT_TRUE(Loader_ParseFault("nand-capacity:100:20", &faults[2], &error));
    Loader_ApplyFaults(faults);

    DVDFileInfo file;
    ASSERT_TRUE(DVDFastOpen(DVDConvertPathToEntrynum("a.bin"), &file));
    // Disc reads need a buffer aligned to 32 bytes and a length that is a multiple of 32.
    alignas(32) uint8_t buffer[64];
    EXPECT_EQ(DVDReadPrio(&file, buffer, 64, 0, 2), 64);
    // The fault's count of 2 picks out the second read alone: the first and third return all 64
    // bytes.
    EXPECT_LT(DVDReadPrio(&file, buffer, 64, 0, 2), 0);
    EXPECT_EQ(DVDReadPrio(&file, buffer, 64, 0, 2), 64);
    DVDClose(&file);

    // The first NANDCreate gets the -5 given in the fault instead of creating the file.
    EXPECT_EQ(NANDCreate("x.dat", NAND_PERM_OWNER_READ | NAND_PERM_OWNER_WRITE, 0), NAND_RESULT_ECC_CRIT);
    uint32_t answer = 0;
    // The call itself succeeds when space is short; the shortage shows in answer. 101 blocks are
    // one over the capacity of 100, while the single file is well within 20.
    EXPECT_EQ(NANDCheck(101, 1, &answer), NAND_RESULT_OK);
    EXPECT_NE(answer, 0u); // more blocks than there are
}
} // namespace
