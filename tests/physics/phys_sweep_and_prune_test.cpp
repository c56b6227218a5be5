#include "physics/phys_collision.h"
#include "physics/phys_sweep_and_prune.h"
#include "physics/rigid_body.h"
#include "support/phys_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace
{
using sap_t = axis_aligned_sweep_and_prune;
using IndexPair = std::pair<int, int>;

PhysTestWorldCounts BedCounts(int contact_point_buffer)
{
    PhysTestWorldCounts counts;
    counts.contact_point_buffer = contact_point_buffer;
    return counts;
}

// A started world (for its free contact-point buffer and a body) and a sweep and prune of the test's own,
// with its pools in a local buffer, over entries whose boxes the test sets by hand.
struct SapBed
{
    explicit SapBed(int entry_count, int max_pairs = 1 << 20, int contact_point_buffer = 1 << 16,
                    int pool_bytes = 8 << 20)
        : world(BedCounts(contact_point_buffer)), pool(static_cast<size_t>(pool_bytes) + 16),
          entries(static_cast<size_t>(entry_count)), sap(std::make_unique<sap_t>())
    {
        pmm.set_buffer(pool.data(), pool_bytes);
        sap->m_list_sap_node.m_pmm = &pmm;
        sap->g_bpi_list_phys_gjk_cache_info.m_pmm = &pmm;
        sap->m_list_active_pair.m_pmm = &pmm;
        sap->m_max_num_active_pairs = max_pairs;
        g_axis_aligned_sweep_and_prune = sap.get();
        body = world.box(1.0f, math::Dir3(1.0f, 1.0f, 1.0f), math::Dir3(0.0f, 0.0f, 0.0f),
                         math::Dir3(0.0f, 0.0f, 0.0f));
        for (broad_phase_info& e : entries)
        {
            e = broad_phase_info{};
            e.m_flags = BPB_FLAG_IS_BPI;
            e.m_rb = body;
            e.m_gjk_geom_id = static_cast<unsigned int>(&e - entries.data()) + 10u;
        }
    }
    ~SapBed() { g_axis_aligned_sweep_and_prune = nullptr; }

    static void SetBox(broad_phase_base& b, float x0, float y0, float z0, float x1, float y1, float z1)
    {
        b.m_aabb_min_whace = math::Dir3(x0, y0, z0);
        b.m_aabb_max_whace = math::Dir3(x1, y1, z1);
    }
    int Index(const sap_t::sap_node* node) const
    {
        return static_cast<int>(static_cast<const broad_phase_info*>(node->m_bpb) - entries.data());
    }
    // The live pairs of the entry-entry list as ordered index pairs.
    std::set<IndexPair> LivePairs() const
    {
        std::set<IndexPair> out;
        for (const sap_t::active_pair* p = sap->m_list_bpi_bpi; p; p = p->m_next)
        {
            int a = Index(p->m_p1);
            int b = Index(p->m_p2);
            EXPECT_NE(a, b);
            EXPECT_TRUE(out.insert({std::min(a, b), std::max(a, b)}).second) << "pair listed twice";
        }
        return out;
    }
    static std::vector<const sap_t::axis_element*> AxisOrder(const sap_t::axis_element* head)
    {
        std::vector<const sap_t::axis_element*> out;
        for (const sap_t::axis_element* e = head; e; e = e->m_next)
            out.push_back(e);
        return out;
    }

    PhysTestWorld world;
    std::vector<unsigned char> pool;
    phys_memory_manager_new pmm;
    std::vector<broad_phase_info> entries;
    std::unique_ptr<sap_t> sap;
    rigid_body* body = nullptr;
};

// The step's collision memory and pair list, as the step lends them, around one update.
struct QueuedStep
{
    std::vector<unsigned char> block = std::vector<unsigned char>(1 << 16);
    phys_collision_multithreaded::list_phys_collide_data list{};

    std::vector<phys_collision_pair> Run(sap_t& sap)
    {
        std::vector<phys_collision_pair> queued;
        if (!G_BPM)
        {
            ADD_FAILURE() << "no broad phase started";
            return queued;
        }
        G_BPM->g_collision_memory_buffer.set(block.data(), static_cast<int>(block.size()));
        G_BPM->g_list_phys_collide_data = &list;
        list.m_pcd_list.remove_all();
        sap.update();
        for (phys_collision_pair* p = list.m_pcd_list.m_first; p; p = p->m_next_link)
            queued.push_back(*p);
        G_BPM->g_list_phys_collide_data = nullptr;
        G_BPM->g_collision_memory_buffer = phys_memory_heap{};
        return queued;
    }
};

// The reference: each axis keeps last step's order of end points and is stable-sorted by the new values,
// so touching ends keep their order; two boxes overlap where their ends interleave on all three axes.
struct Oracle
{
    int n;
    std::vector<int> order[3]; // element ids: 2 * box + (0 minimum, 1 maximum)
    std::vector<int> pos[3];

    explicit Oracle(int count) : n(count)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            for (int i = 0; i < 2 * n; ++i)
                order[axis].push_back(i);
            pos[axis].assign(static_cast<size_t>(2 * n), 0);
        }
    }
    void Sort(const std::vector<broad_phase_info>& boxes)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            auto value = [&](int id) {
                const broad_phase_info& b = boxes[static_cast<size_t>(id / 2)];
                return (id % 2 ? b.m_aabb_max_whace : b.m_aabb_min_whace)[static_cast<unsigned long>(axis)];
            };
            std::stable_sort(order[axis].begin(), order[axis].end(),
                             [&](int a, int b) { return value(a) < value(b); });
            for (int i = 0; i < 2 * n; ++i)
                pos[axis][static_cast<size_t>(order[axis][static_cast<size_t>(i)])] = i;
        }
    }
    bool Overlap(int a, int b) const
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            const std::vector<int>& p = pos[axis];
            if (!(p[static_cast<size_t>(2 * a)] < p[static_cast<size_t>(2 * b + 1)] &&
                  p[static_cast<size_t>(2 * b)] < p[static_cast<size_t>(2 * a + 1)]))
                return false;
        }
        return true;
    }
    std::set<IndexPair> Overlapping() const
    {
        std::set<IndexPair> out;
        for (int a = 0; a < n; ++a)
            for (int b = a + 1; b < n; ++b)
                if (Overlap(a, b))
                    out.insert({a, b});
        return out;
    }
};

