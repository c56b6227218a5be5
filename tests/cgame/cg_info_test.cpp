// Client and actor infos refreshed from the newest snapshot: names, models, the rename message, and
// infos lost when their owner leaves.
#include "cg_snapshot_fixture.h"

#include "cgame/cg_dvars.h"
#include "core/dvar.h"

namespace
{
// The fixture puts its names at these bases plus an index, so a state's model index 1 reads the
// string at 1437 and its tag index 1 the one at 2859.
constexpr int CS_MODELS = 1436;
constexpr int CS_TAGS = 2858;

// Each test describes snapshots as lists of client and actor states, passes them through Receive
// and CG_ProcessSnapshots, and then reads the infos kept in cg().bgs. SetUp has to seed the model
// and tag strings first, because the states carry indexes and the infos carry names.
class CgInfoTest : public CgSnapshotTest
{
  protected:
    void SetUp() override
    {
        CgSnapshotTest::SetUp();
        CG_RegisterDvars(); // the game message's width
        // GameMessages reads from record 0, so the count starts again here to keep earlier records
        // out of a test's result.
        cl_consoleRecordCount = 0;
        SetConfigString(CS_MODELS + 1, "body_a");
        SetConfigString(CS_MODELS + 2, "head_b");
        SetConfigString(CS_TAGS + 1, "j_head");
    }
    void TearDown() override
    {
        Dvar_ResetForTest();
        CgSnapshotTest::TearDown();
    }
    // The game messages that reached the console's notify channel.
    static std::vector<std::string> GameMessages()
    {
        std::vector<std::string> out;
        // The count is checked against the array's size as well, so a count that has run past it
        // cannot lead the loop beyond the last record.
        for (int i = 0; i < cl_consoleRecordCount && i < CL_CONSOLE_RECORD_COUNT; ++i)
            if (cl_consoleRecords[i].channel == CON_CHANNEL_GAMENOTIFY)
                out.push_back(cl_consoleRecords[i].text);
        return out;
    }
    static clientState_s Client(const char* name, int modelindex = 1, int score = 0)
    {
        // Fields not set below stay zero, so the client has index 0 and no attachments unless a
        // test fills them in.
        clientState_s cs{};
        std::strcpy(cs.name, name);
        cs.modelindex = modelindex;
        cs.score = score;
        return cs;
    }
    void Frame(int serverTime, std::vector<clientState_s> cs, std::vector<actorState_s> as = {})
    {
        SnapSpec s;
        s.serverTime = serverTime;
        s.clientStates = std::move(cs);
        s.actors = std::move(as);
        Receive(s);
        // With the client time equal to the snapshot's server time, the snapshot is due in this
        // same call.
        cg().time = serverTime;
        CG_ProcessSnapshots(0);
    }
};

TEST_F(CgInfoTest, ARenameFromANonEmptyNamePrintsOneMessagePerChange)
{
    Frame(100, {Client("")});
    Frame(150, {Client("Bob")});
    EXPECT_STREQ(cg().bgs.clientinfo[0].name, "Bob");
    EXPECT_TRUE(GameMessages().empty());
    Frame(200, {Client("Ann")});
    // The same name a second time is no change, so it must not add a message.
    Frame(250, {Client("Ann")});
    EXPECT_STREQ(cg().bgs.clientinfo[0].name, "Ann");
    const std::vector<std::string> messages = GameMessages();
    ASSERT_EQ(messages.size(), 1u);
    // The message must begin with the old name and its colour reset, and its last four characters
    // must be a space and the new name.
    EXPECT_EQ(messages[0].find("Bob^7 "), 0u) << messages[0];
    EXPECT_EQ(messages[0].substr(messages[0].size() - 4), " Ann") << messages[0];
}

TEST_F(CgInfoTest, ModelNamesComeFromConfigStringsAndOnlyAChangeDirtiesTheObject)
{
    Frame(100, {Client("Bob", 1, 7)});
    clientInfo_t& ci = cg().bgs.clientinfo[0];
    EXPECT_STREQ(ci.model, "body_a");
    EXPECT_EQ(ci.dobjDirty, 1);
    // The score kept is ten times the one in the state: 7 becomes 70.
    EXPECT_EQ(cg().scores[0].score, 70);
    EXPECT_EQ(ci.infoValid, 1);

    // Cleared by hand, since the flag left from the first frame would hide whether the unchanged
    // state sets it again.
    ci.dobjDirty = 0;
    Frame(150, {Client("Bob", 1)});
    EXPECT_EQ(ci.dobjDirty, 0);

    clientState_s cs = Client("Bob", 1);
    cs.attachModelIndex[2] = 2;
    cs.attachTagIndex[2] = 1;
    Frame(200, {cs});
    EXPECT_STREQ(ci.attachModelNames[2], "head_b");
    EXPECT_STREQ(ci.attachTagNames[2], "j_head");
    EXPECT_EQ(ci.dobjDirty, 1);

    // Indexes outside the ranges read as no name.
    ci.dobjDirty = 0;
    cs.modelindex = 5000;
    Frame(250, {cs});
    EXPECT_STREQ(ci.model, "");
    EXPECT_EQ(ci.dobjDirty, 1);
}

TEST_F(CgInfoTest, AClientIndexBeyondTheOneClientInfoIsIgnored)
{
    clientState_s cs = Client("Eve", 1, 3);
    // Index 0 is the one slot there is, so index 1 must leave both the info and the score of slot
    // 0 untouched.
    cs.clientIndex = 1;
    Frame(100, {cs});
    EXPECT_EQ(cg().bgs.clientinfo[0].infoValid, 0);
    EXPECT_EQ(cg().scores[0].score, 0);
}

TEST_F(CgInfoTest, AnActorInfoFollowsItsStateWithoutARenameMessage)
{
    actorState_s as{};
    as.actorIndex = 4;
    as.entityNum = 30;
    as.modelindex = 2;
    as.attachedTagIndex = 1;
    as.lookAtEntNum = 1023;
    std::strcpy(as.name, "Pvt. A");
    Frame(100, {}, {as});
    std::strcpy(as.name, "Pvt. B");
    Frame(150, {}, {as});
    const actorInfo_t& ai = cg().bgs.actorinfo[4];
    EXPECT_EQ(ai.infoValid, 1);
    EXPECT_EQ(ai.actorNum, 4);
    EXPECT_EQ(ai.entityNum, 30);
    EXPECT_STREQ(ai.name, "Pvt. B");
    EXPECT_STREQ(ai.model, "head_b");
    EXPECT_STREQ(ai.attachedTagName, "j_head");
    EXPECT_EQ(ai.lookAtEntNum, 1023);
    EXPECT_TRUE(GameMessages().empty());

    actorState_s bad = as;
    // Index 32 is out of range. The good state is sent in the same snapshot to show that actor 4
    // keeps its own name.
    bad.actorIndex = 32;
    std::strcpy(bad.name, "Pvt. C");
    Frame(200, {}, {as, bad});
    EXPECT_STREQ(cg().bgs.actorinfo[4].name, "Pvt. B");
}

TEST_F(CgInfoTest, AClientMissingFromTheNewestSnapshotLosesItsInfoWhenThatOneBecomesCurrent)
{
    Frame(100, {Client("Bob")});
    // The newest snapshot lacks the client; the current one still has it.
    SnapSpec s;
    s.serverTime = 150;
    Receive(s);
    // Time 120 lies between the snapshots at 100 and 150, so the first one stays current and its
    // client keeps the info.
    cg().time = 120;
    CG_ProcessSnapshots(0);
    EXPECT_STREQ(cg().bgs.clientinfo[0].name, "Bob");
    EXPECT_EQ(cg().bgs.clientinfo[0].infoValid, 1);
    Com_ClearCallTrace();
    cg().iEntityLastType[0] = ET_PLAYER; // what a built object records; freeing it clears the record
    cg().time = 150;
    CG_ProcessSnapshots(0);
    EXPECT_EQ(cg().bgs.clientinfo[0].infoValid, 0);
    EXPECT_STREQ(cg().bgs.clientinfo[0].name, "");
    EXPECT_EQ(cg().iEntityLastType[0], 0);
}
} // namespace
