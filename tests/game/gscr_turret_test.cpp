// The scripts' control of mounted guns: what each method leaves in the turret record and on the entity,
// and the errors of a wrong call.
#include "gscr_world_fixture.h"

#include "ai/ai_turret.h"
#include "game_script/game_script.h"

#include "bgame/bg_public.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The fixture owns the turret record and hangs it on a spawned entity, so a test can preset flags
// or state, run a script method on mg and read the result straight from the record. No real gun
// setup takes place: what is not written by the test or the script stays zero. The link is cut
// again before the level comes down.
class GScrTurretTest : public GScrWorldTest
{
  protected:
    void SetUp() override
    {
        GScrWorldTest::SetUp();
        // The member has no initialiser, so without this the flags and times would start with
        // whatever the memory held.
        info_ = {};
        turret_ = Spawn("misc_turret", "mg");
        turret_->pTurretInfo = &info_;
    }

    void TearDown() override
    {
        // The entity handles are emptied and the entity's pointer dropped while the entities still
        // exist. The record belongs to the fixture, so the level's own cleanup must not find it on
        // the turret.
        info_.manualTarget.setEnt(nullptr);
        info_.target.setEnt(nullptr);
        turret_->pTurretInfo = nullptr;
        GScrWorldTest::TearDown();
    }

    // Compiles each body with mg the turret and other a script model.
    std::vector<int> Load(const std::vector<std::string>& bodies)
    {
        return LoadCases("mg = getent(\"mg\", \"targetname\");\nother = getent(\"other\", \"targetname\");",
                         bodies);
    }

    TurretInfo info_;
    gentity_s* turret_ = nullptr;
};

TEST_F(GScrTurretTest, MethodsSetTheirFieldsAndLeaveTheOtherFlags)
{
    Spawn("script_model", "other");
    struct Case
    {
        const char* call;
        int flagsBefore;
        int flagsAfter;
    };
    // The start values carry unrelated bits to show that they survive. Firing is 0x4, usable
    // 0x1000 and ignoring goals 0x2000, each set or cleared alone. The mode fills the lowest two
    // bits as a number: manual 0, manual_ai 1, auto_nonai 2, auto_ai 3. Setting auto_ai on 0x3004
    // therefore gives 0x3007, and manual takes it back.
    const Case cases[] = {
        {"mg startfiring()", 0x3000, 0x3004},           {"mg stopfiring()", 0x3007, 0x3003},
        {"mg setmode(\"auto_ai\")", 0x3004, 0x3007},    {"mg setmode(\"manual\")", 0x3007, 0x3004},
        {"mg setmode(\"manual_ai\")", 0x2, 0x1},        {"mg setmode(\"auto_nonai\")", 0x1, 0x2},
        {"mg maketurretusable()", 0x2003, 0x3003},      {"mg maketurretunusable()", 0x3003, 0x2003},
        {"mg setturretignoregoals(1)", 0x1004, 0x3004}, {"mg setturretignoregoals(0)", 0x3004, 0x1004},
    };
    std::vector<std::string> bodies;
    for (const Case& c : cases)
        bodies.push_back(std::string(c.call) + ";");
    const std::vector<int> handles = Load(bodies);
    for (size_t i = 0; i < handles.size(); ++i)
    {
        SCOPED_TRACE(cases[i].call);
        // Written before every run, so a row does not start from the flags the previous one left.
        info_.flags = cases[i].flagsBefore;
        RunCase(handles[i]);
        EXPECT_EQ(info_.flags, cases[i].flagsAfter) << PrintHistory();
    }
}

TEST_F(GScrTurretTest, TimesSpreadsTeamsAndTargets)
{
    gentity_s* other = Spawn("script_model", "other");
    // The second script runs on the record the first one filled, so the team has to change from
    // axis and the target has something to clear.
    const std::vector<int> handles = Load(
        {"mg setconvergencetime(1.5); mg setconvergencetime(0.25, \"pitch\"); mg setsuppressiontime(2.0009);"
         "mg setaispread(3.5); mg setplayerspread(1.25); mg setturretteam(\"AXIS\"); mg "
         "settargetentity(other);",
         "mg setturretteam(\"allies\"); mg cleartargetentity();"});
    RunCase(handles[0]);
    // Index 1 is yaw and is what a call without a type sets; index 0 is pitch. Seconds are stored
    // as whole milliseconds.
    EXPECT_EQ(info_.convergenceTime[1], 1500);
    EXPECT_EQ(info_.convergenceTime[0], 250);
    // The fraction is cut, not rounded: 2.0009 seconds are 2000.9 ms and are stored as 2000.
    EXPECT_EQ(info_.suppressTime, 2000);
    EXPECT_EQ(info_.aiSpread, 3.5f);
    EXPECT_EQ(info_.playerSpread, 1.25f);
    // Team names are matched without regard to case, as the script passes AXIS.
    EXPECT_EQ(info_.eTeam, TEAM_AXIS);
    EXPECT_EQ(info_.manualTarget.ent(), other);
    RunCase(handles[1]);
    EXPECT_EQ(info_.eTeam, TEAM_ALLIES);
    EXPECT_FALSE(info_.manualTarget.isDefined());
    EXPECT_TRUE(RuntimeErrors().empty()) << PrintHistory();
}

