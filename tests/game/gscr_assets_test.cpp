// Asset queries of level scripts: a weapon's models, an animation's length, frames and notetracks, and
// the local player's key bindings.
#include "g_script_fixture.h"
#include "support/server_running.h"

#include "anim/xanim.h"
#include "anim/xmodel.h"
#include "bgame/bg_weapons_def.h"
#include "core/common.h"
#include "core/dvar.h"
#include "database/database.h"
#include "game_script/scr_const.h"
#include "tools/xanim_encoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Sets up two weapons and a small animation tree in memory, then asks the script builtins about
// them and compares what the scripts record with what the console prints. SetUp places the weapons
// in the global weapon table, AddAnimations loads the clips and the tree file, and Values compiles
// one script function per expression and runs them in turn. AddAnimations has to come before
// Values, because the script text that Values builds names the tree "t". The weapon table, its
// last index and the script constants are globals, so TearDown puts them back.
class GScrAssetsTest : public GameScriptTest
{
  protected:
    void SetUp() override
    {
        GameScriptTest::SetUp();
        GScr_LoadConsts();
        for (int i = 0; i < 3; ++i)
        {
            world_[i].name = worldNames_[i];
            gun_[i].name = gunNames_[i];
        }
        clip_.name = "clip_rifle";
        rifle_.szInternalName = "rifle";
        rifle_.worldModel[0] = &world_[0];
        rifle_.worldModel[1] = &world_[1];
        rifle_.worldModel[3] = &world_[2]; // index 2 is missing
        rifle_.gunXModel[0] = &gun_[0];
        rifle_.gunXModel[1] = &gun_[1];
        rifle_.worldClipModel = &clip_;
        pistol_.szInternalName = "pistol";
        pistol_.worldModel[0] = &world_[0];
        bg_weaponDefs[1] = &rifle_;
        bg_weaponDefs[2] = &pistol_;
        // The index is global and later tests read it too, so the old value is kept here for
        // TearDown.
        savedLastWeapon_ = bg_lastParsedWeaponIndex;
        bg_lastParsedWeaponIndex = 2;
    }

    void TearDown() override
    {
        bg_lastParsedWeaponIndex = savedLastWeapon_;
        // The table points at members of this fixture, which die with it, so both entries must be
        // cleared.
        bg_weaponDefs[1] = bg_weaponDefs[2] = nullptr;
        scr_const = {};
        GameScriptTest::TearDown();
    }

    // Runs each expression through "record" in a function of its own; the logged value of each (the
    // empty text for none) and the console's text of each.
    void Values(const std::vector<std::string>& expressions, std::vector<std::string>* values,
                std::vector<std::string>* printed)
    {
        // The directive makes "%walk" and "%mix" resolve in every function below it. It also makes
        // the file depend on the tree, so even a test that asks about weapons alone calls
        // AddAnimations first.
        std::string text = "#using_animtree(\"t\");\n";
        std::vector<std::string> names;
        for (size_t i = 0; i < expressions.size(); ++i)
        {
            names.push_back("f" + std::to_string(i));
            // For the expression getanimlength(%walk) at index 0 the line reads: f0() {
            // record(getanimlength(%walk)); }
            text += names.back() + "() { record(" + expressions[i] + "); }\n";
        }
        const std::vector<int> f = LoadLevel(text, names);
        for (int handle : f)
        {
            // Log and console are cleared before each run, so that a value or an error belongs to
            // this expression and not to an earlier one.
            Scr_TestLog().clear();
            ClearPrintHistory();
            RunOn(&g_entities[0], handle);
            // An expression that records the empty string and one that records nothing both give
            // "" here; the console text is what tells them apart.
            values->push_back(Scr_TestLog().empty() ? "" : Scr_TestLog()[0]);
            printed->push_back(PrintHistory());
        }
    }

