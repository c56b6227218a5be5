// Entity methods of the common table: rumble, primary lights, ragdolls, the small flag setters, the
// player- and AI-only methods, and leaving a turret.
#include "gscr_entity_test_fixture.h"

#include "ai/ai_turret.h"

#include "ai/actor_local.h"
#include "core/com_config.h"
#include "game/g_configstring_index.h"
#include "game/g_hitloc.h"
#include "game_script/scr_const.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Light tests read their limits from lights_, which stands in for the map's compiled lights
// through the global comWorld. Actor tests share the single actor_ that Actor() makes.
class GScrEntityMiscTest : public GScrMethodTest
{
  protected:
    void SetUp() override
    {
        GScrMethodTest::SetUp();
        // comWorld is global, so it is copied before being pointed at this fixture's array.
        // TearDown puts the copy back, or later tests would read lights that died with the
        // fixture.
        saved_ = comWorld;
        // Light 1 sets the limits the methods check against: radius 200, an outer half angle of 45
        // degrees and an inner one of 20. The fields hold cosines of half angles, so a narrower
        // cone has the larger value, and the whole outer cone here is 90 degrees.
        lights_[1].radius = 200.0f;
        lights_[1].cosHalfFovOuter = cosf(45.0f * DEG2RAD_F);
        lights_[1].cosHalfFovInner = cosf(20.0f * DEG2RAD_F);
        comWorld.primaryLights = lights_;
        comWorld.primaryLightCount = 2;
    }

    void TearDown() override
    {
        comWorld = saved_;
        GScrMethodTest::TearDown();
    }

    static gentity_s* Light()
    {
        gentity_s* ent = Spawn("light");
        ent->s.eType = ET_PRIMARY_LIGHT;
        // This index ties the entity to lights_[1], the entry SetUp fills; entry 0 stays zeroed.
        ent->s.index.primaryLight = 1;
        // The first three bytes are the colour and the fourth is the exponent. The last two
        // numbers are the cosines of the outer and inner half angles, so the full outer angle is 2
        // * acos(0.8), about 1.287 radians, and the inner one 2 * acos(0.9), about 0.902.
        ent->s.lerp.u.primaryLight = {{10, 20, 30, 8}, 1.0f, 100.0f, 0.8f, 0.9f};
        return ent;
    }

    gentity_s* Actor()
    {
        gentity_s* ent = Spawn("actor_axis");
        // The entity gets only a raw pointer while the fixture owns the actor. A second call in
        // one test would free the first actor and leave its entity pointing at it.
        actor_ = std::make_unique<actor_s>();
        actor_->as.lookAtEntNum = 5;
        ent->actor = actor_.get();
        return ent;
    }

    ComPrimaryLight lights_[2] = {};
    ComWorld saved_{};
    std::unique_ptr<actor_s> actor_;
};

