// Lag compensation: the player moved back to where the kept frames put him at the shot's time, and put
// back afterwards.
#include "g_script_fixture.h"

#include "game/g_antilag.h"
#include "game/g_dvars.h"

#include "bgame/bg_dvars.h"
#include "collision/sv_world.h"
#include "core/dvar.h"
#include "server/sv_local.h"
#include "tests/collision/cm_fixture.h"
#include "tools/cm_builder.h"

#include <cstring>
#include <memory>

namespace
{
class AntilagTest : public GameScriptTest
{
  protected:
    void SetUp() override
    {
        GameScriptTest::SetUp();
        SV_RegisterDvars();
        G_RegisterDvars();
        // The dvars outlive a test: one that turned lag compensation off must not leave it off.
        Dvar_SetBool(g_antilag, true);
        world_ = CMB_Build(OneBox(-2048, -2048, -16, 2048, 2048, 0));
        CMB_Install(world_.get());
        CM_InitAllThreadData();
        cm.isInUse = 1;
        CM_ClearWorld();
        player_ = &g_entities[0];
        player_->client = &client_;
        player_->s.number = 0;
        player_->r.contents = CONTENTS_BODY;
        client_.sess.connected = CON_CONNECTED;
        client_.sess.sessionState = SESS_STATE_PLAYING;
        // A walk along x of a unit a millisecond, kept every 100 ms from 2000 to 2400.
        for (int t = 2000; t <= 2400; t += 100)
            Walk(t);
    }

    void TearDown() override
    {
        CM_Shutdown();
        world_.reset();
        GameScriptTest::TearDown();
    }

    void Walk(int time)
    {
        level.time = time;
        const float origin[3] = {(float)(time - 2000), 5, 0};
        G_SetOrigin(player_, origin);
        SV_LinkEntity(player_);
        G_AntiLag_RecordClientPos(player_);
    }

    gentity_s* player_ = nullptr;
    std::unique_ptr<CMB_Map> world_;
};

TEST_F(AntilagTest, AShotIsJudgedWhereThePlayerWasAtItsTime)
{
    struct Case
    {
        int delta; // level time less the shot's time
        bool moved;
        float x;
    };
    // sv_fps 15: one frame is 66 ms.
    const Case cases[] = {{400, true, 0},   {401, false, 400}, {67, true, 333},
                          {66, false, 400}, {250, true, 150},  {-20, false, 400}};
    for (const Case& c : cases)
    {
        AntilagClientStore store;
        G_AntiLagRewindClientPos(level.time - c.delta, &store);
        EXPECT_EQ(store.clientMoved[0], c.moved) << c.delta;
        EXPECT_FLOAT_EQ(player_->r.currentOrigin[0], c.x) << c.delta;
        EXPECT_FLOAT_EQ(player_->r.currentOrigin[1], 5) << c.delta;
        G_AntiLag_RestoreClientPos(&store);
        EXPECT_FLOAT_EQ(player_->r.currentOrigin[0], 400) << c.delta;
    }
}

TEST_F(AntilagTest, NoOneMovesWithoutKeptFramesAtTheTimeOrWhenNotPlaying)
{
    // Older than the first kept frame.
    level.time = 2300;
    AntilagClientStore store;
    G_AntiLagRewindClientPos(1950, &store);
    EXPECT_FALSE(store.clientMoved[0]);
    // A new level starts its clock again: the last level's frames are not its own.
    Walk(1000);
    level.time = 1200;
    G_AntiLagRewindClientPos(1100, &store);
    EXPECT_FALSE(store.clientMoved[0]);
    EXPECT_FLOAT_EQ(player_->r.currentOrigin[0], -1000);

    Walk(1300);
    level.time = 1400;
    client_.sess.sessionState = SESS_STATE_SPECTATOR;
    G_AntiLagRewindClientPos(1300, &store);
    EXPECT_FALSE(store.clientMoved[0]);
    EXPECT_FLOAT_EQ(player_->r.currentOrigin[0], -700);
}

TEST_F(AntilagTest, WithAntilagOffTheStoreIsNotTouched)
{
    Dvar_SetBool(g_antilag, false);
    AntilagClientStore store;
    std::memset(&store, 0x5A, sizeof(store));
    const AntilagClientStore before = store;
    G_AntiLagRewindClientPos(2200, &store);
    EXPECT_EQ(std::memcmp(&store, &before, sizeof(store)), 0);
    EXPECT_FLOAT_EQ(player_->r.currentOrigin[0], 400);
    G_AntiLag_RestoreClientPos(&store);
    EXPECT_FLOAT_EQ(player_->r.currentOrigin[0], 400);
}
} // namespace
