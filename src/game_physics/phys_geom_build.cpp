// Making and freeing collision shapes: the pools and the broad phase's scratch heap they come from, the
// builders over boxes, brushes, capsules, cylinders, brush models, models and entities, and the inertia a
// body takes from its shape.
#include "game_physics/phys_geom.h"

#include "anim/dobj.h"
#include "anim/xmodel.h"
#include "anim/xmodel_trace.h"
#include "bgame/bg_public.h"
#include "cgame/cg_local.h"
#include "collision/cm_types.h"
#include "collision/collision.h"
#include "core/com_dobj.h"
#include "effects/fx_dynent.h"
#include "game/g_local.h"
#include "game_physics/phys_object.h"
#include "game_script/scr_const.h"
#include "physics/phys_broad_phase.h"
#include "physics/rigid_body.h"

#include <cassert>
#include <cmath>
#include <cstdint>

// Turns plain measurements, brushes, models and entity records into collision shapes, gives them
// back, and sets a body's inertia from its finished shape. The entity builders pick a base id and
// a geometry source, then hand over to the model, brush-model or box builder, which ends in a
// shape class's create. Each create draws its memory through take_geom, either from the pools here
// or from the scratch heap, and the temp flag stored in the shape later decides whether
// release_geom returns it. The pools are shared by all callers and must be bound to a manager
// before a pooled shape is made. gjk_geom_epilog runs last, once the body and its shape are both
// in the user data.
phys_free_list<gjk_aabb_t> aabb_pool;
phys_free_list<gjk_brush_t> brush_pool;
phys_free_list<gjk_partition_t> partition_pool;
phys_free_list<gjk_double_sphere_t> double_sphere_pool;
phys_free_list<gjk_cylinder_t> cylinder_pool;
phys_free_list<gjk_geom_list_t> list_pool;

