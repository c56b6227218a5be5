// The impact sounds and effects of physics contacts: their sound table, console variables, the per-pass
// playing of impacts and each object's periodic range check.
#pragma once

struct dvar_s;
struct snd_alias_list_t;
struct PhysObjUserData;

// The surfaces impacts are told apart by, for their sounds and their effects.
enum Phys_SurfaceType
{
    EFFECT_SURF_TYPE_HARD = 0,
    EFFECT_SURF_TYPE_SOFT = 1,
    EFFECT_SURF_TYPE_METAL = 2,
    EFFECT_SURF_TYPE_GLASS = 3,
    EFFECT_SURF_TYPE_WATER = 4,
    EFFECT_SURF_TYPE_WOOD = 5,
    EFFECT_SURF_TYPE_FOLIAGE = 6,
    EFFECT_SURF_TYPE_FLESH = 7,
    EFFECT_SURF_TYPE_COUNT = 8,
};

// One sound per unordered pair of impact surfaces.
constexpr int PHYS_IMPACT_SOUND_PAIRS = EFFECT_SURF_TYPE_COUNT * (EFFECT_SURF_TYPE_COUNT + 1) / 2;
// Material surface types the impact tables know: 0 to 30.
constexpr int PHYS_IMPACT_MATERIAL_TYPES = 31;
// m_flags of an object record: it is near enough to a player's view for its impacts to play.
constexpr int PHYS_OBJ_FLAG_IMPACT_IN_RANGE = 0x1;
// The row of the client game's impact-effect table whose effects physics impacts show.
constexpr int PHYS_IMPACT_FX_ROW = 15;

extern const dvar_s* phys_impact_intensity_limit;
// Read by creation to start an object's impact timers past their windows.
extern const dvar_s* phys_impact_silence_window;
extern const dvar_s* phys_impact_distance_cutoff;
extern const dvar_s* phys_impact_render;
extern const dvar_s* phys_impact_fx;
extern const dvar_s* phys_reeval_frequency;
extern const dvar_s* phys_impact_max_pfx_per_frame;
extern const dvar_s* phys_impact_max_sfx_per_frame;

// Looks the pair sounds up again from the loaded sound assets; at every start of the physics.
void Phys_InitSoundAliases();
// Registers the impact effects' console variables; once.
void Phys_EffectsInit();
// A material surface type's impact surface; a type the tables do not know counts as the default material.
Phys_SurfaceType Phys_RemmapSurfaceType(int materialType);
// The table slot of a pair of impact surfaces, the same for either order.
int Phys_GetSoundAliasIndex(Phys_SurfaceType a, Phys_SurfaceType b);
// The pair's sound, or null when it is silent.
snd_alias_list_t* Phys_GetSoundAliasForImpact(Phys_SurfaceType a, Phys_SurfaceType b);
// Whether an object's impacts may play now: out of its silence window and in range of a player.
bool Phys_CanPlayEffect(const PhysObjUserData& object);
// Plays the impacts of the world's current contacts, within the per-pass limits.
void Phys_EffectsProcess();
// Every reevaluation period, whether the object is near enough to an active local client's view.
void Phys_ReEvalPriority(PhysObjUserData& object);
