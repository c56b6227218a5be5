// Entity methods of contact, deletion, models, shadows, health, visibility, contents, stable missiles and
// path blocking, run on script models, triggers, actors and the player.
#include "g_cmds_fixture.h"
#include "gscr_world_fixture.h"

#include "game/g_entity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Each test loads its bodies once and runs them one by one on entities whose fields it sets by
// hand. Entity 0 is made a player by giving it the fixture's client, and probe_ collects the
// commands sent to that client.
class GScrEntityStateTest : public GScrWorldTest
{
  protected:
    void SetUp() override
    {
        GScrWorldTest::SetUp();
        probe_.SetUp();
        player_ = &g_entities[0];
        player_->client = &client_;
        player_->s.eType = ET_PLAYER;
        Dvar_RegisterInt("developer", 1, 0, 2, 0, "");
    }

    void TearDown() override
    {
        // The probe is taken down before the world fixture, the reverse of the order in SetUp.
        probe_.TearDown();
        GScrWorldTest::TearDown();
    }

    // The one runtime error of the last case, or "" when it raised none.
    static std::string OnlyError()
    {
        const std::vector<std::string> errors = RuntimeErrors();
        // This has to be an EXPECT, because a fatal gtest assertion cannot be used in a function
        // that returns a value. With several errors the test is marked as failed and the first one
        // is returned.
        EXPECT_LE(errors.size(), 1u) << PrintHistory();
        return errors.empty() ? "" : errors[0];
    }

    CommandProbe probe_;
    gentity_s* player_ = nullptr;
};

TEST_F(GScrEntityStateTest, NormalHealthReadAndSet)
{
    struct Case
    {
        bool player;
        int health;
        int maxHealth;
        const char* call; // on self
        int healthAfter;
        const char* recorded; // getnormalhealth's value, or null
        const char* error;    // "" for none
        const char* printed;  // a text on the console, or null
    };
    // Normal health is health divided by the maximum: 50 of 100 reads 0.5, and a maximum of 0
    // reads 0 instead of dividing by it. Setting multiplies back: 0.255 of 100 is 25.5 and gives
    // 26, and 0.001 still gives 1, so a living entity is not set to 0. Shares above one end at the
    // maximum; zero and negative shares are errors that leave health unchanged.
    const Case cases[] = {
        {false, 50, 100, "record(self getnormalhealth());", 50, "0.5", "", nullptr},
        {false, 50, 0, "record(self getnormalhealth());", 50, "0", "",
         "WARNING: GetNormalHealth called on entity with 0 maxHealth.\n"},
        {true, 0, 100, "record(self getnormalhealth());", 0, "0", "", nullptr},
        {true, 25, 100, "record(self getnormalhealth());", 25, "0.25", "", nullptr},
        {true, 25, 0, "record(self getnormalhealth());", 25, "0", "", nullptr},
        {false, 50, 100, "self setnormalhealth(0.001);", 1, nullptr, "", nullptr},
        {false, 50, 100, "self setnormalhealth(0.255);", 26, nullptr, "", nullptr},
        {false, 50, 200, "self setnormalhealth(3);", 200, nullptr, "", nullptr},
        // A share past the int range of health is full health, as any share above one is.
        {false, 50, 200, "self setnormalhealth(100000000);", 200, nullptr, "", nullptr},
        {true, 50, 100, "self setnormalhealth(2);", 100, nullptr, "", nullptr},
        {false, 50, 100, "self setnormalhealth(0);", 50, nullptr,
         "setNormalHealth must be greater than 0 (tried to set 0 on ent 1, name <not set>)\n", nullptr},
        {false, 50, 100, "self setnormalhealth(-0.5);", 50, nullptr,
         "setNormalHealth must be greater than 0 (tried to set -0.5 on ent 1, name <not set>)\n", nullptr},
        {false, 50, 0, "self setnormalhealth(0.5);", 50, nullptr,
         "entity's max health must be greater than 0 to call setNormalHealth (ent 1, name <not set>)\n",
         nullptr},
        {false, 0, 100, "self setnormalhealth(0.5);", 50, nullptr, "",
         "^2Cannot setNormalHealth on dead entities (health 0, max 100, ent 1, name <not set>)\n"},
    };
    std::vector<std::string> bodies;
    for (const Case& c : cases)
        bodies.push_back(c.call);
    const std::vector<int> handles = LoadCases("", bodies);
    gentity_s* model = Spawn("script_model");
    // The expected messages spell out "ent 1", so the test stops here if the model gets another
    // number.
    ASSERT_EQ(model->s.number, 1);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.call + std::string(c.player ? " on the player" : ""));
        gentity_s* ent = c.player ? player_ : model;
        ent->health = c.health;
        // A player's maximum health is read from its client session, any other entity's from the
        // entity itself.
        if (c.player)
        {
            client_.sess.maxHealth = c.maxHealth;
        }
        else
        {
            ent->maxHealth = c.maxHealth;
        }
        const std::vector<std::string> log = RunCase(handles[i], ent);
        EXPECT_EQ(ent->health, c.healthAfter);
        EXPECT_EQ(log, c.recorded ? std::vector<std::string>{c.recorded} : std::vector<std::string>{});
        EXPECT_EQ(OnlyError(), c.error);
        if (c.printed)
        {
            EXPECT_NE(PrintHistory().find(c.printed), std::string::npos) << PrintHistory();
        }
        // Setting a player's health brings the health display back.
        const bool setPlayer = c.player && std::string(c.call).find("set") != std::string::npos;
        // The display command is expected only when the player's health was set; reading it, or
        // setting a model's health, sends nothing. The check looks for "set" in the call's text,
        // so a new case whose script contains those letters for another reason would be misjudged.
        EXPECT_EQ(probe_.Replies(),
                  setPlayer ? std::vector<std::string>{"J \"0\""} : std::vector<std::string>{});
    }
}

