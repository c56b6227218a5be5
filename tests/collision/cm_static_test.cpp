// Static models: placed, scaled and rotated models reached by point traces through the sector tree.
#include "tests/collision/cm_fixture.h"

#include "anim/dobj.h"
#include "collision/cm_world.h"
#include "collision/sv_world.h"
#include "tools/xmodel_builder.h"

#include <cmath>
#include <random>
#include <vector>

namespace
{
// Sends point traces through box-shaped static models and checks the results against hand-worked
// numbers and against a plain loop over the models. Place collects models in a map description,
// LoadWorld loads that description and links the world, and PointTrace then runs a segment with
// zero extents through SV_Trace. The description points at models held by the fixture, so they
// stay valid for the whole test. A model placed after LoadWorld has no effect until the next load.
constexpr float kIdentity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
// Model x along world y, model y along world -x.
constexpr float kQuarterTurn[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};

// Holds two box models of the same shape that differ in contents, so a test can pick a mask that
// meets one and misses the other. The models point at the surfaces beside them, which must live as
// long as the models are traced.
class CollisionStaticTest : public CollisionTest
{
  protected:
    void SetUp() override
    {
        CollisionTest::SetUp();
        // The box is 16 long in x, 8 in y and 32 high, standing on the model's origin. The unequal
        // sides show whether a rotation was applied.
        surf_ = {{-8, -4, 0}, {8, 4, 32}, 3, CONTENTS_SOLID, 7 << 20};
        solid_.collSurfs = &surf_;
        solid_.numCollSurfs = 1;
        solid_.contents = CONTENTS_SOLID;
        // Copied once surf_ is complete. The contents then have to change on the surface and on
        // the model alike.
        bodySurf_ = surf_;
        bodySurf_.contents = CONTENTS_BODY;
        body_.collSurfs = &bodySurf_;
        body_.numCollSurfs = 1;
        body_.contents = CONTENTS_BODY;
        XModelBuildBoxSurfaces(&solid_, &solidSurfs_);
        XModelBuildBoxSurfaces(&body_, &bodySurfs_);
        SV_SetupIgnoreEntParams(&ignore_, 1023);
    }
    void Place(XModel* model, float x, float y, float z, const float (*axis)[3], float scale)
    {
        CMB_StaticModel placed = {model, {x, y, z}, {}, scale};
        // axis arrives as a pointer to rows, which cannot initialise an array member, so the nine
        // values are copied singly.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                placed.axis[i][j] = axis[i][j];
        desc_.staticModels.push_back(placed);
    }
    void LoadWorld()
    {
        Load(desc_);
        CM_LinkWorld();
    }
    trace_t PointTrace(const float* start, const float* end, int mask, int staticmodels)
    {
        trace_t tr;
        float zero[3] = {0, 0, 0};
        SV_Trace(&tr, start, zero, zero, end, &ignore_, mask, 0, nullptr, staticmodels, nullptr, 0);
        return tr;
    }

