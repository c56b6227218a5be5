// The game's answers to what the library finds while it collides a step: sleeping props woken by a real
// touch, crush hits of vehicles on destructible client entities, the wheel rays of the wheeled vehicles
// and the material of every new contact.
#include "game_physics/phys_query.h"

#include "cgame/cg_local.h"
#include "core/dvar.h"
#include "effects/fx_dynent.h"
#include "effects/fx_dynent.h"
#include "game/g_local.h"
#include "game_physics/phys_object.h"
#include "game_physics/phys_world.h"
#include "hud/cg_weapon_fire_services.h"
#include "physics/phys_broad_phase.h"
#include "physics/phys_collision.h"
#include "physics/rbc_contact.h"
#include "physics/rigid_body.h"
#include "physics/physics_system.h"
#include "cgame/cg_pmove.h"
#include "core/surface_types.h"
#include "vehicle/ferrox_vehicle.h"
#include "vehicle/veh_info.h"

#include <cassert>

int destructible_hits[PHYS_MAX_DESTRUCTIBLE_HITS];
int num_destructible_hits;

namespace
{
// The separating speed restitution may produce at most, units per second.
constexpr float PHYS_MAX_RESTITUTION_VEL = 3400.0f;
constexpr float PHYS_VEHICLE_BOUNCE = 0.5f;
constexpr int PHYS_CPI_FLAG_VEHICLE = 0x1;
constexpr int PHYS_CPI_FLAG_MATERIAL = 0x20;
constexpr int PHYS_CRUSH_DAMAGE = 100;
constexpr int PHYS_WHEEL_CONTENTS = 0x211; // solid, glass, vehicle clip
constexpr float PHYS_WATER_ACCELERATION_PROPORTION = 0.1f;
// The surface-pair table's rows cover 35 surface types.
constexpr int PHYS_SURFACE_TYPE_ROWS = 35;
static_assert(PHYS_SURFACE_TYPE_ROWS * (PHYS_SURFACE_TYPE_ROWS + 1) / 2 == PHYS_SURFACE_TYPE_INFO_COUNT);

const PhysObjUserData* RecordOf(const broad_phase_info* bpi)
{
    return static_cast<const PhysObjUserData*>(bpi->m_rb->m_userdata);
}

int ClampSurfaceType(int s)
{
    assert(s >= 0 && s < PHYS_SURFACE_TYPE_ROWS);
    return s < 0 ? 0 : (s >= PHYS_SURFACE_TYPE_ROWS ? PHYS_SURFACE_TYPE_ROWS - 1 : s);
}

} // namespace

int dynamic_ent_aa::auto_activate(broad_phase_info*, void* auto_activate_data)
{
    const DynEntityDef* def = static_cast<const DynEntityDef*>(auto_activate_data);
    const DynEntityDrawType drawType = def->xModel ? DYNENT_DRAW_MODEL : DYNENT_DRAW_BRUSH;
    const uint16_t id = DynEnt_GetId(def, drawType);
    DynEntityClient* client = &cm.dynEntClientList[drawType][id];
    DynEntityPose* pose = DynEnt_GetClientPose(id, drawType);
    if (!client->physObjId)
        DynEntCl_CreatePhysObj(def, client, &pose->pose);
    return 0;
}

int destructible_ent_aa::auto_activate(broad_phase_info*, void* auto_activate_data)
{
    const centity_s* cent = static_cast<const centity_s*>(auto_activate_data);
    // Critical section 20 brackets the list on the console; the lock-step keeps it to one thread here.
    if (num_destructible_hits < PHYS_MAX_DESTRUCTIBLE_HITS)
        destructible_hits[num_destructible_hits++] = cent->nextState.number;
    return 0;
}

void process_destructible_hits()
{
    const float up[3] = {0.0f, 0.0f, 1.0f};
    for (int i = 0; i < num_destructible_hits; ++i)
    {
        centity_s* cent = Phys_ClientEntityOfNumber(destructible_hits[i]);
        if (cent)
            CG_DestructibleDamage(cent, nullptr, up, cent->pose.origin, PHYS_CRUSH_DAMAGE, MOD_CRUSH, 0, 0);
    }
    num_destructible_hits = 0;
}

void prop_system_collision_process()
{
    if (!physGlob)
        return;
    for (PhysObjUserData* o = physGlob->objects_by_world[PHYS_WORLD_ENTITIES].m_first; o; o = o->m_next_link)
        prop_phys_collision::collide_vehicle_wheels(*o);
}

