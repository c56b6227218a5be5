// Methods on entities with animated models run from script text: attachments, hidden parts, tag
// positions and their cache, and links to a parent's tag. Models come from the geometry fixture: "rig"
// (tag_origin, tag_arm 10 forward, tag_hand 5 further) and one-bone models such as "helmet" and "gun".
#include "tests/game/g_geom_fixture.h"

#include "g_script_fixture.h"

#include "game/g_configstring_index.h"
#include "game/g_link.h"
#include "game/g_main.h"
#include "game/g_scr_entity.h"
#include "game_script/scr_const.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Runs script statements on entities with real bones and checks the slots, hidden bits, tag
// positions and links they leave behind. LoadStatements turns each statement into a function of
// one script and returns the handles in the same order; Run executes one handle on an entity and
// returns the runtime errors it printed. Tests then read the entity itself through Slots and
// HideBits, or the recorded values through the test log. Entities keep their state from one Run to
// the next, so the order of the statements is part of each test.
class GScrAttachTest : public GeomTest
{
  protected:
    void SetUp() override
    {
        GeomTest::SetUp();
        // Scripts have no literal for an entity, so "entity" turns a number into a reference; the
        // link test writes its parents that way.
        GScrTest_Builtins() = {
            {"record", GScrTest_Record},
            {"entity", [] { Scr_AddEntity(&g_entities[Scr_GetInt(0, SCRIPTINSTANCE_SERVER)]); }}};
        g_scrTestGetFunction = GScrTest_GetFunction;
        g_scrTestGetMethod = nullptr;
        GScr_LoadConsts();
        gScrVarPub[SV].developer = true;
    }

    void TearDown() override
    {
        // Links still held by a test are undone while the entities exist, before the base class
        // takes the level down.
        for (gentity_s& e : g_entities)
            if (e.r.inuse && e.tagInfo)
                G_EntUnlink(&e);
        // The tag caches hold script strings by number. They are set to 0 while the string table
        // is still up, so that no cached name reaches the next test.
        Scr_SetString(&level.cachedTagMat.name, 0, SV);
        Scr_SetString(&level.cachedEntTargetTagMat.name, 0, SV);
        scr_const = {};
        GScrTest_Builtins().clear();
        GeomTest::TearDown();
    }

    // Compiles one function per statement ("self" is the entity it runs on); the handles.
    std::vector<int> LoadStatements(const std::vector<std::string>& statements)
    {
        std::string text;
        std::vector<std::string> names;
        for (size_t i = 0; i < statements.size(); ++i)
        {
            names.push_back("f" + std::to_string(i));
            // The statement may itself hold several calls parted by semicolons; the last semicolon
            // is added here.
            text += names.back() + "()\n{\n    " + statements[i] + ";\n}\n";
        }
        AddFiles({{"maps/test.gsc", text}});
        std::vector<int> handles;
        // A script that does not compile raises a Com error. It is caught so that the test fails
        // with the message instead of being torn down from inside the compiler.
        const CaughtComError e = CatchComError(
            [&]
            {
                Load({"maps/test"});
                for (const std::string& n : names)
                    handles.push_back(Scr_GetFunctionHandle(SV, "maps/test", n.c_str()));
                EndLoad();
            });
        EXPECT_FALSE(e.raised) << e.message;
        // After a failed load the list may be short. It is filled up with 0, so that callers can
        // still index it by statement.
        handles.resize(names.size());
        return handles;
    }

    // Runs the function on self with the log and console cleared; the text of each runtime error.
    std::vector<std::string> Run(gentity_s* self, int handle)
    {
        // Clearing comes first, and neither is cleared afterwards, so a caller can read the log
        // and the console of this run until the next one.
        Scr_TestLog().clear();
        ClearPrintHistory();
        const CaughtComError e = CatchComError(
            [&]
            {
                // The thread's handle is released at once, since no test here waits on the thread.
                Scr_FreeThread(Scr_ExecEntThread(self, handle, 0), SV);
                Scr_IncTime(SV);
            });
        EXPECT_FALSE(e.raised) << e.message;
        static const std::string header = "script runtime error *******\n";
        const std::string printed = PrintHistory();
        std::vector<std::string> errors;
        // Each message runs from the end of the header to the ": ^1" that follows it, and the
        // search goes on from there, so several errors in one run come out in order. Without the
        // closing mark the length wraps to a huge value and substr takes the rest of the text.
        for (size_t at = printed.find(header); at != std::string::npos; at = printed.find(header, at))
        {
            at += header.size();
            errors.push_back(printed.substr(at, printed.find(": ^1", at) - at));
        }
        return errors;
    }

