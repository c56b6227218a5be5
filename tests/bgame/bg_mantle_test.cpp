// Mantling on a small analytic world (a floor and one climbable block in front of the player) with climb
// animations made in memory whose root motion is the table's: over and on climbs end where the ledge
// says, the height rows, refusals, the force-crouch under a low ceiling, the mount hint, and the
// start-up check of the animations' motion.
#include "anim/xanim_parts.h"
#include "bgame/bg_local.h"
#include "bgame/bg_weapons_def.h"
#include "core/dvar_fixture.h"
#include "core/q_angles.h"
#include "support/fastfile_support.h"
#include "support/test_support.h"
#include "tests/bgame/pm_world.h"
#include "tools/pm_analytic_world.h"

#include "database/database.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Each of the first four is a bit of its own, and CONCRETE, 5 << 20 = 0x500000, lies below the
// surface bits, so a brush can OR its climb kinds and material together.
constexpr int CONTENTS_MANTLE = 0x01000000;
constexpr int SURF_ON = 0x02000000;
constexpr int SURF_OVER = 0x04000000;
constexpr int SURF_MOUNT = 0x08000000;
constexpr int CONCRETE = 5 << 20;

// A root motion that moves linearly from nothing to trans over the animation.
struct LinearDelta
{
    // The pointers in parts and part lead back into this object's own members and buffers. A copy
    // would point into the original, so objects must be built in place and stay there.
    XAnimDeltaPart part{};
    std::vector<uint64_t> transMem;
    std::vector<uint16_t> keys;
    XAnimParts parts{};
    std::string name;

    LinearDelta(const char* animName, const float* trans, int numframes)
    {
        name = animName;
        // The frame indices can run past the end of the struct, so four more bytes are reserved.
        // Counting in uint64_t gives the block 8-byte alignment, and the + 1 makes up for the
        // division rounding down.
        transMem.assign((sizeof(XAnimPartTrans) + 4) / 8 + 1, 0);
        XAnimPartTrans* t = reinterpret_cast<XAnimPartTrans*>(transMem.data());
        t->size = 1;
        for (int c = 0; c < 3; ++c)
        {
            t->u.frames.mins[c] = 0.0f;
            // A position is mins + size x key, so key 0 gives 0 and key 1 gives trans; halfway
            // through the clip the motion is half of trans.
            t->u.frames.size[c] = trans[c];
        }
        keys = {0, 0, 0, 1, 1, 1};
        t->u.frames.frames._2 = reinterpret_cast<uint16_t(*)[3]>(keys.data());
        t->u.frames.indices._1[0] = 0;
        // The second key sits at frame numframes. Indices are bytes in this form, so numframes
        // must not exceed 255.
        t->u.frames.indices._1[1] = static_cast<uint8_t>(numframes);
        part.trans = t;
        parts.name = name.c_str();
        parts.numframes = static_cast<uint16_t>(numframes);
        parts.framerate = 20.0f;
        // Cycles per second: 20 / 10 = 2 gives the up climbs 500 ms, and 20 / 6 gives the over
        // climbs 300 ms.
        parts.frequency = 20.0f / static_cast<float>(numframes);
        parts.bDelta = true;
        parts.deltaPart = &part;
    }
};

std::vector<void*> g_blocks;
void* TestAlloc(int size)
{
    g_blocks.push_back(std::calloc(1, size));
    return g_blocks.back();
}

// Index is the transition row, tallest first. The names in WriteAnims must list the same heights
// in the same order.
const float kUpHeights[7] = {57, 51, 45, 39, 33, 27, 21};

class MantleTest : public DvarTestOn<DatabaseTest>
{
  protected:
    void SetUp() override
    {
        DvarTestOn<DatabaseTest>::SetUp();
        BG_RegisterDvars();
        // These three are globals of the movement code, so TearDown has to put them back, or later
        // tests in the process would trace against this world.
        pm_traceHook = PMW_Trace;
        pm_waterHeightHook = PMW_WaterHeight;
        pm_proximityCacheOff = true;
        ps_ = std::make_unique<playerState_s>();
        pm_ = std::make_unique<pmove_t>();
    }

    void TearDown() override
    {
        // The climb anims live in blocks from TestAlloc, so they are shut down before the blocks
        // are freed.
        Mantle_ShutdownAnims();
        pm_traceHook = nullptr;
        pm_waterHeightHook = nullptr;
        pm_proximityCacheOff = false;
        bg_weaponDefs[1] = nullptr;
        for (void* p : g_blocks)
            std::free(p);
        g_blocks.clear();
        DvarTestOn<DatabaseTest>::TearDown();
    }

