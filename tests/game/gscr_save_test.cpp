// Save, level and mission builtins: the save requests and commits they make, the level changes and
// exits, the mission dvars and the server-info dvars.
#include "gscr_call_fixture.h"

#include "core/cmd.h"
#include "core/memfile.h"
#include "game/g_level_change.h"
#include "game/g_main_coop.h"
#include "game/g_save_memory.h"
#include "host/nand/nand_control.h"
#include "server/sv_local.h"
#include "support/disc_flash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Gives each test an empty save system with flash folders to store into, and helpers that write a
// real save straight into the current record without going through a script. The save buffers, the
// pending requests, the command buffer and the server's kill flag are global, so both ends of a
// test clear them.
class GScrSaveTest : public GScrCallTest
{
  protected:
    void SetUp() override
    {
        GScrCallTest::SetUp();
        // exitlevel queues the level rotation.
        Cbuf_Init();
        SV_ClearPendingSaves();
        // A finished save stores its bodies into the temporary flash files of its record.
        Disc().MountFlash();
        for (const char* dir : {"tmp/save0", "tmp/save1"})
            std::filesystem::create_directories(Disc().FlashPath(dir));
        SaveMemory_InitializeSaveSystem();
        // The forced-commit flag gets a call of its own here, after the save system is set up; a
        // flag left raised by an earlier test would change how commitsave answers.
        SaveMemory_ClearForcedCommitFlag();
        Dvar_SetInt(g_reloading, 0);
        Dvar_SetFloat(g_changelevel_time, 0.0f);
        g_nextMap[0] = 0;
    }

    void TearDown() override
    {
        // The queued flash work is finished before the save buffer is freed, since writes still
        // waiting may need the bytes in it.
        NANDHostDrain();
        MemFile_FreeSaveBuffer();
        NANDHostResetForTest();
        SV_ClearPendingSaves();
        Dvar_SetInt(g_reloading, 0);
        Dvar_SetFloat(g_changelevel_time, 4.0f);
        // exitlevel raises this flag; left up, it would reach the tests that follow.
        sv.killServer = false;
        // Drops the level rotation that an exitlevel test queued but never ran.
        Cbuf_Init();
        GScrCallTest::TearDown();
    }

    // The id of the save the next request gets.
    static int NextSaveId()
    {
        // Asking for an id uses it up, and ids are handed out one after another, so the next
        // request gets this one plus 1. Call it right before the request: any other id taken in
        // between makes the answer stale.
        const int id = SaveMemory_GenerateSaveId();
        return id + 1;
    }

    // Looks the record up at each use, so no test holds a pointer to it across a commit.
    static SaveGame* Current() { return SaveMemory_GetSaveHandle(SAVE_HANDLE_CURRENT); }
    static SaveGame* Committed() { return SaveMemory_GetSaveHandle(SAVE_HANDLE_COMMITTED); }

    // Opens the current record for writing, as a save begins.
    static void BeginSave()
    {
        // The buffer is allocated only when there is none: one save may leave it in place, while
        // another ends with it released, and the next save then needs a new one.
        if (!saveBufferGlob)
        {
            // A failed ASSERT leaves only this helper and not the test, which is why callers wrap
            // it in ASSERT_NO_FATAL_FAILURE.
            ASSERT_TRUE(MemFile_AllocSaveBuffer(true));
        }
        SaveMemory_InitializeGameSave(Current());
    }

    // Writes a save under the id into the current record and leaves it waiting for its commit.
    static void WriteSave(int id)
    {
        ASSERT_NO_FATAL_FAILURE(BeginSave());
        SaveGame* save = Current();
        SaveMemory_StartSegment(save, -1, true);
        // The id goes into the header, where the tests later read it back as header.saveId to tell
        // which save was committed.
        SaveMemory_CreateHeader("savegame", "", nullptr, 0, false, true, SAVE_TYPE_AUTOSAVE, id, save);
        SaveMemory_StartSegment(save, -1, false);
        SaveMemory_FinalizeSave(save);
        // Storing the bodies is queued flash work; it has to be finished before the state of the
        // save is asked for.
        NANDHostDrain();
        ASSERT_TRUE(SaveMemory_IsWaitingForCommit(save));
    }
};