TEST_F(GScrEntityStateTest, FlagsContentsAndShadowHints)
{
    struct Case
    {
        bool player;
        int eType;
        const char* call;
        int eFlagsBefore, eFlagsAfter;
        int flagsBefore, flagsAfter;
        const char* error;
    };
    // The shadow hint fills the three bits 0xE000 as one value: normal 0, never 0x2000,
    // low_priority 0x4000, high_priority 0x6000, always 0x8000 and receiver 0xA000. The old value
    // must be cleared first: receiver on 0x6041 gives 0xA041, while merely adding its bits would
    // give 0xE041. The other bits, here 0x1041, survive. Hiding uses bit 0x20, and stable missiles
    // use 0x20000 in the entity's own flags.
    const Case cases[] = {
        {false, ET_GENERAL, "self setshadowhint(\"always\");", 0x1041, 0x9041, 0, 0, ""},
        {false, ET_GENERAL, "self setshadowhint(\"normal\");", 0x9041, 0x1041, 0, 0, ""},
        {false, ET_GENERAL, "self setshadowhint(\"receiver\");", 0x6041, 0xA041, 0, 0, ""},
        {false, ET_GENERAL, "self setshadowhint(\"never\");", 0xE000, 0x2000, 0, 0, ""},
        {false, ET_GENERAL, "self setshadowhint(\"low_priority\");", 0, 0x4000, 0, 0, ""},
        {false, ET_GENERAL, "self setshadowhint(\"high_priority\");", 0, 0x6000, 0, 0, ""},
        {false, ET_GENERAL, "self setshadowhint(\"sometimes\");", 0x8001, 0x8001, 0, 0,
         "setshadowhint argument must be \"normal\", \"never\", \"high_priority\", \"low_priority\", "
         "\"always\", "
         "or \"receiver\"."},
        {false, ET_GENERAL, "self hide();", 0x8001, 0x8021, 0, 0, ""},
        {false, ET_GENERAL, "self show();", 0x8021, 0x8001, 0, 0, ""},
        {false, ET_GENERAL, "self laseron(); self laseroff();", 0x1, 0x1, 0x5, 0x5, ""},
        {false, ET_ACTOR, "self setstablemissile(1);", 0, 0, 0x5, 0x20005, ""},
        {false, ET_VEHICLE, "self setstablemissile(0);", 0, 0, 0x20005, 0x5, ""},
        {true, ET_PLAYER, "self setstablemissile(1);", 0, 0, 0, 0x20000, ""},
        {false, ET_GENERAL, "self setstablemissile(1);", 0, 0, 0x5, 0x5,
         "Type should be a sentient or a vehicle"},
    };
    std::vector<std::string> bodies;
    for (const Case& c : cases)
        bodies.push_back(c.call);
    const std::vector<int> handles = LoadCases("", bodies);
    gentity_s* model = Spawn("script_model");
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.call);
        gentity_s* ent = c.player ? player_ : model;
        // The type is forced for each case, so the one script model can stand in for an actor or a
        // vehicle. What setstablemissile accepts depends on this field.
        ent->s.eType = static_cast<entityType_t>(c.eType);
        ent->s.lerp.eFlags = c.eFlagsBefore;
        ent->flags = c.flagsBefore;
        RunCase(handles[i], ent);
        EXPECT_EQ(ent->s.lerp.eFlags, c.eFlagsAfter);
        EXPECT_EQ(ent->flags, c.flagsAfter);
        EXPECT_EQ(OnlyError(), c.error);
    }
}

