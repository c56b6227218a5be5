// Spline curves: building through nodes, evaluation, movement with one node notify per server update,
// pausing, sorting, and the 3,672-byte big-endian record.
#include "core/curve.h"

#include "game/g_scr_entry.h"
#include "game_script/scr_const.h"
#include "script/scr_vm.h"

#include <array>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace
{

// Exercises a single curve object without the manager: nodes are added, Build prepares them, and
// positions are then read by fraction or by travelling. The type must be chosen before Build,
// which works according to it. Travel needs the curve unpaused, and ServerUpdate also reports
// nodes as they are passed. Those notices go to a capture log that one helper drains bit by bit.
// The last tests pin the byte layout of the saved record, its round trip and its refusal of bad
// values.
constexpr unsigned short kCurveNodehit = 101;
constexpr unsigned short kCurveStart = 102;
constexpr unsigned short kCurveEnd = 103;

// Needs only the capture log, the script constants and numbered entities, so it sits directly on
// the gtest base.
class CurveTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        Scr_CaptureReset();
        scr_const.curve_nodehit = kCurveNodehit;
        scr_const.curve_start = kCurveStart;
        scr_const.curve_end = kCurveEnd;
        for (int i = 0; i < MAX_GENTITIES; ++i)
            g_entities[i].s.number = i;
    }
    void TearDown() override
    {
        EXPECT_EQ(Scr_CapturePendingParams(), 0) << "parameters left on the script stack";
        scr_const = {};
    }

    // Adds untimed nodes, whose spacing is measured from their positions. The caller still has to
    // call Build.
    static void Add(cCurve& curve, std::initializer_list<std::array<float, 3>> nodes)
    {
        for (const auto& p : nodes)
            curve.AddNode(p.data());
    }

    // The notifies sent since the last call, as (entity, name, params...).
    static std::vector<std::vector<int>> TakeNotifies()
    {
        // The cursor is static and so outlives a single test. When the log is shorter than the
        // cursor, it has been reset and reading starts again from its beginning.
        static int seen = 0;
        if (Scr_CaptureCallCount() < seen)
            seen = 0;
        std::vector<std::vector<int>> out;
        for (; seen < Scr_CaptureCallCount(); ++seen)
        {
            const ScrCaptureCall* call = Scr_CaptureCall(seen);
            if (call->kind != SCR_CAPTURE_NOTIFY)
                continue;
            // A row is entity, name, then the parameters in push order. A hit of node 1 on curve 4
            // sent to entity 12 reads 12, kCurveNodehit, 1, 4.
            std::vector<int> row = {call->entnum, call->nameOrHandle};
            for (int i = 0; i < call->paramCount; ++i)
                row.push_back(call->params[i].value);
            out.push_back(row);
        }
        return out;
    }
};

// Compares each axis within the tolerance. Passing 0 demands equal values, which the tests use
// where two routes must give the same result.
void ExpectPos(const float* p, float x, float y, float z, float tolerance = 1e-3f)
{
    EXPECT_NEAR(p[0], x, tolerance);
    EXPECT_NEAR(p[1], y, tolerance);
    EXPECT_NEAR(p[2], z, tolerance);
}

// A new curve has no targets, which is entity number 1023, and is paused. mLastNode is -1 because
// no node has been announced, so node 0 comes next.
TEST_F(CurveTest, ResetState)
{
    cCurve curve;
    EXPECT_EQ(curve.mNotifyEntNum, 1023);
    EXPECT_EQ(curve.mCameraEntNum, 1023);
    EXPECT_EQ(curve.mSpeed, 12.0f);
    EXPECT_TRUE(curve.mPaused);
    EXPECT_EQ(curve.mLastNode, -1);
    EXPECT_EQ(curve.mNumNodes, 0);
    EXPECT_EQ(curve.mCurveType, CURVE_RNS);
    curve.mIndex = 7;
    curve.mDrawColor[0] = 0.5f;
    // Reset leaves the slot index and the draw colour alone. The index has to survive because it
    // names the curve in its notices.
    curve.Reset();
    EXPECT_EQ(curve.mIndex, 7);
    EXPECT_EQ(curve.mDrawColor[0], 0.5f);
}

