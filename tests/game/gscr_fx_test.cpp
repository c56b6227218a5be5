// Effect builtins: registering effects by name, the events and entities that carry them to the clients,
// their angles from directions, and the client exploder commands.
#include "g_cmds_fixture.h"
#include "g_script_fixture.h"
#include "gscr_flat_world_fixture.h"

#include "core/q_angles.h"
#include "game/g_configstring_index.h"
#include "game/g_dvars.h"
#include "game_script/gscr_fx.h"
#include "server/server.h"
#include "server/sv_local.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Drives the effect builtins from script with the world as self, and checks the event entities,
// lasting entities, config strings and client commands that result. A temporary event entity has
// the event's number added to ET_EVENTS as its type, and the constant here is that sum for a
// played effect. The fixture registers "fire" as effect 1 by writing its config string directly,
// so scripts can use id 1 without loading it. Tests compile their bodies with Load, run them by
// index, then find the newest entity by type.
constexpr int PLAY_FX_EVENT = (int)ET_EVENTS + (int)EV_PLAY_FX;

class GScrFxTest : public GameScriptTest
{
  protected:
    void SetUp() override
    {
        GameScriptTest::SetUp();
        // The builtins link the entities they spawn, which needs a clip map in place before any
        // script runs.
        world_.SetUp();
        GScr_LoadConsts();
        probe_.SetUp();
        if (!sv_maxclients)
            SV_RegisterDvars();
        if (!g_no_script_spam)
            G_RegisterDvars();
        // Taking slot 1 fixes the ids the tests rely on: "fire" is 1, the next new effect is 2,
        // and error texts name effect 1 as fire.
        SV_SetConfigstring(CS_EFFECTS + 1, "fire");
    }

    // Takes things down in the reverse of the order in which SetUp built them.
    void TearDown() override
    {
        probe_.TearDown();
        world_.TearDown();
        GameScriptTest::TearDown();
    }

    // One function per body, compiled as one level; Run(i) runs the i-th on the world.
    void Load(const std::vector<std::string>& bodies)
    {
        std::string text;
        std::vector<std::string> names;
        for (size_t i = 0; i < bodies.size(); ++i)
        {
            // Body i becomes function "f" plus i, and its handle lands at the same position in
            // handles_, which is what Run looks up.
            names.push_back("f" + std::to_string(i));
            text += names.back() + "()\n{\n    " + bodies[i] + "\n}\n";
        }
        handles_ = LoadLevel(text, names);
    }

    // Empties the script log and console first, so checks concern the latest run only. The command
    // probe is not emptied, so client commands add up over the runs of a test.
    void Run(size_t i)
    {
        Scr_TestLog().clear();
        ClearPrintHistory();
        RunOn(&g_entities[ENTITYNUM_WORLD], handles_[i]);
    }

    // Searches for a part of the output, so a case may give just the telling piece of a longer
    // message.
    static bool Printed(const std::string& text) { return PrintHistory().find(text) != std::string::npos; }

    // The last entity in use of the type.
    static gentity_s* LastOfType(int eType)
    {
        // Walks down from the highest slot, so "last" means slot number, not time of spawning.
        // Returns null when there is none.
        for (int i = MAX_GENTITIES - 1; i >= 0; --i)
            if (g_entities[i].r.inuse && g_entities[i].s.eType == eType)
                return &g_entities[i];
        return nullptr;
    }

    std::vector<int> handles_;
    FlatWorld world_;
    CommandProbe probe_;
};

