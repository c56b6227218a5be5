// A small navigation graph built by hand (nodes, links both ways with their lengths, base nodes, a node
// tree of one leaf and the friendly-chain order) that the level's path data points at, over the floor of
// the script world, and actors and a player standing on it, for the actor goal tests.
#pragma once

#include "tests/game/gscr_world_fixture.h"

#include "ai/actor_local.h"
#include "ai/path.h"
#include "ai/path_graph.h"
#include "ai/sentient_local.h"

#include "core/dvar.h"
#include "game/g_dvars.h"
#include "game_script/game_script.h"
#include "support/static_pools.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

class GoalsTest : public GScrWorldTest
{
  protected:
    static constexpr int kMaxNodes = 48;
    static constexpr int kMaxLinks = 8;

    void SetUp() override
    {
        GScrWorldTest::SetUp();
        ClearActors();
        SentientHandle::Init();
        nodes_ = {};
        links_ = {};
        base_ = {};
        nodeCount_ = 0;
        world_ = {};
        world_.name = "goals";
        savedWorld_ = gameWorldCurrent;
        gameWorldCurrent = &world_;
        Install();
        level.time = 1000;
        nextSentient_ = 1;
    }

    void TearDown() override
    {
        g_path.actualNodeCount = 0;
        // The actors' claims and paths point into this test's nodes, which die with it.
        ClearActors();
        gameWorldCurrent = savedWorld_;
        GScrWorldTest::TearDown();
        // Each test reserves a hunk of its own; give the memory back.
        StaticPools_ResetPhysicalMemory();
    }

    static void ClearActors()
    {
        std::memset(static_cast<void*>(g_actors), 0, sizeof(g_actors));
        std::memset(static_cast<void*>(g_sentients), 0, sizeof(g_sentients));
    }

    // A node of the type at the point facing yaw, with no link yet; a node made again at a used slot
    // (after nodeCount_ is reset) starts afresh.
    pathnode_t* Node(nodeType type, float x, float y, float z = 0.0f, float yaw = 0.0f, uint16_t flags = 0)
    {
        pathnode_t& node = nodes_[nodeCount_];
        node = {};
        links_[nodeCount_] = {};
        node.constant.type = type;
        node.constant.spawnflags = flags;
        node.constant.vOrigin[0] = x;
        node.constant.vOrigin[1] = y;
        node.constant.vOrigin[2] = z;
        node.constant.fAngle = yaw;
        node.constant.forward[0] = cosf(yaw * static_cast<float>(M_PI) / 180.0f);
        node.constant.forward[1] = sinf(yaw * static_cast<float>(M_PI) / 180.0f);
        node.constant.wOverlapNode[0] = node.constant.wOverlapNode[1] = -1;
        node.constant.wChainParent = -1;
        node.constant.Links = links_[nodeCount_].data();
        node.dynamic.turretEntNumber = -1;
        ++nodeCount_;
        Install();
        return &node;
    }