std::set<IndexPair> Minus(const std::set<IndexPair>& a, const std::set<IndexPair>& b)
{
    std::set<IndexPair> out;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()));
    return out;
}
std::set<IndexPair> Both(const std::set<IndexPair>& a, const std::set<IndexPair>& b)
{
    std::set<IndexPair> out;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()));
    return out;
}

struct RandomCase
{
    const char* name;
    int max_pairs;            // the pair pool's limit
    int contact_point_buffer; // the sort's scratch
};

class SweepAndPruneRandom : public ::testing::TestWithParam<RandomCase>
{
};

// 234 boxes on a half-unit grid (so ends touch often) wander a little each step. Every step the lists hold
// the reference's order and the live pairs are the overlapping ones; with a full pool: every pair that
// stays overlapping and was live, no pair that kept overlapping unpaired (an ignored overlap waits for its
// ends to cross again), and no more newly overlapping pairs than the pool had room for.
TEST_P(SweepAndPruneRandom, MatchesTheReferenceEveryStep)
{
    constexpr int BOXES = 234;
    constexpr int STEPS = 1000;
    SapBed bed(BOXES, GetParam().max_pairs, GetParam().contact_point_buffer);
    std::mt19937 rng(20261231u);
    std::uniform_int_distribution<int> cell(0, 60);
    std::uniform_int_distribution<int> side(1, 8);
    std::uniform_int_distribution<int> nudge(-1, 1);
    std::vector<int> lo(BOXES * 3);
    std::vector<int> size(BOXES * 3);
    for (int i = 0; i < BOXES * 3; ++i)
    {
        lo[static_cast<size_t>(i)] = cell(rng);
        size[static_cast<size_t>(i)] = side(rng);
    }
    auto place = [&]() {
        for (int i = 0; i < BOXES; ++i)
        {
            const size_t k = static_cast<size_t>(3 * i);
            SapBed::SetBox(bed.entries[static_cast<size_t>(i)], 0.5f * lo[k], 0.5f * lo[k + 1], 0.5f * lo[k + 2],
                           0.5f * (lo[k] + size[k]), 0.5f * (lo[k + 1] + size[k + 1]),
                           0.5f * (lo[k + 2] + size[k + 2]));
        }
    };
    place();
    for (broad_phase_info& e : bed.entries)
        aasap_add_node(&e);
    Oracle oracle(BOXES);
    std::set<IndexPair> live_before;
    std::set<IndexPair> overlap_before;
    for (int step = 0; step < STEPS; ++step)
    {
        bed.sap->update();
        oracle.Sort(bed.entries);
        const sap_t::axis_element* heads[3] = {bed.sap->m_x_list, bed.sap->m_y_list, bed.sap->m_z_list};
        const sap_t::axis_element* lasts[3] = {bed.sap->m_x_list_last, bed.sap->m_y_list_last,
                                               bed.sap->m_z_list_last};
        for (int axis = 0; axis < 3; ++axis)
        {
            std::vector<const sap_t::axis_element*> list = SapBed::AxisOrder(heads[axis]);
            ASSERT_EQ(list.size(), static_cast<size_t>(2 * BOXES));
            ASSERT_EQ(list.back(), lasts[axis]);
            for (size_t i = 0; i < list.size(); ++i)
            {
                const int id = 2 * bed.Index(list[i]->m_node) + list[i]->m_min_max;
                ASSERT_EQ(id, oracle.order[axis][i]) << "step " << step << " axis " << axis << " slot " << i;
                ASSERT_EQ(list[i]->m_ae_list_index, static_cast<int>(i));
            }
        }
        const std::set<IndexPair> live = bed.LivePairs();
        const std::set<IndexPair> overlap = oracle.Overlapping();
        const std::set<IndexPair> born = Minus(live, live_before);
        const std::set<IndexPair> candidates = Minus(overlap, overlap_before);
        EXPECT_EQ(bed.sap->m_list_active_pair.get_count(), static_cast<int>(live.size()));
        EXPECT_TRUE(Minus(live, overlap).empty()) << "step " << step << ": a live pair does not overlap";
        EXPECT_EQ(Both(live_before, overlap), Both(live, live_before)) << "step " << step;
        EXPECT_TRUE(Minus(born, candidates).empty()) << "step " << step << ": born without its ends crossing";
        // A pair born on one axis may part again on a later one within the same sort: it took room.
        const int room = std::max(0, GetParam().max_pairs - static_cast<int>(live_before.size()));
        EXPECT_LE(born.size(), std::min(candidates.size(), static_cast<size_t>(room))) << "step " << step;
        EXPECT_LE(static_cast<int>(live.size()), GetParam().max_pairs);
        if (GetParam().max_pairs > BOXES * BOXES)
        {
            ASSERT_EQ(live, overlap) << "step " << step;
        }
        live_before = live;
        overlap_before = overlap;
        for (int i = 0; i < BOXES * 3; ++i)
            lo[static_cast<size_t>(i)] += rng() % 4 == 0 ? nudge(rng) : 0;
        place();
    }
}

