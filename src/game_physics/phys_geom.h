// The game's collision shapes for the rigid-body library (boxes, brushes, terrain partitions, capsules,
// cylinders and lists of them), their pools, and the builders that turn models, brush models and
// entities into shapes.
#pragma once

#include "physics/phys_gjk.h"
#include "physics/phys_math.h"
#include "physics/phys_memory.h"

#include <cstdint>

struct CollisionPartition;
struct DynEntityDef;
struct PhysGeomList;
struct PhysObjUserData;
struct XModel;
struct cbrush_t;
struct centity_s;
struct gentity_s;
struct phys_contact_manifold;

// What a shape's id was made from; the id keys the library's GJK cache, so it never holds an address.
enum PhysGeomIdKind : unsigned
{
    PHYS_GEOM_ID_MODEL = 1,
    PHYS_GEOM_ID_SERVER_ENTITY = 2,
    PHYS_GEOM_ID_CLIENT_ENTITY = 3,
    PHYS_GEOM_ID_DYNENT_MODEL = 4,
    PHYS_GEOM_ID_DYNENT_BRUSH = 5,
    PHYS_GEOM_ID_USER_BODY = 6,
    PHYS_GEOM_ID_WORLD_BRUSH = 7,
    PHYS_GEOM_ID_PARTITION = 8,
    PHYS_GEOM_ID_EFFECT = 9,
    PHYS_GEOM_ID_RAGDOLL = 10,
    PHYS_GEOM_ID_XDOLL = 11,
    PHYS_GEOM_ID_VEHICLE = 12,
};

// A base id: kind in bits 28-31, the source's index in bits 12-27; a list's members add i + 1 in
// bits 0-11.
constexpr unsigned int phys_geom_id(PhysGeomIdKind kind, unsigned int index)
{
    return (static_cast<unsigned int>(kind) << 28) | ((index & 0xFFFFu) << 12);
}

// World brushes and partitions have no members: kind in bits 28-31, index in bits 0-27.
constexpr unsigned int phys_geom_world_id(PhysGeomIdKind kind, unsigned int index)
{
    return (static_cast<unsigned int>(kind) << 28) | (index & 0x0FFFFFFFu);
}

// The kinds of a model's physics geometry entry.
enum PhysicsGeomType
{
    PHYS_GEOM_NONE = 0,
    PHYS_GEOM_BOX = 1,
    PHYS_GEOM_BRUSHMODEL = 2,
    PHYS_GEOM_BRUSH = 3,
    PHYS_GEOM_CYLINDER = 4,
    PHYS_GEOM_CAPSULE = 5,
    PHYS_GEOM_COUNT = 6,
};

// The box corners' signs, always visited in this order: (+,+,+), (+,+,-), (+,-,+), ... (-,-,-); fourth
// lane 0. A constant table, so it is there before any shape exists.
extern const math::Dir3 g_phys_vec3_box_sgn[8];

// Every coordinate is in the shape's own frame; the world bounds are those of the last comp_aabb or
// calc_aabb, the local ones of the last comp_aabb_loc.
struct gjk_base_t : public phys_gjk_geom
{
    mutable math::Dir3 m_aabb_mn; // calc_aabb, a query, keeps what it returns
    mutable math::Dir3 m_aabb_mx;
    math::Dir3 m_aabb_mn_loc;
    math::Dir3 m_aabb_mx_loc;
    unsigned int m_geom_id;  // keys the GJK cache; set by the builder
    gjk_base_t* m_next_geom; // the next member of a gjk_geom_list_t
    bool temp_allocation;    // lives in the broad phase's per-pass scratch heap, never released alone
    int stype;               // surface type 0-31; not read by the shapes
    const void* user_data;   // the cbrush_t a brush shape was built from; not read by the shapes

    virtual void comp_aabb(const math::Mat43&) {}
    virtual void comp_aabb_loc() {}
    virtual int get_type() const { return 0; }
};

struct gjk_aabb_t : public gjk_base_t
{
    math::Dir3 m_center_local;
    math::Dir3 m_dims; // half extents