// A request is only queued here, not written: each row reads the one entry of the pending list, or
// checks that a refused call added none.
TEST_F(GScrSaveTest, SaveRequestsCarryTheirParametersOrTheirError)
{
    struct Case
    {
        const char* call;
        int health;
        int reloading;
        const char* error;
        // Null means that no request is expected; the empty string is a real description, the one
        // a call without that parameter gets.
        const char* description;
        const char* screenShot;
        unsigned int commitLevel;
        bool suppress;
    };
    // The first script parameter never reaches the request, whose file name is savegame.svg in
    // every accepted row. savegame asks for commit level 2 and savegamenocommit for 1. A fourth
    // parameter other than 0, here 7, suppresses the player's notice. In the row with two calls
    // the second raises the error, yet the first call's request stays queued, so that row has an
    // error and a description.
    const Case cases[] = {
        {"savegame(\"ignored\");", 100, 0, nullptr, "", "$default", 2, false},
        {"savegame(\"ignored\", &\"GAME_CHECKPOINT\", \"shot\", 7);", 100, 0, nullptr, "GAME_CHECKPOINT",
         "shot", 2, true},
        {"record(savegamenocommit(\"x\", &\"GAME_CHECKPOINT\"));", 100, 0, nullptr, "GAME_CHECKPOINT",
         "$default", 1, false},
        {"savegame(\"x\");", 0, 0, "Attempting to save while dead\n", nullptr, nullptr, 0, false},
        {"savegame(\"x\");", 100, 1, "Attempting to save during a restart.\n", nullptr, nullptr, 0, false},
        {"savegame(\"x\"); savegame(\"x\");", 100, 0,
         "Attempting to save multiple times in a single frame.\n", "", "$default", 2, false},
        {"savegame(\"x\", &\"GAME_A\", \"../../shot\");", 100, 0, "screenshot name may hold only", nullptr,
         nullptr, 0, false},
    };
    std::vector<std::string> bodies;
    for (const Case& c : cases)
        bodies.push_back(c.call);
    Load(bodies);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.call);
        // The rows all run without a server frame between them, so a request left by the last row
        // would spoil this row's count.
        SV_ClearPendingSaves();
        g_entities[0].health = c.health;
        Dvar_SetInt(g_reloading, c.reloading);
        // Forcing the commit of a record that waits for none still raises the flag.
        SaveMemory_ForceCommitSave(Current());
        ASSERT_TRUE(SaveMemory_IsCommitForced());
        // Taken just before the run, so that the script's request is the next one to draw an id.
        const int id = NextSaveId();
        Run(i);
        if (c.error)
            EXPECT_TRUE(RaisedOnce(c.error)) << PrintHistory();
        else
            EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{}) << PrintHistory();
        // Has to be an ASSERT, because the first pending entry is read below.
        ASSERT_EQ(pendingSaveGlob.count, c.description ? 1 : 0);
        if (!c.description)
            continue;
        const PendingSave& save = pendingSaveGlob.pendingSaves[0];
        EXPECT_STREQ(save.filename, "savegame.svg");
        EXPECT_STREQ(save.description, c.description);
        EXPECT_STREQ(save.screenShotName, c.screenShot);
        EXPECT_EQ(save.saveType, SAVE_TYPE_AUTOSAVE);
        EXPECT_EQ(save.commitLevel, c.commitLevel);
        EXPECT_EQ(save.suppressPlayerNotify, c.suppress);
        // The flag was raised before the call, so an accepted request is what lowered it.
        EXPECT_FALSE(SaveMemory_IsCommitForced());
        // Only the savegamenocommit row logs a value: the builtin returns the id of its save,
        // which a script needs for a later commitsave.
        EXPECT_EQ(Scr_TestLog(), c.commitLevel == 1 ? std::vector<std::string>{std::to_string(id)}
                                                    : std::vector<std::string>{});
    }
}