INSTANTIATE_TEST_SUITE_P(Pools, SweepAndPruneRandom,
                         // Exactly the three arrays of 2 x 234 end pointers: the sort reads its values
                         // through the elements.
                         ::testing::Values(RandomCase{"unbounded", 1 << 20, 1 << 16},
                                           RandomCase{"full_pool", 40, 1 << 16},
                                           RandomCase{"scratch_for_the_arrays_alone", 1 << 20, 3 * 468 * 8}),
                         [](const ::testing::TestParamInfo<RandomCase>& param) { return param.param.name; });

// Three boxes already sorted; a fourth overlapping all three is added at the lists' ends. Its pairs are
// born only when the z list is sorted: on x and y the other axes still hold its old places at the ends.
TEST(SweepAndPrune, ANewNodeOverThreeOthersPairsWhileSortingZ)
{
    SapBed bed(4);
    for (int i = 0; i < 3; ++i)
    {
        const float x = 10.0f * static_cast<float>(i);
        SapBed::SetBox(bed.entries[static_cast<size_t>(i)], x, 0.0f, 0.0f, x + 2.0f, 2.0f, 2.0f);
        aasap_add_node(&bed.entries[static_cast<size_t>(i)]);
    }
    bed.sap->update();
    ASSERT_EQ(bed.sap->m_list_active_pair.get_count(), 0);

    SapBed::SetBox(bed.entries[3], -1.0f, -1.0f, -1.0f, 25.0f, 1.0f, 1.0f);
    aasap_add_node(&bed.entries[3]);
    // The update's first steps by hand, axis by axis.
    for (sap_t::sap_node* node : bed.sap->m_list_sap_node)
        node->update_ae_val();
    std::vector<sap_t::axis_element*> arrays[3];
    const sap_t::axis_element* heads[3] = {bed.sap->m_x_list, bed.sap->m_y_list, bed.sap->m_z_list};
    for (int axis = 0; axis < 3; ++axis)
    {
        int i = 0;
        for (const sap_t::axis_element* e = heads[axis]; e; e = e->m_next, ++i)
        {
            arrays[axis].push_back(const_cast<sap_t::axis_element*>(e));
            arrays[axis].back()->m_ae_list_index = i;
        }
        ASSERT_EQ(arrays[axis].size(), 8u);
    }
    bed.sap->merge_sort(arrays[0].data(), 8);
    bed.sap->merge_sort(arrays[1].data(), 8);
    EXPECT_EQ(bed.sap->m_list_active_pair.get_count(), 0);
    bed.sap->merge_sort(arrays[2].data(), 8);
    EXPECT_EQ(bed.LivePairs(), (std::set<IndexPair>{{0, 3}, {1, 3}, {2, 3}}));
    for (const sap_t::active_pair* p = bed.sap->m_list_bpi_bpi; p; p = p->m_next)
        EXPECT_EQ(bed.Index(p->m_p2), 3) << "the new minimum moved down: the other's maximum is the pair's first";
}