TEST_F(CurveTest, TwoNodeRoundedCurve)
{
    cCurve curve;
    Add(curve, {{0, 0, 0}, {100, 0, 0}});
    curve.Build();
    float p[3];
    curve.GetPosition(0.0f, p);
    ExpectPos(p, 0, 0, 0);
    curve.GetPosition(1.0f, p);
    ExpectPos(p, 100, 0, 0);
    // End tangents 1.5 and 0.75 per unit (the start one is taken before the end one exists):
    // 0.5 * 100 + 0.125 * 150 - 0.125 * 75.
    curve.GetPosition(0.5f, p);
    // That is 50 + 18.75 - 9.375. The point lies beyond the middle because the start tangent is
    // twice the end one.
    ExpectPos(p, 59.375f, 0, 0);
    // The parameter is clamped.
    curve.GetPos(-3.0f, p);
    ExpectPos(p, 0, 0, 0);
    curve.GetPos(7.0f, p);
    ExpectPos(p, 100, 0, 0);
    EXPECT_NEAR(curve.GetLength(), 100.0f, 1e-3f);
}

TEST_F(CurveTest, HermiteCurvesPassThroughTheirNodes)
{
    for (eCurveType type : {CURVE_RNS, CURVE_SNS})
    {
        cCurve curve;
        Add(curve, {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 50}, {-40, 30, 10}});
        curve.mCurveType = type;
        curve.Build();
        for (int i = 0; i < curve.mNumNodes; ++i)
        {
            float p[3];
            // Dividing a node's running distance by the total gives the fraction at which the
            // curve meets it. Node 1 lies at 100 of about 401.8 units, or roughly 0.249.
            curve.GetPosition(curve.mNodes[i].totalDist / curve.mDistance, p);
            const float* n = curve.mNodes[i].pos;
            ExpectPos(p, n[0], n[1], n[2], 0.05f);
        }
        // An interior tangent of the rounded build is a unit vector along the bisector.
        if (type == CURVE_RNS)
        {
            // The path arrives at node 1 along +x and leaves along +y, so the bisector is (1, 1)
            // divided by the square root of 2.
            const float* v = curve.mNodes[1].vel;
            EXPECT_NEAR(v[0], 0.70710678f, 2e-3f);
            EXPECT_NEAR(v[1], 0.70710678f, 2e-3f);
        }
    }
}

// In a timed curve the distance fields hold seconds. Each time is the duration of the segment that
// ends at its node, so the first node's 7 has no segment to belong to.
TEST_F(CurveTest, TimedCurveIgnoresTheFirstTimeAndTravelsByTime)
{
    cCurve curve;
    const float a[3] = {0, 0, 0}, b[3] = {30, 0, 0}, c[3] = {30, 40, 0};
    curve.AddNode(a, 7.0f);
    curve.AddNode(b, 2.0f);
    curve.AddNode(c, 3.0f);
    EXPECT_EQ(curve.mCurveType, CURVE_TNS);
    EXPECT_EQ(curve.mDistance, 5.0f);
    // Durations are stored on the node where the segment begins: 2 on node 0 and 3 on node 1, for
    // a total of 5.
    EXPECT_EQ(curve.mNodes[0].dist, 2.0f);
    EXPECT_EQ(curve.mNodes[1].dist, 3.0f);
    EXPECT_EQ(curve.mNodes[2].totalDist, 5.0f);
    curve.Build();

    float p[3];
    // 0.4 of the 5 seconds is time 2, when the second node is due.
    curve.GetPosition(0.4f, p); // at time 2, the second node
    ExpectPos(p, 30, 0, 0, 0.05f);
    // The measured length follows the path, not the durations.
    EXPECT_NEAR(curve.GetLength(), 70.0f, 3.0f);

    // A large speed is set to show that it plays no part: one second of updating advances a timed
    // curve by exactly 1. The later step would reach 11 and is held at 5.
    curve.mSpeed = 100.0f;
    curve.Update(1.0f);
    EXPECT_EQ(curve.mCurPos, 0.0f) << "paused";
    curve.mPaused = false;
    curve.Update(1.0f);
    EXPECT_EQ(curve.mCurPos, 1.0f);
    curve.Update(10.0f);
    EXPECT_EQ(curve.mCurPos, 5.0f);
    EXPECT_EQ(curve.mCurServerPos, 0.0f) << "each side moves only its own value";
}

