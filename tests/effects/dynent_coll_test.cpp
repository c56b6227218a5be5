// The props' sector trees: queries through them against a scan of every prop after random links,
// unlinks and moves, and the trees' own rules (splits, freeing, limits) by small cases.
#include "tests/effects/dynent_coll_fixture.h"

#include "effects/dynent_coll_walk.h"

#include <algorithm>
#include <random>
#include <set>

namespace
{
// A box trace against every brush prop whatever its type: the per-entity step the random comparison
// hands the box walk (the props' own step refuses every type, since none clips movement).
void BoxTraceAnyBrush(const DynEntityDef* def, const DynEntityPose* pose, const moveclip_t* clip,
                      trace_t* results)
{
    // The mask test belongs in this step because the scan in CheckClipMove calls it for each
    // linked brush without filtering by contents first. A miss leaves the trace untouched.
    if (!(clip->contentmask & def->contents))
        return;
    float axis[3][3];
    UnitQuatToAxis(pose->pose.quat, axis);
    // Hit type and id are written only when this prop shortens the trace. Of two props at the same
    // distance the first one tested keeps the credit, so the tree and the scan may name different
    // props; ExpectSameHit allows for that.
    const float before = results->fraction;
    CM_TransformedBoxTraceRotated(results, clip->extents.start.xyz(), clip->extents.end.xyz(), clip->mins,
                                  clip->maxs, def->brushModel, clip->contentmask, pose->pose.origin, axis);
    if (results->fraction < before)
    {
        results->hitType = TRACE_HITTYPE_DYNENT_BRUSH;
        results->hitId = DynEnt_GetId(def, DYNENT_DRAW_BRUSH);
    }
}

// Builds a cube-shaped moving box: half is the distance from its centre to each face, and start
// and end are the path of that centre.
moveclip_t MovingBox(const float* start, const float* end, float half, int mask)
{
    moveclip_t clip{};
    for (int i = 0; i < 3; ++i)
    {
        clip.mins[i] = -half;
        clip.maxs[i] = half;
        // One unit more than the half size on each axis: a half size of 4 gives 5.
        clip.outerSize[i] = half + 1.0f;
    }
    clip.extents.start = hybrid_vector(start);
    clip.extents.end = hybrid_vector(end);
    // Has to follow both assignments above, since the remaining extents are worked out from start
    // and end.
    CM_CalcTraceExtents(&clip.extents);
    clip.contentmask = mask;
    return clip;
}

// Compares tree queries with a plain loop over the props while the trees change at random. Build
// must run first, then enough calls of Mutate to link props of both draw types, and only then the
// checks, because they pick linked props to aim at. linked_ is the test's own record of what
// should be in the trees; it is never read back from them.
class DynEntTreeTest : public DynEntWorldTest
{
  protected:
    static constexpr uint16_t kModels = 500;
    static constexpr uint16_t kBrushes = 1500;
    // RandomPose keeps origins within 4900 of the centre, yet the widest brush has a half size of
    // 700, so a prop near the edge can reach beyond the world's bounds, to 5600 or more.
    static constexpr float kWorldHalf = 5000.0f;

    void Build()
    {
        LoadWorld(-kWorldHalf, -kWorldHalf, kWorldHalf, kWorldHalf);
        MakeArrays(kModels, kBrushes);
        const float small[2][3] = {{-6, -4, 0}, {6, 4, 20}};
        const float large[2][3] = {{-300, -40, 0}, {300, 40, 120}};
        // The order matters to the index computed below: bit 0 picks glass over solid and bit 1
        // picks large over small, so index 3 is the large glass box.
        XModel* shapes[4] = {
            BoxModel(small[0], small[1], CONTENTS_SOLID), BoxModel(small[0], small[1], CONTENTS_GLASS),
            BoxModel(large[0], large[1], CONTENTS_SOLID), BoxModel(large[0], large[1], CONTENTS_GLASS)};
        for (uint16_t id = 0; id < kModels; ++id)
        {
            // One model in eight is large, and half of each size are glass. A large roll gives 2
            // and an odd second roll adds 1, which selects shape 3.
            const int shape = (rng_() % 8 == 0 ? 2 : 0) + static_cast<int>(rng_() % 2);
            defs_[DYNENT_DRAW_MODEL][id].xModel = shapes[shape];
            // The scans filter by the definition's contents, so these have to agree with the model
            // that the definition points to.
            defs_[DYNENT_DRAW_MODEL][id].contents = shapes[shape]->contents;
        }
        for (uint16_t id = 0; id < kBrushes; ++id)
        {
            // Mostly small, now and then one wide enough to straddle several splits.
            const unsigned roll = rng_() % 20;
            // Out of 20 rolls, 12 give half size 8, 5 give 32, 2 give 150 and 1 gives 700. Inline
            // models are numbered from 1, so these values index kBrushHalf plus one.
            defs_[DYNENT_DRAW_BRUSH][id].brushModel = static_cast<uint16_t>(roll < 12   ? 1
                                                                            : roll < 17 ? 2
                                                                            : roll < 19 ? 3
                                                                                        : 4);
            // Brushes are solid without exception, so a query for glass alone can only find
            // models.
            defs_[DYNENT_DRAW_BRUSH][id].contents = CONTENTS_SOLID;
        }
        for (int t = 0; t < DYNENT_DRAW_COUNT; ++t)
        {
            // Clearing takes effect only while cm.isInUse is set, which LoadWorld has done by now.
            // The root's split also comes from that world's bounds.
            DynEnt_ClearCollWorld(static_cast<DynEntityCollType>(t));
            // Sized by the definitions, which for models includes the spare slots past kModels.
            // Mutate never picks those ids, so their entries stay false and the loops over defs_
            // pass them by.
            linked_[t].assign(defs_[t].size(), false);
            for (DynEntityClient& client : clients_[t])
                client.flags = rng_() % 10 ? DYNENT_CL_ACTIVE | DYNENT_CL_VISIBLE : DYNENT_CL_ACTIVE;
        }
    }

    // Requires lo not to exceed hi, as std::uniform_real_distribution does.
    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }

    GfxPlacement RandomPose()
    {
        GfxPlacement pose = At(Uniform(-4900, 4900), Uniform(-4900, 4900), Uniform(0, 200));
        float q[4] = {Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1)};
        const float len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        // A quaternion too short to normalise becomes the identity (0, 0, 0, 1), which avoids
        // dividing by a length close to zero.
        for (int i = 0; i < 4; ++i)
            pose.quat[i] = len > 0.01f ? q[i] / len : (i == 3 ? 1.0f : 0.0f);
        return pose;
    }

    // Draws ids until one is linked, so it never returns if no prop of this draw type is linked.
    // The rounds of Mutate before each CheckAll are what make it end.
    uint16_t RandomLinked(DynEntityDrawType t)
    {
        for (;;)
        {
            const uint16_t id = static_cast<uint16_t>(rng_() % (t == DYNENT_DRAW_MODEL ? kModels : kBrushes));
            if (linked_[t][id])
                return id;
        }
    }

    // Turns the segment so that it runs from near a linked prop's box through its middle and on.
    void AimThroughLinked(float* start, float* end)
    {
        const DynEntityDrawType t = rng_() % 2 ? DYNENT_DRAW_MODEL : DYNENT_DRAW_BRUSH;
        const DynEntityColl& near = colls_[t][RandomLinked(t)];
        float middle[3];
        // The link box is the prop's world box when it was linked, so its middle lies in or near
        // the prop. The jitter of up to 4 units keeps the segments from passing through exact
        // centres only.
        for (int i = 0; i < 3; ++i)
            middle[i] = 0.5f * (near.linkMins[i] + near.linkMaxs[i]) + Uniform(-4, 4);
        const float back = Uniform(0, 1500);
        const float on = Uniform(0, 1500);
        // The small z range keeps the segment mostly level, so it runs across the x and y split
        // lines instead of leaving the layer where the props lie.
        float dir[3] = {Uniform(-1, 1), Uniform(-1, 1), Uniform(-0.2f, 0.2f)};
        Vec3NormalizeTo(dir, dir);
        for (int i = 0; i < 3; ++i)
        {
            // The aimed point lies at back / (back + on) of the way along. With back 500 and on
            // 100 the segment is 600 long and passes it at 0.833. A small back can put the start
            // inside the prop.
            start[i] = middle[i] - back * dir[i];
            end[i] = middle[i] + on * dir[i];
        }
    }

    // One random change: link an unlinked prop, unlink a linked one, or move one (near or far).
    void Mutate()
    {
        // Three changes in four go to brushes, the same proportion as 1500 brushes to 500 models,
        // so both trees are changed at about the same rate per prop.
        const DynEntityDrawType t = rng_() % 4 ? DYNENT_DRAW_BRUSH : DYNENT_DRAW_MODEL;
        const uint16_t count = t == DYNENT_DRAW_MODEL ? kModels : kBrushes;
        const uint16_t id = static_cast<uint16_t>(rng_() % count);
        const DynEntityCollType collType = static_cast<DynEntityCollType>(t);
        const unsigned op = rng_() % 3;
        // A prop that is not linked gets linked whatever op says, while a linked one is unlinked
        // one time in three. The linked share p therefore drifts towards p / 3 = 1 - p, or three
        // quarters, which keeps the trees well filled while sectors are still being emptied.
        if (!linked_[t][id] || op == 0)
        {
            GfxPlacement pose = RandomPose();
            if (linked_[t][id] && rng_() % 2)
            {
                // A nudge, which mostly keeps it in its sector.
                pose = poses_[t][id].pose;
                pose.origin[0] += Uniform(-20, 20);
                pose.origin[1] += Uniform(-20, 20);
            }
            // A prop that is already linked is linked again with no unlink before it, so the link
            // itself has to take it out of its old sector or keep it there.
            LinkClient(t, id, pose);
            linked_[t][id] = true;
        }
        else if (op == 1)
        {
            DynEnt_UnlinkEntity(collType, id);
            linked_[t][id] = false;
        }
        else
            LinkClient(t, id, RandomPose());
        // Sector 0 means not linked, and the root is sector 1. The sector index and the client's
        // linked flag must both follow each change, whichever of the branches ran.
        ASSERT_EQ(colls_[t][id].sector != 0, linked_[t][id]);
        ASSERT_EQ((clients_[t][id].flags & DYNENT_CL_LINKED) != 0, linked_[t][id]);
    }

    // Both flags must be set, hence the comparison with the full pair: a test for nonzero would
    // let through the props that Build made active but not visible.
    bool Drawn(DynEntityDrawType t, uint16_t id) const
    {
        return linked_[t][id] && (clients_[t][id].flags & (DYNENT_CL_ACTIVE | DYNENT_CL_VISIBLE)) ==
                                     (DYNENT_CL_ACTIVE | DYNENT_CL_VISIBLE);
    }

    // The prop the tree reported hit must give the scan's fraction on its own: only ties may differ.
    void ExpectSameHit(const trace_t& tree, const trace_t& scan, float entry, const pointtrace_t* point,
                       const moveclip_t* box)
    {
        // The fractions are compared exactly, with no tolerance. The tree may only skip props that
        // cannot matter; it must not change the result for the one that is hit.
        ASSERT_EQ(tree.fraction, scan.fraction);
        ASSERT_EQ(tree.hitType, scan.hitType);
        if (tree.hitId == scan.hitId)
        {
            // A box that starts inside a prop keeps whatever normal an earlier prop left.
            if (tree.fraction > 0.0f)
            {
                for (int i = 0; i < 3; ++i)
                    ASSERT_EQ(tree.normal[i], scan.normal[i]);
            }
            return;
        }
        // Two misses both keep the hit id 0 that Fresh gave them and have returned above. From
        // here on the tree's id is used as an index, so it has to name a real hit.
        ASSERT_NE(tree.hitType, TRACE_HITTYPE_NONE);
        const DynEntityDrawType t =
            tree.hitType == TRACE_HITTYPE_DYNENT_MODEL ? DYNENT_DRAW_MODEL : DYNENT_DRAW_BRUSH;
        // Starts from the same entry fraction as the two traces being compared. If the tree names
        // prop 7 and the scan prop 3, both at 0.25, tracing prop 7 alone must give 0.25 again; a
        // larger value means the tree reported a prop that was not nearest.
        trace_t alone = Fresh(entry);
        const DynEntityDef* def = &defs_[t][tree.hitId];
        if (box)
            BoxTraceAnyBrush(def, &poses_[t][tree.hitId], box, &alone);
        else if (t == DYNENT_DRAW_MODEL)
            DynEnt_PointTraceToModel(def, &poses_[t][tree.hitId].pose, point, &alone);
        else
            DynEnt_PointTraceToBrush(def, &poses_[t][tree.hitId].pose, point, &alone);
        ASSERT_EQ(alone.fraction, scan.fraction)
            << "prop " << tree.hitId << " is not a tie of " << scan.hitId;
    }

    void CheckPointTrace()
    {
        float start[3] = {Uniform(-5000, 5000), Uniform(-5000, 5000), Uniform(-50, 250)};
        float end[3];
        const float reach = rng_() % 2 ? 400.0f : 10000.0f;
        for (int i = 0; i < 3; ++i)
            end[i] = start[i] + Uniform(-reach, reach);
        // A reach of 10000 would otherwise carry most long segments far above or below the props,
        // whose origins lie between 0 and 200, and they would rarely hit.
        end[2] = std::clamp(end[2], -50.0f, 250.0f);
        if (rng_() % 2)
            AimThroughLinked(start, end);
        const int masks[3] = {CONTENTS_SOLID, CONTENTS_GLASS, CONTENTS_SOLID | CONTENTS_GLASS};
        const pointtrace_t clip = Segment(start, end, masks[rng_() % 3], rng_() % 4 != 0);
        // An entry fraction below 1 stands for a trace that something else has already shortened.
        // Props beyond that point must not be reported, and the tree may cut its walk there.
        const float entry = rng_() % 4 ? 1.0f : Uniform(0.1f, 1.0f);
        trace_t tree = Fresh(entry);
        DynEntCl_PointTrace(&clip, &tree);
        trace_t scan = Fresh(entry);
        // Brushes go first, then models, and both loops stop at fraction 0, since nothing can be
        // nearer than that. The scan does not look at bLocational: it relies on
        // DynEnt_PointTraceToModel to turn down models for traces that are not locational.
        for (uint16_t id = 0; id < kBrushes && scan.fraction != 0.0f; ++id)
            if (Drawn(DYNENT_DRAW_BRUSH, id) && (defs_[1][id].contents & clip.contentmask))
                DynEnt_PointTraceToBrush(&defs_[1][id], &poses_[1][id].pose, &clip, &scan);
        for (uint16_t id = 0; id < kModels && scan.fraction != 0.0f; ++id)
            if (Drawn(DYNENT_DRAW_MODEL, id) && (defs_[0][id].contents & clip.contentmask))
                DynEnt_PointTraceToModel(&defs_[0][id], &poses_[0][id].pose, &clip, &scan);
        // Counts real hits, so that the test can show at its end that it did not merely compare
        // misses with misses.
        hits_ += scan.fraction < entry;
        ExpectSameHit(tree, scan, entry, &clip, nullptr);
    }

    void CheckClipMove()
    {
        float start[3] = {Uniform(-5000, 5000), Uniform(-5000, 5000), Uniform(0, 200)};
        float end[3];
        const float reach = rng_() % 2 ? 600.0f : 8000.0f;
        for (int i = 0; i < 2; ++i)
            end[i] = start[i] + Uniform(-reach, reach);
        // The random moves stay level. An aimed one, chosen below, may climb or fall a little.
        end[2] = start[2];
        const unsigned kind = rng_() % 3;
        if (kind == 1)
            AimThroughLinked(start, end);
        const float half = Uniform(0.5f, 64.0f);
        if (kind == 2)
        {
            // Along a split line, the box's centre on one side and its edge over the line.
            const uint16_t sector = colls_[DYNENT_DRAW_BRUSH][RandomLinked(DYNENT_DRAW_BRUSH)].sector;
            const DynEntityCollTree& tree = DynEnt_GetCollSector(DYNENT_COLL_CLIENT_BRUSH, sector)->tree;
            // The centre lands within half + 1 of the line: for a line at 0 and a half size of 10,
            // anywhere from -11 to 11. A walk that chose a side by the centre alone would miss
            // props across the line that the box's edge still touches.
            const float side = tree.dist + Uniform(-half - 1.0f, half + 1.0f);
            // Giving both ends the same coordinate on the split axis makes the move run parallel
            // to the line for its whole length.
            start[tree.axis] = end[tree.axis] = side;
        }
        const moveclip_t clip = MovingBox(start, end, half, CONTENTS_SOLID);
        // The fourth component is the fraction along the move, 0 at the start and 1 at the end;
        // the walk begins at sector 1, the root.
        const float p1[4] = {start[0], start[1], start[2], 0.0f};
        const float p2[4] = {end[0], end[1], end[2], 1.0f};
        trace_t tree = Fresh();
        DynEnt_ClipMoveWalk(DYNENT_COLL_CLIENT_BRUSH, &clip, 1, p1, p2, &tree, BoxTraceAnyBrush);
        trace_t scan = Fresh();
        // Only linked_ is consulted, not the active and visible flags: this walk is driven
        // directly with a step that ignores them, unlike the client queries, whose scans use
        // Drawn.
        for (uint16_t id = 0; id < kBrushes && scan.fraction != 0.0f; ++id)
            if (linked_[DYNENT_DRAW_BRUSH][id])
                BoxTraceAnyBrush(&defs_[1][id], &poses_[1][id], &clip, &scan);
        hits_ += scan.fraction < 1.0f;
        ExpectSameHit(tree, scan, 1.0f, nullptr, &clip);
    }

    void CheckArea()
    {
        float mins[3];
        float maxs[3];
        const float size = rng_() % 3 ? Uniform(0, 600) : Uniform(600, 4000);
        for (int i = 0; i < 3; ++i)
        {
            // Corners reach 5200, past the world's edge at 5000, so some areas lie partly or
            // wholly outside the root's bounds.
            mins[i] = Uniform(-5200, 5200);
            maxs[i] = mins[i] + Uniform(0, size);
        }
        mins[2] = Uniform(-50, 100);
        maxs[2] = mins[2] + Uniform(0, 200);
        if (rng_() % 2)
        {
            // About a linked prop's box, where the props are thickest.
            const DynEntityColl& near = colls_[DYNENT_DRAW_BRUSH][RandomLinked(DYNENT_DRAW_BRUSH)];
            const float grow = Uniform(0, 300);
            for (int i = 0; i < 3; ++i)
            {
                // Each face moves outward by its own amount and never inward, so the area always
                // covers this prop's link box. The prop may still be missing from the result when
                // it is hidden or the mask excludes it.
                mins[i] = near.linkMins[i] - grow * Uniform(0, 1);
                maxs[i] = near.linkMaxs[i] + grow * Uniform(0, 1);
            }
        }
        if (rng_() % 8 == 0)
        {
            // A flat box lying on the root's split line.
            const DynEntityCollTree& root = DynEnt_GetCollSector(DYNENT_COLL_CLIENT_BRUSH, 1)->tree;
            // With no thickness on the split axis the area belongs to neither side alone, so props
            // that touch the line from either side have to be found.
            mins[root.axis] = maxs[root.axis] = root.dist;
        }
        const int masks[3] = {CONTENTS_SOLID, CONTENTS_GLASS, -1};
        const int mask = masks[rng_() % 3];
        for (int t = 0; t < DYNENT_DRAW_COUNT; ++t)
        {
            std::set<uint16_t> expected;
            // The box and mask test is left to DynEnt_EntityInArea for each prop, so what this
            // comparison checks is which props the tree walk reaches and the flags it demands.
            for (uint16_t id = 0; id < defs_[t].size(); ++id)
                if (Drawn(static_cast<DynEntityDrawType>(t), id) &&
                    DynEnt_EntityInArea(&defs_[t][id], &colls_[t][id], mins, maxs, mask))
                    expected.insert(id);
            // 4096 is more than either array holds, so it never cuts the result. One query in four
            // uses a limit from 0 to 7, where 0 must return nothing.
            const uint16_t maxCount = rng_() % 4 ? 4096 : static_cast<uint16_t>(rng_() % 8);
            std::vector<uint16_t> list(4096);
            const uint16_t count = DynEntCl_AreaEntities(static_cast<DynEntityDrawType>(t), mins, maxs, mask,
                                                         maxCount, list.data());
            // With 12 props in the area and a limit of 5 the count must be exactly 5: the limit
            // may shorten the list, but the walk may not give up sooner.
            ASSERT_EQ(count, std::min<size_t>(maxCount, expected.size()));
            const std::set<uint16_t> found(list.begin(), list.begin() + count);
            ASSERT_EQ(found.size(), count) << "an id came twice";
            // Which props make it into a shortened list depends on the order of the walk, so then
            // only membership in the expected set is checked.
            if (maxCount >= expected.size())
                ASSERT_EQ(found, expected);
            else
                ASSERT_TRUE(std::includes(expected.begin(), expected.end(), found.begin(), found.end()));
            hits_ += count;
        }
    }

    void CheckAll()
    {
        for (int q = 0; q < 30; ++q)
        {
            // A failed ASSERT only returns from the helper it stands in. This wrapper passes the
            // failure up, so the test stops at the first mismatch and not after many later ones.
            ASSERT_NO_FATAL_FAILURE(CheckPointTrace());
            ASSERT_NO_FATAL_FAILURE(CheckClipMove());
            ASSERT_NO_FATAL_FAILURE(CheckArea());
        }
    }

    // The fixed seed makes the random engine produce the same sequence on each run, so a failing
    // mix of changes can be repeated.
    std::mt19937 rng_{109};
    std::vector<bool> linked_[DYNENT_DRAW_COUNT];
    int hits_ = 0;
};