TEST_F(GScrEntityStateTest, HidingThePlayerHidesItsPlayerStateToo)
{
    const std::vector<int> handles = LoadCases("", {"self hide();", "self show();"});
    // An unrelated bit is set beforehand to show that hiding and showing change only 0x20 in the
    // player state. The entity state has to follow with the same bit.
    client_.ps.eFlags = 0x4000;
    RunCase(handles[0], player_);
    EXPECT_EQ(client_.ps.eFlags, 0x4020);
    EXPECT_EQ(player_->s.lerp.eFlags & 0x20, 0x20);
    RunCase(handles[1], player_);
    EXPECT_EQ(client_.ps.eFlags, 0x4000);
    EXPECT_EQ(player_->s.lerp.eFlags & 0x20, 0);
}

TEST_F(GScrEntityStateTest, SetContentsReturnsTheOldAndRelinks)
{
    gentity_s* crate = Box("script_model", "crate", 0, 0, 50, 10, 0);
    const std::vector<int> handles =
        LoadCases("", {"old = self setcontents(1); record(old, bullettracepassed((0, 0, 100), (0, 0, 30), 0, "
                       "undefined)); record(self setcontents(old));"});
    const std::vector<std::string> log = RunCase(handles[0], crate);
    // The trace runs straight down from height 100 to 30, through the crate at 50. The old
    // contents are 0, and with contents 1 the crate blocks the trace, hence "0 0". The second call
    // returns the 1 and puts the 0 back.
    EXPECT_EQ(log, (std::vector<std::string>{"0 0", "1"}));
    EXPECT_EQ(crate->r.contents, 0);
}