namespace
{
// A model's collmap with this many entries or more is not used as its geometry.
constexpr unsigned int COLLMAP_MAX_GEOMS = 10;
// Surface type of a model without collision surfaces (surface flags 0xD00000, metal).
constexpr int SURF_TYPE_DEFAULT_MODEL = 13;
// A model's bounds flat in any axis give way to a cube of this half size.
constexpr float FLAT_MODEL_HALF_SIZE = 5.0f;
// The brush-model value of an entity state's solid.
constexpr int SOLID_BRUSH_MODEL = 0xFFFFFF;
// Client entity numbers per local client in a client entity's id.
constexpr unsigned int CLIENT_ENTITY_ID_STRIDE = 2048;
// The least side of the box whose moments a body gets when its shape's bounds are flat (or not finite):
// the library refuses moments that are not finite and above 0.
constexpr float MIN_INERTIA_BOX_SIDE = 1.0f;

int surface_type_of_flags(int surfaceFlags)
{
    // The mask keeps five bits, so flags above bit 24 and any copied sign bit fall away:
    // 0x02D00000 shifts to 45, and 45 & 31 gives 13.
    return (surfaceFlags >> 20) & 31;
}

// A brush's surface type is its -x side's material's.
int brush_surface_type(const cbrush_t* brush)
{
    return surface_type_of_flags(cm.materials[brush->axialMaterialNum[0][0]].surfaceFlags);
}

// A temporary shape comes from the broad phase's per-pass scratch heap at its type's alignment, a pooled
// one from its pool; null when either has no room.
template <typename T> T* take_geom(phys_free_list<T>& pool, bool temp)
{
    // Only the fields common to all shapes are set here. The id, the surface type, the local
    // bounds and the class's own fields are left to the caller, which must fill them before the
    // shape is used.
    T* geom;
    if (temp)
        geom = G_BPM ? G_BPM->g_collision_memory_buffer.carve<T>(1, "gjk_geom") : nullptr;
    else
        geom = pool.add(1, "gjk_geom");
    if (!geom)
        return nullptr;
    // The links and the world bounds are cleared so that nothing a step computes depends on what a slot
    // held before.
    geom->m_aabb_mn = math::Dir3_Zero();
    geom->m_aabb_mx = math::Dir3_Zero();
    geom->m_next_geom = nullptr;
    geom->user_data = nullptr;
    // Must tell truly where the memory came from, since release_geom and the list's destroy go by
    // this flag alone.
    geom->temp_allocation = temp;
    return geom;
}

// Does nothing for null or for a temporary shape, whose memory belongs to the scratch heap and
// must not enter a pool's chains.
template <typename T> void release_geom(phys_free_list<T>& pool, T* geom)
{
    if (!geom || geom->temp_allocation)
        return;
    pool.remove(geom);
}

// Size and alignment are those of the pool's slot type, not of the bare shape, because slots are
// what the pool takes from its manager.
template <typename T> bool plan_pool(phys_memory_pool_info_list* list)
{
    return list->add(phys_free_list<T>::slot_size(),
                     static_cast<int>(alignof(typename phys_free_list<T>::T_internal)), PHYS_GEOM_POOL_COUNT,
                     true);
}

// Forgets the slots instead of releasing them one by one. A pooled shape made before the bind is
// no longer on the pool's chains, so it must not be used or destroyed afterwards.
template <typename T> void bind_pool(phys_free_list<T>& pool, phys_memory_manager_new* pmm)
{
    pool.m_first_free_slot = nullptr;
    pool.m_first_allocated_slot = nullptr;
    pool.m_allocated_slot_count = 0;
    pool.m_pmm = pmm;
}

// The leaf brush node of an inline model, or null when it holds no brushes.
const cLeafBrushNode_s* brush_model_node(uint16_t handle)
{
    const cmodel_t* model = CM_ClipHandleToModel(handle);
    // As unsigned, a negative index turns into a huge one (-1 becomes 4294967295), so the single
    // comparison below rejects both ends of the range.
    const unsigned int node = static_cast<unsigned int>(model->leaf.leafBrushNode);
    if (!cm.leafbrushNodes || node >= cm.leafbrushNodesCount)
        return nullptr;
    const cLeafBrushNode_s* leafNode = &cm.leafbrushNodes[node];
    // Callers read data.leaf without a test of their own, so a count of zero or less must come
    // back as null.
    return leafNode->leafBrushCount > 0 ? leafNode : nullptr;
}

// The node stores indices into the clip map's brush array. i must lie in 0 to leafBrushCount - 1;
// neither it nor the stored index is checked.
const cbrush_t* node_brush(const cLeafBrushNode_s* node, int i)
{
    return &cm.brushes[node->data.leaf.brushes[i]];
}

// The head of a list that ended with no members cannot answer for it: the list is given back.
gjk_base_t* finish_list(gjk_geom_list_t* list)
{
    if (list->m_first_geom)
        return list;
    // For a temporary list this releases nothing; its memory stays in the scratch heap, and the
    // caller just gets null.
    gjk_geom_list_t::destroy(list);
    return nullptr;
}

// Vehicles and their corpses take the model path whatever their solid says. The client builder and
// the client count both ask here, so that they choose the same source for an entity.
bool is_brush_model_cent(const centity_s* cent)
{
    return cent->nextState.solid == SOLID_BRUSH_MODEL && cent->nextState.eType != ET_VEHICLE &&
           cent->nextState.eType != ET_VEHICLE_CORPSE;
}

// Local client 1 with entity 5 gives index 2048 + 5 = 2053 (0x805) and id 0x30805000. Entity
// numbers must stay below the stride, or two clients' ids would meet.
unsigned int client_entity_id(int localClientNum, const centity_s* cent)
{
    return phys_geom_id(PHYS_GEOM_ID_CLIENT_ENTITY,
                        static_cast<unsigned int>(localClientNum) * CLIENT_ENTITY_ID_STRIDE +
                            static_cast<unsigned int>(cent->nextState.number));
}

// Only the first model of the entity's DObj counts. An entity without a DObj gives null, which the
// model builder turns into no shape.
const XModel* client_entity_model(int localClientNum, const centity_s* cent)
{
    const DObj_s* obj = Com_GetClientDObj(cent->nextState.number, localClientNum);
    return obj ? DObjGetModel(obj, 0) : nullptr;
}

// Decides both the id's kind and the list the index is counted in; the two must agree for an id to
// be unique.
DynEntityDrawType dynent_draw_type(const DynEntityDef* def)
{
    return def->xModel ? DYNENT_DRAW_MODEL : DYNENT_DRAW_BRUSH;
}

// Model and brush definitions are each counted from 0 in their own list, so the kind keeps them
// apart: index 3 gives 0x40003000 for a model and 0x50003000 for a brush.
unsigned int dynent_base_id(const DynEntityDef* def)
{
    return phys_geom_id(dynent_draw_type(def) == DYNENT_DRAW_MODEL ? PHYS_GEOM_ID_DYNENT_MODEL
                                                                   : PHYS_GEOM_ID_DYNENT_BRUSH,
                        phys_geom_dynent_index(def));
}

// The moments of a box of full sides dims and the given mass, as the library wants them.
math::Dir3 box_moments(const math::Dir3& dims, float mass)
{
    math::Dir3 moments;
    float volume;
    nuge::calc_box_inertia(dims, &moments, &volume);
    // Scales the moments from the box's volume to the wanted mass: sides 2, 4 and 6 make a volume
    // of 48, so a mass of 12 scales by 0.25. A side of 0 makes the volume 0 and the result
    // unusable, which the caller must test for.
    return (mass / volume) * moments;
}

// Written as a negated test so that NaN fails along with infinity, zero and negative values.
bool usable_moments(const math::Dir3& m)
{
    for (unsigned long i = 0; i < 3; ++i)
        if (!(std::isfinite(m[i]) && m[i] > 0.0f))
            return false;
    return true;
}
} // namespace

