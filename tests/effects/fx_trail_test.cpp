// Trails as code-mesh strips: a segment's cross-section, the joins between segments, texture u along the
// trail and its scrolling, the transparent start of a new trail, the end segment where the strip reaches
// the end of its life, and the joins' place in the sprite batch.
#include "fx_codemesh_fixture.h"
#include "fx_test_defs.h"

#include "core/dvar.h"
#include "effects/fx_draw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
using fxtest::MeshBatch;
using fxtest::MeshVertex;
using fxtest::St;

class FxTrailTest : public fxtest::FxCodeMeshTest
{
  protected:
    void SetUp() override
    {
        FxCodeMeshTest::SetUp();
        R_BeginCodeMeshVerts();
        Dvar_Shutdown();
        Dvar_Init();
        FX_InitSystem(0);
        system_ = FX_GetSystem(0);
        FxCamera& camera = system_->camera;
        memset(&camera, 0, sizeof(camera));
        camera.isValid = 1;
        camera.axis[0][0] = camera.axis[1][1] = camera.axis[2][2] = 1.0f;

        // One sample, used alone at every time: colour channels and sizes a random blend leaves exact.
        memset(&sample_, 0, sizeof(sample_));
        const uint8_t color[4] = {128, 64, 0, 128};
        memcpy(sample_.base.color, color, 4);
        memcpy(sample_.amplitude.color, color, 4);
        sample_.base.size[0] = sample_.base.size[1] = 4.0f;

        // A flat ribbon: two vertices across, one edge.
        verts_[0] = {{-1.0f, 0.0f}, {0.0f, 0.0f}, 0.0f};
        verts_[1] = {{1.0f, 0.0f}, {0.0f, 0.0f}, 1.0f};
        verts_[2] = {{0.0f, 1.0f}, {0.0f, 0.0f}, 0.5f};
        verts_[3] = {{0.0f, -1.0f}, {0.0f, 0.0f}, 0.25f};
        trailDef_ = {};
        trailDef_.repeatDist = 100;
        trailDef_.vertCount = 2;
        trailDef_.verts = verts_;
        trailDef_.indCount = 2;
        trailDef_.inds = inds_;

        FxElemDef& e = def_.AddLooping(FX_ELEM_TYPE_TRAIL);
        e.visualCount = 1;
        e.visuals.instance.material = &matA_;
        e.visStateIntervalCount = 0;
        e.visSamples = &sample_;
        e.trailDef = &trailDef_;
        effect_ = &system_->effects[0];
        effect_->def = def_.Def();
        effect_->frameAtSpawn.quat[3] = effect_->frameNow.quat[3] = 1.0f;
        effect_->firstTrailHandle = 0;
        trail_ = &system_->trails[0].item;
        *trail_ = {FX_HANDLE_NONE, FX_HANDLE_NONE, FX_HANDLE_NONE, 0, 0};
    }
    void TearDown() override
    {
        FX_ShutdownSystem(0);
        FxCodeMeshTest::TearDown();
    }

    // Appends a point across y and up z; a life of 1,000 ms whatever the seed.
    void AddPoint(float x, float spawnDist, int msecBegin, uint8_t sequence)
    {
        FxTrailElem* point = &system_->trailElems[pointCount_].item;
        memset(point, 0, sizeof(*point));
        point->origin[0] = x;
        point->spawnDist = spawnDist;
        point->msecBegin = msecBegin;
        point->sequence = sequence;
        point->basis[0][1] = 127;
        point->basis[1][2] = 127;
        point->nextTrailElemHandle = FX_HANDLE_NONE;
        const uint16_t handle = (uint16_t)(pointCount_ * FX_TRAILELEM_HANDLE_SCALE);
        if (trail_->firstElemHandle == FX_HANDLE_NONE)
            trail_->firstElemHandle = handle;
        else
            FX_TrailElemFromHandle(system_, trail_->lastElemHandle)->nextTrailElemHandle = handle;
        trail_->lastElemHandle = handle;
        ++pointCount_;
    }

    // The walk's draw state, holding the visual state the sample evaluates to: colour (128, 64, 0, 127)
    // (alpha 128 under no distance fade), sizes 4, no rotation.
    FxDrawState Draw(int drawTime)
    {
        FxDrawState draw;
        memset(&draw, 0, sizeof(draw));
        draw.system = system_;
        draw.effect = effect_;
        draw.msecDraw = drawTime;
        FX_GetNullReflection(draw.reflect);
        draw.region = FX_RegionForReflect(draw.reflect);
        draw.camera = &system_->camera;
        const uint8_t color[4] = {128, 64, 0, 127};
        memcpy(draw.visState.color, color, 4);
        draw.visState.size[0] = draw.visState.size[1] = 4.0f;
        return draw;
    }

