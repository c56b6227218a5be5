// The twin run: the server moves the player through the sample disc's movement level command by command while
// the client predicts from lagging snapshots of the server's states; every prediction of a command must be
// the server's state after that command, bit for bit, with no miss measured.
#include "tests/bgame/movement_level.h"

#include "bgame/bg_local.h"
#include "bgame/bg_public.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_predict.h"
#include "cgame/cg_world.h"
#include "client/cl_local.h"
#include "core/hunk.h"
#include "support/cg_arrays.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

namespace
{
class CgTwinRunTest : public MovementLevelTest
{
  protected:
    void SetUp() override
    {
        MovementLevelTest::SetUp();
        LargeLocal_StaticInit();
        CG_RegisterDvars();
        cgArray = arrays_.cg.get();
        savedClients_ = clients;
        clients = client_.get();
        cg().snap = &cg().activeSnapshots[0];
        cg().nextSnap = &cg().activeSnapshots[1];
        server_ = std::make_unique<pmove_t>();
    }
    void TearDown() override
    {
        clients = savedClients_;
        cgArray = nullptr;
        MovementLevelTest::TearDown();
    }
    cg_s& cg() { return *arrays_.cg; }

    struct Leg
    {
        int count;
        float yaw;
        float yawPerCommand;
        float pitch;
        int forward;
        int right;
        int buttons;
    };

    // A new life at a point: the server's state, the snapshot and the client's last prediction alike.
    void Start(float x, float y, float z, float yaw)
    {
        const int commandTime = states_.empty() ? 1000 : states_.back().commandTime;
        PmWorld_InitPlayer(&ps_, x, y, z);
        ps_.commandTime = commandTime;
        ps_.delta_angles[1] = 0.0f;
        lastCmd_ = usercmd_s{};
        lastCmd_.serverTime = commandTime;
        history_.clear();
        states_.clear();
        history_.push_back(lastCmd_);
        states_.push_back(ps_);
        yaw_ = yaw;
        cg().predictedPlayerState = ps_;
        cg().predictedError[0] = cg().predictedError[1] = cg().predictedError[2] = 0.0f;
    }

    // The server moves each command as it arrives; the client predicts every frame from the snapshot of
    // an older command and is checked against the server's state of the command it predicted last.
    void Run(const std::vector<Leg>& legs)
    {
        for (const Leg& leg : legs)
            for (int i = 0; i < leg.count; ++i)
            {
                usercmd_s cmd{};
                cmd.serverTime = lastCmd_.serverTime + 50;
                const float yaw = leg.yaw + leg.yawPerCommand * static_cast<float>(i);
                cmd.angles[0] = static_cast<int>(leg.pitch * 65536.0f / 360.0f) & 0xFFFF;
                cmd.angles[1] = static_cast<int>(yaw * 65536.0f / 360.0f) & 0xFFFF;
                cmd.forwardmove = static_cast<int8_t>(leg.forward);
                cmd.rightmove = static_cast<int8_t>(leg.right);
                cmd.buttons = leg.buttons;

                clientActive_t& cl = clients[0];
                ++cl.cmdNumber;
                cl.cmds[cl.cmdNumber & CL_CMD_MASK] = cmd;

                PmWorld_InitRequest(server_.get(), &ps_, PMOVE_HANDLER_SERVER);
                server_->cmd = cmd;
                server_->oldcmd = lastCmd_;
                Pmove(server_.get());
                lastCmd_ = cmd;
                history_.push_back(cmd);
                states_.push_back(ps_);
                Frame();
                ++commands_;
            }
    }

    void Frame()
    {
        // The snapshot acknowledges a command 0 to 5 behind the newest.
        const int newest = static_cast<int>(states_.size()) - 1;
        int acknowledged = newest - (commands_ % 6);
        if (acknowledged < 0)
            acknowledged = 0;
        const bool replayed = acknowledged != newest;
        cg().snap->ps = states_[acknowledged];
        cg().nextSnap->ps = states_[acknowledged];
        cg().snap->serverTime = cg().nextSnap->serverTime = states_[acknowledged].commandTime;
        cg().oldTime = cg().time;
        cg().time = history_.back().serverTime;
        CG_PredictPlayerState_Internal(0);

        playerState_s predicted = cg().predictedPlayerState;
        const playerState_s& server = states_.back();
        // What the prediction sets for the view when there is no hint.
        predicted.cursorHintString = server.cursorHintString;
        predicted.cursorHintEntIndex = server.cursorHintEntIndex;
        // The server's move smoothing of the old velocity is not sent in snapshots; prediction carries its
        // own from frame to frame.
        std::memcpy(predicted.oldVelocity, server.oldVelocity, sizeof(server.oldVelocity));
        // Nothing replayed: the view angles of the last prediction stay until a command is predicted.
        if (!replayed)
            std::memcpy(predicted.viewangles, server.viewangles, sizeof(server.viewangles));
        if (std::memcmp(&predicted, &server, sizeof(server)) != 0)
        {
            ++mismatches_;
            if (firstMismatch_ < 0)
            {
                firstMismatch_ = commands_;
                const auto* a = reinterpret_cast<const unsigned char*>(&predicted);
                const auto* b = reinterpret_cast<const unsigned char*>(&server);
                for (size_t k = 0; k < sizeof(server); ++k)
                    if (a[k] != b[k])
                    {
                        firstByte_ = static_cast<int>(k);
                        break;
                    }
            }
        }
        climbed_ |= (server.pm_flags & PMF_LADDER) != 0;
        mantled_ |= (server.pm_flags & PMF_MANTLE) != 0;
        jumped_ |= (server.pm_flags & PMF_JUMPING) != 0;
        swam_ |= server.waterlevel >= 2;
        if (cg().predictedError[0] != 0.0f || cg().predictedError[1] != 0.0f ||
            cg().predictedError[2] != 0.0f)
            ++misses_;
    }

