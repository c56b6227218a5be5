// Drawing what every element kind shares: when an element is drawn and at which time, its visual state
// from the definition's samples (colour, lighting, rotation, size, alpha), the distance fade, culling
// against the camera, and the clouds, models and lights it hands the renderer's scene.
#include "fx_spawn_fixture.h"
#include "fx_test_defs.h"

#include "anim/xmodel.h"
#include "core/dvar.h"
#include "database/xasset.h"
#include "effects/fx_draw.h"
#include "core/kx_glue.h"
#include "database/xasset.h"
#include "game_physics/phys_geom.h"
#include "game_physics/phys_object.h"
#include "game_physics/phys_world.h"
#include "render/r_backend_data.h"
#include "render/r_dpvs.h"
#include "render/r_dvars.h"
#include "render/r_scene.h"
#include "render_back/rb_inputs.h"
#include "support/test_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace
{
// One sample whose random end points coincide. At the seeds these tests draw at (0 and 21) the blend of
// the two gives the end point back exactly; at some others it rounds a hair below it.
FxElemVisStateSample Sample(uint8_t rgba, float size, float scale = 1.0f)
{
    // Zero-initialising leaves the amplitudes of size, scale and rotation at 0, so they add no
    // random part. Colour differs: its amplitude is the second end point of a blend, not an
    // addition, so it must equal the base or the colour would vary with the seed.
    FxElemVisStateSample s{};
    for (int i = 0; i < 4; ++i)
        s.base.color[i] = s.amplitude.color[i] = rgba;
    s.base.size[0] = s.base.size[1] = size;
    s.base.scale = scale;
    return s;
}

// Draws hand-built elements against a real test world and scene. A test adds its definitions,
// makes the effect, links elements onto it, then passes a fresh draw state to FX_DrawElement or
// runs a whole pass, and reads the result from the global scene or frontEndDataOut. The effect
// system itself (system_) comes from the base fixture.
class FxDrawTest : public FxSpawnFixture
{
  protected:
    void SetUp() override
    {
        // The base goes first because the helpers and tests below work on its system_. The
        // renderer's dvars are registered before the world and scene are built.
        FxSpawnFixture::SetUp();
        R_RegisterDvars();
        world_.emplace();
        scene_.emplace(true);
        // This is the address of an int, good for a non-null visual that can be compared but not
        // read as a material. A test whose cloud the renderer accepts has to set a real Material
        // instead.
        visual_ = reinterpret_cast<Material*>(&visualStandIn_);
    }
    void TearDown() override
    {
        // Torn down in the reverse order of SetUp: the scene before the world, and both before the
        // base fixture.
        scene_.reset();
        world_.reset();
        FxSpawnFixture::TearDown();
    }

    // An element definition of one visual, running in world space, with these samples.
    FxElemDef& AddElemDef(int elemType, std::vector<FxElemVisStateSample> samples)
    {
        // Tests hold the returned reference while they add further definitions, so AddOneShot must
        // not move those it has already handed out.
        FxElemDef& elemDef = def_.AddOneShot(elemType);
        // Appending to a deque leaves the existing vectors in place, so the data() pointers given
        // to earlier definitions stay valid.
        samples_.push_back(std::move(samples));
        elemDef.visSamples = samples_.back().data();
        // Intervals lie between samples: three samples make two, one sample makes none. At least
        // one sample is needed, since an empty list would wrap round to 255 intervals.
        elemDef.visStateIntervalCount = (uint8_t)(samples_.back().size() - 1);
        // With a count of 1 the visual sits in the union itself; a higher count makes
        // visuals.array the member in use, as the visual choice test sets it up.
        elemDef.visualCount = 1;
        elemDef.visuals.instance.material = visual_;
        return elemDef;
    }

    // Effect slot 0, live and updated, holding the definitions added so far.
    FxEffect* MakeEffect()
    {
        // Call this after AddElemDef, and before MakeElem, which pushes onto the list heads that
        // are set here.
        FxEffect* effect = &system_->effects[0];
        *effect = {};
        effect->def = def_.Def();
        effect->status = 1;
        // The identity rotation, with w stored last. The zeroed quaternion would not be a rotation
        // at all.
        effect->frameAtSpawn.quat[3] = effect->frameNow.quat[3] = 1.0f;
        for (uint16_t& head : effect->firstElemHandle)
            head = FX_HANDLE_NONE;
        // The sorted and trail lists are marked empty in the same way, so that a walk over them
        // ends at once.
        effect->firstSortedElemHandle = effect->firstTrailHandle = FX_HANDLE_NONE;
        system_->allEffectHandles[0] = FX_EffectToHandle(system_, effect);
        // Effects from firstActiveEffect up to firstNewEffect have been updated, and those from
        // there up to firstFreeEffect are new. With 0, 1 and 1, slot 0 counts as updated and no
        // effect is new.
        system_->firstActiveEffect = 0;
        system_->firstNewEffect = system_->firstFreeEffect = 1;
        return effect;
    }

    // Pool slot 'slot' as an element of definition defIndex, pushed on the effect's list (so that the list
    // runs in the reverse order of the calls).
    FxElem* MakeElem(FxEffect* effect, int slot, int defIndex, int msecBegin, float x, int list = 1)
    {
        FxElem* elem = &system_->elems[slot].item;
        *elem = {};
        elem->defIndex = (uint8_t)defIndex;
        // 255 stands for an element that does not come to rest, so its axes follow the plain
        // elapsed time unless a test lowers it.
        elem->atRestFraction = 255;
        elem->msecBegin = msecBegin;
        elem->origin[0] = x;
        elem->prevElemHandleInEffect = FX_HANDLE_NONE;
        // The list is linked forwards alone: the former head keeps FX_HANDLE_NONE as its previous
        // handle. That is enough for drawing, but not for code that unlinks elements.
        elem->nextElemHandleInEffect = effect->firstElemHandle[list];
        effect->firstElemHandle[list] = FX_ElemToHandle(system_, elem);
        return elem;
    }

    // The draw state as a pass prepares it for one effect. FX_DrawElement fills in the rest,
    // including elem and camera, so an elem that is still null afterwards shows that the element
    // was skipped.
    FxDrawState Walk(FxEffect* effect, int msecDraw, bool reflected = false)
    {
        FxDrawState draw{};
        draw.system = system_;
        draw.effect = effect;
        draw.msecDraw = msecDraw;
        FX_GetNullReflection(draw.reflect);
        // Switching this on leaves the null offset 0 and scale 1 in place, so a reflected walk
        // tests the flag without mirroring any height.
        draw.reflect.enabled = reflected;
        return draw;
    }

    // The visual state of a definition at a normalised time, for the given seed and life.
    FxElemVisualState Evaluate(const FxElemDef& elemDef, float normTime, float msecLifeSpan = 1000.0f,
                               const FxEffect* effect = nullptr, int seed = 0)
    {
        // Setup chooses the sample pair and has to run before both evaluations, which read pre. It
        // also leaves the distance fade at its full 255, so alpha from here is the sample's alpha
        // times 255 >> 8. Without an effect given, slot 0 supplies the lighting.
        FxElemPreVisualState pre;
        FX_SetupVisualState(&elemDef, effect ? effect : &system_->effects[0], seed, normTime, &pre);
        FxElemVisualState vis{};
        FX_EvaluateSize(&pre, &vis);
        FX_EvaluateVisualState(&pre, msecLifeSpan, &vis);
        return vis;
    }

    // A camera at the origin with these planes (unit normal and distance, inside where dot - d > 0).
    void SetPlanes(std::vector<std::vector<float>> planes)
    {
        // Each row needs four values, the normal and then the distance: {1, 0, 0, 1} keeps x > 1
        // and {-1, 0, 0, -1000} keeps x < 1000. Clearing the camera first also puts its origin
        // back at zero.
        system_->camera = {};
        system_->camera.isValid = 1;
        system_->camera.frustumPlaneCount = (unsigned int)planes.size();
        for (size_t i = 0; i < planes.size(); ++i)
            for (int k = 0; k < 4; ++k)
                system_->camera.frustum[i][k] = planes[i][k];
    }

    TestEffectDef def_;
    std::deque<std::vector<FxElemVisStateSample>> samples_;
    // Optional, so that both are built in SetUp after the base fixture is ready and destroyed in
    // TearDown before it goes.
    std::optional<TestWorld> world_;
    std::optional<TestScene> scene_;
    int visualStandIn_ = 0;
    Material* visual_ = nullptr;
};

// ---- when and at which time an element is drawn -------------------------------------------------------

TEST_F(FxDrawTest, AnElementIsDrawnFromItsBeginAndPastItsLifeShowsItsLastSampleAlone)
{
    // Samples at 0, 0.5 and 1 of the life; the array is exactly three long, so a read past the last sample
    // is caught.
    AddElemDef(FX_ELEM_TYPE_OMNI_LIGHT, {Sample(255, 10.0f), Sample(255, 20.0f), Sample(255, 30.0f)});
    // The one-shot lives 1000 ms, and the element begins at 500, so a draw time of 750 is a
    // quarter of its life.
    FxEffect* effect = MakeEffect();
    FxElem* elem = MakeElem(effect, 0, 0, 500, 64.0f);
    const FxElemDef* elemDef = &effect->def->elemDefs[0];

    // Two intervals over the life put time t at 2t on the sample scale. At 0.25 that is 0.5,
    // halfway from 10 to 20, hence 15; at 0.999 it is 1.998, hence 20 + 0.998 * 10 = 29.98 from
    // sample 1. Once the life is over, elapsed time is held just under 1000 while the normalised
    // time reaches 1.
    const struct
    {
        int msecDraw;
        bool drawn;
        float elapsed, normTime, size;
        int sample;
    } cases[] = {
        {499, false, 0, 0, 0, 0},
        {500, true, 0.0f, 0.0f, 10.0f, 0},
        {750, true, 250.0f, 0.25f, 15.0f, 0},
        {1499, true, 999.0f, 0.999f, 29.98f, 1},
        {1500, true, 999.99f, 1.0f, 30.0f, 2}, // a life of 1000 ms has ended
        {9000, true, 999.99f, 1.0f, 30.0f, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.msecDraw);
        // Clearing the scene sets the light count back to 0, so each case can expect exactly one
        // light or none.
        R_ClearScene(0);
        FxDrawState draw = Walk(effect, c.msecDraw);
        FX_DrawElement(system_, elemDef, elem, &draw);
        if (!c.drawn)
        {
            EXPECT_EQ(draw.elem, nullptr);
            EXPECT_EQ(scene->addedLightCount, 0);
            continue;
        }
        EXPECT_EQ(draw.elem, elem);
        EXPECT_EQ(draw.msecLifeSpan, 1000.0f);
        EXPECT_FLOAT_EQ(draw.msecElapsed, c.elapsed);
        EXPECT_FLOAT_EQ(draw.normTimeUpdateEnd, c.normTime);
        // Compared by address, because equal samples would hide a wrong index. At the end of life
        // this has to be the last sample itself, which has no successor to blend with.
        EXPECT_EQ(draw.preVisState.refState, &elemDef->visSamples[c.sample]);
        EXPECT_FLOAT_EQ(draw.visState.size[0], c.size);
        EXPECT_EQ(draw.posWorld[0], 64.0f);
        EXPECT_EQ(draw.camera, &system_->camera);
        ASSERT_EQ(scene->addedLightCount, 1);
        EXPECT_FLOAT_EQ(scene->addedLight[0].radius, c.size);
        EXPECT_EQ(scene->addedLight[0].origin[0], 64.0f);
    }
    // The seed depends on the spawn time. A different msecBegin gives another seed, at which the
    // colour blend in Sample may round below its end point.
    EXPECT_EQ(FX_ElemRandomSeed(effect->randomSeed, 500, 0), 21); // the seed the cases ran at
}

TEST_F(FxDrawTest, NoVisualsOrAReflectionPassWithoutTheFlagDrawsNothing)
{
    // Three definitions that differ in one respect each: 0 is plain, 1 carries the reflection flag
    // and 2 has no visual. The index doubles as element slot and definition index.
    AddElemDef(FX_ELEM_TYPE_OMNI_LIGHT, {Sample(255, 10.0f)});
    FxElemDef& reflected = AddElemDef(FX_ELEM_TYPE_OMNI_LIGHT, {Sample(255, 10.0f)});
    reflected.flags = FX_ELEM_DRAW_IN_REFLECTION;
    FxElemDef& hidden = AddElemDef(FX_ELEM_TYPE_OMNI_LIGHT, {Sample(255, 10.0f)});
    hidden.visualCount = 0;
    FxEffect* effect = MakeEffect();
    FxElem* elems[3];
    for (int i = 0; i < 3; ++i)
        elems[i] = MakeElem(effect, i, i, 0, 0.0f);

    // The flag adds the reflection pass without taking away the normal one, so definition 1 is
    // drawn in both. Definition 2 has nothing to show even in the normal pass.
    const struct
    {
        int defIndex;
        bool reflection;
        bool drawn;
    } cases[] = {
        {0, false, true}, {0, true, false}, {1, false, true}, {1, true, true}, {2, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.defIndex << " " << c.reflection);
        R_ClearScene(0);
        FxDrawState draw = Walk(effect, 100, c.reflection);
        FX_DrawElement(system_, &effect->def->elemDefs[c.defIndex], elems[c.defIndex], &draw);
        EXPECT_EQ(scene->addedLightCount, c.drawn ? 1 : 0);
    }

    // The null reflection maps z to 0 + 1 * z, which is z itself. The region below changes
    // although only enabled is altered, so it does not hang on the offset or the scale.
    FxReflectParams reflect;
    FX_GetNullReflection(reflect);
    EXPECT_FALSE(reflect.enabled);
    EXPECT_EQ(reflect.zAdd, 0.0f);
    EXPECT_EQ(reflect.zScale, 1.0f);
    EXPECT_EQ(FX_RegionForReflect(reflect), 12u);
    reflect.enabled = true;
    EXPECT_EQ(FX_RegionForReflect(reflect), 15u);
}

// ---- visual state -------------------------------------------------------------------------------------

TEST_F(FxDrawTest, ADefinitionWithoutIntervalsUsesItsOnlySample)
{
    // With one sample there is no next one to read, even at normalised time 1. A blend factor of 0
    // on sample 0 keeps the lookup inside the array.
    FxElemDef& elemDef = AddElemDef(FX_ELEM_TYPE_OMNI_LIGHT, {Sample(200, 7.0f)});
    for (float normTime : {0.0f, 0.5f, 1.0f})
    {
        SCOPED_TRACE(normTime);
        FxElemPreVisualState pre;
        FX_SetupVisualState(&elemDef, &system_->effects[0], 3, normTime, &pre);
        EXPECT_EQ(pre.refState, &elemDef.visSamples[0]);
        EXPECT_EQ(pre.sampleLerp, 0.0f);
        // Setup starts from no fade. The camera distance enters separately, through
        // FX_EvaluateDistanceFade.
        EXPECT_EQ(pre.distanceFade, 255u);
        const FxElemVisualState vis = Evaluate(elemDef, normTime);
        EXPECT_EQ(vis.size[0], 7.0f);
        EXPECT_EQ(vis.color[0], 200);
    }
}

TEST_F(FxDrawTest, ColourTruncatesSightAlphaRoundsAndTheFadeShiftTurnsFullAlphaTo254)
{
    FxElemDef& elemDef = AddElemDef(FX_ELEM_TYPE_OMNI_LIGHT, {Sample(100, 10.0f), Sample(101, 30.0f)});
    // Lowering just the second sample's height separates the two sizes: halfway, the width is 20
    // and the height (10 + 0) / 2 = 5.
    elemDef.visSamples[1].base.size[1] = elemDef.visSamples[1].amplitude.size[1] = 0.0f;

    // Halfway: every channel is 100.5.
    FxElemPreVisualState pre;
    FX_SetupVisualState(&elemDef, &system_->effects[0], 0, 0.5f, &pre);
    EXPECT_EQ(pre.sampleLerp, 0.5f);
    FxElemVisualState vis{};
    // Sight alpha and drawn alpha share color[3], so it has to be checked before
    // FX_EvaluateVisualState overwrites it: 100.5 rounds to 101 here and becomes 99 there.
    FX_EvaluateVisAlpha(&pre, &vis);
    EXPECT_EQ(vis.color[3], 101);
    FX_EvaluateSize(&pre, &vis);
    EXPECT_EQ(vis.size[0], 20.0f);
    EXPECT_EQ(vis.size[1], 20.0f); // without a separate height the second size is the first
    FX_EvaluateVisualState(&pre, 1000.0f, &vis);
    EXPECT_EQ(vis.color[0], 100);
    EXPECT_EQ(vis.color[2], 100);
    EXPECT_EQ(vis.color[3], 99); // 100 * 255 >> 8

    // With a separate height the second size comes from its own samples.
    elemDef.flags = FX_ELEM_NONUNIFORM_SCALE;
    // The same pre serves again although the flag was set after its setup, so the flag is read
    // from the definition at evaluation time.
    FX_EvaluateSize(&pre, &vis);
    EXPECT_EQ(vis.size[0], 20.0f);
    EXPECT_EQ(vis.size[1], 5.0f);

    // Alpha is multiplied by a fade of at most 255 and shifted by 8, so it tops out at 255 * 255
    // >> 8 = 254. Colour takes no part in the fade and keeps its 255.
    FxElemDef& opaque = AddElemDef(FX_ELEM_TYPE_OMNI_LIGHT, {Sample(255, 1.0f)});
    EXPECT_EQ(Evaluate(opaque, 0.0f).color[3], 254);
    EXPECT_EQ(Evaluate(opaque, 0.0f).color[0], 255);

    // Between two end points the random value chooses: a sample from 0 to 255 gives 255 r, truncated, for
    // colour, and rounds for sight.
    FxElemDef& ranged = AddElemDef(FX_ELEM_TYPE_OMNI_LIGHT, {Sample(0, 1.0f)});
    // The base stays 0 and the amplitude becomes 255, so the blend comes to 255 r and shows the
    // random value directly.
    for (uint8_t& c : ranged.visSamples[0].amplitude.color)
        c = 255;
    // 478 is the last seed of the 479 that the visual choice test runs through. The random offset
    // is added to the seed, so the table has to reach past the seeds themselves.
    for (int seed : {0, 100, 478})
    {
        SCOPED_TRACE(seed);
        const float r = fx_randomTable[seed + FX_RAND_COLOR];
        const FxElemVisualState v = Evaluate(ranged, 0.0f, 1000.0f, nullptr, seed);
        EXPECT_EQ(v.color[0], (int)(r * 255.0f));
        FX_SetupVisualState(&ranged, &system_->effects[0], seed, 0.0f, &pre);
        FX_EvaluateVisAlpha(&pre, &vis);
        EXPECT_EQ(vis.color[3], (int)std::floor(0.5f + r * 255.0f));
    }
}

TEST_F(FxDrawTest, LightingAtTheEffectModulatesRedGreenAndBlueButNotAlpha)
{
    // Red from bits 0 to 4, green 6 to 10, blue 11 to 15; bit 5 is not read.
    const auto pack = [](unsigned r, unsigned g, unsigned b, bool bit5 = false)
    { return (uint16_t)(r | (bit5 ? 0x20u : 0u) | (g << 6) | (b << 11)); };
    // The expected values follow from a factor 1 - f + f * 2c / 31, where f is lightingFrac / 255
    // and c the 5-bit channel. For c = 16 at full fraction, 100 * 32 / 31 = 103.2 gives 103; for c
    // = 15 it is 96.8, giving 96. At fraction 128, f is 0.502, so white gives 150 and black 49.
    const struct
    {
        const char* what;
        uint8_t lightingFrac;
        uint8_t color;
        uint16_t packed;
        uint8_t out[3];
    } cases[] = {
        {"white doubles", 255, 100, pack(31, 31, 31), {200, 200, 200}},
        {"doubled saturates", 255, 200, pack(31, 31, 31), {255, 255, 255}},
        {"black blackens", 255, 100, pack(0, 0, 0), {0, 0, 0}},
        {"channels apart, bit 5 ignored", 255, 100, pack(31, 0, 16, true), {200, 0, 103}},
        {"about half leaves it", 255, 100, pack(16, 15, 16), {103, 96, 103}},
        {"half the fraction", 128, 100, pack(31, 0, 31), {150, 49, 150}},
        {"no fraction, no lighting", 0, 100, pack(0, 0, 0), {100, 100, 100}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // This frees the samples that earlier cases' definitions point to, so from here on just
        // the newest definition may be evaluated.
        samples_.clear();
        FxElemDef& elemDef = AddElemDef(FX_ELEM_TYPE_OMNI_LIGHT, {Sample(c.color, 1.0f)});
        elemDef.lightingFrac = c.lightingFrac;
        // An effect outside the pool will do, because the evaluation gets it by pointer and takes
        // no handle to it.
        FxEffect effect{};
        effect.packedLighting = c.packed;
        const FxElemVisualState vis = Evaluate(elemDef, 0.0f, 1000.0f, &effect);
        EXPECT_EQ(vis.color[0], c.out[0]);
        EXPECT_EQ(vis.color[1], c.out[1]);
        EXPECT_EQ(vis.color[2], c.out[2]);
        // Alpha goes through the fade shift alone: 100 gives 99 and 200 gives 199, whatever the
        // lighting.
        EXPECT_EQ(vis.color[3], (c.color * 255) >> 8);
    }
}

TEST_F(FxDrawTest, RotationIsTheIntegralOfTheRateInterpolatedBetweenSamples)
{
    // Three samples span two intervals, so sample 1 sits at normalised time 0.5. The samples'
    // rotation totals are per millisecond and get multiplied by the life, while the initial
    // rotation is added unscaled.
    FxElemDef& elemDef =
        AddElemDef(FX_ELEM_TYPE_SPRITE_BILLBOARD, {Sample(255, 1.0f), Sample(255, 1.0f), Sample(255, 1.0f)});
    elemDef.initialRotation = {0.5f, 0.0f};
    elemDef.visSamples[1].base.rotationTotal = 1.0f;
    elemDef.visSamples[1].base.rotationDelta = 0.0f;
    elemDef.visSamples[2].base.rotationDelta = 2.0f;
    // Three quarters of the life is halfway from sample 1 to sample 2, s = 0.5:
    // T = 1 + 0 * (s - s^2 / 2) + 2 * s^2 / 2 = 1.25.
    EXPECT_EQ(Evaluate(elemDef, 0.75f, 1000.0f).rotationTotal, 0.5f + 1.25f * 1000.0f);
    // At the sample itself only its total counts.
    EXPECT_EQ(Evaluate(elemDef, 0.5f, 1000.0f).rotationTotal, 0.5f + 1.0f * 1000.0f);

    // The rate of the current sample alone integrates as s - s^2 / 2.
    elemDef.visSamples[1].base.rotationDelta = 2.0f;
    // At s = 0.5 the weight s - s^2 / 2 is 0.375, so the total is 1 + 2 * 0.375 = 1.75, and over
    // 100 ms the rotation is 0.5 + 175 = 175.5.
    elemDef.visSamples[2].base.rotationDelta = 0.0f;
    EXPECT_EQ(Evaluate(elemDef, 0.75f, 100.0f).rotationTotal, 0.5f + (1.0f + 2.0f * 0.375f) * 100.0f);

    // The random value scales each amplitude: initial rotation at offset 24, the samples at 25.
    elemDef.initialRotation = {0.0f, 1.0f};
    // Read below at time 0.5, where the blend factor is 0, so that neither the rates nor sample 2
    // contribute and the random part of the total stands alone.
    elemDef.visSamples[1].amplitude.rotationTotal = 1.0f;
    elemDef.visSamples[1].base.rotationDelta = 0.0f;
    const int seed = 40;
    const float initial = fx_randomTable[seed + FX_RAND_INITIAL_ROTATION];
    const float total = 1.0f + fx_randomTable[seed + FX_RAND_ROTATION_DELTA];
    EXPECT_FLOAT_EQ(Evaluate(elemDef, 0.5f, 10.0f, nullptr, seed).rotationTotal, initial + total * 10.0f);
}

// ---- distance fade ------------------------------------------------------------------------------------

TEST_F(FxDrawTest, TheDistanceFadeFadesInAsTheCameraApproachesAndOutAsItComesTooClose)
{
    // A range fades between base and base + amplitude, and an amplitude of 0 switches it off.
    // Fading in over {100, 50} gives (150 - 125) / 50 = 0.5, or 127.5 rounded to 128, at 125 and
    // 0.2 * 255 = 51 at 140. Fading out runs the other way: 0.8 * 255 = 204 at 140.
    FxElemDef& elemDef = AddElemDef(FX_ELEM_TYPE_OMNI_LIGHT, {Sample(255, 1.0f)});
    const struct
    {
        FxFloatRange fadeIn, fadeOut;
        float distance;
        unsigned int fade;
    } cases[] = {
        {{100, 0}, {100, 0}, 125.0f, 255}, // no fade at all
        {{100, 50}, {0, 0}, 0.0f, 255},    // at the camera itself
        {{100, 50}, {0, 0}, 90.0f, 255},
        {{100, 50}, {0, 0}, 125.0f, 128},
        {{100, 50}, {0, 0}, 140.0f, 51},
        {{100, 50}, {0, 0}, 150.0f, 0},
        {{100, 50}, {0, 0}, 400.0f, 0},
        {{0, 0}, {100, 50}, 0.0f, 0},
        {{0, 0}, {100, 50}, 90.0f, 0},
        // The distance is the refined reciprocal root times the square: 125 comes out a hair short, which
        // puts the fade-out just under a half.
        {{0, 0}, {100, 50}, 125.0f, 127},
        {{0, 0}, {100, 50}, 140.0f, 204},
        {{0, 0}, {100, 50}, 150.0f, 255},
        {{0, 0}, {100, 50}, 400.0f, 255},
        {{200, 100}, {100, 50}, 125.0f, 127}, // the smaller factor wins
        {{200, 100}, {100, 50}, 250.0f, 128},
    };
    // Moves the camera off the world origin, so that a distance measured from the origin instead
    // of from the camera would give other results.
    system_->camera.origin[0] = 10.0f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.fadeIn.amplitude << " " << c.fadeOut.amplitude << " " << c.distance);
        elemDef.fadeInRange = c.fadeIn;
        elemDef.fadeOutRange = c.fadeOut;
        // Along a diagonal of whole numbers (3, 4, 5), so that the distance is a true length.
        const float pos[3] = {10.0f + c.distance / 5.0f * 3.0f, c.distance / 5.0f * 4.0f, 0.0f};
        EXPECT_EQ(FX_EvaluateDistanceFade(&elemDef, &system_->camera, pos), c.fade);
    }
}