    // The ten climb animations: up ones of 500 ms, over ones of 300 ms; overZ is the over animations' drop.
    void WriteAnims(float overZ = -18.0f)
    {
        static const char* const upNames[7] = {
            "player_mantle_up_57", "player_mantle_up_51", "player_mantle_up_45", "player_mantle_up_39",
            "player_mantle_up_33", "player_mantle_up_27", "player_mantle_up_21"};
        static const char* const overNames[3] = {"player_mantle_over_high", "player_mantle_over_mid",
                                                 "player_mantle_over_low"};
        FFZone zone;
        for (int i = 0; i < 7; ++i)
        {
            float t[3] = {16.0f, 0.0f, kUpHeights[i]};
            anims_.emplace_back(upNames[i], t, 10);
        }
        for (int i = 0; i < 3; ++i)
        {
            // overZ reaches the mid animation alone (i == 1), so a wrong drop spoils one known
            // name, which the error text can be checked for.
            float t[3] = {31.0f, 0.0f, i == 1 ? overZ : -18.0f};
            anims_.emplace_back(overNames[i], t, 6);
        }
        for (LinearDelta& d : anims_)
            zone.assets.push_back({ASSET_TYPE_XANIMPARTS, {.parts = &d.parts}});
        FF_LoadZoneBytes(FF_WriteZone(zone), "mantle_anims");
    }

    void LoadAnims()
    {
        WriteAnims();
        Mantle_CreateAnims(TestAlloc);
    }

    // A floor at 0 and a block of the given height and surface from x 32 to 46, plus extra brushes.
    void World(float height, int surface, std::vector<PMW_Brush> extra = {})
    {
        std::vector<PMW_Brush> w;
        w.push_back({{-500, -500, -16}, {500, 500, 0}, CONTENTS_SOLID, CONCRETE, ENTITYNUM_WORLD, {}});
        w.push_back({{32, -64, 0},
                     {46, 64, height},
                     CONTENTS_SOLID | CONTENTS_MANTLE,
                     surface | CONCRETE,
                     ENTITYNUM_WORLD,
                     {}});
        for (PMW_Brush& b : extra)
            w.push_back(b);
        PMW_SetWorld(std::move(w));
    }

    // A standing player against the block (his box touches its face), landed by one still move.
    void SpawnAtWall(float yaw = 0.0f)
    {
        PmWorld_InitPlayer(ps_.get(), 16.0f, 0.0f, 0.5f);
        yaw_ = yaw;
        // He starts half a unit above the floor, so a move is needed to ground him. It also leaves
        // last_ with released buttons, so a jump in the next move is a new press.
        Run(1);
    }

    void Run(int count, int forward = 0, int buttons = 0, int msec = 50)
    {
        for (int i = 0; i < count; ++i)
        {
            PmWorld_InitRequest(pm_.get(), ps_.get(), PMOVE_HANDLER_SERVER);
            usercmd_s cmd{};
            cmd.serverTime = ps_->commandTime + msec;
            // Degrees become 16-bit angles: 90 is 16384. The mask folds a negative yaw into the
            // same range, so -90 gives 49152.
            cmd.angles[1] = static_cast<int>(yaw_ * 65536.0f / 360.0f) & 0xFFFF;
            cmd.forwardmove = static_cast<int8_t>(forward);
            cmd.buttons = buttons;
            pm_->cmd = cmd;
            pm_->oldcmd = last_;
            Pmove(pm_.get());
            last_ = cmd;
        }
    }

    // Runs still moves until the climb is over (at most count).
    int RunClimb(int count = 40)
    {
        int moves = 0;
        // The cap keeps a climb that doesn't end from hanging the test: 40 moves of 50 ms are 2
        // seconds, against 800 ms for an over climb.
        while ((ps_->pm_flags & PMF_MANTLE) && moves < count)
        {
            Run(1);
            ++moves;
        }
        return moves;
    }

    std::vector<int> Events() const
    {
        std::vector<int> out;
        // events is a ring, and the mask needs MAX_PS_EVENTS to be a power of two. Once more
        // events than that have passed since seen_, the oldest are overwritten.
        for (int seq = seen_; seq < ps_->eventSequence; ++seq)
            out.push_back(ps_->events[seq & (MAX_PS_EVENTS - 1)]);
        return out;
    }