    math::Dir3 support(const math::Dir3& dir) const override;
    math::Dir3 get_center() const override;
    void get_feature(phys_contact_manifold* manifold) const override;
    void calc_aabb(const math::Mat43& xform, math::Dir3* aabb_min, math::Dir3* aabb_max) const override;
    void comp_aabb(const math::Mat43& xform) override;
    void comp_aabb_loc() override;
    int get_type() const override { return 1; }

    static gjk_aabb_t* create(const math::Dir3& center, const math::Dir3& half_extents, unsigned int id,
                              int surface_type, bool temp);
    static void destroy(gjk_aabb_t* geom);
};

struct gjk_brush_t : public gjk_base_t
{
    int nverts;
    const float (*verts)[3]; // not owned
    const cbrush_t* brush;   // the world brush it stands for, set by the world query only

    math::Dir3 support(const math::Dir3& dir) const override;
    math::Dir3 get_center() const override;
    void get_feature(phys_contact_manifold* manifold) const override;
    void calc_aabb(const math::Mat43& xform, math::Dir3* aabb_min, math::Dir3* aabb_max) const override;
    bool ray_cast(const math::Dir3&, const math::Dir3&, float, float*, math::Dir3*) const override
    {
        return false;
    }
    void comp_aabb(const math::Mat43& xform) override;
    void comp_aabb_loc() override;
    int get_type() const override { return 2; }

    static gjk_brush_t* create(const float (*verts)[3], int nverts, unsigned int id, int surface_type,
                               bool temp);
    static void destroy(gjk_brush_t* geom);
};

// Made only by the world query, in the scratch heap.
struct gjk_partition_t : public gjk_base_t
{
    int ninds;
    const float (*verts)[3]; // the clip map's collision vertices, not owned
    const uint16_t* inds;    // the partition's unique vertex indices into verts, not owned
    const CollisionPartition* partition;

    math::Dir3 support(const math::Dir3& dir) const override;
    math::Dir3 get_center() const override;
    void get_feature(phys_contact_manifold* manifold) const override;
    void calc_aabb(const math::Mat43& xform, math::Dir3* aabb_min, math::Dir3* aabb_max) const override;
    bool ray_cast(const math::Dir3&, const math::Dir3&, float, float*, math::Dir3*) const override
    {
        return false;
    }
    void comp_aabb(const math::Mat43& xform) override;
    void comp_aabb_loc() override;
    int get_type() const override { return 3; }

    static void destroy(gjk_partition_t* geom);
};

// Two centres whose common radius is the library's margin: GJK sees a capsule.
struct gjk_double_sphere_t : public gjk_base_t
{
    math::Dir3 m_list_center[2];
    math::Dir3 m_center;    // the centres' midpoint
    float m_list_radius[2]; // extra radius per sphere, 0 for every shape built
    float m_geom_radius;
    int m_count; // spheres in use, 2 for every shape built

    math::Dir3 support(const math::Dir3& dir) const override;
    math::Dir3 get_center() const override;
    void get_feature(phys_contact_manifold* manifold) const override;
    float get_geom_radius() const override { return m_geom_radius; }
    void set_geom_radius(float radius) override { m_geom_radius = radius; }
    void calc_aabb(const math::Mat43& xform, math::Dir3* aabb_min, math::Dir3* aabb_max) const override;
    void comp_aabb(const math::Mat43& xform) override;
    void comp_aabb_loc() override;
    int get_type() const override { return 4; }

    static gjk_double_sphere_t* create(const math::Dir3& center0, const math::Dir3& center1, float radius,
                                       unsigned int id, int surface_type, bool temp);
    static void destroy(gjk_double_sphere_t* geom);
};

struct gjk_cylinder_t : public gjk_base_t
{
    int direction; // 0-2: the axis of xform's frame that is the cylinder's
    float halfHeight;
    float radius;
    math::Mat43 xform; // the cylinder's frame in the shape frame

    math::Dir3 support(const math::Dir3& dir) const override;
    math::Dir3 get_center() const override;
    void get_feature(phys_contact_manifold* manifold) const override;
    void calc_aabb(const math::Mat43& xform, math::Dir3* aabb_min, math::Dir3* aabb_max) const override;
    void comp_aabb(const math::Mat43& xform) override;
    void comp_aabb_loc() override;
    int get_type() const override { return 5; }