TEST_F(GScrEntityMiscTest, LightMethodsReadAndWriteWithinTheCompiledLight)
{
    // An empty error means the call must succeed, and log holds what the script records. A case
    // with an error also requires the light to keep its old state.
    struct Case
    {
        const char* call;
        std::string error;
        std::vector<std::string> log;
    };
    // Colours are clamped to 0 to 1 and kept as bytes: 0.5 becomes 128, read back as 128/255 =
    // 0.501961, and 0.1 becomes 26/255 = 0.101961. Intensity and radius forgive tiny overshoots:
    // -0.0005 ends at 0 and 200.0005 at 200, while -0.01 and 201 are refused. An outer fov of 100
    // lies inside 1 to 120 but exceeds the compiled 90 degrees, so it fails with a message of its
    // own.
    const Case cases[] = {
        {"self setlightcolor((1, 0.5, 2)); record(self getlightcolor(), self getlightexponent());",
         "",
         {"(1, 0.501961, 1) 8"}},
        {"self setlightcolor((-1, 0, 0.1)); record(self getlightcolor());", "", {"(0, 0, 0.101961)"}},
        {"self setlightintensity(-0.0005); record(self getlightintensity());", "", {"0"}},
        {"self setlightintensity(-0.01);", "intensity must be >= 0", {}},
        {"self setlightradius(200.0005); record(self getlightradius());", "", {"200"}},
        {"self setlightradius(-0.0005); record(self getlightradius());", "", {"0"}},
        {"self setlightradius(201);", "radius must be less than the bsp radius (200)", {}},
        {"self setlightradius(-1);", "radius must be >= 0", {}},
        {"self setlightexponent(100); record(self getlightexponent());", "", {"100"}},
        {"self setlightexponent(101);", "exponent must be in the range from 0 to 100", {}},
        {"self setlightexponent(-1);", "exponent must be in the range from 0 to 100", {}},
        {"self setlightfovrange(121);", "outer fov must be in the range of 1 to 120", {}},
        {"self setlightfovrange(0.5);", "outer fov must be in the range of 1 to 120", {}},
        {"self setlightfovrange(100);",
         "outer fov cannot be larger than the fov when the map was compiled",
         {}},
        {"self setlightfovrange(60, 61);", "inner fov must be in the range of 0 to outer fov", {}},
        {"self setlightfovrange(60, -1);", "inner fov must be in the range of 0 to outer fov", {}},
        {"record(self getlightfovouter(), self getlightfovinner());", "", {"1.287 0.902054"}},
    };
    // The bodies are loaded in table order, so one index picks both the case and its compiled
    // body.
    std::vector<std::string> bodies;
    for (const Case& c : cases)
        bodies.push_back(c.call);
    Load(bodies);
    gentity_s* light = Light();
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.call);
        // All cases run on the same light, so it is reset each time; otherwise a value set by one
        // case would show up in the getters of the next.
        light->s.lerp.u.primaryLight = {{10, 20, 30, 8}, 1.0f, 100.0f, 0.8f, 0.9f};
        const LerpEntityStatePrimaryLight before = light->s.lerp.u.primaryLight;
        Run(i, light);
        EXPECT_EQ(RuntimeErrors(), c.error.empty() ? std::vector<std::string>{} : std::vector{c.error});
        EXPECT_EQ(Scr_TestLog(), c.log);
        if (!c.error.empty())
        {
            // Comparing the whole state byte by byte shows that a refused call has written no
            // field at all, not just that the field it names is unchanged.
            EXPECT_EQ(std::memcmp(&before, &light->s.lerp.u.primaryLight, sizeof(before)), 0);
        }
    }
}

TEST_F(GScrEntityMiscTest, TheFovRangeKeepsTheInnerConeInsideTheOuter)
{
    Load({"self setlightfovrange(60); record(self getlightfovouter());", "self setlightfovrange(60, 20);",
          "self setlightfovrange(60, 0);"});
    gentity_s* light = Light();
    LerpEntityStatePrimaryLight& l = light->s.lerp.u.primaryLight;
    // Without an inner fov the compiled inner cone is used, but it must stay inside the new outer one.
    Run(0, light);
    // The script passes full angles and the state keeps half ones: 60 degrees is stored as the
    // cosine of 30. The compiled inner half angle of 20 fits inside that and is used as it is.
    EXPECT_FLOAT_EQ(l.cosHalfFovOuter, cosf(30.0f * DEG2RAD_F));
    EXPECT_FLOAT_EQ(l.cosHalfFovInner, cosf(20.0f * DEG2RAD_F));
    // The getter answers with the full angle in radians, so 60 degrees reads as about 1.047.
    EXPECT_NEAR(std::stof(Scr_TestLog().at(0)), 1.047f, 0.001f);
    // The compiled inner half angle now exceeds the new outer one, 40 against 30 degrees. The
    // setter must then take the outer cosine plus 0.001, which makes the inner cone just narrower
    // than the outer.
    lights_[1].cosHalfFovInner = cosf(40.0f * DEG2RAD_F);
    Run(0, light);
    EXPECT_FLOAT_EQ(l.cosHalfFovInner, cosf(30.0f * DEG2RAD_F) + 0.001f);
    Run(1, light);
    // An inner fov given by the script replaces the compiled one: 20 degrees is stored as the
    // cosine of 10.
    EXPECT_FLOAT_EQ(l.cosHalfFovInner, cosf(10.0f * DEG2RAD_F));
    Run(2, light);
    // An inner fov of 0 is within range. It gives the cosine of 0, which is 1, the largest value
    // the field can take.
    EXPECT_FLOAT_EQ(l.cosHalfFovInner, 1.0f);
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{});
}

