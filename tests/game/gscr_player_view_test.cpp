// The level scripts' builtins for what a player sees and feels.
#include "gscr_world_fixture.h"

#include "bgame/bg_public.h"
#include "core/dvar.h"
#include "game/g_configstring_index.h"
#include "game/g_dvars.h"
#include "server/server.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Runs player builtins on entity 0 and reads their effect from the player state, the client's
// damage fields or a spawned event entity. SetUp gives that entity a client, a maximum health of
// 100 and one registered shock name. Bodies within a test share this state, so many checks depend
// on what an earlier Run left behind.
class GScrPlayerViewTest : public GScrWorldTest
{
  protected:
    void SetUp() override
    {
        GScrWorldTest::SetUp();
        // The shell shock test ends with this cheat on, so each test starts by switching it off.
        Dvar_SetBool(vesmerCheat, false);
        g_entities[0].client = &client_;
        g_entities[0].r.inuse = 1;
        g_entities[0].maxHealth = 100;
        // The offset from the base of the range is the shock's index, which is why the player
        // state later holds shellshockIndex 1.
        SV_SetConfigstring(CS_SHELLSHOCKS + 1, "explosion");
    }

    // One level of a function for each body; Run(i) runs the i-th on the player.
    void Load(const std::vector<std::string>& bodies) { handles_ = LoadBodies(bodies); }

    std::vector<std::string> Run(size_t i) { return RunBody(&g_entities[0], handles_[i]); }

    std::vector<int> handles_;
};

TEST_F(GScrPlayerViewTest, ShellShocksLastUpToAMinuteAndAShorterOneWaits)
{
    Load({"    self shellshock(\"explosion\", 60);\n", "    self shellshock(\"explosion\", 60.001);\n",
          "    self shellshock(\"explosion\", 5);\n", "    self shellshock(\"unknown\", 80 - 20);\n",
          "    self stopshellshock();\n", "    self shellshock(\"explosion\", 5, 1);\n"});
    level.time = 700;
    EXPECT_TRUE(Run(0).empty());
    EXPECT_EQ(client_.ps.shellshockIndex, 1);
    EXPECT_EQ(client_.ps.shellshockTime, 700);
    // Seconds become milliseconds, 60 * 1000. Exactly 60 is allowed, while 60.001 in the next body
    // is refused.
    EXPECT_EQ(client_.ps.shellshockDuration, 60000);
    EXPECT_TRUE(client_.ps.pm_flags & PMF_SHELLSHOCKED);
    EXPECT_EQ(Run(1), std::vector<std::string>{"duration 60.001 should be >= 0 and <= 60"});
    EXPECT_TRUE(Run(2).empty());
    // The clock still reads 700, so the whole 60000 ms remain and the 5000 ms request loses.
    EXPECT_EQ(client_.ps.shellshockDuration, 60000) << "a shorter shock waits for the running one";
    // 80 - 20 is 60, which is still a valid duration, so the refusal can only come from the name.
    EXPECT_EQ(Run(3), std::vector<std::string>{"shellshock 'unknown' was not precached\n"});
    Run(4);
    EXPECT_EQ(client_.ps.shellshockDuration, 0);
    EXPECT_FALSE(client_.ps.pm_flags & PMF_SHELLSHOCKED);
    Dvar_SetBool(vesmerCheat, true);
    Run(2);
    // The stop in body 4 already cleared the running shock, so the zero here is the cheat's doing
    // and not the rule that shorter shocks wait. The third argument of body 5 is what gets past
    // it.
    EXPECT_EQ(client_.ps.shellshockDuration, 0) << "the cheat lets only forced shocks through";
    Run(5);
    EXPECT_EQ(client_.ps.shellshockDuration, 5000);
}