// The default speed of 12 units per second applies. After 1 second the curve is at 12, and 10 more
// seconds would bring it to 132, so it is held at its length of 50.
TEST_F(CurveTest, SpeedMovesTheCurveAndStopsAtTheEnd)
{
    cCurve curve;
    Add(curve, {{0, 0, 0}, {50, 0, 0}});
    curve.Build();
    curve.mPaused = false;
    curve.Update(1.0f);
    EXPECT_EQ(curve.mCurPos, 12.0f);
    float p[3], q[3];
    curve.GetCurClientPos(p);
    curve.GetPosition(12.0f / 50.0f, q);
    ExpectPos(p, q[0], q[1], q[2], 0.0f);
    curve.Update(10.0f);
    EXPECT_EQ(curve.mCurPos, 50.0f);
    curve.GetCurClientPos(p);
    ExpectPos(p, 50, 0, 0);
    // Being paused stops the server position as well, since one flag serves both sides.
    curve.mPaused = true;
    curve.ServerUpdate(1.0f);
    EXPECT_EQ(curve.mCurServerPos, 0.0f);
}

// Cubic segments share their end nodes, so a B-spline needs 3k + 1 nodes: 4, 7, 10 and so on up to
// 100. Build repeats the last node to get there, turning 5 into 7 and 99 into 100, while 4, 7 and
// 100 stay as they are.
TEST_F(CurveTest, BSplineNodeCounts)
{
    struct Case
    {
        int nodes, built;
    };
    for (const Case c :
         {Case{7, 7}, Case{5, 7}, Case{2, 4}, Case{1, 4}, Case{4, 4}, Case{99, 100}, Case{100, 100}})
    {
        cCurve curve;
        for (int i = 0; i < c.nodes; ++i)
        {
            const float p[3] = {static_cast<float>(i * 10), static_cast<float>((i % 2) * 10), 0.0f};
            curve.AddNode(p);
        }
        curve.mCurveType = CURVE_BSPLINE;
        curve.Build();
        EXPECT_EQ(curve.mNumNodes, c.built) << c.nodes;
        // The copies repeat the last node with segments of length 0.
        const float* last = curve.mNodes[c.nodes - 1].pos;
        EXPECT_EQ(curve.mNodes[c.built - 1].pos[0], last[0]);
        float p[3];
        curve.GetPosition(1.0f, p);
        ExpectPos(p, last[0], last[1], last[2]);
        // For a single node all four built nodes coincide and the total length is 0, yet both ends
        // must still evaluate to that node.
        curve.GetPosition(0.0f, p);
        ExpectPos(p, 0, 0, 0);
    }
}

