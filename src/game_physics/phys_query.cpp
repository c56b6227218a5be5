// The environment query of the physics world: for a box and a set of environment flags, the world brushes,
// terrain partitions, sleeping props, client entities and players' user bodies a body may touch, made as
// environment entries and groups in the library's per-pass scratch heap. Entries that wake something when
// touched are indexed for the rest of the pass, so every querier of the pass meets the same one.
#include "game_physics/phys_query.h"

#include "cgame/cg_area_entities.h"
#include "cgame/cg_local.h"
#include "collision/cm_types.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "effects/fx_dynent.h"
#include "effects/fx_dynent.h"
#include "game_physics/phys_colgeom.h"
#include "game_physics/phys_geom.h"
#include "game_physics/phys_object.h"
#include "game_physics/phys_world.h"
#include "physics/phys_broad_phase.h"
#include "physics/physics_system.h"
#include "physics/rigid_body.h"

// These objects hold no data of their own, so one of each serves every pass. The broad phase and
// the environment entries keep their addresses, which is why they are globals and not locals of
// whoever installs them.
standard_query g_standard_query;
dynamic_ent_aa g_dynamic_ent_aa;
destructible_ent_aa g_destructible_ent_aa;

namespace
{
// Never written: environment entries never have their transforms recomputed.
math::Mat43 s_identity = PHYS_IDENTITY_MATRIX;

// Solid, glass, missile clip, item clip, shot clip and the bits 0x4000, 0x8000, 0x800000, 0x2000000.
constexpr int PHYS_QUERY_CONTENTS = 0x0280E491;
// Added to the query mask for wheeled vehicles alone: 0x0280E491 | 0x200 gives 0x0280E691. Other
// bodies are never offered something whose only matching content is this bit.
constexpr int PHYS_QUERY_VEHICLE_CLIP = 0x200;
// Room for the ids of one draw type. The array lives on the stack of query(), so at two bytes an
// id it takes 8 KB there.
constexpr int PHYS_QUERY_MAX_DYNENTS = 4096;
// Client entities taken from one area search, counted before the type filter, so entities that are
// then skipped use up places too.
constexpr int PHYS_QUERY_MAX_CENTITIES = 16;
// A definition flag: the prop counts for ordinary bodies, not only for vehicles.
constexpr int DYNENT_FLAG_ORDINARY_BODIES = 0x2;

// broad_phase_base::m_flags of what the query makes.
constexpr unsigned int ENV_ENTRY_FLAGS = 0x4;
// Replaces the flags a group carries while its members are being linked; NewGroup adds the
// auto-activate bit to it when there is a callback.
constexpr unsigned int ENV_GROUP_FLAGS = 0x8;
constexpr unsigned int ENV_GROUP_MEMBER_FLAGS = 0x100;
constexpr unsigned int BPG_FLAG_IS_GROUP = 0x2;

// What is carved here is never given back piece by piece, even when a later step fails. A carve
// gives null once the heap is full, so each caller tests the result before using it.
phys_memory_heap& Scratch()
{
    return G_BPM->g_collision_memory_buffer;
}

// Reads the five-bit surface type from bits 20 to 24 of the material's flags: 0x00D00000 gives 13.
// An index outside the material table, negative ones included, gives type 0 and never reads the
// table.
int SurfaceTypeOfMaterial(int materialIndex)
{
    if (materialIndex < 0 || static_cast<unsigned int>(materialIndex) >= cm.numMaterials)
        return 0;
    return (cm.materials[materialIndex].surfaceFlags >> 20) & 0x1F;
}

// The list runs through the entry's own next pointer, so linking carves nothing and cannot fail.
// The newest entry comes first, and the results' flags gather the flags of everything linked.
void LinkEntry(broad_phase_environement_query_results* r, broad_phase_info_env* e)
{
    e->m_next_bpi_env = r->m_first_bpi_env;
    r->m_first_bpi_env = e;
    ++r->m_list_bpi_env_count;
    r->m_env_collision_flags |= e->m_env_collision_flags;
}

// The counterpart of LinkEntry for groups, which have their own list and count but add to the same
// combined flags.
void LinkGroup(broad_phase_environement_query_results* r, broad_phase_group_env* g)
{
    g->m_next_bpg_env = r->m_first_bpg_env;
    r->m_first_bpg_env = g;
    ++r->m_list_bpg_env_count;
    r->m_env_collision_flags |= g->m_env_collision_flags;
}

// A fresh single entry: every field filled, its swept box over the body's move this step.
broad_phase_info_env* NewEntry(rigid_body* rb, const math::Mat43* rb_to_world, const math::Mat43* cg_to_world,
                               const math::Mat43* cg_to_rb, gjk_base_t* shape, int surface_type,
                               unsigned int env_flags, void* key, phys_auto_activate_callback* callback)
{
    broad_phase_info_env* e = Scratch().carve<broad_phase_info_env>(1, "broad_phase_info_env");
    if (!e)
        return nullptr;
    // The auto-activate bit, the user data and the callback go together: an entry has all three or
    // none, and IndexEntry relies on that when it uses the user data as the key.
    e->m_flags = callback ? (ENV_ENTRY_FLAGS | BPI_ENV_FLAG_AUTO_ACTIVATE) : ENV_ENTRY_FLAGS;
    e->m_list_bpb_next = nullptr;
    e->m_list_bpb_cluster_next = nullptr;
    e->m_sap_node = nullptr;
    e->m_env_collision_flags = env_flags;
    e->m_rb = rb;
    // The entry keeps these pointers and copies no matrix, so the matrices must live as long as
    // the entry does. Callers pass the static identity, a matrix carved from the same heap, or one
    // held by a longer-lived record.
    e->m_rb_to_world_xform = const_cast<math::Mat43*>(rb_to_world);
    e->m_cg_to_world_xform = const_cast<math::Mat43*>(cg_to_world);
    e->m_cg_to_rb_xform = const_cast<math::Mat43*>(cg_to_rb);
    e->m_gjk_geom = shape;
    e->m_gjk_geom_id = shape->m_geom_id;
    e->m_surface_type = surface_type;
    e->m_client_data = nullptr;
    e->m_user_data = callback ? key : nullptr;
    e->m_auto_activate_callback = callback;
    e->m_next_bpi_env = nullptr;
    e->m_avl_tree_node = {};
    phys_calc_translation_aabb_whace(shape, *cg_to_world, rb->get_col_moved_dist(), &e->m_aabb_min_whace,
                                     &e->m_aabb_max_whace);
    return e;
}

// An indexed entry is entered once it is whole, so a later querier never finds a half-made one.
void IndexEntry(broad_phase_info_env* e)
{
    // Entries without a callback stay out of the index, so each querier that needs one builds its
    // own.
    if (e->m_auto_activate_callback)
        G_BPM->g_broad_phase_info_env_database.add(e->m_user_data, e);
}

// How a group's members move and what their surface types are.
struct GroupPlacement
{
    // The body the members belong to: the shared environment body for still things, or the moving
    // body that stands for an entity.
    rigid_body* rb;
    const math::Mat43* rb_to_world;
    const math::Mat43* cg_to_world;
    const math::Mat43* cg_to_rb;
    // Given to each member; the group's own flags are then the union of its members' flags.
    unsigned int env_flags;
    bool list_surface_type; // every member takes the list's surface type instead of its own
};

// A group of the shape list's members (at most count of them); null when the heap is out or the list
// has no member.
broad_phase_group_env* NewGroup(gjk_base_t* list, int count, const GroupPlacement& at, void* key,
                                phys_auto_activate_callback* callback)
{
    // The member array is carved in one piece for count members before the shapes are walked, so
    // count has to come from the same source as the list. A null list is caught only after both
    // carves, and the space then stays used until the heap is reset.
    broad_phase_group_env* g = Scratch().carve<broad_phase_group_env>(1, "broad_phase_group_env");
    broad_phase_info* members = g ? Scratch().carve<broad_phase_info>(count, "broad_phase_info") : nullptr;
    if (!members || !list)
        return nullptr;
    g->m_list_bpi_head = nullptr;
    g->m_bpi_count = 0;
    g->m_rbvm = nullptr;
    g->m_list_wci = nullptr;
    g->m_sap_node = nullptr;
    g->m_list_bpb_next = nullptr;
    g->m_list_bpb_cluster_next = nullptr;
    g->m_flags = BPG_FLAG_IS_GROUP;
    g->m_env_collision_flags = 0;

    // Type 6 is a list whose members hang from its first-shape pointer. Any other shape is taken
    // as the head of the chain itself.
    gjk_base_t* shape = list->get_type() == 6 ? static_cast<gjk_geom_list_t*>(list)->m_first_geom : list;
    // Stops at whichever ends first, the chain or the carved array. With count 3 and a chain of 5,
    // the last two shapes are left out; with a chain of 2, the third member is never linked or
    // counted.
    for (int i = 0; shape && i < count; shape = shape->m_next_geom, ++i)
    {
        broad_phase_info* m = &members[i];
        m->m_list_bpb_next = nullptr;
        m->m_list_bpb_cluster_next = nullptr;
        m->m_sap_node = nullptr;
        m->m_flags = BPB_FLAG_IS_BPI;
        m->m_rb = at.rb;
        m->m_rb_to_world_xform = const_cast<math::Mat43*>(at.rb_to_world);
        m->m_cg_to_world_xform = const_cast<math::Mat43*>(at.cg_to_world);
        m->m_cg_to_rb_xform = const_cast<math::Mat43*>(at.cg_to_rb);
        m->m_gjk_geom = shape;
        m->m_gjk_geom_id = shape->m_geom_id;
        m->m_surface_type = at.list_surface_type ? list->stype : shape->stype;
        m->m_client_data = nullptr;
        m->m_env_collision_flags = at.env_flags;
        m->set_flag(BPB_FLAG_RECOMPUTE_XFORM, 0);
        bpb_list_remove(m);
        m->set_flag(ENV_GROUP_MEMBER_FLAGS, 1);
        // Members are put in front, so the group's list runs in the reverse of the shapes' order:
        // shapes A, B, C give C, B, A.
        m->m_list_bpb_next = g->m_list_bpi_head;
        g->m_list_bpi_head = m;
        ++g->m_bpi_count;
    }
    if (!g->m_list_bpi_head)
        return nullptr;

    g->m_user_data = callback ? key : nullptr;
    g->m_auto_activate_callback = callback;
    g->m_flags = callback ? (ENV_GROUP_FLAGS | BPG_ENV_FLAG_AUTO_ACTIVATE) : ENV_GROUP_FLAGS;
    g->m_next_bpg_env = nullptr;
    g->m_avl_tree_node = {};

    // The group's box has no starting value, so the first member sets it and the others extend it.
    // Seeding it with zeros instead would stretch every group to the world's origin.
    bool first = true;
    for (broad_phase_info* m = g->m_list_bpi_head; m; m = m->get_next_bpi())
    {
        // The members' boxes are not filled in by the loop above, so this call has to come before
        // they are read for the group's box.
        m->collision_prolog();
        if (first)
        {
            phys_aabb_init_aabb(m->get_aabb_min_whace(), m->get_aabb_max_whace(), &g->m_aabb_min_whace,
                                &g->m_aabb_max_whace);
            g->m_env_collision_flags = m->get_env_collision_flags();
            first = false;
            continue;
        }
        phys_aabb_add_aabb(m->get_aabb_min_whace(), m->get_aabb_max_whace(), &g->m_aabb_min_whace,
                           &g->m_aabb_max_whace);
        g->m_env_collision_flags |= m->get_env_collision_flags();
    }
    // Indexed last, when the box and flags are complete, so a later find gives a finished group.
    // Callers therefore do not index groups themselves, unlike single entries.
    if (callback)
        G_BPM->g_broad_phase_group_env_database.add(key, g);
    return g;
}

// The matrix of a quaternion and an origin, carved from the scratch heap; null when it is out.
math::Mat43* NewPoseMatrix(const float* quat, const float* origin)
{
    math::Mat43* m = Scratch().carve<math::Mat43>(1, "pose matrix");
    if (!m)
        return nullptr;
    float axis[3][3];
    UnitQuatToAxis(quat, axis);
    m->x = math::Dir3(axis[0][0], axis[0][1], axis[0][2]);
    m->y = math::Dir3(axis[1][0], axis[1][1], axis[1][2]);
    m->z = math::Dir3(axis[2][0], axis[2][1], axis[2][2]);
    m->w = math::Position3(origin[0], origin[1], origin[2]);
    return m;
}

// False means that something could not be made and the whole query should stop. The brush must
// point into cm.brushes, because its id is built from its offset in that array.
bool AddWorldBrush(rigid_body* env, const cbrush_t* brush, broad_phase_environement_query_results* r)
{
    // One material, that of the first axial side, stands for the whole brush, whichever side is
    // touched.
    const int stype = SurfaceTypeOfMaterial(brush->axialMaterialNum[0][0]);
    const unsigned int id =
        phys_geom_world_id(PHYS_GEOM_ID_WORLD_BRUSH, static_cast<unsigned int>(brush - cm.brushes));
    gjk_brush_t* shape =
        gjk_brush_t::create(brush->verts, static_cast<int>(brush->numverts), id, stype, true);
    if (!shape)
        return false;
    shape->brush = brush;
    shape->user_data = brush;
    // The brush's points are already in world space, so both world transforms are the identity.
    // Having no key or callback, the entry is made afresh for each query.
    broad_phase_info_env* e =
        NewEntry(env, &s_identity, &s_identity, nullptr, shape, stype, PHYS_ENV_WORLD, nullptr, nullptr);
    if (!e)
        return false;
    LinkEntry(r, e);
    return true;
}

bool AddPartition(rigid_body* env, const CollisionAabbTree* tree, broad_phase_environement_query_results* r)
{
    // A tree whose partition index is out of range is skipped with true, so the query goes on;
    // false is kept for a full heap.
    const int index = tree->u.partitionIndex;
    if (index < 0 || index >= cm.partitionCount)
        return true;
    const CollisionPartition* partition = &cm.partitions[index];
    const int stype = SurfaceTypeOfMaterial(tree->materialIndex);
    gjk_partition_t* shape = Scratch().carve<gjk_partition_t>(1, "gjk_partition_t");
    if (!shape)
        return false;
    shape->m_aabb_mn = shape->m_aabb_mx = math::Dir3_Zero();
    shape->m_aabb_mn_loc = shape->m_aabb_mx_loc = math::Dir3_Zero();
    shape->m_geom_id = phys_geom_world_id(PHYS_GEOM_ID_PARTITION, static_cast<unsigned int>(index));
    shape->m_next_geom = nullptr;
    shape->temp_allocation = true;
    shape->stype = stype;
    shape->user_data = partition;
    // The shape borrows the clip map's index and vertex arrays. With fuind 120 and nuinds 30 it
    // reads indices 120 to 149, so the map must stay loaded while the shape is in use.
    shape->ninds = partition->nuinds;
    shape->inds = cm.uinds + partition->fuind;
    shape->verts = cm.verts;
    shape->partition = partition;
    broad_phase_info_env* e =
        NewEntry(env, &s_identity, &s_identity, nullptr, shape, stype, PHYS_ENV_WORLD, nullptr, nullptr);
    if (!e)
        return false;
    LinkEntry(r, e);
    return true;
}

// True covers both an entry added and a prop that is rightly passed over; false ends the query.
bool AddDynEnt(rigid_body* env, DynEntityDrawType drawType, uint16_t id, unsigned int flags,
               broad_phase_environement_query_results* r)
{
    DynEntityDef* def = &cm.dynEntDefList[drawType][id];
    // A vehicle meets every prop here, while other bodies meet only those whose definition carries
    // the flag.
    if (!(flags & PHYS_ENV_VEHICLE_QUERY) && !(def->flags & DYNENT_FLAG_ORDINARY_BODIES))
        return true;
    const DynEntityClient* client = &cm.dynEntClientList[drawType][DynEnt_GetId(def, drawType)];
    // A prop that already has a physics object is simulated as a body of its own, so offering it
    // here as well would make it collide twice.
    if (client->physObjId)
        return true;
    const int n = get_gjk_geom_count(def);
    if (n <= 0)
        return true;

    // The shape count decides which index is searched, and it must match the choice made below
    // when the prop is built: several shapes live in the group index, a single one in the entry
    // index. The definition's address is the key in both.
    if (n > 1)
    {
        if (broad_phase_group_env* found = G_BPM->g_broad_phase_group_env_database.find(def))
        {
            LinkGroup(r, found);
            return true;
        }
    }
    else if (broad_phase_info_env* found = G_BPM->g_broad_phase_info_env_database.find(def))
    {
        LinkEntry(r, found);
        return true;
    }

    const DynEntityPose* pose = DynEnt_GetClientPose(id, drawType);
    const math::Mat43* at = NewPoseMatrix(pose->pose.quat, pose->pose.origin);
    gjk_base_t* shape = at ? create_gjk_geom(def, true) : nullptr;
    if (!shape)
        return false;
    if (n > 1)
    {
        // The environment body sits at the identity, so the prop's pose serves as both its place
        // in the world and its place relative to the body. Each member keeps its own surface type.
        const GroupPlacement place{env, &s_identity, at, at, PHYS_ENV_DYNENTS, false};
        broad_phase_group_env* g = NewGroup(shape, n, place, def, &g_dynamic_ent_aa);
        if (!g)
            return false;
        LinkGroup(r, g);
        return true;
    }
    gjk_base_t* one = shape->get_type() == 6 ? static_cast<gjk_geom_list_t*>(shape)->m_first_geom : shape;
    if (!one)
        return true;
    broad_phase_info_env* e =
        NewEntry(env, &s_identity, at, at, one, one->stype, PHYS_ENV_DYNENTS, def, &g_dynamic_ent_aa);
    if (!e)
        return false;
    // Comes after the whole entry is built; the next querier in the pass that reaches this prop
    // finds it through the lookup above instead of carving a second pose and shape.
    IndexEntry(e);
    LinkEntry(r, e);
    return true;
}

// The entry belongs to the user body itself, not to the environment body, so contacts see that
// body's motion. Its transforms point into the record, which must outlive the entry. A record
// without a shape or body is passed over.
bool AddUserBody(const PhysObjUserData* record, broad_phase_environement_query_results* r)
{
    gjk_base_t* shape = record->m_gjk_geom;
    rigid_body* body = record->body;
    if (!shape || !body)
        return true;
    broad_phase_info_env* e = NewEntry(body, body->get_col_mat_for_setup(), &record->cg2w, &record->cg2rb,
                                       shape, shape->stype, PHYS_ENV_ENTITIES, nullptr, nullptr);
    if (!e)
        return false;
    LinkEntry(r, e);
    return true;
}

} // namespace