    void DrawTrail(int drawTime)
    {
        FxDrawState draw = Draw(drawTime);
        FX_DrawTrail(system_, &draw, trail_);
    }

    // The texture s of each vertex.
    std::vector<int16_t> Us() const
    {
        std::vector<int16_t> out;
        for (const MeshVertex& v : Vertices())
            out.push_back(v.st[0]);
        return out;
    }

    FxSystem* system_ = nullptr;
    FxElemVisStateSample sample_;
    FxTrailVertex verts_[4];
    uint16_t inds_[6] = {0, 1, 1, 2, 2, 3};
    FxTrailDef trailDef_;
    TestEffectDef def_;
    FxEffect* effect_ = nullptr;
    FxTrail* trail_ = nullptr;
    int pointCount_ = 0;
    Material matA_ = FxMaterial("fx/a");
    Material matB_ = FxMaterial("fx/b");
};

// ---- one segment and one join -------------------------------------------------------------------------

TEST_F(FxTrailTest, ASegmentPlacesTheCrossSectionAcrossItsBasis)
{
    trailDef_.vertCount = 3;
    FxTrailSegmentDrawState segment = {};
    segment.trailDef = &trailDef_;
    segment.posWorld[0] = 10.0f;
    segment.posWorld[1] = 20.0f;
    segment.posWorld[2] = 30.0f;
    segment.basis[0][1] = 1.0f;
    segment.basis[1][2] = 1.0f;
    segment.size[0] = 2.0f;
    segment.size[1] = 3.0f;
    segment.uCoord = 0.75f;
    const uint8_t color[4] = {10, 20, 30, 40};
    memcpy(segment.color, color, 4);

    GfxSpriteVertex out[3];
    FX_GenTrail_VertsForSegment(&segment, out);

    // Rotation 0: x of the cross-section along the first basis vector, y against the second.
    const MeshVertex expected[3] = {
        {{10.0f, 18.0f, 30.0f}, {10, 20, 30, 40}, {192, 0}},
        {{10.0f, 22.0f, 30.0f}, {10, 20, 30, 40}, {192, 256}},
        {{10.0f, 20.0f, 27.0f}, {10, 20, 30, 40}, {192, 128}},
    };
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(fxtest::DecodeMeshVertex(out[i]), expected[i]) << "vertex " << i;
}

TEST_F(FxTrailTest, AJoinOfThreeEdgesMakesEighteenIndices)
{
    trailDef_.vertCount = 4;
    trailDef_.indCount = 6;
    FxDrawState draw = Draw(0);
    draw.elemDef = &effect_->def->elemDefs[0];
    r_double_index_t out[9];
    FX_GenTrail_IndsForSegment(&draw, 10, out);
    const uint16_t* got = reinterpret_cast<const uint16_t*>(out);
    EXPECT_EQ(
        std::vector<uint16_t>(got, got + 18),
        (std::vector<uint16_t>{10, 11, 14, 15, 14, 11, 11, 12, 15, 16, 15, 12, 12, 13, 16, 17, 16, 13}));

    // Drawn: two live points give one join in the batch.
    AddPoint(0.0f, 0.0f, 900, 1);
    AddPoint(50.0f, 50.0f, 950, 2);
    DrawTrail(1000);
    FX_FlushSpriteBatch(system_, FX_REGION_EMISSIVE);
    const std::vector<MeshBatch> batches = Batches();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].indices,
              (std::vector<uint16_t>{0, 1, 4, 5, 4, 1, 1, 2, 5, 6, 5, 2, 2, 3, 6, 7, 6, 3}));
}

// ---- texture u ----------------------------------------------------------------------------------------

struct ScrollCase
{
    const char* name;
    int scrollTimeMsec;
    float uFirst, uSecond;
};

class FxTrailScrollTest : public FxTrailTest, public ::testing::WithParamInterface<ScrollCase>
{
};