TEST_F(DynEntTreeTest, QueriesMatchAScanOfEveryPropAfterAnyMixOfLinksUnlinksAndMoves)
{
    Build();
    for (int round = 0; round < 12; ++round)
    {
        // Changes come before the first check because the checks need linked props to aim at.
        for (int op = 0; op < 400; ++op)
            ASSERT_NO_FATAL_FAILURE(Mutate());
        ASSERT_NO_FATAL_FAILURE(CheckAll());
    }
    EXPECT_GT(hits_, 200) << "the queries must meet props for the comparison to mean anything";
    // Two sectors are never on the free list: index 0, which marks the end of a list, and index 1,
    // the root. A count of DYNENT_COLL_SECTORS - 2 therefore means that the root stands alone.
    EXPECT_LT(FreeSectors(DYNENT_COLL_CLIENT_BRUSH), DYNENT_COLL_SECTORS - 2) << "the tree never split";

    // Emptied, both trees give back every sector but the root and forget every contents bit.
    for (int t = 0; t < DYNENT_DRAW_COUNT; ++t)
        for (uint16_t id = 0; id < defs_[t].size(); ++id)
            DynEnt_UnlinkEntity(static_cast<DynEntityCollType>(t), id);
    // The loop above also unlinks ids that were not linked, the spare model slots among them.
    // Those calls must change nothing, or the counts checked here would be off.
    for (int t = 0; t < DYNENT_DRAW_COUNT; ++t)
    {
        EXPECT_EQ(FreeSectors(static_cast<DynEntityCollType>(t)), DYNENT_COLL_SECTORS - 2);
        EXPECT_EQ(DynEnt_GetCollSector(static_cast<DynEntityCollType>(t), 1)->contents, 0);
    }
}