    // Connected links both ways between the two nodes, as long as the 3D distance between them.
    void Link(pathnode_t* a, pathnode_t* b)
    {
        const float* p = a->constant.vOrigin;
        const float* q = b->constant.vOrigin;
        const float dist = std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                                     (p[2] - q[2]) * (p[2] - q[2]));
        LinkOneWay(a, b, dist);
        LinkOneWay(b, a, dist);
    }

    // Links each node of the list to the next.
    void Connect(std::initializer_list<pathnode_t*> chain)
    {
        for (auto it = chain.begin(); it + 1 != chain.end(); ++it)
            Link(it[0], it[1]);
    }

    // Puts the node on a friendly chain under parent (null at the root).
    void Chain(pathnode_t* node, int chainId, int depth, pathnode_t* parent = nullptr)
    {
        node->constant.wChainId = static_cast<int16_t>(chainId);
        node->constant.wChainDepth = static_cast<int16_t>(depth);
        node->constant.wChainParent = static_cast<int16_t>(parent ? Index(parent) : -1);
        Install();
    }

    int Index(const pathnode_t* node) const { return static_cast<int>(node - nodes_.data()); }

    // Points the level's path data at the nodes: the chain order lists the chain nodes by chain id and
    // depth, parents before children, then the other nodes.
    void Install()
    {
        std::vector<int> chain, rest;
        for (int i = 0; i < nodeCount_; ++i)
            (nodes_[i].constant.wChainId > 0 ? chain : rest).push_back(i);
        std::stable_sort(chain.begin(), chain.end(),
                         [&](int a, int b)
                         {
                             const auto& ca = nodes_[a].constant;
                             const auto& cb = nodes_[b].constant;
                             if (ca.wChainId != cb.wChainId)
                                 return ca.wChainId < cb.wChainId;
                             return ca.wChainDepth < cb.wChainDepth;
                         });
        int pos = 0;
        for (int i : chain)
            nodeForChain_[pos++] = static_cast<uint16_t>(i);
        for (int i : rest)
            nodeForChain_[pos++] = static_cast<uint16_t>(i);
        for (int p = 0; p < nodeCount_; ++p)
            chainForNode_[nodeForChain_[p]] = static_cast<uint16_t>(p);
        for (int i = 0; i < nodeCount_; ++i)
        {
            std::copy(nodes_[i].constant.vOrigin, nodes_[i].constant.vOrigin + 3, base_[i].vOrigin);
            base_[i].type =
                (1u << nodes_[i].constant.type) | ((nodes_[i].constant.spawnflags & 1) ? 0x100000u : 0u);
        }
        for (int i = 0; i < nodeCount_; ++i)
            leafNodes_[i] = static_cast<uint16_t>(i);
        tree_.axis = -1;
        tree_.u.s.nodeCount = nodeCount_;
        tree_.u.s.nodes = leafNodes_.data();
        PathData& data = world_.path;
        data.nodeCount = static_cast<unsigned int>(nodeCount_);
        data.nodes = nodes_.data();
        data.basenodes = base_.data();
        data.chainNodeCount = static_cast<unsigned int>(chain.size());
        data.chainNodeForNode = chainForNode_.data();
        data.nodeForChainNode = nodeForChain_.data();
        data.nodeTreeCount = 1;
        data.nodeTree = &tree_;
        // All of them spawned: the searches pass over stored nodes beyond this count.
        g_path.actualNodeCount = static_cast<unsigned int>(nodeCount_);
    }

    // An actor of the team at the point, with the record's defaults the goal code relies on.
    actor_s* Actor(team_t team, float x, float y, float z = 0.0f)
    {
        const int slot = nextSentient_++;
        gentity_s* ent = Spawn("actor_test");
        sentient_s* sentient = &g_sentients[slot];
        actor_s* actor = &g_actors[slot - 1];
        sentient->ent = ent;
        sentient->eTeam = team;
        sentient->inuse = true;
        actor->ent = ent;
        actor->sentient = sentient;
        actor->inuse = 1;
        actor->species = AI_SPECIES_HUMAN;
        actor->eState[0] = AIS_EXPOSED;
        actor->eSubState[0] = STATE_EXPOSED_NONCOMBAT;
        actor->iFollowMin = -5;
        actor->iFollowMax = -1;
        actor->fixedNodeSafeRadius = 64.0f;
        actor->badPlaceAwareness = 1.0f;
        actor->Physics.bIsAlive = 1;
        actor->Physics.groundEntNum = 1022;
        actor->Physics.bHasGroundPlane = 1;
        actor->Physics.groundplaneSlope = 1.0f;
        actor->scriptGoal.radius = 4.0f;
        actor->scriptGoal.height = 80.0f;
        actor->codeGoal.radius = 4.0f;
        actor->codeGoal.height = 80.0f;
        Path_Begin(&actor->Path);
        ent->actor = actor;
        ent->sentient = sentient;
        Place(ent, x, y, z);
        return actor;
    }

    // The player (entity 0) playing on the team at the point.
    sentient_s* Player(team_t team, float x, float y, float z = 0.0f)
    {
        gentity_s* ent = &g_entities[0];
        ent->r.inuse = 1;
        G_SetConstString(&ent->classname, "player");
        ent->client->sess.connected = CON_CONNECTED;
        ent->client->sess.sessionState = SESS_STATE_PLAYING;
        sentient_s* sentient = &g_sentients[0];
        sentient->ent = ent;
        sentient->eTeam = team;
        sentient->inuse = true;
        ent->sentient = sentient;
        Place(ent, x, y, z);
        return sentient;
    }

    static void Place(gentity_s* ent, float x, float y, float z = 0.0f)
    {
        ent->r.currentOrigin[0] = x;
        ent->r.currentOrigin[1] = y;
        ent->r.currentOrigin[2] = z;
        if (ent->sentient)
            ent->sentient->bNearestNodeValid = 0;
    }

    // The actor's enemy is the sentient, known and, when visible, seen.
    static void SetEnemy(actor_s* self, sentient_s* enemy, bool visible = true)
    {
        self->sentient->targetEnt.setEnt(enemy->ent);
        sentient_info_t& info = self->sentientInfo[enemy - g_sentients];
        // A sight test made just now, so the cache holds for the senses' next look.
        info.VisCache.bVisible = visible;
        info.VisCache.iLastUpdateTime = level.time;
        if (visible)
            info.VisCache.iLastVisTime = level.time;
        info.lastKnownPosTime = level.time;
        std::copy(enemy->ent->r.currentOrigin, enemy->ent->r.currentOrigin + 3, info.vLastKnownPos);
    }

    static void SetGoal(actor_s* self, float x, float y, float z, float radius, float height = 80.0f)
    {
        self->scriptGoal.pos[0] = x;
        self->scriptGoal.pos[1] = y;
        self->scriptGoal.pos[2] = z;
        self->scriptGoal.radius = radius;
        self->scriptGoal.height = height;
    }

    void LinkOneWay(pathnode_t* from, const pathnode_t* to, float dist)
    {
        const int i = Index(from);
        ASSERT_LT(from->constant.totalLinkCount, kMaxLinks);
        pathlink_s& link = links_[i][from->constant.totalLinkCount];
        link = {};
        link.nodeNum = static_cast<uint16_t>(Index(to));
        link.fDist = dist;
        ++from->constant.totalLinkCount;
        from->dynamic.wLinkCount = static_cast<int16_t>(from->constant.totalLinkCount);
    }

    std::array<pathnode_t, kMaxNodes> nodes_{};
    std::array<std::array<pathlink_s, kMaxLinks>, kMaxNodes> links_{};
    std::array<uint16_t, kMaxNodes> leafNodes_{};
    pathnode_tree_t tree_{};
    std::array<pathbasenode_t, kMaxNodes> base_{};
    std::array<uint16_t, kMaxNodes> chainForNode_{};
    std::array<uint16_t, kMaxNodes> nodeForChain_{};
    int nodeCount_ = 0;
    int nextSentient_ = 1;
    GameWorldSp world_{};
    GameWorldSp* savedWorld_ = nullptr;
};