// A node added and removed before a step leaves the lists and the pairs as they were, and the step then
// gives the pairs it would have given without it.
TEST(SweepAndPrune, AddAndRemoveBeforeAStepChangeNothing)
{
    SapBed bed(5);
    const float boxes[4][6] = {{0, 0, 0, 2, 2, 2}, {1, 1, 1, 3, 3, 3}, {5, 5, 5, 6, 6, 6}, {2.5f, 0, 0, 4, 2, 2}};
    for (int i = 0; i < 4; ++i)
    {
        const float* b = boxes[i];
        SapBed::SetBox(bed.entries[static_cast<size_t>(i)], b[0], b[1], b[2], b[3], b[4], b[5]);
        aasap_add_node(&bed.entries[static_cast<size_t>(i)]);
    }
    bed.sap->update();
    const std::set<IndexPair> pairs = bed.LivePairs();
    ASSERT_EQ(pairs, (std::set<IndexPair>{{0, 1}, {1, 3}}));
    std::vector<const sap_t::axis_element*> lists[3] = {SapBed::AxisOrder(bed.sap->m_x_list),
                                                         SapBed::AxisOrder(bed.sap->m_y_list),
                                                         SapBed::AxisOrder(bed.sap->m_z_list)};
    const sap_t::axis_element* lasts[3] = {bed.sap->m_x_list_last, bed.sap->m_y_list_last, bed.sap->m_z_list_last};

    SapBed::SetBox(bed.entries[4], 0, 0, 0, 6, 6, 6);
    aasap_add_node(&bed.entries[4]);
    ASSERT_NE(bed.entries[4].m_sap_node, nullptr);
    aasap_remove_node(&bed.entries[4]);
    EXPECT_EQ(bed.entries[4].m_sap_node, nullptr);
    EXPECT_EQ(SapBed::AxisOrder(bed.sap->m_x_list), lists[0]);
    EXPECT_EQ(SapBed::AxisOrder(bed.sap->m_y_list), lists[1]);
    EXPECT_EQ(SapBed::AxisOrder(bed.sap->m_z_list), lists[2]);
    EXPECT_EQ(bed.sap->m_x_list_last, lasts[0]);
    EXPECT_EQ(bed.sap->m_y_list_last, lasts[1]);
    EXPECT_EQ(bed.sap->m_z_list_last, lasts[2]);
    EXPECT_EQ(bed.sap->m_list_sap_node.get_count(), 4);
    bed.sap->update();
    EXPECT_EQ(bed.LivePairs(), pairs);
}

