// The effect compiler and the sample disc's effects: what a source compiles to, the sources it refuses,
// and the effects the disc's zones carry for the yard's weapons and impacts.
#include "tools/fx_compiler.h"

#include "bgame/bg_weapons_def.h"
#include "core/surface_types.h"
#include "database/database.h"
#include "database/xasset.h"
#include "support/fastfile_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
// Materials, models and effects that exist, for the compiler's finders.
Material g_materials[2];
// Only an address to compare with. It points at a Material, so it must never be read as a model.
XModel* const g_model = reinterpret_cast<XModel*>(&g_materials[1]);
FxEffectDef g_smoke;

// Gives the compiler a tiny world: two materials, one model, one sound and one effect. Other names
// make the finders return null or false, which the error cases rely on to have their names
// refused.
FxCompileOptions TestOptions()
{
    FxCompileOptions options;
    options.findMaterial = [](const char* name) -> Material*
    {
        if (!strcmp(name, "flash"))
            return &g_materials[0];
        if (!strcmp(name, "smoke"))
            return &g_materials[1];
        return nullptr;
    };
    options.findModel = [](const char* name) { return !strcmp(name, "shell") ? g_model : nullptr; };
    // Answers yes or no instead of returning a record, since a sound visual is stored as its name.
    options.findSound = [](const char* name) { return !strcmp(name, "bang"); };
    options.findEffect = [](const char* name) -> const FxEffectDef*
    { return !strcmp(name, "fx/smoke") ? &g_smoke : nullptr; };
    return options;
}

// Returns the error as file, line and message, or an empty text if the source compiles. A source
// wrongly accepted therefore fails the comparison in the caller.
std::string CompileError(const std::string& source)
{
    try
    {
        FxCompiler_Compile("test.efx", source, "fx/test", TestOptions());
    }
    catch (const FxCompileError& e)
    {
        // The message whole: what() ends at a 0 byte the source put in it.
        EXPECT_EQ(std::string(e.what()),
                  ("test.efx:" + std::to_string(e.Line()) + ": " + e.Message()).c_str());
        // Put together from the parts and not taken from what(), so that a 0 byte inside the
        // message survives into the comparison.
        return "test.efx:" + std::to_string(e.Line()) + ": " + e.Message();
    }
    return "";
}
} // namespace

