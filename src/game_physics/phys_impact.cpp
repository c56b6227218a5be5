// Impact sounds and effects. Every collision pass looks at each contact constraint once: its hardest
// contact, when hard enough and when its first body may sound, plays the sound of the two surfaces and
// the effect of the more telling one for every active local client. A silence window after each impact
// and a periodic range check keep the cost to one test per constraint for most objects.
#include "game_physics/phys_impact.h"

#include "bgame/bg_public.h"
#include "cgame/cg_event.h"
#include "cgame/cg_local.h"
#include "client/cl_local.h"
#include "client/client.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_shared.h"
#include "database/xasset.h"
#include "effects/fx_system.h"
#include "game_physics/phys_geom.h"
#include "game_physics/phys_object.h"
#include "physics/phys_broad_phase.h"
#include "physics/physics_system.h"
#include "physics/rbc_contact.h"
#include "physics/rigid_body.h"
#include "sound/snd_alias.h"

#include <cfloat>

const dvar_s* phys_impact_intensity_limit;
const dvar_s* phys_impact_silence_window;
const dvar_s* phys_impact_distance_cutoff;
const dvar_s* phys_impact_render;
const dvar_s* phys_impact_fx;
const dvar_s* phys_reeval_frequency;
const dvar_s* phys_impact_max_pfx_per_frame;
const dvar_s* phys_impact_max_sfx_per_frame;