TEST_F(GScrPlayerViewTest, DepthOfFieldIsCheckedThenSwitchedOffWhereItsRangeIsEmpty)
{
    Load({"    self setdepthoffield(0, 0, 100, 50, 5, 1);\n",
          "    self setdepthoffield(10, 50, 100, 400, 6, 2);\n",
          "    self setdepthoffield(10, 50, 20, 400, 6, 2);\n",
          "    self setdepthoffield(10, 50, 100, 400, 3, 2);\n", "    self setviewmodeldepthoffield(8, 2);\n",
          "    self setviewmodeldepthoffield(2, 8);\n"});
    EXPECT_TRUE(Run(0).empty());
    // The near range 0 to 0 is empty and the far range 100 to 50 is reversed. Neither is an error;
    // both ends of each range are stored as zero.
    EXPECT_EQ(client_.ps.dofNearStart, 0.0f);
    EXPECT_EQ(client_.ps.dofNearEnd, 0.0f);
    EXPECT_EQ(client_.ps.dofFarStart, 0.0f);
    EXPECT_EQ(client_.ps.dofFarEnd, 0.0f);
    Run(1);
    EXPECT_EQ(client_.ps.dofFarEnd, 400.0f);
    EXPECT_EQ(client_.ps.dofNearBlur, 6.0f);
    EXPECT_EQ(Run(2).size(), 1u);
    // This body asked for a far start of 20, which lies inside the near range ending at 50. The
    // 100 is left from body 1, so that body must run before this one.
    EXPECT_EQ(client_.ps.dofFarStart, 100.0f) << "a refused call writes nothing";
    EXPECT_EQ(Run(3), std::vector<std::string>{"near blur should be between 4 and 10"});
    Run(4);
    // A start of 8 beyond an end of 2 is an empty range and is switched off, while 2 to 8 in the
    // next body is stored as given.
    EXPECT_EQ(client_.ps.dofViewmodelEnd, 0.0f);
    Run(5);
    EXPECT_EQ(client_.ps.dofViewmodelStart, 2.0f);
    EXPECT_EQ(client_.ps.dofViewmodelEnd, 8.0f);
}

TEST_F(GScrPlayerViewTest, AViewKickScalesWithTheMaximumHealthAndWetnessIsOneByte)
{
    Load({"    self viewkick(64, (10, 0, 0));\n", "    self viewkick(-64, (10, 0, 0));\n",
          "    self setwetness(2, 5);\n    self locklightvis();\n    self enableaimassist();\n"});
    Run(0);
    EXPECT_EQ(client_.damage_blood, 64);
    // The script gave an x of 10, so the stored vector has its sign reversed.
    EXPECT_EQ(client_.damage_from[0], -10.0f);
    g_entities[0].maxHealth = 150;
    Run(0);
    // The damage scales by maxHealth over 100: 64 * 150 / 100 is 96. With the fixture's 100 it
    // stayed 64.
    EXPECT_EQ(client_.damage_blood, 96);
    EXPECT_EQ(Run(1), std::vector<std::string>{"viewkick"});
    Run(2);
    // No event parameter that fits in a byte equals -1, so a missing event can't pass as a result.
    int wetness = -1;
    for (const gentity_s& e : g_entities)
    {
        if (e.r.inuse && e.s.eType == static_cast<int>(ET_EVENTS) + static_cast<int>(EV_SETWETNESS))
            wetness = e.s.eventParm;
    }
    // 2 * 255 is 510, whose low byte is 254. An exact 255 therefore tells a capped value from a
    // truncated one.
    EXPECT_EQ(wetness, 255);
    // The mask covers two flags, 0x400 and 0x800. Comparing with the mask itself demands both,
    // where a nonzero test would pass with either.
    EXPECT_EQ(g_entities[0].s.lerp.eFlags & 0xC00, 0xC00);
}

TEST_F(GScrPlayerViewTest, RumblesNeedTheirNameAndTheirTwoParameters)
{
    Load({"    playrumbleonposition(\"\", (0, 0, 0));\n", "    playrumbleonposition(\"heavy\");\n",
          "    stopallrumbles();\n"});
    EXPECT_EQ(Run(0), std::vector<std::string>{"unknown rumble name ''"});
    EXPECT_EQ(Run(1), std::vector<std::string>{"PlayRumbleOnPosition [rumble name] [pos]"});
    EXPECT_TRUE(Run(2).empty());
}
} // namespace