TEST_F(CurveTest, BSplineEvaluatesItsBezierSegments)
{
    cCurve curve;
    Add(curve, {{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}, {10, -10, 0}, {20, -10, 0}, {20, 0, 0}});
    curve.mCurveType = CURVE_BSPLINE;
    curve.Build();
    // Seven nodes make two segments that share node 3, so Build adds nothing and the distances
    // below hold.
    ASSERT_EQ(curve.mNumNodes, 7);
    float p[3], q[3];
    // Halfway along the first control polygon (length 30 of 60) is the joint node.
    curve.GetPosition(0.5f, p);
    ExpectPos(p, 10, 0, 0);
    // A quarter of 60 is 15, halfway along the first 30 units, so the segment is evaluated at 0.5.
    curve.GetPosition(0.25f, p);
    cCurve::GetPositionOnSpine(curve.mNodes[0].pos, curve.mNodes[1].pos, curve.mNodes[2].pos,
                               curve.mNodes[3].pos, 0.5f, q);
    ExpectPos(p, q[0], q[1], q[2], 1e-5f);
    // At 0.5 the Bezier weights are 1, 3, 3 and 1 eighths: x is (0 + 0 + 30 + 10) / 8 = 5 and y is
    // (0 + 30 + 30 + 0) / 8 = 7.5.
    ExpectPos(q, 5, 7.5f, 0, 1e-5f);
}

TEST_F(CurveTest, HundredNodeLimit)
{
    cCurve curve;
    for (int i = 0; i < 105; ++i)
    {
        const float p[3] = {static_cast<float>(i), 0.0f, 0.0f};
        curve.AddNode(p);
    }
    // The last five nodes are dropped without an error and add no length, so the distance ends at
    // node 99.
    EXPECT_EQ(curve.mNumNodes, 100);
    EXPECT_NEAR(curve.mDistance, 99.0f, 1e-3f);
}

// Build must cope with zero nodes and with one. With one node there is no segment, and every query
// returns that node.
TEST_F(CurveTest, FewerNodesThanABuildNeedsLeaveTheCurveAlone)
{
    cCurve curve;
    curve.Build();
    const float p[3] = {1, 2, 3};
    curve.AddNode(p);
    curve.Build();
    float out[3];
    curve.GetPosition(0.5f, out);
    ExpectPos(out, 1, 2, 3, 0.0f);
    curve.GetCurClientPos(out); // 0 / 0 starts at the first node
    ExpectPos(out, 1, 2, 3, 0.0f);
}

// Sorting reorders the nodes by distance from the point and then measures the spacing anew.
// Nearest first gives steps of 10, 10 and 20, a total of 40 where the original order had 70.
TEST_F(CurveTest, SortByDistanceFromAPoint)
{
    cCurve curve;
    Add(curve, {{50, 0, 0}, {10, 0, 0}, {30, 0, 0}, {20, 0, 0}});
    const float origin[3] = {0, 0, 0};
    curve.Sort(origin, true);
    const float nearest[] = {10, 20, 30, 50};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(curve.mNodes[i].pos[0], nearest[i]);
    EXPECT_EQ(curve.mNodes[0].totalDist, 0.0f);
    EXPECT_NEAR(curve.mNodes[3].totalDist, 40.0f, 1e-3f);
    EXPECT_NEAR(curve.mDistance, 40.0f, 1e-3f);

    curve.Sort(origin, false);
    const float farthest[] = {50, 30, 20, 10};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(curve.mNodes[i].pos[0], farthest[i]);

    // A timed curve's durations are replaced by distances; it stays timed.
    cCurve timed;
    const float a[3] = {20, 0, 0}, b[3] = {5, 0, 0};
    timed.AddNode(a, 1.0f);
    timed.AddNode(b, 9.0f);
    timed.Sort(origin, true);
    EXPECT_EQ(timed.mCurveType, CURVE_TNS);
    // The two nodes are 15 units apart, and that replaces the 9 seconds given for the second one.
    EXPECT_NEAR(timed.mDistance, 15.0f, 1e-3f);
}

