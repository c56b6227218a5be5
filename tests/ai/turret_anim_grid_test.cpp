// The grid of turret animations that places a player or a gunner behind the gun: height rows searched
// from the last child, yaw columns by the weapon's increment, and the weights of the blend.
#include "ai/ai_turret.h"

#include "anim/anim.h"
#include "anim/xanim.h"
#include "anim/xanim_parts.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <vector>

namespace
{
// Base 0 with two rows: 1 high (root motion 30 up), 2 low (10 up); each row has three columns (3..5 high,
// 6..8 low), the columns 8 units apart sideways. Leaf 9 stands alone.
class TurretAnimGridTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        XAnimInit();
        anims_ = XAnimCreateAnims("turret_grid", 9, Alloc);
        XAnimBlend(anims_, 0, "turret_base", 1, 2, 0);
        XAnimBlend(anims_, 1, "row_high", 3, 3, 0);
        XAnimBlend(anims_, 2, "row_low", 6, 3, 0);
        for (int leaf = 0; leaf < 6; ++leaf)
        {
            trans_[leaf].size = 0;
            trans_[leaf].u.frame0[0] = 0.0f;
            trans_[leaf].u.frame0[1] = 8.0f * static_cast<float>(leaf % 3);
            trans_[leaf].u.frame0[2] = leaf < 3 ? 30.0f : 10.0f;
            delta_[leaf].trans = &trans_[leaf];
            parts_[leaf].name = leaf == 0 ? "high_right" : "leaf";
            parts_[leaf].numframes = 1;
            parts_[leaf].framerate = 30.0f;
            parts_[leaf].frequency = 1.0f;
            parts_[leaf].bDelta = true;
            parts_[leaf].deltaPart = &delta_[leaf];
            anims_->entries[3 + leaf].parts = &parts_[leaf];
        }
    }

    void TearDown() override
    {
        for (void* p : blocks_)
            std::free(p);
        blocks_.clear();
    }

    // The weights the blend gives, by animation.
    std::map<unsigned int, float> Weights(const TurretAnimBlend& blend) const
    {
        std::map<unsigned int, float> weights;
        Turret_ApplyAnimBlend(
            anims_, blend,
            [](void* ctx, unsigned int anim, float weight)
            { (*static_cast<std::map<unsigned int, float>*>(ctx))[anim] = weight; },
            &weights);
        return weights;
    }

    static void* Alloc(int size)
    {
        blocks_.push_back(std::calloc(1, size));
        return blocks_.back();
    }

    XAnim_s* anims_ = nullptr;
    XAnimPartTrans trans_[6]{};
    XAnimDeltaPart delta_[6]{};
    XAnimParts parts_[6]{};
    static inline std::vector<void*> blocks_;
};

TEST_F(TurretAnimGridTest, TheBlendPicksRowsByHeightAndColumnsByYaw)
{
    struct Case
    {
        const char* what;
        float gunYaw, wanted;
        std::map<unsigned int, float> weights;
        bool edge, first;
    };
    const Case cases[] = {
        // Three columns, gun yaw 0: f = 1.5, columns 1 and 2 half each; between the rows by height.
        {"halfway up",
         0.0f,
         20.0f,
         {{7, 0.5f}, {8, 0.5f}, {2, 0.5f}, {4, 0.5f}, {5, 0.5f}, {1, 0.5f}},
         false,
         false},
        {"a quarter up",
         0.0f,
         15.0f,
         {{7, 0.5f}, {8, 0.5f}, {2, 0.75f}, {4, 0.5f}, {5, 0.5f}, {1, 0.25f}},
         false,
         false},
        // Below the lowest row (searched first) and above the highest: the row found alone.
        {"below every row", 0.0f, 5.0f, {{7, 0.5f}, {8, 0.5f}, {2, 1.0f}}, true, true},
        {"above every row", 0.0f, 50.0f, {{4, 0.5f}, {5, 0.5f}, {1, 1.0f}}, true, false},
        // Turned 10 degrees right per increment: f = 0.5; far left the last column alone.
        {"turned right", -10.0f, 50.0f, {{3, 0.5f}, {4, 0.5f}, {1, 1.0f}}, true, false},
        {"far left", 90.0f, 50.0f, {{5, 1.0f}, {1, 1.0f}}, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TurretAnimBlend blend;
        ASSERT_TRUE(
            Turret_FindAnimBlend(anims_, 0, c.gunYaw, 10.0f, c.wanted, "\x15no children in %s", &blend));
        EXPECT_EQ(blend.edge, c.edge);
        EXPECT_EQ(blend.first, c.first);
        const std::map<unsigned int, float> weights = Weights(blend);
        ASSERT_EQ(weights.size(), c.weights.size());
        for (const auto& [anim, weight] : c.weights)
        {
            ASSERT_TRUE(weights.count(anim)) << anim;
            EXPECT_FLOAT_EQ(weights.at(anim), weight) << anim;
        }
    }
}

// A base or a row without children ends the level with the animation's name (here a leaf as the base).
TEST_F(TurretAnimGridTest, AGridWithoutChildrenIsAnError)
{
    TurretAnimBlend blend;
    EXPECT_COM_ERROR(
        ERR_DROP, "\x15Player anim 'high_right' has no children",
        Turret_FindAnimBlend(anims_, 3, 0.0f, 10.0f, 0.0f, "\x15Player anim '%s' has no children", &blend));
}
} // namespace
