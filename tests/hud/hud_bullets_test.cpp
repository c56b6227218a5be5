// Client-side bullets: the shared generator's values, the pellets a fire event rebuilds (compared bit for
// bit with the server's end-point arithmetic), and the spread the shooter's stance and sight choose.
#include "hud_shot_fixture.h"

#include "bgame/bg_bullet_random.h"
#include "core/q_angles.h"
#include "game/g_bullet.h"
#include "support/test_support.h"

#include <cstring>

namespace
{
// The floats are compared exactly, without a tolerance: client and server rebuild the same pellets
// from a seed, so a change in the last bit would already part them.
TEST(BulletGeneratorTest, DrawsMatchTheMinimalStandardShuffleExactly)
{
    struct Case
    {
        int seed;
        float first;
        int seedAfterFirst;
        float second;
    };
    const Case cases[] = {
        {0, 0.0f, 0, 0.0f}, // a seed of 0 stays 0 and gives 0
        {1, 0.933157742023468f, 1616971680, 0.35926496982574463f},
        {1000, 0.5843492746353149f, 2063977456, 0.2649793028831482f},
        {123456, 0.5816393494606018f, 1218351901, 0.01262020692229271f},
        {-5, 0.1728605479001999f, 505076188, 0.6254658102989197f},
        {2147483647, 0.0f, 0, 0.0f}, // the modulus itself is 0 to the recurrence
    };
    for (const Case& c : cases)
    {
        // The generator writes its new state through the pointer, so it works on a copy; the
        // second draw continues from that state and not from the table's seed.
        int seed = c.seed;
        EXPECT_EQ(G_GoodRandomFloat(&seed), c.first) << c.seed;
        EXPECT_EQ(seed, c.seedAfterFirst) << c.seed;
        EXPECT_EQ(G_GoodRandomFloat(&seed), c.second) << c.seed;
    }
}

TEST(BulletGeneratorTest, FastCosineFollowsTheCosineOverWholeTurnsBothWays)
{
    EXPECT_NEAR(Bullet_FastCos(0.0f), 1.0f, 1e-6f);
    // From -20 to 20 is a little over three turns each way, so the reduction of large and negative
    // angles is tested too. The rounding that builds up in the step does no harm, as both
    // functions get the same value.
    for (float a = -20.0f; a <= 20.0f; a += 0.01f)
        EXPECT_NEAR(Bullet_FastCos(a), cosf(a), 2e-6f) << a;
}

// Seed 0 draws only zeros, so even a spread of 10 leaves no offset, and a spread of 0 cancels
// whatever the other seeds draw. The end is then exact: -20 + 500 = 480 along y.
TEST(BulletGeneratorTest, SeedZeroAndSpreadZeroFlyAlongTheAim)
{
    const float start[3] = {10.0f, -20.0f, 30.0f};
    const float forward[3] = {0.0f, 1.0f, 0.0f};
    const float right[3] = {1.0f, 0.0f, 0.0f};
    const float up[3] = {0.0f, 0.0f, 1.0f};
    struct Case
    {
        int seed;
        float spread;
    } cases[] = {{0, 10.0f}, {1234, 0.0f}, {99, 0.0f}};
    for (const Case& c : cases)
    {
        float end[3];
        float dir[3];
        CG_BulletEndpos(c.seed, c.spread, start, end, dir, forward, right, up, 500.0f);
        EXPECT_EQ(end[0], 10.0f) << c.seed;
        EXPECT_EQ(end[1], 480.0f) << c.seed;
        EXPECT_EQ(end[2], 30.0f) << c.seed;
        EXPECT_EQ(dir[0], 0.0f);
        EXPECT_EQ(dir[1], 1.0f);
        EXPECT_EQ(dir[2], 0.0f);
    }
}

// Shots go through DrawBulletImpacts and their traces are caught in segments_, each as six floats:
// the start, then the end. Expected end points come from the bullet arithmetic itself, fed with
// the same seed, spread, range and axes.
class ClientBulletTest : public ShotTest
{
  protected:
    void SetUp() override
    {
        ShotTest::SetUp();
        for (WeaponDef* def : {&defs_[W_RIFLE], &defs_[W_SMG]})
        {
            // The three stances share the same limits, so a test's spread depends on the aim scale
            // or the sight and not on how the player stands.
            def->fHipSpreadStandMin = def->fHipSpreadDuckedMin = def->fHipSpreadProneMin = 2.0f;
            def->hipSpreadStandMax = def->hipSpreadDuckedMax = def->hipSpreadProneMax = 6.0f;
            def->fAdsSpread = 0.5f;
        }
        // Turns the SMG into the shotgun of these tests, with eight pellets that reach 500 units,
        // while the rifle keeps to a single long bullet.
        defs_[W_SMG].weapClass = WEAPCLASS_SPREAD;
        defs_[W_SMG].shotCount = 8;
        defs_[W_SMG].fMinDamageRange = 500.0f;
        defs_[W_SMG].weapType = WEAPTYPE_BULLET;
        // Pitch and yaw are both off the axes, so the three view vectors have mixed components and
        // a swapped or negated one would show in the comparison.
        cg().gunPitch = -10.0f;
        cg().gunYaw = 35.0f;
        // The command time is the seed of a shot; pellet n uses this value plus n.
        ps().commandTime = 47211;
        ps().viewHeightCurrent = 60.0f;
        ps().origin[0] = 100.0f;
        ps().origin[1] = 200.0f;
        player_ = Shooter(0, ET_PLAYER);
        // The view models of the guns the viewed player fires carry the flash tag.
        Armed(CG_WeaponDObjHandle(W_RIFLE));
        Armed(CG_WeaponDObjHandle(W_SMG));
    }
    // Fires the weapon's shot from the viewed player, who holds it, and returns the forward traces of its
    // pellets.
    std::vector<std::vector<float>> Fire(unsigned int weapon)
    {
        // The traces pile up across shots, so tests that call DrawBulletImpacts directly clear
        // them as well.
        segments_.clear();
        ps().weapon = weapon;
        DrawBulletImpacts(0, player_, &defs_[weapon], scr_const.tag_flash, &ps(), static_cast<int>(weapon),
                          EV_FIRE_WEAPON, true);
        return segments_;
    }
    // The server's pellet of the seed from the client's view origin and gun angles.
    void ServerPellet(int seed, float spread, float range, float* start, float* end, float* dir)
    {
        weaponParms wp{};
        CG_GetPlayerViewOrigin(0, &ps(), wp.muzzleTrace);
        const float angles[3] = {cg().gunPitch, cg().gunYaw, 0.0f};
        AngleVectors(angles, wp.forward, wp.right, wp.up);
        Bullet_Endpos(seed, spread, end, dir, &wp, range);
        std::memcpy(start, wp.muzzleTrace, sizeof(wp.muzzleTrace));
    }
    // Entity 0, set anew by SetUp and only borrowed from the fixture.
    centity_s* player_ = nullptr;
};

TEST_F(ClientBulletTest, PelletsOfAShotgunAreTheServersBitForBit)
{
    // The scale runs up to 255, so this is a quarter of it and the spread becomes 2 + 0.25 * (6 -
    // 2) = 3.
    cg().lastFrame.aimSpreadScale = 255.0f * 0.25f;
    const std::vector<std::vector<float>> traced = Fire(W_SMG);
    ASSERT_EQ(traced.size(), 8u); // nothing is hit: one trace a pellet
    const float spread = 2.0f + 0.25f * (6.0f - 2.0f);
    for (int pellet = 0; pellet < 8; ++pellet)
    {
        float start[3];
        float end[3];
        float dir[3];
        ServerPellet(ps().commandTime + pellet, spread, 500.0f, start, end, dir);
        // memcmp compares the bits themselves, so it even tells 0 from -0, which a float
        // comparison would take as equal.
        EXPECT_EQ(std::memcmp(traced[pellet].data(), start, sizeof(start)), 0) << pellet;
        EXPECT_EQ(std::memcmp(traced[pellet].data() + 3, end, sizeof(end)), 0) << pellet;
        // Projects the path onto the pellet's own direction, which gives the distance it flies.
        const float along =
            (end[0] - start[0]) * dir[0] + (end[1] - start[1]) * dir[1] + (end[2] - start[2]) * dir[2];
        EXPECT_NEAR(along, 500.0f, 1.0f) << pellet; // pellets reach the minimum damage range
    }
    // Every pellet takes its own seed: no two end points alike.
    for (int a = 0; a < 8; ++a)
        for (int b = a + 1; b < 8; ++b)
            EXPECT_NE(traced[a], traced[b]);
}

TEST_F(ClientBulletTest, ARifleFiresOneBulletTo8192)
{
    const std::vector<std::vector<float>> traced = Fire(W_RIFLE);
    ASSERT_EQ(traced.size(), 1u);
    float start[3];
    float end[3];
    float dir[3];
    // A single bullet is pellet 0, so its seed is the bare command time. The spread is the hip
    // minimum of 2, as the aim scale has not been raised.
    ServerPellet(ps().commandTime, 2.0f, 8192.0f, start, end, dir);
    EXPECT_EQ(std::memcmp(traced[0].data() + 3, end, sizeof(end)), 0);
}

TEST_F(ClientBulletTest, OnlyAFullyRaisedSightUsesTheAimDownSightMinimum)
{
    // With no aim scale the spread is exactly the minimum, so the result shows which minimum was
    // picked: 0.5 at a fraction of exactly 1, and the hip's 2 already at 0.99.
    cg().lastFrame.aimSpreadScale = 0.0f;
    struct Case
    {
        float posFrac;
        float spread;
    } cases[] = {{1.0f, 0.5f}, {0.99f, 2.0f}, {0.0f, 2.0f}};
    for (const Case& c : cases)
    {
        ps().fWeaponPosFrac = c.posFrac;
        const std::vector<std::vector<float>> traced = Fire(W_RIFLE);
        ASSERT_EQ(traced.size(), 1u);
        float start[3];
        float end[3];
        float dir[3];
        ServerPellet(ps().commandTime, c.spread, 8192.0f, start, end, dir);
        EXPECT_EQ(std::memcmp(traced[0].data() + 3, end, sizeof(end)), 0) << c.posFrac;
    }
}

TEST_F(ClientBulletTest, NothingIsFiredWithoutTheBoneOrFromAnUnknownShooter)
{
    // Without its object the gun has no flash tag to fire from, so no trace is made.
    Com_SafeClientDObjFree(CG_WeaponDObjHandle(W_RIFLE), 0);
    EXPECT_TRUE(Fire(W_RIFLE).empty());
    // The object is put back so that the second half can fail only because of the shooter's type.
    Armed(CG_WeaponDObjHandle(W_RIFLE));
    centity_s* item = Shooter(30, ET_GENERAL);
    // The capture has to exist before the call whose message it collects.
    const ComPrintCapture printed;
    DrawBulletImpacts(0, item, &defs_[W_RIFLE], scr_const.tag_flash, &ps(), W_RIFLE, EV_FIRE_WEAPON, false);
    EXPECT_TRUE(segments_.empty());
    EXPECT_NE(printed.Text().find("Unknown eType 0 in CG_DrawBulletImpacts()"), std::string::npos);
}

TEST_F(ClientBulletTest, AnotherPlayersNumberBeyondTheClientInfosFiresNothing)
{
    // The gun is armed as in the tests that do fire, so it is the entity number 7 that stops the
    // shot.
    centity_s* other = Shooter(7, ET_PLAYER);
    segments_.clear();
    DrawBulletImpacts(0, other, &defs_[W_RIFLE], scr_const.tag_flash, &ps(), W_RIFLE, EV_FIRE_WEAPON, false);
    EXPECT_TRUE(segments_.empty());
}

TEST_F(ClientBulletTest, ATurretFiresAlongItsBoneAtThePlayersSpread)
{
    // The hip spread of 2 set in SetUp would bend the shot; a perfectly straight one proves that
    // playerSpread is used for a turret.
    defs_[W_RIFLE].playerSpread = 0.0f;
    // The bone's forward axis is +y, so the bullet runs from y 6 to 6 + 8192 = 8198 while x and z
    // stay as they are.
    bone_ = {{5.0f, 6.0f, 7.0f}, {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}};
    centity_s* turret = Shooter(40, ET_MG42);
    Armed(40);
    PlaceArmed(40);
    segments_.clear();
    DrawBulletImpacts(0, turret, &defs_[W_RIFLE], scr_const.tag_flash, &ps(), W_RIFLE, EV_FIRE_WEAPON, false);
    ASSERT_EQ(segments_.size(), 1u);
    EXPECT_EQ(segments_[0], (std::vector<float>{5.0f, 6.0f, 7.0f, 5.0f, 8198.0f, 7.0f}));
}
} // namespace