// Passing several nodes at once does not lose any: each update announces one, and later updates
// work through the rest even when they add no distance.
TEST_F(CurveTest, ServerUpdateNotifiesOneNodePerUpdateInOrder)
{
    cCurve curve;
    curve.mIndex = 4;
    curve.mNotifyEntNum = 12;
    Add(curve, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {100, 0, 0}});
    curve.Build();
    curve.mPaused = false;
    curve.ServerUpdate(0.25f); // 3 units: nodes 0, 1 and 2 passed at once
    EXPECT_EQ(TakeNotifies(),
              (std::vector<std::vector<int>>{{12, kCurveStart, 4}, {12, kCurveNodehit, 0, 4}}));
    curve.ServerUpdate(0.0f);
    EXPECT_EQ(TakeNotifies(), (std::vector<std::vector<int>>{{12, kCurveNodehit, 1, 4}}));
    curve.ServerUpdate(0.0f);
    EXPECT_EQ(TakeNotifies(), (std::vector<std::vector<int>>{{12, kCurveNodehit, 2, 4}}));
    curve.ServerUpdate(0.0f);
    EXPECT_TRUE(TakeNotifies().empty());
    // This step asks for 1200 units and is held at the end. Only node 3 is still unannounced, so
    // the end notice and its hit come together.
    curve.ServerUpdate(100.0f);
    EXPECT_EQ(TakeNotifies(), (std::vector<std::vector<int>>{{12, kCurveEnd, 4}, {12, kCurveNodehit, 3, 4}}));
    EXPECT_EQ(curve.mCurServerPos, curve.mDistance);
    curve.ServerUpdate(1.0f);
    EXPECT_TRUE(TakeNotifies().empty());

    // Back to the start re-arms every node notice.
    curve.ResetCurve();
    EXPECT_TRUE(curve.mPaused);
    EXPECT_EQ(curve.mCurServerPos, 0.0f);
    curve.ServerUpdate(100.0f);
    EXPECT_TRUE(TakeNotifies().empty()) << "paused after the reset";
    // The first update jumps to the end, and the nodes are then announced one per update, giving 2
    // + 1 + 1 + 2 notices. The last two updates send nothing.
    curve.mPaused = false;
    int notices = 0;
    for (int i = 0; i < 6; ++i)
    {
        curve.ServerUpdate(100.0f);
        notices += static_cast<int>(TakeNotifies().size());
    }
    EXPECT_EQ(notices, 6); // start, end and four node hits
}

// Each notice goes first to the notify entity and then to the camera, before the next kind is
// sent. In a one-node curve node 0 is both first and last, and only the start notice is sent for
// it.
TEST_F(CurveTest, CameraEntityGetsTheSameNotices)
{
    cCurve curve;
    curve.mIndex = 2;
    curve.mNotifyEntNum = 5;
    curve.mCameraEntNum = 9;
    Add(curve, {{0, 0, 0}});
    curve.NotifyNodeReached(0);
    // A one-node curve: the start notice, then the node hit.
    EXPECT_EQ(
        TakeNotifies(),
        (std::vector<std::vector<int>>{
            {5, kCurveStart, 2}, {9, kCurveStart, 2}, {5, kCurveNodehit, 0, 2}, {9, kCurveNodehit, 0, 2}}));
    // Without a notify entity or the level, only the camera hears.
    curve.mNotifyEntNum = CURVE_NO_ENTITY;
    // Calling this directly repeats the notices for node 0, so the rule of announcing a node once
    // is kept by ServerUpdate and not here.
    curve.NotifyNodeReached(0);
    EXPECT_EQ(TakeNotifies(), (std::vector<std::vector<int>>{{9, kCurveStart, 2}, {9, kCurveNodehit, 0, 2}}));
}

TEST_F(CurveTest, SetDraw)
{
    cCurve curve;
    const float red[4] = {1, 0, 0, 1};
    curve.SetDraw(red);
    EXPECT_TRUE(curve.mDraw);
    EXPECT_TRUE(curve.mUseColor);
    EXPECT_EQ(curve.mDrawColor[3], 1.0f);
    // A null colour keeps drawing on but gives up the curve's own colour.
    curve.SetDraw(nullptr);
    EXPECT_TRUE(curve.mDraw);
    EXPECT_FALSE(curve.mUseColor);
}