// Per-class create and destroy.

gjk_aabb_t* gjk_aabb_t::create(const math::Dir3& center, const math::Dir3& half_extents, unsigned int id,
                               int surface_type, bool temp)
{
    gjk_aabb_t* geom = take_geom(aabb_pool, temp);
    if (!geom)
        return nullptr;
    geom->m_center_local = center;
    geom->m_dims = half_extents;
    // The local bounds follow from the centre and half extents, so those two are stored first.
    geom->comp_aabb_loc();
    geom->m_geom_id = id;
    geom->stype = surface_type;
    return geom;
}

void gjk_aabb_t::destroy(gjk_aabb_t* geom)
{
    release_geom(aabb_pool, geom);
}

// Keeps the pointer to the vertices and copies nothing: the array must outlive the shape.
gjk_brush_t* gjk_brush_t::create(const float (*verts)[3], int nverts, unsigned int id, int surface_type,
                                 bool temp)
{
    gjk_brush_t* geom = take_geom(brush_pool, temp);
    if (!geom)
        return nullptr;
    // Cleared because a reused slot may hold an old pointer; builders here record their source
    // brush in user_data instead.
    geom->brush = nullptr;
    geom->verts = verts;
    geom->nverts = nverts;
    geom->comp_aabb_loc();
    geom->m_geom_id = id;
    geom->stype = surface_type;
    return geom;
}

void gjk_brush_t::destroy(gjk_brush_t* geom)
{
    release_geom(brush_pool, geom);
}

void gjk_partition_t::destroy(gjk_partition_t* geom)
{
    release_geom(partition_pool, geom);
}

// The radius goes into m_geom_radius alone. The per-sphere radii stay 0, as they are extra to it.
// Equal centres are allowed and describe a plain sphere.
gjk_double_sphere_t* gjk_double_sphere_t::create(const math::Dir3& center0, const math::Dir3& center1,
                                                 float radius, unsigned int id, int surface_type, bool temp)
{
    gjk_double_sphere_t* geom = take_geom(double_sphere_pool, temp);
    if (!geom)
        return nullptr;
    geom->m_center = 0.5f * (center0 + center1);
    geom->m_count = 2;
    geom->m_list_center[0] = center0;
    geom->m_list_center[1] = center1;
    geom->m_list_radius[0] = 0.0f;
    geom->m_list_radius[1] = 0.0f;
    geom->m_geom_radius = radius;
    geom->comp_aabb_loc();
    geom->m_geom_id = id;
    geom->stype = surface_type;
    return geom;
}

void gjk_double_sphere_t::destroy(gjk_double_sphere_t* geom)
{
    release_geom(double_sphere_pool, geom);
}

gjk_cylinder_t* gjk_cylinder_t::create(int direction, float half_height, float radius,
                                       const math::Mat43& xform, unsigned int id, int surface_type, bool temp)
{
    // Direction picks one of the three axes of xform; the check is gone when NDEBUG is defined, so
    // callers must keep to the range.
    assert(direction >= 0 && direction < 3);
    gjk_cylinder_t* geom = take_geom(cylinder_pool, temp);
    if (!geom)
        return nullptr;
    geom->direction = direction;
    geom->halfHeight = half_height;
    geom->radius = radius;
    geom->xform = xform;
    geom->comp_aabb_loc();
    geom->m_geom_id = id;
    geom->stype = surface_type;
    return geom;
}