namespace
{
TEST_F(ClientBulletTest, AViewedTurretOrVehicleWithoutItsTagDropsTheEvent)
{
    ps().viewlocked_entNum = 40;
    ps().eFlags = 0x100;
    float origin[3];
    // The \x15 stands in a literal of its own because a hex escape takes in every hex digit that
    // follows, and the C of the function's name would count as one.
    EXPECT_COM_ERROR(ERR_DROP,
                     "\x15"
                     "CG_GetPlayerViewOrigin: Unable to get DObj for turret entity 40",
                     CG_GetPlayerViewOrigin(0, &ps(), origin));
    ps().eFlags = 0x4000;
    ps().vehiclePos = 0;
    EXPECT_COM_ERROR(ERR_DROP,
                     "\x15"
                     "CG_GetPlayerViewOrigin: Couldn't find [tag_player] on vehicle\n",
                     CG_GetPlayerViewOrigin(0, &ps(), origin));
    ps().vehiclePos = 1; // a gunner's seat: the player's own view
    CG_GetPlayerViewOrigin(0, &ps(), origin);
    // The view is the player's origin raised by the current view height, 0 + 60 in z.
    EXPECT_EQ(origin[0], 100.0f);
    EXPECT_EQ(origin[2], 60.0f);
}

// The entity's base lies at z 5. Entity 0 adds 60 without flags, 40 with 0x4 and 11 with 0x8,
// while entity 1 adds nothing even though its flag is set.
TEST_F(ClientBulletTest, EyesAndMuzzlesOfShootersWithoutAnAnimatedObject)
{
    struct Case
    {
        int number;
        int eFlags;
        float z;
    } cases[] = {{1, 0x8, 5.0f}, {0, 0, 65.0f}, {0, 0x4, 45.0f}, {0, 0x8, 16.0f}};
    // Entity 0 would otherwise count as the viewed player, whose muzzle is the view and needs no
    // object.
    cg().nextSnap->ps.clientNum = 63; // no entity is the viewed player
    for (const Case& c : cases)
    {
        centity_s* cent = Shooter(c.number, ET_PLAYER);
        cent->nextState.lerp.pos.trBase[2] = 5.0f;
        cent->nextState.lerp.eFlags = c.eFlags;
        float eye[3];
        CG_CalcEyePoint(0, c.number, eye);
        EXPECT_EQ(eye[2], c.z) << c.number << " " << c.eFlags;
        float muzzle[3];
        EXPECT_FALSE(CalcMuzzlePoint(0, c.number, muzzle, scr_const.tag_flash)); // no object: no muzzle
    }
    // The viewed player's muzzle is the view.
    cg().nextSnap->ps.clientNum = 0;
    cg().refdef.vieworg[1] = 77.0f;
    float muzzle[3];
    EXPECT_TRUE(CalcMuzzlePoint(0, 0, muzzle, scr_const.tag_flash));
    EXPECT_EQ(muzzle[1], 77.0f);
}
} // namespace

