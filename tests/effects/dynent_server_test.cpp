// The server's props: linked at their spawn pose, found by the server's trace and queries until a
// destructible one breaks, and worn down by bullets and radius damage under their flags' rules.
#include "tests/effects/dynent_coll_fixture.h"

#include "collision/sv_world.h"
#include "core/dvar.h"

#include <set>

namespace
{
// Brush traces stop this far short of the surface.
constexpr float kSurfaceClip = 0.125f;

// Builds a world whose brush and model props are parked out of the way, so that a test moves in
// just the ones it needs. Place edits definitions alone; DynEntSv_InitEntities then turns them
// into linked server props, and Found and ServerTrace look at the result through the server's own
// query and trace. A test must therefore place first and start second, or its prop stays parked.
class DynEntServerTest : public DynEntWorldTest
{
  protected:
    void SetUp() override
    {
        DynEntWorldTest::SetUp();
        DynEntSv_RegisterDvars();
        LoadWorld(-3000, -3000, 3000, 3000);
        CM_ClearWorld();
        // Four model props and 32 brush props; the highest brush id a test places is 24.
        MakeArrays(4, 32);
        const float mins[3] = {-4, -4, 0};
        const float maxs[3] = {4, 4, 8};
        XModel* model = BoxModel(mins, maxs, CONTENTS_SOLID);
        for (DynEntityDef& def : defs_[DYNENT_DRAW_MODEL])
        {
            def.xModel = model;
            // The world reaches down to -3000, so a parked prop is still inside it, yet no trace,
            // query or blast below comes near y -2000.
            def.pose.origin[1] = -2000;
        }
        for (DynEntityDef& def : defs_[DYNENT_DRAW_BRUSH])
        {
            def.brushModel = 1; // 16 across, 8 high
            def.health = 100;
            def.pose.origin[1] = -2000; // out of the way until placed
        }
    }
    // Places brush prop id with its box's near side (x - 8) at the given point.
    void Place(uint16_t id, float x, float y, float z, DynEntityType type = DYNENT_TYPE_CLUTTER,
               int flags = 0)
    {
        DynEntityDef& def = defs_[DYNENT_DRAW_BRUSH][id];
        // The point becomes the prop's origin: Place(0, 100, 0, 0) gives a box from x 92 to 108
        // and z 0 to 8.
        def.pose = At(x, y, z);
        def.type = type;
        def.flags = flags;
    }
    int Health(uint16_t id) const { return servers_[DYNENT_DRAW_BRUSH][id].health; }
    std::set<uint16_t> Found(const float* mins, const float* maxs)
    {
        // 64 slots outnumber the 32 brush props, so the list is never cut short. The set drops the
        // order, which no test relies on.
        uint16_t list[64];
        const uint16_t count = DynEntSv_AreaEntities(DYNENT_DRAW_BRUSH, mins, maxs, -1, 64, list);
        return std::set<uint16_t>(list, list + count);
    }
    trace_t ServerTrace(const float* start, const float* end)
    {
        IgnoreEntParams ignore;
        SV_SetupIgnoreEntParams(&ignore, 1023);
        // Zero mins and maxs shrink the moving box to a point, so a fraction follows from the line
        // and the prop's face alone.
        const float zero[3] = {0, 0, 0};
        trace_t tr;
        SV_Trace(&tr, start, zero, zero, end, &ignore, CONTENTS_SOLID, 0, nullptr, 0, nullptr, 0);
        return tr;
    }
};

TEST_F(DynEntServerTest, GameStartLinksEveryPropAtItsSpawnPoseAliveAndWhole)
{
    Place(0, 100, 0, 0);
    Place(1, -500, 700, 0);
    // A stale value, which the start must replace with the definition's 100.
    servers_[DYNENT_DRAW_BRUSH][1].health = 3;
    DynEntSv_InitEntities();
    EXPECT_EQ(servers_[DYNENT_DRAW_BRUSH][1].flags, DYNENT_SV_ALIVE | DYNENT_SV_LINKED);
    EXPECT_EQ(Health(1), 100);
    EXPECT_EQ(colls_[DYNENT_COLL_SERVER_BRUSH][1].linkMins[0], -508.0f);
    EXPECT_EQ(colls_[DYNENT_COLL_SERVER_BRUSH][1].linkMaxs[2], 8.0f);
    EXPECT_EQ(colls_[DYNENT_COLL_CLIENT_BRUSH][1].sector, 0) << "the client's tree is not the server's";

    // At half the box's height and along y 0 the line meets prop 0 and misses prop 1 at y 700. The
    // near face is at 92, so the trace stops at 91.875 of 200, a fraction of 0.459375.
    const float start[3] = {0, 0, 4};
    const float end[3] = {200, 0, 4};
    const trace_t tr = ServerTrace(start, end);
    EXPECT_FLOAT_EQ(tr.fraction, (92.0f - kSurfaceClip) / 200.0f);
    EXPECT_EQ(tr.hitType, TRACE_HITTYPE_DYNENT_BRUSH);
    EXPECT_EQ(tr.hitId, 0);
}

// Under split screen a model with an even id is left out unless it starts with physics. Model 0
// goes, 1 and 3 stay for their odd ids, and 2 stays for its flag.
TEST_F(DynEntServerTest, SplitScreenLeavesOutEvenPlainModels)
{
    for (uint16_t id = 0; id < 4; ++id)
        defs_[DYNENT_DRAW_MODEL][id].pose = At(100.0f * id, 0, 0);
    defs_[DYNENT_DRAW_MODEL][2].flags = DYNENT_DEF_START_PHYSICS;
    // Has to be set before the start, which is where the models are chosen.
    Dvar_RegisterBool("splitscreen", true, 0, "");
    DynEntSv_InitEntities();
    const uint16_t expected[4] = {0, DYNENT_SV_ALIVE | DYNENT_SV_LINKED, DYNENT_SV_ALIVE | DYNENT_SV_LINKED,
                                  DYNENT_SV_ALIVE | DYNENT_SV_LINKED};
    for (uint16_t id = 0; id < 4; ++id)
        EXPECT_EQ(servers_[DYNENT_DRAW_MODEL][id].flags, expected[id]) << "model " << id;
    EXPECT_EQ(colls_[DYNENT_COLL_SERVER_MODEL][0].sector, 0);
}

// Each case damages a prop of its own, so results do not add up. NO_IMPACT stops bullets and
// explosions alike, NO_EXPLOSION explosions only. A destructible breaks when its health reaches
// zero: 99 damage leaves 1 and a linked prop, 100 leaves 0 and an unlinked one.
TEST_F(DynEntServerTest, DamageFollowsTheFlagsAndBreaksOnlyDestructibles)
{
    struct Case
    {
        DynEntityType type;
        int flags;
        bool explosive;
        int damage;
        int health;
        // Stands for alive as well: flag, sector, trace and query must all agree with it.
        bool linked;
    };
    const Case cases[] = {
        {DYNENT_TYPE_CLUTTER, 0, false, 30, 70, true},
        {DYNENT_TYPE_CLUTTER, DYNENT_DEF_NO_IMPACT, false, 30, 100, true},
        {DYNENT_TYPE_CLUTTER, DYNENT_DEF_NO_IMPACT, true, 30, 100, true},
        {DYNENT_TYPE_CLUTTER, DYNENT_DEF_NO_EXPLOSION, true, 30, 100, true},
        {DYNENT_TYPE_CLUTTER, DYNENT_DEF_NO_EXPLOSION, false, 30, 70, true},
        {DYNENT_TYPE_CLUTTER, 0, false, 150, -50, true}, // clutter only goes negative
        {DYNENT_TYPE_DESTRUCT, 0, false, 99, 1, true},
        {DYNENT_TYPE_DESTRUCT, 0, true, 100, 0, false},
    };
    // Origins 200 apart, from x -1000 to 400, keep a prop clear of its neighbours' traces and
    // queries, which reach 100 to either side.
    for (uint16_t i = 0; i < std::size(cases); ++i)
        Place(i, 200.0f * i - 1000.0f, 500, 0, cases[i].type, cases[i].flags);
    DynEntSv_InitEntities();
    const float zero[3] = {0, 0, 0};
    for (uint16_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(testing::Message() << "case " << i);
        DynEntSv_Damage(i, DYNENT_DRAW_BRUSH, zero, zero, c.damage, c.explosive);
        EXPECT_EQ(Health(i), c.health);
        EXPECT_EQ((servers_[DYNENT_DRAW_BRUSH][i].flags & DYNENT_SV_ALIVE) != 0, c.linked);
        EXPECT_EQ(colls_[DYNENT_COLL_SERVER_BRUSH][i].sector != 0, c.linked);

        // What is linked is traced and queried; a broken prop is neither.
        const float start[3] = {200.0f * i - 1100.0f, 500, 4};
        const float end[3] = {200.0f * i - 900.0f, 500, 4};
        EXPECT_EQ(ServerTrace(start, end).hitType == TRACE_HITTYPE_DYNENT_BRUSH, c.linked);
        const float mins[3] = {start[0], 490, 0};
        const float maxs[3] = {end[0], 510, 10};
        EXPECT_EQ(Found(mins, maxs).count(i), c.linked ? 1u : 0u);
    }
}

// Damage falls from 100 at the origin to 0 at the radius, so a box 50 away loses 50 and one 100
// away loses nothing. Halving the radius puts the first prop on the very edge, where it keeps its
// 100. A cosine of 0.5 opens the cone 60 degrees to each side, and the prop above lies 90 degrees
// off the axis.
TEST_F(DynEntServerTest, RadiusDamageFallsOffWithTheBoxDistanceInsideTheCone)
{
    struct Case
    {
        const char* what;
        float scale;
        float coneCos;
        bool cone;
        int near;  // health of the prop 50 away along x
        int far;   // of the prop 100 away along x
        int above; // of the prop 50 straight above
    };
    const Case cases[] = {
        {"full radius", 1.0f, -1.0f, false, 50, 100, 50},
        {"scaled to nothing", 0.0f, -1.0f, false, 100, 100, 100},
        {"half the radius", 0.5f, -1.0f, false, 100, 100, 100},
        {"a cone along x", 1.0f, 0.5f, true, 50, 100, 100},
        {"cos -1 is every way", 1.0f, -1.0f, true, 50, 100, 50},
    };
    const float origin[3] = {0, 0, 0};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Lowering the 8-high box by 4 puts its middle on the cone's axis.
        Place(0, 58, 0, -4);  // box from x 50
        Place(1, 108, 0, -4); // box from x 100
        Place(2, 0, 0, 50);   // box from z 50
        // A new start for each case puts health back to 100; without it the damage of one case
        // would carry into the next.
        DynEntSv_InitEntities();
        Dvar_SetFloatByName("dynEnt_damageRadiusScale", c.scale);
        float alongX[3] = {1, 0, 0};
        DynEntSv_RadiusDamage(origin, 100.0f, c.coneCos, c.cone ? alongX : nullptr, 100.0f, 0.0f);
        EXPECT_EQ(Health(0), c.near);
        EXPECT_EQ(Health(1), c.far);
        EXPECT_EQ(Health(2), c.above);
    }
}