namespace
{
// The names the pair sounds are looked up by, in the order of Phys_SurfaceType.
const char* const surface_type_names[EFFECT_SURF_TYPE_COUNT] = {"hard",  "soft", "metal",   "glass",
                                                                "water", "wood", "foliage", "flesh"};

// Material surface type to impact surface.
const Phys_SurfaceType remap_table[PHYS_IMPACT_MATERIAL_TYPES] = {
    EFFECT_SURF_TYPE_SOFT,    // default
    EFFECT_SURF_TYPE_HARD,    // bark
    EFFECT_SURF_TYPE_HARD,    // brick
    EFFECT_SURF_TYPE_SOFT,    // carpet
    EFFECT_SURF_TYPE_SOFT,    // cloth
    EFFECT_SURF_TYPE_HARD,    // concrete
    EFFECT_SURF_TYPE_HARD,    // dirt
    EFFECT_SURF_TYPE_FLESH,   // flesh
    EFFECT_SURF_TYPE_FOLIAGE, // foliage
    EFFECT_SURF_TYPE_GLASS,   // glass
    EFFECT_SURF_TYPE_SOFT,    // grass
    EFFECT_SURF_TYPE_HARD,    // gravel
    EFFECT_SURF_TYPE_HARD,    // ice
    EFFECT_SURF_TYPE_METAL,   // metal
    EFFECT_SURF_TYPE_SOFT,    // mud
    EFFECT_SURF_TYPE_SOFT,    // paper
    EFFECT_SURF_TYPE_SOFT,    // plaster
    EFFECT_SURF_TYPE_HARD,    // rock
    EFFECT_SURF_TYPE_SOFT,    // sand
    EFFECT_SURF_TYPE_SOFT,    // snow
    EFFECT_SURF_TYPE_WATER,   // water
    EFFECT_SURF_TYPE_WOOD,    // wood
    EFFECT_SURF_TYPE_HARD,    // asphalt
    EFFECT_SURF_TYPE_GLASS,   // ceramic
    EFFECT_SURF_TYPE_HARD,    // plastic
    EFFECT_SURF_TYPE_SOFT,    // rubber
    EFFECT_SURF_TYPE_SOFT,    // cushion
    EFFECT_SURF_TYPE_SOFT,    // fruit
    EFFECT_SURF_TYPE_METAL,   // paintedmetal
    EFFECT_SURF_TYPE_SOFT,    // player
    EFFECT_SURF_TYPE_SOFT,    // tallgrass
};

// Which surface's effect an impact shows: the lower value wins.
const int fx_surface_type_priorities[PHYS_IMPACT_MATERIAL_TYPES] = {
    10000, 4000, 8000, 600,  500,  9000, 900,  350,  100,  9700, 300,  800,  3000, 7000, 200, 550,
    5100,  9500, 700,  125,  0,    5000, 9800, 5550, 5600, 5500, 400,  150,  6000, 350,  300,
};

// The surface types of the default material and of metal.
constexpr int MATERIAL_TYPE_DEFAULT = 0;
constexpr int MATERIAL_TYPE_FLESH = 7;
constexpr int MATERIAL_TYPE_METAL = 13;

snd_alias_list_t* sound_aliases[PHYS_IMPACT_SOUND_PAIRS];

// Shapes and entries carry five bits of surface type; the impact tables know 31 of the 32 values. The
// last one would read past them, so it counts as the default material.
int KnownMaterialType(int materialType)
{
    return materialType >= 0 && materialType < PHYS_IMPACT_MATERIAL_TYPES ? materialType : MATERIAL_TYPE_DEFAULT;
}

int ShapeSurfaceType(const PhysObjUserData& object, int withoutShape)
{
    return object.m_gjk_geom ? object.m_gjk_geom->stype : withoutShape;
}

// The surface type of the broad-phase entry a contact touches on its second body's side.
int TouchedSurfaceType(const contact_point_info& cpi)
{
    const broad_phase_info* entry = static_cast<const broad_phase_info*>(cpi.m_rb2_entity);
    return entry ? entry->m_surface_type : MATERIAL_TYPE_DEFAULT;
}

bool LocalClientActive(int localClientNum)
{
    return CL_IsLocalClientActive(localClientNum) && cgArray;
}

// The world velocity of the body's point at that offset in its own axes, as the solver's contact rows
// see it: the offset turned into the world, then the angular velocity crossed with it.
math::Dir3 PointVelocity(const rigid_body& body, const math::Dir3& offset_loc)
{
    return body.m_t_vel + math::Cross(body.m_a_vel, offset_loc * body.m_mat);
}

void PlayImpactSound(const math::Dir3& point, snd_alias_list_t* alias)
{
    const float origin[3] = {point.v.x, point.v.y, point.v.z};
    for (int localClientNum = 0; localClientNum < cl_maxLocalClients; ++localClientNum)
        if (LocalClientActive(localClientNum))
            CG_PlaySoundAlias(localClientNum, ENTITYNUM_WORLD, origin, alias);
}

void PlayImpactEffect(const math::Dir3& point, const math::Dir3& normal, const FxEffectDef* effect)
{
    const float origin[3] = {point.v.x, point.v.y, point.v.z};
    float axis[3][3] = {{normal.v.x, normal.v.y, normal.v.z}};
    Vec3Basis_RightHanded(axis[0], axis[1], axis[2]);
    for (int localClientNum = 0; localClientNum < cl_maxLocalClients; ++localClientNum)
        if (LocalClientActive(localClientNum))
            FX_PlayOrientedEffect(localClientNum, effect, cgArray[localClientNum].time, origin, axis);
}

const FxEffectDef* ImpactEffect(int materialType)
{
    const FxImpactTable* table = cgMedia.fx;
    if (!table || !table->table)
        return nullptr;
    return table->table[PHYS_IMPACT_FX_ROW].nonflesh[materialType];
}

// The record of the constraint's hardest contact and its intensity along the contact normal; null when
// no contact closes.
const contact_point_info* HardestContact(const rigid_body_constraint_contact& contact, float* intensity)
{
    const contact_point_info* hardest = nullptr;
    float best = 0.0f;
    for (const contact_point_info* cpi : contact.m_list_contact_point_info_buffer_1)
    {
        const math::Dir3 vel1 = PointVelocity(*contact.b1, cpi->m_list_b1_r_loc[0]);
        const math::Dir3 vel2 = PointVelocity(*contact.b2, cpi->m_list_b2_r_loc[0]);
        const float closing = math::Dot(cpi->m_normal, vel1 - vel2);
        if (closing > best)
        {
            best = closing;
            hardest = cpi;
        }
    }
    *intensity = best;
    return hardest;
}
} // namespace

