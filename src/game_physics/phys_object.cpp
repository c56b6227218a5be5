// Physics objects: records by handle, creation (shared by id) and destruction, their broad-phase entries,
// poses, velocities, pushes, bullet impacts and presets.
#include "game_physics/phys_object.h"

#include "core/call_trace.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/kx_glue.h"
#include "core/q_angles.h"
#include "core/surface_types.h"
#include "database/xasset.h"
#include "game_physics/phys_geom.h"
#include "game_physics/phys_impact.h"
#include "game_physics/phys_world.h"
#include "physics/phys_broad_phase.h"
#include "physics/phys_sweep_and_prune.h"
#include "physics/physics_system.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

// Keeps the game's physics objects, each a record tying together a library body, a collision shape
// and a broad-phase entry, all reached through an integer handle. Creation starts from a preset or
// a saved state, places the body's origin at the centre of the shape's bounds, and then hands the
// shape to the broad phase. The setters, getters and pushes look the record up by handle and
// convert between the caller's shape position and that centre where the two differ. Destruction
// counts references, and the last one takes the parts down in the reverse of their dependence. A
// record's slot stays with it for life while its generation changes, which is how a stale handle
// is told from a current one.
PhysGlob* physGlob;

namespace
{
// The handle table: the n-th record ever carved has slot n for the rest of the program, since records
// are never given back to the arena.
PhysObjUserData* s_slots[PHYS_OBJ_HANDLE_SLOTS];
// Slots handed out so far. It grows only when a record comes from fresh memory rather than the
// free list, and Phys_GetUserData uses it as the bound of valid slots.
int s_slotCount;

// A compound shape keeps at most this many members, one broad-phase entry each.
constexpr int PHYS_MAX_BPI_PER_OBJECT = 16;
// Every game physics object's surface in the broad phase's material table.
constexpr int PHYS_OBJECT_SURFACE_TYPE = 31;
// What an object's entries collide with: the world, client-entity and user bodies, props.
constexpr unsigned int PHYS_OBJECT_ENV_COLLISION_FLAGS = 7;
constexpr unsigned int BPI_FLAG_GROUP_MEMBER = 0x100;
constexpr unsigned int BPG_FLAG_OBJECT_GROUP = 0x2;
// The one shape type that is cast to gjk_geom_list_t and walked member by member; every other type
// counts as a single shape.
constexpr int GJK_TYPE_LIST = 6;
constexpr int SURF_TYPE_FOLIAGE = 8;
// Forces and torques of the game's units reach the library scaled by this.
constexpr float PHYS_FORCE_SCALE = 0.001f;

math::Dir3 Dir3Of(const float* v)
{
    return math::Dir3(v[0], v[1], v[2]);
}

void CopyOut(const math::Dir3& d, float* out)
{
    out[0] = d[0];
    out[1] = d[1];
    out[2] = d[2];
}

// c.x * x + c.y * y + c.z * z of the matrix's axes.
math::Dir3 RotateByAxes(const math::Dir3& c, const math::Mat43& m)
{
    return (c[0] * m.x + c[1] * m.y) + c[2] * m.z;
}

// The centre of the shape's local bounds, the body frame's origin in the shape frame.
math::Dir3 ShapeCentre(const PhysObjUserData& record)
{
    return -toDir3(record.cg2rb.w);
}

// Bounds from (0, 0, 0) to (10, 4, 2) have their centre at (5, 2, 1), so cg2rb becomes a pure
// shift of (-5, -2, -1). ShapeCentre negates that shift to get the centre back, so cg2rb must keep
// an identity rotation here.
void SetCg2rbFromShape(PhysObjUserData& record, gjk_base_t* geom)
{
    geom->comp_aabb_loc();
    const math::Dir3 c = 0.5f * (geom->m_aabb_mn_loc + geom->m_aabb_mx_loc);
    record.cg2rb = PHYS_IDENTITY_MATRIX;
    record.cg2rb.w = -c;
}

// A compound shape keeps its first members; the others are destroyed, so that every member the object
// keeps has a broad-phase entry.
void TrimShapeList(gjk_base_t* geom)
{
    if (!geom || geom->get_type() != GJK_TYPE_LIST)
        return;
    gjk_geom_list_t* list = static_cast<gjk_geom_list_t*>(geom);
    gjk_base_t* last = list->m_first_geom;
    // The count starts at 1 because last already stands on the first member. The loop therefore
    // ends on the 16th member, or on null when the list is shorter.
    for (int i = 1; last && i < PHYS_MAX_BPI_PER_OBJECT; ++i)
        last = last->m_next_geom;
    if (!last || !last->m_next_geom)
        return;
    int dropped = 0;
    for (gjk_base_t* member = last->m_next_geom; member;)
    {
        // The next member is read before this one is destroyed, and the link is cleared so that
        // the member is handed over on its own.
        gjk_base_t* next = member->m_next_geom;
        member->m_next_geom = nullptr;
        destroy_gjk_geom(member);
        member = next;
        ++dropped;
    }
    // The kept part of the list must end here, or it would still lead to the destroyed members.
    last->m_next_geom = nullptr;
    Com_PrintWarning(20, "Physics object shape keeps its first %d members; %d more destroyed\n",
                     PHYS_MAX_BPI_PER_OBJECT, dropped);
}

// The entry holds pointers to the body's matrix and to the record's own cg2w and cg2rb, not copies
// of them. It follows the body without being updated, but it must be destroyed before either the
// body or the record goes.
broad_phase_info* MakeEntry(PhysObjUserData& record, gjk_base_t* member)
{
    broad_phase_info* bpi = create_broad_phase_info();
    if (!bpi)
        return nullptr;
    bpi->m_rb = record.body;
    bpi->m_rb_to_world_xform = &record.body->m_mat;
    bpi->m_cg_to_world_xform = &record.cg2w;
    bpi->m_cg_to_rb_xform = &record.cg2rb;
    bpi->m_gjk_geom = member;
    bpi->m_gjk_geom_id = member->m_geom_id;
    bpi->m_flags |= BPB_FLAG_RECOMPUTE_XFORM;
    bpi->m_surface_type = PHYS_OBJECT_SURFACE_TYPE;
    bpi->m_client_data = nullptr;
    bpi->m_env_collision_flags = PHYS_OBJECT_ENV_COLLISION_FLAGS;
    return bpi;
}

// One entry for a simple shape, a group of one entry per member for a compound one. An entry the broad
// phase cannot give leaves the object without it (it then touches nothing), with a warning.
void CreateBroadPhaseEntry(PhysObjUserData& record)
{
    // The null set next stands for having no entry. Both failure paths leave it that way, and
    // DestroyBroadPhaseEntry accepts it.
    gjk_base_t* geom = record.m_gjk_geom;
    record.m_bpb = nullptr;
    if (geom->get_type() != GJK_TYPE_LIST)
    {
        record.m_bpb = MakeEntry(record, geom);
    }
    else
    {
        // TrimShapeList has already cut the shape to this many members, so the bound in the loop
        // drops none of them.
        broad_phase_info* entries[PHYS_MAX_BPI_PER_OBJECT];
        int count = 0;
        bool short_of_entries = false;
        for (gjk_base_t* member = static_cast<gjk_geom_list_t*>(geom)->m_first_geom;
             member && count < PHYS_MAX_BPI_PER_OBJECT; member = member->m_next_geom)
        {
            broad_phase_info* bpi = MakeEntry(record, member);
            if (!bpi)
            {
                short_of_entries = true;
                break;
            }
            entries[count++] = bpi;
        }
        // A compound shape is entered whole or not at all: one missing entry means no group is
        // made, and the entries already made are given back below.
        broad_phase_group* group = short_of_entries ? nullptr : create_broad_phase_group();
        if (!group)
        {
            for (int i = 0; i < count; ++i)
                destroy_broad_phase_info(entries[i]);
        }
        else
        {
            group->m_flags = BPG_FLAG_OBJECT_GROUP;
            group->m_env_collision_flags = 0;
            group->m_rbvm = nullptr;
            group->m_list_wci = nullptr;
            group->m_list_bpi_head = nullptr;
            group->m_bpi_count = count;
            group->m_sap_node = nullptr;
            group->m_list_bpb_cluster_next = nullptr;
            for (int i = 0; i < count; ++i)
            {
                // The entry leaves the list it is on before its m_list_bpb_next is overwritten to
                // chain it into the group. Each one is pushed at the head, so the group lists the
                // members in reverse order.
                bpb_list_remove(entries[i]);
                entries[i]->m_flags |= BPI_FLAG_GROUP_MEMBER;
                entries[i]->m_list_bpb_next = group->m_list_bpi_head;
                group->m_list_bpi_head = entries[i];
            }
            record.m_bpb = group;
        }
    }
    if (!record.m_bpb)
    {
        Com_PrintWarning(20, "Physics object has no broad phase entry: the broad phase is full\n");
        return;
    }
    // Only the top node is added: the single entry, or the group standing for all its members.
    aasap_add_node(record.m_bpb);
}

// The node leaves the sweep before its memory is given back. A group's member entries are
// destroyed through its list head, which has to be read before the group itself goes.
void DestroyBroadPhaseEntry(PhysObjUserData& record)
{
    broad_phase_base* bpb = record.m_bpb;
    if (!bpb)
        return;
    aasap_remove_node(bpb);
    if (bpb->is_bpi())
    {
        destroy_broad_phase_info(bpb->get_bpi());
    }
    else
    {
        broad_phase_group* group = bpb->get_bpg();
        destroy_broad_phase_info_list(group->m_list_bpi_head);
        destroy_broad_phase_group(group);
    }
    record.m_bpb = nullptr;
}

// A linear search through the objects of all worlds. The caller holds the physics lock and does
// not ask for -1, the id of objects that are not shared.
PhysObjUserData* FindShared(int id)
{
    for (PhysObjUserData* record : physGlob->objects)
        if (record->id == id)
            return record;
    return nullptr;
}

// The finiteness test turns away infinity as well as NaN; the comparison alone would let infinity
// through.
bool MassIsSound(float mass)
{
    return std::isfinite(mass) && mass > 0.0f;
}
} // namespace