TEST_F(DynEntServerTest, AnExplosionTakesTheNearestTwentyWithoutTheClientsLimit)
{
    ASSERT_EQ(Dvar_FindVar("dynEnt_explodeMaxEnts"), nullptr);
    // 7 and 25 share no factor, so the remainders give each of the 25 places once. Prop 1 stands
    // in place 7 and is taken; prop 3 stands in place 21 and is not.
    for (uint16_t id = 0; id < 25; ++id)
        Place(id, 20.0f * ((id * 7) % 25) + 8.0f, 0, 0); // shuffled along x, nearest first at x 0
    DynEntSv_InitEntities();
    // Takes in the whole row, which ends at x 496, but not the seven parked props, so there are 25
    // to choose from.
    const float mins[3] = {-1000, -1000, -1000};
    const float maxs[3] = {1000, 1000, 1000};
    const float origin[3] = {-10, 0, 4};
    uint16_t ids[4096];
    const unsigned int count = DynEntSv_GetClosestEntities(DYNENT_DRAW_BRUSH, mins, maxs, origin, ids);
    ASSERT_EQ(count, 20u);
    std::set<uint16_t> chosen(ids, ids + count);
    for (uint16_t id = 0; id < 25; ++id)
        EXPECT_EQ(chosen.count(id), (id * 7) % 25 < 20 ? 1u : 0u) << "prop " << id;

    Dvar_RegisterInt("dynEnt_explodeMaxEnts", 30, 0, 100, 0, "");
    EXPECT_EQ(DynEntSv_GetClosestEntities(DYNENT_DRAW_BRUSH, mins, maxs, origin, ids), 25u);
}

