// The shape builders: pools and the scratch heap, shapes of models from hand-made geometry lists, of brush
// models on a small clip map, of entities and dynamic entities, and the inertia a body takes from its
// shape.
#include "game_physics/phys_geom.h"

#include "anim/dobj.h"
#include "anim/xmodel.h"
#include "cgame/cg_local.h"
#include "collision/cm_types.h"
#include "core/com_dobj.h"
#include "effects/fx_dynent.h"
#include "game/g_local.h"
#include "game_physics/phys_object.h"
#include "physics/phys_broad_phase.h"
#include "physics/rigid_body.h"
#include "support/dobj_systems.h"
#include "support/phys_world.h"
#include "tests/collision/cm_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{
using math::Dir3;

// Expected stype of shapes whose model has no collision surfaces, and of brushes whose -x side
// uses material 1.
constexpr int kMetal = 13;

// Many callers pass a tolerance of 0, which EXPECT_NEAR accepts only when the values are equal.
// That works for them because their coordinates are small halves and integers that a float holds
// exactly.
void expect_near(const Dir3& got, const Dir3& want, float tol, const char* what)
{
    EXPECT_NEAR(got.v.x, want.v.x, tol) << what;
    EXPECT_NEAR(got.v.y, want.v.y, tol) << what;
    EXPECT_NEAR(got.v.z, want.v.z, tol) << what;
}

// Sums the slots taken in all six shape pools. Shapes from the scratch heap are not counted, so a
// temporary shape must leave this at 0, and a test that frees what it made must bring it back to
// 0.
int pooled_count()
{
    return aabb_pool.m_allocated_slot_count + brush_pool.m_allocated_slot_count +
           partition_pool.m_allocated_slot_count + double_sphere_pool.m_allocated_slot_count +
           cylinder_pool.m_allocated_slot_count + list_pool.m_allocated_slot_count;
}

// The members of a list in chain order.
std::vector<gjk_base_t*> members(const gjk_base_t* geom)
{
    std::vector<gjk_base_t*> out;
    // The cast is unchecked, so the shape must already be known to be a list (get_type() of 6).
    // The walk goes from m_first_geom along m_next_geom until null, and an empty list gives an
    // empty vector.
    for (gjk_base_t* g = static_cast<const gjk_geom_list_t*>(geom)->m_first_geom; g; g = g->m_next_geom)
        out.push_back(g);
    return out;
}

PhysGeomInfo box_entry(float ox, float oy, float oz, float hx, float hy, float hz)
{
    PhysGeomInfo e{};
    e.type = PHYS_GEOM_BOX;
    e.offset[0] = ox, e.offset[1] = oy, e.offset[2] = oz;
    // Unequal half lengths make a turned box visible: with the orientation below applied, extents
    // (4, 5, 6) would come out as (5, 4, 6).
    e.halfLengths[0] = hx, e.halfLengths[1] = hy, e.halfLengths[2] = hz;
    // Turned a quarter about z, which a box entry ignores.
    e.orientation[0][1] = 1.0f;
    e.orientation[1][0] = -1.0f;
    e.orientation[2][2] = 1.0f;
    return e;
}

// Makes an entry centred at (1, 2, 3) with its axis along z. hx is the half length along that axis
// and hy the radius, so (3, 0.25) is a thin upright cylinder 6 high.
PhysGeomInfo round_entry(int type, float hx, float hy)
{
    // Value initialisation leaves the brush pointer null, so even a PHYS_GEOM_BRUSH entry from
    // here has no brush until a test sets one.
    PhysGeomInfo e{};
    e.type = type;
    e.offset[0] = 1.0f, e.offset[1] = 2.0f, e.offset[2] = 3.0f;
    e.halfLengths[0] = hx, e.halfLengths[1] = hy, e.halfLengths[2] = hy;
    e.orientation[0][2] = 1.0f; // the axis points up
    e.orientation[1][1] = 1.0f;
    e.orientation[2][0] = -1.0f;
    return e;
}

// A model with the given bounds, geometry lists and first collision surface flags (none when 0).
struct TestModel
{
    // Starts with null geometry lists and no collision surfaces. The constructor and the two
    // setters then point it at the members below, so a copied TestModel would still point into the
    // one it was copied from.
    XModel model{};
    XModelCollSurf_s surf{};
    PhysGeomList phys{};
    PhysGeomList coll{};

    // Passing no flags leaves numCollSurfs at 0, which is the case where shapes are expected to
    // get kMetal. Otherwise the surface type sits in the flags from bit 20 up, so 9 << 20 should
    // give stype 9.
    TestModel(const Dir3& mins, const Dir3& maxs, int surfFlags = 0)
    {
        for (unsigned long i = 0; i < 3; ++i)
        {
            model.mins[i] = mins[i];
            model.maxs[i] = maxs[i];
        }
        if (surfFlags)
        {
            surf.surfFlags = surfFlags;
            model.collSurfs = &surf;
            model.numCollSurfs = 1;
        }
    }
    // Keeps a pointer to the vector's storage and not a copy, so the vector must outlive the
    // model's use and must not grow afterwards. An empty vector still sets physGeoms, giving a
    // list with count 0, which the builder treats differently from no list.
    void physGeoms(std::vector<PhysGeomInfo>& entries)
    {
        phys.count = static_cast<unsigned int>(entries.size());
        phys.geoms = entries.data();
        model.physGeoms = &phys;
    }
    // Borrows the vector's storage just as physGeoms() does, but hangs it on the model's second
    // list.
    void collmap(std::vector<PhysGeomInfo>& entries)
    {
        coll.count = static_cast<unsigned int>(entries.size());
        coll.geoms = entries.data();
        model.collmap = &coll;
    }
};