void Phys_InitSoundAliases()
{
    snd_alias_list_t* fallback = Com_FindSoundAliasNoErrors("impact_default");
    if (!fallback)
        fallback = Com_FindSoundAliasNoErrors("bodyfall_asphalt_large");
    for (int a = 0; a < EFFECT_SURF_TYPE_COUNT; ++a)
    {
        for (int b = a; b < EFFECT_SURF_TYPE_COUNT; ++b)
        {
            char name[64];
            Com_sprintf(name, sizeof(name), "impact_%s_%s", surface_type_names[a], surface_type_names[b]);
            snd_alias_list_t* alias = Com_FindSoundAliasNoErrors(name);
            if (!alias)
            {
                Com_sprintf(name, sizeof(name), "impact_%s_%s", surface_type_names[b], surface_type_names[a]);
                alias = Com_FindSoundAliasNoErrors(name);
            }
            sound_aliases[Phys_GetSoundAliasIndex(static_cast<Phys_SurfaceType>(a),
                                                  static_cast<Phys_SurfaceType>(b))] = alias ? alias : fallback;
        }
    }
}

void Phys_EffectsInit()
{
    phys_impact_intensity_limit =
        Dvar_RegisterFloat("phys_impact_intensity_limit", 50.0f, 0.0f, FLT_MAX, 0,
                           "Lower limit for the intensity of the impact sounds that the engine triggers.");
    phys_impact_silence_window = Dvar_RegisterFloat(
        "phys_impact_silence_window", 0.3f, 0.0f, 10.0f, 0,
        "The length of the silence window. When a body triggers an impact sound it will not trigger new "
        "sounds for the duration of this silence window.");
    phys_impact_distance_cutoff = Dvar_RegisterFloat(
        "phys_impact_distance_cutoff", 3000.0f, 0.0f, FLT_MAX, 0,
        "Disable effects that are further than distance_cutoff value. Uses the distance /in inches/ to the "
        "closes active player.");
    phys_impact_render = Dvar_RegisterBool("phys_impact_render", false, 0, "Render a star at the impact origin.");
    phys_impact_fx = Dvar_RegisterBool("phys_impact_fx", true, 0, "Enable/Disable the physics impact effects.");
    phys_reeval_frequency = Dvar_RegisterFloat(
        "phys_reeval_frequency", 5.0f, 0.0f, FLT_MAX, 0,
        "Controls how often the engine reevalutes the piority of the physics object. If the object has low "
        "priority /its too far or smth/ we dont play effect.");
    phys_impact_max_pfx_per_frame = Dvar_RegisterInt(
        "phys_impact_max_pfx_per_frame", 10, 0, 50, 0,
        "Maximum number of particle effects spawned on physics object impact. The value is per frame.");
    phys_impact_max_sfx_per_frame = Dvar_RegisterInt(
        "phys_impact_max_sfx_per_frame", 10, 0, 50, 0,
        "Maximum number of sound effects spawned on physics objects impact. The value is per frame.");
}

Phys_SurfaceType Phys_RemmapSurfaceType(int materialType)
{
    return remap_table[KnownMaterialType(materialType)];
}

int Phys_GetSoundAliasIndex(Phys_SurfaceType a, Phys_SurfaceType b)
{
    return a >= b ? b + a * (a + 1) / 2 : a + b * (b + 1) / 2;
}

snd_alias_list_t* Phys_GetSoundAliasForImpact(Phys_SurfaceType a, Phys_SurfaceType b)
{
    return sound_aliases[Phys_GetSoundAliasIndex(a, b)];
}