    static gjk_cylinder_t* create(int direction, float half_height, float radius, const math::Mat43& xform,
                                  unsigned int id, int surface_type, bool temp);
    static void destroy(gjk_cylinder_t* geom);
};

// One object's shape made of members chained through m_next_geom; never empty once built.
struct gjk_geom_list_t : public gjk_base_t
{
    gjk_base_t* m_first_geom;

    math::Dir3 support(const math::Dir3& dir) const override;
    math::Dir3 get_center() const override;
    void get_feature(phys_contact_manifold* manifold) const override;
    void calc_aabb(const math::Mat43&, math::Dir3*, math::Dir3*) const override {}
    void comp_aabb(const math::Mat43& xform) override;
    void comp_aabb_loc() override;
    int get_type() const override { return 6; }

    static gjk_geom_list_t* create(unsigned int id, int surface_type, bool temp);
    // Destroys every member, then the list.
    static void destroy(gjk_geom_list_t* geom);
};

// The shapes' pools; slots are carved from the manager bound at start-up and reused once released.
extern phys_free_list<gjk_aabb_t> aabb_pool;
extern phys_free_list<gjk_brush_t> brush_pool;
extern phys_free_list<gjk_partition_t> partition_pool;
extern phys_free_list<gjk_double_sphere_t> double_sphere_pool;
extern phys_free_list<gjk_cylinder_t> cylinder_pool;
extern phys_free_list<gjk_geom_list_t> list_pool;

// The shapes planned per pool.
constexpr int PHYS_GEOM_POOL_COUNT = 512;
// Appends one entry per pool (slot size and alignment, PHYS_GEOM_POOL_COUNT slots); false when the list
// is full.
bool phys_geom_pools_plan(phys_memory_pool_info_list* list);
// Points every pool at the manager, emptied.
void phys_geom_pools_bind(phys_memory_manager_new* pmm);

// Destroys a pooled shape through its class; never given a temporary one.
void destroy_gjk_geom(gjk_base_t* geom);
// Puts the shape at the head of the list's chain.
void link_gjk_geom(gjk_geom_list_t* list, gjk_base_t* geom);
// The model's physGeoms, else its collmap when it holds fewer than 10 entries, else null.
PhysGeomList* xmodel_get_geomlist(const XModel* model);

// Every builder returns null when its memory runs out; a member that cannot be had is left out.
gjk_base_t* create_aabb_gjk_geom(const float* mins, const float* maxs, unsigned int id, int surface_type,
                                 bool temp);
gjk_base_t* create_brush_gjk_geom(const cbrush_t* brush, unsigned int id, int surface_type, bool temp);
gjk_base_t* create_capsule_gjk_geom(const float* center, float radius, float half_length, int axis,
                                    unsigned int id, int surface_type, bool temp);
gjk_base_t* create_cylinder_gjk_geom(const float (*orientation)[3], const float* origin, float radius,
                                     float half_height, unsigned int id, int surface_type, bool temp);
// The shape of an inline brush model: one brush with the id itself, or a list whose members are
// numbered id + i + 1.
gjk_base_t* create_brush_model_gjk_geom(uint16_t handle, unsigned int id, bool temp);
// The collision geometry of a model, its members numbered from baseId.
gjk_base_t* create_gjk_geom(const XModel* model, unsigned int baseId, bool useTemp);
// The collision shape of a client entity (null when it has none).
gjk_base_t* create_gjk_geom(int localClientNum, const centity_s* cent, bool useTemp);
gjk_base_t* create_gjk_geom(gentity_s* ent, bool useTemp);
gjk_base_t* create_gjk_geom(const DynEntityDef* def, bool useTemp);
// How many member shapes the shape made for it has.
int get_gjk_geom_count(const DynEntityDef* def);
int get_gjk_geom_count(int localClientNum, const centity_s* cent);
// The dynamic entity definition's index in its draw type's list of the clip map.
unsigned int phys_geom_dynent_index(const DynEntityDef* def);

// Places the object's shape in the world from its body and sets the body's inertia from the shape's
// world bounds.
void gjk_geom_epilog(PhysObjUserData& userData);