// Removing a node takes its pairs, and their pair caches, back to their pools; the other pairs stay.
TEST(SweepAndPrune, RemovingANodeReturnsItsPairsAndTheirCaches)
{
    SapBed bed(4);
    const float boxes[4][6] = {{0, 0, 0, 4, 4, 4}, {1, 1, 1, 2, 2, 2}, {3, 3, 3, 5, 5, 5}, {4.5f, 4.5f, 4.5f, 6, 6, 6}};
    for (int i = 0; i < 4; ++i)
    {
        const float* b = boxes[i];
        SapBed::SetBox(bed.entries[static_cast<size_t>(i)], b[0], b[1], b[2], b[3], b[4], b[5]);
        aasap_add_node(&bed.entries[static_cast<size_t>(i)]);
    }
    QueuedStep step;
    const std::vector<phys_collision_pair> queued = step.Run(*bed.sap);
    ASSERT_EQ(bed.LivePairs(), (std::set<IndexPair>{{0, 1}, {0, 2}, {2, 3}}));
    ASSERT_EQ(queued.size(), 3u);
    for (const phys_collision_pair& p : queued)
    {
        EXPECT_NE(p.m_gjk_ci, nullptr) << "an entry pair brings its own cache";
        if (p.m_gjk_ci)
        {
            EXPECT_EQ(p.m_gjk_ci->get_key().m_id1, 1u);
        }
    }
    ASSERT_EQ(bed.sap->g_bpi_list_phys_gjk_cache_info.get_count(), 3);

    aasap_remove_node(&bed.entries[0]);
    EXPECT_EQ(bed.entries[0].m_sap_node, nullptr);
    EXPECT_EQ(bed.LivePairs(), (std::set<IndexPair>{{2, 3}}));
    EXPECT_EQ(bed.sap->m_list_active_pair.get_count(), 1);
    EXPECT_EQ(bed.sap->g_bpi_list_phys_gjk_cache_info.get_count(), 1);
    EXPECT_EQ(SapBed::AxisOrder(bed.sap->m_x_list).size(), 6u);

    // The kept pair keeps its cache step after step.
    const phys_gjk_cache_info* kept = bed.sap->m_list_bpi_bpi->m_gjk_ci;
    const std::vector<phys_collision_pair> again = step.Run(*bed.sap);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].m_gjk_ci, kept);
}

