// The 2D convex hull: squares with extra points, collinear, duplicate and all-equal points, winding
// and start point, and a random cloud checked against the hull's defining property.
#include "core/hull.h"

#include "core/q_math.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace
{

struct Pt
{
    float x, y;
    bool operator==(const Pt&) const = default;
};

std::vector<Pt> Hull(std::vector<Pt> in)
{
    float points[HULL_MAX_POINTS][2];
    for (size_t i = 0; i < in.size(); ++i)
    {
        points[i][0] = in[i].x;
        points[i][1] = in[i].y;
    }
    float hull[HULL_MAX_POINTS][2];
    const int count = Com_ConvexHull(points, static_cast<int>(in.size()), hull);
    std::vector<Pt> out;
    for (int i = 0; i < count; ++i)
        out.push_back({hull[i][0], hull[i][1]});
    return out;
}

// Twice the signed area: negative for clockwise with x to the right and y up.
float SignedArea2(const std::vector<Pt>& poly)
{
    float sum = 0.0f;
    for (size_t i = 0; i < poly.size(); ++i)
    {
        const Pt& a = poly[i];
        const Pt& b = poly[(i + 1) % poly.size()];
        sum += a.x * b.y - b.x * a.y;
    }
    return sum;
}

TEST(ConvexHull, SquareWithCentreAndEdgePoints)
{
    const std::vector<Pt> square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    std::vector<Pt> hull = Hull(square);
    ASSERT_EQ(hull.size(), 4u);
    EXPECT_LT(SignedArea2(hull), 0.0f);

    for (const Pt& extra : {Pt{0.5f, 0.5f}, Pt{0.5f, 0.0f}, Pt{1.0f, 0.5f}, Pt{0.0f, 0.25f}})
    {
        std::vector<Pt> in = square;
        in.insert(in.begin() + 2, extra);
        hull = Hull(in);
        ASSERT_EQ(hull.size(), 4u) << extra.x << "," << extra.y;
        for (const Pt& corner : square)
            EXPECT_NE(std::find(hull.begin(), hull.end(), corner), hull.end());
        EXPECT_LT(SignedArea2(hull), 0.0f);
    }
}

TEST(ConvexHull, TriangleIsClockwiseFromTheLowestPoint)
{
    const std::vector<Pt> hull = Hull({{5, 5}, {2, -3}, {-4, 6}});
    const std::vector<Pt> expected = {{2, -3}, {-4, 6}, {5, 5}};
    EXPECT_EQ(hull, expected);
    const std::vector<Pt> flipped = Hull({{-4, 6}, {5, 5}, {2, -3}});
    EXPECT_EQ(flipped, expected);
}

TEST(ConvexHull, DegenerateSetsGiveNoHull)
{
    EXPECT_TRUE(Hull({{0, 0}, {1, 1}, {2, 2}}).empty());
    EXPECT_TRUE(Hull({{0, 0}, {2, 2}, {1, 1}, {1.5f, 1.5f}}).empty());
    EXPECT_TRUE(Hull({{3, 3}, {3, 3}, {3, 3}, {3, 3}}).empty());
    EXPECT_TRUE(Hull({{0, 0}, {1, 0}}).empty());
    EXPECT_TRUE(Hull({{0, 0}, {0, 0}}).empty());
    // Within 0.001 of the line counts as on it.
    EXPECT_TRUE(Hull({{0, 0}, {0.0005f, 1}, {0, 2}}).empty());
    // Outside the index arrays' size: refused, not overrun.
    float points[1][2] = {{0, 0}};
    float hull[1][2];
    EXPECT_EQ(Com_ConvexHull(points, 1, hull), 0);
}

TEST(ConvexHull, DuplicatePointsAreNotRepeated)
{
    const std::vector<Pt> hull = Hull({{0, 0}, {4, 0}, {4, 0}, {0, 4}, {0, 4}, {4, 4}, {0, 0}, {2, 2}});
    ASSERT_EQ(hull.size(), 4u);
    for (size_t i = 0; i < hull.size(); ++i)
        for (size_t j = i + 1; j < hull.size(); ++j)
            EXPECT_FALSE(hull[i] == hull[j]);
}

TEST(ConvexHull, InputStaysTranslatedToTheFirstPoint)
{
    float points[3][2] = {{10, 20}, {14, 20}, {10, 25}};
    float hull[HULL_MAX_POINTS][2];
    ASSERT_EQ(Com_ConvexHull(points, 3, hull), 3);
    EXPECT_EQ(points[0][0], 0.0f);
    EXPECT_EQ(points[1][0], 4.0f);
    EXPECT_EQ(points[2][1], 5.0f);
    EXPECT_EQ(hull[0][0], 10.0f);
    EXPECT_EQ(hull[0][1], 20.0f);
}

TEST(ConvexHull, RandomCloudsGiveAConvexClockwiseHullHoldingEveryPoint)
{
    holdrand = 0x89ABCDEFu;
    for (int round = 0; round < 200; ++round)
    {
        const int count = irand(3, HULL_MAX_POINTS + 1);
        std::vector<Pt> in;
        for (int i = 0; i < count; ++i)
            in.push_back({static_cast<float>(irand(-50, 50)), static_cast<float>(irand(-50, 50))});
        const std::vector<Pt> hull = Hull(in);
        if (hull.empty())
            continue;
        ASSERT_GE(hull.size(), 3u);
        ASSERT_LE(hull.size(), in.size());
        for (size_t i = 0; i < hull.size(); ++i)
        {
            const Pt& a = hull[i];
            const Pt& b = hull[(i + 1) % hull.size()];
            // Every input point on the inner (right-hand) side of every clockwise edge.
            for (const Pt& p : in)
                ASSERT_LE((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x), 1e-3f)
                    << "round " << round << " edge " << i;
            EXPECT_NE(std::find(in.begin(), in.end(), a), in.end());
        }
        EXPECT_LT(SignedArea2(hull), 0.0f);
        // Starts at a lowest point.
        for (const Pt& p : in)
            EXPECT_GE(p.y, hull[0].y);
    }
}

} // namespace

