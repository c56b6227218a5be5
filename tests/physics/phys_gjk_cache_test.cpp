// The shared GJK cache: one record per pair of shape identifiers, turned to the order it is asked in, kept
// while used and dropped by the update after an advance without use.
#include "physics/phys_gjk_cache.h"

#include "physics/phys_broad_phase.h"
#include "support/phys_world.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
using math::Dir3;
using ci_internal = phys_heap_gjk_cache_system_avl_tree::phys_gjk_cache_info_internal;

class GjkCache : public ::testing::Test
{
  protected:
    explicit GjkCache(int max_records = 64) : w(Counts(max_records)) {}
    static PhysTestWorldCounts Counts(int max_records)
    {
        PhysTestWorldCounts c;
        c.gjk_cache_records = max_records;
        return c;
    }
    phys_heap_gjk_cache_system_avl_tree& cache() { return G_BPM->g_phys_gjk_cache_system; }
    ci_internal* Find(unsigned int id1, unsigned int id2)
    {
        return cache().m_search_tree.find(phys_gjk_geom_id_pair_key(id1, id2));
    }
    // What the GJK leaves: a direction and two of three simplex slots, the third kept as a sentinel.
    static void Fill(phys_gjk_cache_info* ci, unsigned int valid)
    {
        ci->m_support_dir.v = {1.0f, -2.0f, 3.0f, 4.0f};
        for (int i = 0; i < 3; ++i)
        {
            ci->m_support_a[i] = Dir3(10.0f + i, 0.0f, 0.0f);
            ci->m_support_b[i] = Dir3(0.0f, 20.0f + i, 0.0f);
        }
        ci->m_support_count = 2;
        ci->set_flag(valid, true);
    }

    PhysTestWorld w;
};

TEST_F(GjkCache, OtherOrderTurnsTheSameRecordAndTheSameOrderLeavesIt)
{
    phys_gjk_cache_info* ci = cache().get_gjk_cache_info(3, 7, false);
    ASSERT_NE(ci, nullptr);
    EXPECT_EQ(ci->get_key().m_id1, 3u);
    EXPECT_EQ(ci->get_key().m_id2, 7u);
    EXPECT_EQ(ci->m_flags, 0u);
    Fill(ci, GJK_CI_FLAG_DIR_VALID | GJK_CI_FLAG_SIMPLEX_VALID);

    // (7, 3): the caller's first shape has the greater identifier.
    ASSERT_EQ(cache().get_gjk_cache_info(3, 7, true), ci);
    EXPECT_EQ(ci->get_flag(GJK_CI_FLAG_SWAPPED), GJK_CI_FLAG_SWAPPED);
    EXPECT_EQ(ci->m_support_dir.v.x, -1.0f);
    EXPECT_EQ(ci->m_support_dir.v.y, 2.0f);
    EXPECT_EQ(ci->m_support_dir.v.z, -3.0f);
    EXPECT_EQ(ci->m_support_dir.v.w, -4.0f);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(ci->m_support_a[i].v.y, 20.0f + i) << i;
        EXPECT_EQ(ci->m_support_b[i].v.x, 10.0f + i) << i;
    }
    // Only the valid vertices are exchanged.
    EXPECT_EQ(ci->m_support_a[2].v.x, 12.0f);
    EXPECT_EQ(ci->m_support_b[2].v.y, 22.0f);

    phys_gjk_cache_info before;
    std::memcpy(&before, ci, sizeof(before));
    ASSERT_EQ(cache().get_gjk_cache_info(3, 7, true), ci);
    EXPECT_EQ(std::memcmp(&before, ci, sizeof(before)), 0);
    EXPECT_EQ(cache().m_list_phys_gjk_cache_info_internal.get_count(), 1);

    // And back: the first order restored exactly.
    ASSERT_EQ(cache().get_gjk_cache_info(3, 7, false), ci);
    EXPECT_EQ(ci->m_support_dir.v.x, 1.0f);
    EXPECT_EQ(ci->m_support_a[0].v.x, 10.0f);
    EXPECT_EQ(ci->get_flag(GJK_CI_FLAG_SWAPPED), 0u);
}

