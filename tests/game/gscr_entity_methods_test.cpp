// The small entity methods: numbers and local coordinates, turret arcs, fire switch and the spawner's
// team, rockets' targets and fake AI.
#include "gscr_world_fixture.h"

#include "ai/ai_turret.h"
#include "game/g_entity.h"
#include "script/scr_stringlist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Every test calls Load before its first Run. handles_ keeps the compiled bodies in the order they
// were given, so the index passed to Run is the body's place in that list, and running before
// loading would index an empty vector.
class GScrEntityMethodsTest : public GScrWorldTest
{
  protected:
    void Load(const std::vector<std::string>& bodies) { handles_ = LoadBodies(bodies); }

    std::vector<std::string> Run(gentity_s* self, size_t i) { return RunBody(self, handles_[i]); }

    std::vector<int> handles_;
};

TEST_F(GScrEntityMethodsTest, TurretArcsAreClampedToTheirSideAndFiringSwitches)
{
    gentity_s* gun = G_Spawn();
    TurretInfo turret{};
    gun->pTurretInfo = &turret;
    Load({"    self setrightarc(-10);\n    self setleftarc(45);\n    self settoparc(20);\n"
          "    self setbottomarc(-5);\n    self turretfiredisable();\n",
          "    self turretfireenable();\n", "    self setrightarc(10);\n    self turretfiredisable();\n"});
    EXPECT_TRUE(Run(gun, 0).empty()) << PrintHistory();
    // Element 1 holds the right and left limits, element 0 the top and bottom ones. The
    // wrong-signed arcs, -10 to the right and -5 down, end at 0. The left arc of 45 is stored as
    // given, and the top arc of 20 is stored negated as -20.
    EXPECT_EQ(turret.arcmin[1], 0.0f);
    EXPECT_EQ(turret.arcmax[1], 45.0f);
    EXPECT_EQ(turret.arcmin[0], -20.0f);
    EXPECT_EQ(turret.arcmax[0], 0.0f);
    EXPECT_TRUE(turret.flags & TURRET_FLAG_NO_FIRE);
    Run(gun, 1);
    EXPECT_FALSE(turret.flags & TURRET_FLAG_NO_FIRE);
    gentity_s* box = Spawn("script_model");
    // Both calls in the body raise their own error: the thread goes on after setrightarc is
    // refused, so turretfiredisable adds the second text.
    EXPECT_EQ(Run(box, 2), (std::vector<std::string>{"entity is not a turret",
                                                     "entity type 'script_model' is not a turret"}));
    // The turret info is a local of this test, so the entity must not keep a pointer to it once
    // the test returns.
    gun->pTurretInfo = nullptr;
}

TEST_F(GScrEntityMethodsTest, NumbersCoordinatesTextsAndTeams)
{
    gentity_s* ent = Spawn("script_origin");
    // A yaw of 90 degrees turns the entity's local x axis onto the world's y axis, so the local
    // point (10, 0, 0) is expected back as (0, 10, 0).
    ent->r.currentAngles[1] = 90.0f;
    gentity_s* spawner = Spawn("actor_spawner");
    spawner->s.eType = ET_ACTOR_SPAWNER;
    Load({"    record(self getentitynumber(), self localtoworldcoords((10, 0, 0)));\n    self "
          "setlookattext(\"x\");\n",
          "    self setspawnerteam(\"Axis\");\n", "    self setspawnerteam(\"blue\");\n"});
    Run(ent, 0);
    ASSERT_EQ(Scr_TestLog().size(), 1u);
    EXPECT_EQ(Scr_TestLog()[0], std::to_string(ent->s.number) + " (0, 10, 0)");
    EXPECT_STREQ(SL_ConvertToString(ent->lookAtText0, SV), "x");
    EXPECT_EQ(ent->lookAtText1, 0) << "one text sets only the first";
    // The capital in "Axis" is deliberate input: team names match whatever their case.
    Run(spawner, 1);
    EXPECT_EQ(spawner->spawner.team, TEAM_AXIS);
    EXPECT_EQ(Run(spawner, 2),
              std::vector<std::string>{"unknown team 'blue', should be axis, allies, or neutral"});
    // The team name is valid here, so the refusal can come only from the kind of entity.
    EXPECT_EQ(Run(ent, 1), std::vector<std::string>{"setspawnerteam can only be applied to AI spawners"});
}