    static std::vector<std::string> None() { return {}; }
    static std::vector<std::string> One(const char* text) { return {text}; }

    // The attachments as "model@tag" with "!" for ignored collision.
    static std::vector<std::string> Slots(const gentity_s* e)
    {
        std::vector<std::string> out;
        // The walk ends at the first empty slot, so it shows an attachment only if the slots
        // before it are filled. Bit i of attachIgnoreCollision belongs to slot i: with bit 1 set,
        // a gun in slot 1 reads "gun@tag_hand!".
        for (int i = 0; i < MAX_ENTITY_ATTACHMENTS && e->attachModelNames[i]; ++i)
            out.push_back(std::string(SL_ConvertToString(G_ModelName(e->attachModelNames[i]), SV)) + "@" +
                          SL_ConvertToString(e->attachTagNames[i], SV) +
                          ((e->attachIgnoreCollision >> i) & 1 ? "!" : ""));
        return out;
    }

    static std::vector<unsigned int> HideBits(const gentity_s* e)
    {
        // The entity must have an animated object, as its number is used to look the object up.
        // Bits are numbered from the top of the first word.
        unsigned int bits[4];
        DObjGetHidePartBits(Com_GetServerDObj(e->s.number), bits);
        return {bits[0], bits[1], bits[2], bits[3]};
    }
};

// One entity goes through the whole table, so each row starts from the slots the row before left;
// a row cannot be moved or dropped alone.
TEST_F(GScrAttachTest, AttachAndDetachKeepTheSlotsAndReportTheirFailures)
{
    gentity_s* rig = Ent(ET_GENERAL, "rig");
    struct Case
    {
        const char* statement;
        std::vector<std::string> slots; // after the call
        std::vector<std::string> errors;
        std::vector<std::string> logged;
    };
    // Tag names are stored in lower case and model names match in any case, so "TAG_Hand" shows as
    // "tag_hand" and "GUN" finds "gun". When the helmet leaves slot 0 the others move down, and
    // the gun's ignore bit has to move from bit 1 to bit 0 with it, so "gun@tag_hand!" keeps its
    // mark. With one attachment left, index 1 is already past the end.
    const Case cases[] = {
        {"self attach(\"helmet\")", {"helmet@"}, None(), {}},
        {"self attach(\"gun\", \"TAG_Hand\", 1)", {"helmet@", "gun@tag_hand!"}, None(), {}},
        {"self attach(\"pack\", \"tag_arm\", 0)", {"helmet@", "gun@tag_hand!", "pack@tag_arm"}, None(), {}},
        {"record(self getattachsize(), self getattachmodelname(1), self getattachtagname(1), "
         "self getattachignorecollision(1), self getattachignorecollision(2), self getattachtagname(0))",
         {"helmet@", "gun@tag_hand!", "pack@tag_arm"},
         None(),
         {"3 gun tag_hand 1 0 "}},
        // The same model on the same tag is taken off, and the call fails.
        {"self attach(\"helmet\", \"\")",
         {"gun@tag_hand!", "pack@tag_arm"},
         One("model 'helmet' already attached to tag ''"),
         {}},
        {"self detach(\"GUN\", \"tag_hand\")", {"pack@tag_arm"}, None(), {}},
        {"self detach(\"pack\")", {"pack@tag_arm"}, One("failed to detach model 'pack' from tag ''"), {}},
        {"self getattachmodelname(1)", {"pack@tag_arm"}, One("bad index"), {}},
        {"self getattachtagname(31)", {"pack@tag_arm"}, One("bad index"), {}},
        {"self getattachignorecollision(-1)", {"pack@tag_arm"}, One("bad index"), {}},
        {"self detachall()", {}, None(), {}},
        {"record(self getattachsize())", {}, None(), {"0"}},
    };
    std::vector<std::string> statements;
    for (const Case& c : cases)
        statements.push_back(c.statement);
    const std::vector<int> f = LoadStatements(statements);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        // Run has to come before the two checks below, which read the state and the log it leaves.
        EXPECT_EQ(Run(rig, f[i]), c.errors) << c.statement << PrintHistory();
        EXPECT_EQ(Slots(rig), c.slots) << c.statement;
        EXPECT_EQ(Scr_TestLog(), c.logged) << c.statement;
    }
}