// ---- the trees' rules ---------------------------------------------------------------------------------

class DynEntSectorTest : public DynEntWorldTest
{
  protected:
    void SetUp() override
    {
        DynEntWorldTest::SetUp();
        // The square is centred on the origin, so the split lines of the upper levels fall on 0
        // and the expected sectors can be worked out by hand.
        LoadWorld(-1500, -1500, 1500, 1500);
        MakeArrays(8, 8);
        for (int t = 0; t < DYNENT_DRAW_COUNT; ++t)
        {
            DynEnt_ClearCollWorld(static_cast<DynEntityCollType>(t));
            for (DynEntityClient& client : clients_[t])
                client.flags = DYNENT_CL_ACTIVE | DYNENT_CL_VISIBLE;
        }
        for (DynEntityDef& def : defs_[DYNENT_DRAW_BRUSH])
            def.brushModel = 1; // 16 across
    }
    const DynEntityCollSector* Sector(unsigned int index) const
    {
        return DynEnt_GetCollSector(DYNENT_COLL_CLIENT_BRUSH, index);
    }
};

TEST_F(DynEntSectorTest, ClearingSplitsASquareWorldOnYAndNeedsALoadedLevel)
{
    // Both horizontal extents are 3000, and on a tie the split goes to y. The line is the midpoint
    // of -1500 and 1500.
    EXPECT_EQ(Sector(1)->tree.axis, 1);
    EXPECT_EQ(Sector(1)->tree.dist, 0.0f);
    EXPECT_EQ(dynEntCollWorlds[DYNENT_COLL_CLIENT_BRUSH].freeHead, 2);
    EXPECT_EQ(FreeSectors(DYNENT_COLL_CLIENT_BRUSH), DYNENT_COLL_SECTORS - 2);

    // The box runs from 592 to 608 in y, wholly above the line, so it gives the root a child 0
    // whose survival can be checked after the clear below.
    LinkClient(DYNENT_DRAW_BRUSH, 0, At(0, 600, 0));
    cm.isInUse = 0;
    DynEnt_ClearCollWorld(DYNENT_COLL_CLIENT_BRUSH);
    EXPECT_EQ(colls_[DYNENT_DRAW_BRUSH][0].sector, Sector(1)->tree.child[0]) << "no level: the tree stays";
    // Without this the comparison above would also pass if the prop's sector and the root's child
    // had both been reset to 0.
    EXPECT_NE(Sector(1)->tree.child[0], 0);
}