    // A floor far below the models, wide enough for the sector tree to split several times.
    CMB_Description desc_ = OneBox(-4096, -4096, -1016, 4096, 4096, -1000);
    XModelCollSurf_s surf_;
    XModelCollSurf_s bodySurf_;
    XModel solid_ = {};
    XModel body_ = {};
    XModelBoxSurfaces solidSurfs_;
    XModelBoxSurfaces bodySurfs_;
    IgnoreEntParams ignore_;
};

TEST_F(CollisionStaticTest, AHitIsTheWorldWithAUnitNormalInWorldSpace)
{
    Place(&solid_, 100, 0, 0, kQuarterTurn, 2.0f); // x from 92 to 108 in the world
    LoadWorld();
    float start[3] = {0, 0, 10};
    float end[3] = {200, 0, 10};
    trace_t tr = PointTrace(start, end, CONTENTS_SOLID, 1);
    // The quarter turn lays the half depth of 4 along x and scale 2 makes it 8, so the face is at
    // 100 - 8 = 92 and 92 / 200 = 0.46, with no margin taken off.
    EXPECT_FLOAT_EQ(tr.fraction, 0.46f);
    EXPECT_EQ(tr.hitType, TRACE_HITTYPE_ENTITY);
    EXPECT_EQ(tr.hitId, 1022);
    EXPECT_EQ(Trace_GetEntityHitId(&tr), 1022);
    EXPECT_FLOAT_EQ(tr.normal[0], -1.0f);
    EXPECT_NEAR(tr.normal[1], 0.0f, 1e-6f);
    EXPECT_EQ(tr.surfaceFlags, 7 << 20);
    EXPECT_EQ(tr.contents, CONTENTS_SOLID);
    EXPECT_FALSE(tr.startsolid);

    // Only point traces that ask for static models see them.
    EXPECT_EQ(PointTrace(start, end, CONTENTS_SOLID, 0).fraction, 1.0f);
    trace_t box;
    float mins[3] = {-1, -1, -1};
    float maxs[3] = {1, 1, 1};
    SV_Trace(&box, start, mins, maxs, end, &ignore_, CONTENTS_SOLID, 0, nullptr, 1, nullptr, 0);
    EXPECT_EQ(box.fraction, 1.0f);
    // Unlike the box sweep above, this yes-or-no query is blocked by the model even with a box's
    // extents. Setting the last argument to 0 clears the same path.
    EXPECT_EQ(SV_TracePassed(start, mins, maxs, end, 1023, 1023, CONTENTS_SOLID, 0, nullptr, 1), 0);
    EXPECT_EQ(SV_TracePassed(start, mins, maxs, end, 1023, 1023, CONTENTS_SOLID, 0, nullptr, 0), 1);
}

TEST_F(CollisionStaticTest, ContentsTheMaskDoesNotMeetAreNeverTraced)
{
    Place(&body_, 100, 0, 0, kIdentity, 1.0f);
    LoadWorld();
    float start[3] = {0, 0, 10};
    float end[3] = {200, 0, 10};
    EXPECT_EQ(PointTrace(start, end, CONTENTS_SOLID, 1).fraction, 1.0f);
    // The answer is 1 for a clear segment and 0 for a blocked one.
    EXPECT_EQ(CM_PointTraceStaticModelsComplete(start, end, CONTENTS_SOLID), 1);
    EXPECT_EQ(CM_PointTraceStaticModelsComplete(start, end, CONTENTS_BODY), 0);
    // A segment that touches nothing passes.
    float high[3] = {0, 0, 100};
    float highEnd[3] = {200, 0, 100};
    EXPECT_EQ(CM_PointTraceStaticModelsComplete(high, highEnd, CONTENTS_BODY), 1);
}

TEST_F(CollisionStaticTest, TheNearerOfTwoModelsWinsWhateverTheirOrder)
{
    for (bool nearFirst : {true, false})
    {
        // desc_ outlives the pass, so without this the second pass would load four models instead
        // of two.
        desc_.staticModels.clear();
        if (nearFirst)
            Place(&solid_, 100, 0, 0, kIdentity, 1.0f);
        Place(&solid_, 150, 0, 0, kIdentity, 1.0f);
        if (!nearFirst)
            Place(&solid_, 100, 0, 0, kIdentity, 1.0f);
        LoadWorld();
        for (float direction : {1.0f, -1.0f})
        {
            // The boxes span x 92 to 108 and 142 to 158, so the reverse ray meets its first face
            // after 250 - 158 = 92 units.
            float start[3] = {direction > 0 ? 0.0f : 250.0f, 0, 10};
            float end[3] = {direction > 0 ? 250.0f : 0.0f, 0, 10};
            trace_t tr = PointTrace(start, end, CONTENTS_SOLID, 1);
            // The nearer box face is 92 away in both directions.
            EXPECT_FLOAT_EQ(tr.fraction, 92.0f / 250.0f) << nearFirst << " " << direction;
        }
        CM_Shutdown();
    }
}

// Many models spread over the sector tree: the walks agree with every model traced directly.
TEST_F(CollisionStaticTest, SectorWalksAgreeWithEveryModelTracedDirectly)
{
    std::mt19937 rng(18);
    std::uniform_real_distribution<float> coord(-4000, 4000);
    std::uniform_real_distribution<float> unit(0, 1);
    for (int i = 0; i < 40; ++i)
    {
        float yaw = unit(rng) * 6.2831853f;
        // The rows are the model's axes in world space. A yaw of 90 degrees gives kQuarterTurn, up
        // to rounding.
        float axis[3][3] = {{cosf(yaw), sinf(yaw), 0}, {-sinf(yaw), cosf(yaw), 0}, {0, 0, 1}};
        // Ten of the 40 models have body contents. Scales from 1 to 4 put the tops between 32 and
        // 128, so rays at heights up to 60 can pass over the smaller ones.
        Place(i % 4 == 3 ? &body_ : &solid_, coord(rng), coord(rng), 0, axis, 1.0f + 3.0f * unit(rng));
    }
    LoadWorld();
    int atRoot = 0;
    // A link holds the model's index plus one, so 0 can end the list and m - 1 finds the entry.
    for (uint16_t m = cm_world.sectors[1].contents.staticModels; m;
         m = cm.staticModelList[m - 1].writable.nextModelInWorldSector)
        ++atRoot;
    ASSERT_LT(atRoot, 20); // most were sorted down the tree
    int hits = 0;
    for (int n = 0; n < 3000; ++n)
    {
        float start[3] = {coord(rng), coord(rng), 60 * unit(rng)};
        float end[3] = {coord(rng), coord(rng), 60 * unit(rng)};
        int mask = n % 3 == 0 ? CONTENTS_SOLID | CONTENTS_BODY : CONTENTS_SOLID;
        // Both results start zeroed with fraction 1, so fields that neither way of tracing writes
        // still compare equal.
        trace_t walked = {};
        walked.fraction = 1.0f;
        CM_PointTraceStaticModels(&walked, start, end, mask);
        trace_t direct = {};
        direct.fraction = 1.0f;
        bool passes = true;
        for (unsigned i = 0; i < cm.numStaticModels; ++i)
        {
            if (!(cm.staticModelList[i].xmodel->contents & mask))
                continue;
            // direct is carried from model to model, so a later model counts only if its hit is
            // nearer than the one already held.
            CM_TraceStaticModel(&cm.staticModelList[i], &direct, start, end, mask);
            passes = passes && CM_TraceStaticModelComplete(&cm.staticModelList[i], start, end, mask);
        }
        // The comparison is exact, with no tolerance: the walk may skip models, but it must not
        // change the arithmetic of a hit.
        ASSERT_EQ(walked.fraction, direct.fraction) << n;
        ASSERT_EQ(walked.hitId, direct.hitId) << n;
        ASSERT_EQ(walked.hitType, direct.hitType) << n;
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(walked.normal[i], direct.normal[i]) << n;
        ASSERT_EQ(walked.surfaceFlags, direct.surfaceFlags) << n;
        ASSERT_EQ(walked.contents, direct.contents) << n;
        ASSERT_EQ(walked.material, direct.material) << n;
        ASSERT_EQ(walked.walkable, direct.walkable) << n;
        ASSERT_EQ(walked.startsolid, direct.startsolid) << n;
        ASSERT_EQ(walked.allsolid, direct.allsolid) << n;
        ASSERT_EQ(walked.boneIndex, direct.boneIndex) << n;
        ASSERT_EQ(walked.modelIndex, direct.modelIndex) << n;
        ASSERT_EQ(walked.partName, direct.partName) << n;
        ASSERT_EQ(walked.partGroup, direct.partGroup) << n;
        ASSERT_EQ(CM_PointTraceStaticModelsComplete(start, end, mask), passes ? 1 : 0) << n;
        hits += walked.fraction < 1.0f;
    }
    // Guards against an empty comparison: if nearly all the rays missed, the checks above would
    // prove little.
    EXPECT_GT(hits, 100);
}
} // namespace
