// Saving and restoring a level's threads running compiled script: the restored state runs on exactly as
// the saved one did.
#include "scr_compiler_fixture.h"

#include "core/memfile.h"
#include "script/scr_gamevars.h"
#include "script/scr_saverestore.h"

#include <memory>

namespace
{

constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;

// The ticker drives the others: each pass wakes both waiters through "ping", pass 2 satisfies the
// matcher, and pass 3 sends "stop" after four waits of 0.05, well inside inner's wait of 1. The
// endon then ends inner, and outer goes on.
const char* const LEVEL_SCRIPT = R"(
waiter(tag) { for (;;) { level waittill("ping", x); print(tag, x); } }
matcher() { level waittillmatch("m", 2); print("matched"); }
inner() { level endon("stop"); wait 1; print("inner done"); }
outer() { inner(); print("outer after inner"); }
ticker()
{
    arr = [];
    for (i = 0; i < 6; i++)
    {
        wait 0.05;
        arr[i] = i * 10;
        print("tick", i, arr[i], (1, 2, 3));
        level notify("ping", i);
        level notify("m", i);
        if (i == 3)
            level notify("stop");
    }
    print("ticker done");
}
main()
{
    thread waiter("first");
    thread waiter("second");
    thread matcher();
    thread outer();
    thread ticker();
}
)";

TEST_F(ScriptCompilerTest, ARestoredLevelRunsOnAsTheSavedOneDid)
{
    ASSERT_TRUE(MemFile_AllocSaveBuffer(true));
    auto file = std::make_unique<MemoryFile>();
    file->filename = "save.svg";
    AddFiles({{"maps/test.gsc", LEVEL_SCRIPT}});
    const int main = LoadHandles({"maps/test"}, {{"maps/test", "main"}})[0];
    ASSERT_NE(main, 0);
    Scr_FreeThread(Scr_ExecThread(SV, main, 0), SV);
    auto frames = [](int from, int to)
    {
        for (int frame = from; frame <= to; ++frame)
        {
            Scr_TestLog().push_back("frame " + std::to_string(frame));
            Scr_IncTime(SV);
        }
    };
    // Two frames leave the started threads waiting, with the match and the stop still to come, so
    // both happen after the save.
    frames(1, 2);
    MemFile_InitForWriting(file.get(), false, true, false);
    Scr_SavePre(SV, 1);
    Scr_SavePost(file.get(), SV);
    Scr_SaveShutdown(SV, true);
    MemFile_StartSegment(file.get(), -1);
    // Dropping the log of frames 1 and 2 lets the run after the save be compared line for line
    // with the restored one.
    Scr_TestLog().clear();
    frames(3, 12);
    const std::vector<std::string> ranOn = Scr_TestLog();

    // The same scripts, a level shut down and objects that move every id along.
    Scr_ShutdownSystem(SV, 1, 1);
    for (int i = 0; i < 5; ++i)
        AllocObject(SV);
    MemFile_InitForReading(file.get(), false, false);
    const CaughtComError e = CatchComError([&] { Scr_LoadPre(SV, 1, file.get()); });
    ASSERT_FALSE(e.raised) << e.message;
    Scr_LoadShutdown(SV);
    Scr_TestLog().clear();
    frames(3, 12);
    // The frame markers are in the log too, so an event in the wrong frame fails just as a missing
    // one does.
    EXPECT_EQ(Scr_TestLog(), ranOn);
    std::string all;
    for (const std::string& line : ranOn)
        all += line + "\n";
    // Two equal logs could both lack the events that matter; these searches make sure the run went
    // through them.
    EXPECT_NE(all.find("outer after inner"), std::string::npos) << all;
    EXPECT_EQ(all.find("inner done"), std::string::npos) << all;
    EXPECT_NE(all.find("matched"), std::string::npos) << all;
    EXPECT_NE(all.find("second 5"), std::string::npos) << all;
    EXPECT_NE(all.find("ticker done"), std::string::npos) << all;
    Scr_ShutdownSystem(SV, 1, 1);
    MemFile_FreeSaveBuffer();
}

} // namespace