centity_s* Phys_ClientEntityOfNumber(int number)
{
    // Numbers from CG_MAX_ENTITIES up index the client-only array from zero: CG_MAX_ENTITIES + 6
    // gives its entity 6. A negative number fails both range tests and ends as null, as does a
    // client-only number while that array is not allocated.
    if (number >= 0 && number < CG_MAX_ENTITIES)
        return &cg_entitiesArray[0][number];
    const int fake = number - CG_MAX_ENTITIES;
    if (fake >= 0 && fake < CG_MAX_FAKE_ENTITIES && cg_fakeEntitiesArray)
        return &cg_fakeEntitiesArray[0][fake].cent;
    return nullptr;
}

void set_bp_standard_query()
{
    // Writes through G_BPM, so the broad phase must exist before this is called. It stores only
    // the address of the global and hands over no ownership.
    G_BPM->g_broad_phase_terrain_query_callback = &g_standard_query;
}

void create_centity_bpi_for_rigid_body(rigid_body* rb, const centity_s* cent,
                                       const math::Mat43* rb_to_world_xform,
                                       const math::Mat43* cg_to_world_xform,
                                       const math::Mat43* cg_to_rb_xform,
                                       broad_phase_environement_query_results* bpeqr,
                                       unsigned int env_collision_flags)
{
    const int n = get_gjk_geom_count(0, cent);
    if (n <= 0)
        return;
    void* key = const_cast<centity_s*>(cent);
    // Only a destructible met by a vehicle query gets a callback. Without one, what is built below
    // is not indexed, so the next querier builds it again.
    phys_auto_activate_callback* callback =
        cent->destructible && (env_collision_flags & PHYS_ENV_VEHICLE_QUERY) ? &g_destructible_ent_aa
                                                                             : nullptr;

    if (n > 1)
    {
        if (broad_phase_group_env* found = G_BPM->g_broad_phase_group_env_database.find(key))
        {
            LinkGroup(bpeqr, found);
            return;
        }
        gjk_base_t* list = create_gjk_geom(0, cent, true);
        // Here each member takes the surface type of the whole list, where a prop's members keep
        // their own.
        const GroupPlacement place{
            rb, rb_to_world_xform, cg_to_world_xform, cg_to_rb_xform, PHYS_ENV_ENTITIES, true};
        // A failed build leaves the results as they were and is not reported, since this function
        // returns nothing; the query simply goes on without the entity.
        if (broad_phase_group_env* g = list ? NewGroup(list, n, place, key, callback) : nullptr)
            LinkGroup(bpeqr, g);
        return;
    }

    if (broad_phase_info_env* found = G_BPM->g_broad_phase_info_env_database.find(key))
    {
        LinkEntry(bpeqr, found);
        return;
    }
    gjk_base_t* shape = create_gjk_geom(0, cent, true);
    // A list of one member is offered as that member: a list bounds nothing itself.
    if (shape && shape->get_type() == 6)
        shape = static_cast<gjk_geom_list_t*>(shape)->m_first_geom;
    if (!shape)
        return;
    broad_phase_info_env* e = NewEntry(rb, rb_to_world_xform, cg_to_world_xform, cg_to_rb_xform, shape,
                                       shape->stype, PHYS_ENV_ENTITIES, key, callback);
    if (!e)
        return;
    IndexEntry(e);
    LinkEntry(bpeqr, e);
}

