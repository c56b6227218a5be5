// Sprite elements as code-mesh quads: the four vertices and six indices of each handler, the atlas frame a
// quad shows, the batch that merges quads of one material, the guarded walk of an effect's sprite list,
// and a frame's vertex generation before the system has a draw time.
#include "fx_codemesh_fixture.h"
#include "fx_test_defs.h"

#include "core/dvar.h"
#include "effects/fx_beam.h"
#include "effects/fx_draw.h"
#include "effects/fx_worker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
using fxtest::MeshBatch;
using fxtest::MeshVertex;
using fxtest::St;

// Goes both into the draw state and into its preVisState, so the two name the same random choices.
constexpr int kSeed = 7;

// Tests reach the drawing code in two ways. Draw builds one draw state by hand and the test passes
// it to a handler. AddEffect links elements into the effect ring, for tests that run the walk, the
// pass or the whole frame. Both write to the system of client 0, whose open sprite batch carries
// on from one handler call to the next within a test.
class FxSpriteTest : public fxtest::FxCodeMeshTest
{
  protected:
    void SetUp() override
    {
        FxCodeMeshTest::SetUp();
        R_BeginCodeMeshVerts();
        // Starting the dvars afresh keeps a value one test sets from reaching the next. The switch
        // cases turn fx_enable and fx_draw off and do not restore them.
        Dvar_Shutdown();
        Dvar_Init();
        FX_InitSystem(0);
        system_ = FX_GetSystem(0);
        // At the origin looking down +x, no frustum planes: nothing is culled.
        FxCamera& camera = system_->camera;
        memset(&camera, 0, sizeof(camera));
        camera.isValid = 1;
        // With identity axes forward is +x, left is +y and up is +z, so the camera's right is -y
        // in the expected quads.
        camera.axis[0][0] = camera.axis[1][1] = camera.axis[2][2] = 1.0f;
        // Two equal samples whose colour channels a random blend leaves exact (0 and powers of two).
        for (FxElemVisStateSample& s : samples_)
        {
            // Apart from the colour the samples stay zero, sizes included. Tests that go through
            // the walk, the pass or the frame therefore check counts and indices, not positions.
            memset(&s, 0, sizeof(s));
            const uint8_t color[4] = {128, 64, 0, 128};
            memcpy(s.base.color, color, 4);
            memcpy(s.amplitude.color, color, 4);
        }
    }
    void TearDown() override
    {
        FX_ShutdownSystem(0);
        FxCodeMeshTest::TearDown();
    }

    // The definition borrows samples_ and the material by pointer, so it must not be used after
    // the fixture is gone. One interval lies between two samples, hence the two entries of
    // samples_. A single atlas entry shows the whole texture, which the vertices hold as 0 to 256.
    FxElemDef& AddSprite(TestEffectDef& def, int elemType, Material* material)
    {
        FxElemDef& e = def.AddOneShot(elemType);
        e.visualCount = 1;
        e.visuals.instance.material = material;
        e.visStateIntervalCount = 1;
        e.visSamples = samples_;
        e.atlas.entryCount = 1;
        return e;
    }

    // An element of effect slot 0 at pos, with the visual state its samples evaluate to: colour
    // (128, 64, 0, 127) (alpha 128 under no distance fade), no rotation, half extents 2 and 3.
    FxDrawState Draw(const FxEffectDef* def, int defIndex, float x, float y, float z)
    {
        // Effect slot 0 and element slot 0 serve every call, so a later Draw changes the element
        // that an earlier draw state points at. That does no harm once the earlier handler has
        // written its vertices. Of the element just defIndex is set here; velocity and sequence
        // keep what the slot holds until the test changes them.
        FxEffect* effect = &system_->effects[0];
        effect->def = def;
        FxElem* elem = &system_->elems[0].item;
        elem->defIndex = (uint8_t)defIndex;
        const FxElemDef* elemDef = &def->elemDefs[defIndex];

        FxDrawState draw;
        memset(&draw, 0, sizeof(draw));
        draw.system = system_;
        draw.effect = effect;
        draw.elem = elem;
        draw.elemDef = elemDef;
        FX_GetNullReflection(draw.reflect);
        // The region is chosen from the reflection parameters, so they have to be filled first.
        draw.region = FX_RegionForReflect(draw.reflect);
        draw.orient.axis[0][0] = draw.orient.axis[1][1] = draw.orient.axis[2][2] = 1.0f;
        draw.camera = &system_->camera;
        draw.randomSeed = kSeed;
        draw.msecLifeSpan = 1000.0f;
        draw.posWorld[0] = x;
        draw.posWorld[1] = y;
        draw.posWorld[2] = z;
        const uint8_t color[4] = {128, 64, 0, 127};
        memcpy(draw.visState.color, color, 4);
        // Written directly, because the samples hold no size. Half extents 2 and 3 make a quad 4
        // wide and 6 high, so a swap of width and height shows.
        draw.visState.size[0] = 2.0f;
        draw.visState.size[1] = 3.0f;
        draw.preVisState = {0.0f, 1.0f, elemDef, effect, elemDef->visSamples, kSeed, 255};
        return draw;
    }