// Covers two refusals: a detach whose tag does not match, and an attach to an entity without a
// free slot.
TEST_F(GScrAttachTest, AFailedDetachListsTheAttachmentsAndAFullEntityRefusesMore)
{
    gentity_s* rig = Ent(ET_GENERAL, "rig");
    // Detaching "gun" with no tag looks for it on the empty tag, and as it hangs on "tag_hand" the
    // call fails and lists what is attached.
    const std::vector<int> f =
        LoadStatements({"self attach(\"helmet\"); self attach(\"gun\", \"tag_hand\"); self detach(\"gun\")",
                        "self attach(\"pack\", \"tag_arm\")"});
    EXPECT_EQ(Run(rig, f[0]), One("failed to detach model 'gun' from tag ''"));
    EXPECT_NE(PrintHistory().find(
                  "Current attachments:\nmodel: 'helmet', tag: ''\nmodel: 'gun', tag: 'tag_hand'\n"),
              std::string::npos)
        << PrintHistory();

    gentity_s* full = Ent(ET_GENERAL, "stub");
    // The slots are filled directly with the helmet's model index from the rig, which takes any
    // valid index; no attach call is needed to make the entity full.
    for (int i = 0; i < MAX_ENTITY_ATTACHMENTS; ++i)
        full->attachModelNames[i] = rig->attachModelNames[0];
    EXPECT_EQ(Run(full, f[1]), One("failed to attach model 'pack' to tag 'tag_arm'"));
    // These slots were written by hand and not by attach, so they are also emptied by hand before
    // the teardown.
    for (uint16_t& m : full->attachModelNames)
        m = 0;
}

// Hides and shows bones by name and compares the object's hide bits after each call, including the
// calls that fail and must leave the bits alone.
TEST_F(GScrAttachTest, HideAndShowPartsByBoneOfTheWholeModelOrOneAttachedModel)
{
    gentity_s* rig = Ent(ET_GENERAL, "rig");
    gentity_s* bare = Ent(ET_GENERAL, nullptr);
    struct Case
    {
        const char* statement;
        std::vector<unsigned int> bits;
        std::vector<std::string> errors;
    };
    // Bone n is the top bit shifted right by n. The rig's bones are 0 to 2, so the arm is
    // 0x40000000 and the hand 0x20000000; the helmet's bone comes next as number 3, 0x10000000.
    const unsigned int arm = 0x80000000u >> 1, hand = 0x80000000u >> 2, helmet = 0x80000000u >> 3;
    // Naming a model limits the search to it: "tag_origin" with "helmet" hides bone 3 and not the
    // rig's own bone 0, and "tag_arm" is not found in the helmet although the rig has it.
    const Case cases[] = {
        // Attaching rebuilds the animated object; the helmet's bone follows the rig's three.
        {"self attach(\"helmet\")", {0, 0, 0, 0}, None()},
        {"self hidepart(\"TAG_ARM\")", {arm, 0, 0, 0}, None()},
        {"self hidepart(\"tag_hand\")", {arm | hand, 0, 0, 0}, None()},
        {"self hidepart(\"tag_origin\", \"helmet\")", {arm | hand | helmet, 0, 0, 0}, None()},
        {"self showpart(\"tag_arm\")", {hand | helmet, 0, 0, 0}, None()},
        {"self hidepart(\"tag_nothing\")",
         {hand | helmet, 0, 0, 0},
         One("cannot find part 'tag_nothing' in entity model")},
        {"self showpart(\"tag_arm\", \"helmet\")",
         {hand | helmet, 0, 0, 0},
         One("cannot find part 'tag_arm' in entity model 'helmet'")},
        {"self showallparts()", {0, 0, 0, 0}, None()},
    };
    std::vector<std::string> statements;
    for (const Case& c : cases)
        statements.push_back(c.statement);
    // These two follow the table's statements, so their handles are at std::size(cases) and the
    // one after; they run on the entity without a model.
    statements.push_back("self hidepart(\"tag_origin\")");
    statements.push_back("self showallparts()");
    const std::vector<int> f = LoadStatements(statements);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        EXPECT_EQ(Run(rig, f[i]), c.errors) << c.statement << PrintHistory();
        EXPECT_EQ(HideBits(rig), c.bits) << c.statement;
    }
    EXPECT_EQ(Run(bare, f[std::size(cases)]), One("entity has no model"));
    EXPECT_EQ(Run(bare, f[std::size(cases) + 1]), One("entity has no model"));
}