// Builds a committed save, a waiting one, both or neither, then runs commitsave with an id and
// checks which save ended up committed.
TEST_F(GScrSaveTest, CommitSaveCommitsOnlyTheSaveWaitingUnderItsId)
{
    // Saves made before the call: one committed (id 0 for none), then one left waiting (0 for none),
    // whose commit the save system forced when forced is set.
    struct Case
    {
        const char* name;
        int committedId, waitingId;
        bool forced;
        int requested;
        const char* error;
        int committedAfter;
        bool waitingAfter;
    };
    // With save 5 waiting, commitsave(5) commits it and commitsave(6) is an error that leaves it
    // waiting. After a forced commit of 5 the same commitsave(6) passes quietly. With nothing
    // waiting, the id already committed is accepted, and so is any id while no save was ever
    // committed; but with 4 committed, a call for 9 is an error.
    const Case cases[] = {
        {"the waiting save", 0, 5, false, 5, nullptr, 5, false},
        {"another id", 0, 5, false, 6, "Save Commit attempted on incorrect save currentsave:6, commit:5", 0,
         true},
        {"after a forced commit", 0, 5, true, 6, nullptr, 5, false},
        {"the save already committed", 6, 0, false, 6, nullptr, 6, false},
        {"nothing committed yet", 0, 0, false, 9, nullptr, 0, false},
        {"nothing to commit", 4, 0, false, 9,
         "Save Commit attempted with no valid committable save available", 4, false},
    };
    std::vector<std::string> bodies;
    for (const Case& c : cases)
        bodies.push_back("commitsave(" + std::to_string(c.requested) + ");");
    Load(bodies);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // Both records start empty in each row; a save committed by the row before would otherwise
        // turn "nothing committed yet" into another case.
        SaveMemory_InitializeSaveSystem();
        SaveMemory_ClearForcedCommitFlag();
        if (c.committedId)
        {
            ASSERT_NO_FATAL_FAILURE(WriteSave(c.committedId));
            // The commit comes before the waiting save is written, because WriteSave always uses
            // the current record and would overwrite this one.
            ASSERT_TRUE(SaveMemory_CommitSave(Current()));
        }
        if (c.waitingId)
        {
            ASSERT_NO_FATAL_FAILURE(WriteSave(c.waitingId));
        }
        if (c.forced)
        {
            // True here because a save is waiting; the flag it raises is what lets the script's
            // commitsave with another id pass.
            ASSERT_TRUE(SaveMemory_ForceCommitSave(Current()));
        }
        Run(i);
        if (c.error)
            EXPECT_TRUE(RaisedOnce(c.error)) << PrintHistory();
        else
            EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{}) << PrintHistory();
        // Holds for every row, but says most in the forced one, where the flag was up before the
        // call.
        EXPECT_FALSE(SaveMemory_IsCommitForced());
        EXPECT_EQ(SaveMemory_IsWaitingForCommit(Current()), c.waitingAfter);
        EXPECT_EQ(Committed()->header.saveId, c.committedAfter);
        EXPECT_EQ(SaveMemory_IsCurrentCommittedSaveValid(), c.committedAfter != 0);
    }
}

// The same body runs twice, before and after a save that overflows its buffer, so the change in
// its first value comes from the save alone.
TEST_F(GScrSaveTest, SaveQueriesReportTheSaveMemory)
{
    Load({"record(issavesuccessful(), issaverecentlyloaded());"});
    Run(0);
    // With no save made yet, the answer is success, and nothing counts as recently loaded.
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"1 0"});
    // A server body larger than its buffer (bytes that the zero-run coding cannot shrink).
    ASSERT_NO_FATAL_FAILURE(BeginSave());
    const std::vector<uint8_t> body = PatternBytes(SAVE_BUFFER_SIZE + RLE_UNIT, 7);
    SaveMemory_StartSegment(Current(), 1, true);
    SaveMemory_SaveWrite(body.data(), int(body.size()), Current(), true);
    SaveMemory_StartSegment(Current(), -1, true);
    Run(0);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"0 0"});
}

// A checkpoint as a level takes one: a save whose bodies could not be stored into their flash files (the
// flash has no "tmp" folder) is no success, so the level does not commit it, and nothing is committed.
TEST_F(GScrSaveTest, ASaveWhoseBodiesWereNotStoredIsNoSuccess)
{
    // The script commits only if the save succeeded, so a wrong yes would show up twice: as a 1 in
    // the log and as save 5 committed.
    Load({"ok = issavesuccessful(); if (ok) commitsave(5); record(ok);"});
    // Takes away the folders that SetUp made, before the save is written, so storing its bodies
    // has nowhere to go.
    std::filesystem::remove_all(Disc().FlashPath("tmp"));
    // Passes even so: the helper asserts that the save waits for its commit, and a save whose
    // bodies were lost still does. Only issavesuccessful tells the two apart.
    ASSERT_NO_FATAL_FAILURE(WriteSave(5));
    Run(0);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"0"});
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{}) << PrintHistory();
    EXPECT_EQ(Committed()->header.saveId, 0);
    EXPECT_FALSE(SaveMemory_IsCurrentCommittedSaveValid());
    EXPECT_EQ(saveBufferGlob, nullptr) << "the next save gets the buffers";
}