    // Effect slot `slot`, appended to the live part of the ring (whose positions start on their own slots),
    // with one element per definition index on list 0 at pool slots from firstPoolSlot, each at x 100.
    FxEffect* AddEffect(int slot, const FxEffectDef* def, std::vector<int> defIndices, int firstPoolSlot)
    {
        FxEffect* effect = &system_->effects[slot];
        memset(effect, 0, sizeof(*effect));
        effect->def = def;
        effect->status = 1;
        // Identity rotations on a zeroed frame make an element's local origin its world position
        // too.
        effect->frameAtSpawn.quat[3] = effect->frameNow.quat[3] = 1.0f;
        effect->firstTrailHandle = FX_HANDLE_NONE;
        for (uint16_t& head : effect->firstElemHandle)
            head = FX_HANDLE_NONE;
        // Points at the handle field to be filled next: first the list head, then the next field
        // of the element just linked. For {0, 0} from slot 0 the head gets handle 0, element 0
        // gets the handle of element 1, and element 1 gets the end mark. An empty list would put
        // the end mark in the head.
        uint16_t* link = &effect->firstElemHandle[0];
        int poolSlot = firstPoolSlot;
        for (int defIndex : defIndices)
        {
            FxElem* elem = &system_->elems[poolSlot].item;
            memset(elem, 0, sizeof(*elem));
            elem->defIndex = (uint8_t)defIndex;
            elem->origin[0] = 100.0f;
            // The pool slot as y keeps the elements apart.
            elem->origin[1] = (float)poolSlot;
            *link = (uint16_t)(poolSlot * FX_ELEM_HANDLE_SCALE);
            link = &elem->nextElemHandleInEffect;
            ++poolSlot;
        }
        *link = FX_HANDLE_NONE;
        system_->allEffectHandles[system_->firstNewEffect % FX_EFFECT_LIMIT] =
            FX_EffectToHandle(system_, effect);
        // Both cursors move together, so the effect counts as live at once and no half-spawned
        // slot lies between them. The handle above has to be stored first, at the old position.
        system_->firstFreeEffect = ++system_->firstNewEffect;
        return effect;
    }

    // The quad's texture rectangle as its second and fourth vertices give it: s0, t0, s1, t1.
    static std::vector<int16_t> QuadTexRect(const std::vector<MeshVertex>& v)
    {
        // These two are opposite corners, (s0, t0) and (s1, t1), so together they hold all four
        // bounds. The caller must have checked that there are four vertices.
        return {v[1].st[0], v[1].st[1], v[3].st[0], v[3].st[1]};
    }

    FxSystem* system_ = nullptr;
    FxElemVisStateSample samples_[2];
    // Tests compare materials by address: sprite.material is expected to point at these very
    // members.
    Material matA_ = FxMaterial("fx/a");
    Material matB_ = FxMaterial("fx/b");
};

// ---- one quad per handler -----------------------------------------------------------------------------

struct HandlerCase
{
    // Becomes the end of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    int elemType;
    void (*handler)(FxDrawState*);
    // In the order the handler emits them: position, colour, texture coordinates. The corners run
    // (s0, t1), (s0, t0), (s1, t0), (s1, t1), with t growing downwards.
    MeshVertex quad[4];
};

