// The server world: ignore rules, the order of world and entities, linking details.
#include "tests/collision/cm_fixture.h"

#include "anim/dobj.h"
#include "collision/sv_world.h"
#include "core/com_dobj.h"
#include "core/q_math.h"
#include "database/xasset.h"
#include "render/r_backend_data.h"
#include "render/r_world.h"
#include "server/sv_world_data.h"
#include "support/static_pools.h"

#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>

namespace
{
// Traces, sight checks, point queries and links run through the SV_ functions against a small
// world built afresh for each test, and the results are checked against hand-worked numbers or a
// plain loop over the entities. The server reaches g_ents by a stride and member offsets
// registered in SetUp, so these must be set before the first link. A link leaves its results in
// two places: bounds and the linked flag in g_ents, sector, clusters and link bounds in
// sv.svEntities. Spawn fills an entity and links it; a later change to its contents, size or flags
// needs another link to reach the link record. The second fixture adds a posed skeleton to entity
// 20.
struct TestEntity
{
    entityState_s s;
    entityShared_t r;
    // Linking finds this pointer through the offset given to SV_LocateGameSentients. The tests set
    // it to null or to the address of a plain int, so only null or not null counts.
    const void* sentient;
};

TestEntity g_ents[CM_SV_ENTITY_COUNT];

// The server code takes gentity_s pointers but finds the fields by the registered offsets, so the
// address of an array element is enough. The pointer must come from g_ents for the stride to work
// out.
gentity_s* Gent(int n)
{
    return reinterpret_cast<gentity_s*>(&g_ents[n]);
}
const float kZeroBox[3] = {0, 0, 0};
// Stands for no entity in the ignore parameters, yet it is still a valid index into the link
// records. That is why it passes the range check that rejects 1024 and -1.
constexpr int ENTITYNUM_NONE = 1023;

class ServerWorldTest : public CollisionTest
{
  protected:
    void SetUp() override
    {
        CollisionTest::SetUp();
        CMB_Description d = OneBox(-2048, -2048, -16, 2048, 2048, 0);
        // The wall's top is at z 30 and the spawned boxes span z 40 to 60. A trace at z 50
        // therefore clears the wall even with a box reaching 2 down, while one at z 20 strikes it
        // at x 350.
        float wallMins[3] = {350, -100, 0};
        float wallMaxs[3] = {360, 100, 30}; // below the entities' line at z 50, unless a trace dips
        CMB_AddBox(&d, wallMins, wallMaxs, CONTENTS_SOLID, 1);
        // A cube of +-10 about its own origin. Being the first model pushed, it becomes inline
        // model 1, the index that the brush-model entities below put in s.index.brushmodel.
        CMB_Brush door = {};
        for (int i = 0; i < 3; ++i)
        {
            door.mins[i] = -10;
            door.maxs[i] = 10;
        }
        door.contents = CONTENTS_SOLID | CONTENTS_CLIPSHOT;
        d.models.push_back({door});
        Load(d);
        // Both arrays are globals that outlive a test. A sector number left over from an earlier
        // test would refer to a tree that CM_ClearWorld has since reset.
        memset(g_ents, 0, sizeof(g_ents));
        memset(sv.svEntities, 0, sizeof(sv.svEntities));
        SV_LocateGameData(g_ents, CM_SV_ENTITY_COUNT, sizeof(TestEntity), nullptr, 0, nullptr, 0);
        SV_LocateGameEntityParts(offsetof(TestEntity, s), offsetof(TestEntity, r));
        SV_LocateGameSentients(offsetof(TestEntity, sentient));
        CM_ClearWorld();
        // 10 is the base; 11 its child; 12 its owner; 13 a sibling (owned by 12); 14 unrelated.
        Spawn(10, 100, -1);
        Spawn(11, 200, 10);
        Spawn(13, 300, 12);
        Spawn(12, 400, -1);
        Spawn(14, 500, -1);
        // The second Spawn of 10 changes its owner from none to 12 and links it again. Entity 13
        // above named 12 as its owner before 12 was linked, which is allowed.
        Spawn(10, 100, 12); // now owned by 12
    }
    // Makes a body of +-10 at (x, 0, 50) and links it; x 100 gives 90 to 110 in x. Fields not
    // written here, such as svFlags and currentAngles, keep what they held, so a test that needs
    // others sets them and links again.
    void Spawn(int n, float x, int owner)
    {
        TestEntity& e = g_ents[n];
        e.s.number = n;
        e.r.contents = CONTENTS_BODY;
        for (int i = 0; i < 3; ++i)
        {
            e.r.mins[i] = -10;
            e.r.maxs[i] = 10;
        }
        e.r.currentOrigin[0] = x;
        e.r.currentOrigin[2] = 50;
        // The owner is stored plus one, so that a zeroed field means no owner: 12 is stored as 13,
        // and -1 as 0.
        e.r.ownerNum.number = (uint16_t)(owner + 1);
        SV_LinkEntity(Gent(n));
    }
};

// The bodies stand in a row at x 100 to 500, so the number hit tells which ones were skipped.
// Hitting 12 at x 400 means that 10, 11 and 13, all nearer, were passed over.
TEST_F(ServerWorldTest, IgnoreRulesOfPointAndBoxTraces)
{
    float start[3] = {0, 0, 50};
    float end[3] = {1000, 0, 50};
    float zero[3] = {0, 0, 0};
    float box[2][3] = {{-2, -2, -2}, {2, 2, 2}};
    IgnoreEntParams ig;
    SV_SetupIgnoreEntParams(&ig, 10);
    // Taken from the owner of entity 10, which is stored as 13 and means 12.
    EXPECT_EQ(ig.parentEntity, 12);
    struct Case
    {
        const char* what;
        bool ignoreChildren;
        bool pointTrace;
        int hitId;
    } cases[] = {
        {"point, default set: the owner is hit", true, true, 12},
        {"box, default set: the owner is hit", true, false, 12},
        {"point, children kept: the child is hit", false, true, 11},
        {"box, children kept: the child is still skipped", false, false, 12},
    };
    for (const Case& c : cases)
    {
        // Only this flag changes between the cases; the base and parent found by the setup stay in
        // force.
        ig.ignoreChildren = c.ignoreChildren;
        trace_t tr;
        SV_Trace(&tr, start, c.pointTrace ? zero : box[0], c.pointTrace ? zero : box[1], end, &ig, MASK_SHOT,
                 0, nullptr, 0, nullptr, 0);
        EXPECT_EQ(tr.hitType, TRACE_HITTYPE_ENTITY) << c.what;
        EXPECT_EQ(tr.hitId, c.hitId) << c.what;
        EXPECT_LT(tr.fraction, 1.0f) << c.what;
    }
    // Nothing ignored (no base): the first entity on the way.
    IgnoreEntParams none;
    // Entity 1023 is never linked here and owns nothing, so no body on the line matches an ignore
    // rule.
    SV_SetupIgnoreEntParams(&none, 1023);
    trace_t tr;
    SV_Trace(&tr, start, zero, zero, end, &none, MASK_SHOT, 0, nullptr, 0, nullptr, 0);
    EXPECT_EQ(tr.hitId, 10);
    EXPECT_EQ(tr.contents, CONTENTS_BODY);
}

TEST_F(ServerWorldTest, TheWorldComesFirstAndEntitiesOnlyShortenIt)
{
    IgnoreEntParams none;
    SV_SetupIgnoreEntParams(&none, 1023);
    float zero[3] = {0, 0, 0};
    // Dipping through the wall before reaching entity 12.
    float start[3] = {320, 0, 20};
    float end[3] = {450, 0, 20};
    trace_t tr;
    SV_Trace(&tr, start, zero, zero, end, &none, MASK_SHOT, 0, nullptr, 0, nullptr, 0);
    // 1022 is the number given for a hit on the world itself. The hit type is the same as for a
    // real entity, so only hitId tells them apart.
    EXPECT_EQ(tr.hitId, 1022);
    EXPECT_EQ(tr.hitType, TRACE_HITTYPE_ENTITY);
    // At z 200 the line runs above the floor, the wall and every body, so the trace must end
    // untouched.
    float clear[3] = {0, 0, 200};
    float clearEnd[3] = {100, 0, 200};
    SV_Trace(&tr, clear, zero, zero, clearEnd, &none, MASK_SHOT, 0, nullptr, 0, nullptr, 0);
    EXPECT_EQ(tr.hitType, TRACE_HITTYPE_NONE);
    EXPECT_EQ(tr.fraction, 1.0f);
    float from[3] = {0, 0, 50};
    float to[3] = {1000, 0, 50};
    EXPECT_EQ(SV_TracePassed(from, zero, zero, to, 1023, 1023, MASK_SHOT, 0, nullptr, 0), 0);
    EXPECT_EQ(SV_TracePassed(clear, zero, zero, clearEnd, 1023, 1023, MASK_SHOT, 0, nullptr, 0), 1);
    int hit = 0;
    SV_SightTrace(&hit, from, zero, zero, to, 1023, 1023, MASK_SHOT);
    // The line at z 50 clears the wall, so it is an entity that blocks it. The sight trace reports
    // that as -1, not as the entity's number.
    EXPECT_EQ(hit, -1);
    EXPECT_EQ(SV_SightTraceToEntity(from, zero, zero, to, 14, MASK_SHOT), -1);
    // Entity 14 is a body and shares no bit with this mask, so it does not block the line that it
    // blocked just above.
    EXPECT_EQ(SV_SightTraceToEntity(from, zero, zero, to, 14, CONTENTS_WATER), 0);
    // A brush-model entity (inline model 1) turned by yaw 90 at (700, 0, 50).
    TestEntity& door = g_ents[30];
    door.s.number = 30;
    door.s.index.brushmodel = 1;
    door.r.bmodel = 1;
    door.r.contents = CONTENTS_SOLID | CONTENTS_CLIPSHOT;
    for (int i = 0; i < 3; ++i)
    {
        door.r.mins[i] = -10;
        door.r.maxs[i] = 10;
    }
    door.r.currentOrigin[0] = 700;
    door.r.currentOrigin[2] = 50;
    door.r.currentAngles[1] = 90;
    SV_LinkEntity(Gent(30));
    // The offset from the door's origin is (5, 0, 5), which stays inside the cube of +-10 after
    // the turn by 90 degrees.
    float inside[3] = {705, 0, 55};
    EXPECT_EQ(SV_PointContents(inside, 1023, -1), CONTENTS_SOLID | CONTENTS_CLIPSHOT);
    // Passing 30 as the entity to skip removes the door, and nothing else has contents at this
    // point.
    EXPECT_EQ(SV_PointContents(inside, 30, -1), 0);
    EXPECT_EQ(SV_PointContents(inside, 1023, CONTENTS_CLIPSHOT), CONTENTS_CLIPSHOT);
    // Temporary boxes have no brush tree: a point inside one has no contents of it.
    float inBody[3] = {500, 0, 55};
    EXPECT_EQ(SV_PointContents(inBody, 1023, -1), 0);
    trace_t tr2;
    float doorFrom[3] = {700, -100, 50};
    float doorTo[3] = {700, 100, 50};
    SV_Trace(&tr2, doorFrom, zero, zero, doorTo, &none, MASK_SHOT, 0, nullptr, 0, nullptr, 0);
    EXPECT_EQ(tr2.hitId, 30);
    // The trace meets the door's side at y -10. In the door's own frame that is an x face, so its
    // normal has to be turned by yaw 90 to come out as -y, which costs some rounding and calls for
    // the tolerance.
    EXPECT_NEAR(tr2.normal[1], -1.0f, 1e-5f);
    EXPECT_EQ(SV_GetWaterHeight(inside), -10000.0f);
}

// Without a water brush below, the water height is the world's sea level once its simple water has a
// material, and -10000 before.
TEST_F(ServerWorldTest, TheWaterHeightIsTheWorldsSeaLevelAboveDryGround)
{
    const float dry[3] = {0, 0, 55};
    // rgp is a global and the world here is a local, so the old pointer must go back before the
    // test returns or later tests would read freed memory. The checks use EXPECT, not ASSERT, so
    // that a failure still reaches the restore.
    GfxWorld* const saved = rgp.world;
    auto world = std::make_unique<GfxWorld>();
    world->simpleWaterData.seaLevel = 40.0f;
    rgp.world = world.get();
    EXPECT_EQ(SV_GetWaterHeight(dry), -10000.0f);
    Material water{};
    world->simpleWaterData.waterMaterial = &water;
    EXPECT_EQ(SV_GetWaterHeight(dry), 40.0f);
    rgp.world = saved;
}

TEST_F(ServerWorldTest, ATraceThatStartsInTwoEntitiesReportsTheOneItNames)
{
    // 60 and 61 overlap where the traces start, 2 and 3 units from their centres.
    Spawn(60, 1000, -1);
    Spawn(61, 1005, -1);
    // Spawn linked 61 as a body. The second link brings the new contents into its link record, and
    // from then on the two entities can be told apart by contents alone.
    g_ents[61].r.contents = CONTENTS_SOLID;
    SV_LinkEntity(Gent(61));
    IgnoreEntParams none;
    SV_SetupIgnoreEntParams(&none, ENTITYNUM_NONE);
    const float start[3] = {1002, 0, 50};
    const float end[3] = {1500, 0, 50};
    const float box[2][3] = {{-2, -2, -2}, {2, 2, 2}};
    for (int point = 0; point < 2; ++point)
    {
        trace_t tr;
        SV_Trace(&tr, start, point ? kZeroBox : box[0], point ? kZeroBox : box[1], end, &none, MASK_SHOT, 0,
                 nullptr, 0, nullptr, 0);
        EXPECT_EQ(tr.fraction, 0.0f) << point;
        EXPECT_TRUE(tr.startsolid) << point;
        // Either entity may be named, as both hold the start: 60 spans x 990 to 1010 and 61 spans
        // 995 to 1015. What matters is that number, normal and contents belong to the same one.
        // ASSERT also guards the use of hitId as an index below.
        ASSERT_TRUE(tr.hitId == 60 || tr.hitId == 61) << point << " " << tr.hitId;
        // The normal points from the named entity's centre to the start, and the contents are its own.
        EXPECT_EQ(tr.normal[0], tr.hitId == 60 ? 1.0f : -1.0f) << point;
        EXPECT_EQ(tr.contents, g_ents[tr.hitId].r.contents) << point;
    }
}

TEST_F(ServerWorldTest, LinkingDetails)
{
    // 89.9996 is 0.0004 from a whole number and snaps to 90, while 89.99 is 0.01 away and stays.
    // The tiny negative value snaps to 0.
    float angles[3] = {89.9996f, 89.99f, -0.0000001f};
    SnapAngles(angles);
    EXPECT_EQ(angles[0], 90.0f);
    EXPECT_EQ(angles[1], 89.99f);
    EXPECT_EQ(angles[2], 0.0f);
    TestEntity& e = g_ents[20];
    e.s.number = 20;
    e.r.contents = CONTENTS_BODY;
    e.r.mins[2] = -0.5f;
    e.r.maxs[0] = 300;
    e.r.maxs[2] = 10;
    SV_LinkEntity(Gent(20));
    // Three bytes are packed here. The x size 300 is held at 255, the depth 0.5 below the origin
    // is raised to the least value 1, and the top at 10 is stored with 32 added, as 42.
    EXPECT_EQ(e.s.solid, 255 | 1 << 8 | 42 << 16);
    EXPECT_GT(sv.svEntities[20].numClusters, 0);
    // A size past the int range packs as the largest there is, one that is not a number as the least.
    e.r.maxs[0] = 1.7e19f;
    // Converting either value straight to int is undefined in C++. The packed result equals the
    // earlier one, since 1.7e19 ends at 255 just as 300 did and the NaN at 1 just as -0.5 did.
    e.r.mins[2] = std::numeric_limits<float>::quiet_NaN();
    SV_LinkEntity(Gent(20));
    EXPECT_EQ(e.s.solid, 255 | 1 << 8 | 42 << 16);
    e.r.maxs[0] = 300;
    e.r.mins[2] = -0.5f;
    SV_LinkEntity(Gent(20));
    // Flag 0x1: no clusters. Contents 0: marked linked, but not in the collision world.
    TestEntity& f = g_ents[21];
    f.s.number = 21;
    f.r.svFlags = 0x1;
    // The contents stay 0 from SetUp, which is what keeps this entity out of the sector tree
    // although it is marked linked.
    f.r.maxs[0] = f.r.maxs[1] = f.r.maxs[2] = 5;
    SV_LinkEntity(Gent(21));
    EXPECT_EQ(f.r.linked, 1);
    EXPECT_EQ(sv.svEntities[21].numClusters, 0);
    EXPECT_EQ(sv.svEntities[21].worldSector, 0);
    SV_UnlinkEntity(Gent(20));
    EXPECT_EQ(e.r.linked, 0);
    EXPECT_EQ(sv.svEntities[20].worldSector, 0);
}

TEST_F(ServerWorldTest, AGameEntityLinksUnderTheNumberInItsStateWithTheBoundsOfItsKind)
{
    const float origin[3] = {100, 100, 50};
    const float mins[3] = {-15, -15, 0};
    const float maxs[3] = {15, 15, 60};
    const int sentientMark = 1;
    struct Case
    {
        const char* what;
        bool sentient;
        bool bmodel;
        float yaw;
        float pitch;
        float absmin[3];
        float absmax[3];
    };
    // The farthest corner is (15, 15, 60), so this is the square root of 4050, about 63.6. The
    // flat radius below leaves z out and is the square root of 450, about 21.2.
    const float cube = RadiusFromBounds(mins, maxs);
    const float across = RadiusFromBounds2D(mins, maxs);
    const Case cases[] = {
        {"a sentient: its own box", true, false, 0, 0, {85, 85, 50}, {115, 115, 110}},
        {"no sentient: the cube of its radius",
         false,
         false,
         0,
         0,
         {-cube, -cube, -cube},
         {cube, cube, cube}},
        {"an unturned brush model with a sentient: its own box",
         true,
         true,
         0,
         0,
         {85, 85, 50},
         {115, 115, 110}},
        {"a brush model turned about z", true, true, 30, 0, {-across, -across, 50}, {across, across, 110}},
        {"a brush model turned otherwise", true, true, 30, 10, {-cube, -cube, -cube}, {cube, cube, cube}},
    };
    for (const Case& c : cases)
    {
        TestEntity& e = g_ents[40];
        // A full reset, so that no angle, flag or bound from the previous case leaks into this
        // one. The entity was unlinked at the end of that case, so its link record is free too.
        e = TestEntity{};
        e.s.number = 40;
        e.r.contents = CONTENTS_SOLID;
        e.r.bmodel = c.bmodel;
        // Set in every case, also where bmodel is false: the index alone does not make the entity
        // a brush model.
        e.s.index.brushmodel = 1;
        e.r.currentAngles[0] = c.pitch;
        e.r.currentAngles[1] = c.yaw;
        e.sentient = c.sentient ? &sentientMark : nullptr;
        for (int i = 0; i < 3; ++i)
        {
            e.r.mins[i] = mins[i];
            e.r.maxs[i] = maxs[i];
            e.r.currentOrigin[i] = origin[i];
        }
        SV_LinkEntity(Gent(40));
        // A negative minimum in the table marks a bound given relative to the origin; a positive
        // one is already in world units. Z is judged apart from x and y because a turn about z
        // widens only those two.
        const bool cubeZ = c.absmin[2] < 0.0f;
        for (int i = 0; i < 3; ++i)
        {
            // The cases' radii are about the origin; every bound is grown by 1.
            const bool aboutOrigin = i < 2 ? c.absmin[i] < 0.0f : cubeZ;
            // For the sentient, x runs from 85 - 1 = 84 to 115 + 1 = 116. For the cube, the x
            // minimum is 100 - 63.6 - 1, about 35.4.
            EXPECT_FLOAT_EQ(e.r.absmin[i], (aboutOrigin ? origin[i] : 0.0f) + c.absmin[i] - 1.0f)
                << c.what << i;
            EXPECT_FLOAT_EQ(e.r.absmax[i], (aboutOrigin ? origin[i] : 0.0f) + c.absmax[i] + 1.0f)
                << c.what << i;
        }
        EXPECT_EQ(e.r.linked, 1) << c.what;
        EXPECT_NE(sv.svEntities[40].worldSector, 0) << c.what;
        EXPECT_EQ(sv.svEntities[40].linkmin[0], e.r.absmin[0]) << c.what;
        SV_UnlinkEntity(Gent(40));
        EXPECT_EQ(e.r.linked, 0) << c.what;
        EXPECT_EQ(sv.svEntities[40].worldSector, 0) << c.what;
    }
    // The link record is the one of the number in the entity's state.
    g_ents[41] = g_ents[40];
    // The copy lies at index 41 but calls itself 42, so record 42 gets the sector and record 41
    // stays unlinked.
    g_ents[41].s.number = 42;
    SV_LinkEntity(Gent(41));
    EXPECT_NE(sv.svEntities[42].worldSector, 0);
    EXPECT_EQ(sv.svEntities[41].worldSector, 0);
}

TEST_F(ServerWorldTest, AnEntityNumberOutsideTheLinkRecordsEndsTheLevel)
{
    // The last valid number; 1024 in the list below is one past it.
    EXPECT_EQ(SV_SvEntityForNum(1023), &sv.svEntities[1023]);
    EXPECT_EQ(SV_SvEntityForGentity(Gent(12)), &sv.svEntities[12]);
    const int bad[] = {1024, 5000, -1};
    for (int number : bad)
    {
        // Every entry point below must give this same text with the number unchanged, negative
        // ones included.
        const std::string message = "\x15SV_SvEntityForGentity: bad gEnt " + std::to_string(number);
        EXPECT_COM_ERROR(ERR_DROP, message, SV_SvEntityForNum(number));
        IgnoreEntParams ignore;
        EXPECT_COM_ERROR(ERR_DROP, message, SV_SetupIgnoreEntParams(&ignore, number));
        const float p[3] = {0, 0, 50};
        EXPECT_COM_ERROR(ERR_DROP, message, SV_SightTraceToEntity(p, kZeroBox, kZeroBox, p, number, -1));
        // The pointer to entity 50 is valid here; only the number in its state is bad, and that is
        // the one linking and unlinking go by.
        g_ents[50].s.number = number;
        EXPECT_COM_ERROR(ERR_DROP, message, SV_LinkEntity(Gent(50)));
        EXPECT_COM_ERROR(ERR_DROP, message, SV_UnlinkEntity(Gent(50)));
    }
    // A null entity is reported as number 0, although 0 is itself a valid index.
    EXPECT_COM_ERROR(ERR_DROP, "\x15SV_SvEntityForGentity: bad gEnt 0", SV_LinkEntity(nullptr));
    EXPECT_COM_ERROR(ERR_DROP, "\x15SV_SvEntityForGentity: bad gEnt 0", SV_UnlinkEntity(nullptr));
}

// The sector walks give what testing every linked entity directly gives.
TEST_F(ServerWorldTest, SectorWalksAgreeWithEveryEntityTestedDirectly)
{
    // The seed is fixed, so every run makes the same entities and traces and a failing trace
    // number can be found again. The order of the draws is part of that: braced initialisers are
    // evaluated from left to right.
    std::mt19937 rng(110);
    std::uniform_real_distribution<float> across(-2000.0f, 2000.0f);
    std::uniform_real_distribution<float> size(2.0f, 60.0f);
    for (int n = 100; n < 400; ++n)
    {
        TestEntity& e = g_ents[n];
        e.s.number = n;
        e.r.contents = n % 3 ? CONTENTS_BODY : CONTENTS_SOLID;
        float h = size(rng);
        for (int i = 0; i < 3; ++i)
        {
            e.r.mins[i] = -h;
            e.r.maxs[i] = h;
        }
        // The bodies 10 to 14 from SetUp stay linked as well and take part in both the walk and
        // the direct loop.
        e.r.currentOrigin[0] = across(rng);
        e.r.currentOrigin[1] = across(rng);
        e.r.currentOrigin[2] = 30 + size(rng);
        SV_LinkEntity(Gent(n));
    }
    IgnoreEntParams none;
    SV_SetupIgnoreEntParams(&none, 1023);
    float zero[3] = {0, 0, 0};
    float box[2][3] = {{-8, -8, -8}, {8, 8, 8}};
    int hits = 0;
    for (int i = 0; i < 3000; ++i)
    {
        float start[3] = {across(rng), across(rng), 20 + size(rng)};
        float end[3] = {across(rng), across(rng), 20 + size(rng)};
        bool point = i % 2;
        const float* mins = point ? zero : box[0];
        const float* maxs = point ? zero : box[1];
        trace_t got;
        SV_Trace(&got, start, mins, maxs, end, &none, MASK_SHOT, 0, nullptr, 0, nullptr, 0);
        trace_t want;
        // The expected result is built in the same order as the server's: the world first, then
        // each entity, which may only shorten the trace. The box trace is not given the world's
        // number, so it is filled in before an entity can replace it.
        CM_BoxTrace(&want, start, end, mins, maxs, 0, MASK_SHOT);
        want.hitId = want.fraction < 1.0f ? 1022 : 0;
        pointtrace_t pt = {};
        moveclip_t mc = {};
        pt.extents.start = hybrid_vector(start);
        pt.extents.end = hybrid_vector(end);
        // Completes the extents from start and end, so it has to run before they are copied into
        // mc below.
        CM_CalcTraceExtents(&pt.extents);
        pt.ignoreEntParams = &none;
        pt.contentmask = MASK_SHOT;
        for (int k = 0; k < 3; ++k)
        {
            mc.mins[k] = mins[k];
            mc.maxs[k] = maxs[k];
            // Half the box plus a margin of 1: 9 for the box of +-8 and 1 for a point. Using maxs
            // alone works because the boxes are symmetric.
            mc.outerSize[k] = maxs[k] + 1;
        }
        mc.extents = pt.extents;
        mc.passEntityNum = 1023;
        mc.passOwnerNum = -1;
        mc.contentmask = MASK_SHOT;
        // At fraction 0 no further entity can shorten the trace, so the loop ends and the result
        // already found stands.
        for (int n = 0; n < CM_SV_ENTITY_COUNT && want.fraction > 0.0f; ++n)
        {
            // Sector 0 means not linked.
            if (!sv.svEntities[n].worldSector)
                continue;
            // The box path needs its contents test here, before the call; the point path is called
            // for every linked entity.
            if (point)
                SV_PointTraceToEntity(&pt, &sv.svEntities[n], &want);
            else if (sv.svEntities[n].linkcontents & MASK_SHOT)
                SV_ClipMoveToEntity(&mc, &sv.svEntities[n], &want);
        }
        // Compared exactly, without a tolerance: visiting the entities by sector must not change a
        // single bit of the result.
        ASSERT_EQ(got.fraction, want.fraction) << "trace " << i;
        if (got.fraction < 1.0f)
        {
            // The number is compared only for hits. This count makes sure that enough of the 3000
            // traces hit something, since agreement on misses alone would show little.
            ++hits;
            ASSERT_EQ(got.hitId, want.hitId) << "trace " << i;
        }
        ASSERT_EQ(got.hitType, want.fraction < 1.0f ? TRACE_HITTYPE_ENTITY : TRACE_HITTYPE_NONE)
            << "trace " << i;
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(got.normal[k], want.normal[k]) << "trace " << i;
        ASSERT_EQ(got.surfaceFlags, want.surfaceFlags) << "trace " << i;
        ASSERT_EQ(got.contents, want.contents) << "trace " << i;
        ASSERT_EQ(got.material, want.material) << "trace " << i;
        ASSERT_EQ(got.walkable, want.walkable) << "trace " << i;
        ASSERT_EQ(got.startsolid, want.startsolid) << "trace " << i;
        ASSERT_EQ(got.allsolid, want.allsolid) << "trace " << i;
        ASSERT_EQ(got.boneIndex, want.boneIndex) << "trace " << i;
        ASSERT_EQ(got.modelIndex, want.modelIndex) << "trace " << i;
        ASSERT_EQ(got.partName, want.partName) << "trace " << i;
        ASSERT_EQ(got.partGroup, want.partGroup) << "trace " << i;
    }
    EXPECT_GT(hits, 300);
}

TEST_F(ServerWorldTest, AnAnimatedEntityLinksWhereItsSkeletonReaches)
{
    StaticPools_Init();
    Com_InitDObj();
    // Entity 20 at (600, 0, 50) with bounds +-10; its animated model's radius is 40.
    const int slot = 5;
    objBuf[slot].radius = 40.0f;
    struct Case
    {
        uint16_t svFlags;
        bool withModel;
        float mins[3]; // the link bounds about the origin; 0 for the entity's own
        float maxs[3];
    };
    const Case cases[] = {
        {0x4, true, {-40, -40, -40}, {40, 40, 40}}, // the model's cube
        {0x2, true, {-36, -36, -10}, {36, 36, 72}}, // the actor box, whatever the model
        {0x6, true, {-36, -36, -10}, {36, 36, 72}}, // the actor box wins
        {0x0, true, {0, 0, 0}, {0, 0, 0}},          // not animated
        {0x4, false, {0, 0, 0}, {0, 0, 0}},         // no model
    };
    const float origin[3] = {600, 0, 50};
    for (const Case& c : cases)
    {
        serverObjMap[20] = c.withModel ? slot : 0;
        Spawn(20, 600, -1);
        // Spawn has just linked the entity under the flags of the previous case, so it must be
        // linked again once the new flags are in.
        g_ents[20].r.svFlags = c.svFlags;
        SV_LinkEntity(Gent(20));
        const svEntity_s& e = sv.svEntities[20];
        const entityShared_t& r = g_ents[20].r;
        for (int i = 0; i < 3; ++i)
        {
            // A zero maximum in the table means the link bounds equal the entity's absolute
            // bounds. Otherwise they are the origin plus the table's values with no extra unit:
            // the model's cube starts at 600 - 40 = 560 in x, and the actor box ends at 50 + 72 =
            // 122 in z.
            const bool own = c.maxs[i] == 0.0f;
            EXPECT_EQ(e.linkmin[i], own ? r.absmin[i] : origin[i] + c.mins[i]) << c.svFlags << " " << i;
            EXPECT_EQ(e.linkmax[i], own ? r.absmax[i] : origin[i] + c.maxs[i]) << c.svFlags << " " << i;
        }
        SV_UnlinkEntity(Gent(20));
    }
    Com_InitDObj();
}

// Entity 20 is an actor at (600, 0, 50) whose skeleton is posed already: a torso box of +-5, +-5, +-10 at
// (0, 0, 30) in its frame. Its own bounds (+-10 about the origin) stay below z 80, where the segments run.
class AnimatedEntityTraceTest : public ServerWorldTest
{
  protected:
    // The object is filled in only after Com_InitDObj, and the slot is mapped before entity 20 is
    // linked. The pointers lead into this fixture's own members, so they hold only as long as the
    // test object lives.
    void SetUp() override
    {
        ServerWorldTest::SetUp();
        StaticPools_Init();
        Com_InitDObj();
        model_.numBones = 2;
        model_.numRootBones = 1;
        model_.boneNames = names_;
        model_.parentList = parents_;
        model_.partClassification = classes_;
        model_.boneInfo = info_;
        models_[0] = &model_;
        // The byte right after the single model pointer belongs to the object's data too. This is
        // why models_ has two elements: the second is room for such bytes, not a model.
        reinterpret_cast<uint8_t*>(models_ + 1)[0] = 255;
        DObj_s& obj = objBuf[kSlot];
        obj = DObj_s{};
        obj.models = models_;
        obj.numModels = 1;
        obj.numBones = 2;
        obj.radius = 40.0f;
        obj.skel.mat = mats_;
        for (int& bits : obj.skel.partBits.skel)
            bits = -1; // every bone posed: nothing to compute
        serverObjMap[20] = kSlot;
        Spawn(20, 600, -1);
        g_ents[20].r.svFlags = 0x2;
        // This link picks up flag 0x2, which raises the top of the link bounds to z 122. Under the
        // entity's own bounds the sector walk could pass it by at z 80.
        SV_LinkEntity(Gent(20));
        SV_SetupIgnoreEntParams(&ignore_, ENTITYNUM_NONE);
    }
    void TearDown() override
    {
        // Slot 7 points at matrices and models inside this fixture, so the object system is reset
        // before they are destroyed.
        Com_InitDObj();
        ServerWorldTest::TearDown();
    }
    // A point trace along the fixed segment that looks for bodies only, so the solid floor and
    // wall play no part. The two arguments are the whole difference between the calls: whether hit
    // locations count, and the priority map.
    trace_t Trace(int locational, const uint8_t* map)
    {
        const float zero[3] = {0, 0, 0};
        trace_t tr;
        SV_Trace(&tr, start_, zero, zero, end_, &ignore_, CONTENTS_BODY, locational, map, 0, nullptr, 0);
        return tr;
    }