    // A deque, because emplace_back leaves existing elements where they are; a growing vector
    // would relocate them and break their inner pointers.
    std::deque<LinearDelta> anims_;
    std::unique_ptr<playerState_s> ps_;
    std::unique_ptr<pmove_t> pm_;
    usercmd_s last_{};
    float yaw_ = 0.0f;
    int seen_ = 0;
};

TEST_F(MantleTest, AnOverClimbOfAFortyFiveUnitLedgeEndsPastTheEdgeAndBelowItsTop)
{
    LoadAnims();
    World(45.0f, SURF_OVER);
    SpawnAtWall();
    ASSERT_NEAR(ps_->origin[0], 16.0f, 0.01f);
    float startZ = ps_->origin[2];
    EXPECT_TRUE(ps_->mantleState.flags & 0x10) << "the hint shows before the jump";
    EXPECT_FALSE(ps_->pm_flags & PMF_MANTLE);

    Run(1, 0, BUTTON_JUMP);
    ASSERT_TRUE(ps_->pm_flags & PMF_MANTLE);
    EXPECT_EQ(ps_->mantleState.transIndex, 2); // up 45, over "mid"
    EXPECT_TRUE(ps_->mantleState.flags & 0x1);
    EXPECT_TRUE(pm_->mantleStarted);
    // Up 500 ms plus over 300 ms. The end adds both motions to the start: 16 + 16 + 31 = 63
    // forward and 45 - 18 = 27 high.
    EXPECT_EQ(pm_->mantleDuration, 800);
    EXPECT_NEAR(pm_->mantleEndPos[0], 16.0f + 16.0f + 31.0f, 0.05f);
    EXPECT_NEAR(pm_->mantleEndPos[2], 45.0f - 18.0f, 0.2f);
    // The climb moved the player 50 ms along the up animation: 16 x 0.1 forward, 4.5 up.
    EXPECT_NEAR(ps_->origin[0], 16.0f + 1.6f, 0.05f);
    EXPECT_NEAR(ps_->origin[2], pm_->mantleEndPos[2] - 27.0f + 4.5f, 0.05f);
    EXPECT_NEAR(ps_->velocity[2], 90.0f, 0.5f);

    int moves = RunClimb();
    // 800 ms are 16 moves of 50 ms, and the jump's own move was the first of them.
    EXPECT_EQ(moves, 15);
    EXPECT_FALSE(ps_->pm_flags & PMF_MANTLE);
    EXPECT_TRUE(ps_->mantleState.flags & 0x80);
    EXPECT_EQ(ps_->mantleState.timer, 800);
    EXPECT_NEAR(ps_->origin[0], 63.0f, 0.05f);
    EXPECT_NEAR(ps_->origin[2], 27.0f, 0.2f);
    EXPECT_NEAR(startZ, 0.0f, 0.2f);
    Run(1);
    EXPECT_FALSE(ps_->mantleState.flags & 0x80) << "the end mark lasts one move";
}

TEST_F(MantleTest, AFloorJustBelowTheFarSideMakesItAPlainClimbOntoTheLedge)
{
    LoadAnims();
    // The floor behind lies at 35, 10 below the ledge, while an over climb would end at 27, inside
    // it. So the climb stops on the ledge: 500 ms, 10 moves, 9 of them after the jump.
    World(45.0f, SURF_OVER, {{{46, -64, 0}, {200, 64, 35}, CONTENTS_SOLID, CONCRETE, ENTITYNUM_WORLD, {}}});
    SpawnAtWall();
    Run(1, 0, BUTTON_JUMP);
    ASSERT_TRUE(ps_->pm_flags & PMF_MANTLE);
    EXPECT_EQ(ps_->mantleState.flags & 0x3, 0);
    EXPECT_EQ(pm_->mantleDuration, 500);
    EXPECT_EQ(RunClimb(), 9);
    EXPECT_NEAR(ps_->origin[0], 32.0f, 0.05f);
    EXPECT_NEAR(ps_->origin[2], 45.0f, 0.2f);
}

