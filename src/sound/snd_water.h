// Water sounds: the splashes, voices, gulps and swimming loops that follow a swimmer through the surface,
// the water state of the local player and of four other entities, and the simple play functions.
#pragma once

#include "sound/snd_ent_handle.h"
#include "sound/snd_fader.h"

struct snd_alias_list_t;

// One set of water alias lists; a list that does not exist is null.
struct snd_water_sounds
{
    snd_alias_list_t* dive_in_start;
    snd_alias_list_t* dive_in;
    snd_alias_list_t* surface;
    snd_alias_list_t* vx_surface_drown;
    snd_alias_list_t* vx_surface;
    snd_alias_list_t* vx_gulp;
    snd_alias_list_t* swim_idle_loop;
    snd_alias_list_t* swim_loop;
};

// The water state of one entity, as its last update left it.
struct snd_player_water
{
    float waterHeight;           // of the surface
    float position[3];           // the entity's origin
    float viewHeight;            // of the eye above the origin
    unsigned int lastTransition; // ms, sound time of the last dive or surfacing
    unsigned int timeTillGulp;   // ms after lastTransition at which the next gulp is due
    SndEntHandle ent;
    // Playback ids, -1 for none.
    int startId, enterId, exitId, idleId, swimId, vxId;
    bool in_use;                    // of the entity records
    bool is_new;                    // cleared by every update, read by nothing
    snd_fader idleBlend, swimBlend; // the two loops' volumes, 0..1
};

constexpr int SND_MAX_ENT_WATER = 4;
constexpr unsigned int SND_WATER_TRANSITION_MS = 1000; // dives and surfacings are further apart than this
constexpr unsigned int SND_WATER_VOICE_MS = 4000;      // under water longer: a voice on surfacing
constexpr unsigned int SND_WATER_DROWN_MS = 12000;     // longer still: the near-drowning voice
constexpr unsigned int SND_WATER_GULP_MS = 3000;       // gulps come this much plus up to as much again apart

extern snd_water_sounds g_snd_water_sounds_3p;
extern snd_water_sounds g_snd_water_sounds_1p; // the same names with "_plr"
extern snd_player_water g_snd_player_water;    // local client 0's
extern snd_player_water g_snd_ent_water[SND_MAX_ENT_WATER];

void Snd_WaterStateInit(snd_player_water* water);
// One step of an entity's water sounds; whether the entity still needs its record (in the water, or a
// loop still fading out).
bool SND_UpdateWater(int localClientNum, SndEntHandle ent, float speed, const float* position,
                     float viewHeight, float waterHeight, const snd_water_sounds* sounds,
                     snd_player_water* state);
// The entity's record, taken (re-initialised, in use) when it holds none: a free one, else the one whose
// entity was farthest from the listener at its last update.
snd_player_water* Snd_GetWaterState(const float* listener, const float* position, SndEntHandle ent);

// Each plays an alias picked for the world from the list on the entity at the position and gives its
// playback id, -1 when nothing was picked; the volume forms set its script volume (0..1).
int SND_SimplePlayName(const char* name, SndEntHandle ent, const float* position);
int SND_SimplePlayList(snd_alias_list_t* list, SndEntHandle ent, const float* position);
int SND_SimplePlayListVolume(snd_alias_list_t* list, SndEntHandle ent, const float* position,
                             float attenuation);