// ---- records and handles ----

// Refused in every build: a stale handle would reach the object that took its record since, and one of a
// slot never taken would read past the table.
PhysObjUserData* Phys_GetUserData(int handle)
{
    // The low bits hold the slot plus one, so low bits of 1 mean slot 0 and low bits of 0 give -1,
    // which is refused. PHYS_OBJ_HANDLE_SLOTS serves both as this mask and as the table's size.
    const int slot = (handle & PHYS_OBJ_HANDLE_SLOTS) - 1;
    const int generation = handle >> PHYS_OBJ_HANDLE_SLOT_BITS;
    PhysObjUserData* record = handle > 0 && slot >= 0 && slot < s_slotCount ? s_slots[slot] : nullptr;
    if (!record)
        Com_Error(ERR_FATAL, PLAIN_TEXT "Phys_GetUserData: handle %i names no record", handle);
    if (record->generation != generation)
        Com_Error(ERR_FATAL, PLAIN_TEXT "Phys_GetUserData: handle %i is of generation %i, its record's is %i",
                  handle, generation, record->generation);
    return record;
}

// Adding one to the slot keeps 0 free to mean no object, which is what creation returns when it
// refuses.
int Phys_GetHandle(const PhysObjUserData* record)
{
    return (record->generation << PHYS_OBJ_HANDLE_SLOT_BITS) | (record->slot + 1);
}