void gjk_cylinder_t::destroy(gjk_cylinder_t* geom)
{
    release_geom(cylinder_pool, geom);
}

// Starts empty and, unlike the other creates, computes no local bounds, since there are no members
// to take them from. They are first set when comp_aabb_loc is called after linking.
gjk_geom_list_t* gjk_geom_list_t::create(unsigned int id, int surface_type, bool temp)
{
    gjk_geom_list_t* geom = take_geom(list_pool, temp);
    if (!geom)
        return nullptr;
    geom->m_first_geom = nullptr;
    geom->m_geom_id = id;
    geom->stype = surface_type;
    return geom;
}

// A temporary list (and its temporary members) goes with the scratch heap: releasing it into the pool
// would put foreign memory on the pool's chains.
void gjk_geom_list_t::destroy(gjk_geom_list_t* geom)
{
    if (!geom || geom->temp_allocation)
        return;
    gjk_base_t* member = geom->m_first_geom;
    while (member)
    {
        // Read before the member is destroyed, because its slot goes back to the pool and the link
        // in it can no longer be relied on.
        gjk_base_t* next = member->m_next_geom;
        destroy_gjk_geom(member);
        member = next;
    }
    list_pool.remove(geom);
}

// Stops at the first pool that does not fit; entries added before it stay in the list. A shape
// class with a new pool needs a line here and one in phys_geom_pools_bind.
bool phys_geom_pools_plan(phys_memory_pool_info_list* list)
{
    return plan_pool<gjk_aabb_t>(list) && plan_pool<gjk_brush_t>(list) && plan_pool<gjk_partition_t>(list) &&
           plan_pool<gjk_double_sphere_t>(list) && plan_pool<gjk_cylinder_t>(list) &&
           plan_pool<gjk_geom_list_t>(list);
}

void phys_geom_pools_bind(phys_memory_manager_new* pmm)
{
    bind_pool(aabb_pool, pmm);
    bind_pool(brush_pool, pmm);
    bind_pool(partition_pool, pmm);
    bind_pool(double_sphere_pool, pmm);
    bind_pool(cylinder_pool, pmm);
    bind_pool(list_pool, pmm);
}

// Each class has its own pool, so the numbers from get_type must match the casts below: a wrong
// match would put a slot on another pool's chains. A list comes back here for every member. Null
// and type 0 are ignored.
void destroy_gjk_geom(gjk_base_t* geom)
{
    if (!geom)
        return;
    switch (geom->get_type())
    {
    case 1:
        gjk_aabb_t::destroy(static_cast<gjk_aabb_t*>(geom));
        break;
    case 2:
        gjk_brush_t::destroy(static_cast<gjk_brush_t*>(geom));
        break;
    case 3:
        gjk_partition_t::destroy(static_cast<gjk_partition_t*>(geom));
        break;
    case 4:
        gjk_double_sphere_t::destroy(static_cast<gjk_double_sphere_t*>(geom));
        break;
    case 5:
        gjk_cylinder_t::destroy(static_cast<gjk_cylinder_t*>(geom));
        break;
    case 6:
        gjk_geom_list_t::destroy(static_cast<gjk_geom_list_t*>(geom));
        break;
    default:
        break;
    }
}

// The chain ends up in reverse order of linking: members 0, 1, 2 are walked as 2, 1, 0. A shape
// has one link field, so it can belong to only one list at a time.
void link_gjk_geom(gjk_geom_list_t* list, gjk_base_t* geom)
{
    geom->m_next_geom = list->m_first_geom;
    list->m_first_geom = geom;
}

// physGeoms wins even when its count is 0, in which case the model builder makes no shape instead
// of trying the collmap or the bounds. A collmap of 9 entries is used, one of 10 is not.
PhysGeomList* xmodel_get_geomlist(const XModel* model)
{
    if (model->physGeoms)
        return model->physGeoms;
    if (model->collmap && model->collmap->count < COLLMAP_MAX_GEOMS)
        return model->collmap;
    return nullptr;
}

// Builders over plain data.

gjk_base_t* create_aabb_gjk_geom(const float* mins, const float* maxs, unsigned int id, int surface_type,
                                 bool temp)
{
    // Turns corners into centre and half extents: -2 and 6 on an axis give centre 2 and half
    // extent 4.
    const math::Dir3 center(0.5f * (mins[0] + maxs[0]), 0.5f * (mins[1] + maxs[1]),
                            0.5f * (mins[2] + maxs[2]));
    const math::Dir3 half(0.5f * (maxs[0] - mins[0]), 0.5f * (maxs[1] - mins[1]), 0.5f * (maxs[2] - mins[2]));
    return gjk_aabb_t::create(center, half, id, surface_type, temp);
}

