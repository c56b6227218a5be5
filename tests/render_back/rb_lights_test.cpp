// A list's shadowable light in the source state: loaded once for consecutive lists of one light, a
// directional light loading only its lookup matrix, the spot factors for spot lights and shadow-mapped
// lights only, the falloff and the spot shadow's constants written when they change, the light slot past
// the view's lights refused, a list without a light changing nothing; and the world's light at a point,
// which is the sun's.
#include "tests/render_back/rb_state_fixture.h"

#include "core/com_config.h"
#include "core/dvar.h"
#include "database/xasset.h"
#include "render/r_dvars.h"
#include "render/r_world.h"
#include "render_back/rb_codematrix.h"
#include "render_back/rb_lights.h"
#include "support/backend_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <vector>

namespace
{
using namespace rbtest;

// The world's primary lights: the dynamic light's slot is the one just past them.
constexpr unsigned int PRIMARY_LIGHT_COUNT = 3;
// Equal to the count because the primary lights take slots 0 to 2.
constexpr unsigned int DYNAMIC_SLOT = PRIMARY_LIGHT_COUNT;
// Only this spot shadow entry is filled in by SetUp, so a load that picked another index would
// miss its matrix, fade and image.
constexpr unsigned int SPOT_SHADOW = 1;

// The constants whose version counters the tests compare to tell whether a light was loaded again
// or left alone.
const int kLightConsts[] = {CONST_SRC_CODE_LIGHT_POSITION,
                            CONST_SRC_CODE_LIGHT_DIFFUSE,
                            CONST_SRC_CODE_LIGHT_SPECULAR,
                            CONST_SRC_CODE_LIGHT_SPOTDIR,
                            CONST_SRC_CODE_LIGHT_SPOTFACTORS,
                            CONST_SRC_CODE_LIGHT_FALLOFF_PLACEMENT,
                            CONST_SRC_CODE_SPOT_SHADOWMAP_PIXEL_ADJUST};

// Gives each element its own value, base + 4 * row + column: MatrixOf(200) holds 211 at row 2,
// column 3. Bases 100 and 200 don't overlap, so a sun matrix can't pass for a spot matrix, nor a
// transposed one for the right one.
GfxMatrix MatrixOf(float base)
{
    GfxMatrix m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.m[r][c] = base + float(4 * r + c);
    return m;
}

// A source state over one frame with one view, whose dynamic slot holds a shadowable spot light.
// The shadow-map bit starts unset, and each test that needs the shadow map sets it before loading
// the light.
class LightsTest : public SourceStateTest
{
  protected:
    BackEndDataWriter frame;
    GfxViewInfo* view = nullptr;
    GfxImage attenuation{};
    GfxImage spotShadowImage{};
    GfxLightDef def{};
    // comWorld is global and outlives the test, so its count is kept here and put back in
    // TearDown.
    unsigned int savedPrimaryLightCount = 0;

    void SetUp() override
    {
        SourceStateTest::SetUp();
        savedPrimaryLightCount = comWorld.primaryLightCount;
        comWorld.primaryLightCount = PRIMARY_LIGHT_COUNT;
        view = frame.AddView();
        // The data goes into the input before the source state is started from that input.
        input.data = frame.Data();
        R_InitCmdBufSourceState(&source, &input, 1);
        // Light positions are loaded relative to this point: an origin of (110, 220, 330) becomes
        // (100, 200, 300).
        source.eyeOffset[0] = 10.0f;
        source.eyeOffset[1] = 20.0f;
        source.eyeOffset[2] = 30.0f;
        source.eyeOffset[3] = 1.0f;

        attenuation.width = 128;
        def.name = "light_dynamic";
        // The image and the sampler state that go together into the attenuation slot of the code
        // images.
        def.attenuation = {&attenuation, 0x62};
        def.lmapLookupStart = 64;
        view->sunShadow.lookupMatrix = MatrixOf(100.0f);
        GfxSpotShadow& spot = view->spotShadows[SPOT_SHADOW];
        spot.lookupMatrix = MatrixOf(200.0f);
        // Ends up as the fourth spot factor when the light has its shadow map.
        spot.fade = 0.75f;
        spot.image = &spotShadowImage;
        spot.pixelAdjust[0] = 0.5f;
        spot.pixelAdjust[1] = 0.25f;
        spot.pixelAdjust[2] = -0.5f;
        spot.pixelAdjust[3] = 1.0f;
        // The light holds a pointer to def, which points to the attenuation image, so a test may
        // change the image's width afterwards and the next load sees it.
        view->shadowableLights[DYNAMIC_SLOT] = SpotLight();
    }
    void TearDown() override
    {
        comWorld.primaryLightCount = savedPrimaryLightCount;
        SourceStateTest::TearDown();
    }

