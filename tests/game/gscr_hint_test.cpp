// Cursor hints and hint texts that scripts put on triggers and actors, the pooled hint-text slots, and
// whether the player watches an entity.
#include "gscr_world_fixture.h"

#include "ai/actor_local.h"
#include "game/g_configstring_index.h"
#include "game_script/gscr_hint.h"
#include "server/server.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Calls the hint builtins on spawned entities through LoadCases and RunCase, then reads the
// results where they are stored: in entity fields, in an actor's iUseHintString, or in config
// strings. A hint text takes one of 32 shared slots, and the trigger or actor holds only the
// slot's index, so the tests check both the index and the slot's text. They count on the pool
// being empty at the start, with the first text going to slot 0. One test calls
// G_GetHintStringIndex directly, and the last two cover the look-at flag and the check for being
// watched.
class GScrHintTest : public GScrWorldTest
{
  protected:
    // An unused slot reads as an empty string, which lets the tests prove that no further slot was
    // taken.
    static std::string HintSlot(int i)
    {
        char text[256];
        SV_GetConfigstring(CS_HINTSTRINGS + i, text, sizeof(text));
        return text;
    }
};

TEST_F(GScrHintTest, SetCursorHintTakesTheNamedTypeOrListsTheValidOnes)
{
    struct Case
    {
        const char* classname;
        const char* name;
        int type;           // the type stored; 99 when the call fails
        bool inheritListed; // when it fails: whether the list offers HINT_INHERIT
    };
    // Names are matched without regard to case. HINT_INHERIT is stored as -1 on the radius and
    // use-touch triggers but refused on a script_model; the list printed after a bad name offers
    // it for the trigger_use and not for the script_model.
    const Case cases[] = {
        {"trigger_use", "hint_activate", 3, false},       {"script_model", "HINT_NOICON", 1, false},
        {"script_model", "Hint_Spectator", 6, false},     {"trigger_radius", "HINT_INHERIT", -1, false},
        {"trigger_use_touch", "hint_inherit", -1, false}, {"script_model", "HINT_INHERIT", 99, false},
        {"trigger_use", "HINT_BOGUS", 99, true},          {"script_model", "", 99, false},
    };
    std::vector<std::string> bodies;
    for (const Case& c : cases)
        bodies.push_back(std::string("getent(\"e\", \"targetname\") setcursorhint(\"") + c.name + "\");");
    const std::vector<int> handles = LoadCases("", bodies);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(c.classname) + " " + c.name);
        gentity_s* ent = Spawn(c.classname, "e");
        // A value that none of the accepted names gives, so a failed call that still wrote to the
        // field would show.
        ent->s.un3.hintString = 99;
        RunCase(handles[i]);
        EXPECT_EQ(ent->s.un3.hintString, c.type);
        const std::vector<std::string> errors = RuntimeErrors();
        if (c.type != 99)
            EXPECT_TRUE(errors.empty()) << PrintHistory();
        else
        {
            ASSERT_EQ(errors.size(), 1u) << PrintHistory();
            EXPECT_EQ(errors[0], std::string(c.name) +
                                     " is not a valid hint type. See above for list of valid hint types\n");
            const std::string printed = PrintHistory();
            EXPECT_NE(printed.find("List of valid hint type strings\nHINT_"), std::string::npos) << printed;
            EXPECT_NE(
                printed.find(
                    "HINT_NOICON\nHINT_SEAT\nHINT_ACTIVATE\nHINT_HEALTH\nHINT_FRIENDLY\nHINT_SPECTATOR\n"),
                std::string::npos);
            EXPECT_EQ(printed.find("HINT_INHERIT (for trigger_use") != std::string::npos, c.inheritListed);
        }
        // Every case looks up the targetname "e", so this entity has to go before the next one is
        // spawned under the same name.
        G_FreeEntity(ent);
    }
}

TEST_F(GScrHintTest, HintTextsSharePooledSlotsOnTriggersAndActors)
{
    gentity_s* a = Spawn("trigger_use", "a");
    gentity_s* b = Spawn("trigger_radius", "b");
    gentity_s* guy = Spawn("actor_ally", "guy");
    // The spawned entity has no actor of its own here, so one is linked by hand; the actor's hint
    // index is then read from g_actors[0].
    guy->actor = &g_actors[0];
    // Any start value other than 0 and -1 will do, so that both later results are seen to be
    // written.
    g_actors[0].iUseHintString = 7;
    gentity_s* model = Spawn("script_model", "model");
    const std::vector<int> handles = LoadCases(
        "a = getent(\"a\", \"targetname\"); b = getent(\"b\", \"targetname\"); guy = getent(\"guy\", "
        "\"targetname\"); model = getent(\"model\", \"targetname\");",
        {"a sethintstring(\"1 2\"); b sethintstring(\"3\"); guy sethintstring(\"1 2\");",
         "a sethintstring(\"\"); guy sethintstring(\"\");", "model sethintstring(\"1 2\");",
         "for (i = 0; i < 33; i++) b sethintstring(i + 100);"});

    // The trigger and the actor are given the same text and must share slot 0, while "3" takes
    // slot 1. Slot 2 staying empty shows that the repeated text was not stored twice.
    RunCase(handles[0]);
    EXPECT_TRUE(RuntimeErrors().empty()) << PrintHistory();
    EXPECT_EQ(a->s.un1.scale, 0);
    EXPECT_EQ(b->s.un1.scale, 1);
    EXPECT_EQ(g_actors[0].iUseHintString, 0);
    // The literal is split because a hex escape takes in every hex digit that follows: "\x151 2"
    // would be read as one larger escape, not as the mark and then "1".
    EXPECT_EQ(HintSlot(0), "\x15"
                           "1 2"); // a plain text token is marked as such
    EXPECT_EQ(HintSlot(1), "\x15"
                           "3");
    EXPECT_EQ(HintSlot(2), "");

    RunCase(handles[1]);
    // An empty text means no hint and takes no slot. The trigger's field then holds 255, while the
    // actor's holds -1.
    EXPECT_EQ(a->s.un1.scale, 255);
    EXPECT_EQ(g_actors[0].iUseHintString, -1);
    EXPECT_EQ(HintSlot(2), "");

    RunCase(handles[2]);
    ASSERT_EQ(RuntimeErrors().size(), 1u);
    EXPECT_EQ(RuntimeErrors()[0],
              "The setHintString command only works on trigger_use entities, trigger_radius and "
              "actors. (classname=" +
                  std::to_string(model->classname) + ")\n");

    // Two slots hold texts already: the 30th new text fills the pool, the three after it find it full
    // and leave the trigger's slot as it was.
    RunCase(handles[3]);
    const std::vector<std::string> errors = RuntimeErrors();
    ASSERT_EQ(errors.size(), 3u) << PrintHistory();
    for (const std::string& e : errors)
        EXPECT_EQ(e, "Too many different hintstring values. Max allowed is 32 different strings");
    // The loop's texts run from 100 to 132. Its first goes to slot 2, so i = 29, the text "129",
    // lands in slot 31, and 130 to 132 are the three refused.
    EXPECT_EQ(HintSlot(31), "\x15"
                            "129");
    EXPECT_EQ(b->s.un1.scale, 31);
    // The link was made by hand, so it is undone by hand before the fixture is torn down.
    guy->actor = nullptr;
}