TEST_F(GScrEntityMiscTest, MethodsForOneKindOfObjectRefuseEveryOther)
{
    gentity_s* mover = Spawn("script_model");
    struct Case
    {
        const char* call;
        std::string error;
    };
    // For the statistics methods the error itself is only the method's name, and the remaining
    // text is looked for in the print history after the loop. The last case runs on a hud element
    // rather than on self, so it is the entity reference that is refused.
    const Case cases[] = {
        {"self getlightcolor();", "Function can only be called on a 'light' entity; actual classname is "
                                  "'script_model'\n"},
        {"self setlightexponent(1);", "Function can only be called on a 'light' entity; actual classname is "
                                      "'script_model'\n"},
        {"self setwatersheeting(1);", "SetWaterSheeting called on an ent that's not a player."},
        {"self getstat(1);", "getstat"},
        {"self setstat(1, 2);", "setstat"},
        {"self setstatbit(1, 2);", "setstatbit"},
        {"self removeplayerfromstatslb();", "RemovePlayerFromStatsLB"},
        {"self setstatlbbyname(\"x\", 1);", "SetStatLBByName"},
        {"self sethudwarningtype(\"banzai\");", "sethudwarningtype must be called on an AI, not on a "
                                                "'script_model'"},
        {"self lookatentity();", "lookatentity must be called on an AI, not on a 'script_model'"},
        {"self setexploderid(3);", "SetExploderId called on an ent that's not a script mover."},
        {"self playrumbleonentity(\"\");", "unknown rumble name ''"},
        {"hud(0) toggleik(1);", "not an entity"},
    };
    std::vector<std::string> bodies;
    for (const Case& c : cases)
        bodies.push_back(c.call);
    Load(bodies);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].call);
        Run(i, mover);
        EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{cases[i].error});
    }
    // The statistics messages name the method before ": entity must be a player entity".
    Run(3, mover);
    EXPECT_NE(PrintHistory().find("getstat: entity must be a player entity"), std::string::npos);
}

TEST_F(GScrEntityMiscTest, RumbleCommandsNameTheEntityEventAndRumble)
{
    Load({"self playrumbleonentity(\"damage_heavy\");", "self playrumblelooponentity(\"tank_rumble\");",
          "self stoprumble(\"tank_rumble\");", "self playrumbleonentity(\"damage_heavy\", 2);"});
    gentity_s* mover = Spawn("script_model");
    gentity_s* player = &g_entities[0];
    struct Case
    {
        size_t run;
        gentity_s* self;
        int event;
        const char* rumble;
        bool looping;
    };
    // The order matters: for the model and then for the player, the loop runs before the stop, so
    // the stop has a looping flag to clear. A single rumble must leave that flag unset.
    for (const Case& c : {Case{0, mover, EV_PLAY_RUMBLE_ON_ENT, "damage_heavy", false},
                          Case{1, mover, EV_PLAY_RUMBLELOOP_ON_ENT, "tank_rumble", true},
                          Case{2, mover, EV_STOP_RUMBLE, "tank_rumble", false},
                          Case{1, player, EV_PLAY_RUMBLELOOP_ON_ENT, "tank_rumble", true},
                          Case{2, player, EV_STOP_RUMBLE, "tank_rumble", false}})
    {
        SCOPED_TRACE(c.run);
        // The bit is set before every run so that its removal can be seen. Both ways of playing a
        // rumble clear it, while stopping one leaves it alone.
        c.self->r.svFlags = 0x1;
        Run(c.run, c.self);
        EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{});
        // The command is an asterisk followed by the entity number, the event and the rumble's
        // index, separated by spaces.
        const std::string sent = "* " + std::to_string(c.self->s.number) + " " + std::to_string(c.event) +
                                 " " + std::to_string(G_RumbleIndex(c.rumble));
        EXPECT_EQ(probe_.Replies(), std::vector<std::string>{sent});
        // The looping flag of an entity with a client is kept in its player state, that of any
        // other entity in its entity state.
        const int flags = c.self->client ? c.self->client->ps.eFlags : c.self->s.lerp.eFlags;
        EXPECT_EQ((flags & 0x1000) != 0, c.looping);
        EXPECT_EQ(c.self->r.svFlags & 0x1, c.event == EV_STOP_RUMBLE ? 0x1 : 0);
    }
    // Too many parameters: the entity already reaches clients, but nothing is sent.
    mover->r.svFlags = 0x1;
    Run(3, mover);
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{"Incorrect number of parameters.\n"});
    EXPECT_EQ(mover->r.svFlags & 0x1, 0);
    EXPECT_EQ(probe_.Replies(), std::vector<std::string>{});
}