    // A light with values that are easy to trace through the loads. Tests take copies and change
    // the type or the shadow flag, so an omni light made this way still carries cone cosines.
    GfxLight SpotLight() const
    {
        GfxLight light{};
        light.type = GFX_LIGHT_TYPE_SPOT;
        light.canUseShadowMap = 1;
        light.color[0] = 1.0f;
        light.color[1] = 0.5f;
        light.color[2] = 0.25f;
        light.dir[0] = 0.0f;
        light.dir[1] = 0.0f;
        light.dir[2] = -1.0f;
        light.origin[0] = 110.0f;
        light.origin[1] = 220.0f;
        light.origin[2] = 330.0f;
        light.radius = 400.0f;
        // The outer cosine is the smaller one, as the outer cone is wider; their difference of
        // 0.05 is the divisor of the spot scale.
        light.cosHalfFovOuter = 0.9f;
        light.cosHalfFovInner = 0.95f;
        light.exponent = 3;
        light.spotShadowIndex = SPOT_SHADOW;
        light.def = &def;
        return light;
    }
    // One bit per light, 32 to a word: slot 3 is bit 3 of word 0. The bit is ORed in, so bits set
    // earlier stay.
    void SetShadowMapBit(unsigned int index)
    {
        frame.Data()->shadowableLightHasShadowMap[index / 32] |= 1u << (index % 32);
    }
    // The light may be null, for a list that has none. The rest of the list is zeroed.
    GfxDrawSurfListInfo ListLitBy(const GfxLight* light) const
    {
        GfxDrawSurfListInfo info{};
        info.viewInfo = view;
        info.light = light;
        return info;
    }
    const float* Const(int index) const { return source.input.consts[index]; }
    // A counter that goes up by one per write and is 0 in a fresh source state, so an unchanged
    // version proves that a constant was not written, even with an equal value.
    unsigned short Version(int index) const { return source.constVersions[index]; }
    static void ExpectConst(const float* got, float x, float y, float z, float w)
    {
        EXPECT_FLOAT_EQ(got[0], x);
        EXPECT_FLOAT_EQ(got[1], y);
        EXPECT_FLOAT_EQ(got[2], z);
        EXPECT_FLOAT_EQ(got[3], w);
    }
};

TEST_F(LightsTest, AShadowMappedSpotLightLoadsItsPropertiesShadowAndLookupMatrix)
{
    // Non-unit scales make each factor visible: the colour (1, 0.5, 0.25) doubles for diffuse and
    // halves for specular, while the fourth component stays 1.
    Dvar_SetFloat(r_diffuseColorScale, 2.0f);
    Dvar_SetFloat(r_specularColorScale, 0.5f);
    // Without this bit the light would get no shadowable slot and load through its own definition,
    // with no shadow data.
    SetShadowMapBit(DYNAMIC_SLOT);
    const GfxDrawSurfListInfo info = ListLitBy(&view->shadowableLights[DYNAMIC_SLOT]);
    // Read before the load, as the test needs the step and not the absolute count.
    const unsigned short lookupVersion = source.matrixVersions[MATRIX_FAMILY_SHADOW_LOOKUP];
    R_SetDrawSurfsShadowableLight(&source, &info);

    EXPECT_EQ(source.shadowableLightIndex, DYNAMIC_SLOT);
    EXPECT_EQ(source.shadowableLightForShadowLookupMatrix, DYNAMIC_SLOT);
    EXPECT_EQ(source.matrixVersions[MATRIX_FAMILY_SHADOW_LOOKUP], lookupVersion + 1);
    const GfxMatrix want = MatrixOf(200.0f);
    ExpectMatrixEq(source.shadowLookupMatrix.m, want.m);
    // The fourth component is the reciprocal of the radius, here 400.
    ExpectConst(Const(CONST_SRC_CODE_LIGHT_POSITION), 100.0f, 200.0f, 300.0f, 1.0f / 400.0f);
    ExpectConst(Const(CONST_SRC_CODE_LIGHT_DIFFUSE), 2.0f, 1.0f, 0.5f, 1.0f);
    ExpectConst(Const(CONST_SRC_CODE_LIGHT_SPECULAR), 0.5f, 0.25f, 0.125f, 1.0f);
    ExpectConst(Const(CONST_SRC_CODE_LIGHT_SPOTDIR), 0.0f, 0.0f, -1.0f, 0.0f);
    // Cone cosines 0.9 and 0.95: scale 1 / 0.05 and bias -scale x 0.9.
    const float* spot = Const(CONST_SRC_CODE_LIGHT_SPOTFACTORS);
    // 0.95 - 0.9 is not exactly 0.05 in floats, and the division magnifies the error, hence a
    // tolerance where the other constants are compared more tightly.
    EXPECT_NEAR(spot[0], 20.0f, 1e-4f);
    EXPECT_NEAR(spot[1], -18.0f, 1e-4f);
    // The light's integer exponent, converted to float.
    EXPECT_EQ(spot[2], 3.0f);
    EXPECT_EQ(spot[3], 0.75f) << "the spot shadow's fade";
    // A 128-texel attenuation image and a lookup start of 64, in 512ths.
    ExpectConst(Const(CONST_SRC_CODE_LIGHT_FALLOFF_PLACEMENT), 0.25f, 0.0f, 0.125f, 0.0f);
    ExpectConst(Const(CONST_SRC_CODE_SPOT_SHADOWMAP_PIXEL_ADJUST), 0.5f, 0.25f, -0.5f, 1.0f);
    EXPECT_EQ(source.input.codeImages[TEXTURE_SRC_CODE_SHADOWMAP_SPOT], &spotShadowImage);
    EXPECT_EQ(source.input.codeImages[TEXTURE_SRC_CODE_LIGHT_ATTENUATION], &attenuation);
    EXPECT_EQ(source.input.codeImageSamplerStates[TEXTURE_SRC_CODE_LIGHT_ATTENUATION], 0x62);
}

TEST_F(LightsTest, TwoListsOfOneShadowableLightLoadItOnce)
{
    SetShadowMapBit(DYNAMIC_SLOT);
    const GfxDrawSurfListInfo first = ListLitBy(&view->shadowableLights[DYNAMIC_SLOT]);
    GfxDrawSurfListInfo second = first;
    // Makes the second list a different one that shares the light: the skip must depend on the
    // light's slot, not on the list.
    second.drawSurfCount = 7;
    R_SetDrawSurfsShadowableLight(&source, &first);
    unsigned short versions[std::size(kLightConsts)];
    for (size_t i = 0; i < std::size(kLightConsts); ++i)
        versions[i] = Version(kLightConsts[i]);
    // The matrix has a version of its own, outside the constants, so it is tracked separately.
    const unsigned short lookupVersion = source.matrixVersions[MATRIX_FAMILY_SHADOW_LOOKUP];

    R_SetDrawSurfsShadowableLight(&source, &second);
    for (size_t i = 0; i < std::size(kLightConsts); ++i)
        EXPECT_EQ(Version(kLightConsts[i]), versions[i]) << "constant " << kLightConsts[i];
    EXPECT_EQ(source.matrixVersions[MATRIX_FAMILY_SHADOW_LOOKUP], lookupVersion);
}

TEST_F(LightsTest, ADirectionalShadowableLightLoadsOnlyTheSunShadowLookupMatrix)
{
    // The rest of the light stays as for a spot, including its definition and spot shadow index,
    // so loading any of it would show up below.
    view->shadowableLights[DYNAMIC_SLOT].type = GFX_LIGHT_TYPE_DIR;
    SetShadowMapBit(DYNAMIC_SLOT);
    const GfxImage* attenuationBefore = source.input.codeImages[TEXTURE_SRC_CODE_LIGHT_ATTENUATION];
    unsigned short versions[std::size(kLightConsts)];
    for (size_t i = 0; i < std::size(kLightConsts); ++i)
        versions[i] = Version(kLightConsts[i]);

    const GfxDrawSurfListInfo info = ListLitBy(&view->shadowableLights[DYNAMIC_SLOT]);
    R_SetDrawSurfsShadowableLight(&source, &info);

    EXPECT_EQ(source.shadowableLightIndex, DYNAMIC_SLOT);
    EXPECT_EQ(source.shadowableLightForShadowLookupMatrix, DYNAMIC_SLOT);
    // Base 100 is the view's sun shadow matrix; the spot shadow at the light's index has base 200.
    const GfxMatrix want = MatrixOf(100.0f);
    ExpectMatrixEq(source.shadowLookupMatrix.m, want.m);
    for (size_t i = 0; i < std::size(kLightConsts); ++i)
        EXPECT_EQ(Version(kLightConsts[i]), versions[i]) << "constant " << kLightConsts[i];
    // Compares with the image found before the load, so the test does not depend on what a fresh
    // source state holds there.
    EXPECT_EQ(source.input.codeImages[TEXTURE_SRC_CODE_LIGHT_ATTENUATION], attenuationBefore);
}

// Constant 4 is written for a spot light, or any light with a shadow map, and left alone otherwise.
TEST_F(LightsTest, TheSpotFactorsAreWrittenForSpotLightsAndShadowMappedLightsOnly)
{
    // The omni light appears with and without a shadow map, so type and shadow map are seen to
    // count separately.
    struct Case
    {
        const char* name;
        unsigned char type;
        LightHasShadowMap hasShadowMap;
        bool written;
    } cases[] = {
        {"omni", GFX_LIGHT_TYPE_OMNI, LIGHT_HAS_NO_SHADOWMAP, false},
        {"omni with a shadow map", GFX_LIGHT_TYPE_OMNI, LIGHT_HAS_SHADOWMAP, true},
        {"spot", GFX_LIGHT_TYPE_SPOT, LIGHT_HAS_NO_SHADOWMAP, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Starts the versions and constants afresh for each case; otherwise the counts of 1 below
        // would hold for the first case alone.
        R_InitCmdBufSourceState(&source, &input, 1);
        GfxLight light = SpotLight();
        light.type = c.type;
        const unsigned short before = Version(CONST_SRC_CODE_LIGHT_SPOTFACTORS);
        const float fade = c.hasShadowMap == LIGHT_HAS_SHADOWMAP ? 0.5f : 0.0f;
        // Called directly, so the shadow-map answer and the fade come from the case and not from
        // the frame's bits.
        R_SetLightProperties(&source, &light, &def, c.hasShadowMap, fade);
        EXPECT_EQ(Version(CONST_SRC_CODE_LIGHT_POSITION), 1) << "constants 0 to 3 always";
        EXPECT_EQ(Version(CONST_SRC_CODE_LIGHT_SPOTDIR), 1);
        EXPECT_EQ(Version(CONST_SRC_CODE_LIGHT_SPOTFACTORS), before + (c.written ? 1 : 0));
        const float* spot = Const(CONST_SRC_CODE_LIGHT_SPOTFACTORS);
        if (c.written)
        {
            // The omni case passes too, because the light keeps the cone cosines of the spot light
            // it was copied from.
            EXPECT_NEAR(spot[0], 20.0f, 1e-4f);
            EXPECT_EQ(spot[3], fade);
        }
        else
            EXPECT_EQ(spot[0], CODE_CONST_UNSET);
    }
}

// Without a shadowable slot the list's own light loads through its definition, with the spot factors a
// fade of 0; the falloff belongs to the shadowable slot alone.
TEST_F(LightsTest, ALightWithoutAShadowableSlotLoadsItsOwnProperties)
{
    GfxLight light = SpotLight();
    // With the flag off the slot is 0 although the shadow-map bit is set on the next line: the
    // light's own flag is enough to refuse it.
    light.canUseShadowMap = 0;
    SetShadowMapBit(DYNAMIC_SLOT);
    const unsigned short falloff = Version(CONST_SRC_CODE_LIGHT_FALLOFF_PLACEMENT);
    const unsigned short adjust = Version(CONST_SRC_CODE_SPOT_SHADOWMAP_PIXEL_ADJUST);
    const GfxDrawSurfListInfo info = ListLitBy(&light);
    R_SetDrawSurfsShadowableLight(&source, &info);
    EXPECT_EQ(source.shadowableLightIndex, 0u);
    // Written because the light is a spot, even though it has no shadow map in use.
    EXPECT_EQ(Version(CONST_SRC_CODE_LIGHT_SPOTFACTORS), 1);
    EXPECT_EQ(Const(CONST_SRC_CODE_LIGHT_SPOTFACTORS)[3], 0.0f);
    EXPECT_EQ(source.input.codeImages[TEXTURE_SRC_CODE_LIGHT_ATTENUATION], &attenuation);
    // No spot shadow image may be bound here, or the light would be drawn with the shadow of
    // another one.
    EXPECT_EQ(source.input.codeImages[TEXTURE_SRC_CODE_SHADOWMAP_SPOT], nullptr);
    EXPECT_EQ(Version(CONST_SRC_CODE_LIGHT_FALLOFF_PLACEMENT), falloff);
    EXPECT_EQ(Version(CONST_SRC_CODE_SPOT_SHADOWMAP_PIXEL_ADJUST), adjust);
}

// A shadowable omni light whose shadow map is not drawn this frame: constants 0 to 3 and the falloff, not
// the spot factors, nor the spot shadow's lookup matrix and image.
TEST_F(LightsTest, AShadowableOmniLightWithoutItsShadowMapLeavesTheSpotFactors)
{
    view->shadowableLights[DYNAMIC_SLOT].type = GFX_LIGHT_TYPE_OMNI;
    const unsigned short lookupVersion = source.matrixVersions[MATRIX_FAMILY_SHADOW_LOOKUP];
    // Passes the slot directly, past R_GetShadowableLightIndex, which would return 0 while the
    // light's bit is clear.
    R_SetShadowableLight(&source, DYNAMIC_SLOT, view);
    for (int index :
         {CONST_SRC_CODE_LIGHT_POSITION, CONST_SRC_CODE_LIGHT_DIFFUSE, CONST_SRC_CODE_LIGHT_SPECULAR,
          CONST_SRC_CODE_LIGHT_SPOTDIR, CONST_SRC_CODE_LIGHT_FALLOFF_PLACEMENT})
        EXPECT_EQ(Version(index), 1) << "constant " << index;
    EXPECT_EQ(Version(CONST_SRC_CODE_LIGHT_SPOTFACTORS), 0);
    EXPECT_EQ(source.matrixVersions[MATRIX_FAMILY_SHADOW_LOOKUP], lookupVersion);
    // The slot whose matrix is loaded is tracked apart from the slot whose light is loaded, and
    // here the first stays 0.
    EXPECT_EQ(source.shadowableLightForShadowLookupMatrix, 0u);
    EXPECT_EQ(source.input.codeImages[TEXTURE_SRC_CODE_SHADOWMAP_SPOT], nullptr);
}

// The falloff and the pixel adjustment keep their versions when a newly loaded light gives the same values.
TEST_F(LightsTest, FalloffAndPixelAdjustAreWrittenOnlyWhenTheyChange)
{
    SetShadowMapBit(DYNAMIC_SLOT);
    R_SetShadowableLight(&source, DYNAMIC_SLOT, view);
    const unsigned short falloff = Version(CONST_SRC_CODE_LIGHT_FALLOFF_PLACEMENT);
    const unsigned short adjust = Version(CONST_SRC_CODE_SPOT_SHADOWMAP_PIXEL_ADJUST);
    const unsigned short position = Version(CONST_SRC_CODE_LIGHT_POSITION);

    // Slot 0 stands for no shadowable light. Going through it changes the current index, so the
    // next call for the dynamic slot is not skipped as a repeat.
    R_SetShadowableLight(&source, 0, view);
    EXPECT_EQ(source.shadowableLightIndex, 0u);
    R_SetShadowableLight(&source, DYNAMIC_SLOT, view);
    EXPECT_EQ(Version(CONST_SRC_CODE_LIGHT_FALLOFF_PLACEMENT), falloff);
    EXPECT_EQ(Version(CONST_SRC_CODE_SPOT_SHADOWMAP_PIXEL_ADJUST), adjust);
    // One step and not two, so the call for slot 0 wrote no position.
    EXPECT_EQ(Version(CONST_SRC_CODE_LIGHT_POSITION), position + 1) << "the light itself is loaded again";

    // 256 / 512 = 0.5 instead of 0.25. The width is read at load time, so the change shows up once
    // the light is loaded again.
    attenuation.width = 256;
    // Without this detour the light would count as already loaded and the new width would go
    // unread.
    R_SetShadowableLight(&source, 0, view);
    R_SetShadowableLight(&source, DYNAMIC_SLOT, view);
    // A single step, so the visit to slot 0 did not write the falloff either.
    EXPECT_EQ(Version(CONST_SRC_CODE_LIGHT_FALLOFF_PLACEMENT), falloff + 1);
    EXPECT_EQ(Const(CONST_SRC_CODE_LIGHT_FALLOFF_PLACEMENT)[0], 0.5f);
}

// The slot is the world record's primary-light count: one past the view's 255 shadowable lights has no
// light to load, nor a shadow-map bit of its own.
TEST_F(LightsTest, TheShadowableSlotMustLieWithinTheViewsLights)
{
    struct Case
    {
        // Doubles as the candidate slot, which is why an accepted case returns this same number.
        unsigned int primaryLightCount;
        unsigned char canUseShadowMap;
        // Slots 0 to 254 exist, so a count of 254 gives the last usable slot and 255 is the first
        // refused; a refusal returns 0.
        unsigned int index;
    } cases[] = {
        {3, 1, 3}, {3, 0, 0}, {254, 1, 254}, {255, 1, 0}, {260, 1, 0}, {100000, 1, 0},
    };
    GfxBackEndData* data = frame.Data();
    // With each bit set, a result of 0 in the cases can come only from the slot's range or the
    // light's own flag.
    memset(data->shadowableLightHasShadowMap, 0xFF, sizeof(data->shadowableLightHasShadowMap));
    // What lies just past the bits, so that a bit read beyond them would be found set.
    data->frameCount = ~0u;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.primaryLightCount);
        comWorld.primaryLightCount = c.primaryLightCount;
        GfxLight light = SpotLight();
        light.canUseShadowMap = c.canUseShadowMap;
        EXPECT_EQ(R_GetShadowableLightIndex(data, view, &light), c.index);
    }
    comWorld.primaryLightCount = 3;
    // Word 0 covers slots 0 to 31 and so clears the bit of slot 3; the slot is in range and the
    // light allows a shadow map, which leaves the bit as the sole reason to refuse.
    data->shadowableLightHasShadowMap[0] = 0;
    GfxLight light = SpotLight();
    EXPECT_EQ(R_GetShadowableLightIndex(data, view, &light), 0u) << "its bit clear";
}