TEST_F(DynEntSectorTest, LinkingPlacesByTheSplitLines)
{
    // On the root's line (y = 0, the box from -8 to 8): stays in the root.
    LinkClient(DYNENT_DRAW_BRUSH, 0, At(0, 8, 0));
    // With its origin at y = 8 the box covers 0 to 16, so its lower edge lies exactly on the line.
    // Touching the line is enough to stay in the root; a child takes only boxes that are clear of
    // it.
    EXPECT_EQ(colls_[DYNENT_DRAW_BRUSH][0].sector, 1);
    EXPECT_EQ(colls_[DYNENT_DRAW_BRUSH][0].linkMins[1], 0.0f);
    // Wholly above, with no child yet: it goes into a new child 0 made from the upper half (3000 along x,
    // 1500 along y, so split on x).
    LinkClient(DYNENT_DRAW_BRUSH, 1, At(500, 600, 0));
    const uint16_t upper = Sector(1)->tree.child[0];
    ASSERT_NE(upper, 0);
    EXPECT_EQ(colls_[DYNENT_DRAW_BRUSH][1].sector, upper);
    // A sector in the tree keeps its parent in the same u that holds nextFree while the sector is
    // on the free list, so each field has meaning only in its own state.
    EXPECT_EQ(Sector(upper)->tree.u.parent, 1);
    EXPECT_EQ(Sector(upper)->tree.axis, 0);
    EXPECT_EQ(Sector(upper)->tree.dist, 0.0f);
    EXPECT_EQ(Sector(1)->tree.child[1], 0);

    // A move that still straddles the root's line only updates the link box.
    const uint16_t freeHead = dynEntCollWorlds[DYNENT_COLL_CLIENT_BRUSH].freeHead;
    // The box now covers -12 to 4 in y, still across the line, and 292 to 308 in x.
    LinkClient(DYNENT_DRAW_BRUSH, 0, At(300, -4, 0));
    EXPECT_EQ(colls_[DYNENT_DRAW_BRUSH][0].sector, 1);
    EXPECT_EQ(colls_[DYNENT_DRAW_BRUSH][0].linkMins[0], 292.0f);
    // Sector lists store the id plus one, leaving 0 to mark the end, so 1 here is prop 0.
    EXPECT_EQ(Sector(1)->entListHead, 1);
    EXPECT_EQ(dynEntCollWorlds[DYNENT_COLL_CLIENT_BRUSH].freeHead, freeHead);
}

TEST_F(DynEntSectorTest, UnlinkingTheLastPropFreesEmptiedSectorsAndTheirBits)
{
    // Different contents for the two props make it possible to see whose bits the root still
    // carries after the unlink.
    defs_[DYNENT_DRAW_BRUSH][1].contents = CONTENTS_GLASS;
    LinkClient(DYNENT_DRAW_BRUSH, 0, At(0, 0, 0)); // root
    // Deep in the upper right: each link goes one level further down.
    for (int i = 0; i < 4; ++i)
        LinkClient(DYNENT_DRAW_BRUSH, 1, At(1400, 1400, 0));
    const uint16_t leaf = colls_[DYNENT_DRAW_BRUSH][1].sector;
    ASSERT_NE(leaf, 1);
    ASSERT_NE(Sector(leaf)->tree.u.parent, 1) << "two levels at least";
    // A sector's contents combine those of its own props with those of the sectors below it: solid
    // comes from prop 0 in the root, glass from prop 1 further down.
    EXPECT_EQ(Sector(1)->contents, CONTENTS_SOLID | CONTENTS_GLASS);
    DynEnt_UnlinkEntity(DYNENT_COLL_CLIENT_BRUSH, 1);
    // The whole chain from the leaf up to the root was held by one prop, so one unlink must free
    // more than a single sector.
    EXPECT_EQ(Sector(1)->tree.child[0], 0);
    EXPECT_EQ(Sector(1)->tree.child[1], 0);
    EXPECT_EQ(FreeSectors(DYNENT_COLL_CLIENT_BRUSH), DYNENT_COLL_SECTORS - 2);
    EXPECT_EQ(Sector(1)->contents, CONTENTS_SOLID);
    EXPECT_EQ(clients_[DYNENT_DRAW_BRUSH][1].flags & DYNENT_CL_LINKED, 0);
    EXPECT_EQ(colls_[DYNENT_DRAW_BRUSH][1].sector, 0);
}