TEST_F(GScrHintTest, HintStringIndexFindsOrAddsAndReportsAFullPool)
{
    int index = 5;
    // The return value tells success and the index comes back through the pointer. A known text
    // gives its old slot again, as the second "y" does with 1.
    EXPECT_EQ(G_GetHintStringIndex(&index, "x"), 1);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(G_GetHintStringIndex(&index, "y"), 1);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(G_GetHintStringIndex(&index, "X"), 1); // texts are told apart by case
    EXPECT_EQ(index, 2);
    EXPECT_EQ(G_GetHintStringIndex(&index, "y"), 1);
    EXPECT_EQ(index, 1);
    // Slots 0 to 2 are taken, so each number from 3 on is stored in the slot of the same number
    // and the last slot holds "31".
    for (int i = 3; i < MAX_CS_HINTSTRINGS; ++i)
        G_GetHintStringIndex(&index, std::to_string(i).c_str());
    // A full pool returns 0 and sets the index to -1, so the caller's earlier index is not kept.
    EXPECT_EQ(G_GetHintStringIndex(&index, "new"), 0);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(HintSlot(31), "31");
}

TEST_F(GScrHintTest, RequireLookAtOnlyOnUseTriggers)
{
    gentity_s* use = Spawn("trigger_use", "use");
    Spawn("trigger_radius", "radius");
    const std::vector<int> handles =
        LoadCases("", {"getent(\"use\", \"targetname\") usetriggerrequirelookat();",
                       "getent(\"radius\", \"targetname\") usetriggerrequirelookat();"});
    // The use trigger is judged by its flag, the radius trigger by the one error it must raise.
    RunCase(handles[0]);
    EXPECT_TRUE(use->trigger.requireLookAt);
    RunCase(handles[1]);
    ASSERT_EQ(RuntimeErrors().size(), 1u);
    EXPECT_EQ(RuntimeErrors()[0],
              "The UseTriggerRequireLookAt command only works on trigger_use entities.\n");
}

TEST_F(GScrHintTest, BeingWatchedByLookingOrByStandingNear)
{
    gentity_s* thing = Spawn("script_model", "thing");
    const int handle = LoadCases("", {"record(getent(\"thing\", \"targetname\") isbeingwatched());"})[0];
    struct Case
    {
        float x, y;    // the entity; the player stands at the origin looking along +x
        float yaw;     // the player's view yaw
        int connected; // the client's connection state
        const char* watched;
    };
    // The cases bracket each limit. Behind the player, 150 units still count as near but 500 do
    // not; straight ahead, 900 is seen and 1200 is not. The point (500, 550) is about 743 away, so
    // only its angle rules it out. At yaw 90 the view runs along +y, so (0, 900) is straight
    // ahead. A client still connecting watches nothing, however near.
    const Case cases[] = {
        {-150, 0, 0, CON_CONNECTED, "1"},  // behind, but near
        {1200, 0, 0, CON_CONNECTED, "0"},  // in view, too far
        {900, 0, 0, CON_CONNECTED, "1"},   // in view
        {500, 550, 0, CON_CONNECTED, "0"}, // 48 degrees off the view
        {500, 450, 0, CON_CONNECTED, "1"}, // 42 degrees off the view
        {0, 900, 90, CON_CONNECTED, "1"},  {-500, 0, 0, CON_CONNECTED, "0"},
        {-150, 0, 0, CON_CONNECTING, "0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.y));
        const float origin[3] = {c.x, c.y, 0};
        G_SetOrigin(thing, origin);
        client_.sess.connected = static_cast<clientConnected_t>(c.connected);
        client_.ps.viewangles[1] = c.yaw;
        const std::vector<std::string> log = RunCase(handle);
        ASSERT_EQ(log.size(), 1u) << PrintHistory();
        EXPECT_EQ(log[0], c.watched);
    }
}
} // namespace