PhysObjUserData* Phys_CreateUserData(PhysWorld world)
{
    phys_free_list<PhysObjUserData>& objects = physGlob->objects;
    // This must be asked before add, which may take the free slot and so change the answer.
    const bool fresh = objects.m_first_free_slot == nullptr;
    // With no free record and every slot in use, a new record could not be named by any handle.
    if (fresh && s_slotCount == PHYS_OBJ_HANDLE_SLOTS)
        return nullptr;
    PhysObjUserData* record = objects.add(0, "objects");
    if (!record)
        return nullptr;
    int slot;
    int generation;
    if (fresh)
    {
        slot = s_slotCount++;
        s_slots[slot] = record;
        generation = 1;
    }
    else
    {
        // A reused record still carries its slot and the generation set when it was destroyed.
        // Both are read here because the assignment below wipes the whole record.
        slot = record->slot;
        generation = record->generation;
    }
    *record = PhysObjUserData{};
    record->world = world;
    record->slot = slot;
    record->generation = generation;
    // Appending at the tail keeps each world's list in order of creation.
    phys_link_list1& list = physGlob->objects_by_world[world];
    ++list.m_count;
    record->m_next_link = nullptr;
    if (list.m_last)
        list.m_last->m_next_link = record;
    else
        list.m_first = record;
    list.m_last = record;
    return record;
}

