// Client entities in the physics world: a moving mover or vehicle gets a kinematic user body that follows
// its pose from run to run, so that what it pushes takes its velocity; a standing one is offered as a
// static entry at its pose. The records of the moving ones live in a short list under a spin lock, since
// the client game's entity shutdown reaches it too.
#include "game_physics/kx_atomic_mutex.h"
#include "game_physics/phys_query.h"

#include "anim/dobj.h"
#include "anim/xmodel.h"
#include "cgame/cg_local.h"
#include "cgame/cg_services.h"
#include "core/com_dobj.h"
#include "core/q_angles.h"
#include "physics/phys_broad_phase.h"
#include "physics/phys_memory.h"
#include "physics/physics_system.h"
#include "physics/rigid_body.h"

auto_rigid_body* auto_rigid_body::autoRigidBodyList = nullptr;
constinit kxAtomicMutex auto_rigid_body::listMutex;

namespace
{
// Never written: environment entries never have their transforms recomputed.
math::Mat43 s_identity = PHYS_IDENTITY_MATRIX;

phys_free_list<auto_rigid_body> g_list_auto_rigid_body;

// Runs a record outlives the last query that saw its entity move.
constexpr int AUTO_RIGID_BODY_FRAMES = 3;
constexpr int CENTITY_SOLID_BRUSH_MODEL = 0xFFFFFF;

struct ListLock
{
    ListLock() { auto_rigid_body::listMutex.lock(); }
    ~ListLock() { auto_rigid_body::listMutex.unlock(); }
    ListLock(const ListLock&) = delete;
    ListLock& operator=(const ListLock&) = delete;
};

bool MovedByPhysics(const trajectory_t& tr)
{
    return tr.trType == TR_PHYSICS || CG_IsRagdollTrajectory(&tr);
}

// The first model has collision geometry of its own (brush models are shapes of the clip map).
bool HasModelGeometry(const centity_s* cent)
{
    const int eType = cent->nextState.eType;
    if (cent->nextState.solid == CENTITY_SOLID_BRUSH_MODEL && eType != ET_VEHICLE &&
        eType != ET_VEHICLE_CORPSE)
        return true;
    const DObj_s* obj = Com_GetClientDObj(cent->nextState.number, 0);
    if (!obj)
        return false;
    const XModel* model = DObjGetModel(obj, 0);
    return model && (model->physGeoms || model->collmap);
}

void PoseMatrix(const centity_s* cent, math::Mat43* m)
{
    float quat[4];
    float axis[3][3];
    AnglesToQuat(cent->pose.angles, quat);
    UnitQuatToAxis(quat, axis);
    m->x = math::Dir3(axis[0][0], axis[0][1], axis[0][2]);
    m->y = math::Dir3(axis[1][0], axis[1][1], axis[1][2]);
    m->z = math::Dir3(axis[2][0], axis[2][1], axis[2][2]);
    m->w = math::Position3(cent->pose.origin[0], cent->pose.origin[1], cent->pose.origin[2]);
}

// Unlinks the record that follows *link, destroys its body and gives it back; *link then names the next.
void Release(auto_rigid_body** link)
{
    auto_rigid_body* record = *link;
    *link = record->next;
    phys_sys::destroy(record->rb);
    g_list_auto_rigid_body.remove(record);
}

void AddEntry(const auto_rigid_body* record, broad_phase_environement_query_results* bpeqr,
              unsigned int flags)
{
    create_centity_bpi_for_rigid_body(record->rb, record->cent, record->rb->get_col_mat_for_setup(),
                                      record->rb->get_col_mat_for_setup(), &s_identity, bpeqr, flags);
}
} // namespace

void auto_rigid_body::add(const centity_s* cent, broad_phase_environement_query_results* bpeqr,
                          unsigned int env_collision_flags)
{
    if (MovedByPhysics(cent->currentState.pos) || MovedByPhysics(cent->nextState.lerp.pos))
        return;
    if (!HasModelGeometry(cent))
        return;

    const ListLock lock;
    const bool moving = cent->currentState.pos.trType != TR_STATIONARY;
    for (auto_rigid_body* r = autoRigidBodyList; r; r = r->next)
    {
        if (r->cent != cent)
            continue;
        if (moving)
            r->frame_count = AUTO_RIGID_BODY_FRAMES;
        AddEntry(r, bpeqr, env_collision_flags);
        return;
    }

    // Out of scratch memory the entity is not offered in this query.
    math::Mat43* pose = G_BPM->g_collision_memory_buffer.carve<math::Mat43>(1, "centity pose");
    if (!pose)
        return;
    PoseMatrix(cent, pose);
    if (moving)
    {
        // A record without a body is not kept: the entity is then offered as a standing one.
        if (auto_rigid_body* r = g_list_auto_rigid_body.add(0, "auto_rigid_body"))
        {
            user_rigid_body* rb = phys_sys::create_user_rigid_body(1);
            if (rb)
            {
                r->cent = cent;
                r->frame_count = AUTO_RIGID_BODY_FRAMES;
                r->rb = rb;
                rb->m_userdata = nullptr; // no physics-object record: contacts treat it as the world
                rb->m_dictator_mat = *pose;
                rb->set(&rb->m_dictator_mat);
                AddEntry(r, bpeqr, env_collision_flags);
                r->next = autoRigidBodyList;
                autoRigidBodyList = r;
                return;
            }
            g_list_auto_rigid_body.remove(r);
        }
    }
    create_centity_bpi_for_rigid_body(phys_sys::get_environment_rigid_body(), cent, &s_identity, pose, pose,
                                      bpeqr, env_collision_flags);
}

void auto_rigid_body::update()
{
    const ListLock lock;
    auto_rigid_body** link = &autoRigidBodyList;
    while (auto_rigid_body* r = *link)
    {
        if (--r->frame_count > 0)
        {
            math::Mat43 target;
            PoseMatrix(r->cent, &target);
            r->rb->setPosition(&target);
            link = &r->next;
            continue;
        }
        Release(link);
    }
}

void auto_rigid_body::remove_ent(const centity_s* cent)
{
    const ListLock lock;
    for (auto_rigid_body** link = &autoRigidBodyList; *link; link = &(*link)->next)
    {
        if ((*link)->cent == cent)
        {
            Release(link);
            return;
        }
    }
}

bool auto_rigid_body::plan(phys_memory_pool_info_list* list)
{
    using pool = phys_free_list<auto_rigid_body>;
    return list->add(pool::slot_size(), static_cast<int>(alignof(pool::T_internal)),
                     PHYS_AUTO_RIGID_BODY_COUNT, true);
}

void auto_rigid_body::bind(phys_memory_manager_new* pmm)
{
    // A new arena: the slots and bodies of the last one are gone with it.
    g_list_auto_rigid_body.m_first_free_slot = nullptr;
    g_list_auto_rigid_body.m_first_allocated_slot = nullptr;
    g_list_auto_rigid_body.m_allocated_slot_count = 0;
    g_list_auto_rigid_body.m_pmm = pmm;
    autoRigidBodyList = nullptr;
}