// The shape pools bound to a local arena, on a clip map with the two brush models the tests build on:
// model 1 one brush, model 2 three brushes whose -x sides carry materials of their own.
class GeomBuildTest : public CollisionTest
{
  protected:
    void SetUp() override
    {
        // The base fixture comes first, then the map, and the pools are bound last, once the
        // memory manager has its buffer. Derived fixtures and tests can then build shapes straight
        // away.
        CollisionTest::SetUp();
        CMB_Description d = OneBox(-512, -512, -16, 512, 512, 0);
        // The surface type is packed in bits 20 to 24, which surface_of() reads back: 7 for glass
        // and 21 for wood. The two values differ from each other and from kMetal, so a shape that
        // took the wrong side's material shows up.
        const int glass = CMB_AddMaterial(&d, "glass", 7 << 20, CONTENTS_SOLID);
        const int wood = CMB_AddMaterial(&d, "wood", 21 << 20, CONTENTS_SOLID);
        CMB_Brush plate = {};
        plate.mins[0] = -8, plate.mins[1] = -8, plate.mins[2] = 0;
        plate.maxs[0] = 8, plate.maxs[1] = 8, plate.maxs[2] = 4;
        plate.contents = CONTENTS_SOLID;
        // Material 1 is the one whose surface type the tests expect to be kMetal.
        plate.material = 1;
        d.models.push_back({plate});
        std::vector<CMB_Brush> three;
        for (int i = 0; i < 3; ++i)
        {
            // Copies the plate's x and y extents and stacks the brushes in z at 0 to 4, 10 to 14
            // and 20 to 24, so they stay apart and can be told from one another.
            CMB_Brush b = plate;
            b.mins[2] = 10.0f * static_cast<float>(i);
            b.maxs[2] = b.mins[2] + 4.0f;
            b.material = glass; // every side but -x
            // Index [0][0] is the -x side. The middle brush keeps glass there and the outer two
            // get wood, while the other sides stay glass, so a builder that read another side
            // would report 7 for all three.
            b.axialMaterials[0][0] = i == 1 ? glass : wood;
            three.push_back(b);
        }
        d.models.push_back(three);
        Load(d);
        pmm_.set_buffer(arena_, sizeof(arena_));
        phys_geom_pools_bind(&pmm_);
        // Saved because the scratch heap test points G_BPM at memory of its own.
        savedBpm_ = G_BPM;
    }
    void TearDown() override
    {
        // The pools are unbound here, while arena_ and pmm_ still exist, since both are members
        // that go away with the fixture and the pools are globals that outlive it.
        phys_geom_pools_bind(nullptr);
        G_BPM = savedBpm_;
        CollisionTest::TearDown();
    }

    // Reads the node's leaf data directly, so the model's brushes must all sit in one leaf node
    // and not under a split. That holds for the small models built in SetUp.
    const cLeafBrushNode_s& node_of(unsigned int model) const
    {
        return cm.leafbrushNodes[cm.cmodels[model].leaf.leafBrushNode];
    }
    // The index i counts in the leaf's brush list, not in the order SetUp pushed the brushes.
    // Tests therefore compare shapes with this lookup and do not assume which brush is the glass
    // one.
    const cbrush_t* brush_of(unsigned int model, int i) const
    {
        return &cm.brushes[node_of(model).data.leaf.brushes[i]];
    }
    // Gives the surface type of the brush's -x side: 21 << 20 shifted down and masked with 31
    // gives 21.
    static int surface_of(const cbrush_t* brush)
    {
        return (cm.materials[brush->axialMaterialNum[0][0]].surfaceFlags >> 20) & 31;
    }

    // Backs the slots of all six pools for one test. The fixture is constructed anew per test, so
    // each starts with its own arena.
    alignas(16) unsigned char arena_[64 * 1024];
    phys_memory_manager_new pmm_;
    broad_phase_memory* savedBpm_ = nullptr;
};

TEST(PhysGeomPools, PlanHasOneEntryPerPoolAtItsSlotSizeAndAlignment)
{
    phys_memory_pool_info_list list;
    ASSERT_TRUE(phys_geom_pools_plan(&list));
    // The order matters: sizes[i] is compared with the plan's entry i, so this array has to follow
    // the order in which the plan lists the pools.
    const int sizes[] = {
        phys_free_list<gjk_aabb_t>::slot_size(),      phys_free_list<gjk_brush_t>::slot_size(),
        phys_free_list<gjk_partition_t>::slot_size(), phys_free_list<gjk_double_sphere_t>::slot_size(),
        phys_free_list<gjk_cylinder_t>::slot_size(),  phys_free_list<gjk_geom_list_t>::slot_size()};
    ASSERT_EQ(list.m_list_pmpi_count, 6);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(list.m_list_pmpi[i].m_object_size, sizes[i]);
        EXPECT_EQ(list.m_list_pmpi[i].m_object_alignment, PHYS_SLOT_ALIGNMENT);
        EXPECT_EQ(list.m_list_pmpi[i].m_object_count, PHYS_GEOM_POOL_COUNT);
        EXPECT_TRUE(list.m_list_pmpi[i].m_is_memory_pool);
    }

    // With the count set to three below capacity there is room for three entries while the plan
    // needs six, so it must refuse.
    phys_memory_pool_info_list nearly_full;
    nearly_full.m_list_pmpi_count = PHYS_MEMORY_POOL_INFO_COUNT - 3;
    EXPECT_FALSE(phys_geom_pools_plan(&nearly_full));
}