// The groups are stored looping, one-shot, emission whatever the source's order; each element's visuals
// take the union member its type reads, inline for one and an array for more; an element's velocity
// graph gets its total deltas; what is not given has the values that play as nothing special.
TEST(FxCompilerTest, AnEffectCompilesToItsStoredOrderAndUnions)
{
    // The elements are written as sound, runner, sprite, model and stored as sprite, runner,
    // model, sound. The groups are reordered, while the two one-shot elements keep the order they
    // have in the source.
    const std::string source = "priority 7\n"
                               "loopingLife 3000\n"
                               "flags lighting\n"
                               "emission sound { visual bang }\n"
                               "oneshot runner { visual fx/smoke count 2 1 }\n"
                               "looping sprite_billboard {\n"
                               "  interval 50 loops 4\n"
                               "  flags block_sight|run_effect|0x100\n"
                               "  visual flash visual smoke\n"
                               "  vel 0 0 2  0 0 0  1 0 0  0 0 0\n"
                               "  vel 0 0 4  0 0 2  1 0 0  0 0 0\n"
                               "  vel 0 0 0  0 0 0  3 0 0  0 0 0\n"
                               "}\n"
                               "oneshot model { visual shell emit fx/smoke emitDist 8 0 }\n";
    // c holds the compiled definition and must stay alive as long as def is read.
    std::unique_ptr<FxCompiled> c = FxCompiler_Compile("test.efx", source, "fx/test", TestOptions());
    const FxEffectDef* def = c->def;
    EXPECT_STREQ(def->name, "fx/test");
    EXPECT_EQ(def->efPriority, 7);
    EXPECT_EQ(def->msecLoopingLife, 3000);
    EXPECT_EQ(def->flags, FX_DEF_SAMPLE_LIGHTING);
    // The counts are checked fatally because the lines below index elemDefs by them: 1 looping, 2
    // one-shot and 1 emission element give indices 0 to 3.
    ASSERT_EQ(def->elemDefCountLooping, 1);
    ASSERT_EQ(def->elemDefCountOneShot, 2);
    ASSERT_EQ(def->elemDefCountEmission, 1);

    const FxElemDef& sprite = def->elemDefs[0];
    EXPECT_EQ(sprite.elemType, FX_ELEM_TYPE_SPRITE_BILLBOARD);
    // Flags may mix names and numbers: block_sight and run_effect are given by name, and the 0x100
    // beside them adds the collision bit.
    EXPECT_EQ(sprite.flags, FX_ELEM_BLOCK_SIGHT | FX_ELEM_RUN_RELATIVE_TO_EFFECT | FX_ELEM_USE_COLLISION);
    EXPECT_EQ(sprite.spawn.looping.intervalMsec, 50);
    EXPECT_EQ(sprite.spawn.looping.count, 4);
    ASSERT_EQ(sprite.visualCount, 2);
    // The array keeps the order of the visual words in the source, flash before smoke.
    EXPECT_EQ(sprite.visuals.array[0].material, &g_materials[0]);
    EXPECT_EQ(sprite.visuals.array[1].material, &g_materials[1]);
    // Three samples, two intervals: each total delta adds the mean of its interval's end velocities.
    ASSERT_EQ(sprite.velIntervalCount, 2);
    EXPECT_EQ(sprite.velSamples[0].local.totalDelta.base[2], 0.0f);
    // The upward speeds are 2, 4 and 0. The first interval adds (2 + 4) / 2 = 3 and the second (4
    // + 0) / 2 = 2, which gives 3 here and 5 at the last sample.
    EXPECT_EQ(sprite.velSamples[1].local.totalDelta.base[2], 3.0f);
    EXPECT_EQ(sprite.velSamples[2].local.totalDelta.base[2], 5.0f);
    // The amplitudes are summed in the same way: 0, 2 and 0 give 1 + 1 = 2.
    EXPECT_EQ(sprite.velSamples[2].local.totalDelta.amplitude[2], 2.0f);
    // The third group of three numbers in a vel line is the world velocity. Its x values 1, 1 and
    // 3 give 1 + 2 = 3.
    EXPECT_EQ(sprite.velSamples[2].world.totalDelta.base[0], 3.0f);
    // No visual-state sample given: one of zeros.
    EXPECT_EQ(sprite.visStateIntervalCount, 0);
    // The pointer must be set even with no intervals, because one sample is always there to be
    // read; the loader refuses a light whose samples are null.
    ASSERT_NE(sprite.visSamples, nullptr);
    EXPECT_EQ(sprite.visSamples[0].base.size[0], 0.0f);
    // The source gives the sprite neither an atlas nor a life, so these are the defaults: one
    // frame and 1000 ms.
    EXPECT_EQ(sprite.atlas.entryCount, 1);
    EXPECT_EQ(sprite.lifeSpanMsec.base, 1000);

    const FxElemDef& runner = def->elemDefs[1];
    EXPECT_EQ(runner.elemType, FX_ELEM_TYPE_RUNNER);
    ASSERT_EQ(runner.visualCount, 1);
    EXPECT_EQ(runner.visuals.instance.effectDef.handle, &g_smoke);
    // The two numbers after count are the base and the amplitude, not a lowest and a highest
    // count.
    EXPECT_EQ(runner.spawn.oneShot.count.base, 2);
    EXPECT_EQ(runner.spawn.oneShot.count.amplitude, 1);

    const FxElemDef& model = def->elemDefs[2];
    EXPECT_EQ(model.visuals.instance.model, g_model);
    EXPECT_EQ(model.effectEmitted.handle, &g_smoke);
    // Only emit was given, so the other effect references stay null.
    EXPECT_EQ(model.effectOnDeath.handle, nullptr);
    // The model has no count in the source, and a one-shot element then spawns one.
    EXPECT_EQ(model.spawn.oneShot.count.base, 1);

    // Written first in the source but stored last, since its group comes last.
    EXPECT_STREQ(def->elemDefs[3].visuals.instance.soundName, "bang");
    // The stored size: the four records, their samples, the sprite's visual array and the texts.
    EXPECT_EQ(def->totalSize, 36 + 4 * 256 + (3 + 1 + 1 + 1) * 96 + 4 * 48 + 2 * 4 + 8 + 2 * 9 + 5);
}