// level.finished works as a latch: 0 lets exitlevel run, 3 means that it already ran and 1 that a
// map_restart did. The test sets the last two states by hand to reach each branch.
TEST_F(GScrSaveTest, ExitLevelRunsOnce)
{
    Load({"exitlevel(1);", "exitlevel();"});
    Run(0);
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{}) << PrintHistory();
    EXPECT_EQ(level.finished, 3);
    EXPECT_EQ(level.savepersist, 1);
    EXPECT_TRUE(sv.killServer);
    Run(1);
    EXPECT_TRUE(RaisedOnce("exitlevel already called")) << PrintHistory();
    level.finished = 1;
    Run(1);
    EXPECT_TRUE(RaisedOnce("map_restart already called")) << PrintHistory();
    level.finished = 0;
    Run(1);
    // The first call left 1 here, so the 0 proves that this call ran and that a missing parameter
    // means not persistent.
    EXPECT_EQ(level.savepersist, 0);
}

// Both builtins store the next map's name and the persist flag; missionsuccess also marks the
// mission as won and takes no exit time.
TEST_F(GScrSaveTest, ChangeLevelAndMissionSuccessNameTheNextMap)
{
    struct Case
    {
        const char* call;
        int health;
        int reloading;
        float changelevelTime;
        const char* error;
        bool changes;
        int exitTime, savepersist;
        bool success;
    };
    // g_changelevel_time replaces the exit time only when the script gives one: with the dvar at
    // 0.5, a call asking for 2 s expects 500, while a call without a time keeps 0. A negative time
    // is refused after it was stored but before the persist flag is, hence -1000 beside 0. A dead
    // player or a reload makes the call do nothing, without an error, except that missionsuccess
    // still marks the success for a dead player.
    const Case cases[] = {
        {"changelevel(\"next\");", 100, 0, 0, nullptr, true, 0, 0, false},
        {"changelevel(\"next\", 1, 2.0004);", 100, 0, 0, nullptr, true, 2000, 1, false},
        {"changelevel(\"next\", 0, 2);", 100, 0, 0.5f, nullptr, true, 500, 0, false},
        {"changelevel(\"next\", 1);", 100, 0, 0.5f, nullptr, true, 0, 1, false},
        {"changelevel(\"next\", 1, -1);", 100, 0, 0, "exitTime cannot be negative", false, -1000, 0, false},
        {"changelevel(\"next\");", 0, 0, 0, nullptr, false, 0, 0, false},
        {"changelevel(\"next\");", 100, 1, 0, nullptr, false, 0, 0, false},
        {"changelevel(\"../next\");", 100, 0, 0, "map name may hold only", false, 0, 0, false},
        {"changelevel(\"next;quit\");", 100, 0, 0, "map name may hold only", false, 0, 0, false},
        {"missionsuccess(\"next\", 1);", 100, 0, 0, nullptr, true, 0, 1, true},
        {"missionsuccess(\"next\");", 0, 0, 0, nullptr, false, 0, 0, true},
        {"missionsuccess(\"next\", 1, 2);", 100, 0, 0,
         "missionSuccess only takes two parameters: missionSuccess(nextMap, persistent)\n", false, 0, 0,
         false},
    };
    std::vector<std::string> bodies;
    for (const Case& c : cases)
        bodies.push_back(c.call);
    Load(bodies);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.call);
        // An accepted row leaves all of these set, and a later refused row would then look as if
        // it had changed the level.
        level.changelevel = level.exitTime = level.savepersist = level.bMissionSuccess = 0;
        g_nextMap[0] = 0;
        g_entities[0].health = c.health;
        Dvar_SetInt(g_reloading, c.reloading);
        Dvar_SetFloat(g_changelevel_time, c.changelevelTime);
        Run(i);
        if (c.error)
            EXPECT_TRUE(RaisedOnce(c.error)) << PrintHistory();
        else
            EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{}) << PrintHistory();
        EXPECT_EQ(level.changelevel, c.changes ? 1 : 0);
        EXPECT_STREQ(g_nextMap, c.changes ? "next" : "");
        EXPECT_EQ(level.exitTime, c.exitTime);
        EXPECT_EQ(level.savepersist, c.savepersist);
        EXPECT_EQ(level.bMissionSuccess, c.success ? 1 : 0);
    }
}

// A level that no other follows names no map: the game goes back to its menu (the next map's load
// disconnects), and the empty name is no unsafe one.
TEST_F(GScrSaveTest, ChangeLevelWithoutANextMapIsNoError)
{
    Load({"changelevel(\"\");"});
    level.changelevel = 0;
    // Starts from the name "x", so the empty name at the end can only have been written by the
    // call.
    g_nextMap[0] = 'x';
    g_nextMap[1] = 0;
    g_entities[0].health = 100;
    Dvar_SetInt(g_reloading, 0);
    Run(0);
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{}) << PrintHistory();
    EXPECT_EQ(level.changelevel, 1);
    EXPECT_STREQ(g_nextMap, "");
}