    CgArrays arrays_;
    std::unique_ptr<clientActive_t> client_ = std::make_unique<clientActive_t>();
    clientActive_t* savedClients_ = nullptr;
    std::unique_ptr<pmove_t> server_;
    playerState_s ps_{};
    usercmd_s lastCmd_{};
    std::vector<usercmd_s> history_;
    std::vector<playerState_s> states_;
    float yaw_ = 0.0f;
    int commands_ = 0;
    int mismatches_ = 0;
    int misses_ = 0;
    int firstMismatch_ = -1;
    int firstByte_ = -1;
    bool climbed_ = false, mantled_ = false, jumped_ = false, swam_ = false;
};

TEST_F(CgTwinRunTest, EveryPredictedCommandIsTheServersStateBitForBit)
{
    ASSERT_NO_FATAL_FAILURE(LoadLevel(-100.0f, 0.0f, 0.0f));
    // The client's collision world over the level, as the first snapshot leaves it: its traces meet the
    // level and no entity.
    CG_ClearEntityCollWorld(0);
    for (int lap = 0; lap < 8; ++lap)
    {
        const float turn = static_cast<float>(lap) * 5.0f;
        // The ladder, a jump off it, crouch, prone, the ramp, the ledge and the climb over its wall, a
        // sprint: the walk of the movement level's own determinism run.
        Start(-100.0f, 0.0f, 0.0f, 0.0f);
        Run({{2, 180, 0, 0, 0, 0, 0},
             {20, 180, 0, 0, 127, 0, 0},
             {20, 180, 0, -30, 127, 0, 0},
             {2, 180, 0, 0, 0, 0, 0},
             {1, 180, 0, 0, 0, 0, BUTTON_JUMP},
             {30, 180 + turn, -3, 0, 0, 0, 0},
             {10, 90, 0, 0, 0, -127, BUTTON_CROUCH},
             {10, 90, 0, 0, 0, 0, BUTTON_PRONE},
             {12, 90, 0, 0, 0, 0, 0},
             {10, -90, 0, 10, 127, 0, 0},
             {1, -90, 0, 0, 127, 0, BUTTON_JUMP},
             {25, -90, 0, 0, 127, 0, 0},
             {12, 0, 0, 0, 0, 0, 0},
             {60, 0, 0, 0, 127, 0, 0},
             {6, 0, 0, 0, 127, 0, 0},
             {1, 0, 0, 0, 127, 0, BUTTON_JUMP},
             {40, 0, 0, 0, 0, 0, 0},
             {10, 180, 0, 0, 127, 0, 0},
             {30, 180, 4, 0, 127, 0, BUTTON_SPRINT},
             {10, 300, -6, -20, 90, -90, BUTTON_SPRINT | BUTTON_JUMP},
             {20, 250 + turn, 2, 45, -127, 127, 0}});
        // Into the pool, swimming down and up, and out over its edge.
        Start(-450.0f, 0.0f, 0.0f, 180.0f);
        Run({{2, 180, 0, 0, 0, 0, 0},
             {30, 180, 0, 0, 127, 0, 0},
             {40, 180 + turn, 2, 40, 127, 0, 0},
             {40, 90, -2, -40, 127, 60, BUTTON_JUMP},
             {40, 0, 0, -70, 127, 0, BUTTON_JUMP},
             {40, 0, 0, 0, 127, 0, 0}});
        // The stairs, the step, the block too high to step and the ice.
        Start(40.0f, 150.0f, 0.0f, 90.0f);
        Run({{2, 90, 0, 0, 0, 0, 0},
             {50, 90, 0, 0, 127, 0, 0},
             {30, 270, 0, 0, 127, 0, BUTTON_SPRINT},
             {40, 0 + turn, 0, 0, 127, 0, 0},
             {40, 0, 0, 0, 127, 0, 0},
             {30, 0, 0, 0, 0, 0, 0}});
    }
    // Long walks to make up the run: circles and zigzags across the floor.
    for (int lap = 0; commands_ < 10000; ++lap)
    {
        Start(static_cast<float>(-200 + 40 * (lap % 5)), 500.0f, 0.0f, 0.0f);
        Run({{2, 0, 0, 0, 0, 0, 0},
             {120, static_cast<float>(lap * 13), 3, 0, 127, 0, (lap & 1) ? BUTTON_SPRINT : 0},
             {1, 0, 0, 0, 127, 0, BUTTON_JUMP},
             {60, 45, -3, 0, 100, (lap & 2) ? 127 : -127, 0},
             {30, 90, 0, 0, -127, 0, BUTTON_CROUCH}});
    }
    EXPECT_GE(commands_, 10000);
    EXPECT_TRUE(climbed_);
    EXPECT_TRUE(mantled_);
    EXPECT_TRUE(jumped_);
    EXPECT_TRUE(swam_);
    EXPECT_EQ(mismatches_, 0) << "first at command " << firstMismatch_ << ", byte " << firstByte_;
    EXPECT_EQ(misses_, 0);
}
} // namespace