namespace
{

// Points on a circle, each far enough outside the chord of its neighbours to be a hull point.
std::vector<Pt> CirclePoints(int count, float radius, int step)
{
    std::vector<Pt> points;
    for (int i = 0; i < count; ++i)
    {
        const int k = (i * step) % count;
        const double a = 2.0 * 3.14159265358979323846 * k / count;
        points.push_back(
            {static_cast<float>(radius * std::cos(a)), static_cast<float>(radius * std::sin(a))});
    }
    return points;
}

TEST(ConvexHull, EveryPointOfAFullSetCanBeOnTheHullInAnyInputOrder)
{
    // The portal walk fills 64 points before it replaces them with their hull; a set whose every point
    // is a corner must come back whole, whatever the order the points arrived in.
    const struct
    {
        int count;
        int step; // coprime with count: a shuffled order
    } cases[] = {{64, 1}, {64, 63}, {64, 7}, {64, 29}, {63, 5}, {3, 1}, {17, 4}};
    for (const auto& c : cases)
    {
        const std::vector<Pt> in = CirclePoints(c.count, 1000.0f, c.step);
        const std::vector<Pt> hull = Hull(in);
        ASSERT_EQ(hull.size(), in.size()) << c.count << " step " << c.step;
        // The hull points are the input points, up to the rounding of the move to the first point and back.
        for (const Pt& p : in)
            EXPECT_NE(std::find_if(hull.begin(), hull.end(),
                                   [&](const Pt& h)
                                   { return std::fabs(h.x - p.x) < 1e-3f && std::fabs(h.y - p.y) < 1e-3f; }),
                      hull.end())
                << c.count << " step " << c.step;
        EXPECT_LT(SignedArea2(hull), 0.0f);
        // The hull of a hull is itself: the walk may take it again as more points arrive.
        EXPECT_EQ(Hull(hull).size(), hull.size());
    }
}

// A point on a hull edge, not at its end, is never a hull point, even when it is the first lowest or
// the last highest of the set, where the hull starts to grow.
TEST(ConvexHull, PointsAlongTheEdgesAreLeftOut)
{
    std::vector<Pt> sides = {{0, 0}, {8, 0}, {8, 8}, {0, 8}};
    for (int i = 1; i < 8; ++i)
    {
        sides.push_back({static_cast<float>(i), 0.0f});
        sides.push_back({8.0f, static_cast<float>(i)});
        sides.push_back({static_cast<float>(i), 8.0f});
        sides.push_back({0.0f, static_cast<float>(i)});
    }
    const struct
    {
        const char* name;
        std::vector<Pt> points;
    } cases[] = {
        {"every side", sides},
        {"first lowest mid-edge", {{4, 0}, {0, 0}, {8, 0}, {8, 8}, {0, 8}}},
        {"last highest mid-edge", {{0, 0}, {8, 0}, {8, 8}, {0, 8}, {4, 8}}},
        {"both", {{4, 0}, {0, 0}, {8, 0}, {8, 8}, {0, 8}, {4, 8}}},
    };
    const std::vector<Pt> corners = {{0, 0}, {0, 8}, {8, 8}, {8, 0}};
    for (const auto& c : cases)
    {
        const std::vector<Pt> hull = Hull(c.points);
        EXPECT_EQ(hull.size(), 4u) << c.name;
        if (hull.empty())
            continue;
        for (const Pt& corner : corners)
            EXPECT_NE(std::find(hull.begin(), hull.end(), corner), hull.end())
                << c.name << ": " << corner.x << "," << corner.y;
        EXPECT_LT(SignedArea2(hull), 0.0f) << c.name;
        EXPECT_EQ(hull[0].y, 0.0f) << c.name;
    }
}

} // namespace