void standard_query::query(const math::Dir3& aabb_min_wace, const math::Dir3& aabb_max_wace,
                           unsigned int env_collision_flags, broad_phase_environement_query_results* bpeqr)
{
    // Cleared before anything can return, so the early exits below always leave a valid list, if
    // only an empty or partial one.
    bpeqr->m_first_bpi_env = nullptr;
    bpeqr->m_first_bpg_env = nullptr;
    bpeqr->m_list_bpi_env_count = 0;
    bpeqr->m_list_bpg_env_count = 0;
    bpeqr->m_env_collision_flags = 0;
    rigid_body* env = phys_sys::get_environment_rigid_body();
    const int mask =
        PHYS_QUERY_CONTENTS | ((env_collision_flags & PHYS_ENV_VEHICLE_QUERY) ? PHYS_QUERY_VEHICLE_CLIP : 0);
    const float mins[3] = {aabb_min_wace.v.x, aabb_min_wace.v.y, aabb_min_wace.v.z};
    const float maxs[3] = {aabb_max_wace.v.x, aabb_max_wace.v.y, aabb_max_wace.v.z};

    // What the scratch heap cannot hold is left out, with everything after it: the results stay whole.
    // Without a loaded clip map there is no world to gather.
    if ((env_collision_flags & PHYS_ENV_WORLD) && cm.isInUse)
    {
        // The visitor gathers brushes and terrain trees first, and they become entries only after
        // the epilog. The profile timer therefore covers the search of the map but not the making
        // of shapes.
        static_colgeom_visitor_t visitor;
        visitor.prolog();
        phys_prof_start(phys_proftimer_terrain_query);
        visitor.intersect_box(mins, maxs, mask);
        phys_prof_stop(phys_proftimer_terrain_query);
        visitor.epilog();
        for (int i = 0; i < visitor.nbrushes; ++i)
            if (!AddWorldBrush(env, visitor.brushes[i], bpeqr))
                return;
        for (int i = 0; i < visitor.ntrees; ++i)
            if (!AddPartition(env, visitor.trees[i], bpeqr))
                return;
    }

    // With entity collision switched off, a query gets the world brushes and terrain gathered
    // above and nothing else.
    if (!phys_entityCollision->current.enabled)
        return;

    if (env_collision_flags & PHYS_ENV_DYNENTS)
    {
        // Model props and brush props are kept in separate tables, so the same id can stand for
        // two different props; each draw type is searched and added on its own.
        for (const DynEntityDrawType drawType : {DYNENT_DRAW_MODEL, DYNENT_DRAW_BRUSH})
        {
            uint16_t ids[PHYS_QUERY_MAX_DYNENTS];
            DynEntityAreaParms parms{mins, maxs, -1, ids, PHYS_QUERY_MAX_DYNENTS, 0};
            phys_prof_start(phys_proftimer_dent_query);
            DynEntCl_AreaEntities_r(drawType, 1, &parms);
            phys_prof_stop(phys_proftimer_dent_query);
            // The second test keeps the loop inside ids whatever count the search reports.
            for (int i = 0; i < parms.count && i < PHYS_QUERY_MAX_DYNENTS; ++i)
                if (!AddDynEnt(env, drawType, ids[i], env_collision_flags, bpeqr))
                    return;
        }
    }

    if (env_collision_flags & PHYS_ENV_ENTITIES)
    {
        int list[PHYS_QUERY_MAX_CENTITIES];
        const int count = CG_AreaEntities(mins, maxs, list, PHYS_QUERY_MAX_CENTITIES, mask);
        for (int i = 0; i < count && i < PHYS_QUERY_MAX_CENTITIES; ++i)
        {
            const centity_s* cent = Phys_ClientEntityOfNumber(list[i]);
            // An entity with its own vehicle physics is left out here, as is a number that matches
            // no entity.
            if (!cent || cent->ferroxVeh)
                continue;
            const int eType = cent->nextState.eType;
            // Only movers, vehicles and vehicle corpses go on; other entity types found in the box
            // are ignored. The add reports no failure, so a full heap does not end this loop.
            if (eType == ET_SCRIPTMOVER || eType == ET_VEHICLE || eType == ET_VEHICLE_CORPSE)
                auto_rigid_body::add(cent, bpeqr, env_collision_flags);
        }
    }

    // User bodies are offered to ordinary bodies only. They are added without testing the entity
    // flag or the box, so each usable record is offered wherever it stands.
    if (env_collision_flags & PHYS_ENV_VEHICLE_QUERY)
        return;
    if (!physGlob)
        return;
    for (const PhysObjUserData* record : physGlob->userRigidBodies)
        if (record && !AddUserBody(record, bpeqr))
            return;
}