bool Phys_CanPlayEffect(const PhysObjUserData& object)
{
    return object.m_time_since_last_event > phys_impact_silence_window->current.value &&
           (object.m_flags & PHYS_OBJ_FLAG_IMPACT_IN_RANGE);
}

void Phys_ReEvalPriority(PhysObjUserData& object)
{
    if (!(object.m_time_since_last_reeval > phys_reeval_frequency->current.value))
        return;
    object.m_time_since_last_reeval = 0.0f;
    const float cutoff = phys_impact_distance_cutoff->current.value;
    const math::Dir3 origin = toDir3(object.body->m_mat.w);
    bool inRange = false;
    for (int localClientNum = 0; localClientNum < cl_maxLocalClients && !inRange; ++localClientNum)
    {
        if (!LocalClientActive(localClientNum))
            continue;
        const float* view = cgArray[localClientNum].refdef.vieworg;
        const float dx = view[0] - origin.v.x;
        const float dy = view[1] - origin.v.y;
        const float dz = view[2] - origin.v.z;
        inRange = (dx * dx + dy * dy) + dz * dz < cutoff * cutoff;
    }
    if (inRange)
        object.m_flags |= PHYS_OBJ_FLAG_IMPACT_IN_RANGE;
    else
        object.m_flags &= ~PHYS_OBJ_FLAG_IMPACT_IN_RANGE;
}

void Phys_EffectsProcess()
{
    if (!phys_impact_fx->current.enabled || !g_physics_system)
        return;
    int sounds = 0;
    int effects = 0;
    const rigid_body* world = phys_sys::get_environment_rigid_body();
    for (rigid_body_constraint_contact* contact : g_physics_system->m_list_rbc_contact)
    {
        PhysObjUserData* o1 = static_cast<PhysObjUserData*>(contact->b1->m_userdata);
        if (!o1 || !Phys_CanPlayEffect(*o1))
            continue;
        float intensity;
        const contact_point_info* hardest = HardestContact(*contact, &intensity);
        if (!hardest || !(intensity > phys_impact_intensity_limit->current.value))
            continue;

        const math::Mat43& m2 = contact->b2->m_mat;
        const math::Dir3& r2 = hardest->m_list_b2_r_loc[0];
        const math::Dir3 point = ((r2.v.x * m2.x + r2.v.y * m2.y) + r2.v.z * m2.z) + toDir3(m2.w);

        o1->m_time_since_last_event = 0.0f;
        const int s1 = KnownMaterialType(ShapeSurfaceType(*o1, MATERIAL_TYPE_METAL));
        int s2;
        if (contact->b2 == world)
        {
            s2 = TouchedSurfaceType(*hardest);
        }
        else
        {
            if (s1 == MATERIAL_TYPE_FLESH)
                continue;
            if (PhysObjUserData* o2 = static_cast<PhysObjUserData*>(contact->b2->m_userdata))
            {
                o2->m_time_since_last_event = 0.0f;
                s2 = ShapeSurfaceType(*o2, MATERIAL_TYPE_METAL);
            }
            else
            {
                s2 = TouchedSurfaceType(*hardest);
            }
        }
        s2 = KnownMaterialType(s2);

        if (sounds < phys_impact_max_sfx_per_frame->current.integer)
        {
            snd_alias_list_t* alias =
                Phys_GetSoundAliasForImpact(Phys_RemmapSurfaceType(s1), Phys_RemmapSurfaceType(s2));
            if (alias)
            {
                ++sounds;
                PlayImpactSound(point, alias);
            }
        }
        if (effects < phys_impact_max_pfx_per_frame->current.integer)
        {
            const int shown = fx_surface_type_priorities[s2] >= fx_surface_type_priorities[s1] ? s1 : s2;
            if (const FxEffectDef* effect = ImpactEffect(shown))
            {
                ++effects;
                PlayImpactEffect(point, hardest->m_normal, effect);
            }
        }
    }
}