// Trails carry their shape; decals their mark pairs.
TEST(FxCompilerTest, TrailsAndDecalsCarryTheirOwnRecords)
{
    // Neither the vertices nor the indices have a count in the source; vertCount and indCount come
    // from how many are written.
    const std::string source = "looping trail { interval 100 visual smoke\n"
                               "  trail { scroll 500 repeat 64 split 12 vertex 0 1 0 1 0 vertex 0 -1 0 -1 1\n"
                               "          indices 0 1 } }\n"
                               "oneshot decal { mark flash smoke mark smoke smoke }\n";
    std::unique_ptr<FxCompiled> c = FxCompiler_Compile("test.efx", source, "fx/trail", TestOptions());
    const FxTrailDef* trail = c->def->elemDefs[0].trailDef;
    ASSERT_NE(trail, nullptr);
    EXPECT_EQ(trail->scrollTimeMsec, 500);
    EXPECT_EQ(trail->repeatDist, 64);
    EXPECT_EQ(trail->splitDist, 12);
    ASSERT_EQ(trail->vertCount, 2);
    // Of a vertex's five numbers the first two are the position and the last is the texture
    // coordinate, so 0 -1 0 -1 1 has pos[1] = -1 and texCoord = 1.
    EXPECT_EQ(trail->verts[1].pos[1], -1.0f);
    EXPECT_EQ(trail->verts[1].texCoord, 1.0f);
    ASSERT_EQ(trail->indCount, 2);
    EXPECT_EQ(trail->inds[1], 1);
    const FxElemDef& decal = c->def->elemDefs[1];
    // Counts pairs, not materials: two marks name four materials and give a visualCount of 2.
    ASSERT_EQ(decal.visualCount, 2);
    // The first mark is flash and smoke, the second smoke twice. Looking at the first half of one
    // pair and the second half of the other checks that the pairs are not mixed up.
    EXPECT_EQ(decal.visuals.markArray[0].materials[0], &g_materials[0]);
    EXPECT_EQ(decal.visuals.markArray[1].materials[1], &g_materials[1]);
}