// Self is the world entity, which has no model, and that is what the playfxontag row with a valid
// id runs into. An up vector of (-2, 0, 0) is refused with forward (1, 0, 0) because opposite
// directions leave the roll undefined. The triggerfx row passes a looped effect, a real entity of
// the wrong kind.
TEST_F(GScrFxTest, BadEffectArgumentsAreRefusedWithTheirTexts)
{
    struct Case
    {
        const char* call;
        const char* error;
    };
    const Case cases[] = {
        {"loadfx(\"fx/fire\");", "effect name should start after the 'fx' folder."},
        {"loadfx(\"smoke\");",
         "loadFx must be called before any wait statements in the level script, or on an "
         "already loaded effect\n"},
        {"playfx(1);", "Incorrect number of parameters"},
        {"playfx(0, (0, 0, 0));", "Scr_PlayFX: invalid effect id 0"},
        {"playfx(196, (0, 0, 0));", "Scr_PlayFX: invalid effect id 196"},
        {"playfx(1, (0, 0, 0), (0, 0, 0));",
         "playFx called with (0 0 0) forward direction (effect = fire)\n"},
        {"playfx(1, (0, 0, 0), (1, 0, 0), (0, 0, 0));",
         "playFx called with (0 0 0) up direction (effect = fire)\n"},
        {"playfx(1, (0, 0, 0), (1, 0, 0), (-2, 0, 0));",
         "forward and up vectors are the same direction or exact opposite directions"},
        {"playfxontag(1, self);", "Incorrect number of parameters"},
        {"playfxontag(0, self, \"tag_origin\");", "effect id 0 is invalid\n"},
        {"playfxontag(1, self, \"tag_origin\");", "cannot play fx on entity with no model"},
        {"playloopedfx(1, 1);", "Incorrect number of parameters"},
        {"playloopedfx(1, 0.0004, (0, 0, 0));", "playLoopedFx called with repeat < 0.001 seconds"},
        {"playloopedfx(1, 1, (0, 0, 0), 0, (0, 0, 0));",
         "playLoopedFx called with (0 0 0) forward direction (effect = fire)\n"},
        {"playloopedfx(1, 1, (0, 0, 0), 0, (1, 0, 0), (0, 0, 0));",
         "playLoopedFx called with (0 0 0) up direction (effect = fire)\n"},
        {"playloopedfx(0, 1, (0, 0, 0));", "playLoopedFx: invalid effect id 0"},
        {"spawnfx(1, (0, 0, 0), (0, 0, 0));",
         "spawnFx called with (0 0 0) forward direction (effect = fire)\n"},
        {"spawnfx(1, (0, 0, 0), (0, 0, 1), (0, 0, 0));",
         "spawnFx called with (0 0 0) up direction (effect = fire)\n"},
        {"spawnfx(300, (0, 0, 0));", "spawnFx: invalid effect id 300"},
        {"spawnfx(1);", "Incorrect number of parameters"},
        {"triggerfx(playloopedfx(1, 1, (0, 0, 0)));", "entity wasn't created with 'newFx'"},
        {"triggerfx();", "Incorrect number of parameters"},
    };
    std::vector<std::string> bodies;
    for (const Case& c : cases)
        bodies.push_back(c.call);
    Load(bodies);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].call);
        Run(i);
        ASSERT_EQ(RuntimeErrors().size(), 1u) << PrintHistory();
        EXPECT_TRUE(Printed(cases[i].error)) << PrintHistory();
        EXPECT_EQ(LastOfType(PLAY_FX_EVENT), nullptr);
    }
}

// While the level initialises, an unknown name takes the next free id, so smoke becomes 2 after
// fire's 1. Afterwards loadfx only looks names up, and the same call must give the same ids
// without an error.
TEST_F(GScrFxTest, LoadFxRegistersOnlyWhileTheLevelStarts)
{
    Load({"record(loadfx(\"smoke\"), loadfx(\"fire\"));"});
    level.initializing = 1;
    Run(0);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"2 1"});
    level.initializing = 0;
    Run(0); // both are loaded now
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"2 1"});
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{});
}

// Without a direction the effect points straight up, a pitch of 270. The length of forward is
// ignored: (0, 5, 0) is simply yaw 90. Up need not be perpendicular: for (0, 1, 1) with forward
// (0, 1, 0), the part along forward drops out, leaving (0, 0, 1) and no roll.
TEST_F(GScrFxTest, PlayFxSendsAnEventPointedByItsDirections)
{
    struct Case
    {
        const char* call;
        float angles[3];
    };
    const Case cases[] = {
        {"playfx(1, (10.5, 20, 30));", {270, 0, 0}},
        {"playfx(1, (10.5, 20, 30), (0, 5, 0));", {0, 90, 0}},
        {"playfx(1, (10.5, 20, 30), (0, 1, 0), (0, 1, 1));", {0, 90, 0}},
        {"playfx(1, (10.5, 20, 30), (1, 0, 0), (0, 1, 0));", {0, 0, 270}},
    };
    std::vector<std::string> bodies;
    for (const Case& c : cases)
        bodies.push_back(c.call);
    Load(bodies);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].call);
        Run(i);
        EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{});
        gentity_s* tent = LastOfType(PLAY_FX_EVENT);
        ASSERT_NE(tent, nullptr);
        EXPECT_EQ(tent->s.eventParm, 1);
        // The event's origin is reduced to whole units, so 10.5 arrives as 10.
        EXPECT_EQ(tent->r.currentOrigin[0], 10.0f);
        // Angles are brought into 0 to 360 before comparing, so a stored -90 and 270 count as
        // equal.
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(AngleNormalize360(tent->s.lerp.apos.trBase[c]), cases[i].angles[c], 1e-3f) << c;
        // Left in use, this event could be found again in the next case and hide a call that sent
        // nothing.
        G_FreeEntity(tent);
    }
}