TEST_F(LightsTest, AListWithoutALightChangesNothing)
{
    // The dynamic light is ready to load, so it stays out only because the list names no light.
    SetShadowMapBit(DYNAMIC_SLOT);
    const GfxDrawSurfListInfo info = ListLitBy(nullptr);
    // A byte copy of the whole source state covers versions, images, matrices and the light
    // indices at once, without naming them.
    std::vector<unsigned char> before(sizeof(source));
    memcpy(before.data(), &source, sizeof(source));
    R_SetDrawSurfsShadowableLight(&source, &info);
    EXPECT_EQ(memcmp(before.data(), &source, sizeof(source)), 0);
}

TEST(AverageLightingTest, ThePointTakesTheSunsColourAtAWeightOf128)
{
    struct Case
    {
        float sun[3];
        unsigned char want[4];
    } cases[] = {
        {{2.0f, 1.0f, 0.5f}, {128, 64, 32, 255}},
        {{5.0f, 0.0f, 0.0f}, {255, 0, 0, 255}},
        {{-1.0f, 0.01f, 3.99f}, {0, 0, 255, 255}},
    };
    GfxLight sun{};
    GfxWorld world{};
    world.sunLight = &sun;
    // The world is a local of this test, so the global must be put back before it goes out of
    // scope. The checks are EXPECT and not ASSERT, so a failure does not skip the restore at the
    // end.
    GfxWorld* saved = rgp.world;
    rgp.world = &world;
    const float point[3] = {100.0f, -50.0f, 8.0f};
    for (const Case& c : cases)
    {
        memcpy(sun.color, c.sun, sizeof(sun.color));
        // Non-zero start values that differ from the wanted ones, so a byte left unwritten, the
        // fourth included, is noticed.
        unsigned char out[4] = {1, 2, 3, 4};
        R_GetAverageLightingAtPoint(point, out);
        EXPECT_EQ(memcmp(out, c.want, 4), 0)
            << int(out[0]) << " " << int(out[1]) << " " << int(out[2]) << " " << int(out[3]);
    }
    rgp.world = saved;
}

TEST(AverageLightingTest, TheLightGridReportsNoSamples)
{
    float weights[LIGHT_GRID_CORNER_COUNT];
    const GfxLightGridEntry* entries[LIGHT_GRID_CORNER_COUNT];
    // Fills both arrays with non-zero bytes, so the zero weights and null entries found later must
    // have been written by the lookup.
    memset(weights, 0x7F, sizeof(weights));
    memset(entries, 0x7F, sizeof(entries));
    const float point[3] = {0.0f, 0.0f, 0.0f};
    // A count of 0 with a null grid; the arrays are still cleared, so a caller that reads the
    // corners without checking the count finds no weight and no entry.
    EXPECT_EQ(R_LightGridLookup(nullptr, point, weights, entries, nullptr), 0u);
    for (int corner = 0; corner < LIGHT_GRID_CORNER_COUNT; ++corner)
    {
        EXPECT_EQ(weights[corner], 0.0f);
        EXPECT_EQ(entries[corner], nullptr);
    }
}
} // namespace