// What the runtime would trust is refused where the source says it, with the line.
TEST(FxCompilerTest, ASourceTheRuntimeCouldNotTrustIsRefusedWithItsLine)
{
    // A bad value is reported on its own line, but a fault of the element as a whole on the line
    // where the element opens, as the emission spacing case with its newline shows. Several cases
    // pass a limit only by a sum: a count of 1000 and 100 makes 1100 against 1024, and a spacing
    // of 4 with a variance of -4 can come down to 0.
    const struct
    {
        // A plain C string, which cannot carry a 0 byte; the two sources that need one are checked
        // separately after the loop.
        const char* source;
        const char* error;
    } cases[] = {
        {"oneshot laser { }", "test.efx:1: unknown element type 'laser'"},
        {"\nlooping sprite_billboard { visual flash }",
         "test.efx:2: a looping element needs an interval above 0 ms"},
        {"looping sprite_billboard {\n interval 0 }",
         "test.efx:2: a looping element's interval must be above 0 ms"},
        {"oneshot tail { interval 10 }",
         "test.efx:1: interval is for looping elements (count for the others)"},
        {"looping trail { interval 10 }", "test.efx:1: a trail element needs a trail"},
        {"looping trail { interval 10 trail {\n split 0 } }",
         "test.efx:2: a trail's split distance must be above 0"},
        {"looping trail { interval 10 trail { split 4 vertex 0 0 0 0 0\n indices 0 1 } }",
         "test.efx:2: index 1 names no vertex of 1"},
        {"oneshot sprite_oriented { trail { split 4 } }", "test.efx:1: only a trail element has a trail"},
        {"oneshot model {\n emit fx/smoke emitDist 4 0 emitDistVariance -4 0 }",
         "test.efx:1: an element that emits needs an emission spacing above 0"},
        {"oneshot model { emit fx/smoke emitDist 8 -8 }",
         "test.efx:1: an element that emits needs an emission spacing above 0"},
        {"oneshot model { emit fx/smoke emitDist 0 0 emitDistVariance 8 0 }",
         "test.efx:1: an element that emits needs an emission spacing above 0"},
        {"oneshot tail { flags velocity_world vel 0 0 0 0 0 0 0 0 1 0 0 0 }",
         "test.efx:1: an element with a velocity graph needs at least two velocity samples"},
        {"oneshot cloud { gravity inf 0 }", "test.efx:1: 'inf' is not a finite number (gravity)"},
        {"oneshot cloud { wind nan }", "test.efx:1: 'nan' is not a finite number (wind)"},
        {"oneshot cloud { vis 256 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 }",
         "test.efx:1: vis is 256, outside 0 to 255"},
        {"oneshot cloud { atlas 0 0 0 0 8 8 1 }",
         "test.efx:1: an atlas has at most 15 column and row index bits together"},
        {"oneshot cloud { atlas 0 0 0 0 2 1 9 }", "test.efx:1: an atlas of 8 frames holds 1 to 8 entries"},
        {"oneshot cloud { atlas 0 0 0 0 0 0 0 }", "test.efx:1: an atlas of 1 frames holds 1 to 1 entries"},
        {"oneshot cloud { count -1 0 }", "test.efx:1: count is -1, outside 0 to 1024"},
        {"oneshot cloud { count 1000 100 }", "test.efx:1: count spawns at most 1024 elements"},
        {"oneshot cloud { life 268435456 1 }", "test.efx:1: life reaches past 268435456 ms"},
        {"oneshot cloud { delay -268435456 -1 }", "test.efx:1: delay reaches past 268435456 ms"},
        {"oneshot cloud { visual nothing }", "test.efx:1: no material 'nothing'"},
        {"oneshot model { visual nothing }", "test.efx:1: no model 'nothing'"},
        {"oneshot sound { visual quiet }", "test.efx:1: no alias list 'quiet'"},
        {"oneshot runner { visual fx/other }", "test.efx:1: no effect 'fx/other' (visual)"},
        {"oneshot sprite_billboard { onDeath fx/other }", "test.efx:1: no effect 'fx/other' (onDeath)"},
        {"oneshot omni_light { visual flash }", "test.efx:1: a light shows no visual"},
        {"oneshot decal { visual flash }", "test.efx:1: a decal's visuals are mark pairs"},
        {"oneshot line { flags collide|glow }", "test.efx:1: unknown element flag 'glow'"},
        {"oneshot line { speed 4 }", "test.efx:1: unknown element key 'speed'"},
        {"priority 256", "test.efx:1: priority is 256, outside 0 to 255"},
        {"oneshot line {\n life 100 0", "test.efx:2: the source ends where the element's '}' should be"},
    };
    // The failing source is printed, as the table gives its rows no other name.
    for (const auto& c : cases)
        EXPECT_EQ(CompileError(c.source), c.error) << c.source;
    // A 0 byte is a character of the word it is in, never an end of the text.
    EXPECT_EQ(CompileError(std::string("oneshot cloud { wind 5\0x }", 26)),
              std::string("test.efx:1: '5\0x' is not a number (wind)", 40));
    // The lengths are given because a string built from the literal alone would end at the 0 byte.
    // The source is 19 characters and the message 35, each counting that byte. Here it stands
    // alone between spaces, so it is read as a key.
    EXPECT_EQ(CompileError(std::string("oneshot cloud { \0 }", 19)),
              std::string("test.efx:1: unknown element key '\0'", 35));
}

// ---- the sample disc's effects ------------------------------------------------------------------------

namespace
{
// Loads the sample disc's zones from their files afresh for each test, so the checks are about the
// real assets and not about records made in code.
class FxDiscTest : public DatabaseTest
{
  protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // The zones go into the same database, so the lookups below find an asset by name
        // whichever of the three holds it.
        for (const char* zone : {"code_post_gfx", "common", "sample_yard"})
        {
            // Binary mode matters: on platforms that translate line ends, text mode would change
            // the file's bytes.
            std::ifstream in(std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/" + zone + ".ff", std::ios::binary);
            // The extra parentheses around the first iterator keep this from being parsed as the
            // declaration of a function.
            const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                             std::istreambuf_iterator<char>());
            // A file that cannot be opened reads as no bytes, so this also catches a missing zone
            // and names it. A fatal failure in SetUp keeps the test body from running.
            ASSERT_FALSE(bytes.empty()) << zone;
            // The files are complete fastfiles already, so they are loaded as read, without the
            // wrapping that content made in memory needs.
            FF_LoadZoneBytes(bytes, zone);
        }
    }

    static const FxEffectDef* Effect(const char* name)
    {
        return DB_FindXAssetHeader(ASSET_TYPE_FX, name, false, 0).fx;
    }

    // Reads the weapon member of the header, which goes with the asset type asked for.
    static const WeaponDef* Weapon(const char* name)
    {
        return DB_FindXAssetHeader(ASSET_TYPE_WEAPON, name, false, 0).weapon;
    }
};