TEST_F(FxDrawTest, TheFadeScalesAlphaAndASightBlockerRegistersFadedAlpha)
{
    // The fade-in range below ends at 150, so an element at 125 is half faded, with a factor of
    // 128.
    FxElemDef& elemDef = AddElemDef(FX_ELEM_TYPE_OMNI_LIGHT, {Sample(255, 8.0f)});
    elemDef.flags = FX_ELEM_BLOCK_SIGHT;
    elemDef.fadeInRange = {100.0f, 50.0f};
    FxEffect* effect = MakeEffect();
    FxElem* elem = MakeElem(effect, 0, 0, 0, 125.0f);
    FxDrawState draw = Walk(effect, 10);
    // Counted relative to what the write buffer already holds, and the new blocker is then looked
    // for at that index.
    const int before = system_->visStateBufferWrite->blockerCount;
    FX_DrawElement(system_, &elemDef, elem, &draw);
    EXPECT_EQ(draw.preVisState.distanceFade, 128u);
    EXPECT_EQ(draw.visState.color[3], 127); // 255 * 128 >> 8

    ASSERT_EQ(system_->visStateBufferWrite->blockerCount, before + 1);
    const FxVisBlocker& blocker = system_->visStateBufferWrite->blocker[before];
    EXPECT_EQ(blocker.origin[0], 125.0f);
    // Blockers store the radius in sixteenths of a unit, so a size of 8 becomes 128.
    EXPECT_EQ(blocker.radius, 8 * 16);
    // Opacity 127 / 255 lets about half of the sight through.
    EXPECT_NEAR(blocker.visibility, 65536.0 * 128.0 / 255.0, 1.0);

    // Without the flag no blocker.
    elemDef.flags = 0;
    // Drawing again with the same draw state works, since the element's fields in it are computed
    // anew. The element is still visible; it simply no longer registers a blocker.
    FX_DrawElement(system_, &elemDef, elem, &draw);
    EXPECT_EQ(system_->visStateBufferWrite->blockerCount, before + 1);
}