TEST_F(DynEntSectorTest, AreaQueriesStopAtTheirLimitAndListsStayAscending)
{
    // Links run from id 4 down to 0, so the ascending list found below must come from sorted
    // insertion and not from the order of the calls.
    for (uint16_t id = 5; id-- > 0;)
        LinkClient(DYNENT_DRAW_BRUSH, id, At(100.0f * id, 0, 0)); // all on the root's line
    uint16_t next = Sector(1)->entListHead;
    for (uint16_t expect = 1; expect <= 5; ++expect)
    {
        ASSERT_EQ(next, expect);
        // Entries are ids plus one, so the array index is one less than the entry.
        next = colls_[DYNENT_DRAW_BRUSH][next - 1].nextEntInSector;
    }
    const float mins[3] = {-1000, -1000, -1000};
    const float maxs[3] = {1000, 1000, 1000};
    uint16_t list[8] = {};
    EXPECT_EQ(DynEntCl_AreaEntities(DYNENT_DRAW_BRUSH, mins, maxs, -1, 3, list), 3);
    // The slot after the limit still holds its initial 0: nothing was written past the third
    // result.
    EXPECT_EQ(list[3], 0);
    EXPECT_EQ(DynEntCl_AreaEntities(DYNENT_DRAW_BRUSH, mins, maxs, -1, 8, list), 5);
    // Inactive or hidden props are not found; nor are those whose contents miss the mask.
    clients_[DYNENT_DRAW_BRUSH][0].flags = DYNENT_CL_ACTIVE;
    // Prop 0 now lacks the visible flag and prop 1 the active flag, which leaves three of the
    // five.
    clients_[DYNENT_DRAW_BRUSH][1].flags = DYNENT_CL_VISIBLE;
    EXPECT_EQ(DynEntCl_AreaEntities(DYNENT_DRAW_BRUSH, mins, maxs, -1, 8, list), 3);
    EXPECT_EQ(DynEntCl_AreaEntities(DYNENT_DRAW_BRUSH, mins, maxs, CONTENTS_GLASS, 8, list), 0);
    // Boxes that only touch count.
    const float touchMins[3] = {408, -1000, -1000};
    // Prop 4 sits at x = 400 and ends at 408, exactly where this area begins. The result holds the
    // plain id 4, not the plus-one form of the sector lists.
    EXPECT_EQ(DynEntCl_AreaEntities(DYNENT_DRAW_BRUSH, touchMins, maxs, -1, 8, list), 1);
    EXPECT_EQ(list[0], 4);
}

TEST_F(DynEntSectorTest, PointTracesMeetBrushesAlwaysAndModelsOnlyWhenLocational)
{
    const float mins[3] = {-10, -10, 0};
    const float maxs[3] = {10, 10, 40};
    defs_[DYNENT_DRAW_MODEL][3].xModel = BoxModel(mins, maxs, CONTENTS_SOLID);
    LinkClient(DYNENT_DRAW_MODEL, 3, At(100, 300, 0)); // x from 90
    LinkClient(DYNENT_DRAW_BRUSH, 2, At(200, 300, 0)); // x from 192
    // A height of 4 passes through both the model (0 to 40) and the brush (0 to 8). The model is
    // nearer, so hitting the brush shows that the model was skipped.
    const float start[3] = {0, 300, 4};
    const float end[3] = {400, 300, 4};

    struct Case
    {
        bool locational;
        float entry;
        float fraction;
        TraceHitType hitType;
        uint16_t hitId;
    };
    // Brush traces stop the collision model's surface clip (1/8 unit) short of the surface.
    const Case cases[] = {
        {true, 1.0f, 90.0f / 400.0f, TRACE_HITTYPE_DYNENT_MODEL, 3},
        {false, 1.0f, (192.0f - 0.125f) / 400.0f, TRACE_HITTYPE_DYNENT_BRUSH, 2},
        {true, 0.0f, 0.0f, TRACE_HITTYPE_NONE, 0}, // fraction 0 on entry: nothing is tested
        {true, 0.1f, 0.1f, TRACE_HITTYPE_NONE, 0}, // ends before either
    };
    // An entry of 0.1 ends the trace at x = 40, before the model's face at 90, so the fraction
    // must come back unchanged.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "locational " << c.locational << " entry " << c.entry);
        const pointtrace_t clip = Segment(start, end, CONTENTS_SOLID, c.locational);
        trace_t tr = Fresh(c.entry);
        DynEntCl_PointTrace(&clip, &tr);
        EXPECT_FLOAT_EQ(tr.fraction, c.fraction);
        EXPECT_EQ(tr.hitType, c.hitType);
        EXPECT_EQ(tr.hitId, c.hitId);
        if (c.hitType != TRACE_HITTYPE_NONE)
        {
            EXPECT_FLOAT_EQ(tr.normal[0], -1.0f);
            // Starts at a value that is no draw type, so a call that failed to write it would show
            // up below.
            DynEntityDrawType drawType = DYNENT_DRAW_COUNT;
            EXPECT_EQ(Trace_GetDynEntHitId(&tr, &drawType), c.hitId);
            EXPECT_EQ(drawType,
                      c.hitType == TRACE_HITTYPE_DYNENT_MODEL ? DYNENT_DRAW_MODEL : DYNENT_DRAW_BRUSH);
        }
    }
}