// Lets an effect that is not set show up in a failed comparison as "(none)" instead of being read
// through a null pointer.
const char* NameOf(const FxEffectDef* def)
{
    return def ? def->name : "(none)";
}

// Turns a surface name into the index used for an impact table row. The type is kept in the high
// bits of the surface flags, so shifting them down gives the index.
int SurfaceType(const char* name)
{
    // Entries without a name are passed over first, because strcmp must not be given a null
    // pointer.
    for (const infoParm_t& p : infoParms)
        if (p.name && !strcmp(p.name, name))
            return p.surfaceFlags >> SURF_TYPE_SHIFT;
    return -1;
}
} // namespace

// The always-loaded zone carries the effect a missing name falls back to; the yard's weapons name their
// flashes and cases, as their holder sees them and as others do.
TEST_F(FxDiscTest, TheYardsWeaponsNameTheirEffects)
{
    // Checked before the rest because the comparison with the fallback below reads its elements.
    const FxEffectDef* missing = Effect("misc/missing_fx");
    ASSERT_NE(missing, nullptr);
    EXPECT_GT(missing->elemDefCountOneShot, 0);
    // A name no zone holds plays the fallback's elements.
    const FxEffectDef* fallback = DB_FindXAssetHeader(ASSET_TYPE_FX, "fx/no_such_effect", true, -1).fx;
    ASSERT_NE(fallback, nullptr);
    // The same array, not merely an equal one: the fallback under a new name shares the elements
    // of misc/missing_fx.
    EXPECT_EQ(fallback->elemDefs, missing->elemDefs);

    const struct
    {
        const char* weapon;
        // A pointer to a member, so that one loop can check a different field of WeaponDef in each
        // row.
        const FxEffectDef* WeaponDef::*field;
        const char* effect;
    } cases[] = {
        {"sample_carbine", &WeaponDef::viewFlashEffect, "weapons/carbine_flash_view"},
        {"sample_carbine", &WeaponDef::worldFlashEffect, "weapons/carbine_flash_world"},
        {"sample_carbine", &WeaponDef::viewShellEjectEffect, "weapons/rifle_shell_view"},
        {"sample_carbine", &WeaponDef::worldShellEjectEffect, "weapons/rifle_shell_world"},
        {"sample_pistol", &WeaponDef::viewFlashEffect, "weapons/pistol_flash_view"},
        {"sample_pistol", &WeaponDef::worldFlashEffect, "weapons/pistol_flash_world"},
        {"sample_pistol", &WeaponDef::viewShellEjectEffect, "weapons/pistol_shell_view"},
        {"sample_pistol", &WeaponDef::worldShellEjectEffect, "weapons/pistol_shell_world"},
        {"sample_turret", &WeaponDef::viewFlashEffect, "weapons/turret_flash_view"},
        {"sample_turret", &WeaponDef::worldFlashEffect, "weapons/turret_flash_world"},
        {"sample_turret", &WeaponDef::worldShellEjectEffect, "weapons/rifle_shell_world"},
        {"sample_rifle", &WeaponDef::worldFlashEffect, "weapons/carbine_flash_world"},
        {"sample_rifle", &WeaponDef::worldShellEjectEffect, "weapons/rifle_shell_world"},
        {"sample_frag", &WeaponDef::projExplosionEffect, "explosions/grenade_exp"},
    };
    for (const auto& c : cases)
    {
        const WeaponDef* weapon = Weapon(c.weapon);
        ASSERT_NE(weapon, nullptr) << c.weapon;
        const FxEffectDef* effect = weapon->*c.field;
        // The name is compared first because it makes a readable failure; the next check then asks
        // for more.
        EXPECT_STREQ(NameOf(effect), c.effect) << c.weapon;
        // The weapon must point at the very definition a lookup by name gives, not at another
        // record that has the same name.
        EXPECT_EQ(effect, Effect(c.effect)) << c.weapon;
    }
    // The view flashes follow the muzzle (they run in the effect's current frame); the world ones stay.
    EXPECT_EQ(Weapon("sample_carbine")->viewFlashEffect->elemDefs[0].flags & FX_ELEM_RUN_MASK,
              FX_ELEM_RUN_RELATIVE_TO_EFFECT);
    // The mask leaves only the run bits, so other flags set on the element do not disturb the
    // comparison.
    EXPECT_EQ(Weapon("sample_carbine")->worldFlashEffect->elemDefs[0].flags & FX_ELEM_RUN_MASK,
              FX_ELEM_RUN_WORLD);
}