// ---- axes and visuals ---------------------------------------------------------------------------------

TEST(FxDrawAxisTest, AnElementAtRestEasesItsAxesToAStop150MsLater)
{
    // A life of 1020 ms at rest from a fraction of 50: at rest from 200 ms.
    const struct
    {
        float elapsed;
        int atRestFraction;
        float msec;
    } cases[] = {
        {100.0f, 50, 100.0f},                          // still moving
        {200.0f, 50, 200.0f},                          // just at rest
        {260.0f, 50, 260.0f - 60.0f * 60.0f / 600.0f}, // easing
        {440.0f, 50, 440.0f - 240.0f * 240.0f / 600.0f},
        {500.0f, 50, 350.0f}, // 300 ms after: stopped at 150 ms past the rest
        {1000.0f, 50, 350.0f},
        {1000.0f, 255, 1000.0f}, // never rests
        {0.0f, 0, 0.0f},
        {600.0f, 0, 150.0f},
    };
    // Rest begins at 50 / 255 * 1020 = 200 ms. From then on the axes' clock slows evenly and
    // stands still after 300 ms: t ms into the rest it shows 200 + t - t^2 / 600. At t = 60 that
    // is 254, and at t = 300 it is 350, the value later times hold, so there is no jump.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.elapsed << " " << c.atRestFraction);
        EXPECT_NEAR(FX_GetMsecForSamplingAxis(c.elapsed, 1020.0f, c.atRestFraction), c.msec, 1e-3f);
    }
}