TEST_F(GeomBuildTest, EachCreateFillsItsShapeAndDestroyGivesItBack)
{
    // The box is off the origin on purpose: its centre is ((-1 + 3) / 2, 0, (-3 + 1) / 2) = (1, 0,
    // -1) and its half extents are 2 on all axes.
    const float mins[3] = {-1, -2, -3};
    const float maxs[3] = {3, 2, 1};
    gjk_base_t* box = create_aabb_gjk_geom(mins, maxs, 41, 5, false);
    ASSERT_NE(box, nullptr);
    const auto* aabb = static_cast<gjk_aabb_t*>(box);
    expect_near(aabb->m_center_local, Dir3(1, 0, -1), 0, "box centre");
    expect_near(aabb->m_dims, Dir3(2, 2, 2), 0, "box half extents");
    expect_near(aabb->m_aabb_mn_loc, Dir3(-1, -2, -3), 0, "box local bounds");
    EXPECT_EQ(box->m_geom_id, 41u);
    EXPECT_EQ(box->stype, 5);
    EXPECT_FALSE(box->temp_allocation);

    const float centre[3] = {0, 0, 10};
    // Radius 0.5, half length 2, direction 1 for the y axis. The sphere centres land at y = -2 and
    // y = 2, and the local maximum in y is 2 + 0.5 = 2.5.
    gjk_base_t* capsule = create_capsule_gjk_geom(centre, 0.5f, 2.0f, 1, 42, 6, false);
    ASSERT_NE(capsule, nullptr);
    const auto* ds = static_cast<gjk_double_sphere_t*>(capsule);
    expect_near(ds->m_list_center[0], Dir3(0, -2, 10), 0, "first centre minus the half length");
    expect_near(ds->m_list_center[1], Dir3(0, 2, 10), 0, "second centre");
    expect_near(ds->m_center, Dir3(0, 0, 10), 0, "midpoint");
    EXPECT_EQ(ds->m_count, 2);
    EXPECT_EQ(ds->get_geom_radius(), 0.5f);
    expect_near(ds->m_aabb_mx_loc, Dir3(0.5f, 2.5f, 10.5f), 0, "capsule local max");

    // The first row is the cylinder's axis, here world z, while direction stays 0 because the
    // shape's own axis is its local x.
    const float axes[3][3] = {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}};
    const float origin[3] = {4, 5, 6};
    gjk_base_t* cylinder = create_cylinder_gjk_geom(axes, origin, 1.5f, 3.0f, 43, 7, false);
    ASSERT_NE(cylinder, nullptr);
    const auto* cyl = static_cast<gjk_cylinder_t*>(cylinder);
    EXPECT_EQ(cyl->direction, 0);
    EXPECT_EQ(cyl->radius, 1.5f);
    EXPECT_EQ(cyl->halfHeight, 3.0f);
    expect_near(cyl->xform.x, Dir3(0, 0, 1), 0, "the axis is the orientation's first row");
    // The bounds add the radius along the axis as well as the half height: in z they are 6 - (3 +
    // 1.5) = 1.5 and 6 + (3 + 1.5) = 10.5, while in x they are 4 - 1.5 and 4 + 1.5.
    expect_near(cyl->m_aabb_mn_loc, Dir3(2.5f, 3.5f, 1.5f), 0, "cylinder local min");
    expect_near(cyl->m_aabb_mx_loc, Dir3(5.5f, 6.5f, 10.5f), 0, "cylinder local max");

    EXPECT_EQ(pooled_count(), 3);
    destroy_gjk_geom(box);
    destroy_gjk_geom(capsule);
    destroy_gjk_geom(cylinder);
    // Null is accepted and ignored, so callers can pass on the result of a failed create.
    destroy_gjk_geom(nullptr);
    EXPECT_EQ(pooled_count(), 0);

    // A released slot is the next one taken.
    EXPECT_EQ(create_aabb_gjk_geom(mins, maxs, 44, 5, false), box);
}

TEST_F(GeomBuildTest, DestroyingAListReturnsEveryMemberAndTheList)
{
    gjk_geom_list_t* list = gjk_geom_list_t::create(100, 3, false);
    ASSERT_NE(list, nullptr);
    const float mins[3] = {0, 0, 0};
    const float maxs[3] = {1, 1, 1};
    const float centre[3] = {0, 0, 0};
    // Linking puts the shape at the head of the chain and hands it over to the list, so from here
    // on the single destroy of the list releases it too.
    link_gjk_geom(list, create_aabb_gjk_geom(mins, maxs, 101, 3, false));
    link_gjk_geom(list, create_capsule_gjk_geom(centre, 1.0f, 1.0f, 2, 102, 3, false));
    link_gjk_geom(list, create_aabb_gjk_geom(mins, maxs, 103, 3, false));
    const std::vector<gjk_base_t*> chain = members(list);
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_EQ(chain[0]->m_geom_id, 103u); // the last linked leads
    EXPECT_EQ(chain[2]->m_geom_id, 101u);
    // Members are counted in the pool of their own kind, and the list takes a slot of its own
    // besides theirs.
    EXPECT_EQ(aabb_pool.m_allocated_slot_count, 2);
    EXPECT_EQ(double_sphere_pool.m_allocated_slot_count, 1);
    EXPECT_EQ(list_pool.m_allocated_slot_count, 1);
    destroy_gjk_geom(list);
    EXPECT_EQ(pooled_count(), 0);
}

TEST_F(GeomBuildTest, AFullArenaGivesNullAndAMissingMemberIsLeftOut)
{
    // Room for exactly two box slots.
    alignas(16) unsigned char small[2 * phys_free_list<gjk_aabb_t>::slot_size()];
    phys_memory_manager_new pmm;
    pmm.set_buffer(small, sizeof(small));
    // Rebinds all pools to the small arena. The first two boxes use it up, so afterwards neither a
    // third box nor a slot from another pool can be had.
    phys_geom_pools_bind(&pmm);
    const float mins[3] = {0, 0, 0};
    const float maxs[3] = {1, 1, 1};
    gjk_base_t* a = create_aabb_gjk_geom(mins, maxs, 1, 0, false);
    gjk_base_t* b = create_aabb_gjk_geom(mins, maxs, 2, 0, false);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(create_aabb_gjk_geom(mins, maxs, 3, 0, false), nullptr);
    // No room for a list: a model of two entries has no shape, and nothing is left taken.
    std::vector<PhysGeomInfo> two = {box_entry(0, 0, 0, 1, 1, 1), box_entry(0, 0, 5, 1, 1, 1)};
    TestModel m(Dir3(-1, -1, -1), Dir3(1, 1, 1));
    m.physGeoms(two);
    EXPECT_EQ(create_gjk_geom(&m.model, 10, false), nullptr);
    // Still the two boxes made above: the failed model build neither took nor freed a box slot.
    EXPECT_EQ(aabb_pool.m_allocated_slot_count, 2);

    // With the list from the big arena but no box left, the list goes back rather than standing empty.
    phys_geom_pools_bind(&pmm_);
    // The box pool alone goes back to the exhausted manager, and its free chain is cleared so that
    // the next box must ask that manager for a slot. The list pool keeps the big arena, so the
    // list is created first and then gets no member.
    aabb_pool.m_pmm = &pmm;
    aabb_pool.m_first_free_slot = nullptr;
    EXPECT_EQ(create_gjk_geom(&m.model, 10, false), nullptr);
    EXPECT_EQ(list_pool.m_allocated_slot_count, 0);
}