// The bullets' impacts by surface in the table the client game looks up by the empty name: every bullet
// kind on the surfaces the yard has; kinds that are not bullets have none.
TEST_F(FxDiscTest, TheImpactTableNamesTheBulletsImpactsBySurface)
{
    const FxImpactTable* table = DB_FindXAssetHeader(ASSET_TYPE_IMPACT_FX, "", false, 0).impactFx;
    // Both the table and its array of rows are checked, since the loops below index through them.
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->table, nullptr);
    // Surfaces may share an effect: asphalt uses the concrete one and grass the dirt one.
    const struct
    {
        const char* surface;
        const char* effect;
    } cases[] = {
        {"concrete", "impacts/bullet_concrete"}, {"wood", "impacts/bullet_wood"},
        {"dirt", "impacts/bullet_dirt"},         {"metal", "impacts/bullet_metal"},
        {"glass", "impacts/bullet_glass"},       {"water", "impacts/bullet_splash"},
        {"asphalt", "impacts/bullet_concrete"},  {"grass", "impacts/bullet_dirt"},
    };
    // The rows of the table that belong to bullets. Of the remaining kinds, 9 and 10 are looked at
    // after the loop and must be empty.
    for (int kind : {0, 1, 2, 3, 4, 7, 8})
    {
        for (const auto& c : cases)
            EXPECT_STREQ(NameOf(table->table[kind].nonflesh[SurfaceType(c.surface)]), c.effect)
                << "kind " << kind << " on " << c.surface;
        // Goes through the whole flesh array, so a single variant left unset or set differently
        // fails.
        for (const FxEffectDef* variant : table->table[kind].flesh)
            EXPECT_STREQ(NameOf(variant), "impacts/bullet_flesh") << "kind " << kind;
    }
    // One surface entry of kind 9 and one flesh entry of kind 10 stand as samples for both arrays
    // of a row.
    EXPECT_EQ(table->table[9].nonflesh[SurfaceType("concrete")], nullptr);
    EXPECT_EQ(table->table[10].flesh[0], nullptr);
}

// The grenade's explosion throws debris that leaves puffs along its path, and starts, through a runner,
// the smoke cloud that blocks sight for a long while.
TEST_F(FxDiscTest, TheGrenadesSmokeBlocksSightAndItsDebrisEmits)
{
    const FxEffectDef* explosion = Weapon("sample_frag")->projExplosionEffect;
    ASSERT_NE(explosion, nullptr);
    const FxEffectDef* smoke = nullptr;
    const FxElemDef* debris = nullptr;
    // Looping and one-shot elements come first in the array, so stopping at the sum of their
    // counts leaves out the emission definitions.
    for (int i = 0; i < explosion->elemDefCountLooping + explosion->elemDefCountOneShot; ++i)
    {
        const FxElemDef& e = explosion->elemDefs[i];
        // With exactly one visual the effect is in the element itself. With more, the same place
        // would hold a pointer to an array, so the count is tested before the handle is read.
        if (e.elemType == FX_ELEM_TYPE_RUNNER && e.visualCount == 1)
            smoke = e.visuals.instance.effectDef.handle;
        // Recognised by what it does, not by its type or index, so the explosion's elements can be
        // reordered without changing this test.
        if (e.effectEmitted.handle)
            debris = &e;
    }
    // The pointer is still null if the loop met no such runner, and the lines below read through
    // it.
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(smoke, Effect("explosions/grenade_smoke"));
    // Makes sure there is an element before elemDefs[0] is read.
    ASSERT_GT(smoke->elemDefCountOneShot, 0);
    const FxElemDef& cloud = smoke->elemDefs[0];
    EXPECT_EQ(cloud.elemType, FX_ELEM_TYPE_CLOUD);
    EXPECT_TRUE(cloud.flags & FX_ELEM_BLOCK_SIGHT);
    // The smoke must last at least 10000 ms, ten seconds, leaving aside whatever its amplitude
    // adds.
    EXPECT_GE(cloud.lifeSpanMsec.base, 10000);
    ASSERT_NE(debris, nullptr);
    EXPECT_EQ(debris->effectEmitted.handle, Effect("explosions/grenade_debris_puff"));
    // The loader and the compiler both refuse an emission spacing of 0 for an element that emits,
    // so the debris needs a distance above it.
    EXPECT_GT(debris->emitDist.base, 0.0f);
}