class FxSpriteHandlerTest : public FxSpriteTest, public ::testing::WithParamInterface<HandlerCase>
{
};

TEST_P(FxSpriteHandlerTest, WritesItsQuadAroundTheElement)
{
    const HandlerCase& c = GetParam();
    TestEffectDef def;
    AddSprite(def, c.elemType, &matA_);
    FxDrawState draw = Draw(def.Def(), 0, 100.0f, 0.0f, 0.0f);
    // The element's axes are turned to +y, +z and +x so that they differ from the camera's. The
    // oriented quad must follow them, giving x 97 to 103 and z -2 to 2, while the billboard must
    // ignore them.
    const float orient[3][3] = {{0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}};
    memcpy(draw.orient.axis, orient, sizeof(orient));
    // Tails and lines move up.
    draw.elem->baseVel[2] = 50.0f;

    c.handler(&draw);

    EXPECT_EQ(Vertices(), std::vector<MeshVertex>(c.quad, c.quad + 4));
    // Two triangles that share the diagonal from vertex 0 to vertex 2.
    EXPECT_EQ(Indices(), (std::vector<uint16_t>{0, 1, 2, 2, 3, 0}));
    // Nothing has flushed the batch yet, so the quad is still counted in the system.
    EXPECT_EQ(system_->sprite.indexCount, 6u);
    EXPECT_EQ(system_->sprite.material, &matA_);
    EXPECT_STREQ(system_->sprite.name, "test/effect");
}

// The colour Draw puts in the visual state, so the two have to change together. The four values
// differ, which lets a swapped channel show.
constexpr uint8_t kC0 = 128, kC1 = 64, kC2 = 0, kC3 = 127;
INSTANTIATE_TEST_SUITE_P(
    Handlers, FxSpriteHandlerTest,
    ::testing::Values(
        // Facing the camera: width along its right (-y), height along its up.
        HandlerCase{"Billboard",
                    FX_ELEM_TYPE_SPRITE_BILLBOARD,
                    FX_DrawElem_BillboardSprite,
                    {{{100.0f, 2.0f, -3.0f}, {kC0, kC1, kC2, kC3}, {0, 256}},
                     {{100.0f, 2.0f, 3.0f}, {kC0, kC1, kC2, kC3}, {0, 0}},
                     {{100.0f, -2.0f, 3.0f}, {kC0, kC1, kC2, kC3}, {256, 0}},
                     {{100.0f, -2.0f, -3.0f}, {kC0, kC1, kC2, kC3}, {256, 256}}}},
        // In the element's own frame: width along its second axis (z), height along its third (x).
        HandlerCase{"Oriented",
                    FX_ELEM_TYPE_SPRITE_ORIENTED,
                    FX_DrawElem_OrientedSprite,
                    {{{97.0f, 0.0f, -2.0f}, {kC0, kC1, kC2, kC3}, {0, 256}},
                     {{103.0f, 0.0f, -2.0f}, {kC0, kC1, kC2, kC3}, {0, 0}},
                     {{103.0f, 0.0f, 2.0f}, {kC0, kC1, kC2, kC3}, {256, 0}},
                     {{97.0f, 0.0f, 2.0f}, {kC0, kC1, kC2, kC3}, {256, 256}}}},
        // Turned about its direction of travel to face the camera, spanning 2 x 3 behind the element.
        HandlerCase{"Tail",
                    FX_ELEM_TYPE_TAIL,
                    FX_DrawElem_Tail,
                    {{{100.0f, 2.0f, -6.0f}, {kC0, kC1, kC2, kC3}, {0, 256}},
                     {{100.0f, 2.0f, 0.0f}, {kC0, kC1, kC2, kC3}, {0, 0}},
                     {{100.0f, -2.0f, 0.0f}, {kC0, kC1, kC2, kC3}, {256, 0}},
                     {{100.0f, -2.0f, -6.0f}, {kC0, kC1, kC2, kC3}, {256, 256}}}},
        // ... and a line ahead of it.
        HandlerCase{"Line",
                    FX_ELEM_TYPE_LINE,
                    FX_DrawElem_Line,
                    {{{100.0f, 2.0f, 0.0f}, {kC0, kC1, kC2, kC3}, {0, 256}},
                     {{100.0f, 2.0f, 6.0f}, {kC0, kC1, kC2, kC3}, {0, 0}},
                     {{100.0f, -2.0f, 6.0f}, {kC0, kC1, kC2, kC3}, {256, 0}},
                     {{100.0f, -2.0f, 0.0f}, {kC0, kC1, kC2, kC3}, {256, 256}}}}),
    [](const ::testing::TestParamInfo<HandlerCase>& param) { return std::string(param.param.name); });