    static constexpr int kSlot = 7;
    // The segment is 150 long at z 80, which is the origin's 50 plus the torso's 30, so it passes
    // through the middle of the torso box.
    float start_[3] = {550, 0, 80};
    float end_[3] = {700, 0, 80};
    IgnoreEntParams ignore_{};
    uint16_t names_[2] = {11, 12};
    // One entry for two bones: the root bone has no parent to list. The base pose below likewise
    // holds one rotation and one offset, for bone 1.
    uint8_t parents_[1] = {1};
    uint8_t classes_[2] = {0, 2};
    // Bone 1's box is centred on the bone and its matrix lifts it by 30, so in the world it spans
    // x 595 to 605 and z 70 to 90.
    XBoneInfo info_[2] = {{{{-1, -1, -1}, {1, 1, 1}}, {0, 0, 0}, 0},
                          {{{-5, -5, -10}, {5, 5, 10}}, {0, 0, 0}, 400}};
    DObjAnimMat mats_[2] = {{{0, 0, 0, 1}, {0, 0, 0}, 2}, {{0, 0, 0, 1}, {0, 0, 30}, 2}};
    // The identity rotation in 16-bit form. Together with trans_ it gives bone 1 the same pose as
    // mats_, so the posed and the unposed test expect the same fraction.
    int16_t quats_[4] = {0, 0, 0, 32767};
    float trans_[3] = {0, 0, 30};
    uint8_t map_[XMODEL_PART_CLASS_COUNT] = {0, 0, 2};
    XModel model_{};
    alignas(8) XModel* models_[2] = {};
};

TEST_F(AnimatedEntityTraceTest, ALocationalTraceHitsTheActorsPosedHitBoxes)
{
    trace_t tr = Trace(1, map_);
    EXPECT_FLOAT_EQ(tr.fraction, 45.0f / 150.0f); // the torso's face at x 595
    EXPECT_EQ(tr.hitType, TRACE_HITTYPE_ENTITY);
    EXPECT_EQ(tr.hitId, 20);
    // Bone, name and group all come from the second entries of the fixture's arrays, so a mix-up
    // with the root bone would show in each of them.
    EXPECT_EQ(tr.boneIndex, 1);
    EXPECT_EQ(tr.partName, 12);
    EXPECT_EQ(tr.partGroup, 2);
    EXPECT_EQ(tr.contents, CONTENTS_BODY);
    EXPECT_FLOAT_EQ(tr.normal[0], -1.0f);
    EXPECT_FALSE(tr.walkable);
    EXPECT_EQ(SV_TracePassed(start_, kZeroBox, kZeroBox, end_, ENTITYNUM_NONE, ENTITYNUM_NONE, CONTENTS_BODY,
                             1, map_, 0),
              0);

    // Turned round, the normal is turned back into the world: it still faces the segment.
    g_ents[20].r.currentAngles[1] = 180.0f;
    // The torso is centred on the turning axis, so its face stays at x 595. In the actor's frame
    // the segment now meets the opposite face, whose normal must be turned by 180 degrees, hence
    // the tolerance.
    tr = Trace(1, map_);
    EXPECT_FLOAT_EQ(tr.fraction, 45.0f / 150.0f);
    EXPECT_NEAR(tr.normal[0], -1.0f, 1e-5f);
    EXPECT_NEAR(tr.normal[1], 0.0f, 1e-5f);

    // Without hit locations, or an actor without a priority map, the entity is its box, below the segment.
    EXPECT_EQ(Trace(0, map_).fraction, 1.0f);
    EXPECT_EQ(Trace(1, nullptr).fraction, 1.0f);
    EXPECT_EQ(SV_TracePassed(start_, kZeroBox, kZeroBox, end_, ENTITYNUM_NONE, ENTITYNUM_NONE, CONTENTS_BODY,
                             0, map_, 0),
              1);
}

// A script model has no skeleton until something asks for its pose: the trace poses it first (here its base
// pose, the torso 30 up) and then hits it, as bullets and blasts must hit the level's props.
TEST_F(AnimatedEntityTraceTest, ALocationalTracePosesAnObjectWithoutASkeletonBeforeItTracesIt)
{
    // The base pose is supplied only in this test; the others start from finished matrices and do
    // not need it.
    model_.quats = quats_;
    model_.trans = trans_;
    DObj_s& obj = objBuf[kSlot];
    // Drops the matrices and the bits that mark bones as posed, so the trace has to build the
    // skeleton itself. The check on skel.mat below shows that it did.
    obj.skel = {};
    const trace_t tr = Trace(1, map_);
    EXPECT_NE(obj.skel.mat, nullptr);
    EXPECT_FLOAT_EQ(tr.fraction, 45.0f / 150.0f);
    EXPECT_EQ(tr.hitId, 20);
    EXPECT_EQ(tr.boneIndex, 1);
}

TEST_F(AnimatedEntityTraceTest, AMovingBoxMeetsAnAnimatedModelOnlyThroughItsCollisionMap)
{
    // Entity 20 is neither a brush, an actor nor a player: its model decides, and it has no collision map.
    const float start[3] = {550, 0, 50};
    // At z 50 the box sweeps straight through the entity's own bounds, x 590 to 610. The miss is
    // therefore due to the model, not to the path.
    const float end[3] = {700, 0, 50};
    const float mins[3] = {-2, -2, -2};
    const float maxs[3] = {2, 2, 2};
    trace_t tr;
    SV_Trace(&tr, start, mins, maxs, end, &ignore_, CONTENTS_BODY, 0, nullptr, 0, nullptr, 0);
    EXPECT_EQ(tr.fraction, 1.0f);
    // No new link is needed for this: the map is looked up during the trace, and the entity keeps
    // its place in the sector tree.
    serverObjMap[20] = 0; // without a model it is its box
    SV_Trace(&tr, start, mins, maxs, end, &ignore_, CONTENTS_BODY, 0, nullptr, 0, nullptr, 0);
    EXPECT_LT(tr.fraction, 1.0f);
    EXPECT_EQ(tr.hitId, 20);
}
} // namespace