// The list is singly linked, so the record's predecessor is found by walking from the head. The
// generation then moves through 1 up to PHYS_OBJ_HANDLE_GENERATIONS - 1 and back to 1, never 0:
// with 8 generations, 6 becomes 7 and 7 becomes 1.
void Phys_DestroyUserData(PhysWorld world, PhysObjUserData* record)
{
    // A record named in another list than its own would be left linked there after its slot is reused.
    assert(record->world == world);
    phys_link_list1& list = physGlob->objects_by_world[world];
    PhysObjUserData* prev = nullptr;
    for (PhysObjUserData* it = list.m_first; it; prev = it, it = it->m_next_link)
    {
        if (it != record)
            continue;
        if (prev)
            prev->m_next_link = it->m_next_link;
        else
            list.m_first = it->m_next_link;
        // When the last record goes, the tail moves back to its predecessor, or to null when the
        // list is now empty.
        if (list.m_last == it)
            list.m_last = prev;
        --list.m_count;
        break;
    }
    record->m_next_link = nullptr;
    // Every handle of the slot's past dies here.
    record->generation = record->generation % (PHYS_OBJ_HANDLE_GENERATIONS - 1) + 1;
    record->refcount = 0;
    // Phys_CreateUserData reads the slot and the generation back from a reused record, so the new
    // generation has to be written before the record is given up.
    physGlob->objects.remove(record);
}

// ---- creation and destruction ----