// Without a velocity there is no direction to stretch along, so all four corners fall on the
// element. The y and z are not zero, so a collapse to the world origin would fail.
TEST_F(FxSpriteTest, ATailAtRestCollapsesToAPointAndIsStillEmitted)
{
    TestEffectDef def;
    AddSprite(def, FX_ELEM_TYPE_TAIL, &matA_);
    FxDrawState draw = Draw(def.Def(), 0, 100.0f, 5.0f, -7.0f);

    FX_DrawElem_Tail(&draw);

    // The texture coordinates here are not compared; the loop checks position and colour alone.
    const MeshVertex point = {{100.0f, 5.0f, -7.0f}, {kC0, kC1, kC2, kC3}, {0, 0}};
    const std::vector<MeshVertex> v = Vertices();
    ASSERT_EQ(v.size(), 4u);
    for (const MeshVertex& vert : v)
    {
        EXPECT_EQ(0, memcmp(vert.xyz, point.xyz, sizeof(point.xyz)));
        EXPECT_EQ(0, memcmp(vert.rgba, point.rgba, sizeof(point.rgba)));
    }
    EXPECT_EQ(Indices(), (std::vector<uint16_t>{0, 1, 2, 2, 3, 0}));
    EXPECT_EQ(system_->sprite.indexCount, 6u);
}

TEST_F(FxSpriteTest, ARotatedQuadTurnsItsCornersAboutTheElement)
{
    TestEffectDef def;
    FxElemDef& e = AddSprite(def, FX_ELEM_TYPE_SPRITE_BILLBOARD, &matA_);
    // A quarter turn: the width runs along up and the height along the camera's right.
    e.initialRotation = {1.5707964f, 0.0f};
    FxDrawState draw = Draw(def.Def(), 0, 100.0f, 0.0f, 0.0f);
    // Draw fills the visual state by hand and never evaluates initialRotation, so the angle has to
    // be given here as well.
    draw.visState.rotationTotal = 1.5707964f;

    FX_DrawElem_BillboardSprite(&draw);

    const std::vector<MeshVertex> v = Vertices();
    ASSERT_EQ(v.size(), 4u);
    // Corner 0 unrotated lies 2 to the left and 3 down, at y 2, z -3. After the turn the 2 points
    // down and the 3 to the right, giving y -3, z -2. The comparison allows a small error because
    // the cosine of a float quarter turn is not exactly 0.
    const float expected[4][3] = {
        {100.0f, -3.0f, -2.0f}, {100.0f, 3.0f, -2.0f}, {100.0f, 3.0f, 2.0f}, {100.0f, -3.0f, 2.0f}};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(v[i].xyz[k], expected[i][k], 1e-4f) << "vertex " << i << " axis " << k;
}

// ---- the atlas ----------------------------------------------------------------------------------------

struct AtlasCase
{
    const char* name;
    // The last three values lay out the grid: 2, 1, 8 means four columns, two rows and eight
    // frames. Frame 5 is then column 1 of row 1, showing s 0.25 to 0.5 and t 0.5 to 1. With one
    // entry the other settings have no effect.
    FxElemAtlas atlas;
    // Picks the start frame modulo the frame count: 13 with 8 frames gives frame 5.
    uint8_t sequence;
    // At 10 frames a second 1500 ms reach frame 15, still inside two loops of 8. Its row, 15 / 4 =
    // 3, is not brought back to the two real rows, so t runs from 1.5 to 2. At 1700 ms frame 17 is
    // past the 16 frames of the loops, and the case that holds shows frame 7.
    float msecElapsed;
    // The share of its life the element has lived. Played over the life, 0.5 of 8 frames is frame
    // 4, the first of row 1, whatever the rate and the elapsed 1999 ms would give.
    float normTime;
    // In fractions of the texture, where values above 1 are allowed; St turns them into the vertex
    // format.
    float s0, t0, s1, t1;
};