TEST_F(GeomBuildTest, TemporaryShapesComeFromTheScratchHeapAndAreNeverReleased)
{
    auto bpm = std::make_unique<broad_phase_memory>();
    // Temporary shapes are cut from this object's collision buffer. TearDown puts the saved
    // pointer back.
    G_BPM = bpm.get();
    alignas(16) char scratch[1024];
    // The usable range is bytes 4 to 1004 of scratch, so a correct allocation has to round the
    // cursor up before placing a shape, and has to stay inside the 1024 bytes.
    G_BPM->g_collision_memory_buffer.set(scratch + 4, 1000); // a cursor off the shapes' alignment
    const float mins[3] = {0, 0, 0};
    const float maxs[3] = {2, 2, 2};

    gjk_base_t* box = create_aabb_gjk_geom(mins, maxs, 7, 1, true);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->temp_allocation);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(box) % alignof(gjk_aabb_t), 0u);
    EXPECT_GE(reinterpret_cast<char*>(box), scratch + 4);
    EXPECT_LT(reinterpret_cast<char*>(box), scratch + sizeof(scratch));
    EXPECT_EQ(pooled_count(), 0);

    // Destroying a temporary shape must not move the cursor back, since the heap hands memory out
    // in a row and does not take back single shapes.
    char* cursor = G_BPM->g_collision_memory_buffer.m_buffer_cur;
    destroy_gjk_geom(box);
    EXPECT_EQ(pooled_count(), 0);
    EXPECT_EQ(G_BPM->g_collision_memory_buffer.m_buffer_cur, cursor);

    // A temporary list keeps its temporary members, and releasing it touches no pool.
    std::vector<PhysGeomInfo> two = {box_entry(0, 0, 0, 1, 1, 1), box_entry(0, 0, 5, 1, 1, 1)};
    TestModel m(Dir3(-1, -1, -1), Dir3(1, 1, 1));
    m.physGeoms(two);
    gjk_base_t* list = create_gjk_geom(&m.model, 20, true);
    ASSERT_NE(list, nullptr);
    for (gjk_base_t* g : members(list))
        EXPECT_TRUE(g->temp_allocation);
    destroy_gjk_geom(list);
    EXPECT_EQ(pooled_count(), 0);

    // The heap full: null, and the heap as it was.
    while (create_aabb_gjk_geom(mins, maxs, 8, 1, true))
    {
    }
    cursor = G_BPM->g_collision_memory_buffer.m_buffer_cur;
    EXPECT_EQ(create_aabb_gjk_geom(mins, maxs, 9, 1, true), nullptr);
    // A request that does not fit must leave the cursor where it was, including any step made for
    // alignment.
    EXPECT_EQ(G_BPM->g_collision_memory_buffer.m_buffer_cur, cursor);

    // With no broad phase memory at all there is no scratch heap, and a temporary create answers
    // null instead of falling back to the pools.
    G_BPM = nullptr;
    EXPECT_EQ(create_aabb_gjk_geom(mins, maxs, 9, 1, true), nullptr);
}