    // The tree "t": a primitive "walk" of 11 frames at 10 a second with three notetracks, and a blend
    // node "mix" over a primitive "idle".
    void AddAnimations()
    {
        ServerRunning_Set(true);
        XAnimEncode({}, 1, &void_);
        void_.parts.name = "void";
        XAnimEncode({}, 11, &walk_);
        walk_.parts.name = "walk";
        // 11 frames at 10 a second give the length of 1.1 seconds that the length test expects.
        walk_.parts.framerate = 10;
        // The first member of each entry is an index into the zone's scriptStrings, the second a
        // time as a fraction of the clip: "footstep" at 0.25 and 0.75, "end" at 0.5.
        notify_[0] = {0, 0.25f};
        notify_[1] = {1, 0.5f};
        notify_[2] = {0, 0.75f};
        walk_.parts.notify = notify_;
        walk_.parts.notifyCount = 3;
        XAnimEncode({}, 2, &idle_);
        idle_.parts.name = "idle";
        idle_.parts.framerate = 30;
        FFZone zone;
        // The order matters, since the notetracks refer to these strings by position: 0 is
        // "footstep" and 1 is "end".
        zone.scriptStrings = {"footstep", "end"};
        zone.assets = {{ASSET_TYPE_XANIMPARTS, {.parts = &void_.parts}},
                       {ASSET_TYPE_XANIMPARTS, {.parts = &walk_.parts}},
                       {ASSET_TYPE_XANIMPARTS, {.parts = &idle_.parts}}};
        FF_LoadZoneBytes(FF_WriteZone(zone), "anims", 1);
        // Loading the zone leaves its assets queued; they are linked here under the write lock,
        // before a script that names them is compiled.
        DB_TakeWriteLock();
        DB_LinkQueuedEntries();
        DB_ReleaseWriteLock();
        // A name followed by braces is a blend node with the names inside as its children, so
        // "mix" has no clip of its own while "walk" and "idle" are clips.
        AddFiles({{"animtrees/t.atr", "walk\nmix\n{\n\tidle\n}\n"}});
    }

    // The empty braces zero every slot, so a model that SetUp does not assign is null. The tests
    // rely on this for the gaps in the model arrays.
    WeaponDef rifle_{}, pistol_{};
    XModel world_[3]{}, gun_[3]{}, clip_{};
    const char* worldNames_[3] = {"w_rifle", "w_rifle_scoped", "w_rifle_silenced"};
    const char* gunNames_[3] = {"v_rifle", "v_rifle_scoped", "v_rifle_silenced"};
    unsigned int savedLastWeapon_ = 0;
    XAnimEncoded void_, walk_, idle_;
    XAnimNotifyInfo notify_[3]{};
};

// Checks which model a weapon name, an index and the gun flag select. Unknown weapons must be
// reported on the console, while "none" and the empty name give an empty result in silence.
TEST_F(GScrAssetsTest, WeaponModelsByIndexWithUnknownNamesReported)
{
    AddAnimations();
    struct Case
    {
        const char* expression;
        const char* value;
        const char* print; // null: nothing on the console
    };
    // An index that is out of range or has no world model falls back to 0: 2, 20 and -1 all give
    // "w_rifle". The fallback is settled on the world models before the gun flag is looked at, so
    // index 2 with the flag gives gun model 0, "v_rifle". Index 3 has a world model and is kept,
    // and as its gun slot is null the answer is empty.
    const Case cases[] = {
        {"getweaponmodel(\"rifle\")", "w_rifle", nullptr},
        {"getweaponmodel(\"RIFLE\", 1)", "w_rifle_scoped", nullptr},
        {"getweaponmodel(\"rifle\", 3)", "w_rifle_silenced", nullptr},
        {"getweaponmodel(\"rifle\", 2)", "w_rifle", nullptr},
        {"getweaponmodel(\"rifle\", 20)", "w_rifle", nullptr},
        {"getweaponmodel(\"rifle\", -1)", "w_rifle", nullptr},
        {"getweaponmodel(\"rifle\", 1, 1)", "v_rifle_scoped", nullptr},
        {"getweaponmodel(\"rifle\", 1, 0)", "w_rifle_scoped", nullptr},
        {"getweaponmodel(\"rifle\", 2, 1)", "v_rifle", nullptr}, // the world model decides
        {"getweaponmodel(\"rifle\", 3, 1)", "", nullptr},        // no gun model there
        {"getweaponmodel(\"none\")", "", nullptr},
        {"getweaponmodel(\"NONE\")", "", nullptr},
        {"getweaponmodel(\"\")", "", nullptr},
        {"getweaponmodel(\"bazooka\")", "", "unknown weapon 'bazooka' in getWeaponModel\n"},
        {"getweaponclipmodel(\"rifle\")", "clip_rifle", nullptr},
        {"getweaponclipmodel(\"pistol\")", "", nullptr},
        {"getweaponclipmodel(\"none\")", "", nullptr},
        {"getweaponclipmodel(\"bazooka\")", "", "unknown weapon 'bazooka' in getWeaponClipModel\n"},
    };
    std::vector<std::string> expressions, values, printed;
    for (const Case& c : cases)
        expressions.push_back(c.expression);
    Values(expressions, &values, &printed);
    // The loop below indexes both lists by the same number, so a difference in size has to stop
    // the test.
    ASSERT_EQ(values.size(), std::size(cases));
    for (size_t i = 0; i < values.size(); ++i)
    {
        EXPECT_EQ(values[i], cases[i].value) << cases[i].expression;
        // The check works both ways: a report must appear where one is expected and must be absent
        // everywhere else.
        EXPECT_EQ(printed[i].find("unknown weapon") != std::string::npos, cases[i].print != nullptr)
            << cases[i].expression << printed[i];
        if (cases[i].print)
        {
            EXPECT_NE(printed[i].find(cases[i].print), std::string::npos) << printed[i];
        }
    }
}