// Times past the int range of milliseconds are the longest there are.
TEST_F(GScrTurretTest, TimesPastTheIntRangeAreTheLongestThereAre)
{
    // Ten million seconds are 10,000,000,000 ms, far above 2147483647. A plain conversion to int
    // would be undefined, so the expected value is the int maximum.
    const std::vector<int> handles = Load({"mg setconvergencetime(10000000); mg setconvergencetime(10000000, "
                                           "\"pitch\"); mg setsuppressiontime(10000000);"});
    RunCase(handles[0]);
    EXPECT_TRUE(RuntimeErrors().empty()) << PrintHistory();
    EXPECT_EQ(info_.convergenceTime[1], 2147483647);
    EXPECT_EQ(info_.convergenceTime[0], 2147483647);
    EXPECT_EQ(info_.suppressTime, 2147483647);
}

TEST_F(GScrTurretTest, QueriesReportOwnerTargetAndFiring)
{
    gentity_s* other = Spawn("script_model", "other");
    struct Case
    {
        int active;
        gentity_s* owner;
        gentity_s* target;
        int flags;
        int state;
        int eFlags;
        const char* result; // owner, target, firing, active
    };
    // The owner is reported only while the gun is active: the fourth row has one set and still
    // answers undefined. An active gun without an owner answers entity 1023, the number that
    // stands for none. Firing needs just one of three signs, which the last three rows set one at
    // a time: flag 0x4, state 3 or entity flag 0x40. The script model is entity 2, after the
    // player and the turret.
    const Case cases[] = {
        {0, nullptr, nullptr, 0, 0, 0, "undefined undefined 0 0"},
        {1, nullptr, nullptr, 0, 0, 0, "ent 1023 undefined 0 1"},
        {1, other, other, 0x40, 0, 0, "ent 2 ent 2 0 1"},
        {0, other, other, 0, 0, 0, "undefined undefined 0 0"},
        {0, nullptr, nullptr, 0x4, 0, 0, "undefined undefined 1 0"},
        {0, nullptr, nullptr, 0, 3, 0, "undefined undefined 1 0"},
        {0, nullptr, nullptr, 0, 0, 0x40, "undefined undefined 1 0"},
    };
    const int query = Load(
        {"record(mg getturretowner(), mg getturrettarget(), isturretfiring(mg), isturretactive(mg));"})[0];
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.result);
        turret_->active = static_cast<uint8_t>(c.active);
        turret_->r.ownerNum.setEnt(c.owner);
        info_.target.setEnt(c.target);
        info_.flags = c.flags;
        info_.state = c.state;
        turret_->s.lerp.eFlags = c.eFlags;
        const std::vector<std::string> log = RunCase(query);
        ASSERT_EQ(log.size(), 1u) << PrintHistory();
        EXPECT_EQ(log[0], c.result);
    }
    // The tear-down empties only the handles inside the record, so the one on the entity is
    // emptied here.
    turret_->r.ownerNum.setEnt(nullptr);
}

TEST_F(GScrTurretTest, ShootingOnceAndStoppingTheFiringFlag)
{
    // A gun whose fire is disabled takes the call and does not shoot: its loop sound is not started.
    turret_->s.lerp.eFlags = 0x40 | 0x20;
    info_.flags = TURRET_FLAG_NO_FIRE;
    RunCase(Load({"mg shootturret(); mg stopshootturret();"})[0]);
    EXPECT_TRUE(RuntimeErrors().empty());
    EXPECT_EQ(info_.fireSndDelay, 0);
    EXPECT_EQ(turret_->s.lerp.eFlags, 0x20);
}

TEST_F(GScrTurretTest, WrongCallsRaiseTheirErrors)
{
    Spawn("script_model", "other");
    struct Case
    {
        const char* call;
        const char* error;
    };
    // Unlike the team, the convergence type is matched by exact case, so Yaw is refused.
    const Case cases[] = {
        {"other startfiring()", "entity type 'script_model' is not a turret"},
        {"other setmode(\"manual\")", "entity type 'script_model' is not a turret"},
        {"other getturrettarget()", "entity type 'script_model' is not a turret"},
        {"other shootturret()", "entity type 'script_model' is not a turret"},
        {"isturretfiring(other)", "entity type 'script_model' is not a turret"},
        {"mg setmode(\"auto\")", "Error setting the mode of a turret.\n"},
        {"mg setconvergencetime(1, \"Yaw\")", "Convergence type should be either 'pitch' or 'yaw'"},
        {"mg setturretteam(\"neutral\")", "unknown team 'neutral', should be 'axis' or 'allies'\n"},
        {"isturretactive(mg, mg)", "illegal call to isturretactive()\n"},
    };
    std::vector<std::string> bodies;
    for (const Case& c : cases)
        bodies.push_back(std::string(c.call) + ";");
    // Added after the table's rows, so row i still matches handle i and this body is the last
    // handle.
    bodies.push_back("other setturretaccuracy(0.5);");
    const std::vector<int> handles = Load(bodies);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.call);
        info_ = {};
        RunCase(handles[i]);
        const std::vector<std::string> errors = RuntimeErrors();
        ASSERT_EQ(errors.size(), 1u) << PrintHistory();
        EXPECT_EQ(errors[0], c.error);
        // The record was zeroed before the call, so zeros here show that a refused call changed
        // nothing.
        EXPECT_EQ(info_.flags, 0);
        EXPECT_EQ(info_.convergenceTime[1], 0);
        EXPECT_EQ(info_.fireSndDelay, 0);
    }
    // Accuracy is not checked against the turret record at all.
    RunCase(handles.back());
    EXPECT_TRUE(RuntimeErrors().empty());
    EXPECT_NE(PrintHistory().find("WARNING: Turret Accuracy no longer has any effect\n"), std::string::npos);
}
} // namespace