TEST_F(GScrEntityMiscTest, RagdollsStartFromTheirTrajectoriesAndLaunchWithAnEvent)
{
    Load({"self startragdoll(1); record(self isragdoll());", "self launchragdoll((10.7, 0, -5), \"HEAD\");",
          "self launchragdoll((1, 2, 3)); record(self isragdoll());"});
    gentity_s* mover = Spawn("script_model");
    mover->s.eType = ET_SCRIPTMOVER;
    mover->r.svFlags = 0x4;
    // The model starts at 0 and moves 10 units a second along x. With level.time at 2000
    // milliseconds it has reached 20, the base expected once the ragdoll starts.
    mover->s.lerp.pos = {TR_LINEAR, 0, 0, {0, 0, 0}, {10, 0, 0}};
    mover->s.lerp.apos = {TR_GRAVITY, 0, 0, {1, 2, 3}, {4, 5, 6}};
    level.time = 2000;
    // A launch before startragdoll has no effect: no event is made, no error is raised and
    // isragdoll still answers 0.
    Run(2, mover);
    EXPECT_EQ(Events(EV_PHYS_LAUNCH).size(), 0u);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"0"});
    Run(0, mover);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"1"});
    EXPECT_EQ(mover->s.lerp.pos.trType, TR_RAGDOLL);
    // Starting the ragdoll evaluates the old path at the current time and makes the result the new
    // base. A linear movement loses its speed.
    EXPECT_FLOAT_EQ(mover->s.lerp.pos.trBase[0], 20.0f);
    EXPECT_FLOAT_EQ(mover->s.lerp.pos.trDelta[0], 0.0f);
    // Gravity paths get a ragdoll type of their own and keep their delta, so the angles go on
    // turning at 6 on the last axis.
    EXPECT_EQ(mover->s.lerp.apos.trType, TR_RAGDOLL_GRAVITY);
    EXPECT_FLOAT_EQ(mover->s.lerp.apos.trDelta[2], 6.0f);
    // The flags must equal 0x2 exactly, so the 0x4 set above has to be gone, not merely joined by
    // the new bit.
    EXPECT_EQ(mover->r.svFlags, 0x2);
    EXPECT_FLOAT_EQ(mover->r.maxs[2], 72.0f);
    EXPECT_FLOAT_EQ(mover->r.mins[0], -15.0f);
    EXPECT_EQ(mover->r.contents & 0x8000, 0x8000);
    EXPECT_EQ(mover->s.surfType, 7);
    Run(1, mover);
    const std::vector<gentity_s*> launches = Events(EV_PHYS_LAUNCH);
    ASSERT_EQ(launches.size(), 1u);
    // The event entity carries the launch vector as its origin, with fractions dropped: 10.7
    // arrives as 10. The launched entity goes into otherEntityNum and the hit location into
    // eventParm, where "HEAD" matches head in spite of its case.
    EXPECT_FLOAT_EQ(launches[0]->r.currentOrigin[0], 10.0f);
    EXPECT_FLOAT_EQ(launches[0]->r.currentOrigin[2], -5.0f);
    EXPECT_EQ(launches[0]->s.otherEntityNum, mover->s.number);
    EXPECT_EQ(launches[0]->s.eventParm, G_GetHitLocationIndexFromString(scr_const.head));
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{});
}

TEST_F(GScrEntityMiscTest, SmallSettersChangeTheirOneFlagOrField)
{
    Load({"record(self toggleik(0)); self transmittargetname(); self setexploderid(70000);",
          "self toggleik(1); record(self bloodimpact(65537)); self giveachievement(\"x\");"});
    gentity_s* mover = Spawn("script_model");
    mover->s.eType = ET_SCRIPTMOVER;
    Run(0, mover);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"1"});
    // The flag works the other way round from the argument: toggleik(0) sets it and toggleik(1) in
    // the second body clears it.
    EXPECT_EQ(mover->flags & 0x10000000, 0x10000000);
    EXPECT_EQ(mover->r.svFlags & 0x100, 0x100);
    // Only the low 16 bits of the id are kept, so 70000 is stored as 4464.
    EXPECT_EQ(mover->s.lerp.u.scriptMover.exploderIndex, 70000 & 0xFFFF);
    Run(1, mover);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"1"});
    EXPECT_EQ(mover->flags & 0x10000000, 0);
    const std::vector<gentity_s*> blood = Events(EV_BLOOD_IMPACTS);
    ASSERT_EQ(blood.size(), 1u);
    // The blood event carries the number of the bleeding entity in its trajectory time. Its
    // parameter keeps just the low bits of the argument, so 65537 arrives as 1.
    EXPECT_EQ(blood[0]->s.lerp.pos.trTime, mover->s.number);
    EXPECT_EQ(blood[0]->s.eventParm, 1);
    EXPECT_FLOAT_EQ(blood[0]->r.currentOrigin[0], 0.0f);
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{});
}

