// The world-sector tree under random linking, relinking and unlinking, against brute force.
#include "tests/collision/cm_fixture.h"

#include "collision/cm_world.h"
#include "server/sv_world_data.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <random>
#include <vector>

namespace
{
struct TestEntity
{
    entityState_s s;
    entityShared_t r;
};

TestEntity g_ents[CM_SV_ENTITY_COUNT];

class CollisionWorldTest : public CollisionTest
{
  protected:
    void SetUp() override
    {
        CollisionTest::SetUp();
        // A wide world, so that the sector tree grows several levels.
        CMB_Description d = OneBox(-4096, -2048, -16, 4096, 2048, 0);
        // Inline models 1 and 2, solid and body, for entities whose link contents matter.
        for (int contents : {CONTENTS_SOLID, CONTENTS_BODY})
        {
            CMB_Brush b = {};
            b.maxs[0] = b.maxs[1] = b.maxs[2] = 8;
            b.contents = contents;
            d.models.push_back({b});
        }
        Load(d);
        memset(g_ents, 0, sizeof(g_ents));
        memset(sv.svEntities, 0, sizeof(sv.svEntities));
        SV_LocateGameData(g_ents, CM_SV_ENTITY_COUNT, sizeof(TestEntity), nullptr, 0, nullptr, 0);
        SV_LocateGameEntityParts(offsetof(TestEntity, s), offsetof(TestEntity, r));
        CM_ClearWorld();
    }
    // Linked with the temporary box (link contents: every bit) unless a model is named.
    void Place(int n, const float* mins, const float* maxs, int contents, unsigned model = 0)
    {
        g_ents[n].r.contents = contents;
        for (int i = 0; i < 3; ++i)
        {
            g_ents[n].r.absmin[i] = mins[i];
            g_ents[n].r.absmax[i] = maxs[i];
        }
        float boxMins[3] = {-1, -1, -1};
        float boxMaxs[3] = {1, 1, 1};
        CM_LinkEntity(&sv.svEntities[n], mins, maxs,
                      model ? model : CM_TempBoxModel(boxMins, boxMaxs, contents));
    }
};

// Every linked entity is listed once, in its own sector, lists ascend, and every sector's union holds
// the contents of everything at or below it.
void CheckTree(const std::vector<bool>& linked)
{
    std::vector<int> seen(CM_SV_ENTITY_COUNT, 0);
    std::vector<uint16_t> stack = {1};
    while (!stack.empty())
    {
        uint16_t s = stack.back();
        stack.pop_back();
        const worldSector_s& sec = cm_world.sectors[s];
        int last = -1;
        for (uint16_t e = sec.contents.entities; e; e = sv.svEntities[e - 1].nextEntityInWorldSector)
        {
            ASSERT_GT(e - 1, last);
            last = e - 1;
            ++seen[e - 1];
            ASSERT_EQ(sv.svEntities[e - 1].worldSector, s);
            int c = g_ents[e - 1].r.contents | sv.svEntities[e - 1].linkcontents;
            ASSERT_EQ(sec.contents.contentsEntities & c, c);
        }
        for (uint16_t child : sec.tree.child)
            if (child)
            {
                ASSERT_EQ(cm_world.sectors[child].tree.u, s);
                int c = cm_world.sectors[child].contents.contentsEntities;
                ASSERT_EQ(sec.contents.contentsEntities & c, c);
                stack.push_back(child);
            }
    }
    for (int n = 0; n < CM_SV_ENTITY_COUNT; ++n)
        ASSERT_EQ(seen[n], linked[n] ? 1 : 0) << "entity " << n;
}

TEST_F(CollisionWorldTest, AreaQueriesAgreeWithBruteForceUnderRandomChurn)
{
    const int contentsChoices[] = {CONTENTS_SOLID, CONTENTS_BODY, CONTENTS_TRIGGER_USE,
                                   CONTENTS_SOLID | CONTENTS_ITEM};
    const int masks[] = {-1, CONTENTS_SOLID, CONTENTS_BODY | CONTENTS_ITEM, CONTENTS_TRIGGER_USE};
    std::mt19937 rng(109);
    std::uniform_real_distribution<float> x(-4100.0f, 4100.0f);
    std::uniform_real_distribution<float> y(-2100.0f, 2100.0f);
    std::uniform_real_distribution<float> size(0.0f, 300.0f);
    std::vector<bool> linked(CM_SV_ENTITY_COUNT, false);
    int found = 0;
    for (int step = 0; step < 20000; ++step)
    {
        int n = (int)(rng() % 400);
        if (rng() % 5 == 0)
        {
            CM_UnlinkEntity(&sv.svEntities[n]);
            linked[n] = false;
        }
        else
        {
            float mins[3] = {x(rng), y(rng), size(rng)};
            // Small moves keep some entities in their sectors.
            if (linked[n] && rng() % 2)
                for (int i = 0; i < 2; ++i)
                    mins[i] = g_ents[n].r.absmin[i] + (float)(int)(rng() % 9) - 4.0f;
            float maxs[3] = {mins[0] + size(rng), mins[1] + size(rng), mins[2] + size(rng)};
            Place(n, mins, maxs, contentsChoices[rng() % 4], rng() % 3);
            linked[n] = true;
        }
        if (step % 50 == 0)
            CheckTree(linked);
        float qmin[3] = {x(rng), y(rng), 0.0f};
        float qmax[3] = {qmin[0] + 4 * size(rng), qmin[1] + 4 * size(rng), 400.0f};
        int mask = masks[step % 4];
        int list[CM_SV_ENTITY_COUNT];
        int count = CM_AreaEntities(qmin, qmax, list, CM_SV_ENTITY_COUNT, mask);
        std::vector<int> got(list, list + count);
        std::sort(got.begin(), got.end());
        std::vector<int> want;
        for (int e = 0; e < CM_SV_ENTITY_COUNT; ++e)
        {
            const entityShared_t& r = g_ents[e].r;
            bool hit = linked[e] && (r.contents & mask);
            for (int i = 0; i < 3 && hit; ++i)
                hit = r.absmin[i] <= qmax[i] && r.absmax[i] >= qmin[i];
            if (hit)
                want.push_back(e);
        }
        ASSERT_EQ(got, want) << "step " << step;
        found += count;
    }
    EXPECT_GT(found, 20000); // the queries must find something for the agreement to mean anything
    int sectorsInUse = 0;
    for (uint16_t f = cm_world.freeHead; f; f = cm_world.sectors[f].tree.u)
        ++sectorsInUse;
    EXPECT_LT(sectorsInUse, CM_WORLD_SECTOR_COUNT - 2); // the tree grew below the root
}

TEST_F(CollisionWorldTest, TreeShapeLinkingAndFreeing)
{
    // x size 8192 above y size 4096: the root splits on x at the middle.
    EXPECT_EQ(cm_world.sectors[1].tree.axis, 0);
    EXPECT_EQ(cm_world.sectors[1].tree.dist, 0.0f);
    // Entities with their min exactly on the split, or across it, stay in the root, in number order.
    float a[3] = {0, 10, 10};
    float b[3] = {50, 20, 20};
    Place(5, a, b, CONTENTS_SOLID, 1);
    float a1[3] = {-10, 10, 10};
    Place(1, a1, b, CONTENTS_SOLID, 1);
    EXPECT_EQ(sv.svEntities[5].worldSector, 1);
    EXPECT_EQ(cm_world.sectors[1].contents.entities, 2);
    EXPECT_EQ(sv.svEntities[1].nextEntityInWorldSector, 6);
    // A move that keeps it across the split and keeps its contents leaves the list as it was.
    float a2[3] = {-5, 10, 10};
    Place(5, a2, b, CONTENTS_SOLID, 1);
    EXPECT_EQ(sv.svEntities[5].linkmin[0], -5.0f);
    EXPECT_EQ(cm_world.sectors[1].contents.entities, 2);
    EXPECT_EQ(sv.svEntities[1].nextEntityInWorldSector, 6);
    // Entities wholly on one side are sorted into a new child, one level per link.
    float c[3] = {100, 10, 10};
    float d[3] = {150, 20, 20};
    Place(7, c, d, CONTENTS_SOLID, 1);
    uint16_t s7 = sv.svEntities[7].worldSector;
    ASSERT_NE(s7, 1);
    EXPECT_EQ(cm_world.sectors[s7].tree.u, 1);
    Place(3, c, d, CONTENTS_BODY, 2);
    uint16_t s3 = sv.svEntities[3].worldSector;
    uint16_t up = s3;
    while (up && up != s7)
        up = cm_world.sectors[up].tree.u;
    EXPECT_EQ(up, s7); // at or below 7's sector
    // Losing a contents bit relinks; below the root nothing gives SOLID any more.
    Place(7, c, d, CONTENTS_BODY, 2);
    EXPECT_EQ(sv.svEntities[7].linkcontents, CONTENTS_BODY);
    for (uint16_t s = sv.svEntities[7].worldSector; s != 1; s = cm_world.sectors[s].tree.u)
        EXPECT_EQ(cm_world.sectors[s].contents.contentsEntities & CONTENTS_SOLID, 0) << s;
    EXPECT_NE(cm_world.sectors[1].contents.contentsEntities & CONTENTS_SOLID, 0); // entities 1 and 5 remain
    // Unlinking the last entities frees every emptied sector up to, not including, the root.
    CM_UnlinkEntity(&sv.svEntities[3]);
    CM_UnlinkEntity(&sv.svEntities[7]);
    EXPECT_EQ(sv.svEntities[7].worldSector, 0);
    EXPECT_EQ(cm_world.sectors[1].tree.child[0], 0);
    EXPECT_EQ(cm_world.freeHead, s7); // freed last
    EXPECT_EQ(cm_world.sectors[1].contents.contentsEntities, CONTENTS_SOLID);
    Place(9, c, d, CONTENTS_SOLID);
    EXPECT_EQ(sv.svEntities[9].worldSector, s7); // handed out first
}

TEST_F(CollisionWorldTest, AreaQueryTouchingBoundsAndOverflow)
{
    for (int n = 0; n < 5; ++n)
    {
        float mins[3] = {(float)n * 10, 0, 0};
        float maxs[3] = {(float)n * 10 + 5, 5, 5};
        Place(n, mins, maxs, CONTENTS_SOLID);
    }
    float qmin[3] = {45, 5, 5}; // touches entity 4's max corner
    float qmax[3] = {60, 10, 10};
    int list[8];
    ASSERT_EQ(CM_AreaEntities(qmin, qmax, list, 8, CONTENTS_SOLID), 1);
    EXPECT_EQ(list[0], 4);
    float all[3] = {-100, -100, -100};
    float allMax[3] = {100, 100, 100};
    EXPECT_EQ(CM_AreaEntities(all, allMax, list, 3, CONTENTS_SOLID), 3);
    EXPECT_EQ(CM_AreaEntities(all, allMax, list, 8, CONTENTS_WATER), 0);
}
} // namespace
