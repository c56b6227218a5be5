// The server game's traces: what each ignores of the pass entity's family, which of them meet static
// models, and the player move's entity questions.
#include "game/g_trace.h"

#include "tests/collision/cm_fixture.h"

#include "collision/sv_world.h"
#include "game/g_local.h"
#include "game_script/scr_const.h"
#include "script/scr_stringlist.h"
#include "server/sv_world_data.h"
#include "tools/xmodel_builder.h"

#include <cstddef>
#include <cstring>

namespace
{
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
constexpr float kZero[3] = {0, 0, 0};
constexpr float kBoxMins[3] = {-2, -2, -2};
constexpr float kBoxMaxs[3] = {2, 2, 2};

// Entities on the line y 0, z 50, from the player outward: the player's child, his sibling (owned by
// his parent), his parent, and an unrelated entity beyond them.
constexpr int kPlayer = 0;
constexpr int kChild = 7;
constexpr int kSibling = 6;
constexpr int kParent = 5;
constexpr int kStranger = 8;

class GTraceTest : public CollisionTest
{
  protected:
    void SetUp() override
    {
        CollisionTest::SetUp();
        SL_Init(SV);
        // A model standing on the floor in the players' way at x 600, outside every entity.
        surf_ = {{-8, -8, 0}, {8, 8, 100}, 3, CONTENTS_SOLID, 7 << 20};
        model_.collSurfs = &surf_;
        model_.numCollSurfs = 1;
        model_.contents = CONTENTS_SOLID;
        XModelBuildBoxSurfaces(&model_, &modelSurfs_);
        CMB_Description d = OneBox(-2048, -2048, -16, 2048, 2048, 0);
        d.staticModels.push_back({&model_, {600, 0, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 1.0f});
        Load(d);
        CM_LinkWorld();

        std::memset(static_cast<void*>(g_entities), 0, sizeof(g_entities));
        std::memset(static_cast<void*>(sv.svEntities), 0, sizeof(sv.svEntities));
        level = {};
        level.gentities = g_entities;
        level.num_entities = MAX_GENTITIES;
        EntHandle::Init();
        // The registration records are shared by both kinds of ring: a sentient ring left over from a test
        // before would name records the line above freed.
        SentientHandle::Init();
        SV_LocateGameData(g_entities, MAX_GENTITIES, sizeof(gentity_s), &g_clients[0].ps, sizeof(gclient_s),
                          nullptr, 0);
        SV_LocateGameEntityParts(offsetof(gentity_s, s), offsetof(gentity_s, r));
        SV_LocateGameClients(offsetof(gentity_s, client));
        g_clients[0] = {};
        g_entities[kPlayer].client = &g_clients[0];
        Place(kParent, 300, nullptr);
        Place(kPlayer, 0, &g_entities[kParent]);
        Place(kSibling, 200, &g_entities[kParent]);
        Place(kChild, 100, &g_entities[kPlayer]);
        Place(kStranger, 400, nullptr);
    }

    void TearDown() override
    {
        for (gentity_s& e : g_entities)
            e.r.ownerNum.setEnt(nullptr);
        CollisionTest::TearDown();
    }

    static void Place(int number, float x, gentity_s* owner)
    {
        gentity_s* e = &g_entities[number];
        e->s.number = number;
        e->r.inuse = 1;
        e->r.contents = CONTENTS_BODY;
        for (int i = 0; i < 3; ++i)
        {
            e->r.mins[i] = -10;
            e->r.maxs[i] = 10;
        }
        e->r.currentOrigin[0] = x;
        e->r.currentOrigin[2] = 50;
        e->r.ownerNum.setEnt(owner);
        SV_LinkEntity(e);
    }

    XModelCollSurf_s surf_ = {};
    XModel model_ = {};
    XModelBoxSurfaces modelSurfs_;
};

TEST_F(GTraceTest, TracesSkipThePassEntityWithItsChildrenAndSiblingsButNotItsParent)
{
    const float start[3] = {0, 0, 50};
    const float end[3] = {1000, 0, 50};
    enum Kind
    {
        CAPSULE_BOX,
        LOCATIONAL,
        LOCATIONAL_WITH_CHILDREN,
    };
    struct Case
    {
        const char* what;
        Kind kind;
        int hitId;
    } cases[] = {
        {"box sweep from the player", CAPSULE_BOX, kParent},
        {"located point trace from the player", LOCATIONAL, kParent},
        {"located point trace keeping the player's children", LOCATIONAL_WITH_CHILDREN, kChild},
    };
    for (const Case& c : cases)
    {
        trace_t tr;
        if (c.kind == CAPSULE_BOX)
            G_TraceCapsule(&tr, start, kBoxMins, kBoxMaxs, end, kPlayer, MASK_SHOT, nullptr, 0);
        else if (c.kind == LOCATIONAL)
            G_LocationalTrace(&tr, start, end, kPlayer, MASK_SHOT, nullptr);
        else
            G_LocationalTraceAllowChildren(&tr, start, end, kPlayer, MASK_SHOT, nullptr);
        EXPECT_EQ(tr.hitType, TRACE_HITTYPE_ENTITY) << c.what;
        EXPECT_EQ(tr.hitId, c.hitId) << c.what;
        EXPECT_EQ(Trace_GetEntityHitId(&tr), c.hitId) << c.what;
    }

    // The pass tests skip the two pass entities and what they own, so the sibling blocks unless it is
    // the second pass entity, and then the parent behind it does.
    const float pastChild[3] = {150, 0, 50};
    const float pastSibling[3] = {250, 0, 50};
    const float pastParent[3] = {350, 0, 50};
    EXPECT_TRUE(G_TraceCapsuleComplete(start, kBoxMins, kBoxMaxs, pastChild, kPlayer, MASK_SHOT));
    EXPECT_FALSE(G_TraceCapsuleComplete(start, kBoxMins, kBoxMaxs, pastSibling, kPlayer, MASK_SHOT));
    EXPECT_TRUE(G_LocationalTracePassed(start, pastChild, kPlayer, ENTITYNUM_NONE, MASK_SHOT, nullptr));
    EXPECT_FALSE(G_LocationalTracePassed(start, pastSibling, kPlayer, ENTITYNUM_NONE, MASK_SHOT, nullptr));
    EXPECT_TRUE(G_LocationalTracePassed(start, pastSibling, kPlayer, kSibling, MASK_SHOT, nullptr));
    EXPECT_FALSE(G_LocationalTracePassed(start, pastParent, kPlayer, kSibling, MASK_SHOT, nullptr));
}

TEST_F(GTraceTest, AVehiclesGunHitsTheVehiclesOwnChildrenOnlyWhenChildrenAreAllowed)
{
    // A vehicle at x 1000 with a passenger it owns at 1100; the gun fires from inside the vehicle.
    Place(20, 1000, nullptr);
    Place(21, 1100, &g_entities[20]);
    const float muzzle[3] = {1000, 0, 50};
    const float aim[3] = {1500, 0, 50};
    trace_t skipped;
    G_LocationalTrace(&skipped, muzzle, aim, 20, MASK_SHOT, nullptr);
    EXPECT_EQ(skipped.hitType, TRACE_HITTYPE_NONE);
    EXPECT_EQ(skipped.fraction, 1.0f);
    trace_t hit;
    G_LocationalTraceAllowChildren(&hit, muzzle, aim, 20, MASK_SHOT, nullptr);
    EXPECT_EQ(hit.hitType, TRACE_HITTYPE_ENTITY);
    EXPECT_EQ(hit.hitId, 21);
    EXPECT_NEAR(hit.fraction, 90.0f / 500.0f, 1e-3f);
}

TEST_F(GTraceTest, OnlyTheLocatedTracesMeetStaticModels)
{
    // Past the entities' line at z 50 the way from x 500 to 700 crosses the static model alone.
    const float start[3] = {500, 0, 80};
    const float end[3] = {700, 0, 80};
    trace_t capsule;
    G_TraceCapsule(&capsule, start, kZero, kZero, end, ENTITYNUM_NONE, MASK_SHOT, nullptr, 0);
    EXPECT_EQ(capsule.fraction, 1.0f);
    EXPECT_TRUE(G_TraceCapsuleComplete(start, kZero, kZero, end, ENTITYNUM_NONE, MASK_SHOT));
    trace_t located;
    G_LocationalTrace(&located, start, end, ENTITYNUM_NONE, MASK_SHOT, nullptr);
    EXPECT_NEAR(located.fraction, 92.0f / 200.0f, 1e-4f);
    EXPECT_EQ(Trace_GetEntityHitId(&located), ENTITYNUM_WORLD);
    EXPECT_FALSE(G_LocationalTracePassed(start, end, ENTITYNUM_NONE, ENTITYNUM_NONE, MASK_SHOT, nullptr));
}

TEST_F(GTraceTest, SightTestsSkipThePassEntityAndWhatItOwns)
{
    const float start[3] = {0, 0, 50};
    const float pastChild[3] = {150, 0, 50};
    const float pastSibling[3] = {250, 0, 50};
    int hit = 0;
    G_SightTrace(&hit, start, pastChild, kPlayer, MASK_SHOT);
    EXPECT_EQ(hit, 0);
    G_SightTrace(&hit, start, pastSibling, kPlayer, MASK_SHOT);
    EXPECT_NE(hit, 0);
    hit = 0;
    const float underFloor[3] = {0, 0, -50};
    G_SightTrace(&hit, start, underFloor, kPlayer, MASK_SHOT);
    EXPECT_NE(hit, 0);
}

TEST_F(GTraceTest, OnlyThePlayerCannotBeStoodOn)
{
    // An actor, a vehicle and a mover carry no client record; neither does the world.
    g_entities[kParent].s.eType = ET_ACTOR;
    g_entities[kSibling].s.eType = ET_VEHICLE;
    g_entities[kStranger].s.eType = ET_SCRIPTMOVER;
    for (int number : {kParent, kSibling, kStranger, ENTITYNUM_WORLD})
        EXPECT_EQ(G_IsEntWalkable(0, number), 1) << number;
    EXPECT_EQ(G_IsEntWalkable(0, kPlayer), 0);
}

TEST_F(GTraceTest, AnglesComeFromEntitiesInUseOnly)
{
    g_entities[kChild].r.currentAngles[0] = 10;
    g_entities[kChild].r.currentAngles[1] = 20;
    g_entities[kChild].r.currentAngles[2] = 30;
    float angles[3] = {-1, -1, -1};
    EXPECT_EQ(G_GetEntityAngles(0, kChild, angles), 1);
    EXPECT_EQ(angles[0], 10);
    EXPECT_EQ(angles[1], 20);
    EXPECT_EQ(angles[2], 30);
    float untouched[3] = {-1, -1, -1};
    EXPECT_EQ(G_GetEntityAngles(0, 300, untouched), 0);
    EXPECT_EQ(untouched[0], -1);
}

TEST_F(GTraceTest, LinkingToAScriptVehicleStartsTheEnterAnimation)
{
    scr_const.script_vehicle = static_cast<uint16_t>(SL_GetString("script_vehicle", 0, SV));
    g_entities[kParent].classname = scr_const.script_vehicle;
    playerState_s& ps = g_clients[0].ps;
    ps.vehiclePos = 1;
    G_EntityLinkFromPMove(kPlayer, kParent, 0);
    EXPECT_EQ(ps.eFlags & EF_VEHICLE_TRANSITION, EF_VEHICLE_TRANSITION);
    EXPECT_EQ(ps.vehicleAnimStage, 1);
    // An animation already under way keeps its stage.
    ps.vehicleAnimStage = 3;
    G_EntityLinkFromPMove(kPlayer, kParent, 0);
    EXPECT_EQ(ps.vehicleAnimStage, 3);
    // Any other entity is a tag link, which leaves the vehicle flags alone.
    ps = {};
    G_EntityLinkFromPMove(kPlayer, kStranger, 0);
    EXPECT_EQ(ps.eFlags, 0);
    EXPECT_EQ(ps.vehicleAnimStage, 0);
    SL_RemoveRefToString(SV, scr_const.script_vehicle);
    scr_const.script_vehicle = 0;
}
} // namespace