uint32_t BigU32(const uint8_t* p)
{
    // The bytes are widened before shifting. Otherwise they would be promoted to signed int, and a
    // top byte of 0x80 or more would be shifted into the sign bit.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

uint32_t FloatBits(float f)
{
    uint32_t bits;
    // Copying the bytes yields the exact bit pattern without breaking the aliasing rules, so
    // inexact lengths can still be compared exactly.
    std::memcpy(&bits, &f, sizeof(bits));
    return bits;
}

TEST_F(CurveTest, RecordOfAResetCurve)
{
    cCurve curve;
    curve.mIndex = 31;
    // The buffer starts as 0xAA, so a byte that WriteRecord skips, padding included, shows up as a
    // mismatch.
    std::vector<uint8_t> rec(CURVE_RECORD_SIZE, 0xAA);
    curve.WriteRecord(rec.data());
    // 100 nodes of 36 bytes fill the first 3600 bytes. Unused nodes are written too, as zeros.
    for (int i = 0; i < 3600; ++i)
        ASSERT_EQ(rec[i], 0) << i;
    // A lone flag takes the first byte of a four-byte group with zeros after it, while mUseColor
    // and mPaused share one group. With the 3600 bytes of nodes this makes 3672.
    const uint8_t tail[72] = {
        0x00, 0x00, 0x03, 0xFF, // mNotifyEntNum 1023
        0x00, 0x00, 0x03, 0xFF, // mCameraEntNum 1023
        0x00, 0x00, 0x00, 0x00, // mNotifyLevel
        0x41, 0x40, 0x00, 0x00, // mSpeed 12.0
        0x00, 0x00, 0x00, 0x00, // mNumNodes
        0x00, 0x00, 0x00, 0x00, // mActive
        0x00, 0x00, 0x00, 0x00, // mCurveType
        0x00, 0x00, 0x00, 0x00, // mDistance
        0x00, 0x00, 0x00, 0x00, // mDraw
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // colour
        0x00, 0x01, 0x00, 0x00,                         // mUseColor, mPaused
        0x00, 0x00, 0x00, 0x00,                         // mCurPos
        0x00, 0x00, 0x00, 0x00,                         // mCurServerPos
        0xFF, 0xFF, 0xFF, 0xFF,                         // mLastNode -1
        0x00, 0x00, 0x00, 0x1F,                         // mIndex 31
    };
    EXPECT_EQ(std::memcmp(rec.data() + 3600, tail, sizeof(tail)), 0);
}

TEST_F(CurveTest, RecordIsBigEndianFieldByField)
{
    cCurve curve;
    Add(curve, {{1, 2, 3}, {4, 6, 3}});
    curve.Build();
    curve.mNodes[1].bReached = true;
    curve.mNotifyLevel = true;
    curve.mActive = true;
    // Changed after Build, so the tangents stay those of the rounded build and only the stored
    // type differs.
    curve.mCurveType = CURVE_SNS;
    const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    curve.SetDraw(color);
    curve.mPaused = false;
    curve.mCurPos = 2.5f;
    curve.mCurServerPos = -1.0f;
    curve.mIndex = 3;

    std::vector<uint8_t> rec(CURVE_RECORD_SIZE);
    curve.WriteRecord(rec.data());
    EXPECT_EQ(BigU32(&rec[0]), 0x3F800000u);                      // node 0 pos x 1.0
    EXPECT_EQ(BigU32(&rec[8]), 0x40400000u);                      // node 0 pos z 3.0
    // The nodes are 3 and 4 apart on x and y, so the length is close to 5. The bits are taken from
    // the curve itself because the computed value may not be exactly 5.
    EXPECT_EQ(BigU32(&rec[24]), FloatBits(curve.mNodes[0].dist)); // about 5
    EXPECT_EQ(BigU32(&rec[12]), FloatBits(curve.mNodes[0].vel[0]));
    EXPECT_EQ(BigU32(&rec[28]), 0u);          // node 0 totalDist
    EXPECT_EQ(rec[32], 0);                    // node 0 not reached
    EXPECT_EQ(BigU32(&rec[36]), 0x40800000u); // node 1 pos x 4.0
    EXPECT_EQ(BigU32(&rec[36 + 28]), FloatBits(curve.mDistance));
    // Within a node the position starts at byte 0, the tangent at 12, dist at 24, totalDist at 28
    // and the reached flag at 32. Node 1 begins at 36, so its flag is byte 68.
    EXPECT_EQ(rec[36 + 32], 1);
    EXPECT_EQ(rec[36 + 33], 0);
    EXPECT_EQ(rec[3608], 1);
    EXPECT_EQ(BigU32(&rec[3616]), 2u);
    EXPECT_EQ(rec[3620], 1);
    EXPECT_EQ(BigU32(&rec[3624]), 1u);
    EXPECT_EQ(BigU32(&rec[3628]), FloatBits(curve.mDistance));
    EXPECT_EQ(rec[3632], 1);
    EXPECT_EQ(BigU32(&rec[3636]), 0x3E800000u);
    EXPECT_EQ(BigU32(&rec[3648]), 0x3F800000u);
    EXPECT_EQ(rec[3652], 1);
    EXPECT_EQ(rec[3653], 0);
    EXPECT_EQ(BigU32(&rec[3656]), 0x40200000u);
    EXPECT_EQ(BigU32(&rec[3660]), 0xBF800000u);
    EXPECT_EQ(BigU32(&rec[3668]), 3u);

    cCurve restored;
    ASSERT_TRUE(restored.ReadRecord(rec.data()));
    std::vector<uint8_t> again(CURVE_RECORD_SIZE);
    restored.WriteRecord(again.data());
    EXPECT_EQ(again, rec);
    EXPECT_EQ(restored.mIndex, 3);
    EXPECT_TRUE(restored.mNodes[1].bReached);
    float p[3], q[3];
    curve.GetPosition(0.3f, p);
    // The restored curve is evaluated without calling Build, which works because the record
    // carries the tangents and distances.
    restored.GetPosition(0.3f, q);
    ExpectPos(q, p[0], p[1], p[2], 0.0f);
}

TEST_F(CurveTest, MalformedRecordsAreRefused)
{
    cCurve curve;
    Add(curve, {{1, 2, 3}, {4, 6, 3}});
    std::vector<uint8_t> good(CURVE_RECORD_SIZE);
    curve.WriteRecord(good.data());

    struct Case
    {
        int offset;
        uint32_t value;
    };
    // Each case spoils one field of a good record: node counts 101 and -1, curve type 4, notify
    // entity 1024 and camera entity -1. A refusal can then only come from that field.
    for (const Case c :
         {Case{3616, 101}, Case{3616, 0xFFFFFFFFu}, Case{3624, 4}, Case{3600, 1024}, Case{3604, 0xFFFFFFFFu}})
    {
        std::vector<uint8_t> bad = good;
        bad[c.offset] = uint8_t(c.value >> 24);
        bad[c.offset + 1] = uint8_t(c.value >> 16);
        bad[c.offset + 2] = uint8_t(c.value >> 8);
        bad[c.offset + 3] = uint8_t(c.value);
        cCurve target;
        target.mIndex = 9;
        EXPECT_FALSE(target.ReadRecord(bad.data())) << c.offset;
        // The record holds nodes, so a count of 0 shows that the values are checked before
        // anything is copied into the curve.
        EXPECT_EQ(target.mNumNodes, 0) << "left unchanged";
        EXPECT_EQ(target.mIndex, 9);
    }
}

} // namespace