int Phys_CreateBodyFromState(PhysWorld world, const BodyState* state, gjk_base_t* geom)
{
    // This function takes over geom whatever the outcome: it ends up owned by the record, or is
    // destroyed when creation is refused or an existing object is shared. Callers must not use it
    // afterwards unless through the object. A result of 0 means refused.
    if (!physGlob || !g_physics_system)
    {
        destroy_gjk_geom(geom);
        Com_PrintWarning(20, "Physics object refused: the physics has not started\n");
        return 0;
    }
    {
        CriticalSectionLock lock(CRITSECT_PHYSICS);
        // An id of -1 always makes an object of its own. With any other id, an existing object is
        // returned as it stands: the new state, shape and world are ignored and only the reference
        // count rises, so each such call needs its own Phys_ObjDestroy.
        if (state->id != -1)
        {
            if (PhysObjUserData* shared = FindShared(state->id))
            {
                destroy_gjk_geom(geom);
                ++shared->refcount;
                return Phys_GetHandle(shared);
            }
        }
    }
    // The library stops the program on a mass it cannot invert; bad data ends here instead.
    if (!MassIsSound(state->mass))
    {
        destroy_gjk_geom(geom);
        Com_PrintWarning(20, "Physics object refused: mass %g is not above 0\n",
                         static_cast<double>(state->mass));
        return 0;
    }
    if (!geom)
    {
        Com_PrintWarning(20, "Physics object refused: it has no shape\n");
        return 0;
    }
    rigid_body* body;
    PhysObjUserData* record;
    {
        CriticalSectionLock lock(CRITSECT_PHYSICS);
        body = phys_sys::create_rigid_body(1);
        if (!body)
        {
            destroy_gjk_geom(geom);
            Com_PrintWarning(20, "Maximum number of physics bodies exceeded\n");
            return 0;
        }
        record = Phys_CreateUserData(world);
        if (!record)
        {
            destroy_gjk_geom(geom);
            // The body was made first, so it is undone when no record can be had; otherwise it
            // would stay in the library with nothing owning it.
            phys_sys::destroy(body);
            Com_PrintWarning(20, "Maximum number of Phys User Data exceeded\n");
            return 0;
        }
    }

    // For the cube below, inertia is mass times edge squared over 6, that is 1.5 times the mass: a
    // mass of 2 gives 3 about each axis.
    const float mass = state->mass;
    // A solid cube of edge 3 until the shape's own bounds give the inertia.
    const math::Dir3 inertia(1.5f * mass, 1.5f * mass, 1.5f * mass);
    const int stableMinContacts = world == PHYS_WORLD_RAGDOLLS ? 1 : 3;

    // Trimming comes before the bounds are taken, so that members about to be dropped do not shift
    // the centre.
    TrimShapeList(geom);
    record->m_gjk_geom = geom;
    SetCg2rbFromShape(*record, geom);
    const math::Dir3 c = ShapeCentre(*record);

    math::Mat43 transform;
    transform.x = Dir3Of(state->rotation[0]);
    transform.y = Dir3Of(state->rotation[1]);
    transform.z = Dir3Of(state->rotation[2]);
    // The state's position is that of the shape's origin, while the body sits at the centre of the
    // bounds. With centre (5, 2, 1), position (100, 0, 0) and a quarter turn that takes x to y,
    // the rotated centre is (-2, 5, 1) and the body goes to (98, 5, 1).
    transform.w = Dir3Of(state->position) + RotateByAxes(c, transform);
    body->set(mass, inertia, transform, Dir3Of(state->velocity), Dir3Of(state->angVelocity),
              stableMinContacts);
    // The way back from a body to its record, used by the impact pass for contacts and by the
    // joints to check whom a body belongs to.
    body->m_userdata = record;
    body->m_gravity_acc_vec = math::Dir3(0.0f, 0.0f, phys_gravity->current.value);
    body->m_max_avel = 16.0f;

    record->body = body;
    // The saved pose is the caller's, without the shift to the centre.
    std::memcpy(record->savedPos, state->position, sizeof(record->savedPos));
    std::memcpy(record->savedRot, state->rotation, sizeof(record->savedRot));
    record->bounce = state->bounce;
    record->buoyancy = state->buoyancy;
    record->friction = state->friction;
    record->underwater = state->underwater;
    record->sndClass = state->sndClass;
    record->mass = mass;
    record->id = state->id;
    record->refcount = 1;
    record->timeBuoyant = -1;
    record->timeRipple = -1;
    // Both timers are tested with a strict greater-than, hence the extra 0.01: with the default
    // windows they start at 0.31 and 5.01 seconds. The object's first Phys_ReEvalPriority
    // therefore checks its range at once, and until then the cleared flag below keeps it silent.
    record->m_time_since_last_event = phys_impact_silence_window->current.value + 0.01f;
    record->m_time_since_last_reeval = phys_reeval_frequency->current.value + 0.01f;
    record->m_flags = 0;

    gjk_geom_epilog(*record);
    // Needs the body, the shape and cg2rb already in the record, since the entries point at them.
    // If the broad phase is full, the object is still created and its handle returned.
    CreateBroadPhaseEntry(*record);
    Phys_NoteObjectMade(*record);
    return Phys_GetHandle(record);
}

