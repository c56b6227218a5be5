// The traces' and sight traces' edge cases on small maps.
#include "tests/collision/cm_fixture.h"

#include <cmath>
#include <vector>

namespace
{
// Runs sweeps, position tests and sight traces over small hand-made maps and compares fractions,
// normals and flags with worked numbers. A test first loads a map, or has its fixture load one,
// and then traces by model handle, where 0 is the world and the temporary handles stand for a box
// or brush list installed just before. The fixtures below add a temporary capsule and a single
// sloped triangle. Brush hits stop 0.125 short of the face, while point hits on triangles have no
// such margin.
class CollisionTraceTest : public CollisionTest
{
};

// Passed as both mins and maxs, this makes a sweep a point trace.
const float kPoint[3] = {0, 0, 0};

TEST_F(CollisionTraceTest, PositionTestsInsideAndOutsideABrush)
{
    Load(OneBox(0, 0, 0, 10, 10, 10, CONTENTS_SOLID | CONTENTS_GLASS));
    trace_t tr;
    float inside[3] = {5, 5, 5};
    // Start and end are equal, so this is a position test: being inside gives fraction 0 and sets
    // both solid flags.
    CM_BoxTrace(&tr, inside, inside, kPoint, kPoint, 0, MASK_SHOT);
    EXPECT_EQ(tr.fraction, 0.0f);
    EXPECT_TRUE(tr.startsolid && tr.allsolid);
    EXPECT_EQ(tr.surfaceFlags, 0);
    // The brush's whole contents are reported, not just the bits that met the mask.
    EXPECT_EQ(tr.contents, CONTENTS_SOLID | CONTENTS_GLASS);
    float outside[3] = {50, 5, 5};
    // tr still holds the solid result from above, so this also shows that CM_BoxTrace clears an
    // old result.
    CM_BoxTrace(&tr, outside, outside, kPoint, kPoint, 0, MASK_SHOT);
    EXPECT_EQ(tr.fraction, 1.0f);
    EXPECT_FALSE(tr.startsolid || tr.allsolid);
    EXPECT_EQ(tr.boneIndex, 254);
    EXPECT_EQ(tr.material, nullptr);
}

TEST_F(CollisionTraceTest, CapsuleShapeOfABox)
{
    // The radius is the smaller of half width and half height, and offsetZ is the half height left
    // over. For {16, 16, 36} that is 16 and 36 - 16 = 20; for {20, 20, 10} it is 10 and 0, a plain
    // sphere.
    struct Case
    {
        float half[3];
        float radius;
        float offsetZ;
    } cases[] = {{{16, 16, 36}, 16, 20}, {{20, 20, 10}, 10, 0}, {{0, 0, 0}, 0, 0}};
    Load(OneBox(0, 0, 0, 10, 10, 10));
    for (const Case& c : cases)
    {
        float mins[3] = {-c.half[0], -c.half[1], -c.half[2]};
        float start[3] = {0, 0, 100};
        float end[3] = {0, 0, 200};
        traceWork_t tw;
        CM_BuildTraceWork(&tw, start, end, mins, c.half, CONTENTS_SOLID);
        EXPECT_EQ(tw.radius, c.radius);
        EXPECT_EQ(tw.offsetZ, c.offsetZ);
    }
    TraceExtents e;
    // The delta is taken as start minus end, so 10 - 0 gives 0.1. An axis without movement gets 0
    // instead of a division by zero.
    e.start[2] = 10;
    CM_CalcTraceExtents(&e);
    EXPECT_EQ(e.invDelta[0], 0.0f);
    EXPECT_EQ(e.invDelta[2], 0.1f);
}

// A floor at z 0 and a slope: where sweeps stop, with what normal, and whether it can be stood on.
TEST_F(CollisionTraceTest, SweptHitsStopAtTheEpsilonWithTheLeadingSide)
{
    CMB_Description d = OneBox(-100, -100, -16, 100, 100, 0);
    float sMins[3] = {200, -50, 0};
    float sMaxs[3] = {300, 50, 100};
    float n[3] = {0.6f, 0.0f, 0.8f};
    // The plane is 0.6x + 0.8z = 160, passing through x 200, z 50. At x 250 its height is (160 -
    // 150) / 0.8 = 12.5.
    CMB_AddSlope(&d, sMins, sMaxs, n, 0.6f * 200 + 0.8f * 50, CONTENTS_SOLID, 1);
    Load(d);
    float pMins[3] = {-16, -16, -36};
    float pMaxs[3] = {16, 16, 36};
    // Fractions are the distance to the face, less 0.125, over the sweep's length: the player
    // travels 100 - 36 - 0.125 = 63.875 of 100. A sweep that ends 0.1 above the floor still hits,
    // as it ends within the margin, and one that starts 0.05 above gets 0, not a negative
    // fraction. Leaving a brush sets startsolid but does not stop the sweep.
    struct Case
    {
        const char* what;
        float start[3];
        float end[3];
        const float* mins;
        const float* maxs;
        float fraction;
        float normal[3];
        bool startsolid;
        bool walkable;
    } cases[] = {
        {"point onto the floor",
         {0, 0, 100},
         {0, 0, -8},
         kPoint,
         kPoint,
         (100 - 0.125f) / 108.0f,
         {0, 0, 1},
         false,
         true},
        {"player onto the floor",
         {0, 0, 100},
         {0, 0, 0},
         pMins,
         pMaxs,
         (100 - 36 - 0.125f) / 100.0f,
         {0, 0, 1},
         false,
         true},
        {"0.05 outside the floor moving in",
         {0, 0, 0.05f},
         {0, 0, -5},
         kPoint,
         kPoint,
         0.0f,
         {0, 0, 1},
         false,
         true},
        {"ending 0.1 short of the floor",
         {0, 0, 10},
         {0, 0, 0.1f},
         kPoint,
         kPoint,
         (10 - 0.125f) / 9.9f,
         {0, 0, 1},
         false,
         true},
        {"leaving the floor it starts in",
         {0, 0, -8},
         {0, 0, 50},
         kPoint,
         kPoint,
         1.0f,
         {0, 0, 0},
         true,
         false},
        {"player onto the slope",
         {250, 0, 200},
         {250, 0, -100},
         pMins,
         pMaxs,
         -1.0f,
         {0.6f, 0, 0.8f},
         false,
         true},
    };
    for (const Case& c : cases)
    {
        trace_t tr;
        CM_BoxTrace(&tr, c.start, c.end, c.mins, c.maxs, 0, MASK_PLAYERSOLID);
        // The slope's case carries -1, which skips this check; its stopping point is worked out
        // from the plane distance after the loop.
        if (c.fraction >= 0.0f)
        {
            EXPECT_FLOAT_EQ(tr.fraction, c.fraction) << c.what;
        }
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(tr.normal[i], c.normal[i]) << c.what;
        EXPECT_EQ(tr.startsolid, c.startsolid) << c.what;
        EXPECT_FALSE(tr.allsolid) << c.what;
        EXPECT_EQ(tr.walkable, c.walkable) << c.what;
    }
    // The slope holds the capsule's centre 16 + 0.8 x 20 units (and the epsilon) off its plane.
    trace_t tr;
    float start[3] = {250, 0, 200};
    float end[3] = {250, 0, -100};
    CM_BoxTrace(&tr, start, end, pMins, pMaxs, 0, MASK_PLAYERSOLID);
    // The expected distance is 16 + 16 + 0.125 = 32.125, which puts the centre at z = (32.125 +
    // 10) / 0.8, about 52.66.
    float z = start[2] + tr.fraction * (end[2] - start[2]);
    float planeDist = 0.6f * 250 + 0.8f * z - (0.6f * 200 + 0.8f * 50);
    EXPECT_NEAR(planeDist, 16 + 0.8f * 20 + 0.125f, 1e-3f);
}

TEST_F(CollisionTraceTest, TransformedTracesPickThePathAndLeaveMissesAlone)
{
    CMB_Description d = CMB_SampleDescription(1, 0);
    Load(d);
    trace_t tr;
    float start[3] = {1000, 1000, 1000};
    float end[3] = {1000, 1010, 1000};
    float origin[3] = {0, 0, 0};
    // Tiny but not zero, so the model counts as rotated.
    float angles[3] = {0, 0.001f, 0};
    CM_BoxTrace(&tr, start, end, kPoint, kPoint, 0, MASK_SHOT);
    // Planted values: the next trace misses, and a miss must leave an earlier, nearer result as it
    // was.
    tr.fraction = 0.5f;
    tr.normal[0] = 0.25f;
    CM_TransformedBoxTrace(&tr, start, end, kPoint, kPoint, 1, MASK_SHOT, origin, angles);
    EXPECT_EQ(tr.fraction, 0.5f);
    EXPECT_EQ(tr.normal[0], 0.25f);
    EXPECT_EQ(tr.boneIndex, 254);
    // This variant does not build on the result passed in: the planted 0.5 is gone and a miss
    // reads fraction 1 with boneIndex 0.
    CM_TransformedBoxTraceExternal(&tr, start, end, kPoint, kPoint, 1, MASK_SHOT, origin, angles);
    EXPECT_EQ(tr.boneIndex, 0);
    EXPECT_EQ(tr.fraction, 1.0f);
    // The door (8 thick along x) turned by yaw 90 stops a sweep along y.
    float yaw[3] = {0, 90, 0};
    float from[3] = {0, -100, 50};
    float to[3] = {0, 100, 50};
    CM_TransformedBoxTraceExternal(&tr, from, to, kPoint, kPoint, 1, MASK_SHOT, origin, yaw);
    // After the turn the door is 4 deep on either side of y 0, so the sweep from y -100 stops
    // after 95.875 of its 200 units.
    EXPECT_NEAR(tr.fraction, (100 - 4 - 0.125f) / 200.0f, 1e-5f);
    EXPECT_NEAR(tr.normal[1], -1.0f, 1e-5f);
}

// Sweeps that only graze the outside of everything there is: a box, and a triangle far from it. Each
// must end as the brush and the triangle tested directly say (for the box, within the surface margin).
TEST_F(CollisionTraceTest, SweepsAlongTheOutsideOfTheWorldMeetWhatTheyGraze)
{
    CMB_Description d = OneBox(0, 0, 0, 10, 10, 10);
    AddTriangle(d, 0, {100, 0, 0, 100, 100, 0, 200, 0, 0}); // faces up
    Load(d);
    // The margin is measured from the moving shape's side. A box of half size 1 ending at z 11.1
    // has its underside at 10.1, within 0.125 of the top at 10, and hits; ending at 12 leaves a
    // gap of 1 and misses. Moving parallel to a face inside the margin is no hit for a point.
    struct Case
    {
        const char* what;
        float start[3];
        float end[3];
        float half;
        bool hits;
    } cases[] = {
        {"a point ending short of the face by less than the margin", {-10, 5, 5}, {-0.1f, 5, 5}, 0, true},
        {"a point passing beside the face", {-0.1f, -20, 5}, {-0.1f, 30, 5}, 0, false},
        {"a box passing beside the face but reaching it", {-0.9f, -20, 5}, {-0.9f, 30, 5}, 1, true},
        {"a box ending short of the top by less than the margin", {5, 5, 30}, {5, 5, 11.1f}, 1, true},
        {"a box stopping well short of the top", {5, 5, 30}, {5, 5, 12}, 1, false},
        {"a point ending just past the triangle", {120, 10, 10}, {120, 10, -0.01f}, 0, true},
        {"a point ending just above the triangle", {120, 10, 10}, {120, 10, 0.01f}, 0, false},
        {"a sphere ending as it reaches the triangle", {120, 10, 10}, {120, 10, 3.99f}, 4, true},
        {"far above everything", {-500, -500, 900}, {500, 500, 901}, 4, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        float mins[3] = {-c.half, -c.half, -c.half};
        float maxs[3] = {c.half, c.half, c.half};
        trace_t tr;
        CM_BoxTrace(&tr, c.start, c.end, mins, maxs, 0, CONTENTS_SOLID);
        traceWork_t tw;
        CM_BuildTraceWork(&tw, c.start, c.end, mins, maxs, CONTENTS_SOLID);
        // The direct tests below read this work structure, so the shape is set by hand. The
        // extents are cubes, which have no capsule core, so the offset equals the radius on all
        // three axes.
        tw.isPoint = c.half == 0.0f;
        tw.radiusOffset[0] = tw.radiusOffset[1] = tw.radiusOffset[2] = tw.radius;
        trace_t direct = trace_t();
        direct.fraction = 1.0f;
        // The brush and the triangle write to the same result in turn, so it ends up holding the
        // nearer hit.
        CM_TraceThroughBrush(&tw, &cm.brushes[0], &direct);
        // Points and spheres use different triangle tests: the first takes a pointer to the
        // triangle's three indices, the second the triangle's number.
        if (tw.isPoint)
            CM_TracePointThroughTriangle(&tw, &cm.triIndices[0], &direct);
        else
            CM_TraceSphereThroughTriangle(&tw, 0, &direct);
        EXPECT_EQ(tr.fraction < 1.0f, c.hits);
        // Compared exactly, because culling on the way to the brush or triangle must not alter the
        // result.
        EXPECT_EQ(tr.fraction, direct.fraction);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(tr.normal[i], direct.normal[i]);
    }
    // A sweep that meets nothing leaves what an earlier one found, and says whether it can be stood on.
    trace_t tr;
    float start[3] = {-500, -500, 900};
    float end[3] = {500, 500, 901};
    CM_BoxTrace(&tr, start, end, kPoint, kPoint, 0, CONTENTS_SOLID);
    // Stands for an earlier hit on level ground. CM_Trace meets nothing here, keeps the 0.5 and
    // still works out walkable from the normal's z of 1.
    tr.fraction = 0.5f;
    tr.normal[2] = 1.0f;
    CM_Trace(&tr, start, end, kPoint, kPoint, 0, CONTENTS_SOLID);
    EXPECT_EQ(tr.fraction, 0.5f);
    EXPECT_TRUE(tr.walkable);
}

TEST_F(CollisionTraceTest, TracePointDownReportsOnlyWantedSurfaces)
{
    Load(OneBox(-100, -100, -16, 100, 100, 0));
    float start[3] = {0, 0, 50};
    float end[3] = {0, 0, -50};
    // The 7s are markers that show whether the call wrote to endpos.
    float endpos[3] = {7, 7, 7};
    float fraction = -1;
    EXPECT_EQ(CM_TracePointDown(start, end, CONTENTS_SOLID, SURF_TYPE_MASK, endpos, &fraction), 13 << 20);
    EXPECT_FLOAT_EQ(endpos[2], 0.125f);
    endpos[2] = 7;
    // The floor is hit but has no ladder flag, so the answer is 0 and endpos keeps its marker. The
    // fraction is written all the same: 50 - 0.125 = 49.875 of 100.
    EXPECT_EQ(CM_TracePointDown(start, end, CONTENTS_SOLID, SURF_LADDER, endpos, &fraction), 0);
    EXPECT_FLOAT_EQ(fraction, 49.875f / 100.0f);
    EXPECT_EQ(endpos[2], 7.0f);
    // A caller that does not need the fraction may pass null, as here on a trace that meets
    // nothing.
    EXPECT_EQ(CM_TracePointDown(start, end, CONTENTS_WATER, SURF_TYPE_MASK, endpos, nullptr), 0);
}

TEST_F(CollisionTraceTest, SegmentCulls)
{
    TraceExtents e;
    float s[3] = {0, 5, 0};
    float t[3] = {10, 5, 0};
    for (int i = 0; i < 3; ++i)
    {
        e.start[i] = s[i];
        e.end[i] = t[i];
    }
    // Must follow the writes to start and end, since the inverse deltas are derived from them.
    CM_CalcTraceExtents(&e);
    float mins[3] = {2, 5, -1};
    float maxs[3] = {4, 8, 1};
    // True means culled, and the last argument is the fraction of the segment still of interest.
    // The segment reaches the box at x 2, which is 2 / 10 = 0.2, so a limit of 0.2 culls it and
    // 0.21 does not.
    EXPECT_FALSE(CM_TraceBox(&e, mins, maxs, 1.0f)); // lying in the y face is not culled
    EXPECT_TRUE(CM_TraceBox(&e, mins, maxs, 0.2f));  // enters exactly where the part ends
    EXPECT_FALSE(CM_TraceBox(&e, mins, maxs, 0.21f));
    float centre[3] = {5, 8, 0};
    // The segment passes 3 units from the centre, so a radius of 3 only touches and is culled.
    // With radius 3.01 it enters near x 4.75, well beyond the first tenth, so a limit of 0.1 culls
    // it again.
    EXPECT_TRUE(CM_TraceSphere(&e, centre, 3.0f, 1.0f)); // passing exactly at the radius
    EXPECT_FALSE(CM_TraceSphere(&e, centre, 3.01f, 1.0f));
    EXPECT_TRUE(CM_TraceSphere(&e, centre, 3.01f, 0.1f));
}

TEST_F(CollisionTraceTest, SightTracesAndTheirHint)
{
    CMB_Description d = OneBox(0, 0, 0, 10, 10, 10, CONTENTS_SOLID);
    float a[3] = {50, 0, 0};
    float b[3] = {60, 10, 10};
    // Added second, so sight traces report this brush as 2: the result is the brush's index plus
    // one, and 0 means clear.
    CMB_AddBox(&d, a, b, CONTENTS_GLASS, 0);
    Load(d);
    float inside[3] = {5, 5, 5};
    float far[3] = {100, 5, 5};
    float outside[3] = {-50, 5, 5};
    EXPECT_EQ(CM_BoxSightTrace(0, inside, far, kPoint, kPoint, 0, CONTENTS_SOLID), 1);
    EXPECT_EQ(CM_BoxSightTrace(0, inside, inside, kPoint, kPoint, 0, CONTENTS_SOLID), 1);
    EXPECT_EQ(CM_BoxSightTrace(0, outside, outside, kPoint, kPoint, 0, CONTENTS_SOLID), 0);
    float beyond[3] = {30, 5, 5};
    EXPECT_EQ(CM_BoxSightTrace(0, beyond, far, kPoint, kPoint, 0, CONTENTS_GLASS), 2);
    // The hint is tried first, whatever the mask now says.
    EXPECT_EQ(CM_BoxSightTrace(2, beyond, far, kPoint, kPoint, 0, CONTENTS_WATER), 2);
    EXPECT_EQ(CM_SightTracePoint(2, beyond, far, CONTENTS_WATER), 2);
    // A hint outside the brush range is ignored, and the ordinary trace then finds nothing that
    // meets the mask.
    EXPECT_EQ(CM_BoxSightTrace(-1, beyond, far, kPoint, kPoint, 0, CONTENTS_WATER), 0);
    EXPECT_EQ(CM_BoxSightTrace(99, beyond, far, kPoint, kPoint, 0, CONTENTS_WATER), 0);
    // Ending exactly on the face does not block.
    float onFace[3] = {50, 5, 5};
    // Sight traces have no surface margin, whereas a box trace already counts an end 0.1 short of
    // a face as a hit.
    EXPECT_EQ(CM_SightTracePoint(0, beyond, onFace, CONTENTS_GLASS), 0);
    EXPECT_EQ(CM_BoxSightTrace(0, beyond, onFace, kPoint, kPoint, 0, CONTENTS_GLASS), 0);
}

TEST_F(CollisionTraceTest, TemporaryBrushListsClipWhateverTheirContents)
{
    Load(OneBox(0, 0, 0, 10, 10, 10));
    BrushWrapper w = {};
    w.brush = cm.brushes[0];
    // Changed on the copy, so the map's own brush keeps its contents. The mask below does not
    // include water, yet the sweep must still be clipped.
    w.brush.contents = CONTENTS_WATER;
    PhysGeomInfo info = {};
    info.brush = &w;
    PhysGeomList list = {1, &info, 0};
    EXPECT_EQ(CM_TempBrushModel(&list), TEMP_BRUSH_MODEL_HANDLE);
    trace_t tr;
    float start[3] = {-20, 5, 5};
    float end[3] = {20, 5, 5};
    CM_BoxTrace(&tr, start, end, kPoint, kPoint, TEMP_BRUSH_MODEL_HANDLE, CONTENTS_SOLID);
    EXPECT_FLOAT_EQ(tr.fraction, (20 - 0.125f) / 40.0f);
    float inside[3] = {5, 5, 5};
    CM_BoxTrace(&tr, inside, inside, kPoint, kPoint, TEMP_BRUSH_MODEL_HANDLE, CONTENTS_SOLID);
    // The position test does respect the mask, unlike the sweep: the same point in a solid brush
    // is reported as startsolid in the next test.
    EXPECT_FALSE(tr.startsolid);
    // A temporary brush is no part of the map's numbering, so a blocked sight trace answers -1
    // instead of an index plus one.
    EXPECT_EQ(CM_BoxSightTrace(0, start, end, kPoint, kPoint, TEMP_BRUSH_MODEL_HANDLE, CONTENTS_SOLID), -1);
}

// A model's geometry list may hold boxes and other shapes beside its brushes: those have no brush, and the
// three traces go on to the brushes after them.
TEST_F(CollisionTraceTest, TemporaryListsPassOverGeometryWithoutABrush)
{
    Load(OneBox(0, 0, 0, 10, 10, 10));
    BrushWrapper w = {};
    w.brush = cm.brushes[0];
    // Zeroed, so the first entry's brush pointer is null and the traces have to step past it to
    // reach the second.
    PhysGeomInfo infos[2] = {};
    infos[0].type = 1; // a box
    infos[1].brush = &w;
    PhysGeomList list = {2, infos, 0};
    ASSERT_EQ(CM_TempBrushModel(&list), TEMP_BRUSH_MODEL_HANDLE);
    trace_t tr;
    float start[3] = {-20, 5, 5};
    float end[3] = {20, 5, 5};
    CM_BoxTrace(&tr, start, end, kPoint, kPoint, TEMP_BRUSH_MODEL_HANDLE, CONTENTS_SOLID);
    EXPECT_FLOAT_EQ(tr.fraction, (20 - 0.125f) / 40.0f);
    float inside[3] = {5, 5, 5};
    CM_BoxTrace(&tr, inside, inside, kPoint, kPoint, TEMP_BRUSH_MODEL_HANDLE, CONTENTS_SOLID);
    EXPECT_TRUE(tr.startsolid);
    EXPECT_EQ(CM_BoxSightTrace(0, start, end, kPoint, kPoint, TEMP_BRUSH_MODEL_HANDLE, CONTENTS_SOLID), -1);
}
} // namespace

namespace
{
// Gives each test a temporary capsule at the origin, with the map's own brush about 1000 units
// away.
class CollisionCapsuleTest : public CollisionTest
{
  protected:
    void SetUp() override
    {
        CollisionTest::SetUp();
        Load(OneBox(1000, 1000, 1000, 1010, 1010, 1010));
        float mins[3] = {-10, -10, -30};
        float maxs[3] = {10, 10, 30}; // radius 10, core from z -20 to 20
        // Installed once the map is loaded. A test may call this again to replace the box, since
        // one handle serves whichever was set last.
        CM_TempBoxModel(mins, maxs, CONTENTS_BODY);
    }
    trace_t Sweep(const float* start, const float* end, float half, int mask = CONTENTS_BODY)
    {
        float mins[3] = {-half, -half, -half};
        float maxs[3] = {half, half, half};
        trace_t tr;
        // A marker value: a miss has to overwrite it with 0, which the sweep test checks.
        tr.contents = 12345;
        CM_BoxTrace(&tr, start, end, mins, maxs, TEMP_BOX_MODEL_HANDLE, mask);
        return tr;
    }
};

TEST_F(CollisionCapsuleTest, SweepsAgainstTheTemporaryCapsule)
{
    // Into the side, the radii add up to 10 + 5 = 15, so the sweep covers 85 of 100 units less the
    // 0.125 backoff. Overlapping at the start gives fraction 0 and a normal pointing from the
    // capsule's axis to the mover, even when it is leaving; allsolid is set only if the end
    // overlaps too. This differs from a brush, which lets a leaving sweep run to fraction 1.
    struct Case
    {
        const char* what;
        float start[3];
        float end[3];
        float half;
        float fraction;
        float normal[3];
        bool startsolid;
        bool allsolid;
    } cases[] = {
        // Down onto the top sphere: stops 10 above the core's top, backed off 0.125 along the centres' line.
        {"down onto the top", {0, 0, 100}, {0, 0, 0}, 0, 0.7f - 0.00125f, {0, 0, 1}, false, false},
        {"above moving up", {0, 0, 100}, {0, 0, 200}, 0, 1.0f, {0, 0, 0}, false, false},
        {"below moving down", {0, 0, -100}, {0, 0, -200}, 0, 1.0f, {0, 0, 0}, false, false},
        {"into the side",
         {-100, 0, 0},
         {0, 0, 0},
         5,
         (100 - 15) / 100.0f - 0.125f / 100.0f,
         {-1, 0, 0},
         false,
         false},
        {"passing over", {-100, 0, 60}, {100, 0, 60}, 0, 1.0f, {0, 0, 0}, false, false},
        {"overlapping and staying", {3, 0, 0}, {4, 0, 0}, 0, 0.0f, {1, 0, 0}, true, true},
        {"overlapping and leaving sideways", {3, 0, 0}, {100, 0, 0}, 0, 0.0f, {1, 0, 0}, true, false},
        {"culled beyond a unit", {-100, 12, 0}, {100, 12, 0}, 0, 1.0f, {0, 0, 0}, false, false},
    };
    for (const Case& c : cases)
    {
        trace_t tr = Sweep(c.start, c.end, c.half);
        EXPECT_NEAR(tr.fraction, c.fraction, 1e-5f) << c.what;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(tr.normal[i], c.normal[i], 1e-5f) << c.what;
        EXPECT_EQ(tr.startsolid, c.startsolid) << c.what;
        EXPECT_EQ(tr.allsolid, c.allsolid) << c.what;
        EXPECT_EQ(tr.contents, tr.fraction < 1.0f ? CONTENTS_BODY : 0) << c.what;
        float mins[3] = {-c.half, -c.half, -c.half};
        float maxs[3] = {c.half, c.half, c.half};
        // Any nonzero answer becomes true, so this checks that the sight trace is blocked exactly
        // when the sweep stops early.
        bool blocked = CM_BoxSightTrace(0, c.start, c.end, mins, maxs, TEMP_BOX_MODEL_HANDLE, CONTENTS_BODY);
        EXPECT_EQ(blocked, tr.fraction < 1.0f) << c.what;
    }
    float start[3] = {0, 0, 100};
    float end[3] = {0, 0, 0};
    EXPECT_EQ(Sweep(start, end, 0, CONTENTS_SOLID).fraction, 1.0f); // the mask misses the box's contents
    EXPECT_EQ(CM_BoxSightTrace(0, start, end, kPoint, kPoint, TEMP_BOX_MODEL_HANDLE, CONTENTS_SOLID), 0);
}

TEST_F(CollisionCapsuleTest, PositionTestsMarkSolidWithoutContents)
{
    // 5 above the core's top at z 20, so inside the radius of 10; the point at z 31 is 11 above it
    // and clear.
    float inside[3] = {0, 0, 25}; // above the core's top, within the radius
    trace_t tr = Sweep(inside, inside, 0);
    EXPECT_TRUE(tr.startsolid && tr.allsolid);
    EXPECT_EQ(tr.fraction, 0.0f);
    float outside[3] = {0, 0, 31};
    EXPECT_FALSE(Sweep(outside, outside, 0).startsolid);
    // A box wider than tall is a sphere as big as its height.
    float mins[3] = {-30, -30, -10};
    float maxs[3] = {30, 30, 10};
    // The radius becomes 10, the half height, so x 11 is outside although the box itself reaches
    // to 30, and x 9 is inside.
    CM_TempBoxModel(mins, maxs, CONTENTS_BODY);
    float side[3] = {11, 0, 0};
    EXPECT_FALSE(Sweep(side, side, 0).startsolid);
    float near[3] = {9, 0, 0};
    EXPECT_TRUE(Sweep(near, near, 0).startsolid);
}
} // namespace

namespace
{
// Loads one sloped triangle near the origin, with the map's box at 900 so that it stays out of the
// traces.
class CollisionMeshTest : public CollisionTest
{
  protected:
    void SetUp() override
    {
        CollisionTest::SetUp();
        CMB_Description d = OneBox(900, 900, 0, 910, 910, 10);
        // One up-facing triangle in the plane z = 10 + x / 10 (normal leaning back along x):
        // (V0 - V2) x (V0 - V1) points up.
        AddTriangle(d, 1, {0, 0, 10, 0, 100, 10, 100, 0, 20});
        Load(d);
    }
};

TEST_F(CollisionMeshTest, PointTracesHitTheFrontOfTrianglesExactly)
{
    trace_t tr;
    float start[3] = {10, 10, 50};
    float end[3] = {10, 10, -50};
    CM_BoxTrace(&tr, start, end, kPoint, kPoint, 0, CONTENTS_SOLID);
    EXPECT_FLOAT_EQ(tr.fraction, (50 - 11) / 100.0f); // no margin for points
    // The plane rises 1 for every 10 along x, so its normal is (-0.1, 0, 1) divided by its length,
    // the root of 1.01.
    float len = sqrtf(1 + 0.01f);
    EXPECT_NEAR(tr.normal[0], -0.1f / len, 1e-6f);
    EXPECT_NEAR(tr.normal[2], 1.0f / len, 1e-6f);
    EXPECT_TRUE(tr.walkable); // from the normal
    EXPECT_FALSE(tr.startsolid);
    EXPECT_EQ(tr.contents, CONTENTS_SOLID);
    EXPECT_EQ(tr.surfaceFlags, 13 << 20);
    EXPECT_STREQ(tr.material, "metal");
    // Triangles have one solid side: the same segment reversed meets the back and goes through.
    CM_BoxTrace(&tr, end, start, kPoint, kPoint, 0, CONTENTS_SOLID); // from below
    EXPECT_EQ(tr.fraction, 1.0f);
    // A point starting exactly on the plane and moving in still hits, at fraction 0.
    float onPlane[3] = {10, 10, 11};
    CM_BoxTrace(&tr, onPlane, end, kPoint, kPoint, 0, CONTENTS_SOLID);
    EXPECT_EQ(tr.fraction, 0.0f);
    CM_BoxTrace(&tr, start, end, kPoint, kPoint, 0, CONTENTS_WATER); // the material misses the mask
    EXPECT_EQ(tr.fraction, 1.0f);
    // Sight traces number triangles after the brushes: the brush count, plus one, plus the
    // triangle's index, here 0.
    EXPECT_EQ(CM_SightTracePoint(0, start, end, CONTENTS_SOLID), cm.numBrushes + 1 + 0);
    // Outside the triangle's edges.
    float past[3] = {90, 90, 50};
    float pastEnd[3] = {90, 90, -50};
    CM_BoxTrace(&tr, past, pastEnd, kPoint, kPoint, 0, CONTENTS_SOLID);
    EXPECT_EQ(tr.fraction, 1.0f);
    // A primitive list holding the tree's partition node.
    col_prim_t prim;
    prim.type = 0;
    prim.tree = &cm.aabbTrees[1];
    CM_BoxTrace(&tr, start, end, kPoint, kPoint, 0, CONTENTS_SOLID, &prim, 1);
    EXPECT_FLOAT_EQ(tr.fraction, 0.39f);
    EXPECT_EQ(CM_SightTracePoint(0, start, end, CONTENTS_SOLID, &prim, 1), cm.numBrushes + 1);
}

TEST_F(CollisionMeshTest, TheValidatorHoldsTreesToTheWalksStack)
{
    // 46 x 46 cells: 4,232 triangles in 133 partitions under one root, more than the stack's 128.
    CMB_Description d = OneBox(0, 0, 0, 8, 8, 8);
    // Puts all partitions directly under one root, so a walk has to hold all of them pending at
    // once.
    d.flatMeshTrees = true;
    d.partitionTriangles = 32;
    float origin[3] = {-500, -500, 0};
    CMB_AddTerrain(&d, origin, 46, 20, 1, 1);
    EXPECT_COM_ERROR(
        ERR_DROP, "Clip map 'maps/sample.d3dbsp' is corrupt: aabb tree 0 needs more than 128 pending nodes",
        Load(d));
    CMB_Description fits = OneBox(0, 0, 0, 8, 8, 8);
    fits.flatMeshTrees = true;
    fits.partitionTriangles = 32;
    // 45 x 45 x 2 = 4,050 triangles in groups of 32 fill 126 partitions and part of one more. The
    // 127 nodes fit the stack, so the load must succeed.
    CMB_AddTerrain(&fits, origin, 45, 20, 1, 1); // 4,050 triangles, 127 partitions
    Load(fits);
    EXPECT_EQ(cm.aabbTrees[0].childCount, 127);
}
TEST_F(CollisionMeshTest, TheValidatorChecksSharedAabbNodesOnceAndRefusesTreesWhosePathsMultiply)
{
    // Copied by value, since cm.aabbTrees is pointed at other storage below while these two remain
    // the templates.
    const CollisionAabbTree root = cm.aabbTrees[0];
    const CollisionAabbTree partition = cm.aabbTrees[1];
    // Node i has the children i + 1 and i + 2: 62 nodes, 61 deep, with some 2.5e12 paths from node 0.
    std::vector<CollisionAabbTree> chain(62, partition);
    // Nodes 60 and 61 keep the partition's form and end the chain. The first 60 become inner nodes
    // whose children overlap with those of the next node.
    for (int i = 0; i < 60; ++i)
    {
        chain[(size_t)i].childCount = 2;
        chain[(size_t)i].u.firstChildIndex = i + 1;
    }
    // The map now reads its nodes from this vector, which must stay alive and unresized while it
    // is validated or traced.
    cm.aabbTrees = chain.data();
    cm.aabbTreeCount = (int)chain.size();
    EXPECT_COM_ERROR(ERR_DROP, "Clip map 'maps/sample.d3dbsp' is corrupt: aabb tree 0 does not end",
                     CM_ValidateMap());
    // Two roots over the same two partition nodes, which every leaf lists: accepted, and traced.
    std::vector<CollisionAabbTree> shared = {root, root, partition, partition};
    for (int i = 0; i < 2; ++i)
    {
        // Nodes 0 and 1 both take 2 and 3 as their children, so the partitions are reached by two
        // routes.
        shared[(size_t)i].childCount = 2;
        shared[(size_t)i].u.firstChildIndex = 2;
    }
    cm.aabbTrees = shared.data();
    cm.aabbTreeCount = (int)shared.size();
    // Raises the count so that the leaves take in the second root as well.
    for (unsigned l = 0; l < cm.numLeafs; ++l)
        cm.leafs[l].collAabbCount = 2;
    CaughtComError caught = CatchComError([] { CM_ValidateMap(); });
    EXPECT_FALSE(caught.raised) << caught.message;
    trace_t tr;
    float start[3] = {10, 10, 50};
    float end[3] = {10, 10, -50};
    CM_BoxTrace(&tr, start, end, kPoint, kPoint, 0, CONTENTS_SOLID);
    // Meeting the same triangle through both roots must not change the hit: still 39 / 100.
    EXPECT_FLOAT_EQ(tr.fraction, 0.39f);
}
} // namespace

namespace
{
TEST_F(CollisionTest, APointTracesTreeIsWalkedDepthFirstInIndexOrderSoTheFirstOfTwoEqualHitsKeepsItsNormal)
{
    // Two triangles under one root, one per partition node, both crossed by the trace at z = 0 (fraction
    // exactly 0.5): a flat one and one in the plane z = x - 1.
    CMB_Description d = OneBox(900, 900, 0, 910, 910, 10);
    d.flatMeshTrees = true;
    // One triangle per partition gives two child nodes, which the test needs in order to tell
    // their visiting order apart.
    d.partitionTriangles = 1;
    CMB_Mesh mesh;
    mesh.material = 1;
    mesh.verts = {-9, -10, 0, 1, 10, 0, 11, -10, 0, -9, -10, -10, 1, 10, 0, 11, -10, 10};
    mesh.tris = {0, 1, 2, 3, 4, 5};
    d.meshes.push_back(mesh);
    Load(d);
    // The rest of the test addresses nodes 1 and 2 as the root's children, so the tree's shape is
    // checked first.
    ASSERT_EQ(cm.aabbTrees[0].childCount, 2);
    ASSERT_EQ(cm.aabbTrees[0].u.firstChildIndex, 1);
    // The second child's box reaches far up, so a walk that took the child the trace enters first would
    // take it first.
    for (CollisionAabbTree* node : {&cm.aabbTrees[0], &cm.aabbTrees[2]})
    {
        // Moves the box's top to z 90 and keeps its bottom: a bottom of -10 gives centre 40 and
        // half size 50. The root is stretched too, since it has to enclose its child.
        float lo = node->origin[2] - node->halfSize[2];
        node->origin[2] = (lo + 90.0f) * 0.5f;
        node->halfSize[2] = (90.0f - lo) * 0.5f;
    }
    auto faceNormal = [](const CollisionAabbTree& node, float* n)
    {
        // Goes from the node to its partition's first triangle, three indices per triangle, so it
        // does not matter which of the two triangles the tree put first.
        const uint16_t* tri = &cm.triIndices[3 * cm.partitions[node.u.partitionIndex].firstTri];
        const float* v0 = cm.verts[tri[0]];
        const float* v1 = cm.verts[tri[1]];
        const float* v2 = cm.verts[tri[2]];
        float a[3] = {v0[0] - v2[0], v0[1] - v2[1], v0[2] - v2[2]};
        float b[3] = {v0[0] - v1[0], v0[1] - v1[1], v0[2] - v1[2]};
        // Uses the winding (V0 - V2) x (V0 - V1), as in the mesh fixture. The flat triangle gives
        // (0, 0, 1) and the sloped one about (-0.707, 0, 0.707).
        float c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        float len = sqrtf(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
        for (int i = 0; i < 3; ++i)
            n[i] = c[i] / len;
    };
    float first[3];
    float second[3];
    faceNormal(cm.aabbTrees[1], first);
    faceNormal(cm.aabbTrees[2], second);
    ASSERT_GT(std::fabs(first[0] - second[0]), 0.5f); // the two orders give different normals
    float start[3] = {1, 1, 100};
    float end[3] = {1, 1, -100};
    trace_t tr;
    CM_BoxTrace(&tr, start, end, kPoint, kPoint, 0, CONTENTS_SOLID);
    EXPECT_EQ(tr.fraction, 0.5f);
    // Both triangles give 0.5, and the second must not replace an equal hit, so the normal belongs
    // to child 1.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(tr.normal[i], first[i], 1e-6f) << i;
    // 0.7 is the lowest normal z that counts as standing ground; both triangles are above it.
    EXPECT_EQ(tr.walkable, first[2] >= 0.7f);
}

TEST_F(CollisionTest, SpheresAndCapsulesStopAnEighthShortOfATrianglesFace)
{
    CMB_Description d = OneBox(900, 900, 0, 910, 910, 10);
    AddTriangle(d, 1, {-200, -200, 0, -200, 400, 0, 400, -200, 0}); // faces up
    Load(d);
    // stopZ is the radius plus the core's half length plus 0.125: 16 + 0 + 0.125 for the sphere
    // and 16 + 20 + 0.125 for the capsule.
    struct Case
    {
        const char* what;
        float half[3];
        float startZ;
        float endZ;
        float stopZ; // the centre's height at the hit
    } cases[] = {
        {"sphere of radius 16", {16, 16, 16}, 100, -100, 16.125f},
        {"capsule of radius 16 and core 20", {16, 16, 36}, 100, -100, 36.125f},
    };
    for (const Case& c : cases)
    {
        float mins[3] = {-c.half[0], -c.half[1], -c.half[2]};
        float start[3] = {0, 0, c.startZ};
        float end[3] = {0, 0, c.endZ};
        trace_t tr;
        CM_BoxTrace(&tr, start, end, mins, c.half, 0, CONTENTS_SOLID);
        // Turns the fraction back into a height: for the sphere, 83.875 of 200 units down from 100
        // gives 16.125.
        EXPECT_NEAR(c.startZ + tr.fraction * (c.endZ - c.startZ), c.stopZ, 1e-3f) << c.what;
        EXPECT_NEAR(tr.normal[2], 1.0f, 1e-6f) << c.what;
        EXPECT_TRUE(tr.walkable) << c.what; // from the normal
        EXPECT_FALSE(tr.startsolid) << c.what;
    }
    // Resting 0.05 above the face and moving in: fraction 0, not start-solid.
    float sMins[3] = {-16, -16, -16};
    float sMaxs[3] = {16, 16, 16};
    // The gap of 0.05 is smaller than the 0.125 margin, so the stopping point would lie behind the
    // start; the fraction is held at 0.
    float rest[3] = {0, 0, 16.05f};
    float down[3] = {0, 0, 0};
    trace_t tr;
    CM_BoxTrace(&tr, rest, down, sMins, sMaxs, 0, CONTENTS_SOLID);
    EXPECT_EQ(tr.fraction, 0.0f);
    EXPECT_FALSE(tr.startsolid);
    // Moving against the normal from behind the face: 10 units behind is start-solid, 20 is clear.
    float from10[3] = {0, 0, -10};
    float to[3] = {0, 0, -30};
    // The centre is 10 below the face, less than the radius of 16, so the sphere already reaches
    // through it. From 20 below there are 4 units to spare and the sweep is free.
    CM_BoxTrace(&tr, from10, to, sMins, sMaxs, 0, CONTENTS_SOLID);
    EXPECT_EQ(tr.fraction, 0.0f);
    EXPECT_TRUE(tr.startsolid);
    float from20[3] = {0, 0, -20};
    float to20[3] = {0, 0, -40};
    CM_BoxTrace(&tr, from20, to20, sMins, sMaxs, 0, CONTENTS_SOLID);
    EXPECT_EQ(tr.fraction, 1.0f);
}
} // namespace