// Texts made while the script runs are the entity's own once set: it holds each, and its free lets each go
// once.
TEST_F(GScrEntityMethodsTest, TheLookAtTextsAreHeldByTheEntityAndLetGoWithIt)
{
    gentity_s* ent = Spawn("script_origin");
    // The text is made as the script runs, so the program holds no copy of it.
    Load({"    self setlookattext(\"look\" + gettime(), &\"GAME_LOOK\");\n"});
    // gettime() gives level.time, so the same text can be built here and compared with the one the
    // script joined.
    const std::string made = "look" + std::to_string(level.time);
    EXPECT_TRUE(Run(ent, 0).empty()) << PrintHistory();
    ASSERT_NE(ent->lookAtText0, 0);
    ASSERT_NE(ent->lookAtText1, 0);
    EXPECT_EQ(SL_ConvertToString(ent->lookAtText0, SV), made);
    EXPECT_STREQ(SL_ConvertToString(ent->lookAtText1, SV), "GAME_LOOK");
    // Only the entity holds the made text; the program holds the localized one too.
    EXPECT_EQ(RefString_RefCount(GetRefString(SV, ent->lookAtText0)), 1u);
    // The string id and its count are read before the entity is freed, because its fields cannot
    // be relied on afterwards.
    const unsigned int hint = ent->lookAtText1;
    const unsigned int hintRefs = RefString_RefCount(GetRefString(SV, hint));
    G_FreeEntity(ent);
    // A result of 0 means the text has left the string table: the entity held the last reference.
    // The localized text stays, one reference lower, since the program still holds it.
    EXPECT_EQ(SL_FindString(made.c_str(), SV), 0u);
    EXPECT_EQ(RefString_RefCount(GetRefString(SV, hint)), hintRefs - 1);
}

TEST_F(GScrEntityMethodsTest, ARocketTakesATargetAndAScriptModelBecomesAFakeAI)
{
    gentity_s* rocket = Spawn("rocket");
    gentity_s* target = Spawn("script_origin", "t");
    gentity_s* model = Spawn("script_model");
    model->s.eType = ET_SCRIPTMOVER;
    model->flags |= 0x2000;
    Load({"    self missile_settarget(getent(\"t\", \"targetname\"), (1, 2, 3));\n",
          "    self missile_settarget(undefined);\n", "    self makefakeai();\n"});
    Run(rocket, 0);
    EXPECT_EQ(rocket->missileTargetEnt.ent(), target);
    EXPECT_EQ(rocket->missile.targetOffset[2], 3.0f);
    // An undefined target clears the offset along with the entity, so the z of 3 from the first
    // run returns to 0 and cannot leak into a later target.
    Run(rocket, 1);
    EXPECT_EQ(rocket->missileTargetEnt.ent(), nullptr);
    EXPECT_EQ(rocket->missile.targetOffset[2], 0.0f);
    EXPECT_EQ(Run(target, 1),
              std::vector<std::string>{"Entity " + std::to_string(target->s.number) + " is not a rocket\n"});
    EXPECT_TRUE(Run(model, 2).empty());
    // The conversion gives the model a box reaching 72 units up, adds contents bit 0x8000 and sets
    // surface type 7. The same body is then refused on a script_origin.
    EXPECT_EQ(model->r.maxs[2], 72.0f);
    EXPECT_TRUE(model->r.contents & 0x8000);
    EXPECT_EQ(model->s.surfType, 7);
    EXPECT_EQ(Run(target, 2), std::vector<std::string>{"makeFakeAI must be applied to a script_model"});
}
} // namespace