// An entry inside a group's box but clear of every member queues nothing and stays paired; once a member
// reaches it, that member alone is queued, with no cache of the pair's own.
TEST(SweepAndPrune, EntryGroupPairQueuesOnlyOverlappingMembers)
{
    SapBed bed(3);
    broad_phase_info& entry = bed.entries[0];
    broad_phase_info& m1 = bed.entries[1];
    broad_phase_info& m2 = bed.entries[2];
    SapBed::SetBox(entry, 4, 4, 4, 6, 6, 6);
    SapBed::SetBox(m1, 0, 0, 0, 2, 2, 2);
    SapBed::SetBox(m2, 8, 8, 8, 10, 10, 10);
    broad_phase_group group{};
    group.m_list_bpi_head = &m1;
    group.m_bpi_count = 2;
    m1.m_list_bpb_next = &m2;
    m2.m_list_bpb_next = nullptr;
    SapBed::SetBox(group, 0, 0, 0, 10, 10, 10);
    aasap_add_node(&group);
    aasap_add_node(&entry);
    QueuedStep step;
    EXPECT_TRUE(step.Run(*bed.sap).empty());
    ASSERT_NE(bed.sap->m_list_bpi_bpg, nullptr);
    EXPECT_EQ(bed.sap->m_list_bpi_bpg->m_p1->m_bpb, &entry) << "the entry's node is first";
    EXPECT_EQ(bed.sap->m_list_bpi_bpi, nullptr);
    EXPECT_EQ(bed.sap->m_list_active_pair.get_count(), 1);

    SapBed::SetBox(m2, 6, 6, 6, 10, 10, 10); // touches the entry's corner
    const std::vector<phys_collision_pair> queued = step.Run(*bed.sap);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].m_bpi1, &entry);
    EXPECT_EQ(queued[0].m_bpi2, &m2);
    EXPECT_EQ(queued[0].m_gjk_ci, nullptr);
    EXPECT_EQ(bed.sap->g_bpi_list_phys_gjk_cache_info.get_count(), 0);
}

struct SortCase
{
    const char* name;
    std::vector<float> values;
};

class SweepAndPruneMergeSort : public ::testing::TestWithParam<SortCase>
{
};