// The same entity is tried under two class names: the builtin acts only when entity 0 is a
// "player".
TEST_F(GScrSaveTest, MissionFailedRespawnsTheLivingPlayerOnly)
{
    Load({"missionfailed();"});
    G_SetConstString(&g_entities[0].classname, "script_origin");
    Run(0);
    EXPECT_EQ(level.bMissionFailed, 0);
    EXPECT_EQ(g_reloading->current.integer, 0);
    G_SetConstString(&g_entities[0].classname, "player");
    Run(0);
    EXPECT_EQ(level.bMissionFailed, 1);
    // Failing a mission also starts a reload, the state in which savegame is refused and
    // changelevel ignored. TearDown sets the dvar back.
    EXPECT_EQ(g_reloading->current.integer, 1);
}

// A name must first be on the list of mission dvars and then be registered; each step has its own
// error.
TEST_F(GScrSaveTest, MissionDvarsAreTheListedOnesOfTheirTypes)
{
    struct Case
    {
        const char* call;
        const char* error;
        const char* printed;
    };
    // The list is matched with its case, so MIS_01 is refused although mis_01 is on it. g_gravity
    // shows that a name off the list is turned away.
    const Case cases[] = {
        {"setmissiondvar(\"mis_01\", 3);", nullptr, " * SetMissionDvar(): \"mis_01\" set to \"3\".\n"},
        {"setmissiondvar(\"mis_difficulty\", \"hard\");", nullptr,
         " * SetMissionDvar(): \"mis_difficulty\" set to \"hard\".\n"},
        {"setmissiondvar(\"MIS_01\", 3);", "Invalid mission dvar name: MIS_01\n", nullptr},
        {"setmissiondvar(\"g_gravity\", 3);", "Invalid mission dvar name: g_gravity\n", nullptr},
    };
    std::vector<std::string> bodies;
    for (const Case& c : cases)
        bodies.push_back(c.call);
    Load(bodies);
    ASSERT_EQ(Dvar_FindVar("mis_01"), nullptr)
        << "the mission dvars are the profile's, registered by no game code";
    // Runs the first body while its dvar is still unregistered, which gives the "not found" error;
    // the loop runs the same body again once it exists.
    Run(0);
    EXPECT_TRUE(RaisedOnce("Mission dvar has valid name, but was not found: mis_01\n")) << PrintHistory();
    // Registered as an int and a string to match what the rows set; 3 lies within the range of 0
    // to 100.
    Dvar_RegisterInt("mis_01", 0, 0, 100, 0, "");
    Dvar_RegisterString("mis_difficulty", "easy", 0, "");
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.call);
        Run(i);
        if (c.error)
            EXPECT_TRUE(RaisedOnce(c.error)) << PrintHistory();
        else
            EXPECT_NE(PrintHistory().find(c.printed), std::string::npos) << PrintHistory();
    }
    EXPECT_EQ(Dvar_GetInt("mis_01"), 3);
    EXPECT_STREQ(Dvar_GetString("mis_difficulty"), "hard");
}

// A name that does not exist yet is made with the given value, while an existing dvar keeps its
// value and only gains a flag.
TEST_F(GScrSaveTest, ServerInfoDvarsAreFlaggedOrMadeWithACleanValue)
{
    Load({"makedvarserverinfo(\"scr_new\", \"say \\\"hi\\\"\");",
          "makedvarserverinfo(\"scr_loc\", &\"GAME_X\");", "makedvarserverinfo(\"scr_old\", \"ignored\");"});
    Run(0);
    const dvar_s* made = Dvar_FindVar("scr_new");
    ASSERT_NE(made, nullptr);
    // Double quotes in the value become single ones, so the stored text holds none that could end
    // a quoted string early.
    EXPECT_STREQ(made->current.string, "say 'hi'");
    EXPECT_EQ(made->flags & 0x4100, 0x4100);
    Run(1);
    ASSERT_NE(Dvar_FindVar("scr_loc"), nullptr);
    // A localized string is stored under its reference name, not as translated text.
    EXPECT_STREQ(Dvar_FindVar("scr_loc")->current.string, "GAME_X");
    // Has to be registered before the third body runs; otherwise the call would make the dvar
    // itself, with the value "ignored".
    const dvar_s* old = Dvar_RegisterString("scr_old", "kept", 0, "");
    Run(2);
    EXPECT_STREQ(old->current.string, "kept");
    // Tests the one bit 0x100, whereas a dvar that the builtin made must also have 0x4000.
    EXPECT_EQ(old->flags & 0x100, 0x100);
}
} // namespace