TEST_F(FxDrawTest, AVisualIsTheSingleOneOrOneDrawnAtTheSeed)
{
    FxElemDef& single = AddElemDef(FX_ELEM_TYPE_MODEL, {Sample(255, 1.0f)});
    EXPECT_EQ(FX_ChooseVisual(&single, 5), &single.visuals.instance);
    // A definition without visuals yields null, so a caller has to check the count or the result.
    single.visualCount = 0;
    EXPECT_EQ(FX_ChooseVisual(&single, 5), nullptr);

    // The definition stores just a pointer to this local array, so it can be used no longer than
    // this test runs.
    FxElemVisuals visuals[3] = {};
    FxElemDef& several = AddElemDef(FX_ELEM_TYPE_MODEL, {Sample(255, 1.0f)});
    several.visualCount = 3;
    several.visuals.array = visuals;
    int used[3] = {};
    for (int seed = 0; seed < 479; ++seed)
    {
        const FxElemVisuals* chosen = FX_ChooseVisual(&several, seed);
        ASSERT_GE(chosen, visuals);
        ASSERT_LT(chosen, visuals + 3);
        ++used[chosen - visuals];
        // Scaling a 16-bit random value by the count and dropping 16 bits keeps the index in
        // range: the highest value gives 3 * 65535 >> 16 = 2. The step from index 0 to 1 lies
        // between 21845 and 21846.
        EXPECT_EQ(chosen - visuals, (3 * (int)FX_RandomLow16(seed + FX_RAND_VISUAL)) >> 16);
    }
    // An even share would be about 160 of the 479 seeds; the bound of 100 leaves room for the
    // table's unevenness while catching a visual that is hardly chosen.
    for (int n : used)
        EXPECT_GT(n, 100);
}

