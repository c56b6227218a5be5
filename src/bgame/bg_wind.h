// The global wind and what it drives each client frame: sixteen variant winds swaying foliage, the
// grass gusts near the viewer, and the wind of effects.
#pragma once

constexpr int WIND_VARIANT_COUNT = 16;
constexpr int WIND_OFFSET_COUNT = 17;
constexpr int WIND_GRASS_GUSTS = 16;
constexpr int WIND_SEED = 32767;

struct VariantWind
{
    float wind_vector[3];
    float rustle_angular_frequency[3];
    float rustle_amplitude[3];
    float blade_acceleration;
    float blade_velocity; // the spring angle handed to the renderer
    int reset_timer;
    int gust_start;
    int gust_dur;
};

struct GrassWind
{
    float pos[2];
    float dir[2];
    float strength_skew;
    int life_span;
    int start_time;
};

// The wind state; storage of grass gusts exists for one local client.
struct WindState
{
    VariantWind variants[WIND_VARIANT_COUNT];
    GrassWind grass[1][WIND_GRASS_GUSTS];
    float offsets[WIND_OFFSET_COUNT];
    int windIndex;
    float lastGlobalWind[4];
    int previousTime;
    bool started;
};
extern WindState g_wind;

void BG_Wind_RegisterDvars();
void BG_UpdateWind(int cur_time);
void BG_SeedVarintWinds(int seed, int start_time);
void BG_GetVariantWindVector(int variant, float* out);
void BG_GetGlobalWind(float* out);