TEST_F(GeomBuildTest, ModelShapesFollowTheirGeometryList)
{
    // One entry: its shape alone, with the base id + 1; the box is axis-aligned whatever its orientation.
    {
        std::vector<PhysGeomInfo> one = {box_entry(1, 2, 3, 4, 5, 6)};
        // The low bits 0x123 are noise: the shape's stype must be 9, with nothing of them leaking
        // in.
        TestModel m(Dir3(-1, -1, -1), Dir3(1, 1, 1), 9 << 20 | 0x123);
        m.physGeoms(one);
        gjk_base_t* g = create_gjk_geom(&m.model, 0x1000, false);
        ASSERT_NE(g, nullptr);
        // The type numbers follow from the casts used with them in these tests: 1 is a box, 2 a
        // brush, 5 a cylinder and 6 a list. The type is asserted before a static_cast because the
        // cast itself checks nothing.
        ASSERT_EQ(g->get_type(), 1);
        EXPECT_EQ(g->m_geom_id, 0x1001u);
        EXPECT_EQ(g->stype, 9);
        expect_near(static_cast<gjk_aabb_t*>(g)->m_center_local, Dir3(1, 2, 3), 0, "centre at the offset");
        expect_near(static_cast<gjk_aabb_t*>(g)->m_dims, Dir3(4, 5, 6), 0, "half lengths unturned");
        destroy_gjk_geom(g);
    }
    // Every other kind without a brush is a cylinder of radius halfLengths[1] and half height [0].
    for (int type :
         {PHYS_GEOM_NONE, PHYS_GEOM_BRUSHMODEL, PHYS_GEOM_BRUSH, PHYS_GEOM_CYLINDER, PHYS_GEOM_CAPSULE})
    {
        // The long half height and small radius differ, so swapping halfLengths[0] and [1] would
        // fail both checks.
        std::vector<PhysGeomInfo> one = {round_entry(type, 3.0f, 0.25f)};
        TestModel m(Dir3(-1, -1, -1), Dir3(1, 1, 1));
        m.physGeoms(one);
        gjk_base_t* g = create_gjk_geom(&m.model, 0x1000, false);
        ASSERT_NE(g, nullptr) << type;
        ASSERT_EQ(g->get_type(), 5) << type;
        EXPECT_EQ(static_cast<gjk_cylinder_t*>(g)->radius, 0.25f) << type;
        EXPECT_EQ(static_cast<gjk_cylinder_t*>(g)->halfHeight, 3.0f) << type;
        destroy_gjk_geom(g);
    }
    // Three entries: a list with the base id whose chain runs entry 2, 1, 0.
    {
        BrushWrapper wrapper{};
        float verts[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        wrapper.brush.numverts = 4;
        wrapper.brush.verts = verts;
        std::vector<PhysGeomInfo> three = {box_entry(0, 0, 0, 1, 1, 1),
                                           round_entry(PHYS_GEOM_CAPSULE, 2.0f, 0.5f),
                                           round_entry(PHYS_GEOM_BRUSH, 1.0f, 1.0f)};
        // With a brush attached, the same kind of entry becomes a brush shape. The shape refers to
        // the wrapper's brush and vertices, so wrapper and verts must live until the shape is
        // destroyed.
        three[2].brush = &wrapper;
        TestModel m(Dir3(-1, -1, -1), Dir3(1, 1, 1));
        m.physGeoms(three);
        gjk_base_t* g = create_gjk_geom(&m.model, 0x2000, false);
        ASSERT_NE(g, nullptr);
        ASSERT_EQ(g->get_type(), 6);
        EXPECT_EQ(g->m_geom_id, 0x2000u);
        EXPECT_EQ(g->stype, kMetal); // no collision surfaces
        const std::vector<gjk_base_t*> chain = members(g);
        ASSERT_EQ(chain.size(), 3u);
        const int types[] = {2, 5, 1};
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(chain[static_cast<size_t>(i)]->get_type(), types[i]);
            // Ids are the base plus the entry's index plus one. Chain position 0 holds entry 2
            // with id 0x2003, and position 2 holds entry 0 with id 0x2001.
            EXPECT_EQ(chain[static_cast<size_t>(i)]->m_geom_id, 0x2003u - static_cast<unsigned int>(i));
            EXPECT_EQ(chain[static_cast<size_t>(i)]->stype, kMetal);
        }
        const auto* brush = static_cast<gjk_brush_t*>(chain[0]);
        // Pointer comparisons: the shape shares the model's brush and its vertex array and makes
        // no copy of either.
        EXPECT_EQ(brush->user_data, &wrapper.brush);
        EXPECT_EQ(brush->nverts, 4);
        EXPECT_EQ(brush->verts, wrapper.brush.verts);
        // A capsule entry without a brush is a cylinder of radius halfLengths[1], half height [0].
        const auto* cyl = static_cast<gjk_cylinder_t*>(chain[1]);
        EXPECT_EQ(cyl->direction, 0);
        EXPECT_EQ(cyl->radius, 0.5f);
        EXPECT_EQ(cyl->halfHeight, 2.0f);
        expect_near(cyl->xform.x, Dir3(0, 0, 1), 0, "cylinder axis");
        expect_near(cyl->get_center(), Dir3(1, 2, 3), 0, "cylinder at the offset");
        // The list's local bounds are its members' union.
        g->comp_aabb_loc();
        // The cylinder alone sets this maximum: 1 + 0.5 in x, 2 + 0.5 in y and 3 + 2 + 0.5 in z.
        // The unit box and the brush end at 1.
        expect_near(g->m_aabb_mx_loc, Dir3(1.5f, 2.5f, 5.5f), 1e-6f, "list local max");
        destroy_gjk_geom(g);
        EXPECT_EQ(pooled_count(), 0);
    }
}