TEST_F(MantleTest, TheLedgeHeightPicksTheNearestRowAndTheTallerOneOnATie)
{
    EXPECT_EQ(Mantle_FindTransition(0.0f, 47.0f), 2);
    // 48 is 3 away from both 45 and 51, and the tie goes to 51, row 1. Heights beyond the ends
    // take the end rows: 18 the 21, and 80 the 57.
    EXPECT_EQ(Mantle_FindTransition(0.0f, 48.0f), 1);
    EXPECT_EQ(Mantle_FindTransition(0.0f, 54.0f), 0);
    EXPECT_EQ(Mantle_FindTransition(10.0f, 40.0f), 4); // 30: 27 and 33 tie
    EXPECT_EQ(Mantle_FindTransition(0.0f, 18.0f), 6);
    EXPECT_EQ(Mantle_FindTransition(0.0f, 80.0f), 0);

    LoadAnims();
    struct Row
    {
        float ledge;
        int row;
    } rows[] = {{21, 6}, {30, 4}, {39, 3}, {47, 2}, {48, 1}, {54, 0}, {57, 0}};
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.ledge);
        World(r.ledge, SURF_ON);
        SpawnAtWall();
        Run(1, 0, BUTTON_JUMP);
        ASSERT_TRUE(ps_->pm_flags & PMF_MANTLE);
        EXPECT_EQ(ps_->mantleState.transIndex, r.row);
        RunClimb();
        // The climb starts where the animation's motion ends on the ledge, whatever its height.
        EXPECT_NEAR(ps_->origin[0], 32.0f, 0.05f);
        // Row height and ledge may differ, so the start is shifted: a 47 ledge on the 45 row
        // begins 2 units up.
        EXPECT_NEAR(ps_->origin[2], r.ledge, 0.2f);
    }
}

TEST_F(MantleTest, ACrouchingOrProneOrTurnedAwayPlayerJumpsInsteadOfClimbing)
{
    LoadAnims();
    World(45.0f, SURF_OVER);
    for (int stanceButton : {BUTTON_CROUCH, BUTTON_PRONE})
    {
        SCOPED_TRACE(stanceButton);
        SpawnAtWall();
        Run(12, 0, stanceButton);
        Run(1, 0, stanceButton | BUTTON_JUMP);
        EXPECT_FALSE(ps_->pm_flags & PMF_MANTLE);
        EXPECT_FALSE(ps_->mantleState.flags & 0x10);
    }
    Dvar_SetFloatByName("mantle_check_range", 128.0f); // the slanted probe reaches the wall
    // The limit is 60 degrees off the wall's normal, so these two yaws lie just either side of it.
    for (float yaw : {59.0f, 61.0f})
    {
        SCOPED_TRACE(yaw);
        SpawnAtWall(yaw);
        Run(1, 0, BUTTON_JUMP);
        bool climbs = yaw < 60.0f;
        EXPECT_EQ((ps_->pm_flags & PMF_MANTLE) != 0, climbs);
        if (!climbs)
        {
            EXPECT_EQ(ps_->groundEntityNum, ENTITYNUM_NONE);
            EXPECT_GT(ps_->velocity[2], 0.0f) << "the jump happens";
        }
    }
}

TEST_F(MantleTest, ALowCeilingOverTheLedgeForcesACrouchOnTheFirstMoveAndAStandAtTheEnd)
{
    LoadAnims();
    // Crouching (50) fits under it on the ledge, standing (70) does not; past the block there is room.
    World(45.0f, SURF_OVER, {{{20, -64, 105}, {50, 64, 120}, CONTENTS_SOLID, CONCRETE, ENTITYNUM_WORLD, {}}});
    // The ceiling is 105 - 45 = 60 above the ledge, between the two heights. At the end he is at
    // 27, and 27 + 70 = 97 passes under it.
    SpawnAtWall();
    seen_ = ps_->eventSequence;
    Run(1, 0, BUTTON_JUMP);
    ASSERT_TRUE(ps_->pm_flags & PMF_MANTLE);
    EXPECT_EQ(Events(), std::vector<int>{EV_STANCE_FORCE_CROUCH});
    EXPECT_FALSE(ps_->mantleState.flags & 0x4) << "sent once";
    seen_ = ps_->eventSequence;
    RunClimb();
    EXPECT_EQ(Events(), std::vector<int>{EV_STANCE_FORCE_STAND});
}

TEST_F(MantleTest, WithoutTheClimbAnimationsOnlyTheHintShows)
{
    // No animations are loaded yet: the hint comes from finding the ledge, while starting a climb
    // needs the clips.
    World(45.0f, SURF_OVER);
    SpawnAtWall();
    Run(1, 0, BUTTON_JUMP);
    EXPECT_FALSE(ps_->pm_flags & PMF_MANTLE);
    EXPECT_TRUE(ps_->mantleState.flags & 0x10);
    // A climb state that names no row ends at once instead of reading past the table.
    LoadAnims();
    ps_->pm_flags |= PMF_MANTLE;
    ps_->mantleState.transIndex = 9;
    Run(1);
    EXPECT_FALSE(ps_->pm_flags & PMF_MANTLE);
}