// A trace may come in with a fraction past its end. At 1.5 the 90-unit segment would stretch to x
// 135 and touch the box at 100, so the fraction is brought down to 1 before the props are tested.
TEST_F(DynEntServerTest, APointTraceEnteredBeyondTheEndIsClampedFirst)
{
    Place(0, 108, 0, 0);
    DynEntSv_InitEntities();
    const float start[3] = {0, 0, 4};
    const float end[3] = {90, 0, 4}; // ends short of the box
    const pointtrace_t clip = Segment(start, end, CONTENTS_SOLID, 0);
    for (float entry : {1.5f, 1.0f})
    {
        trace_t tr = Fresh(entry);
        DynEntSv_PointTrace(&clip, &tr);
        EXPECT_EQ(tr.fraction, 1.0f);
        EXPECT_EQ(tr.hitType, TRACE_HITTYPE_NONE);
    }
    // With a fraction of 0 nothing of the segment is left, so a box a third of the way along
    // cannot be hit.
    trace_t none = Fresh(0.0f);
    const float through[3] = {300, 0, 4};
    const pointtrace_t longer = Segment(start, through, CONTENTS_SOLID, 0);
    DynEntSv_PointTrace(&longer, &none);
    EXPECT_EQ(none.hitType, TRACE_HITTYPE_NONE);
    trace_t hit = Fresh(1.5f);
    DynEntSv_PointTrace(&longer, &hit);
    EXPECT_FLOAT_EQ(hit.fraction, (100.0f - kSurfaceClip) / 300.0f);
}
} // namespace