TEST_F(GScrFxTest, LoopedAndPlacedEffectsAreEntitiesThatFireWhenTold)
{
    Load({"e = playloopedfx(1, 0.0006, (1, 2, 3), 500); record(e);",
          "e = spawnfx(1, (4, 5, 6), (1, 0, 0)); record(e); triggerfx(e);",
          "e = spawnfx(1, (0, 0, 0)); triggerfx(e, 2.5);"});
    Run(0);
    gentity_s* loop = LastOfType(ET_LOOP_FX);
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"ent " + std::to_string(loop->s.number)});
    EXPECT_EQ(loop->s.un1.fxId, 1);
    // The period is rounded to whole milliseconds: 0.0006 seconds is 0.6 and becomes 1, whereas
    // the 0.0004 in the refused calls would become 0.
    EXPECT_EQ(loop->s.lerp.u.loopFx.period, 1);
    EXPECT_EQ(loop->s.lerp.u.loopFx.cullDist, 500.0f);
    EXPECT_EQ(loop->r.currentOrigin[2], 3.0f);
    EXPECT_EQ(loop->s.lerp.apos.trBase[0], 270.0f);
    EXPECT_TRUE(loop->r.linked);

    level.time = 4000;
    Run(1);
    gentity_s* fx = LastOfType(ET_FX);
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->s.un1.fxId, 1);
    // With no time given, triggerfx stamps the current level time.
    EXPECT_EQ(fx->s.time2, 4000);
    EXPECT_EQ(fx->s.lerp.apos.trBase[0], 0.0f);
    Run(2);
    // A given time is absolute: 2.5 seconds is stored as 2500, not added to the 4000 on the clock.
    // The effect from the run before is still in use, so this relies on the new one having a
    // higher slot.
    EXPECT_EQ(LastOfType(ET_FX)->s.time2, 2500);
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{});
}

TEST_F(GScrFxTest, PlayFxOnTagNamesTheEffectAndTagInAConfigString)
{
    SV_SetConfigstring(CS_MODELS + 1, "prop");
    gentity_s* ent = Spawn("script_model", "prop");
    // The index refers to the config string set above. An entity whose model is 0 would be refused
    // before its tag is looked at.
    ent->model = 1;
    Load({"playfxontag(1, getent(\"prop\", \"targetname\"), \"TAG_Origin\");",
          "playfxontag(1, getent(\"prop\", \"targetname\"), \"tag_gun\");",
          "playfxontag(1, getent(\"prop\", \"targetname\"), \"tag\\\"x\");"});
    Run(0);
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{});
    EXPECT_EQ(ent->s.eventSequence, 1);
    EXPECT_EQ(ent->s.events[0], EV_PLAY_FX_ON_TAG);
    char text[64];
    // The event carries an offset into the effect tag strings. The string there is the effect id
    // in three digits followed by the tag in lower case, so 1 and "TAG_Origin" give
    // "001tag_origin".
    SV_GetConfigstring(CS_EFFECT_TAGS + ent->s.eventParms[0], text, sizeof(text));
    EXPECT_STREQ(text, "001tag_origin");

    Run(1); // an object without that bone
    EXPECT_TRUE(Printed("tag 'tag_gun' does not exist on entity with model 'prop'")) << PrintHistory();
    Run(2);
    EXPECT_TRUE(Printed("cannot use \" characters in tag names\n")) << PrintHistory();
    // Still 1 from the first run: a refused tag adds no event to the entity.
    EXPECT_EQ(ent->s.eventSequence, 1);
}

// Both builtins send the same command and differ only in sign: 5 switches the exploder on and -5
// switches it off.
TEST_F(GScrFxTest, ClientExplodersAreSentToEveryClient)
{
    Load({"activateclientexploder(5); deactivateclientexploder(5);"});
    Run(0);
    EXPECT_EQ(probe_.Replies(), (std::vector<std::string>{"@ 5", "@ -5"}));
}
} // namespace