TEST_F(GScrEntityMiscTest, PlayerMethodsSendTheirCommandOrAnswerNothing)
{
    Load({"self setwatersheeting(1, 2.5);", "self setwatersheeting(0);",
          "record(self getstat(3)); self setstat(1, 2); self setstatbit(1, 2, 3); "
          "self removeplayerfromstatslb(); self setstatlbbyname(\"a\", 1);"});
    gentity_s* player = &g_entities[0];
    Run(0, player);
    // The duration is given in seconds and sent in milliseconds, 2.5 becoming 2500. When it is
    // left out, 0 is sent, as the next run shows.
    EXPECT_EQ(probe_.Replies(), std::vector<std::string>{"! 1 2500"});
    Run(1, player);
    EXPECT_EQ(probe_.Replies(), std::vector<std::string>{"! 0 0"});
    Run(2, player);
    // On a player getstat answers 0, and the other calls in the body pass without an error; on a
    // script model each of them is refused.
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"0"});
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{});
}

TEST_F(GScrEntityMiscTest, ActorMethodsSetTheWarningAndTheLookAtEntity)
{
    const int spot = Spawn("script_origin", "spot")->s.number;
    struct Case
    {
        const char* call;
        int warning, lookAt;
    };
    gentity_s* actor = Actor();
    // Warning names match without regard to case, and an unknown one such as "charge" sets 0
    // without an error. For lookatentity no argument stores 1023, while an argument that is no
    // entity is ignored and leaves the 5.
    const Case cases[] = {
        {"self sethudwarningtype(\"BANZAI\");", 1, 5},
        {"self sethudwarningtype(\"banzai_grenadesuicide\");", 2, 5},
        {"self sethudwarningtype(\"charge\");", 0, 5},
        {"self lookatentity(getent(\"spot\", \"targetname\"));", 7, spot},
        {"self lookatentity();", 7, 1023},
        {"self lookatentity(3);", 7, 5},
    };
    std::vector<std::string> bodies;
    for (const Case& c : cases)
        bodies.push_back(c.call);
    Load(bodies);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].call);
        // The values 7 and 5 are reset before each case, so a method that touches the other one's
        // field, or fails to write its own, is caught.
        actor_->as.hudwarningType = 7;
        actor_->as.lookAtEntNum = 5;
        Run(i, actor);
        EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{});
        EXPECT_EQ(actor_->as.hudwarningType, cases[i].warning);
        EXPECT_EQ(actor_->as.lookAtEntNum, cases[i].lookAt);
    }
}

TEST_F(GScrEntityMiscTest, StopUsingTurretLeavesOnlyAMountedTurret)
{
    Load({"self stopusingturret();"});
    gentity_s* player = &g_entities[0];
    gentity_s* turret = Spawn("misc_turret");
    TurretInfo info{};
    info.prevStance = -1;
    turret->pTurretInfo = &info;
    gentity_s* other = Spawn("script_model");
    turret->s.eType = ET_MG42;
    turret->r.ownerNum.setEnt(player);
    // The player owns this model as well, so the last case shows that ownership is not enough: the
    // entity the view is locked to must be a turret.
    other->r.ownerNum.setEnt(player);
    struct Case
    {
        int eFlags;
        gentity_s* locked;
        bool leaves;
    };
    // Either flag, 0x100 or 0x200, counts as mounted. Without a flag, or with the view locked to
    // an entity that is no turret, the call must leave the view lock as it is.
    for (const Case& c : {Case{0x100, turret, true}, Case{0x200, turret, true}, Case{0, turret, false},
                          Case{0x100, other, false}})
    {
        SCOPED_TRACE(c.eFlags);
        client_.ps.eFlags = c.eFlags;
        client_.ps.viewlocked_entNum = c.locked->s.number;
        turret->r.ownerNum.setEnt(player); // leaving takes the player off as the turret's owner
        Run(0, player);
        EXPECT_EQ(client_.ps.viewlocked_entNum == ENTITYNUM_NONE, c.leaves);
    }
    client_.ps.eFlags = 0x100;
    // Here the player is flagged as mounted but locked to nothing. The number then names no usable
    // entity, and the call has to pass without an error.
    client_.ps.viewlocked_entNum = ENTITYNUM_NONE;
    Run(0, player);
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{});
    // The turret info lives on this test's stack, so the entity lets go of it before the test
    // ends.
    turret->pTurretInfo = nullptr;
}
} // namespace