// Shows the cache by moving the entity within a frame: a cached tag still gives the old place
// until the time changes.
TEST_F(GScrAttachTest, TagPositionsAreCachedForOneFrameAndOneTag)
{
    // With a yaw of 90 the model's forward points along +y, so the hand, 15 forward, is at (100,
    // 15, 0) and the arm, 10 forward, would be at (100, 10, 0).
    gentity_s* rig = Ent(ET_GENERAL, "rig", {100, 0, 0}, {0, 90, 0});
    // The bounds are even around the origin, so the centroid is the origin itself, which the
    // shoot-at check at the end expects.
    rig->r.mins[0] = rig->r.mins[1] = rig->r.mins[2] = -2;
    rig->r.maxs[0] = rig->r.maxs[1] = rig->r.maxs[2] = 2;
    const std::vector<int> f = LoadStatements({
        "record(self gettagorigin(\"TAG_HAND\"), self gettagangles(\"tag_hand\"))",
        "record(self gettagorigin(\"tag_arm\"))",
        "record(self gettagorigin(\"tag_missing\"))",
        "record(self getshootatpos())",
    });
    EXPECT_EQ(Run(rig, f[0]), None()) << PrintHistory();
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"(100, 15, 0) (-0, 90, 0)"});

    // Moved within the frame: the same tag answers from the cache, another tag is posed anew.
    G_SetOrigin(rig, (const float[3]){200, 0, 0});
    Run(rig, f[0]);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"(100, 15, 0) (-0, 90, 0)"});
    // The arm is worked out from the new origin, 200, though the hand still gave 100 in the same
    // frame.
    Run(rig, f[1]);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"(200, 10, 0)"});
    // At a later time the hand is posed again and follows the move to x = 200.
    level.time += 50;
    Run(rig, f[0]);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"(200, 15, 0) (-0, 90, 0)"});

    EXPECT_EQ(Run(rig, f[2]),
              One("tag 'tag_missing' does not exist in model 'rig' (or any attached submodels)"));
    // Without a "tag_eye" the shoot-at position is the centroid, without an error.
    EXPECT_EQ(Run(rig, f[3]), None());
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"(200, 0, 0)"});
}

// Links an entity to a tag, then checks a missing tag and a cycle, each with its own message.
TEST_F(GScrAttachTest, LinksToAParentTagNameTheMissingTag)
{
    gentity_s* rig = Ent(ET_GENERAL, "rig");
    gentity_s* child = Ent(ET_GENERAL, "stub", {15, 0, 0});
    // Both entities call linkto in this test, the child first and the rig at the end, so both
    // carry the flag.
    child->flags |= FL_LINKTO_ALLOWED;
    rig->flags |= FL_LINKTO_ALLOWED;
    // The entity number becomes part of the script text, so the entities have to exist before the
    // statements are compiled.
    const std::string rigRef = "entity(" + std::to_string(rig->s.number) + ")";
    const std::string childRef = "entity(" + std::to_string(child->s.number) + ")";
    const std::vector<int> f = LoadStatements({
        "self linkto(" + rigRef + ", \"TAG_Hand\")",
        "self linkto(" + rigRef + ", \"tag_missing\", (0, 0, 0))",
        "self linkto(" + childRef + ", \"tag_origin\", (1, 2, 3))",
    });
    EXPECT_EQ(Run(child, f[0]), None()) << PrintHistory();
    // The lines below read through tagInfo, so a null has to end the test here.
    ASSERT_NE(child->tagInfo, nullptr);
    EXPECT_EQ(child->tagInfo->parent, rig);
    EXPECT_STREQ(SL_ConvertToString(child->tagInfo->name, SV), "tag_hand");
    EXPECT_EQ(Run(child, f[1]),
              One("failed to link entity since tag 'tag_missing' does not exist in parent model 'rig'"));
    EXPECT_EQ(child->tagInfo, nullptr); // a refused link leaves the entity unlinked
    // The rig cannot hang on its own child: a cycle, for which there is no better word.
    EXPECT_EQ(Run(child, f[0]), None());
    EXPECT_EQ(Run(rig, f[2]), One("failed to link entity"));
}
} // namespace