TEST_F(GeomBuildTest, ModelsWithoutAUsableListFallBackToTheirBoundsBox)
{
    // Nine and ten entries stand on either side of the collmap limit: nine still make a list,
    // while ten are passed over in favour of the bounds box.
    std::vector<PhysGeomInfo> nine(9, box_entry(0, 0, 0, 1, 1, 1));
    std::vector<PhysGeomInfo> ten(10, box_entry(0, 0, 0, 1, 1, 1));
    std::vector<PhysGeomInfo> none;
    struct
    {
        Dir3 mins, maxs;
        std::vector<PhysGeomInfo>* collmap;
        std::vector<PhysGeomInfo>* physGeoms;
        // Uses get_type() numbers, with 1 for a box and 6 for a list. The bounds lo and hi are
        // compared for boxes alone.
        int type;    // 0: no shape
        Dir3 lo, hi; // a box's local bounds
        const char* what;
    } cases[] = {
        {Dir3(-2, -3, -4), Dir3(2, 3, 4), nullptr, nullptr, 1, Dir3(-2, -3, -4), Dir3(2, 3, 4),
         "no list: the bounds"},
        {Dir3(-2, -3, 0), Dir3(2, 3, 0), nullptr, nullptr, 1, Dir3(-5, -5, -5), Dir3(5, 5, 5),
         "flat bounds: the cube"},
        {Dir3(-2, -3, -4), Dir3(2, 3, 4), &ten, nullptr, 1, Dir3(-2, -3, -4), Dir3(2, 3, 4),
         "a collmap of ten"},
        {Dir3(-2, -3, -4), Dir3(2, 3, 4), &nine, nullptr, 6, Dir3(), Dir3(), "a collmap of nine is used"},
        {Dir3(-2, -3, -4), Dir3(2, 3, 4), &ten, &none, 0, Dir3(), Dir3(), "an empty list: no shape"},
    };
    for (auto& c : cases)
    {
        TestModel m(c.mins, c.maxs);
        // A null pointer in the table leaves that list unset on the model. The last row sets both,
        // and its empty physics list decides the result, so neither the collmap nor the bounds is
        // used.
        if (c.collmap)
            m.collmap(*c.collmap);
        if (c.physGeoms)
            m.physGeoms(*c.physGeoms);
        gjk_base_t* g = create_gjk_geom(&m.model, 0x3000, false);
        if (!c.type)
        {
            EXPECT_EQ(g, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(g, nullptr) << c.what;
        EXPECT_EQ(g->get_type(), c.type) << c.what;
        // The fallback box carries the base id itself, unlike a single geometry entry, whose shape
        // gets the base id plus one.
        EXPECT_EQ(g->m_geom_id, 0x3000u) << c.what;
        if (c.type == 1)
        {
            expect_near(g->m_aabb_mn_loc, c.lo, 0, c.what);
            expect_near(g->m_aabb_mx_loc, c.hi, 0, c.what);
        }
        else
            EXPECT_EQ(members(g).size(), 9u) << c.what;
        destroy_gjk_geom(g);
    }
    EXPECT_EQ(pooled_count(), 0);
}

TEST_F(GeomBuildTest, BrushModelsGiveOneBrushWithTheIdOrAListNumberedFromIt)
{
    // A model with a single brush gives that brush alone, with no list around it and no offset
    // added to the id.
    gjk_base_t* one = create_brush_model_gjk_geom(1, 0x4000, false);
    ASSERT_NE(one, nullptr);
    ASSERT_EQ(one->get_type(), 2);
    EXPECT_EQ(one->m_geom_id, 0x4000u);
    EXPECT_EQ(one->user_data, brush_of(1, 0));
    EXPECT_EQ(one->stype, kMetal);
    EXPECT_EQ(static_cast<gjk_brush_t*>(one)->nverts, static_cast<int>(brush_of(1, 0)->numverts));

    gjk_base_t* three = create_brush_model_gjk_geom(2, 0x5000, false);
    ASSERT_NE(three, nullptr);
    ASSERT_EQ(three->get_type(), 6);
    EXPECT_EQ(three->m_geom_id, 0x5000u);
    // The list as a whole takes the surface of the model's first brush, while its members keep
    // their own.
    EXPECT_EQ(three->stype, surface_of(brush_of(2, 0)));
    const std::vector<gjk_base_t*> chain = members(three);
    ASSERT_EQ(chain.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        // The chain starts with the last brush; each member has its own brush's -x surface.
        const gjk_base_t* member = chain[static_cast<size_t>(2 - i)];
        EXPECT_EQ(member->m_geom_id, 0x5000u + static_cast<unsigned int>(i) + 1);
        EXPECT_EQ(member->user_data, brush_of(2, i));
        EXPECT_EQ(member->stype, surface_of(brush_of(2, i)));
    }
    // The -x sides differ: glass for one brush, wood for the others.
    std::vector<int> surfaces;
    for (int i = 0; i < 3; ++i)
        surfaces.push_back(surface_of(brush_of(2, i)));
    // Counts are used because the leaf may hold the brushes in another order than they were built
    // in. This also proves that the comparisons above saw two different surfaces.
    EXPECT_EQ(std::count(surfaces.begin(), surfaces.end(), 7), 1);
    EXPECT_EQ(std::count(surfaces.begin(), surfaces.end(), 21), 2);
    destroy_gjk_geom(one);
    destroy_gjk_geom(three);
    EXPECT_EQ(pooled_count(), 0);
}

TEST_F(GeomBuildTest, DynamicEntityShapesAndCounts)
{
    std::vector<PhysGeomInfo> two = {box_entry(0, 0, 0, 1, 1, 1), box_entry(0, 0, 5, 1, 1, 1)};
    std::vector<PhysGeomInfo> coll = {box_entry(0, 0, 0, 1, 1, 1)};
    TestModel withGeoms(Dir3(-1, -1, -1), Dir3(1, 1, 1));
    withGeoms.physGeoms(two);
    // The model bounds differ from the unit box in the collmap, so the bounds check further down
    // shows which of the two the shape was made from.
    TestModel collOnly(Dir3(-3, -2, 0), Dir3(3, 2, 8), 4 << 20);
    collOnly.collmap(coll);

    DynEntityDef models[2] = {};
    models[0].xModel = &collOnly.model;
    models[1].xModel = &withGeoms.model;
    DynEntityDef brushes[2] = {};
    brushes[0].brushModel = 1;
    brushes[1].brushModel = 1;
    // Both brush entities draw model 1, but this one also names model 2 as its physics model,
    // which must win and give the three-brush list.
    brushes[1].physicsBrushModel = 2;
    // The map's lists are replaced by local arrays below, so the old pointers and counts are put
    // back before those arrays go out of scope.
    DynEntityDef* savedLists[2] = {cm.dynEntDefList[0], cm.dynEntDefList[1]};
    const uint16_t savedCounts[2] = {cm.dynEntCount[0], cm.dynEntCount[1]};
    // create_gjk_geom() gets just the definition, yet the expected id contains its index, so the
    // definitions have to be elements of the lists installed here.
    cm.dynEntDefList[DYNENT_DRAW_MODEL] = models;
    cm.dynEntDefList[DYNENT_DRAW_BRUSH] = brushes;
    cm.dynEntCount[DYNENT_COLL_CLIENT_MODEL] = 2;
    cm.dynEntCount[DYNENT_COLL_CLIENT_BRUSH] = 2;

    struct
    {
        const DynEntityDef* def;
        int type;
        unsigned int id;
        int stype;
        int count;
        const char* what;
    } cases[] = {
        {&models[0], 1, phys_geom_id(PHYS_GEOM_ID_DYNENT_MODEL, 0), 4, 1,
         "a model with only a collmap: its bounds box"},
        {&models[1], 6, phys_geom_id(PHYS_GEOM_ID_DYNENT_MODEL, 1), kMetal, 2,
         "a model with physics geometry"},
        {&brushes[0], 1, phys_geom_id(PHYS_GEOM_ID_DYNENT_BRUSH, 0), kMetal, 1,
         "a brush without a physics brush model: its bounds box"},
        {&brushes[1], 6, phys_geom_id(PHYS_GEOM_ID_DYNENT_BRUSH, 1), 21, 3, "the physics brush model"},
    };
    for (const auto& c : cases)
    {
        gjk_base_t* g = create_gjk_geom(c.def, false);
        ASSERT_NE(g, nullptr) << c.what;
        EXPECT_EQ(g->get_type(), c.type) << c.what;
        EXPECT_EQ(g->m_geom_id, c.id) << c.what;
        // For the physics brush model this is 21, the wood on the -x side of its first brush, as
        // for a list built from the brush model directly.
        EXPECT_EQ(g->stype, c.stype) << c.what;
        // The count must agree with what the builder makes: a single shape counts 1, and a list
        // counts its members without itself, so the three-brush model gives 3.
        EXPECT_EQ(get_gjk_geom_count(c.def), c.count) << c.what;
        destroy_gjk_geom(g);
    }
    // The bounds boxes are the model's and the brush model's own.
    gjk_base_t* box = create_gjk_geom(&models[0], false);
    expect_near(box->m_aabb_mn_loc, Dir3(-3, -2, 0), 0, "model bounds min");
    expect_near(box->m_aabb_mx_loc, Dir3(3, 2, 8), 0, "model bounds max");
    destroy_gjk_geom(box);
    box = create_gjk_geom(&brushes[0], false);
    expect_near(box->m_aabb_mn_loc, Dir3(-8, -8, 0), 0, "brush model bounds min");
    expect_near(box->m_aabb_mx_loc, Dir3(8, 8, 4), 0, "brush model bounds max");
    destroy_gjk_geom(box);
    EXPECT_EQ(pooled_count(), 0);

    cm.dynEntDefList[0] = savedLists[0];
    cm.dynEntDefList[1] = savedLists[1];
    cm.dynEntCount[0] = savedCounts[0];
    cm.dynEntCount[1] = savedCounts[1];
}

// Entities whose models come from their animated objects.
class GeomEntityTest : public GeomBuildTest
{
  protected:
    void SetUp() override
    {
        GeomBuildTest::SetUp();
        // The returned string constants are kept so that TearDown can restore the global after a
        // test changes it.
        savedConst_ = StartDObjSystems();
        // The entries are a fixture member because the model and the animated objects keep
        // pointers to them through the whole test.
        entries_ = {box_entry(0, 0, 0, 1, 1, 1), box_entry(0, 0, 5, 1, 1, 1)};
        model_.physGeoms(entries_);
        model_.model.name = "crate";
        model_.model.numBones = 1;
        model_.model.numRootBones = 1;
        // The one-bone tables are fixture members too, so the pointers stored in the model stay
        // valid as long as the model does.
        model_.model.boneNames = names_;
        model_.model.baseMat = base_;
        model_.model.partClassification = classes_;
        model_.model.boneInfo = info_;
        model_.model.collModelSource = -1;
        base_[0] = DObjAnimMat{{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, 2};
        // Refers to model_ by address, so a later change to the model is seen by objects created
        // from this list.
        list_ = {&model_.model, 0, false};
    }
    void TearDown() override
    {
        scr_const = savedConst_;
        Com_InitDObj();
        DObjShutdown();
        GeomBuildTest::TearDown();
    }

    scr_const_t savedConst_{};
    std::vector<PhysGeomInfo> entries_;
    TestModel model_{Dir3(-1, -1, -1), Dir3(1, 1, 1)};
    uint16_t names_[1] = {};
    DObjAnimMat base_[1]{};
    uint8_t classes_[1] = {};
    XBoneInfo info_[1]{};
    DObjModel_s list_{};
};

TEST_F(GeomEntityTest, ClientEntitiesTakeTheirBrushModelOrTheirModel)
{
    constexpr int kNumber = 37;
    // The animated object is registered under the entity's number, which is how the builder finds
    // the model of an entity that does not use its brush model.
    ASSERT_NE(Com_ClientDObjCreate(&list_, 1, nullptr, kNumber, 0), nullptr);
    const unsigned int id = phys_geom_id(PHYS_GEOM_ID_CLIENT_ENTITY, kNumber);
    struct
    {
        // The value 0xFFFFFF marks an entity as a brush model, while another value such as
        // 0x102030 sends the builder to the animated object.
        int solid;
        int eType;
        int type;
        int count;
        const char* what;
    } cases[] = {
        {0xFFFFFF, ET_GENERAL, 2, 1, "a brush model: its one brush with the base id"},
        {0xFFFFFF, ET_VEHICLE, 6, 2, "a vehicle uses its model despite the brush-model solid"},
        {0xFFFFFF, ET_VEHICLE_CORPSE, 6, 2, "so does a vehicle corpse"},
        {0x102030, ET_GENERAL, 6, 2, "not a brush model: its model"},
    };
    for (const auto& c : cases)
    {
        centity_s cent{};
        cent.nextState.number = kNumber;
        cent.nextState.solid = c.solid;
        cent.nextState.eType = c.eType;
        // Set in all cases, so a valid brush index alone must not choose the brush model: solid
        // and eType decide.
        cent.nextState.index.brushmodel = 1;
        gjk_base_t* g = create_gjk_geom(0, &cent, false);
        ASSERT_NE(g, nullptr) << c.what;
        EXPECT_EQ(g->get_type(), c.type) << c.what;
        // The id is the same in all four cases, since a lone brush and a list both carry the base
        // id.
        EXPECT_EQ(g->m_geom_id, id) << c.what;
        EXPECT_EQ(get_gjk_geom_count(0, &cent), c.count) << c.what;
        destroy_gjk_geom(g);
    }
    // An entity whose model falls back to its bounds counts no members.
    centity_s other{};
    other.nextState.number = kNumber + 1;
    // Without a physics list or a collmap the model falls back to its bounds box, so the builder
    // gives a shape although the count is 0. Callers cannot read a count of 0 as having no shape.
    model_.model.physGeoms = nullptr;
    ASSERT_NE(Com_ClientDObjCreate(&list_, 1, nullptr, kNumber + 1, 0), nullptr);
    gjk_base_t* box = create_gjk_geom(0, &other, false);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->get_type(), 1);
    EXPECT_EQ(get_gjk_geom_count(0, &other), 0);
    destroy_gjk_geom(box);
    EXPECT_EQ(pooled_count(), 0);
}

TEST_F(GeomEntityTest, ServerEntitiesTakeTheirBrushModelOrTheirModel)
{
    constexpr int kNumber = 12;
    ASSERT_NE(Com_ServerDObjCreate(&list_, 1, nullptr, kNumber), nullptr);
    // On the server the choice rests on the class name: an entity whose classname equals this
    // constant uses its brush model. The number 77 is arbitrary and just has to match
    // ent.classname.
    scr_const.script_brushmodel = 77;
    gentity_s ent{};
    ent.s.number = kNumber;
    ent.s.index.brushmodel = 2;
    ent.classname = 77;
    gjk_base_t* brushes = create_gjk_geom(&ent, false);
    ASSERT_NE(brushes, nullptr);
    EXPECT_EQ(brushes->get_type(), 6);
    EXPECT_EQ(members(brushes).size(), 3u);
    EXPECT_EQ(brushes->m_geom_id, phys_geom_id(PHYS_GEOM_ID_SERVER_ENTITY, kNumber));

    // The brush model index is still 2, but with another class name it is ignored and the two
    // boxes of the animated object's model are used.
    ent.classname = 78;
    gjk_base_t* model = create_gjk_geom(&ent, false);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->get_type(), 6);
    // The head of the chain is the last of the two entries, index 1, so its id is the base plus 2.
    EXPECT_EQ(members(model)[0]->m_geom_id, phys_geom_id(PHYS_GEOM_ID_SERVER_ENTITY, kNumber) + 2);

    // No animated object: no shape.
    ent.s.number = kNumber + 1;
    // The class name is still 78, so the builder looks for an animated object under number 13,
    // where none was created.
    EXPECT_EQ(create_gjk_geom(&ent, false), nullptr);
    destroy_gjk_geom(brushes);
    destroy_gjk_geom(model);
    EXPECT_EQ(pooled_count(), 0);
}

// The epilog on a body of mass 2 turned by the angle about z.
struct EpilogCase
{
    Dir3 half;       // the shape's half extents
    float angle;     // radians
    Dir3 want_sides; // the box whose moments the body gets
    const char* what;
};

// Checks that the body's inverse inertia is that of a solid box as large as the shape's bounds
// along the world axes, with each side kept to at least 1.
TEST(PhysGeomEpilog, InertiaComesFromTheShapesWorldBoxInTheBodysOrientation)
{
    PhysTestWorld world;
    // The sine and cosine of 45 degrees. Turned by that angle, half extents 2 and 1 both reach 2s
    // + 1s = 3s along world x and y, so the sides are 6s, about 4.24.
    const float s = std::sqrt(0.5f);
    const EpilogCase cases[] = {
        {Dir3(2, 1, 0.5f), 0.0f, Dir3(4, 2, 1), "unturned"},
        {Dir3(2, 1, 0.5f), 0.785398163f, Dir3(6 * s, 6 * s, 1), "45 degrees: the larger world box"},
        {Dir3(2, 1, 0), 0.0f, Dir3(4, 2, 1), "flat: grown to the least side, never refused"},
        {Dir3(0, 0, 0), 0.0f, Dir3(1, 1, 1), "a point: the least box"},
    };
    for (const EpilogCase& c : cases)
    {
        rigid_body* rb = PhysTestWorld::box(2.0f, Dir3(1, 1, 1), Dir3(10, 20, 30), math::Dir3_Zero());
        ASSERT_NE(rb, nullptr);
        const float co = std::cos(c.angle), si = std::sin(c.angle);
        // The rows are the body's axes in the world. Turning about z leaves the third row as the
        // body was created with.
        rb->m_mat.x = Dir3(co, si, 0);
        rb->m_mat.y = Dir3(-si, co, 0);
        // Built by hand on the stack, outside the pools, so it is not destroyed. It stays alive
        // until the body that uses it is gone at the end of the pass.
        gjk_aabb_t shape{};
        shape.m_center_local = math::Dir3_Zero();
        shape.m_dims = c.half;
        PhysObjUserData ud{};
        ud.body = rb;
        ud.m_gjk_geom = &shape;
        ud.cg2rb = PHYS_IDENTITY_MATRIX;
        // Moves the shape one unit along the body's x axis, which makes the order of the two
        // transforms visible: at 45 degrees the world offset is (0.707, 0.707, 0), not (1, 0, 0).
        ud.cg2rb.w = math::Position3(1, 0, 0);
        gjk_geom_epilog(ud);

        // The shape frame in the world is cg2rb followed by the body's matrix.
        expect_near(ud.cg2w.x, rb->m_mat.x, 1e-6f, c.what);
        expect_near(toDir3(ud.cg2w.w), Dir3(10 + co, 20 + si, 30), 1e-5f, c.what);
        Dir3 moments;
        float volume;
        nuge::calc_box_inertia(c.want_sides, &moments, &volume);
        // Rescales the moments from a mass equal to the volume to the body's mass of 2. For sides
        // 4, 2 and 1 the volume is 8, so the factor is 0.25.
        moments = (2.0f / volume) * moments;
        for (unsigned long i = 0; i < 3; ++i)
        {
            // A flat or point shape without the least side would have zero moments, and their
            // inverse would be infinite.
            EXPECT_TRUE(std::isfinite(rb->m_inv_inertia[i])) << c.what;
            // The product of inverse and moment is compared with 1, which makes the tolerance
            // relative and equally strict for small and large moments.
            EXPECT_NEAR(rb->m_inv_inertia[i] * moments[i], 1.0f, 1e-4f) << c.what;
        }
        phys_sys::destroy(rb);
    }
}
} // namespace
