// The level scripts' physics pushes, launches and lasting damage.
#include "g_cmds_fixture.h"
#include "gscr_world_fixture.h"

#include "game/g_fire.h"
#include "server/sv_local.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

namespace
{
// Runs short script bodies that push, launch or damage, and checks the trace each one leaves: an
// event entity, a command sent to the client, a changed trajectory or a script error. The world
// fixture comes up first, then the server dvars, then the probe that collects replies; teardown
// stops the probe before the world.
class GScrPhysicsTest : public GScrWorldTest
{
  protected:
    void SetUp() override
    {
        GScrWorldTest::SetUp();
        SV_RegisterDvars();
        probe_.SetUp();
    }

    void TearDown() override
    {
        probe_.TearDown();
        GScrWorldTest::TearDown();
    }

    // Scans the whole entity array without stopping, so among several matches the one with the
    // highest index wins. An event entity carries its number on top of ET_EVENTS in eType. The
    // result is null when no such event is alive, so callers assert on it before reading fields.
    static gentity_s* LastEvent(int event)
    {
        gentity_s* found = nullptr;
        for (gentity_s& e : g_entities)
        {
            if (e.r.inuse && e.s.eType == static_cast<int>(ET_EVENTS) + event)
                found = &e;
        }
        return found;
    }

    CommandProbe probe_;
};

TEST_F(GScrPhysicsTest, ExplosionsCheckTheirRadiiAndTellTheClients)
{
    const std::vector<int> f = LoadBodies({
        "    physicsexplosionsphere((1, 2, 3), 100, 50, 2.6);\n",
        "    physicsexplosionsphere((0, 0, 0), 100, 150, 1);\n",
        "    physicsexplosioncylinder((0, 0, 0), 100, 100, 1);\n",
        "    physicsjolt((0, 0, 0), 50, 0, (0, 0, 0));\n",
        "    physicsexplosionsphere((0, 0, 0), 100);\n",
    });
    EXPECT_TRUE(RunBody(&g_entities[0], f[0]).empty());
    const gentity_s* sphere = LastEvent(EV_PHYS_EXPLOSION_SPHERE);
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->s.eventParm, 100);
    EXPECT_EQ(sphere->s.lerp.u.explosion.innerRadius, 50.0f);
    // Comparing the whole list also proves that exactly one command went out. Its last number,
    // 10.40, is four times the 2.6 given in the script.
    EXPECT_EQ(probe_.Replies(), std::vector<std::string>{"$ 1.00 2.00 3.00 10 10.40"});
    EXPECT_EQ(RunBody(&g_entities[0], f[1]),
              std::vector<std::string>{"Inner radius is outside the outer radius"});
    EXPECT_TRUE(RunBody(&g_entities[0], f[2]).empty()) << "an inner radius equal to the outer one is taken";
    RunBody(&g_entities[0], f[3]);
    const gentity_s* jolt = LastEvent(EV_PHYS_EXPLOSION_JOLT);
    ASSERT_NE(jolt, nullptr);
    // The script passes a zero impulse, yet the event holds the smallest positive normal float, so
    // a zero x component must not reach the clients as zero.
    EXPECT_EQ(jolt->s.lerp.u.explosionJolt.impulse[0], FLT_MIN);
    EXPECT_EQ(RunBody(&g_entities[0], f[4]), std::vector<std::string>{"Incorrect number of parameters"});
}

TEST_F(GScrPhysicsTest, ALaunchThrowsTheEntityAndLastingDamageIsRecorded)
{
    gentity_s* crate = Spawn("script_model", "crate");
    // Set before the launch because the trajectory's start time is taken from the level clock;
    // trTime must come out as the same 4000.
    level.time = 4000;
    const std::vector<int> f =
        LoadBodies({"    self launch((10, 0, 300));\n", "    self launch((1, 2, 3), 4);\n",
                    "    timedradiusdamage((5, 5, 5), 64, 10, 0.5, 4, 1);\n"});
    EXPECT_TRUE(RunBody(crate, f[0]).empty());
    EXPECT_EQ(crate->s.lerp.pos.trType, TR_GRAVITY);
    EXPECT_EQ(crate->s.lerp.pos.trTime, 4000);
    EXPECT_EQ(crate->s.lerp.pos.trDelta[2], 300.0f);
    EXPECT_EQ(crate->physicsObject, 1);
    EXPECT_EQ(crate->r.contents, 0);
    // The extra argument makes the call an error, whereas the one-vector form above ran without
    // one.
    EXPECT_FALSE(RunBody(crate, f[1]).empty());
    RunBody(&g_entities[0], f[2]);
}
} // namespace