class FxSpriteAtlasTest : public FxSpriteTest, public ::testing::WithParamInterface<AtlasCase>
{
};

TEST_P(FxSpriteAtlasTest, ShowsTheFramesRectangle)
{
    const AtlasCase& c = GetParam();
    TestEffectDef def;
    FxElemDef& e = AddSprite(def, FX_ELEM_TYPE_SPRITE_BILLBOARD, &matA_);
    e.atlas = c.atlas;
    FxDrawState draw = Draw(def.Def(), 0, 100.0f, 0.0f, 0.0f);
    draw.elem->sequence = c.sequence;
    draw.msecElapsed = c.msecElapsed;
    draw.normTimeUpdateEnd = c.normTime;

    FX_DrawElem_BillboardSprite(&draw);

    const std::vector<MeshVertex> v = Vertices();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(QuadTexRect(v), (std::vector<int16_t>{St(c.s0), St(c.t0), St(c.s1), St(c.t1)}));
    // The other two corners take the rectangle's other pairings.
    EXPECT_EQ(v[0].st[0], St(c.s0));
    EXPECT_EQ(v[0].st[1], St(c.t1));
    EXPECT_EQ(v[2].st[0], St(c.s1));
    EXPECT_EQ(v[2].st[1], St(c.t0));
}

// behavior: bits 0-1 start frame, 4 play over life, 8 hold after the loops.
INSTANTIATE_TEST_SUITE_P(
    Frames, FxSpriteAtlasTest,
    ::testing::Values(
        AtlasCase{
            "OneEntryIsTheWholeTexture", {5, 3, 30, 1, 2, 1, 1}, 0, 900.0f, 0.9f, 0.0f, 0.0f, 1.0f, 1.0f},
        AtlasCase{"FixedFrameFiveOfFourByTwo", {0, 5, 0, 0, 2, 1, 8}, 0, 0.0f, 0.0f, 0.25f, 0.5f, 0.5f, 1.0f},
        AtlasCase{
            "FpsAfterOneAndAHalfSeconds", {8, 0, 10, 2, 2, 1, 8}, 0, 1500.0f, 0.0f, 0.75f, 1.5f, 1.0f, 2.0f},
        AtlasCase{"HeldOnTheLastFrameAfterTheLoops",
                  {8, 0, 10, 2, 2, 1, 8},
                  0,
                  1700.0f,
                  0.0f,
                  0.75f,
                  0.5f,
                  1.0f,
                  1.0f},
        AtlasCase{
            "StartFrameFromTheSequence", {2, 0, 0, 0, 2, 1, 8}, 13, 0.0f, 0.0f, 0.25f, 0.5f, 0.5f, 1.0f},
        AtlasCase{
            "PlayedOnceOverTheLife", {4, 0, 10, 0, 2, 1, 8}, 0, 1999.0f, 0.5f, 0.0f, 0.5f, 0.25f, 1.0f}),
    [](const ::testing::TestParamInfo<AtlasCase>& param) { return std::string(param.param.name); });

// ---- the batch ----------------------------------------------------------------------------------------