TEST_P(FxTrailScrollTest, URunsBySpawnDistanceFromTheFirstPointsRepeat)
{
    const ScrollCase& c = GetParam();
    trailDef_.scrollTimeMsec = c.scrollTimeMsec;
    AddPoint(0.0f, 250.0f, 2000, 1);
    AddPoint(50.0f, 400.0f, 2100, 2);
    DrawTrail(2250);
    EXPECT_EQ(Us(), (std::vector<int16_t>{St(c.uFirst), St(c.uFirst), St(c.uSecond), St(c.uSecond)}));
}

// At 2,250 ms: 250 ms into a 1,000 ms period.
INSTANTIATE_TEST_SUITE_P(Scrolling, FxTrailScrollTest,
                         ::testing::Values(ScrollCase{"Still", 0, 0.5f, 2.0f},
                                           ScrollCase{"Forwards", 1000, 0.25f, 1.75f},
                                           ScrollCase{"Backwards", -1000, 1.75f, 3.25f}),
                         [](const ::testing::TestParamInfo<ScrollCase>& param)
                         { return std::string(param.param.name); });

// ---- which segments are drawn -------------------------------------------------------------------------

TEST_F(FxTrailTest, OneLivePointWithoutADeadOneBeforeItDrawsNothing)
{
    AddPoint(0.0f, 0.0f, 900, 1);
    // Not begun yet: not counted, not drawn.
    AddPoint(50.0f, 50.0f, 1100, 2);
    DrawTrail(1000);
    FX_FlushSpriteBatch(system_, FX_REGION_EMISSIVE);
    EXPECT_TRUE(Indices().empty());
    EXPECT_TRUE(Batches().empty());
    EXPECT_EQ(Vertices().size(), 2u);
}

// Points out of order (the trail's first not begun yet, two later ones begun): the first begun point has
// no dead point before it, so no end segment leads it; the two live points make one join.
TEST_F(FxTrailTest, AFirstBegunPointThatIsNotTheTrailsFirstHasNoEndSegmentBeforeIt)
{
    AddPoint(0.0f, 0.0f, 1100, 1);
    AddPoint(50.0f, 50.0f, 900, 2);
    AddPoint(100.0f, 100.0f, 950, 3);
    DrawTrail(1000);
    FX_FlushSpriteBatch(system_, FX_REGION_EMISSIVE);
    const std::vector<MeshVertex> verts = Vertices();
    ASSERT_EQ(verts.size(), 4u) << "two begun points, two cross-section vertices each";
    EXPECT_EQ(verts[0].xyz[0], 50.0f);
    EXPECT_EQ(verts[2].xyz[0], 100.0f);
    EXPECT_EQ(Indices().size(), 6u);
}

TEST_F(FxTrailTest, ANewTrailStartsTransparentAtItsFirstPoint)
{
    for (uint8_t firstSequence : {0, 1})
    {
        NewFrame();
        R_BeginCodeMeshVerts();
        system_->sprite = {};
        pointCount_ = 0;
        trail_->firstElemHandle = trail_->lastElemHandle = FX_HANDLE_NONE;
        AddPoint(0.0f, 0.0f, 900, firstSequence);
        AddPoint(50.0f, 50.0f, 950, (uint8_t)(firstSequence + 1));
        DrawTrail(1000);
        const std::vector<MeshVertex> v = Vertices();
        ASSERT_EQ(v.size(), 4u);
        const uint8_t firstAlpha = firstSequence == 0 ? 0 : 127;
        EXPECT_EQ(v[0].rgba[3], firstAlpha) << "sequence " << int(firstSequence);
        EXPECT_EQ(v[1].rgba[3], firstAlpha) << "sequence " << int(firstSequence);
        EXPECT_EQ(v[2].rgba[3], 127);
        EXPECT_EQ(v[3].rgba[3], 127);
        EXPECT_EQ(v[0].rgba[0], 128);
        EXPECT_EQ(v[0].rgba[1], 64);
    }
}

TEST_F(FxTrailTest, TheStripEndsWhereItsLifeRunsOut)
{
    // At 2,000 ms: normalised times 1.2 (dead) and 0.8.
    AddPoint(0.0f, 0.0f, 800, 1);
    AddPoint(100.0f, 100.0f, 1200, 2);
    DrawTrail(2000);

    const std::vector<MeshVertex> v = Vertices();
    ASSERT_EQ(v.size(), 4u);
    // The end segment half way from the dead point to the live one, in position and in u.
    EXPECT_NEAR(v[0].xyz[0], 50.0f, 1e-4f);
    EXPECT_NEAR(v[1].xyz[0], 50.0f, 1e-4f);
    EXPECT_EQ(v[0].st[0], St(0.5f));
    EXPECT_NEAR(v[0].xyz[1], -4.0f, 1e-4f);
    EXPECT_NEAR(v[1].xyz[1], 4.0f, 1e-4f);
    EXPECT_EQ(v[2].xyz[0], 100.0f);
    EXPECT_EQ(v[2].st[0], St(1.0f));
    // The dead point is drawn only through it.
    EXPECT_EQ(Indices(), (std::vector<uint16_t>{0, 1, 2, 3, 2, 1}));
}