// The shape borrows the brush's vertices and keeps its address in user_data, so the brush must
// outlive it.
gjk_base_t* create_brush_gjk_geom(const cbrush_t* brush, unsigned int id, int surface_type, bool temp)
{
    gjk_brush_t* geom =
        gjk_brush_t::create(brush->verts, static_cast<int>(brush->numverts), id, surface_type, temp);
    if (!geom)
        return nullptr;
    geom->user_data = brush;
    return geom;
}

// half_length runs from the middle to each sphere's centre and leaves out the round ends: radius 4
// and half length 10 make a capsule 28 long. A half length of 0 gives a sphere.
gjk_base_t* create_capsule_gjk_geom(const float* center, float radius, float half_length, int axis,
                                    unsigned int id, int surface_type, bool temp)
{
    assert(axis >= 0 && axis < 3);
    math::Dir3 c0(center[0], center[1], center[2]);
    math::Dir3 c1 = c0;
    c0[static_cast<unsigned long>(axis)] -= half_length;
    c1[static_cast<unsigned long>(axis)] += half_length;
    return gjk_double_sphere_t::create(c0, c1, radius, id, surface_type, temp);
}

gjk_base_t* create_cylinder_gjk_geom(const float (*orientation)[3], const float* origin, float radius,
                                     float half_height, unsigned int id, int surface_type, bool temp)
{
    math::Mat43 xform;
    xform.x = math::Dir3(orientation[0][0], orientation[0][1], orientation[0][2]);
    xform.y = math::Dir3(orientation[1][0], orientation[1][1], orientation[1][2]);
    xform.z = math::Dir3(orientation[2][0], orientation[2][1], orientation[2][2]);
    xform.w = math::Position3(origin[0], origin[1], origin[2]);
    // Direction 0 makes the cylinder run along xform.x, which is the first row of the orientation;
    // half_height is measured along that row.
    return gjk_cylinder_t::create(0, half_height, radius, xform, id, surface_type, temp);
}

// A single brush is returned bare, without a list around it. In a list, three brushes with id
// 0x30805000 are numbered 0x30805001 to 0x30805003, and the list keeps the base id. The list's
// surface type is that of the first brush, while each member has its own.
gjk_base_t* create_brush_model_gjk_geom(uint16_t handle, unsigned int id, bool temp)
{
    // Not valid data: a brush model always has a brush.
    const cLeafBrushNode_s* node = brush_model_node(handle);
    if (!node)
        return nullptr;
    const int count = node->leafBrushCount;
    if (count == 1)
    {
        const cbrush_t* brush = node_brush(node, 0);
        return create_brush_gjk_geom(brush, id, brush_surface_type(brush), temp);
    }
    gjk_geom_list_t* list = gjk_geom_list_t::create(id, brush_surface_type(node_brush(node, 0)), temp);
    if (!list)
        return nullptr;
    for (int i = 0; i < count; ++i)
    {
        const cbrush_t* brush = node_brush(node, i);
        // i + 1 has to fit in the id's low 12 bits, as a larger number would carry into the
        // source's index.
        gjk_base_t* member = create_brush_gjk_geom(brush, id + static_cast<unsigned int>(i) + 1,
                                                   brush_surface_type(brush), temp);
        // A brush that got no memory leaves a gap in the numbers; the ids of the others do not
        // shift.
        if (member)
            link_gjk_geom(list, member);
    }
    return finish_list(list);
}

// Builders over game records.