TEST_F(FxSpriteTest, QuadsOfOneMaterialShareADrawSurfaceUntilAnotherMaterialArrives)
{
    TestEffectDef def;
    AddSprite(def, FX_ELEM_TYPE_SPRITE_BILLBOARD, &matA_);
    AddSprite(def, FX_ELEM_TYPE_SPRITE_BILLBOARD, &matB_);
    const FxEffectDef* d = def.Def();

    for (int i = 0; i < 2; ++i)
    {
        FxDrawState draw = Draw(d, 0, 100.0f, (float)i, 0.0f);
        FX_DrawElem_BillboardSprite(&draw);
    }
    // A batch becomes a draw surface when it is flushed, so two quads of one material leave
    // nothing to see here yet.
    EXPECT_TRUE(Batches().empty());
    EXPECT_EQ(system_->sprite.indexCount, 12u);

    // The change of material flushes the 12 waiting indices before the new quad is added, so the
    // open batch then holds just this quad's 6.
    FxDrawState third = Draw(d, 1, 100.0f, 5.0f, 0.0f);
    FX_DrawElem_BillboardSprite(&third);
    const std::vector<MeshBatch> flushed = Batches();
    ASSERT_EQ(flushed.size(), 1u);
    EXPECT_EQ(flushed[0].indices, (std::vector<uint16_t>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}));
    EXPECT_EQ(flushed[0].argCount, 0u);
    EXPECT_EQ(system_->sprite.material, &matB_);
    EXPECT_EQ(system_->sprite.indexCount, 6u);

    FX_FlushSpriteBatch(system_, FX_REGION_EMISSIVE);
    const std::vector<MeshBatch> all = Batches();
    ASSERT_EQ(all.size(), 2u);
    // Vertex numbers run on through the frame: the two quads of A used 0 to 7, so this one starts
    // at 8.
    EXPECT_EQ(all[1].indices, (std::vector<uint16_t>{8, 9, 10, 10, 11, 8}));
    // The material stays for the next quad; the count does not.
    EXPECT_EQ(system_->sprite.indexCount, 0u);
    EXPECT_EQ(system_->sprite.material, &matB_);
    // An empty batch adds nothing.
    FX_FlushSpriteBatch(system_, FX_REGION_EMISSIVE);
    EXPECT_EQ(Batches().size(), 2u);
}

TEST_F(FxSpriteTest, AQuadWithoutRoomForItsIndicesIsDroppedAndLeavesTheBatch)
{
    // Room for 8 indices: the first quad takes 6 and the second would need 12. Vertex writing has
    // to be begun again, since SetUp began it for the frame this one replaces.
    NewFrame(8);
    R_BeginCodeMeshVerts();
    TestEffectDef def;
    AddSprite(def, FX_ELEM_TYPE_SPRITE_BILLBOARD, &matA_);
    const FxEffectDef* d = def.Def();
    FxDrawState first = Draw(d, 0, 100.0f, 0.0f, 0.0f);
    FX_DrawElem_BillboardSprite(&first);
    FxDrawState second = Draw(d, 0, 100.0f, 1.0f, 0.0f);
    FX_DrawElem_BillboardSprite(&second);

    // The dropped quad must not be counted, or the flush below would submit indices that were
    // never written.
    EXPECT_EQ(system_->sprite.indexCount, 6u);
    EXPECT_EQ(Indices(), (std::vector<uint16_t>{0, 1, 2, 2, 3, 0}));
    EXPECT_EQ(warnings_.size(), 1u);
    FX_FlushSpriteBatch(system_, FX_REGION_EMISSIVE);
    ASSERT_EQ(Batches().size(), 1u);
    EXPECT_EQ(Batches()[0].triCount, 2u);
}

// ---- the walk and the frame ---------------------------------------------------------------------------

struct CorruptCase
{
    const char* name;
    uint8_t defIndex; // of the second element
    uint16_t nextOfSecond;
    // The second element is not drawn when its own definition is bad or it links to itself,
    // leaving 1. When just the handle after it is bad, it is drawn too, giving 2.
    size_t quads;
};

class FxSpriteWalkTest : public FxSpriteTest, public ::testing::WithParamInterface<CorruptCase>
{
};

// A damaged list ends the effect's walk at the bad link: no endless loop, no read outside the pools or
// the definitions, and what came before it is drawn.
TEST_P(FxSpriteWalkTest, ADamagedListEndsTheEffectsWalk)
{
    const CorruptCase& c = GetParam();
    // The circle case draws 1,025 quads, which need 4,100 vertices.
    NewFrame(INDEX_CAPACITY, 5000);
    R_BeginCodeMeshVerts();
    TestEffectDef def;
    AddSprite(def, FX_ELEM_TYPE_SPRITE_BILLBOARD, &matA_);
    // Definition 0 is a sprite and definition 1 a trail, so index 1 is valid but of the wrong type
    // and index 2 is the first one out of range.
    AddSprite(def, FX_ELEM_TYPE_TRAIL, &matA_);
    FxEffect* effect = AddEffect(0, def.Def(), {0, 0}, 0);
    FxElem* second = &system_->elems[1].item;
    // The damage is done after AddEffect, which has just written a sound list over the same
    // fields.
    second->defIndex = c.defIndex;
    second->nextElemHandleInEffect = c.nextOfSecond;

    FxReflectParams reflect;
    FX_GetNullReflection(reflect);
    FX_DrawSpriteEffect(system_, effect, 0, reflect);
    EXPECT_EQ(Vertices().size(), 4 * c.quads);
}