TEST_F(DynEntSectorTest, APropTurnedSinceItsLinkIsStillHitWhereItNowReaches)
{
    // A long thin plank along x, then turned a quarter about z without a relink, as the frame step does
    // for a turn alone: it now reaches along y, outside its link box.
    CMB_Description d;
    const float floorMins[3] = {-1500, -1500, -16};
    const float floorMaxs[3] = {1500, 1500, 0};
    CMB_AddBox(&d, floorMins, floorMaxs);
    CMB_Brush plank{};
    const float plankMins[3] = {-200, -4, 0};
    const float plankMaxs[3] = {200, 4, 8};
    std::memcpy(plank.mins, plankMins, sizeof(plankMins));
    std::memcpy(plank.maxs, plankMaxs, sizeof(plankMaxs));
    plank.contents = CONTENTS_SOLID;
    d.models.push_back({plank});
    // SetUp has already installed a level. It is shut down before map_ is assigned, because the
    // assignment frees the map that level was built from.
    CM_Shutdown();
    map_ = CMB_Build(d);
    CMB_Install(map_.get());
    CM_ValidateMap();
    CM_InitAllThreadData();
    cm.isInUse = 1;
    MakeArrays(1, 1);
    // MakeArrays has replaced the client records with zeroed ones, so the flags given in SetUp
    // have to be set again.
    clients_[DYNENT_DRAW_BRUSH][0].flags = DYNENT_CL_ACTIVE | DYNENT_CL_VISIBLE;
    defs_[DYNENT_DRAW_BRUSH][0].brushModel = 1;
    DynEnt_ClearCollWorld(DYNENT_COLL_CLIENT_BRUSH);
    // Linked before the turn, the plank's link box covers x 100 to 500 and y 296 to 304.
    LinkClient(DYNENT_DRAW_BRUSH, 0, At(300, 300, 0));
    GfxPlacement& pose = poses_[DYNENT_DRAW_BRUSH][0].pose;
    // Written straight into the pose, so the link box stays as it was. The plank itself now covers
    // x 296 to 304 and y 100 to 500, and the trace at y = 450 meets it far outside that box.
    pose.quat[2] = std::sqrt(0.5f);
    pose.quat[3] = std::sqrt(0.5f);
    const float start[3] = {0, 450, 4};
    const float end[3] = {600, 450, 4};
    const pointtrace_t clip = Segment(start, end, CONTENTS_SOLID, 0);
    trace_t tr = Fresh();
    DynEntCl_PointTrace(&clip, &tr);
    EXPECT_FLOAT_EQ(tr.fraction, (296.0f - 0.125f) / 600.0f);
    EXPECT_EQ(tr.hitType, TRACE_HITTYPE_DYNENT_BRUSH);
}