gjk_base_t* create_gjk_geom(const XModel* model, unsigned int baseId, bool useTemp)
{
    // Entity builders pass on a null model when there is no DObj, so null is an ordinary input
    // here.
    if (!model)
        return nullptr;
    const int stype = model->numCollSurfs > 0 && model->collSurfs
                          ? surface_type_of_flags(model->collSurfs[0].surfFlags)
                          : SURF_TYPE_DEFAULT_MODEL;
    const PhysGeomList* geomList = xmodel_get_geomlist(model);
    if (!geomList)
    {
        float mins[3];
        float maxs[3];
        XModelGetBounds(model, mins, maxs);
        // One flat axis replaces the whole box, not just that axis: bounds of (0,0,0) to (8,8,0)
        // become (-5,-5,-5) to (5,5,5), centred on the model's origin. Without this the box would
        // have no thickness.
        if (mins[0] == maxs[0] || mins[1] == maxs[1] || mins[2] == maxs[2])
        {
            for (int i = 0; i < 3; ++i)
            {
                mins[i] = -FLAT_MODEL_HALF_SIZE;
                maxs[i] = FLAT_MODEL_HALF_SIZE;
            }
        }
        // The bounds box is the whole shape and has no members, so it takes the base id itself.
        return create_aabb_gjk_geom(mins, maxs, baseId, stype, useTemp);
    }
    const unsigned int n = geomList->count;
    if (n == 0)
        return nullptr;
    gjk_geom_list_t* list = nullptr;
    if (n > 1)
    {
        // Made before its members so that a failure here leaves nothing to give back.
        list = gjk_geom_list_t::create(baseId, stype, useTemp);
        if (!list)
            return nullptr;
    }
    gjk_base_t* single = nullptr;
    for (unsigned int i = 0; i < n; ++i)
    {
        const PhysGeomInfo& entry = geomList->geoms[i];
        // A lone entry is numbered baseId + 1 too, unlike a lone brush of a brush model, which
        // keeps the base id.
        const unsigned int id = baseId + i + 1;
        gjk_base_t* geom;
        // An entry's brush takes precedence over its type. Entries with neither a brush nor the
        // box type are built as cylinders, with halfLengths[0] as half the height and
        // halfLengths[1] as the radius.
        if (entry.brush)
            geom = create_brush_gjk_geom(&entry.brush->brush, id, stype, useTemp);
        else if (entry.type == PHYS_GEOM_BOX)
        {
            // The orientation is not used: the box is axis-aligned in the model frame.
            float mins[3];
            float maxs[3];
            for (int k = 0; k < 3; ++k)
            {
                mins[k] = entry.offset[k] - entry.halfLengths[k];
                maxs[k] = entry.offset[k] + entry.halfLengths[k];
            }
            geom = create_aabb_gjk_geom(mins, maxs, id, stype, useTemp);
        }
        else
            geom = create_cylinder_gjk_geom(entry.orientation, entry.offset, entry.halfLengths[1],
                                            entry.halfLengths[0], id, stype, useTemp);
        // With one entry a failed build is returned as null; with several, the failed one is
        // skipped, and finish_list returns null only when none was linked.
        if (!list)
            single = geom;
        else if (geom)
            link_gjk_geom(list, geom);
    }
    return list ? finish_list(list) : single;
}

// The brush-model index is read only once is_brush_model_cent has accepted the entity; otherwise
// the shape comes from its first model.
gjk_base_t* create_gjk_geom(int localClientNum, const centity_s* cent, bool useTemp)
{
    const unsigned int baseId = client_entity_id(localClientNum, cent);
    if (is_brush_model_cent(cent))
        return create_brush_model_gjk_geom(static_cast<uint16_t>(cent->nextState.index.brushmodel), baseId,
                                           useTemp);
    return create_gjk_geom(client_entity_model(localClientNum, cent), baseId, useTemp);
}

// The server goes by class name where the client goes by the solid value. Every other entity needs
// a server DObj, and without one it gets no shape.
gjk_base_t* create_gjk_geom(gentity_s* ent, bool useTemp)
{
    const unsigned int baseId =
        phys_geom_id(PHYS_GEOM_ID_SERVER_ENTITY, static_cast<unsigned int>(ent->s.number));
    if (ent->classname == scr_const.script_brushmodel)
        return create_brush_model_gjk_geom(static_cast<uint16_t>(ent->s.index.brushmodel), baseId, useTemp);
    const DObj_s* obj = Com_GetServerDObj(ent->s.number);
    return create_gjk_geom(obj ? DObjGetModel(obj, 0) : nullptr, baseId, useTemp);
}