TEST_F(FxTrailTest, ATrailWithoutVisualsIsSkipped)
{
    effect_->def->elemDefs[0].visualCount = 0;
    AddPoint(0.0f, 0.0f, 900, 1);
    AddPoint(50.0f, 50.0f, 950, 2);
    DrawTrail(1000);
    EXPECT_TRUE(Vertices().empty());
    EXPECT_TRUE(Indices().empty());
}

// ---- the batch ----------------------------------------------------------------------------------------

TEST_F(FxTrailTest, JoinsJoinTheBatchOfTheirMaterialAndFlushAnother)
{
    AddPoint(0.0f, 0.0f, 900, 1);
    AddPoint(50.0f, 50.0f, 950, 2);
    AddPoint(100.0f, 100.0f, 980, 3);

    // An open batch of the trail's material takes the joins in.
    r_double_index_t* quad;
    ASSERT_TRUE(R_ReserveCodeMeshIndices(6, &quad));
    system_->sprite = {quad, 6, &matA_, "before"};
    DrawTrail(1000);
    EXPECT_TRUE(Batches().empty());
    EXPECT_EQ(system_->sprite.indexCount, 18u);
    EXPECT_EQ(system_->sprite.indices, quad);

    // One of another material is flushed first.
    system_->sprite.material = &matB_;
    DrawTrail(1000);
    ASSERT_EQ(Batches().size(), 1u);
    EXPECT_EQ(Batches()[0].triCount, 6u);
    EXPECT_EQ(system_->sprite.material, &matA_);
    EXPECT_EQ(system_->sprite.indexCount, 12u);
    EXPECT_STREQ(system_->sprite.name, "test/effect");
}

// A flush followed by a failed reservation leaves an empty batch of the old material: the next quad of
// that material opens a surface at its own indices, not at the flushed ones.
TEST_F(FxTrailTest, AnEmptyBatchRestartsAtItsNextQuadEvenOfTheSameMaterial)
{
    NewFrame(12);
    R_BeginCodeMeshVerts();
    trailDef_.vertCount = 4;
    trailDef_.indCount = 6;
    AddPoint(0.0f, 0.0f, 900, 1);
    AddPoint(50.0f, 50.0f, 950, 2);

    TestEffectDef spriteDef("test/sprite");
    FxElemDef& s = spriteDef.AddOneShot(FX_ELEM_TYPE_SPRITE_ORIENTED);
    s.visualCount = 1;
    s.visuals.instance.material = &matB_;
    s.visSamples = &sample_;
    s.atlas.entryCount = 1;
    FxEffect* spriteEffect = &system_->effects[1];
    spriteEffect->def = spriteDef.Def();
    FxDrawState quad = Draw(0);
    quad.effect = spriteEffect;
    quad.elem = &system_->elems[0].item;
    quad.elemDef = &spriteEffect->def->elemDefs[0];
    quad.preVisState = {0.0f, 1.0f, quad.elemDef, spriteEffect, &sample_, 0, 255};
    quad.orient.axis[0][0] = quad.orient.axis[1][1] = quad.orient.axis[2][2] = 1.0f;

    FX_GenSpriteVerts(&quad, quad.orient.axis[1], quad.orient.axis[2]);
    // The trail flushes the quad's batch and finds no room for its 18 join indices.
    DrawTrail(1000);
    ASSERT_EQ(Batches().size(), 1u);
    EXPECT_EQ(system_->sprite.indexCount, 0u);
    FX_GenSpriteVerts(&quad, quad.orient.axis[1], quad.orient.axis[2]);
    FX_FlushSpriteBatch(system_, FX_REGION_EMISSIVE);

    const std::vector<MeshBatch> batches = Batches();
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].indices, (std::vector<uint16_t>{0, 1, 2, 2, 3, 0}));
    // Vertices 4 to 11 went to the trail's two segments.
    EXPECT_EQ(batches[1].indices, (std::vector<uint16_t>{12, 13, 14, 14, 15, 12}));
}
} // namespace