INSTANTIATE_TEST_SUITE_P(Lists, FxSpriteWalkTest,
                         ::testing::Values(CorruptCase{"LinkedToItself", 0, FX_ELEM_HANDLE_SCALE, 1},
                                           // Round and round until 1,025 elements are seen.
                                           CorruptCase{"LinkedInACircle", 0, 0, 1025},
                                           CorruptCase{"DefinitionOutOfRange", 2, FX_HANDLE_NONE, 1},
                                           CorruptCase{"NotASpriteType", 1, FX_HANDLE_NONE, 1},
                                           CorruptCase{"HandlePastThePool", 0, 0xFFF0, 2}),
                         [](const ::testing::TestParamInfo<CorruptCase>& param)
                         { return std::string(param.param.name); });

// ---- the pass and the frame ---------------------------------------------------------------------------

TEST_F(FxSpriteTest, ThePassMergesQuadsAcrossEffectsAndDrawsTrailsAfterEverySprite)
{
    // Effect 0: two quads of A and a trail of A; effect 1: a quad of B.
    FxTrailVertex verts[2] = {{{-1.0f, 0.0f}, {0.0f, 0.0f}, 0.0f}, {{1.0f, 0.0f}, {0.0f, 0.0f}, 1.0f}};
    uint16_t inds[2] = {0, 1};
    FxTrailDef trailDef = {};
    trailDef.repeatDist = 100;
    // The cross-section is two vertices joined by one line. Two trail points then give 2 x 2 = 4
    // vertices and, between them, two triangles.
    trailDef.vertCount = 2;
    trailDef.verts = verts;
    trailDef.indCount = 2;
    trailDef.inds = inds;
    TestEffectDef first("test/first");
    AddSprite(first, FX_ELEM_TYPE_SPRITE_BILLBOARD, &matA_);
    AddSprite(first, FX_ELEM_TYPE_TRAIL, &matA_).trailDef = &trailDef;
    TestEffectDef second("test/second");
    AddSprite(second, FX_ELEM_TYPE_SPRITE_BILLBOARD, &matB_);

    FxEffect* withTrail = AddEffect(0, first.Def(), {0, 0}, 0);
    // AddEffect leaves the effect without trails, so the trail is hung on by hand; handle 0 is
    // trail slot 0.
    withTrail->firstTrailHandle = 0;
    FxTrail* trail = &system_->trails[0].item;
    *trail = {FX_HANDLE_NONE, 0, FX_TRAILELEM_HANDLE_SCALE, 1, 2};
    for (int i = 0; i < 2; ++i)
    {
        FxTrailElem* point = &system_->trailElems[i].item;
        memset(point, 0, sizeof(*point));
        point->origin[0] = 100.0f + 10.0f * (float)i;
        point->spawnDist = 10.0f * (float)i;
        point->sequence = (uint8_t)(i + 1);
        // The basis vectors point along +y and +z, across the trail's run from x 100 to 110.
        point->basis[0][1] = point->basis[1][2] = 127;
        point->nextTrailElemHandle = i == 0 ? (uint16_t)FX_TRAILELEM_HANDLE_SCALE : FX_HANDLE_NONE;
    }
    AddEffect(1, second.Def(), {0}, 2);
    // Any value but 0, so that the check below can see the pass reset it.
    system_->gfxCloudCount = 5;

    FxReflectParams reflect;
    FX_GetNullReflection(reflect);
    FX_DrawSpriteElems(system_, 500, reflect);

    const std::vector<MeshBatch> batches = Batches();
    ASSERT_EQ(batches.size(), 3u);
    EXPECT_EQ(batches[0].indices, (std::vector<uint16_t>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}));
    EXPECT_EQ(batches[1].indices, (std::vector<uint16_t>{8, 9, 10, 10, 11, 8}));
    // The trail belongs to effect 0 and uses material A, yet it comes after effect 1's quad of B
    // and cannot join the first batch. Its vertices follow the 3 x 4 = 12 of the quads.
    EXPECT_EQ(batches[2].indices, (std::vector<uint16_t>{12, 13, 14, 15, 14, 13}));
    EXPECT_EQ(Vertices().size(), 16u);
    EXPECT_EQ(system_->gfxCloudCount, 0);
    // Flushed at the pass's end: the material stays.
    EXPECT_EQ(system_->sprite.indexCount, 0u);
    // A and not B, because the trail was the last thing drawn.
    EXPECT_EQ(system_->sprite.material, &matA_);
}