// Fills a BodyState from the preset and leaves the rest to Phys_CreateBodyFromState, including
// what happens to geom. The state starts zeroed, so the object begins without angular velocity.
int Phys_ObjCreateAxis(PhysWorld world, const float* position, const float (*axis)[3], const float* velocity,
                       const PhysPreset* preset, gjk_base_t* geom, int id)
{
    if (!preset)
    {
        destroy_gjk_geom(geom);
        Com_PrintWarning(20, "Physics object refused: it has no preset\n");
        return 0;
    }
    BodyState state{};
    std::memcpy(state.position, position, sizeof(state.position));
    std::memcpy(state.rotation, axis, sizeof(state.rotation));
    std::memcpy(state.velocity, velocity, sizeof(state.velocity));
    state.mass = preset->mass;
    state.friction = preset->friction;
    state.bounce = preset->bounce;
    state.timeLastAsleep = physGlob->timeLastUpdate;
    state.sndClass = preset->type;
    state.id = id;
    state.underwater = 0;
    const float gravity = phys_gravity->current.value;
    // Buoyancy opposes gravity, a tenth stronger for things that float and a tenth weaker for
    // those that do not: a gravity of -800 gives 880 or 720. The cast drops any fraction.
    state.buoyancy = static_cast<int>(preset->canFloat ? gravity * -1.1f : gravity * -0.9f);
    return Phys_CreateBodyFromState(world, &state, geom);
}

int Phys_ObjCreate(PhysWorld world, const float* position, const float* quat, const float* velocity,
                   const PhysPreset* preset, gjk_base_t* geom, int id)
{
    float axis[3][3];
    QuatToAxis(quat, axis);
    return Phys_ObjCreateAxis(world, position, axis, velocity, preset, geom, id);
}

// Drops one reference, and only the last one destroys the object. The order then matters: the
// broad-phase entry points into the body, the shape and the record, so it goes first, and the
// record goes last because the other parts are reached through it.
void Phys_ObjDestroy(PhysWorld world, int id)
{
    CriticalSectionLock lock(CRITSECT_PHYSICS);
    PhysObjUserData* record = Phys_GetUserData(id);
    // Named in another list than its own, the record would stay linked there after its slot is reused.
    if (record->world != world)
        Com_Error(ERR_FATAL, PLAIN_TEXT "Phys_ObjDestroy: an object of world %i destroyed as one of world %i",
                  int(record->world), int(world));
    if (--record->refcount > 0)
        return;
    // Told while the body, shape and entry are all still in place.
    Phys_NoteObjectGone(*record);
    DestroyBroadPhaseEntry(*record);
    if (record->body && (record->body->m_flags & RB_FLAG_USER))
    {
        // The table of user bodies refers to records, so the entry is cleared before this record
        // can be reused for another object.
        for (PhysObjUserData*& listed : physGlob->userRigidBodies)
            if (listed == record)
                listed = nullptr;
        // The cast picks the destroy overload for user bodies; the plain one below would treat it
        // as an ordinary body.
        phys_sys::destroy(static_cast<user_rigid_body*>(record->body));
    }
    else
    {
        phys_sys::destroy(record->body);
    }
    record->body = nullptr;
    destroy_gjk_geom(record->m_gjk_geom);
    record->m_gjk_geom = nullptr;
    Phys_DestroyUserData(world, record);
}

// The pose is the one last saved in the record, not the body's current matrix, while the
// velocities are read live from the body. The record must still have its body.
void Phys_GetStateFromBody(const PhysObjUserData* record, BodyState* state)
{
    std::memcpy(state->position, record->savedPos, sizeof(state->position));
    std::memcpy(state->rotation, record->savedRot, sizeof(state->rotation));
    CopyOut(record->body->m_t_vel, state->velocity);
    CopyOut(record->body->m_a_vel, state->angVelocity);
    state->mass = record->mass;
    state->friction = record->friction;
    state->bounce = record->bounce;
    state->timeLastAsleep = physGlob->timeLastUpdate;
    state->sndClass = record->sndClass;
    state->id = record->id;
    state->buoyancy = record->buoyancy;
    state->underwater = record->underwater;
}

// ---- state ----

void Phys_ObjSetPosition(int id, const float* pos)
{
    PhysObjUserData* record = Phys_GetUserData(id);
    rigid_body* body = record->body;
    const math::Dir3 origin = Dir3Of(pos) + toDir3(record->cg2rb.w);
    body->m_mat.w = origin;
    // The last position is set along with the current one, so that the two agree after the jump.
    body->m_last_position = origin;
    std::memcpy(record->savedPos, pos, sizeof(record->savedPos));
}