// Sources are tried in a fixed order: the model's physGeoms, then the brush model (a handle of 0
// means none), then a box around the local bounds. get_gjk_geom_count follows the same order and
// must change with it.
gjk_base_t* create_gjk_geom(const DynEntityDef* def, bool useTemp)
{
    const unsigned int baseId = dynent_base_id(def);
    // A model that has only a collmap does not count here.
    if (def->xModel && def->xModel->physGeoms)
        return create_gjk_geom(def->xModel, baseId, useTemp);
    if (def->physicsBrushModel)
        return create_brush_model_gjk_geom(def->physicsBrushModel, baseId, useTemp);
    float mins[3];
    float maxs[3];
    DynEnt_GetLocalBounds(def, mins, maxs);
    return create_aabb_gjk_geom(mins, maxs, baseId, DynEnt_GetSurfaceType(def), useTemp);
}

// Counts from the records without building anything. It can exceed what was built, since members
// that got no memory are left out.
int get_gjk_geom_count(const DynEntityDef* def)
{
    if (def->xModel && def->xModel->physGeoms)
        return static_cast<int>(def->xModel->physGeoms->count);
    if (def->physicsBrushModel)
    {
        const cLeafBrushNode_s* node = brush_model_node(def->physicsBrushModel);
        return node ? node->leafBrushCount : 0;
    }
    // Neither physGeoms nor a brush model: the builder makes a single bounds box.
    return 1;
}

// Makes the same choice between brush model and model as the client builder, so the two must
// change together. No DObj means no model and a count of 0.
int get_gjk_geom_count(int localClientNum, const centity_s* cent)
{
    if (is_brush_model_cent(cent))
    {
        const cLeafBrushNode_s* node =
            brush_model_node(static_cast<uint16_t>(cent->nextState.index.brushmodel));
        return node ? node->leafBrushCount : 0;
    }
    const XModel* model = client_entity_model(localClientNum, cent);
    const PhysGeomList* geomList = model ? xmodel_get_geomlist(model) : nullptr;
    return geomList ? static_cast<int>(geomList->count) : 0;
}

// Works the index out from the address: a definition three records past the list's start gives 3.
// It must therefore point into the clip map's own list; a copy held elsewhere has no meaningful
// index, and only the assert notices.
unsigned int phys_geom_dynent_index(const DynEntityDef* def)
{
    const DynEntityDrawType drawType = dynent_draw_type(def);
    const uintptr_t first = reinterpret_cast<uintptr_t>(cm.dynEntDefList[drawType]);
    const uintptr_t at = reinterpret_cast<uintptr_t>(def);
    assert(first && at >= first && (at - first) / sizeof(DynEntityDef) < cm.dynEntCount[drawType]);
    return static_cast<unsigned int>((at - first) / sizeof(DynEntityDef));
}

void gjk_geom_epilog(PhysObjUserData& userData)
{
    rigid_body* body = userData.body;
    gjk_base_t* geom = userData.m_gjk_geom;
    const math::Mat43& cg2rb = userData.cg2rb;
    const math::Mat43& rb2w = body->m_mat;
    // Joins the shape's placement in the body with the body's placement in the world, row by row,
    // so that cg2w takes shape coordinates straight to the world.
    userData.cg2w.x = cg2rb.x * rb2w;
    userData.cg2w.y = cg2rb.y * rb2w;
    userData.cg2w.z = cg2rb.z * rb2w;
    userData.cg2w.w = cg2rb.w * rb2w;
    // Lists reach this point without local bounds, so these are computed now; the world bounds
    // read below come from the comp_aabb call after it.
    geom->comp_aabb_loc();
    geom->comp_aabb(userData.cg2w);
    // An inverse mass of 0 gives infinity here. The moments are then not finite, and the branch
    // below puts mass 1 in its place.
    const float mass = 1.0f / body->m_inv_mass;
    // These are the sides of the world-aligned bounds, so the inertia depends on how the body is
    // turned at the time of the call.
    const math::Dir3 dims = geom->m_aabb_mx - geom->m_aabb_mn;
    math::Dir3 moments = box_moments(dims, mass);
    if (!usable_moments(moments))
    {
        // A flat shape or an unusable mass would abort the library: the body turns as the box grown to
        // the least side on every axis does, of mass 1 when its own is unusable.
        math::Dir3 grown = dims;
        // The negated comparison also replaces a NaN side. Sides of 40, 40 and 0 become 40, 40 and
        // 1.
        for (unsigned long i = 0; i < 3; ++i)
            if (!(grown[i] >= MIN_INERTIA_BOX_SIDE))
                grown[i] = MIN_INERTIA_BOX_SIDE;
        moments = box_moments(grown, std::isfinite(mass) && mass > 0.0f ? mass : 1.0f);
    }
    body->set_inertia(moments);
}