// The sort leaves the table as a stable sort would, every element's position kept by its exchanges, and
// exchanges made only where values are out of order: a sorted table, or one of equal values, is left as it
// is, and no pair is born among ends that never cross.
TEST_P(SweepAndPruneMergeSort, SortsStablyByNeighbourExchanges)
{
    const std::vector<float>& values = GetParam().values;
    const int count = static_cast<int>(values.size());
    SapBed bed(1);
    // Ends of distinct nodes whose boxes overlap on every axis, so that a maximum passing a minimum would
    // be paired.
    std::vector<sap_t::sap_node> nodes(static_cast<size_t>(count));
    std::vector<sap_t::axis_element*> table;
    for (int i = 0; i < count; ++i)
    {
        sap_t::sap_node& node = nodes[static_cast<size_t>(i)];
        node.m_bpb = &bed.entries[0];
        for (int axis = 0; axis < 3; ++axis)
        {
            node.m_ae1[axis][0] = {&node, 0, 0.0f, -1000, nullptr};
            node.m_ae1[axis][1] = {&node, 1, 0.0f, 1000, nullptr};
        }
        sap_t::axis_element* e = &node.m_ae1[0][i % 2];
        e->m_val = values[static_cast<size_t>(i)];
        e->m_ae_list_index = i;
        table.push_back(e);
    }
    std::vector<sap_t::axis_element*> expected = table;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const sap_t::axis_element* a, const sap_t::axis_element* b) { return a->m_val < b->m_val; });
    bool sorted = std::is_sorted(values.begin(), values.end());
    bed.sap->merge_sort(table.data(), count);
    EXPECT_EQ(table, expected);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(table[static_cast<size_t>(i)]->m_ae_list_index, i);
    if (sorted)
    {
        EXPECT_EQ(bed.sap->m_list_active_pair.get_count(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tables, SweepAndPruneMergeSort,
    ::testing::Values(SortCase{"empty", {}}, SortCase{"one", {3.0f}}, SortCase{"two_reversed", {2.0f, 1.0f}},
                      SortCase{"sorted", {1, 2, 3, 4, 5, 6, 7}}, SortCase{"reversed", {9, 8, 7, 6, 5, 4, 3, 2, 1}},
                      SortCase{"all_equal", {4, 4, 4, 4, 4, 4}},
                      SortCase{"ties_among_disorder", {3, 1, 3, 2, 1, 3, 2, 1, 0, 3, 2}},
                      SortCase{"one_late_small", {1, 2, 3, 4, 5, 6, 7, 8, 0}}),
    [](const ::testing::TestParamInfo<SortCase>& param) { return param.param.name; });

// A maximum end passing a minimum end gives birth to one pair, the maximum's node first; the reverse
// crossing gives none.
TEST(SweepAndPrune, OnlyAMaximumPassingAMinimumIsBorn)
{
    struct Crossing
    {
        int upper_end; // the end of node A that starts first and moves up
        int lower_end; // the end of node B that moves down past it
        int born;
    };
    const Crossing crossings[] = {{1, 0, 1}, {0, 1, 0}, {0, 0, 0}, {1, 1, 0}};
    for (const Crossing& c : crossings)
    {
        SapBed bed(2);
        sap_t::sap_node nodes[2];
        for (int n = 0; n < 2; ++n)
        {
            nodes[n].m_bpb = &bed.entries[static_cast<size_t>(n)];
            for (int axis = 0; axis < 3; ++axis)
            {
                nodes[n].m_ae1[axis][0] = {&nodes[n], 0, 0.0f, -1000, nullptr};
                nodes[n].m_ae1[axis][1] = {&nodes[n], 1, 0.0f, 1000, nullptr};
            }
        }
        sap_t::axis_element* table[2] = {&nodes[0].m_ae1[0][c.upper_end], &nodes[1].m_ae1[0][c.lower_end]};
        table[0]->m_val = 5.0f;
        table[0]->m_ae_list_index = 0;
        table[1]->m_val = 1.0f;
        table[1]->m_ae_list_index = 1;
        bed.sap->merge_sort(table, 2);
        EXPECT_EQ(table[0], &nodes[1].m_ae1[0][c.lower_end]);
        ASSERT_EQ(bed.sap->m_list_active_pair.get_count(), c.born) << c.upper_end << c.lower_end;
        if (c.born)
        {
            EXPECT_EQ(bed.sap->m_list_bpi_bpi->m_p1, &nodes[0]);
            EXPECT_EQ(bed.sap->m_list_bpi_bpi->m_p2, &nodes[1]);
            EXPECT_EQ(bed.sap->m_list_bpi_bpi->m_gjk_ci, nullptr);
        }
        bed.sap->m_list_bpi_bpi = nullptr;
    }
}

// Out of memory: a node that cannot be had leaves its object outside (and removing it is harmless); an
// update whose arrays do not fit the free contact-point buffer leaves lists and pairs as they were.
TEST(SweepAndPrune, OutOfMemoryLeavesTheStateAlone)
{
    {
        SapBed bed(1, 1 << 20, 1 << 16, 64); // room for no node
        SapBed::SetBox(bed.entries[0], 0, 0, 0, 1, 1, 1);
        aasap_add_node(&bed.entries[0]);
        EXPECT_EQ(bed.entries[0].m_sap_node, nullptr);
        EXPECT_EQ(bed.sap->m_x_list, nullptr);
        aasap_remove_node(&bed.entries[0]);
        bed.sap->update();
        EXPECT_EQ(bed.sap->m_list_sap_node.get_count(), 0);
    }
    {
        SapBed bed(2, 1 << 20, 32); // 32 bytes of contact-point buffer: too few for the sort of 4 ends
        SapBed::SetBox(bed.entries[0], 0, 0, 0, 2, 2, 2);
        SapBed::SetBox(bed.entries[1], 1, 1, 1, 3, 3, 3);
        aasap_add_node(&bed.entries[0]);
        aasap_add_node(&bed.entries[1]);
        const std::vector<const sap_t::axis_element*> before = SapBed::AxisOrder(bed.sap->m_x_list);
        phys_memory_heap& buffer = *g_physics_system->get_free_contact_point_buffer();
        char* cursor = buffer.m_buffer_cur;
        bed.sap->update();
        EXPECT_EQ(buffer.m_buffer_cur, cursor);
        EXPECT_EQ(SapBed::AxisOrder(bed.sap->m_x_list), before);
        EXPECT_EQ(bed.sap->m_list_active_pair.get_count(), 0);
    }
}
} // namespace