void Phys_ObjSetLastPosition(int id, const float* pos)
{
    PhysObjUserData* record = Phys_GetUserData(id);
    record->body->m_last_position = (Dir3Of(pos) + math::Dir3(0.0f, 0.0f, 6.0f)) + toDir3(record->cg2rb.w);
    std::memcpy(record->savedPos, pos, sizeof(record->savedPos));
}

void Phys_ObjSetOrientation(int id, const float* pos, const float* quat)
{
    PhysObjUserData* record = Phys_GetUserData(id);
    rigid_body* body = record->body;
    float axis[3][3];
    QuatToAxis(quat, axis);
    body->m_mat.x = Dir3Of(axis[0]);
    body->m_mat.y = Dir3Of(axis[1]);
    body->m_mat.z = Dir3Of(axis[2]);
    // The new axes must already be in the matrix, because the centre is rotated by them to find
    // the body's origin.
    const math::Dir3 origin = Dir3Of(pos) + RotateByAxes(ShapeCentre(*record), body->m_mat);
    body->m_mat.w = origin;
    body->m_last_position = origin;
    CopyOut(origin, record->savedPos);
    std::memcpy(record->savedRot, axis, sizeof(record->savedRot));
}

void Phys_ObjSetVelocity(int id, const float* velocity)
{
    Phys_GetUserData(id)->body->m_t_vel = Dir3Of(velocity);
}

void Phys_ObjSetAngularVelocity(int id, const float* angularVelocity)
{
    Phys_GetUserData(id)->body->m_a_vel = Dir3Of(angularVelocity);
}

void Phys_ObjSetAngularVelocityRaw(int id, const float* angularVelocity)
{
    Phys_ObjSetAngularVelocity(id, angularVelocity);
}

// Undoes the shift made at creation: a body at (98, 5, 1) whose rotated centre is (-2, 5, 1)
// reports (100, 0, 0), the shape's origin. The axes need no conversion, as cg2rb does not rotate.
void Phys_ObjGetPosition(int id, float* pos, float (*axis)[3])
{
    const PhysObjUserData* record = Phys_GetUserData(id);
    const math::Mat43& m = record->body->m_mat;
    CopyOut(toDir3(m.w) - RotateByAxes(ShapeCentre(*record), m), pos);
    CopyOut(m.x, axis[0]);
    CopyOut(m.y, axis[1]);
    CopyOut(m.z, axis[2]);
}

// Either output may be null when the caller wants only the other.
void Phys_ObjGetVelocities(int id, float* linear, float* angular)
{
    const rigid_body* body = Phys_GetUserData(id)->body;
    if (linear)
        CopyOut(body->m_t_vel, linear);
    if (angular)
        CopyOut(body->m_a_vel, angular);
}

// This is the centre of the shape's bounds, where the body's origin was put at creation. For a
// lopsided shape it can differ from the true centre of its volume.
void Phys_ObjGetCenterOfMass(int id, float* out)
{
    CopyOut(toDir3(Phys_GetUserData(id)->body->m_mat.w), out);
}

int Phys_ObjIsAsleep(int id)
{
    return (Phys_GetUserData(id)->body->m_flags & RB_FLAG_ASLEEP) ? 1 : 0;
}

// Reads the stable flag, where Phys_ObjIsAsleep reads the asleep flag, so the two can give
// different answers for one object.
int Phys_ObjIsAsleepSingle(int id)
{
    return (Phys_GetUserData(id)->body->m_flags & RB_FLAG_STABLE) ? 1 : 0;
}

int Phys_GetCurrentTime()
{
    return physGlob->timeLastUpdate;
}

// ---- forces ----

void Phys_ObjAddForce(int id, const float* worldPos, const float* force)
{
    // Nine significant digits are enough to tell any two floats apart, so the trace records the
    // arguments exactly.
    COM_TRACE_CALL_ARGS("%d %.9g %.9g %.9g %.9g %.9g %.9g", id, static_cast<double>(worldPos[0]),
                        static_cast<double>(worldPos[1]), static_cast<double>(worldPos[2]),
                        static_cast<double>(force[0]), static_cast<double>(force[1]),
                        static_cast<double>(force[2]));
    rigid_body* body = Phys_GetUserData(id)->body;
    body->add_force(PHYS_FORCE_SCALE * Dir3Of(force), Dir3Of(worldPos), 1.0f);
}