// Asks for length, frame count and notetracks of the clip "walk" and of the blend node "mix".
TEST_F(GScrAssetsTest, AnimationLengthsFramesAndNotetracks)
{
    AddAnimations();
    struct Case
    {
        const char* expression;
        const char* value;
        const char* error; // the start of the runtime error, null for none
    };
    // The blend node makes the length and frame queries fail with a runtime error, yet asking it
    // for a notetrack simply answers 0. A notetrack name that the clip lacks gives 0 or an empty
    // array, not an error.
    const Case cases[] = {
        {"getanimlength(%walk)", "1.1", nullptr},
        {"getanimframecount(%walk)", "11", nullptr},
        {"getanimlength(%mix)", "", "non-primitive animation has no concept of length"},
        {"getanimframecount(%mix)", "", "non-primitive animation has no concept of length"},
        {"animhasnotetrack(%walk, \"footstep\")", "1", nullptr},
        {"animhasnotetrack(%walk, \"land\")", "0", nullptr},
        {"animhasnotetrack(%mix, \"footstep\")", "0", nullptr},
        {"getnotetracktimes(%walk, \"footstep\").size", "2", nullptr},
        {"getnotetracktimes(%walk, \"footstep\")[0]", "0.25", nullptr},
        {"getnotetracktimes(%walk, \"footstep\")[1]", "0.75", nullptr},
        {"getnotetracktimes(%walk, \"end\")[0]", "0.5", nullptr},
        {"getnotetracktimes(%walk, \"land\").size", "0", nullptr},
    };
    std::vector<std::string> expressions, values, printed;
    for (const Case& c : cases)
        expressions.push_back(c.expression);
    Values(expressions, &values, &printed);
    ASSERT_EQ(values.size(), std::size(cases));
    for (size_t i = 0; i < values.size(); ++i)
    {
        // A case that ends in an error is judged by its console text alone; its value is not
        // compared.
        if (!cases[i].error)
        {
            EXPECT_EQ(values[i], cases[i].value) << cases[i].expression << printed[i];
        }
        EXPECT_EQ(printed[i].find("script runtime error") != std::string::npos, cases[i].error != nullptr)
            << cases[i].expression << printed[i];
        if (cases[i].error)
        {
            EXPECT_NE(printed[i].find(cases[i].error), std::string::npos) << printed[i];
        }
    }
}

// Checks the shape of the key binding array when nothing is bound, and the error of the deprecated
// brush model query.
TEST_F(GScrAssetsTest, KeyBindingsOfTheLocalPlayerAndTheDeprecatedCentre)
{
    AddAnimations();
    std::vector<std::string> values, printed;
    // The array has three entries, "key1", "key2" and "count", which is why its size is 3 although
    // the count is 0. The deprecated call stands last because the loop below treats the last entry
    // apart.
    Values({"getkeybinding(\"+attack\")[\"key1\"]", "getkeybinding(\"+attack\")[\"key2\"]",
            "getkeybinding(\"+attack\")[\"count\"]", "getkeybinding(\"+attack\").size",
            "getcommandfromkey(\"MOUSE1\")", "getbrushmodelcenter(1)"},
           &values, &printed);
    // An unbound command names the localized "KEY_UNBOUND" reference.
    EXPECT_EQ(values, (std::vector<std::string>{"KEY_UNBOUND", "", "0", "3", "", "undefined"}));
    // The bound i + 1 leaves out the last expression, which is the one expected to raise an error.
    for (size_t i = 0; i + 1 < printed.size(); ++i)
        EXPECT_EQ(printed[i].find("script runtime error"), std::string::npos) << printed[i];
    EXPECT_NE(printed.back().find("Depricated - use GetOrigin.\n"), std::string::npos) << printed.back();
}
} // namespace