namespace
{
TEST_F(ClientBulletTest, ASoldiersSpreadGrowsWithItsSpeedBetweenSnapshots)
{
    centity_s* soldier = Shooter(20, ET_ACTOR);
    Armed(20);
    soldier->currentState.pos.trBase[0] = 100.0f;
    soldier->nextState.lerp.pos.trBase[0] = 151.0f; // 51 units between the snapshots
    struct Case
    {
        int elapsed; // ms between the snapshots
        // 51 units in 1000 ms is a speed of 51, a fifth of 255, so the spread is 2 + 0.2 * 4 =
        // 2.8. In 100 ms the speed is 510, past the top, and the spread stops at 6. No elapsed
        // time must give the same as a full second instead of dividing by zero.
        float spread;
    } cases[] = {{0, 2.0f + 0.2f * 4.0f}, {1000, 2.0f + 0.2f * 4.0f}, {100, 6.0f}};
    for (const Case& c : cases)
    {
        cg().snap->serverTime = 5000;
        cg().nextSnap->serverTime = 5000 + c.elapsed;
        segments_.clear();
        DrawBulletImpacts(0, soldier, &defs_[W_RIFLE], scr_const.tag_flash, &ps(), W_RIFLE, EV_FIRE_WEAPON,
                          false);
        ASSERT_EQ(segments_.size(), 1u);
        // The shot starts at the bone, which rests at the origin here, and not at the soldier's
        // own position of 100 or 151.
        const float origin[3] = {};
        float end[3];
        CG_BulletEndpos(ps().commandTime, c.spread, origin, end, nullptr, bone_.axis[0], bone_.axis[1],
                        bone_.axis[2], 8192.0f);
        EXPECT_EQ(std::memcmp(segments_[0].data() + 3, end, sizeof(end)), 0) << c.elapsed;
    }
}
} // namespace
