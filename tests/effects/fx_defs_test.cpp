// Queries over a whole effect definition: which need bolt updates, affect gameplay (through references
// and runners however deep, and through references that lead back to where they started) or hold the spot
// light, and the names the questionable-effects setting refuses.
#include "effects/fx_test_defs.h"

#include "cgame/cg_dvars.h"
#include "core/dvar.h"
#include "effects/fx_system.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// Builds small effect definitions in code and asks the effects system about them, without loading
// a zone. The first test fills up to three definitions for a row, lays them out with Def() and
// compares the answers for the first one with the row's Answers. The second test leaves the
// definitions without elements, because there the name alone decides, and runs its names with the
// setting off and then on. Its fixture has to register that setting before the test body changes
// it.
struct Answers
{
    // Rows give the three answers in this order, so {false, true, false} means an effect that
    // affects gameplay and nothing else.
    bool needsBoltUpdate;
    bool affectsGameplay;
    bool isSpotLight;
};

// One definition to build and what the queries must say about it. The answers concern the first
// definition only; the other two matter through the references to them.
struct DefCase
{
    const char* what;
    // Fills the definition under test; others lend it effects to name.
    std::function<void(TestEffectDef& def, TestEffectDef& other, TestEffectDef& third)> build;
    Answers answers;
};

TEST(FxDefsTest, WholeDefinitionQueriesLookAtTheGroupsTheyShould)
{
    // Rows that differ in one respect show which groups a query reads: a trail counts for bolt
    // updates when it loops but not among the emission definitions, while a sight blocker counts
    // there as well.
    const DefCase cases[] = {
        {"no element definitions",
         [](TestEffectDef&, TestEffectDef&, TestEffectDef&) {},
         {false, false, false}},
        {"a trail among the emission definitions only",
         [](TestEffectDef& d, TestEffectDef&, TestEffectDef&) { d.AddEmission(FX_ELEM_TYPE_TRAIL); },
         {false, false, false}},
        {"a looping trail",
         [](TestEffectDef& d, TestEffectDef&, TestEffectDef&) { d.AddLooping(FX_ELEM_TYPE_TRAIL); },
         {true, false, false}},
        {"a one-shot sprite moving with the effect",
         [](TestEffectDef& d, TestEffectDef&, TestEffectDef&)
         { d.AddOneShot(FX_ELEM_TYPE_SPRITE_BILLBOARD).flags = FX_ELEM_RUN_RELATIVE_TO_EFFECT; },
         {true, false, false}},
        {"sprites moving in the spawn frame and along the offset",
         [](TestEffectDef& d, TestEffectDef&, TestEffectDef&)
         {
             // Both groups that matter for bolt updates have an element with a run flag here, but
             // neither flag is the one relative to the effect, so the answer stays false.
             d.AddOneShot(FX_ELEM_TYPE_SPRITE_BILLBOARD).flags = FX_ELEM_RUN_RELATIVE_TO_SPAWN;
             d.AddLooping(FX_ELEM_TYPE_SPRITE_BILLBOARD).flags = FX_ELEM_RUN_RELATIVE_TO_OFFSET;
         },
         {false, false, false}},
        {"an emitted element that moves with its effect",
         [](TestEffectDef& d, TestEffectDef&, TestEffectDef&)
         { d.AddEmission(FX_ELEM_TYPE_LINE).flags = FX_ELEM_RUN_RELATIVE_TO_EFFECT; },
         {false, false, false}},
        {"a spot light among the emission definitions",
         [](TestEffectDef& d, TestEffectDef&, TestEffectDef&)
         {
             d.AddOneShot(FX_ELEM_TYPE_OMNI_LIGHT);
             // The spot light is neither the first element nor in the first group, so a query that
             // stopped at the omni light or left out the emission definitions would miss it.
             d.AddEmission(FX_ELEM_TYPE_SPOT_LIGHT);
         },
         {false, false, true}},
        {"an emission element blocking sight",
         [](TestEffectDef& d, TestEffectDef&, TestEffectDef&)
         { d.AddEmission(FX_ELEM_TYPE_SPRITE_BILLBOARD).flags = FX_ELEM_BLOCK_SIGHT; },
         {false, true, false}},
        {"an element dying into smoke that blocks sight",
         [](TestEffectDef& d, TestEffectDef& smoke, TestEffectDef&)
         {
             smoke.AddOneShot(FX_ELEM_TYPE_SPRITE_BILLBOARD).flags = FX_ELEM_BLOCK_SIGHT;
             // The element has no blocking flag of its own, so the answer can only come through
             // the reference to the smoke.
             d.AddOneShot(FX_ELEM_TYPE_TAIL).effectOnDeath.handle = smoke.Def();
         },
         {false, true, false}},
        {"an element emitting an effect whose impacts block sight",
         [](TestEffectDef& d, TestEffectDef& spark, TestEffectDef& smoke)
         {
             smoke.AddOneShot(FX_ELEM_TYPE_CLOUD).flags = FX_ELEM_BLOCK_SIGHT;
             spark.AddOneShot(FX_ELEM_TYPE_LINE).effectOnImpact.handle = smoke.Def();
             // The blocker is two references away: the sprite emits the spark, and the spark's
             // impact starts the smoke. The two links are of different kinds, and both have to be
             // followed.
             d.AddLooping(FX_ELEM_TYPE_SPRITE_BILLBOARD).effectEmitted.handle = spark.Def();
         },
         {false, true, false}},
        {"a runner of a runner whose second effect has a blocker among its emission definitions",
         [](TestEffectDef& d, TestEffectDef& middle, TestEffectDef& smoke)
         {
             // A plain element comes first and the blocker is in the emission group, so the search
             // has to go through the named effect's later groups too.
             smoke.AddOneShot(FX_ELEM_TYPE_SPRITE_BILLBOARD);
             smoke.AddEmission(FX_ELEM_TYPE_SPRITE_BILLBOARD).flags = FX_ELEM_BLOCK_SIGHT;
             // Static because the element keeps only a pointer to the array, and the queries read
             // it after this function has returned.
             static FxElemVisuals choice[2];
             // The first choice is the runner's own effect, so the search meets a loop before it
             // reaches the smoke in the second choice and has to carry on past it.
             choice[0].effectDef.handle = middle.Def();
             choice[1].effectDef.handle = smoke.Def();
             FxElemDef& inner = middle.AddOneShot(FX_ELEM_TYPE_RUNNER);
             // A count of 2 makes visuals.array the member to read; the outer runner has a count
             // of 1 and keeps its effect in visuals.instance.
             inner.visualCount = 2;
             inner.visuals.array = choice;
             FxElemDef& outer = d.AddOneShot(FX_ELEM_TYPE_RUNNER);
             outer.visualCount = 1;
             outer.visuals.instance.effectDef.handle = middle.Def();
         },
         {false, true, false}},
        {"a runner of nothing that blocks sight",
         [](TestEffectDef& d, TestEffectDef& plain, TestEffectDef&)
         {
             // The named effect has an element, but not one that blocks sight, so being a runner
             // does not by itself affect gameplay.
             plain.AddOneShot(FX_ELEM_TYPE_SPRITE_BILLBOARD);
             FxElemDef& runner = d.AddLooping(FX_ELEM_TYPE_RUNNER);
             runner.visualCount = 1;
             runner.visuals.instance.effectDef.handle = plain.Def();
         },
         {false, false, false}},
        // A definition can reach itself through names (a zone's effect naming its own name).
        {"an element dying into its own effect",
         [](TestEffectDef& d, TestEffectDef&, TestEffectDef&)
         { d.AddOneShot(FX_ELEM_TYPE_SPRITE_BILLBOARD).effectOnDeath.handle = d.Def(); },
         {false, false, false}},
        {"two effects naming each other, the second blocking sight after its reference",
         [](TestEffectDef& d, TestEffectDef& other, TestEffectDef&)
         {
             // The search goes from the runner to this effect and back to the one it began with.
             // Meeting that one again must end only this branch, or the blocker in the next
             // element would be missed.
             other.AddOneShot(FX_ELEM_TYPE_LINE).effectOnImpact.handle = d.Def();
             other.AddOneShot(FX_ELEM_TYPE_CLOUD).flags = FX_ELEM_BLOCK_SIGHT;
             FxElemDef& runner = d.AddOneShot(FX_ELEM_TYPE_RUNNER);
             runner.visualCount = 1;
             runner.visuals.instance.effectDef.handle = other.Def();
         },
         {false, true, false}},
        {"a runner running itself",
         [](TestEffectDef& d, TestEffectDef&, TestEffectDef&)
         {
             FxElemDef& runner = d.AddLooping(FX_ELEM_TYPE_RUNNER);
             runner.visualCount = 1;
             // The only reference leads straight back, so the search must both come to an end and
             // answer false.
             runner.visuals.instance.effectDef.handle = d.Def();
         },
         {false, false, false}},
    };
    for (const DefCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // New for every row, so elements added by one row do not show up in the next.
        TestEffectDef def("fx/test"), other("fx/other"), third("fx/third");
        c.build(def, other, third);
        // Def() lays the element array out again; the definition's own address stays.
        other.Def();
        third.Def();
        // Laid out after build has added the elements. The references made in build stay good
        // because they hold the definitions' addresses.
        const FxEffectDef* d = def.Def();
        EXPECT_EQ(FX_NeedsBoltUpdate(d), c.answers.needsBoltUpdate);
        EXPECT_EQ(FX_EffectAffectsGameplay(d), c.answers.affectsGameplay);
        EXPECT_EQ(FX_IsSpotLightEffect(nullptr, d), c.answers.isSpotLight);
    }
}