// ---- culling ------------------------------------------------------------------------------------------

TEST_F(FxDrawTest, CullingTestsSpheresAndCylindersAgainstTheTestedPlanes)
{
    FxElemDef& elemDef = AddElemDef(FX_ELEM_TYPE_SPRITE_BILLBOARD, {Sample(255, 1.0f)});
    // Filled in by hand, without FX_DrawElement, because the cull functions work from the
    // position, the velocity direction, the visual state and the reflection set here.
    FxDrawState draw{};
    draw.elemDef = &elemDef;
    draw.camera = &system_->camera;
    FX_GetNullReflection(draw.reflect);
    draw.velDirWorld[0] = 1.0f;

    using Cull = bool (*)(const FxDrawState*);
    // One function pointer type lets every kind's cull function run through the same table.
    const struct
    {
        const char* what;
        Cull cull;
        float pos[3];
        float size[2];
        float scale;
        bool culled;
    } cases[] = {
        {"sprite inside", FX_CullElementForDraw_Sprite, {5, 0, 0}, {1, 1}, 0, false},
        {"sprite touching from behind", FX_CullElementForDraw_Sprite, {-1, 0, 0}, {1, 1}, 0, true},
        {"sprite reaching in", FX_CullElementForDraw_Sprite, {-1, 0, 0}, {0.5f, 1.5f}, 0, false},
        {"line reaching forward", FX_CullElement_Line, {-10, 0, 0}, {1, 6}, 0, false},
        {"line too short", FX_CullElement_Line, {-20, 0, 0}, {1, 9}, 0, true},
        {"tail running back", FX_CullElementForDraw_Tail, {-10, 0, 0}, {1, 6}, 0, true},
        {"tail from inside", FX_CullElementForDraw_Tail, {5, 0, 0}, {1, 6}, 0, false},
        {"cloud grown by its scale", FX_CullElementForDraw_Cloud, {-5, 0, 0}, {1, 2}, 4, false},
        {"cloud", FX_CullElementForDraw_Cloud, {-5, 0, 0}, {1, 2}, 2, true},
        {"light", FX_CullElementForDraw_Light, {-5, 0, 0}, {6, 1}, 0, false},
        {"light out of reach", FX_CullElementForDraw_Light, {-5, 0, 0}, {5, 9}, 0, true},
    };
    // Inside is x > 0, and merely touching the plane still culls: a sprite at -1 of size 1 reaches
    // 0 and is out. A line runs two of its second size forwards, so -10 + 12 = 2 is in, while -20
    // + 18 = -2 stays out even with its width of 1. The tail runs backwards. A light's reach is
    // its first size; the second, even at 9, does not count.
    SetPlanes({{1, 0, 0, 0}});
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < 3; ++i)
            draw.posWorld[i] = c.pos[i];
        draw.visState.size[0] = c.size[0];
        draw.visState.size[1] = c.size[1];
        draw.visState.scale = c.scale;
        Dvar_SetBool(fx_cull_elem_draw, true);
        EXPECT_EQ(c.cull(&draw), c.culled);
        // With the dvar off the same element must be kept, whichever way the geometry decided.
        Dvar_SetBool(fx_cull_elem_draw, false);
        EXPECT_FALSE(c.cull(&draw));
    }
    // The loop leaves the dvar off, and its value is global, so it is switched on again here.
    Dvar_SetBool(fx_cull_elem_draw, true);

    // Any tested plane that both ends lie behind culls; planes past the count are not tested.
    const float a[3] = {0, 0, 0}, b[3] = {10, 0, 0};
    // The ends lie in front of the first two planes, y > -1 and x < 20. Against the third, x > 20,
    // they are 20 and 10 behind, so the radius has to exceed 10 to keep the cylinder; exactly 10
    // still culls.
    SetPlanes({{0, 1, 0, -1}, {-1, 0, 0, -20}, {1, 0, 0, 20}});
    EXPECT_FALSE(FX_CullCylinder(&system_->camera, 2, a, b, 1.0f));
    EXPECT_TRUE(FX_CullCylinder(&system_->camera, 3, a, b, 1.0f));
    EXPECT_TRUE(FX_CullCylinder(&system_->camera, 3, a, b, 10.0f)); // the nearer end just touching
    EXPECT_FALSE(FX_CullCylinder(&system_->camera, 3, a, b, 10.5f));
    // With the ends swapped the answer is the same, so it does not matter which end is nearer the
    // plane.
    EXPECT_TRUE(FX_CullCylinder(&system_->camera, 3, b, a, 10.0f));
}