TEST_F(GScrEntityStateTest, TouchingTakesTheBoxOfTheEntityThatIsNoBrush)
{
    // A cylinder trigger of radius 20 and height 100, a player box 15 wide either side of its origin.
    gentity_s* trigger = Spawn("trigger_radius", "trig");
    gentity_s* other = Spawn("trigger_radius", "trig2");
    for (gentity_s* t : {trigger, other})
    {
        t->r.svFlags = 0x20;
        t->r.mins[0] = t->r.mins[1] = -20;
        t->r.maxs[0] = t->r.maxs[1] = 20;
        t->r.maxs[2] = 100;
    }
    gentity_s* crate = Box("script_model", "crate", 0, 0, 50, 10, 1);
    Box("script_model", "box", 0, 0, 0, 15, 0);
    const std::vector<int> handles =
        LoadCases("trig = getent(\"trig\", \"targetname\"); box = getent(\"box\", \"targetname\"); crate = "
                  "getent(\"crate\", \"targetname\"); trig2 = getent(\"trig2\", \"targetname\");",
                  {"record(box istouching(trig), trig istouching(box), box istouching(crate));",
                   "record(trig istouching(trig2));"});
    struct Case
    {
        float triggerX;
        float crateZ;
        const char* result;
    };
    // Trigger and box touch while their centres are less than 20 + 15 = 35 apart along x: 30 and
    // -34 touch, 40 does not. The answer must be the same whichever of the two is asked. The crate
    // meets the box only when it is lowered to height 20.
    const Case cases[] = {
        {30, 50, "1 1 0"},
        {40, 50, "0 0 0"},
        {-34, 20, "1 1 1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.result);
        const float at[3] = {c.triggerX, 0, 0};
        G_SetOrigin(trigger, at);
        const float crateAt[3] = {0, 0, c.crateZ};
        G_SetOrigin(crate, crateAt);
        // The crate is linked again after its move so that its bounds in the world follow the new
        // origin.
        SV_LinkEntity(crate);
        EXPECT_EQ(RunCase(handles[0]), std::vector<std::string>{c.result}) << PrintHistory();
    }
    // Both entities are cylinders here, so neither offers a plain box to test against the other,
    // and the call is an error.
    RunCase(handles[1]);
    EXPECT_EQ(OnlyError(), "istouching cannot be called on 2 brush/cylinder entities");
}

TEST_F(GScrEntityStateTest, DeleteNotifiesDeathThenFrees)
{
    gentity_s* model = Spawn("script_model", "m");
    // f0 starts the watching thread before it deletes, so the thread is already waiting when the
    // death is notified. Recording "died" shows that the notify reaches scripts before the entity
    // is gone.
    const std::vector<int> handles = LoadLevel("watch()\n{\nself waittill(\"death\");\nrecord(\"died\");\n}\n"
                                               "f0()\n{\nself thread watch();\nself delete();\n}\n"
                                               "f1()\n{\nself delete();\n}\n",
                                               {"f0", "f1"});
    // Deletion is refused while this field names the entity, which must then stay in use for the
    // rest of its think.
    level.currentEntityThink = model->s.number;
    RunCase(handles[1], model);
    EXPECT_EQ(OnlyError(), "Cannot delete entity during its think");
    EXPECT_TRUE(model->r.inuse);
    EXPECT_TRUE(Scr_TestLog().empty());

    // With -1 no entity is thinking, so the next refusal can come only from the entity being a
    // client.
    level.currentEntityThink = -1;
    RunCase(handles[1], player_);
    EXPECT_EQ(OnlyError(), "Cannot delete a client entity");
    EXPECT_TRUE(player_->r.inuse);

    EXPECT_EQ(RunCase(handles[0], model), std::vector<std::string>{"died"});
    EXPECT_EQ(OnlyError(), "");
    EXPECT_FALSE(model->r.inuse);
}

TEST_F(GScrEntityStateTest, PathsChangeOnlyForDynamicBlockers)
{
    gentity_s* door = Spawn("script_brushmodel");
    gentity_s* model = Spawn("script_model");
    const std::vector<int> handles = LoadCases("", {"self disconnectpaths();", "self connectpaths();"});
    // A disconnection clears flag 0x400 and stamps the level time; a connection sets the flag. Refused
    // calls leave both as they were.
    struct Case
    {
        gentity_s* ent;
        int flags;
        int handle;
        const char* error;
        int flagsAfter;
        int disconnectTime;
    };
    // Flag 0x100 is what both entities need: with it 0x500 becomes 0x100 on a disconnection and
    // 0x100 becomes 0x500 on a connection. Without it the brush model is told about DYNAMICPATH,
    // while the script model gets a message naming its type.
    const Case cases[] = {
        {door, 0x500, 0, "", 0x100, 1234},
        {door, 0x100, 1, "", 0x500, -1},
        {model, 0x500, 0, "", 0x100, 1234},
        {door, 0x400, 0, "script_brushmodel must have DYNAMICPATH set to disconnect paths", 0x400, -1},
        {door, 0, 1, "script_brushmodel must have DYNAMICPATH set to connect paths", 0, -1},
        {model, 0x400, 0, "entity of type 'script_model' cannot disconnect paths.\n \n ", 0x400, -1},
        {model, 0, 1, "entity of type 'script_model' cannot connect paths \n\n", 0, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.error);
        c.ent->flags = c.flags;
        // The time starts at -1, which differs from the level time of 1234, so a stamp made by a
        // refused call or by a connection would show.
        c.ent->iDisconnectTime = -1;
        level.time = 1234;
        RunCase(handles[c.handle], c.ent);
        EXPECT_EQ(OnlyError(), c.error);
        EXPECT_EQ(c.ent->flags, c.flagsAfter);
        EXPECT_EQ(c.ent->iDisconnectTime, c.disconnectTime);
    }
}
} // namespace
