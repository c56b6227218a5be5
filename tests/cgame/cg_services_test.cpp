// The client game's small services: the pad hooks of kill-cam and spectator input, the lagometer ring,
// vision-set names and the local player's queries.
#include "cg_fixture.h"

#include "cgame/cg_dvars.h"
#include "cgame/cg_pmove.h"
#include "cgame/cg_services.h"
#include "client/cl_input.h"
#include "core/cmd.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Calls the client game's helpers directly for local client 0 and checks their return values, the
// records they leave and the command text they queue. Each test starts with a cleared
// clientUIActives[0] and with nextSnap pointing at activeSnapshots[1]. The tests write their
// inputs there, into the predicted player state or into an entity before asking. Since the cleared
// connection state does not count as in game, tests that need a running game set CA_ACTIVE
// themselves.
class CgServicesTest : public CgTest
{
  protected:
    void SetUp() override
    {
        CgTest::SetUp();
        CG_RegisterDvars();
        clientUIActives[0] = {};
        cg().nextSnap = &cg().activeSnapshots[1];
    }
    void TearDown() override
    {
        clientUIActives[0] = {};
        // The button test's last press is not taken out of the queue, so the buffer is reset here
        // to keep its text from reaching a later test.
        Cbuf_Init();
        CgTest::TearDown();
    }
    static std::string TakeQueuedText()
    {
        CmdText& text = cmd_textArray[0];
        std::string queued(reinterpret_cast<const char*>(text.data), static_cast<size_t>(text.cmdsize));
        // Emptying the buffer after the copy lets the next case compare its own commands alone.
        text.cmdsize = 0;
        return queued;
    }
};

TEST_F(CgServicesTest, KillCamAndSpectatorButtonsBecomeCommands)
{
    // X, A, B and Y act with an empty binding and queue a press and release pair. START and BACK
    // queue their binding's text with a number after it, "togglemenu" giving "togglemenu 14", so
    // without a binding they have nothing to queue and report the press as unused.
    const struct
    {
        const char* mode;
        int key;
        const char* binding;
        bool used;
        const char* queued;
    } cases[] = {
        {"killcam", K_BUTTON_X, "", true, "+usereload 3\n-usereload 3\n"},
        {"killcam", K_BUTTON_START, "togglemenu", true, "togglemenu 14\n"},
        {"killcam", K_BUTTON_A, "+gostand", false, ""},
        {"spectator", K_BUTTON_A, "", true, "+specPrev 1\n-specPrev 1\n"},
        {"spectator", K_BUTTON_B, "", true, "+specNext 2\n-specNext 2\n"},
        {"spectator", K_BUTTON_Y, "", true, "+toggleSpec 4\n-toggleSpec 4\n"},
        {"spectator", K_BUTTON_BACK, "scores", true, "scores 15\n"},
        {"spectator", K_BUTTON_START, "", false, ""}, // an empty binding is not used
        {"playing", K_BUTTON_X, "", false, ""},
    };
    for (const auto& c : cases)
    {
        const std::string mode = c.mode;
        cg().inKillCam = mode == "killcam";
        // Both mode inputs are rewritten for each case, so a kill-cam row cannot leak into a
        // spectator row; "playing" leaves both off.
        cg().predictedPlayerState.otherFlags = mode == "spectator" ? 0x2 : 0;
        EXPECT_EQ(CG_TranslateGamepadButton(0, c.key, c.binding), c.used) << c.mode << " " << c.key;
        EXPECT_EQ(TakeQueuedText(), c.queued) << c.mode << " " << c.key;
    }
    // Movement type 4 spectates too.
    cg().inKillCam = 0;
    cg().predictedPlayerState.otherFlags = 0;
    cg().predictedPlayerState.pm_type = 4;
    EXPECT_TRUE(CG_TranslateGamepadButton(0, K_BUTTON_A, ""));
}

TEST_F(CgServicesTest, ViewAndMovementUpdateOnlyWithoutKeyCatchers)
{
    EXPECT_TRUE(CG_ShouldUpdateViewAngles(0));
    EXPECT_TRUE(CG_ShouldUpdateCharacterPosition(0));
    for (int catcher : {KEYCATCH_CONSOLE, KEYCATCH_LOCATION_SELECTION, KEYCATCH_UI, KEYCATCH_MESSAGE})
    {
        // Assigned, not or-ed in, which shows that one catcher alone is enough to block both
        // updates.
        clientUIActives[0].keyCatchers = catcher;
        EXPECT_FALSE(CG_ShouldUpdateViewAngles(0)) << catcher;
        EXPECT_FALSE(CG_ShouldUpdateCharacterPosition(0)) << catcher;
    }
}

TEST_F(CgServicesTest, TheLagometerRingOverwritesItsOldestSample)
{
    // The ring is global and may already hold samples, so every position is taken relative to this
    // count.
    const int start = lagometer.frameCount;
    // The bound is inclusive: one sample more than the ring's 128 slots, which forces a wrap.
    for (int i = 0; i <= LAGOMETER_SAMPLE_COUNT; ++i)
    {
        // A sample is the time minus the latest snapshot's time, here i itself. The first pass
        // stores 0 and the last stores 128 in the same slot.
        cg().time = 1000 + i;
        cg().latestSnapshotTime = 1000;
        CG_AddLagometerFrameInfo(&cg());
    }
    EXPECT_EQ(lagometer.frameCount, start + 129);
    // The 129th sample took the first one's place.
    EXPECT_EQ(lagometer.frameSamples[start % LAGOMETER_SAMPLE_COUNT], 128);

    snapshot_s snap{};
    snap.ping = 42;
    snap.snapFlags = 3;
    const int index = lagometer.snapshotCount % LAGOMETER_SAMPLE_COUNT;
    CG_AddLagometerSnapshotInfo(&snap);
    CG_AddLagometerSnapshotInfo(nullptr);
    EXPECT_EQ(lagometer.snapshotSamples[index], 42);
    EXPECT_EQ(lagometer.snapshotFlags[index], 3);
    // A null snapshot still uses up a slot, marked -1; the modulo covers an index at the ring's
    // end.
    EXPECT_EQ(lagometer.snapshotSamples[(index + 1) % LAGOMETER_SAMPLE_COUNT], -1);
}