void prop_phys_collision::collide_vehicle_wheels(PhysObjUserData& userData)
{
    if (!userData.body || (userData.body->m_flags & RB_FLAG_USER) || !userData.vehicle)
        return;
    FerroxVehicle& vehicle = *userData.vehicle;
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    rigid_body* ground = phys_sys::get_environment_rigid_body();
    int colliding = 0;
    for (int i = 0; i < FERROX_WHEEL_SLOTS; ++i)
    {
        rigid_body_constraint_wheel* wheel = vehicle.get_slot_wheel(i);
        if (!wheel)
            continue;
        math::Dir3 top;
        math::Dir3 bottom;
        wheel->get_wheel_collide_segment(userData.body->m_mat, &top, &bottom);
        const float start[3] = {top[0], top[1], top[2]};
        const float end[3] = {bottom[0], bottom[1], bottom[2]};
        trace_t trace;
        CG_TraceCapsule(&trace, start, zero, zero, end, vehicle.m_entnum, PHYS_WHEEL_CONTENTS, nullptr, 0);
        // A ray that starts inside the ground has no contact to give, as one that meets nothing.
        if (trace.fraction == 1.0f || trace.fraction == 0.0f)
        {
            wheel->set_no_collision();
            vehicle.m_wheel_surf_types[i] = 0;
            continue;
        }
        const math::Dir3 hit = top + trace.fraction * (bottom - top);
        const int surfaceType = (trace.surfaceFlags >> 20) & 0x1f;
        ++colliding;
        wheel->set_collision(ground, hit, math::Dir3(trace.normal[0], trace.normal[1], trace.normal[2]));
        vehicle.m_wheel_surf_types[i] = surfaceType;
        const float scale = Com_SurfaceFrictionScale(surfaceType);
        wheel->m_fwd_fric_k = scale * vehicle.m_current_fwd_fric_scale;
        wheel->m_side_fric_k = scale * vehicle.m_current_side_fric_scale;
    }

    // Afloat with most wheels off the bottom, the wheels barely push.
    const VehicleParameter* parameter = vehicle.m_parameter;
    if (colliding < 3 && userData.underwater > 0 && parameter && parameter->m_buoyancybox_min[0] != 0.0f)
    {
        for (int i = 0; i < FERROX_WHEEL_SLOTS; ++i)
        {
            rigid_body_constraint_wheel* wheel = vehicle.get_slot_wheel(i);
            if (!wheel || wheel->m_wheel_state != RBC_WHEEL_STATE_ACCELERATING)
                continue;
            float desired;
            float acceleration;
            wheel->get_wheel_state_accelerating(desired, acceleration);
            wheel->set_wheel_state_accelerating(desired, acceleration * PHYS_WATER_ACCELERATION_PROPORTION);
        }
    }
}

void set_cpi_params(contact_point_info* cpi, phys_collision_pair* pair)
{
    const broad_phase_info* e1 = pair->m_bpi1;
    const broad_phase_info* e2 = pair->m_bpi2;
    const PhysObjUserData* o1 = RecordOf(e1);
    const PhysObjUserData* o2 = RecordOf(e2);
    // The first entry is the querying body, always an object's; should the library hand a pair the other
    // way round, the object's side leads.
    if (!o1 && o2)
    {
        const broad_phase_info* t = e1;
        e1 = e2;
        e2 = t;
        o1 = o2;
        o2 = nullptr;
    }

    float friction;
    float bounce;
    int flags = PHYS_CPI_FLAG_MATERIAL;
    if (o1 && o1->vehicle)
    {
        friction = phys_vehicleFriction->current.value;
        bounce = PHYS_VEHICLE_BOUNCE;
        flags |= PHYS_CPI_FLAG_VEHICLE;
    }
    else if (o1 && o2)
    {
        friction = (o1->friction + o2->friction) * 0.5f;
        bounce = (o1->bounce + o2->bounce) * 0.5f;
    }
    else
    {
        const int s1 = ClampSurfaceType(e1->m_surface_type);
        const int s2 = ClampSurfaceType(e2->m_surface_type);
        const int hi = s1 > s2 ? s1 : s2;
        const int lo = s1 > s2 ? s2 : s1;
        const phys_surface_type_info& row = G_BPM->g_surface_type_info_database[hi * (hi + 1) / 2 + lo];
        // With a record on neither side (the library never pairs two such bodies) the row stands alone.
        friction = (o1 ? o1->friction : 1.0f) * row.m_friction_coef;
        bounce = (o1 ? o1->bounce : 1.0f) * row.m_bounce_coef;
    }
    cpi->m_fric_coef = friction;
    cpi->m_bounce_coef = bounce;
    cpi->m_max_restitution_vel = PHYS_MAX_RESTITUTION_VEL;
    cpi->m_flags = flags;
    cpi->m_rb2_entity = pair->m_bpi2;
}
