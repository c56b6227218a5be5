// The sight test through smoke: which visibility blockers stand on a segment, and how much sight they let
// through together, for the client's and the server's game.
#include "effects/effects.h"
#include "effects/fx_system.h"

#include "client/cl_local.h"
#include "core/dvar_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// The client's system reads two buffers of this fixture's; the effects' variables are registered.
class FxVisTest : public DvarTest
{
  protected:
    // The effects system is not owned by the fixture, so its two buffer pointers are kept and then
    // aimed at a zeroed pair. Zeroed states hold no blockers, so each test starts with clear
    // sight.
    void SetUp() override
    {
        DvarTest::SetUp();
        savedLocalClients_ = cl_maxLocalClients;
        cl_maxLocalClients = 1;
        FX_RegisterDvars();
        system_ = FX_GetSystem(0);
        savedRead_ = system_->visStateBufferRead;
        savedWrite_ = system_->visStateBufferWrite;
        memset(visState_, 0, sizeof(visState_));
        system_->visStateBufferRead = &visState_[0];
        system_->visStateBufferWrite = &visState_[1];
    }
    void TearDown() override
    {
        // The pointers go back before visState_ dies with the fixture; otherwise the system would
        // keep pointing into a destroyed object.
        system_->visStateBufferRead = savedRead_;
        system_->visStateBufferWrite = savedWrite_;
        cl_maxLocalClients = savedLocalClients_;
        DvarTest::TearDown();
    }

    // Opacity is the share of sight taken away: 1 lets nothing through, 0.75 leaves 0.25.
    struct Blocker
    {
        float origin[3];
        float radius;
        float opacity;
    };

    // Drawing registers the blockers, and the frame's end hands them to the queries.
    void Frame(const std::vector<Blocker>& blockers)
    {
        for (const Blocker& b : blockers)
            FX_AddVisBlocker(system_, b.origin, b.radius, b.opacity);
        FX_ToggleVisBlockerFrame(system_, nullptr);
    }

    FxSystem* system_ = nullptr;
    FxVisState visState_[2];
    FxVisState* savedRead_ = nullptr;
    FxVisState* savedWrite_ = nullptr;
    int savedLocalClients_ = 0;
};
} // namespace

TEST_F(FxVisTest, SightPassesBlockersByTheirShareWhenTheyStandOnTheSegment)
{
    struct Case
    {
        const char* name;
        float end[3]; // from the origin
        std::vector<Blocker> blockers;
        // The product of what each blocker on the segment lets through: two halves leave 0.5 * 0.5
        // = 0.25.
        float visibility;
    };
    // A blocker counts when its centre, projected on the line, falls between the two ends, ends
    // included, and lies less than its radius from the line. The radius does not reach past an
    // end: 1000 units around x = -1 still block nothing. On the diagonal, (0, 60, 40) projects 68
    // units along the 100 but lies 24 units off the line, beyond its radius of 1, so only the half
    // blocker counts.
    const Case cases[] = {
        {"no blockers", {100, 0, 0}, {}, 1.0f},
        {"opaque across the middle", {100, 0, 0}, {{{50, 0, 0}, 10, 1}}, 0.0f},
        {"shorter than 80 units is always clear", {79.9f, 0, 0}, {{{40, 0, 0}, 10, 1}}, 1.0f},
        {"80 units is tested", {80, 0, 0}, {{{40, 0, 0}, 10, 1}}, 0.0f},
        {"two halves give a quarter", {100, 0, 0}, {{{30, 0, 0}, 10, 0.5f}, {{70, 0, 0}, 10, 0.5f}}, 0.25f},
        {"centred on the start", {100, 0, 0}, {{{0, 0, 0}, 10, 1}}, 0.0f},
        {"centred on the end", {100, 0, 0}, {{{100, 0, 0}, 10, 1}}, 0.0f},
        {"beyond the start, however large", {100, 0, 0}, {{{-1, 0, 0}, 1000, 1}}, 1.0f},
        {"beyond the end, however large", {100, 0, 0}, {{{101, 0, 0}, 1000, 1}}, 1.0f},
        {"its radius away from the line", {100, 0, 0}, {{{50, 10, 0}, 10, 1}}, 1.0f},
        {"just inside its radius", {100, 0, 0}, {{{50, 9.9f, 0}, 10, 0.75f}}, 0.25f},
        {"along a diagonal", {0, 60, 80}, {{{0, 30, 40}, 1, 0.5f}, {{0, 60, 40}, 1, 1}}, 0.5f},
    };
    const float start[3] = {0.0f, 0.0f, 0.0f};
    for (const Case& c : cases)
    {
        // The toggle also retires the blockers of the case before, so the cases do not add up.
        Frame(c.blockers);
        EXPECT_FLOAT_EQ(FX_GetClientVisibility(0, start, c.end), c.visibility) << c.name;
        EXPECT_FLOAT_EQ(FX_GetServerVisibility(start, c.end), c.visibility) << c.name;
    }
}

TEST_F(FxVisTest, QueriesSeeAFramesBlockersOnlyAfterItsToggleAndOnlyForThatFrame)
{
    const float start[3] = {0.0f, 0.0f, 0.0f};
    const float end[3] = {0.0f, 0.0f, 200.0f};
    const float origin[3] = {0.0f, 0.0f, 100.0f};
    FX_AddVisBlocker(system_, origin, 20.0f, 1.0f);
    EXPECT_EQ(FX_GetClientVisibility(0, start, end), 1.0f) << "still being drawn";
    FX_ToggleVisBlockerFrame(system_, nullptr);
    EXPECT_EQ(FX_GetClientVisibility(0, start, end), 0.0f) << "the frame is complete";
    // Nothing was added since the last toggle, so this frame must come out empty; a buffer reused
    // with its old blockers would still give 0.
    FX_ToggleVisBlockerFrame(system_, nullptr);
    EXPECT_EQ(FX_GetClientVisibility(0, start, end), 1.0f) << "the next frame drew none";
}

TEST_F(FxVisTest, AZeroLengthSegmentIsTestedWhenTheMinimumIsZero)
{
    // With the minimum the first test relies on, a segment under 80 units is clear untested, and
    // this one would never reach the blockers.
    Dvar_SetFloat(fx_visMinTraceDist, 0.0f);
    const float point[3] = {5.0f, 5.0f, 5.0f};
    // The distance to the point decides here: 1 unit is inside the radius of 2, the 3 units of the
    // next frame are outside.
    Frame({{{5, 5, 6}, 2, 1}});
    EXPECT_EQ(FX_GetClientVisibility(0, point, point), 0.0f);
    Frame({{{5, 5, 8}, 2, 1}});
    EXPECT_EQ(FX_GetClientVisibility(0, point, point), 1.0f);
}