TEST_F(DynEntSectorTest, SteepAxisAndGrazingSegmentsFindWhatAScanFindsOnBothSides)
{
    // Long thin planks turned every way and small and large crates, linked on the client at a pose and on
    // the server at the same spawn pose: the segments below run straight down, along the axes, past the
    // planks' ends by a hair and into their tips, where a cull by the segment's strip could go wrong.
    const float plankMins[3] = {-300, -4, 0};
    const float plankMaxs[3] = {300, 4, 40};
    XModel* plank = BoxModel(plankMins, plankMaxs, CONTENTS_SOLID);
    const float yaws[4] = {0.0f, 90.0f, 45.0f, 30.0f};
    const float plankAt[4][2] = {{-600, 500}, {600, 600}, {400, -500}, {-500, -700}};
    for (uint16_t id = 0; id < 4; ++id)
    {
        DynEntityDef& def = defs_[DYNENT_DRAW_MODEL][id];
        def.xModel = plank;
        def.pose = At(plankAt[id][0], plankAt[id][1], 10);
        const float angles[3] = {0.0f, yaws[id], 0.0f};
        AnglesToQuat(angles, def.pose.quat);
    }
    const float crateAt[4][2] = {{0, 0}, {-900, 100}, {900, -100}, {100, 900}};
    for (uint16_t id = 0; id < 4; ++id)
    {
        DynEntityDef& def = defs_[DYNENT_DRAW_BRUSH][id];
        // Even ids are 16 across and 8 high, odd ids 300 across and 150 high.
        def.brushModel = static_cast<uint16_t>(id % 2 ? 3 : 1);
        def.pose = At(crateAt[id][0], crateAt[id][1], 0);
        const float angles[3] = {0.0f, 20.0f * id, 0.0f};
        AnglesToQuat(angles, def.pose.quat);
    }
    // SetUp clears only the client trees, so the server's need it here before anything is linked
    // into them.
    DynEnt_ClearCollWorld(DYNENT_COLL_SERVER_MODEL);
    DynEnt_ClearCollWorld(DYNENT_COLL_SERVER_BRUSH);
    for (int t = 0; t < DYNENT_DRAW_COUNT; ++t)
        for (uint16_t id = 0; id < 4; ++id)
        {
            const DynEntityDef* def = &defs_[t][id];
            LinkClient(static_cast<DynEntityDrawType>(t), id, def->pose);
            float absMins[3];
            float absMaxs[3];
            WorldBox(def, def->pose, absMins, absMaxs);
            DynEnt_LinkEntity(static_cast<DynEntityCollType>(DYNENT_COLL_SERVER_FIRST + t), id, absMins, absMaxs);
        }

    // Across the plank turned 45 degrees about (400, -500), at a distance along it from its middle (its
    // end is at 300): x = 400 + (along - across) / sqrt 2, y = -500 + (along + across) / sqrt 2.
    const float r = std::sqrt(0.5f);
    struct Case
    {
        const char* name;
        float start[3];
        float end[3];
        float entry;
        bool hits;
    };
    // The plank at (-600, 500) has its tip at x = -900, so ends at -899 and -901 fall either side
    // of it. For the 45 degree plank, offsets 259 and 339 mean along = 299 and across = 40, just
    // inside its end at 300; 261 and 341 mean along = 301. The low diagonal meets the small crate
    // at x = -8, fraction 0.497, so an entry of 0.4 ends before it.
    const Case cases[] = {
        {"straight down onto a crate", {0, 0, 400}, {0, 0, -10}, 1.0f, true},
        {"straight down beside a crate", {0, 30, 400}, {0, 30, -10}, 1.0f, false},
        {"down with a run too short to give a direction", {-900, 100, 400}, {-900.0004f, 100, -10}, 1.0f, true},
        {"along x into a plank's tip", {-1400, 500, 20}, {-899, 500, 20}, 1.0f, true},
        {"along x stopping a hair short of the tip", {-1400, 500, 20}, {-901, 500, 20}, 1.0f, false},
        {"along -y through a turned plank", {600, 1400, 20}, {600, -200, 20}, 1.0f, true},
        {"along -y past the plank's end", {600, 1400, 20}, {600, 950, 20}, 1.0f, false},
        {"across the turned plank a unit inside its end", {400 + 259 * r, -500 + 339 * r, 20},
         {400 + 339 * r, -500 + 259 * r, 20}, 1.0f, true},
        {"across the turned plank a unit past its end", {400 + 261 * r, -500 + 341 * r, 20},
         {400 + 341 * r, -500 + 261 * r, 20}, 1.0f, false},
        {"starting inside a crate", {-900, 100, 50}, {-300, 700, 50}, 1.0f, true},
        {"a long diagonal over everything", {-1400, -1400, 300}, {1400, 1400, 300}, 1.0f, false},
        {"a long diagonal cut short before the crate", {-1400, -1400, 4}, {1400, 1400, 4}, 0.4f, false},
        {"a long diagonal through the crate", {-1400, -1400, 4}, {1400, 1400, 4}, 1.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const pointtrace_t clip = Segment(c.start, c.end, CONTENTS_SOLID, true);
        for (bool server : {false, true})
        {
            SCOPED_TRACE(server ? "server" : "client");
            trace_t walk = Fresh(c.entry);
            if (server)
                DynEntSv_PointTrace(&clip, &walk);
            else
                DynEntCl_PointTrace(&clip, &walk);
            trace_t scan = Fresh(c.entry);
            for (uint16_t id = 0; id < 4; ++id)
            {
                const DynEntityDef* def = &defs_[DYNENT_DRAW_BRUSH][id];
                // The server reads the definition's spawn pose and the client its own pose record.
                // Both were linked at the same placement, so one expected result serves both.
                DynEnt_PointTraceToBrush(def, server ? &def->pose : &poses_[DYNENT_DRAW_BRUSH][id].pose, &clip,
                                         &scan);
            }
            for (uint16_t id = 0; id < 4 && scan.fraction != 0.0f; ++id)
            {
                const DynEntityDef* def = &defs_[DYNENT_DRAW_MODEL][id];
                DynEnt_PointTraceToModel(def, server ? &def->pose : &poses_[DYNENT_DRAW_MODEL][id].pose, &clip,
                                         &scan);
            }
            EXPECT_EQ(scan.fraction < c.entry, c.hits) << "the case does not test what it says";
            EXPECT_EQ(walk.fraction, scan.fraction);
            EXPECT_EQ(walk.hitType, scan.hitType);
            // Ids must match exactly here, with no allowance for ties, so a new case should not
            // have two props at the same distance.
            EXPECT_EQ(walk.hitId, scan.hitId);
        }
    }
}

TEST_F(DynEntSectorTest, BoxTracesWalkOnlyForWeaponFireAndNoTypeClipsMovement)
{
    // The moving box has a half size of 4 and travels at z = 8, covering 4 to 12, so it overlaps
    // the brush's 0 to 8 and would stop near x = 188 if brushes clipped it. A fraction of 1
    // therefore means the prop was refused, not missed.
    LinkClient(DYNENT_DRAW_BRUSH, 2, At(200, 300, 0));
    const float start[3] = {0, 300, 8};
    const float end[3] = {400, 300, 8};
    for (int mask : {CONTENTS_SOLID, DYNENT_FIRE_TRACE_MASK})
    {
        const moveclip_t clip = MovingBox(start, end, 4.0f, mask);
        trace_t tr = Fresh();
        DynEntCl_ClipMoveTrace(&clip, &tr);
        EXPECT_EQ(tr.fraction, 1.0f);
        EXPECT_EQ(tr.hitType, TRACE_HITTYPE_NONE);
    }
}

// These functions work from the values passed in, so the test needs no level and uses no fixture.
TEST(DynEntDistanceTest, DistancesAndCones)
{
    DynEntityColl coll{};
    const float linkMins[3] = {10, 10, 10};
    const float linkMaxs[3] = {20, 20, 20};
    std::memcpy(coll.linkMins, linkMins, sizeof(linkMins));
    std::memcpy(coll.linkMaxs, linkMaxs, sizeof(linkMaxs));
    struct Case
    {
        float point[3];
        float sphere;
        float cylinder;
    };
    // Distances run to the nearest point of the link box and are 0 inside it. For (23, 24, 15)
    // that is 3 and 4 past the faces, so 9 + 16 = 25. The cylinder ignores height: (15, 15, 100)
    // is 80 above the box, 6400 for the sphere but 0 for the cylinder.
    const Case cases[] = {
        {{15, 15, 15}, 0, 0},     {{0, 15, 15}, 100, 100}, {{23, 24, 15}, 25, 25},
        {{15, 15, 100}, 6400, 0}, {{0, 0, 0}, 300, 200},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(DynEnt_GetRadiusDistSqr(&coll, c.point), c.sphere);
        EXPECT_EQ(DynEnt_GetCylindricalRadiusDistSqr(&coll, c.point), c.cylinder);
    }

    GfxPlacement above{};
    above.quat[3] = 1;
    above.origin[2] = 100;
    const float origin[3] = {0, 0, 0};
    const float alongX[3] = {1, 0, 0};
    // The prop is straight up, at a cosine of 0 to the cone's axis. A limit of -1 accepts it, a
    // missing direction accepts it whatever the limit, and a limit of 0.5 along x refuses it.
    EXPECT_TRUE(DynEnt_IsInCone(nullptr, &above, origin, -1.0f, alongX));
    EXPECT_TRUE(DynEnt_IsInCone(nullptr, &above, origin, 0.99f, nullptr));
    EXPECT_FALSE(DynEnt_IsInCone(nullptr, &above, origin, 0.5f, alongX));
    GfxPlacement behind = above;
    behind.origin[0] = -100;
    behind.origin[2] = 0;
    EXPECT_TRUE(DynEnt_IsInCone(nullptr, &behind, origin, -1.0f, alongX));
    EXPECT_FALSE(DynEnt_IsInCone(nullptr, &behind, origin, -0.999f, alongX))
        << "only exactly -1 is everything";
    EXPECT_TRUE(DynEnt_IsInCone(nullptr, &above, above.origin, 0.5f, alongX)) << "at the origin itself";
    GfxPlacement ahead = above;
    ahead.origin[0] = 100;
    ahead.origin[2] = 10;
    // The offset (100, 0, 10) has a cosine of about 0.995 to x, well above the limit of 0.5.
    EXPECT_TRUE(DynEnt_IsInCone(nullptr, &ahead, origin, 0.5f, alongX));
}
} // namespace
