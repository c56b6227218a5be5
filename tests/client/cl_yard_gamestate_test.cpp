// A second game state during the yard level, through the real server and client of one process: the
// client reports a level id that is not the level's, as one whose game state never arrived does, while
// the props a blast threw are still moving; the server finds the game state dropped and sends it again,
// and the client's parse places every moved prop where it lay when the server wrote it, its body with it,
// and goes on playing the level.
#include "cl_yard_fixture.h"

#include "cgame/cg_local.h"
#include "client/cl_local.h"
#include "collision/cm_types.h"
#include "core/q_math.h"
#include "effects/fx_dynent.h"
#include "game_physics/phys_object.h"
#include "server/sv_local.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr int MAX_FRAMES = 3000;
// A rotation travels as four bytes, each component cut to a step of 1/128: the read rotation lies within
// twice the four steps' length of the written one once both are unit length.
constexpr float QUAT_STEP = 1.0f / 128.0f;
constexpr float QUAT_MIN_DOT = 1.0f - 0.5f * (4.0f * QUAT_STEP) * (4.0f * QUAT_STEP);

// One prop as the client holds it.
struct Prop
{
    DynEntityDrawType drawType;
    uint16_t id;
    bool moved; // active and away from its spawn origin by more than a hundredth in some axis
    int physObjId;
    float origin[3];
    float quat[4];
    float linear[3];
    float angular[3];
};

std::vector<Prop> ReadProps()
{
    std::vector<Prop> props;
    for (int drawType = 0; drawType < DYNENT_DRAW_COUNT; ++drawType)
    {
        const auto type = static_cast<DynEntityDrawType>(drawType);
        // Spawned models are never sent.
        const uint16_t count =
            type == DYNENT_DRAW_MODEL ? cm.originalDynEntCount : cm.dynEntCount[DYNENT_COLL_CLIENT_BRUSH];
        for (uint16_t id = 0; id < count; ++id)
        {
            const DynEntityClient* client = DynEnt_GetClientEntity(id, type);
            const GfxPlacement& pose = DynEnt_GetClientPose(id, type)->pose;
            Prop prop{type, id, false, client->physObjId, {}, {}, {}, {}};
            prop.moved =
                (client->flags & DYNENT_CL_ACTIVE) &&
                !VecNCompareCustomEpsilon(pose.origin, DynEnt_GetEntityDef(id, type)->pose.origin, 0.01f, 3);
            std::memcpy(prop.origin, pose.origin, sizeof(prop.origin));
            std::memcpy(prop.quat, pose.quat, sizeof(prop.quat));
            if (client->physObjId)
                Phys_ObjGetVelocities(client->physObjId, prop.linear, prop.angular);
            props.push_back(prop);
        }
    }
    return props;
}

float QuatDot(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
}

// The props as the game state was written from them.
std::vector<Prop> s_written;
int s_gameStates = 0;

class ClientYardGameStateTest : public YardFixture
{
  protected:
    void TearDown() override
    {
        sv_gameStateBuiltHook = nullptr;
        YardFixture::TearDown();
    }
};

TEST_F(ClientYardGameStateTest, ADroppedGameStateSentAgainPlacesTheMovedPropsWhereTheyLay)
{
    StartYard();
    // Until the grenade's blast has thrown props that still move, while one moved earlier lies at rest.
    const auto thrown = []
    {
        if (clientUIActives[0].connectionState != CA_ACTIVE)
            return false;
        int moving = 0;
        int resting = 0;
        for (const Prop& prop : ReadProps())
            if (prop.moved)
                ++(prop.physObjId ? moving : resting);
        return moving >= 2 && resting >= 1;
    };
    int frame = 0;
    for (; frame < MAX_FRAMES && !thrown(); ++frame)
        Frame();
    ASSERT_TRUE(thrown()) << "no props thrown by " << KPADHostNowMs() << " ms";

    s_written.clear();
    s_gameStates = 0;
    sv_gameStateBuiltHook = [](const client_t*)
    {
        ++s_gameStates;
        s_written = ReadProps();
    };
    // The level id of no level: what a client reports that has not had this level's game state.
    clients[0].serverId = 0;
    std::vector<Prop> before;
    for (frame = 0; frame < 200 && clientUIActives[0].connectionState == CA_ACTIVE; ++frame)
    {
        before = ReadProps();
        Frame();
    }
    ASSERT_EQ(s_gameStates, 1) << "the server sent no game state again";
    // The parse leaves the client waiting for its first snapshot, and the props as it placed them.
    ASSERT_EQ(clientUIActives[0].connectionState, CA_PRIMED);
    const std::vector<Prop> placed = ReadProps();
    ASSERT_EQ(placed.size(), s_written.size());
    int moved = 0;
    int bodies = 0;
    for (size_t i = 0; i < placed.size(); ++i)
    {
        const Prop& had = s_written[i];
        const Prop& now = placed[i];
        SCOPED_TRACE(testing::Message() << "prop " << had.id << " of draw type " << had.drawType);
        // A prop that had not moved is not in the game state: the parse leaves it as it was.
        if (!had.moved)
        {
            EXPECT_EQ(std::memcmp(now.origin, before[i].origin, sizeof(now.origin)), 0);
            EXPECT_EQ(std::memcmp(now.quat, before[i].quat, sizeof(now.quat)), 0);
            continue;
        }
        ++moved;
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(std::bit_cast<uint32_t>(now.origin[k]), std::bit_cast<uint32_t>(had.origin[k]));
        EXPECT_GE(std::fabs(QuatDot(now.quat, had.quat)), QUAT_MIN_DOT);
        if (!had.physObjId)
            continue;
        ++bodies;
        ASSERT_NE(now.physObjId, 0);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ(std::bit_cast<uint32_t>(now.linear[k]), std::bit_cast<uint32_t>(had.linear[k]));
            EXPECT_EQ(std::bit_cast<uint32_t>(now.angular[k]), std::bit_cast<uint32_t>(had.angular[k]));
        }
        // The body lies at the pose, so that the frame step draws the prop on from there.
        float bodyOrigin[3];
        float bodyQuat[4];
        Phys_ObjGetInterpolatedState(now.physObjId, bodyOrigin, bodyQuat);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(bodyOrigin[k], now.origin[k], 0.01f);
        EXPECT_GE(std::fabs(QuatDot(bodyQuat, now.quat)), 0.9999f);
    }
    EXPECT_GE(moved, 3);
    EXPECT_GE(bodies, 2);

    // The level goes on: the move the client sends enters it into the world again, and snapshots come.
    const int snapTime = cgArray[0].snap ? cgArray[0].snap->serverTime : 0;
    for (frame = 0; frame < 200 && !(clientUIActives[0].connectionState == CA_ACTIVE &&
                                     svs.clients[0].header.state == CS_ACTIVE && cgArray[0].snap &&
                                     cgArray[0].snap->serverTime > snapTime);
         ++frame)
        Frame();
    EXPECT_EQ(clientUIActives[0].connectionState, CA_ACTIVE);
    EXPECT_EQ(svs.clients[0].header.state, CS_ACTIVE);
    ASSERT_TRUE(cgArray[0].snap);
    EXPECT_GT(cgArray[0].snap->serverTime, snapTime);
    EXPECT_EQ(s_gameStates, 1);
}
} // namespace