TEST_F(MantleTest, AMountSurfaceRaisesTheMountHintForAMountableWeaponThatCanDeploy)
{
    LoadAnims();
    World(45.0f, SURF_ON | SURF_MOUNT);
    auto def = std::make_unique<WeaponDef>();
    def->mountableWeapon = 1;
    def->iClipIndex = 3;
    // The table gets a raw pointer to a def that dies with this test body; TearDown clears the
    // slot.
    bg_weaponDefs[1] = def.get();
    struct Case
    {
        const char* what;
        int clip;
        int weaponstate;
        int pmFlags;
        float viewYaw;
        bool mount;
    } cases[] = {{"ready", 10, WEAPON_READY, 0, 0.0f, true},
                 {"empty clip", 0, WEAPON_READY, 0, 0.0f, false},
                 {"reloading", 10, WEAPON_RELOADING, 0, 0.0f, false},
                 {"firing", 10, WEAPON_FIRING, 0, 0.0f, true},
                 {"sprinting", 10, WEAPON_READY, PMF_SPRINTING, 0.0f, false},
                 {"view 25 off the ledge", 10, WEAPON_READY, 0, 25.0f, true},
                 {"view 35 off the ledge", 10, WEAPON_READY, 0, 35.0f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PmWorld_InitPlayer(ps_.get(), 16.0f, 0.0f, 0.0f);
        ps_->groundEntityNum = ENTITYNUM_WORLD;
        ps_->weapon = 1;
        ps_->ammoclip[3] = static_cast<int16_t>(c.clip);
        ps_->weaponstate = c.weaponstate;
        ps_->pm_flags = c.pmFlags;
        ps_->viewangles[1] = c.viewYaw; // the probe below still looks straight at the wall
        // This call judges the weapon and the player's state but not the ledge, so the cases that
        // differ in view angle are left out.
        if (c.viewYaw == 0.0f)
        {
            EXPECT_EQ(Mount_CanPlayerDeployTurret(ps_.get()), c.mount);
        }
        PmWorld_InitRequest(pm_.get(), ps_.get(), PMOVE_HANDLER_SERVER);
        pml_t pml{};
        // The probe follows pml.forward, straight at the wall in every case, while the mount's
        // angle test reads viewangles. The cases put its limit between 25 and 35 degrees.
        pml.forward[0] = 1.0f;
        Mantle_Check(pm_.get(), &pml);
        EXPECT_EQ(ps_->mountAvailable, c.mount);
        EXPECT_EQ((ps_->mantleState.flags & 0x40) != 0, c.mount);
        EXPECT_TRUE(ps_->mantleState.flags & 0x10);
        if (c.mount)
        {
            EXPECT_EQ(ps_->cursorHintEntIndex, 1023);
            EXPECT_NEAR(ps_->mountPos[0], 32.0f, 0.05f);
            EXPECT_NEAR(ps_->mountPos[2], 45.0f, 0.2f);
            EXPECT_EQ(ps_->mountDir, 0.0f);
        }
    }
}

TEST_F(MantleTest, TheWeaponIsPutAwayForEveryClimbButTheLowOvers)
{
    ps_->pm_flags = PMF_MANTLE;
    for (int row = 0; row < 7; ++row)
    {
        ps_->mantleState.transIndex = row;
        // Rows 5 and 6 are the 27 and 21 climbs, where the weapon stays in hand.
        EXPECT_EQ(Mantle_IsWeaponInactive(ps_.get()), row < 5) << row;
    }
    // Row 0 would put the weapon away, so the false below comes from the dvar, and the one in the
    // last check from the missing flag.
    ps_->mantleState.transIndex = 0;
    Dvar_SetBoolByName("mantle_enable", false);
    EXPECT_FALSE(Mantle_IsWeaponInactive(ps_.get()));
    Dvar_SetBoolByName("mantle_enable", true);
    ps_->pm_flags = 0;
    EXPECT_FALSE(Mantle_IsWeaponInactive(ps_.get()));
}

TEST_F(MantleTest, AClimbAnimationWhoseMotionIsOffTheTableIsADropErrorAtStartUp)
{
    WriteAnims(-10.0f);
    // The drop leaves Mantle_CreateAnims partway; the blocks it took from TestAlloc are already in
    // g_blocks, so TearDown frees them.
    EXPECT_COM_ERROR(
        ERR_DROP, "Mantle anim [player_mantle_over_mid] has Z translation -10.000000, should be -18.000000\n",
        Mantle_CreateAnims(TestAlloc));
}
} // namespace