void Phys_ObjAddTorque(int id, const float* torque)
{
    rigid_body* body = Phys_GetUserData(id)->body;
    // Added to the sum, so several torques applied before it is next consumed act together.
    body->m_torque_sum += PHYS_FORCE_SCALE * Dir3Of(torque);
}

// Changes both the point and the direction in place. The bias tilts the direction along z before
// it is made unit length again: (1, 0, 0) with a bias of 0.5 becomes about (0.894, 0, 0.447).
void Phys_TweakBulletImpact(float* worldPos, float* bulletDir, const float* centerOfMass)
{
    bulletDir[2] += phys_bulletUpBias->current.value;
    const float lengthSq =
        (bulletDir[0] * bulletDir[0] + bulletDir[1] * bulletDir[1]) + bulletDir[2] * bulletDir[2];
    // The bias can cancel a direction that points straight along z; a zero vector is then left as
    // it is instead of being divided by its length.
    if (lengthSq > 0.0f)
    {
        const float inv = 1.0f / std::sqrt(lengthSq);
        for (int i = 0; i < 3; ++i)
            bulletDir[i] *= inv;
    }
    const float spin = phys_bulletSpinScale->current.value;
    // Moves the point away from the centre, which lengthens the lever arm and so the spin: with a
    // scale of 1, an offset of 4 becomes 8. A scale of 0 leaves the point where it was.
    for (int i = 0; i < 3; ++i)
        worldPos[i] += spin * (worldPos[i] - centerOfMass[i]);
}

// Works on copies because the tweak overwrites its arguments. The push is further scaled by
// Phys_ObjAddForce: a scale of 0.5 and a speed of 2000 give 1000 here and a force of 1 in the
// library.
void Phys_ObjBulletImpact(int id, const float* worldPos, const float* bulletDir, float bulletSpeed,
                          float scale)
{
    float centerOfMass[3];
    Phys_ObjGetCenterOfMass(id, centerOfMass);
    float hit[3] = {worldPos[0], worldPos[1], worldPos[2]};
    float dir[3] = {bulletDir[0], bulletDir[1], bulletDir[2]};
    Phys_TweakBulletImpact(hit, dir, centerOfMass);
    const float push = scale * bulletSpeed;
    const float force[3] = {push * dir[0], push * dir[1], push * dir[2]};
    Phys_ObjAddForce(id, hit, force);
}

// ---- presets ----

void Phys_CalcPreset(PhysPreset* preset, const float* dims, int surfaceType)
{
    preset->bounce = 0.25f;
    preset->friction = 1.0f;
    preset->bulletForceScale = 1.0f;
    preset->explosiveForceScale = 1.0f;
    preset->type = 0;
    preset->canFloat = Com_SurfaceFloats(surfaceType) ? 1 : 0;
    preset->gravityScale = surfaceType == SURF_TYPE_FOLIAGE ? 0.3f : 1.0f;
    // The size is the sum of the three dimensions, not their product, so mass grows in step with
    // length rather than volume.
    const float size = (dims[0] + dims[1] + dims[2]) * Com_SurfaceDensity(surfaceType);
    // Dimensions 10, 20 and 30 with a density of 2 give 120 and a mass of 0.12. The clamp keeps
    // the result between 0.001 and 1, so even a flat or empty box gets the mass above 0 that
    // creation demands.
    preset->mass = std::clamp(size, 1.0f, 1000.0f) * 0.001f;
}

#ifdef BRANDVELL_TEST_HOOKS
// Clears only the handle table. Records on the free list keep their old slot numbers, which the
// emptied table no longer holds, so the object list has to start afresh as well.
void Phys_ResetHandlesForTest()
{
    std::memset(s_slots, 0, sizeof(s_slots));
    s_slotCount = 0;
}
#endif