TEST_F(CgServicesTest, VisionNamesNightVisionAndDeathVision)
{
    CG_InitVisionSets(0);
    EXPECT_STREQ(cg().visionNameVampire0, "vampire_low");
    EXPECT_STREQ(cg().visionNameBerserker0, "mak_flare");
    EXPECT_STREQ(cg().visionNameLastStand, "laststand");
    EXPECT_STREQ(cg().visionNameDeath, "death");
    EXPECT_STREQ(cg().visionNameNaked, "");

    // The flag is set before the connection state, so the first refusal can only come from the
    // state.
    cg().predictedPlayerState.weapFlags = 0x40;
    EXPECT_FALSE(CG_LookingThroughNightVision(0)); // not in game yet
    clientUIActives[0].connectionState = CA_ACTIVE;
    EXPECT_TRUE(CG_LookingThroughNightVision(0));
    Dvar_SetBoolByName("nightVisionDisableEffects", true);
    EXPECT_FALSE(CG_LookingThroughNightVision(0));

    cg().visionsetDeathEnable = 1;
    CG_DisableDeathVision(0);
    EXPECT_EQ(cg().visionsetDeathEnable, 0);
}

TEST_F(CgServicesTest, TeamNamesAndTheDeadPlayer)
{
    EXPECT_STREQ(CG_GetTeamName(static_cast<team_t>(0)), "TEAM_FREE");
    EXPECT_STREQ(CG_GetTeamName(static_cast<team_t>(4)), "TEAM_DEAD");
    // A value without a name gives an empty string, not null.
    EXPECT_STREQ(CG_GetTeamName(static_cast<team_t>(5)), "");
    EXPECT_STREQ(CG_GetPlayerTeamName(0), "TEAM_FREE");
    EXPECT_STREQ(CG_GetPlayerOpposingTeamName(0), "TEAM_FREE");

    playerState_s& ps = cg().nextSnap->ps;
    ps.stats[0] = 0;
    EXPECT_FALSE(CG_IsPlayerDead(0)); // before the connection is primed
    clientUIActives[0].connectionState = CA_ACTIVE;
    EXPECT_STREQ(CG_GetPlayerTeamName(0), "TEAM_ALLIES");
    EXPECT_STREQ(CG_GetPlayerOpposingTeamName(0), "TEAM_AXIS");
    // Health above zero is not enough to be alive: bit 0x4 must be set and bit 0x2 clear. So 50
    // with 0x4 lives, while 50 with 0x6 is dead.
    const struct
    {
        int health, otherFlags;
        bool dead;
    } cases[] = {{0, 0x4, true}, {50, 0x4, false}, {50, 0, true}, {50, 0x6, true}};
    for (const auto& c : cases)
    {
        ps.stats[0] = c.health;
        ps.otherFlags = c.otherFlags;
        EXPECT_EQ(CG_IsPlayerDead(0), c.dead) << c.health << " " << c.otherFlags;
    }
}

TEST_F(CgServicesTest, EntityQueriesReadTheNextSnapshot)
{
    // CG_GetEntityAngles looks its client up by this number, so 0 matches and 7 finds nobody.
    cg().clientNum = 0;
    centity_s& cent = cg_entitiesArray[0][12];
    cent.pose.angles[1] = 45.0f;
    // The pose already holds 45 degrees, yet the query refuses it until the entity is valid in the
    // next snapshot.
    cent.nextValid = 0;
    float angles[3] = {};
    EXPECT_FALSE(CG_GetEntityAngles(0, 12, angles));
    cent.nextValid = 1;
    EXPECT_FALSE(CG_GetEntityAngles(7, 12, angles)); // no local client has client number 7
    EXPECT_TRUE(CG_GetEntityAngles(0, 12, angles));
    EXPECT_FLOAT_EQ(angles[1], 45.0f);
    EXPECT_FALSE(CG_GetEntityAngles(0, 4096, angles));

    cent.nextState.eType = ET_PLAYER;
    EXPECT_EQ(CG_IsEntWalkable(0, 12), 0);
    cent.nextState.eType = 0;
    EXPECT_EQ(CG_IsEntWalkable(0, 12), 1);

    trajectory_t tr{};
    tr.trType = TR_RAGDOLL_GRAVITY;
    EXPECT_FALSE(CG_IsRagdollTrajectory(&tr)); // ragdolls off
    Dvar_SetBoolByName("ragdoll_enable", true);
    EXPECT_TRUE(CG_IsRagdollTrajectory(&tr));
    // Ragdolls are still enabled here, so the refusal comes from the trajectory type alone.
    tr.trType = static_cast<trType_t>(13);
    EXPECT_FALSE(CG_IsRagdollTrajectory(&tr));
}
} // namespace