TEST_F(FxDrawTest, AReflectedSpriteIsCulledAtItsMirroredHeight)
{
    FxElemDef& elemDef = AddElemDef(FX_ELEM_TYPE_SPRITE_BILLBOARD, {Sample(255, 1.0f)});
    FxDrawState draw{};
    draw.elemDef = &elemDef;
    draw.camera = &system_->camera;
    draw.posWorld[2] = -5.0f;
    draw.visState.size[0] = draw.visState.size[1] = 1.0f;
    // Inside is z > 0, so the sprite at z = -5 with size 1 is out as long as nothing mirrors it.
    SetPlanes({{0, 0, 1, 0}});
    FX_GetNullReflection(draw.reflect);
    EXPECT_TRUE(FX_CullElementForDraw_Sprite(&draw));
    // The fields are enabled, the offset and the scale. Here -5 becomes 2 + 5 = 7 and is in view;
    // with the offset -10 below it becomes -10 + 5 = -5 and is out again.
    draw.reflect = {true, 2.0f, -1.0f}; // z' = 2 - z
    EXPECT_FALSE(FX_CullElementForDraw_Sprite(&draw));
    draw.reflect = {true, -10.0f, -1.0f};
    EXPECT_TRUE(FX_CullElementForDraw_Sprite(&draw));
}