class FxQuestionableTest : public EngineTest
{
  protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Registered as off. The test changes the setting through this pointer, so it has to be
        // set before the body runs.
        wii_disableQuestionableFx = Dvar_RegisterBool("wii_disableQuestionableFx", false, 0, "");
    }
};

TEST_F(FxQuestionableTest, TheSettingRefusesNamesHoldingAQuestionableWordAndNothingWhenOff)
{
    struct NameCase
    {
        const char* name;
        // The answer with the setting on; with it off the expected answer is false for the same
        // name.
        bool refusedWhenOn;
    };
    // The words may sit inside longer ones, as in tray and godray. A capital letter, as in Dust,
    // or underscores between the letters, as in r_a_y, keep a name from being refused.
    const NameCase names[] = {
        {"impacts/fx_dust_concrete", true}, {"weapon/fx_spray_paint", true},
        {"props/fx_tray_smoke", true},      {"env/fx_mist_low", true},
        {"env/fx_godray_window", true},     {"env/fx_sandstorm", true},
        {"env/fx_waterfall", true},         {"impacts/fx_Dust_wood", false},
        {"muzzle/fx_pistol", false},        {"env/fx_r_a_y", false},
    };
    for (bool on : {false, true})
    {
        Dvar_SetBool(wii_disableQuestionableFx, on);
        for (const NameCase& n : names)
        {
            SCOPED_TRACE(n.name);
            // No elements are added, so the name is the one thing the answer can depend on.
            TestEffectDef def(n.name);
            EXPECT_EQ(DisableQuestionableFX(def.Def()), on && n.refusedWhenOn);
        }
    }
}
} // namespace