TEST_F(GjkCache, TurningTouchesOnlyWhatTheFlagsCallValid)
{
    const struct
    {
        unsigned int valid;
        bool dir_turns, simplex_turns;
    } cases[] = {
        {0u, false, false},
        {GJK_CI_FLAG_DIR_VALID, true, false},
        {GJK_CI_FLAG_SIMPLEX_VALID, false, true},
        {GJK_CI_FLAG_DIR_VALID | GJK_CI_FLAG_SIMPLEX_VALID, true, true},
    };
    unsigned int id = 100;
    for (const auto& c : cases)
    {
        phys_gjk_cache_info* ci = cache().get_gjk_cache_info(id, id + 1, true);
        ASSERT_NE(ci, nullptr);
        EXPECT_EQ(ci->m_flags, GJK_CI_FLAG_SWAPPED);
        Fill(ci, c.valid);
        ASSERT_EQ(cache().get_gjk_cache_info(id, id + 1, false), ci);
        EXPECT_EQ(ci->m_flags, c.valid) << c.valid;
        EXPECT_EQ(ci->m_support_dir.v.x, c.dir_turns ? -1.0f : 1.0f) << c.valid;
        EXPECT_EQ(ci->m_support_a[1].v.x, c.simplex_turns ? 0.0f : 11.0f) << c.valid;
        EXPECT_EQ(ci->m_support_b[1].v.y, c.simplex_turns ? 0.0f : 21.0f) << c.valid;
        EXPECT_EQ(ci->m_support_count, 2);
        id += 2;
    }
}

class SmallGjkCache : public GjkCache
{
  protected:
    SmallGjkCache() : GjkCache(3) {}
};

TEST_F(SmallGjkCache, FullCacheRefusesNewPairsButAnswersOldOnes)
{
    phys_gjk_cache_info* held[3];
    for (unsigned int i = 0; i < 3; ++i)
        ASSERT_NE(held[i] = cache().get_gjk_cache_info(i, 50, false), nullptr);
    EXPECT_EQ(cache().get_gjk_cache_info(9, 50, false), nullptr);
    EXPECT_EQ(Find(9, 50), nullptr);
    for (unsigned int i = 0; i < 3; ++i)
        EXPECT_EQ(cache().get_gjk_cache_info(i, 50, true), held[i]);
    EXPECT_EQ(cache().m_list_phys_gjk_cache_info_internal.get_count(), 3);

    // Room made by the update is room for the new pair.
    held[1]->set_flag(GJK_CI_FLAG_USED, true);
    broad_phase_update_gjk_cache();
    EXPECT_EQ(cache().m_list_phys_gjk_cache_info_internal.get_count(), 1);
    EXPECT_NE(cache().get_gjk_cache_info(9, 50, false), nullptr);
}

TEST_F(GjkCache, UsedRecordSurvivesOneUpdateAndNotTheNextWithoutUse)
{
    phys_gjk_cache_info* ci = cache().get_gjk_cache_info(4, 5, false);
    ASSERT_NE(ci, nullptr);
    Fill(ci, GJK_CI_FLAG_DIR_VALID);
    ci->set_flag(GJK_CI_FLAG_USED, true);

    broad_phase_update_gjk_cache();
    EXPECT_EQ(Find(4, 5), ci);
    EXPECT_EQ(ci->m_flags, GJK_CI_FLAG_DIR_VALID);

    broad_phase_update_gjk_cache();
    EXPECT_EQ(Find(4, 5), nullptr);
    EXPECT_EQ(cache().m_list_phys_gjk_cache_info_internal.get_count(), 0);

    // Asked again: a fresh record, its data marked invalid whatever the slot last held.
    phys_gjk_cache_info* fresh = cache().get_gjk_cache_info(4, 5, true);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->m_flags, GJK_CI_FLAG_SWAPPED);
    EXPECT_EQ(Find(4, 5), fresh);
}

TEST_F(GjkCache, UpdateDropsExactlyTheUnusedAndKeepsTheTreeSearchable)
{
    // Enough records for the tree to rotate as the walk removes every other one.
    std::vector<phys_gjk_cache_info*> made;
    for (unsigned int i = 0; i < 20; ++i)
    {
        phys_gjk_cache_info* ci = cache().get_gjk_cache_info(i % 4, 1000 + i, false);
        ASSERT_NE(ci, nullptr);
        ci->set_flag(GJK_CI_FLAG_USED, i % 2 == 0);
        made.push_back(ci);
    }
    broad_phase_update_gjk_cache();
    EXPECT_EQ(cache().m_list_phys_gjk_cache_info_internal.get_count(), 10);
    for (unsigned int i = 0; i < 20; ++i)
    {
        EXPECT_EQ(Find(i % 4, 1000 + i), i % 2 == 0 ? made[i] : nullptr) << i;
        if (i % 2 == 0)
        {
            EXPECT_EQ(made[i]->get_flag(GJK_CI_FLAG_USED), 0u) << i;
        }
    }

    // Nothing used since: the update empties the tree and the pool.
    broad_phase_update_gjk_cache();
    EXPECT_EQ(cache().m_list_phys_gjk_cache_info_internal.get_count(), 0);
    EXPECT_EQ(cache().m_search_tree.m_tree_root, nullptr);
}
} // namespace