TEST_F(FxDrawTest, AnElementDrawnPastFogIsNeverCulledByTheFarPlane)
{
    FxElemDef& elemDef = AddElemDef(FX_ELEM_TYPE_OMNI_LIGHT, {Sample(255, 10.0f)});
    FxEffect* effect = MakeEffect();
    FxElem* far = MakeElem(effect, 0, 0, 0, 5000.0f);
    // Both lights have a radius of 10, far too little to reach across the near or the far plane,
    // so the planes alone decide.
    FxElem* behind = MakeElem(effect, 1, 0, 0, -500.0f);
    // Four open sides, the near plane at x = 1, the far plane at x = 1000.
    SetPlanes({{0, 1, 0, -1e6f},
               {0, -1, 0, -1e6f},
               {0, 0, 1, -1e6f},
               {0, 0, -1, -1e6f},
               {1, 0, 0, 1},
               {-1, 0, 0, -1000}});
    // The flag lifts the far plane but no other: the element behind the camera is culled by the
    // near plane with or without it. Turning the dvar off lifts all of them.
    const struct
    {
        const char* what;
        FxElem* elem;
        int flags;
        bool cullDvar;
        bool drawn;
    } cases[] = {
        {"beyond the far plane", far, 0, true, false},
        {"past fog", far, FX_ELEM_DRAW_PAST_FOG, true, true},
        {"behind the camera", behind, 0, true, false},
        {"behind the camera past fog", behind, FX_ELEM_DRAW_PAST_FOG, true, false},
        {"behind the camera, culling off", behind, 0, false, true},
        {"beyond the far plane, culling off", far, 0, false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Changing the definition between cases takes effect at once, as the draw reads its flags
        // on each call.
        elemDef.flags = c.flags;
        Dvar_SetBool(fx_cull_elem_draw, c.cullDvar);
        R_ClearScene(0);
        FxDrawState draw = Walk(effect, 100);
        FX_DrawElement(system_, &elemDef, c.elem, &draw);
        EXPECT_EQ(scene->addedLightCount, c.drawn ? 1 : 0);
    }
}

// ---- clouds, models and lights ------------------------------------------------------------------------

TEST_F(FxDrawTest, ACloudCountsWhenAskedForEvenIfTheRendererRefusesIt)
{
    // Size 2 and scale 3 give the cloud its reach, too little to bring it across the plane x > 0
    // from the culled case's -10.
    FxElemDef& elemDef = AddElemDef(FX_ELEM_TYPE_CLOUD, {Sample(255, 2.0f, 3.0f)});
    FxEffect* effect = MakeEffect();
    FxElem* elem = MakeElem(effect, 0, 0, 0, 5.0f, 2);
    SetPlanes({{1, 0, 0, 0}});
    const struct
    {
        const char* what;
        float scale;
        float x;
        bool drawClouds;
        int counted;
    } cases[] = {
        {"refused: the frame's clouds are full", 3.0f, 5.0f, true, 1},
        {"scale 0", 0.0f, 5.0f, true, 0},
        {"culled", 3.0f, -10.0f, true, 0},
        {"clouds off", 3.0f, 5.0f, false, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        elemDef.visSamples[0].base.scale = c.scale;
        elem->origin[0] = c.x;
        Dvar_SetBool(fx_drawClouds, c.drawClouds);
        // Two counters are at work: the system's counts the clouds asked for, the renderer's those
        // it took. Starting the second at its limit has every request refused, so it must stay
        // there while the first may still rise.
        system_->gfxCloudCount = 0;
        frontEndDataOut->cloudCount = GFX_PARTICLE_CLOUD_LIMIT;
        FxDrawState draw = Walk(effect, 100);
        FX_DrawElement(system_, &elemDef, elem, &draw);
        EXPECT_EQ(system_->gfxCloudCount, c.counted);
        EXPECT_EQ(frontEndDataOut->cloudCount, GFX_PARTICLE_CLOUD_LIMIT);
    }
}

TEST_F(FxDrawTest, ACloudTakesItsVisualStatePlacementAndATrailingEndAlongItsVelocity)
{
    // A cloud the renderer accepts needs a material it can read, so each technique slot is filled
    // and the name and sort key are set.
    MaterialTechnique technique{};
    MaterialTechniqueSet techniques{};
    for (MaterialTechnique*& t : techniques.techniques)
        t = &technique;
    Material material{};
    material.info.name = "cloud";
    material.info.sortKey = 9;
    material.techniqueSet = &techniques;

    FxElemDef& elemDef = AddElemDef(FX_ELEM_TYPE_CLOUD, {Sample(255, 2.0f, 3.0f)});
    elemDef.visuals.instance.material = &material;
    // Without this flag the second radius would repeat the first, 2, and the 5 set below would not
    // show.
    elemDef.flags = FX_ELEM_NONUNIFORM_SCALE;
    elemDef.visSamples[0].base.size[1] = 5.0f;
    FxEffect* effect = MakeEffect();
    FxElem* elem = MakeElem(effect, 0, 0, 0, 10.0f, 2);
    // The speed is 50, so the unit direction is (0, 0.6, -0.8), and one unit back from (10, 0, 0)
    // is (10, -0.6, 0.8). After 100 ms y is still taken as 0: drawing uses the stored origin and
    // does not move it along this velocity.
    elem->baseVel[1] = 30.0f;
    elem->baseVel[2] = -40.0f;

    FxDrawState draw = Walk(effect, 100);
    FX_DrawElement(system_, &elemDef, elem, &draw);
    EXPECT_EQ(system_->gfxCloudCount, 1);
    ASSERT_EQ(frontEndDataOut->cloudCount, 1);
    const GfxParticleCloud& cloud = frontEndDataOut->clouds[0];
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(cloud.color.array[i], 255);
    EXPECT_EQ(cloud.color.array[3], 254);
    EXPECT_EQ(cloud.radius[0], 2.0f);
    EXPECT_EQ(cloud.radius[1], 5.0f);
    EXPECT_EQ(cloud.placement.base.origin[0], 10.0f);
    EXPECT_EQ(cloud.placement.scale, 3.0f);
    EXPECT_EQ(cloud.placement.base.quat[3], 1.0f);
    // One unit back along the unit velocity.
    EXPECT_EQ(cloud.endpos[0], 10.0f);
    EXPECT_NEAR(cloud.endpos[1], -0.6f, 1e-6f);
    EXPECT_NEAR(cloud.endpos[2], 0.8f, 1e-6f);

    // Standing still, the cloud's end is its position.
    elem->baseVel[1] = elem->baseVel[2] = 0.0f;
    // The scene is not cleared in between, so this cloud is appended at index 1. A zero velocity
    // has no direction, and the end must then fall on the position instead of on an invalid value.
    FX_DrawElement(system_, &elemDef, elem, &draw);
    ASSERT_EQ(frontEndDataOut->cloudCount, 2);
    EXPECT_EQ(frontEndDataOut->clouds[1].endpos[0], 10.0f);
    EXPECT_EQ(frontEndDataOut->clouds[1].endpos[1], 0.0f);
}

TEST_F(FxDrawTest, AModelIsPlacedWithItsAxesEasedAtRestOrWhereItsPhysicsObjectIs)
{
    // Views without planes see everything.
    std::vector<uint8_t> savedViews(sizeof(dpvsGlob.views));
    // The views are global state, so they are copied here and put back at the end of the test.
    std::memcpy(savedViews.data(), static_cast<const void*>(dpvsGlob.views), sizeof(dpvsGlob.views));
    std::memset(static_cast<void*>(dpvsGlob.views), 0, sizeof(dpvsGlob.views));

    // The scene keeps the pointer to this local model, so its entries may be looked at only within
    // this test.
    XModel model{};
    model.radius = 3.0f;
    FxElemDef& elemDef = AddElemDef(FX_ELEM_TYPE_MODEL, {Sample(255, 1.0f, 2.0f)});
    elemDef.visuals.instance.model = &model;
    elemDef.angularVelocity[1] = {0.001f, 0.0f}; // yaw, radians a millisecond
    FxEffect* effect = MakeEffect();
    FxElem* elem = MakeElem(effect, 0, 0, 0, 5.0f);
    // At rest from a fifth of its life (200 ms), drawn 60 ms later: its axes show 254 ms.
    elem->atRestFraction = 51;

    // Rest starts at 51 / 255 * 1000 = 200 ms, so at 260 the axes' time is 260 - 60 * 60 / 600 =
    // 254 ms. At 0.001 radians a millisecond that is a yaw of 0.254.
    FxDrawState draw = Walk(effect, 260);
    FX_DrawElement(system_, &elemDef, elem, &draw);
    ASSERT_EQ(scene->sceneModelCount, 1);
    const GfxSceneModel& placed = scene->sceneModel[0];
    EXPECT_EQ(placed.model, &model);
    // The scene gets the address of the handle inside the element, not a copy, so the lighting
    // cache belongs to the pool slot.
    EXPECT_EQ(placed.cachedLightingHandle, &elem->u.s.lightingHandle);
    EXPECT_EQ(placed.placement.scale, 2.0f);
    // The culling radius is the model's own times the visual scale: 3 * 2.
    EXPECT_EQ(placed.radius, 6.0f);
    EXPECT_EQ(placed.placement.base.origin[0], 5.0f);
    const float* quat = placed.placement.base.quat;
    EXPECT_NEAR(quat[0], 0.0f, 1e-6f);
    EXPECT_NEAR(quat[1], 0.0f, 1e-6f);
    // The quaternion holds half the yaw, 0.127. Signs are dropped because a quaternion and its
    // negative are the same rotation.
    EXPECT_NEAR(std::fabs(quat[2]), std::sin(0.127f), 1e-5f);
    EXPECT_NEAR(std::fabs(quat[3]), std::cos(0.127f), 1e-5f);

    // A physics-driven model is where its physics object is, turned as it is.
    Sys_SetupKXCallbacks(0, 0);
    // The physics is reset and initialised before an object can be created in it, and reset again
    // after the last check so that the object does not outlive this test.
    Phys_ResetForTest();
    Phys_Init();
    PhysPreset preset{};
    preset.mass = 1.0f;
    const float pos[3] = {7.0f, 8.0f, 9.0f};
    // A unit quaternion about x (0.36 + 0.64 = 1). It differs from the element's yaw, and the
    // position from the element's origin, so the checks show which source was used.
    const float turn[4] = {0.6f, 0.0f, 0.0f, 0.8f};
    const float still[3] = {};
    const float mins[3] = {-2, -2, -2}, maxs[3] = {2, 2, 2};
    elemDef.flags = FX_ELEM_USE_MODEL_PHYSICS;
    elem->physObjId = Phys_ObjCreate(PHYS_WORLD_EFFECTS, pos, turn, still, &preset,
                                     create_aabb_gjk_geom(mins, maxs, 1, 0, false), -1);
    // A handle of 0 means that no object was made, and there would be nothing to place the model
    // by.
    ASSERT_NE(elem->physObjId, 0);
    FX_DrawElement(system_, &elemDef, elem, &draw);
    ASSERT_EQ(scene->sceneModelCount, 2);
    const GfxScaledPlacement& physical = scene->sceneModel[1].placement;
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(physical.base.origin[i], pos[i], 1e-5f) << i;
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(physical.base.quat[i], turn[i], 1e-6f) << i;
    // Physics supplies the position and the rotation; the scale still comes from the visual state.
    EXPECT_EQ(physical.scale, 2.0f);
    Phys_ResetForTest();

    std::memcpy(static_cast<void*>(dpvsGlob.views), savedViews.data(), sizeof(dpvsGlob.views));
}

TEST_F(FxDrawTest, AModelOfScaleZeroIsNotDrawn)
{
    FxElemDef& elemDef = AddElemDef(FX_ELEM_TYPE_MODEL, {Sample(255, 2.0f, 0.0f)});
    elemDef.visuals.instance.model = nullptr; // never reached: the scale stops it first
    FxEffect* effect = MakeEffect();
    FxElem* elem = MakeElem(effect, 0, 0, 0, 5.0f);
    FxDrawState draw = Walk(effect, 100);
    FX_DrawElement(system_, &elemDef, elem, &draw);
    EXPECT_EQ(scene->sceneModelCount, 0);
    // The visual state has been evaluated by then, so it is the scale of 0, not an early exit,
    // that holds the model back.
    EXPECT_EQ(draw.visState.scale, 0.0f);
}

TEST_F(FxDrawTest, LightsTakeTheirColourRadiusAndTheSpotTheElementsFirstAxis)
{
    // Light colours are handed over as fractions: 51 / 255 = 0.2.
    FxElemDef& omni = AddElemDef(FX_ELEM_TYPE_OMNI_LIGHT, {Sample(51, 40.0f)});
    FxElemDef& spot = AddElemDef(FX_ELEM_TYPE_SPOT_LIGHT, {Sample(102, 50.0f)});
    spot.flags = FX_ELEM_RUN_RELATIVE_TO_EFFECT;
    FxEffect* effect = MakeEffect();
    // The effect turned a quarter about z: its forward is world +y.
    effect->frameNow.quat[2] = effect->frameNow.quat[3] = std::sqrt(0.5f);
    // The omni light lacks the relative flag, so the turned effect does not affect it. The spot
    // light's origin (5, 0, 0) is local to the effect and lands at (0, 5, 0) in the world.
    FxElem* omniElem = MakeElem(effect, 0, 0, 0, 5.0f);
    FxElem* spotElem = MakeElem(effect, 1, 1, 0, 5.0f);

    FxDrawState draw = Walk(effect, 100);
    FX_DrawElement(system_, &omni, omniElem, &draw);
    ASSERT_EQ(scene->addedLightCount, 1);
    EXPECT_EQ(scene->addedLight[0].type, GFX_LIGHT_TYPE_OMNI);
    EXPECT_EQ(scene->addedLight[0].radius, 40.0f);
    EXPECT_EQ(scene->addedLight[0].color[0], 0.2f);
    EXPECT_EQ(scene->addedLight[0].color[2], 0.2f);

    FX_DrawElement(system_, &spot, spotElem, &draw);
    ASSERT_EQ(scene->addedLightCount, 2);
    const GfxLight& light = scene->addedLight[1];
    EXPECT_EQ(light.type, GFX_LIGHT_TYPE_SPOT);
    EXPECT_NEAR(light.dir[0], 0.0f, 1e-6f);
    // The element's first axis is world +y, and the light stores the opposite direction, hence -1.
    EXPECT_NEAR(light.dir[1], -1.0f, 1e-6f); // the renderer points it back at the source
    EXPECT_NEAR(draw.posWorld[1], 5.0f, 1e-5f);
}

// ---- the walks ----------------------------------------------------------------------------------------

TEST_F(FxDrawTest, TheNonSpritePassDrawsListOneOfEveryUpdatedEffectInListOrder)
{
    AddElemDef(FX_ELEM_TYPE_OMNI_LIGHT, {Sample(255, 10.0f)});
    AddElemDef(FX_ELEM_TYPE_OMNI_LIGHT, {Sample(255, 20.0f)});
    FxEffect* effect = MakeEffect();
    // MakeElem pushes at the head, so list 1 ends up as slots 9, 7, 3, while slot 8 goes to list
    // 0. Each element has its own x, which tells from a light's origin which one was drawn.
    MakeElem(effect, 3, 0, 0, 1.0f);
    MakeElem(effect, 7, 1, 0, 2.0f); // the head of the list
    MakeElem(effect, 8, 0, 0, 3.0f, 0);
    MakeElem(effect, 9, 0, 200, 4.0f); // begins after the draw time

    // A second effect spawned this frame and not yet updated.
    FxEffect* fresh = &system_->effects[1];
    *fresh = *effect;
    // The copy above also took over the list heads. Without this reset the second effect would
    // share the first one's elements.
    for (uint16_t& head : fresh->firstElemHandle)
        head = FX_HANDLE_NONE;
    MakeElem(fresh, 10, 0, 0, 5.0f);
    system_->allEffectHandles[1] = FX_EffectToHandle(system_, fresh);
    // Slot 1 now lies between firstNewEffect (1) and firstFreeEffect (2), so it counts as new and
    // the pass must leave it out.
    system_->firstFreeEffect = 2;

    // The pass takes its time from the system. At 100, slot 9 has not begun, so slots 7 and 3
    // remain, drawn in that order.
    system_->msecDraw = 100;
    system_->needsGarbageCollection = true;
    FxReflectParams reflect;
    FX_GetNullReflection(reflect);
    FX_DrawNonSpriteElems(system_, reflect);
    ASSERT_EQ(scene->addedLightCount, 2);
    EXPECT_EQ(scene->addedLight[0].origin[0], 2.0f);
    EXPECT_EQ(scene->addedLight[0].radius, 20.0f);
    EXPECT_EQ(scene->addedLight[1].origin[0], 1.0f);
    // The pass also does the pending garbage collection, which clears the request.
    EXPECT_FALSE(system_->needsGarbageCollection);

    // One list of one effect, at the time given.
    R_ClearScene(0);
    // Given the time directly, regardless of msecDraw. At 300 slot 9 has begun as well, which
    // makes three lights; slot 8 in list 0 still does not appear.
    FX_DrawNonSpriteEffect(system_, effect, 1, 300, reflect);
    EXPECT_EQ(scene->addedLightCount, 3);
    FX_DrawNonSpriteEffect(system_, effect, 2, 300, reflect); // empty
    EXPECT_EQ(scene->addedLightCount, 3);
}

TEST_F(FxDrawTest, TheSpotLightPassDrawsTheActiveSpotLightAndAlwaysCollectsGarbage)
{
    AddElemDef(FX_ELEM_TYPE_SPOT_LIGHT, {Sample(255, 30.0f)});
    FxEffect* effect = MakeEffect();
    FxElem* elem = MakeElem(effect, 4, 0, 0, 1.0f);
    effect->firstElemHandle[1] = FX_HANDLE_NONE; // the system tracks its spot light
    system_->msecDraw = 50;

    // No spot light is active at first, which shows that collecting and sorting do not depend on
    // having one to draw.
    system_->activeSpotLightElemCount = 0;
    system_->needsGarbageCollection = true;
    // Adding an effect leaves the priority list unsorted. The spot light pass sorts it, and
    // endOfSorted then covers this single entry.
    FX_AddEffectToPriorityList(system_, FX_EffectToHandle(system_, effect), false);
    ASSERT_TRUE(system_->priorityList.haveUnsorted);
    FX_DrawSpotLight(system_);
    EXPECT_EQ(scene->addedLightCount, 0);
    EXPECT_FALSE(system_->needsGarbageCollection);
    EXPECT_FALSE(system_->priorityList.haveUnsorted);
    EXPECT_EQ(system_->priorityList.endOfSorted, 1);

    // Counts and handles go together: once the counts are 1, the pass follows the two handles to
    // the effect and its element.
    system_->activeSpotLightEffectCount = 1;
    system_->activeSpotLightElemCount = 1;
    system_->activeSpotLightEffectHandle = FX_EffectToHandle(system_, effect);
    system_->activeSpotLightElemHandle = FX_ElemToHandle(system_, elem);
    // Requested anew, because the first call has already cleared it.
    system_->needsGarbageCollection = true;
    FX_DrawSpotLight(system_);
    ASSERT_EQ(scene->addedLightCount, 1);
    EXPECT_EQ(scene->addedLight[0].type, GFX_LIGHT_TYPE_SPOT);
    EXPECT_FALSE(system_->needsGarbageCollection);
}
} // namespace
