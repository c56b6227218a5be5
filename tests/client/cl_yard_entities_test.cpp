// The yard's entities as the client draws them while the level plays through the real client: the lift
// placed at the frame's interpolation between the server's positions of the two snapshots the frame lies
// between and the swinging door between its two, the lift carrying the player standing on it, the
// player's thrown grenade kept out of the scene until its launch time, the mounted gun's angles lerped
// between its snapshots', and each actor's animation tree the server's after every snapshot, handed to
// the corpse when the actor dies.
#include "cl_yard_fixture.h"

#include "anim/dobj.h"
#include "anim/xanim.h"
#include "bgame/bg_public.h"
#include "cgame/cg_local.h"
#include "client/cl_local.h"
#include "client/cl_parse.h"
#include "core/call_trace.h"
#include "core/com_dobj.h"
#include "core/q_angles.h"
#include "core/threads.h"
#include "game/g_dobj.h"
#include "game/g_local.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace
{
// Past the lift's ride down and the squads' fight, which has its deaths by then.
constexpr int64_t PLAY_MS = 24000;
constexpr int MAX_FRAMES = 3000;
// The player is put on the lift while it waits at its top, and rides it down from 9.3 s; his jump at
// 10.6 s leaves it.
constexpr int64_t BOARD_MS = 8500;
constexpr int64_t RIDE_FROM_MS = 9400;
constexpr int64_t RIDE_TO_MS = 10500;

// The server's placement of the watched entities at the end of one of its frames.
struct ServerPlace
{
    float lift[3];
    float doorAngles[3];
    float gunAngles[3];
};

bool Between(float value, float a, float b)
{
    constexpr float EPSILON = 0.01f;
    return value >= std::min(a, b) - EPSILON && value <= std::max(a, b) + EPSILON;
}

// An angle's place between two others, all three taken relative to the first so that a wrap at 360 does
// not split them.
bool AngleBetween(float value, float a, float b)
{
    return Between(AngleDelta(value, a), 0.0f, AngleDelta(b, a));
}

// What the scene was given of the entity's model in the last frame: its render flags and lighting origin.
struct SceneModel
{
    bool drawn = false;
    int renderFlags = 0;
    float lightingOrigin[3] = {};
};

SceneModel DrawnThisFrame(int entnum)
{
    SceneModel model;
    for (int i = 0; i < com_callTraceCount; ++i)
    {
        int number = -1;
        if (std::string(com_callTrace[i]) != "R_AddDObjToScene" ||
            std::sscanf(com_callTraceArgs[i], "%d %d %g %g %g", &number, &model.renderFlags,
                        &model.lightingOrigin[0], &model.lightingOrigin[1], &model.lightingOrigin[2]) != 5 ||
            number != entnum)
            continue;
        model.drawn = true;
        break;
    }
    return model;
}

int FindServerEntity(int eType, float x)
{
    for (int i = 0; i < level.num_entities; ++i)
        if (g_entities[i].r.inuse && g_entities[i].s.eType == eType &&
            (x == 0.0f || std::fabs(g_entities[i].r.currentOrigin[0] - x) < 1.0f))
            return i;
    return -1;
}

// An animation of a tree: its goal weight (-1 when the tree does not hold it), blend time left and the
// positions at the start and end of its last step.
struct AnimGoal
{
    float goalWeight = -1.0f;
    float goalTime = 0.0f;
    float oldTime = 0.0f;
    float time = 0.0f;
};

struct TreeState
{
    const XAnim_s* anims = nullptr;
    std::vector<AnimGoal> goals;
};

TreeState StateOf(const XAnimTree_s* tree)
{
    TreeState state;
    state.anims = XAnimGetAnims(tree);
    const unsigned int size = state.anims ? XAnimGetAnimTreeSize(state.anims) : 0;
    state.goals.resize(size);
    for (unsigned int anim = 0; anim < size; ++anim)
        if (const unsigned int info = XAnimGetInfoIndex(tree, anim))
        {
            const XAnimState& s = GetAnimInfo(static_cast<int>(info))->state;
            state.goals[anim] = {s.goalWeight, s.goalTime, s.oldTime, s.currentAnimTime};
        }
    return state;
}

// The first difference of the client's tree, after the frame that copied the server's into it and
// stepped it by the frame's time, from the server's as it was copied; empty when there is none. The copy
// takes the goal weights and blend times and starts each animation at the server's position before its
// step; the client's step then takes the frame's time off the blend and moves the position on by less
// than the server's own step (a step that wrapped a looping animation aside; one started after the
// server's step only moves on).
std::string TreeDifference(const TreeState& client, const TreeState& server, float frameSeconds)
{
    if (client.anims != server.anims)
        return "another animation set";
    constexpr float EPSILON = 1e-4f;
    for (size_t anim = 0; anim < server.goals.size(); ++anim)
    {
        const AnimGoal& c = client.goals[anim];
        const AnimGoal& s = server.goals[anim];
        char text[200];
        if (s.goalWeight < 0.0f)
        {
            // Not on the server: gone from the client too, or cleared at once there.
            if (c.goalWeight > 0.0f)
            {
                std::snprintf(text, sizeof(text), "animation %zu: goal %g, none on the server", anim,
                              c.goalWeight);
                return text;
            }
            continue;
        }
        // One the server fades out that the client never weighed is freed by the client's step at once.
        if (c.goalWeight < 0.0f && s.goalWeight == 0.0f)
            continue;
        const float blend = std::max(0.0f, s.goalTime - frameSeconds);
        if (c.goalWeight != s.goalWeight || std::fabs(c.goalTime - blend) > EPSILON ||
            (s.oldTime < s.time && !Between(c.time, s.oldTime, s.time)) ||
            (s.oldTime == s.time && c.time < s.oldTime))
        {
            std::snprintf(text, sizeof(text),
                          "animation %zu: goal %g in %g at %g, the server's %g in %g from %g to %g", anim,
                          c.goalWeight, c.goalTime, c.time, s.goalWeight, s.goalTime, s.oldTime, s.time);
            return text;
        }
    }
    return {};
}

class ClientYardEntitiesTest : public YardFixture
{
};

TEST_F(ClientYardEntitiesTest, TheYardsMoversGrenadeTurretAndActorsFollowTheServer)
{
    StartYard();
    std::map<int, ServerPlace> server; // by level time
    int lift = -1, door = -1, turret = -1;
    bool boarded = false;
    int moverFrames = 0, turretFrames = 0;
    float gunYawLowest = 1e9f, gunYawHighest = -1e9f;
    float rideLowest = 1e9f, rideHighest = -1e9f;
    float offsetLowest = 1e9f, offsetHighest = -1e9f;
    int rideFrames = 0;
    int grenadesHeld = 0, grenadesDrawn = 0;
    int lastNextSnap = -1;
    int treesCompared = 0, corpses = 0;
    std::map<int, const XAnimTree_s*> actorTrees; // the tree each actor entity last had, by number
    std::map<int, TreeState> serverTrees;         // the server's actor trees after the last frame

    for (int frame = 0; frame < MAX_FRAMES && KPADHostNowMs() < PLAY_MS; ++frame)
    {
        Com_ClearCallTrace();
        Com_Frame();
        Com_SyncThreads();
        const int64_t ms = KPADHostNowMs();
        if (lift < 0)
        {
            lift = FindServerEntity(ET_SCRIPTMOVER, 200.0f);
            door = FindServerEntity(ET_SCRIPTMOVER, -472.0f);
            turret = FindServerEntity(ET_MG42, 0.0f);
        }
        if (lift < 0 || door < 0 || turret < 0)
            continue;
        ServerPlace& place = server[level.time];
        std::copy_n(g_entities[lift].r.currentOrigin, 3, place.lift);
        std::copy_n(g_entities[door].r.currentAngles, 3, place.doorAngles);
        std::copy_n(g_entities[turret].s.lerp.u.turret.gunAngles, 3, place.gunAngles);

        // Put on the middle of the lift's top while it waits there, standing.
        if (!boarded && ms >= BOARD_MS)
        {
            boarded = true;
            playerState_s& ps = g_clients[0].ps;
            const gentity_s& brush = g_entities[lift];
            ps.origin[0] = 0.5f * (brush.r.absmin[0] + brush.r.absmax[0]);
            ps.origin[1] = 0.5f * (brush.r.absmin[1] + brush.r.absmax[1]);
            ps.origin[2] = brush.r.absmax[2] + 1.0f;
            ps.velocity[0] = ps.velocity[1] = ps.velocity[2] = 0.0f;
        }

        if (!cgArray || clientUIActives[0].connectionState != CA_ACTIVE)
            continue;
        const cg_s& cg = cgArray[0];
        if (!cg.snap || !cg.nextSnap)
            continue;
        centity_s* entities = cg_entitiesArray[0];

        // The movers and the gun at this frame's place between the two snapshots.
        const auto from = server.find(cg.snap->serverTime);
        const auto to = server.find(cg.nextSnap->serverTime);
        if (from != server.end() && to != server.end())
        {
            const centity_s& liftEnt = entities[lift];
            const centity_s& doorEnt = entities[door];
            const centity_s& gunEnt = entities[turret];
            ++moverFrames;
            for (int i = 0; i < 3; ++i)
            {
                const float a = from->second.lift[i];
                const float b = to->second.lift[i];
                EXPECT_NEAR(liftEnt.pose.origin[i], a + cg.frameInterpolation * (b - a), 0.01f)
                    << "the lift's " << i << " at " << cg.time << " from " << a << " to " << b;
                EXPECT_TRUE(AngleBetween(doorEnt.pose.angles[i], from->second.doorAngles[i],
                                         to->second.doorAngles[i]))
                    << "the door's " << i << " at " << cg.time << ": " << doorEnt.pose.angles[i] << " from "
                    << from->second.doorAngles[i] << " to " << to->second.doorAngles[i];
            }
            // Drawn where the server placed it, lit from 32 above its origin, with the render flag 4 a gun
            // always has.
            const SceneModel gun = DrawnThisFrame(turret);
            EXPECT_TRUE(gun.drawn) << "at " << cg.time;
            EXPECT_TRUE(gun.renderFlags & 4) << "at " << cg.time;
            for (int i = 0; i < 3; ++i)
            {
                EXPECT_EQ(gunEnt.pose.origin[i], g_entities[turret].r.currentOrigin[i]) << "at " << cg.time;
                EXPECT_NEAR(gun.lightingOrigin[i], gunEnt.pose.origin[i] + (i == 2 ? 32.0f : 0.0f), 0.01f)
                    << "at " << cg.time;
            }
            if (!gunEnt.pose.turret.playerUsing)
            {
                ++turretFrames;
                gunYawLowest = std::min(gunYawLowest, to->second.gunAngles[1]);
                gunYawHighest = std::max(gunYawHighest, to->second.gunAngles[1]);
                const float placed[3] = {gunEnt.pose.turret.angles.pitch, gunEnt.pose.turret.angles.yaw,
                                         gunEnt.pose.turret.angles.barrelPitch};
                for (int i = 0; i < 3; ++i)
                {
                    const float a = from->second.gunAngles[i];
                    const float b = to->second.gunAngles[i];
                    EXPECT_NEAR(AngleDelta(placed[i], LerpAngle(a, b, cg.frameInterpolation)), 0.0f, 0.01f)
                        << "the gun's " << i << " at " << cg.time << " from " << a << " to " << b;
                }
            }
        }

        // Riding the lift down, the predicted player stays at his height above it.
        if (ms >= RIDE_FROM_MS && ms < RIDE_TO_MS)
        {
            const playerState_s& ps = cg.predictedPlayerState;
            EXPECT_EQ(ps.groundEntityNum, lift) << "at " << cg.time;
            const float liftZ = entities[lift].pose.origin[2];
            const float offset = ps.origin[2] - liftZ;
            rideLowest = std::min(rideLowest, liftZ);
            rideHighest = std::max(rideHighest, liftZ);
            offsetLowest = std::min(offsetLowest, offset);
            offsetHighest = std::max(offsetHighest, offset);
            ++rideFrames;
        }

        // A missile before its launch time is not given to the scene.
        for (int i = 0; i < cg.nextSnap->numEntities; ++i)
        {
            const entityState_s* es = CL_GetSnapshotEntity(cg.nextSnap, i);
            if (!es || es->eType != ET_MISSILE)
                continue;
            const centity_s& cent = entities[es->number];
            if (cent.nextState.lerp.u.missile.launchTime > cg.time)
            {
                ++grenadesHeld;
                EXPECT_FALSE(DrawnThisFrame(es->number).drawn) << "at " << cg.time;
            }
            else if (DrawnThisFrame(es->number).drawn)
            {
                ++grenadesDrawn;
            }
        }

        // A corpse, from the snapshot it is current in, has the tree its actor had.
        for (int i = 0; i < cg.snap->numEntities; ++i)
        {
            const entityState_s* es = CL_GetSnapshotEntity(cg.snap, i);
            if (!es || es->eType != ET_ACTOR_CORPSE)
                continue;
            const auto was = actorTrees.find(es->number);
            if (was == actorTrees.end())
                continue;
            ++corpses;
            const int index = entities[es->number].nextState.lerp.u.actor.index;
            ASSERT_GE(index, 0);
            ASSERT_LT(index, 16);
            EXPECT_EQ(cgsArray[0].actorCorpseInfo[index].pXAnimTree, was->second)
                << "the corpse " << es->number;
            actorTrees.erase(was);
        }

        // After each new snapshot every actor's client tree is what the server's was when the client read
        // it, in this frame, before the server's next step.
        if (cg.nextSnap->serverTime != lastNextSnap)
        {
            lastNextSnap = cg.nextSnap->serverTime;
            for (int i = 0; i < cg.nextSnap->numActors; ++i)
            {
                const actorState_s* as = CL_GetSnapshotActor(cg.nextSnap, i);
                if (!as || !entities[as->entityNum].nextValid)
                    continue;
                const DObj_s* obj = Com_GetClientDObj(as->entityNum, 0);
                const auto read = serverTrees.find(as->entityNum);
                if (!obj || read == serverTrees.end())
                    continue;
                ASSERT_GE(as->actorIndex, 0);
                ASSERT_LT(as->actorIndex, CG_MAX_ACTOR_INFOS);
                EXPECT_EQ(obj->tree, cg.bgs.actorinfo[as->actorIndex].pXAnimTree)
                    << "the actor " << as->entityNum;
                actorTrees[as->entityNum] = obj->tree;
                ++treesCompared;
                EXPECT_EQ(TreeDifference(StateOf(obj->tree), read->second,
                                         0.001f * static_cast<float>(cg.frametime)),
                          "")
                    << "the actor " << as->entityNum << " at " << cg.nextSnap->serverTime;
            }
        }
        serverTrees.clear();
        for (int i = 0; i < level.num_entities; ++i)
            if (const XAnimTree_s* tree = G_GetEntAnimTreeForCGameHack(i, ET_ACTOR))
                serverTrees[i] = StateOf(tree);
    }
    ASSERT_GE(KPADHostNowMs(), PLAY_MS) << "the level ended early";
    EXPECT_GT(moverFrames, 500);
    EXPECT_GT(turretFrames, 500);
    EXPECT_GT(gunYawHighest - gunYawLowest, 10.0f) << "the gunner aimed";
    // The ride went down far enough to tell a carried player from a left one.
    ASSERT_GT(rideFrames, 30);
    EXPECT_GT(rideHighest - rideLowest, 30.0f);
    EXPECT_LT(offsetHighest - offsetLowest, 1.0f);
    EXPECT_GT(grenadesHeld, 0) << "the grenade seen before its launch";
    EXPECT_GT(grenadesDrawn, 0);
    EXPECT_GT(treesCompared, 100);
    EXPECT_GE(corpses, 1);
    EXPECT_FALSE(ServerConsoleHolds("Com_ERROR"));
}
} // namespace