struct SwitchCase
{
    const char* name;
    bool enable, draw;
    size_t surfaces;
};

class FxSpriteSwitchTest : public FxSpriteTest, public ::testing::WithParamInterface<SwitchCase>
{
};

TEST_P(FxSpriteSwitchTest, TheFrameDrawsElementsOnlyWithEffectsAndDrawingOn)
{
    const SwitchCase& c = GetParam();
    TestEffectDef def;
    AddSprite(def, FX_ELEM_TYPE_SPRITE_BILLBOARD, &matA_);
    AddEffect(0, def.Def(), {0}, 0);
    // Gives the system a draw time. Left at -1 it would generate nothing, and the two cases that
    // expect no surface would pass whatever the dvars did.
    system_->msecDraw = 0;
    Dvar_SetBoolByName("fx_enable", c.enable);
    Dvar_SetBoolByName("fx_draw", c.draw);

    FxGenerateVertsCmd cmd;
    FX_FillGenerateVertsCmd(0, &cmd);
    FX_GenerateVerts(&cmd);
    // With both switches on the one quad arrives as a surface without a flush by the test, so the
    // frame submits its own last batch.
    EXPECT_EQ(Batches().size(), c.surfaces);
}

INSTANTIATE_TEST_SUITE_P(Dvars, FxSpriteSwitchTest,
                         ::testing::Values(SwitchCase{"BothOn", true, true, 1},
                                           SwitchCase{"EffectsOff", false, true, 0},
                                           SwitchCase{"DrawingOff", true, false, 0}),
                         [](const ::testing::TestParamInfo<SwitchCase>& param)
                         { return std::string(param.param.name); });

// An element, a sprite, a beam and a post light are all waiting, so each of these sources has
// something it could wrongly write.
TEST_F(FxSpriteTest, ASystemWithoutADrawTimeGeneratesNothingAtAll)
{
    TestEffectDef def;
    AddSprite(def, FX_ELEM_TYPE_SPRITE_BILLBOARD, &matA_);
    AddEffect(0, def.Def(), {0}, 0);

    FxSprite sprite = {};
    sprite.material = &matA_;
    sprite.pos[0] = 100.0f;
    sprite.radius = 4.0f;
    memset(sprite.rgbaColor, 255, 4);
    FX_SpriteAdd(&sprite);
    FxBeam beam = {};
    beam.end[0] = 100.0f;
    beam.end[1] = 50.0f;
    beam.beginRadius = beam.endRadius = 2.0f;
    beam.material = &matA_;
    beam.segmentCount = 1;
    FX_Beam_Add(&beam);
    FxPostLight light = {};
    light.end[1] = 10.0f;
    light.radius = 3.0f;
    light.material = &matA_;
    FX_PostLight_Add(&light);

    // The state under test: right after start-up no draw time has been set. If this changed, the
    // empty results below would prove nothing.
    ASSERT_EQ(system_->msecDraw, -1);
    FxGenerateVertsCmd cmd;
    FX_FillGenerateVertsCmd(0, &cmd);
    // The command is filled in even so; it is the generation that has to stop.
    EXPECT_EQ(cmd.system, system_);
    FX_GenerateVerts(&cmd);

    // Vertices and indices are checked as well as surfaces, because data written but never flushed
    // would not show up in Batches.
    EXPECT_TRUE(Vertices().empty());
    EXPECT_TRUE(Indices().empty());
    EXPECT_TRUE(Batches().empty());
}
} // namespace
