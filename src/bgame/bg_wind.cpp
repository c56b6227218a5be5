// The wind: variant winds derived from the global wind with fixed-seed offsets so that one global wind
// always sways foliage the same way, grass gusts rolling past the viewer, and the effects' wind.
#include "bgame/bg_wind.h"

#include "cgame/cg_local.h"
#include "core/dvar.h"
#include "core/q_math.h"
#include "effects/fx_wind.h"
#include "render/r_foliage.h"

#include <cmath>
#include <cstring>

// Turns one global wind vector into rustle and spring angles for foliage variants, force points
// for grass gusts and a wind description for effects. BG_UpdateWind drives it: when the global
// vector changes it calls BG_SeedVarintWinds, which refills the shared offset table, and both the
// variant vectors and new grass gusts take their deviation from that table. Variants, gusts,
// offsets and the previous clock value all live in g_wind. BG_Wind_RegisterDvars has to run first,
// because seeding and updating read their settings through the pointers listed in the dvar table.
WindState g_wind;

namespace
{
constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2.0f * kPi;
constexpr unsigned short kWindFlags = 0x1008;
// Milliseconds, like the clock passed to BG_UpdateWind.
constexpr int kVariantResetInterval = 30000;
// Sixteen variants at 1875 ms each make up one whole reset interval: 16 * 1875 = 30000.
constexpr int kVariantStagger = 1875;

const dvar_s* wind_global_vector;
const dvar_s* wind_global_low_altitude;
const dvar_s* wind_global_hi_altitude;
const dvar_s* wind_global_low_strength_percent;
const dvar_s* wind_leaf_scale;
const dvar_s* wind_grass_gustinterval;
const dvar_s* wind_grass_scale;
const dvar_s* wind_grass_tension;
const dvar_s* wind_grass_gust_speed;
const dvar_s* wind_grass_gust_radius;
const dvar_s* wind_grass_gust_strength;
const dvar_s* wind_grass_gust_distance;

// A fresh C library draw centred on 0, about -0.5..0.5.
float CenteredRand()
{
    return static_cast<float>(Q_rand() - 16383) / 32767.0f;
}

float LengthSquared(const float* v)
{
    return v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
}

// With an interval below 2 the half length is 0: the gust then lasts 0 ms (a new one each update),
// and the draw is still taken so that the sequence does not depend on the interval.
int DrawGustDuration()
{
    // The default interval of 250 gives a half of 125, so a gust lasts 125 + (0..124), that is 125
    // to 249 ms.
    const int half = static_cast<int>(wind_grass_gustinterval->current.value * 0.5f);
    const int draw = Q_rand();
    return half > 0 ? half + draw % half : 0;
}

// Scales each component of the global wind by one plus a small offset, so a zero component stays
// zero. It also leaves the variant's number in windIndex, which SpawnGrassGust reads to choose its
// own offsets.
void DeriveVariantVector(int variant, const float* global)
{
    g_wind.windIndex = variant;
    VariantWind& wind = g_wind.variants[variant];
    // The offsets lie within about 0.05 of zero, so a component of 100 ends between 95 and 105.
    // Neighbouring variants share entries, and the modulo is needed at the end of the table:
    // variant 15 with k = 2 reaches 17, which wraps to entry 0.
    for (int k = 0; k < 3; ++k)
        wind.wind_vector[k] = global[k] + global[k] * g_wind.offsets[(variant + k) % WIND_OFFSET_COUNT];
}

void SpawnGrassGust(GrassWind& gust, const float* global, const float* viewOrigin, int cur_time)
{
    const int w = g_wind.windIndex;
    const float speed = wind_grass_gust_speed->current.value;
    gust.dir[0] = global[0] * (1.0f + g_wind.offsets[w % WIND_OFFSET_COUNT]) * speed;
    gust.dir[1] = global[1] * (1.0f + g_wind.offsets[(w + 1) % WIND_OFFSET_COUNT]) * speed;
    // Used twice: it scales the gust's strength in UpdateGrassGusts and serves below as the
    // vertical part of the travel, which affects only the normalisation.
    gust.strength_skew = flrand(0.1f, 1.0f);
    gust.start_time = cur_time;
    gust.life_span = irand(5000, 10000);
    // Start half a life upwind so that the gust passes the viewer in the middle of its life.
    const float h = static_cast<float>(gust.life_span) * 0.5f / 1000.0f;
    // A life of 8000 ms gives h = 4 seconds, so a gust moving 100 units a second starts 400 units
    // upwind.
    const float back[3] = {-gust.dir[0] * h, -gust.dir[1] * h, -gust.strength_skew * h};
    gust.pos[0] = viewOrigin[0] + back[0];
    gust.pos[1] = viewOrigin[1] + back[1];
    const float length = std::sqrt(LengthSquared(back));
    // The horizontal part of a three-dimensional unit vector, so its length is at most 1 and the
    // sideways shift stays within the chosen distance.
    const float n[2] = {length > 0.0f ? back[0] / length : 0.0f, length > 0.0f ? back[1] / length : 0.0f};
    const float distance = wind_grass_gust_distance->current.value;
    const float side = flrand(-distance, distance);
    // (-n[1], n[0]) is the travel line turned by a quarter circle, so the gust passes beside the
    // viewer instead of straight through.
    gust.pos[0] += -n[1] * side;
    gust.pos[1] += n[0] * side;
}

// Respawns ended gusts, moves the living ones and hands each to the renderer. It must run before
// BG_UpdateWind stores the new previousTime, since the movement is measured from the old one.
void UpdateGrassGusts(int localClientNum, const float* global, const float* viewOrigin, int cur_time)
{
    for (GrassWind& gust : g_wind.grass[localClientNum])
    {
        // A gust that never lived (life 0 after a rebuild) respawns too, whatever the clock says.
        if (gust.life_span <= 0 || gust.start_time + gust.life_span < cur_time)
        {
            SpawnGrassGust(gust, global, viewOrigin, cur_time);
        }
        else
        {
            // Only gusts that were already alive move; a fresh one has just been placed for the
            // current time.
            const float dt = static_cast<float>(cur_time - g_wind.previousTime) / 1000.0f;
            gust.pos[0] += gust.dir[0] * dt;
            gust.pos[1] += gust.dir[1] * dt;
        }
        // The phase runs from 0 to pi over the life, so the strength swells from nothing, peaks
        // halfway and fades out again. At 4000 of 8000 ms the sine is 1, and a setting of 0.5 with
        // a skew of 0.6 gives 0.3. The branch above has made sure that life_span is not zero here.
        const float phase =
            kPi * static_cast<float>(cur_time - gust.start_time) / static_cast<float>(gust.life_span);
        const float strength =
            wind_grass_gust_strength->current.value * gust.strength_skew * std::sin(std::fmod(phase, kTwoPi));
        R_FoliageSetGrassWindForces(localClientNum, gust.pos, wind_grass_gust_radius->current.value,
                                    strength);
    }
}
} // namespace

// The minimum of 1 for wind_grass_scale matters, because BG_UpdateWind divides by that value.
static constexpr DvarTableRow s_windDvars[] = {
    Dvar_Vec3Row(&wind_global_vector, "wind_global_vector", 1.0f, 0.0f, 0.0f, -1000.0f, 1000.0f, kWindFlags,
                 "global wind force in units/sec. This is also the hi-level wind"),
    Dvar_FloatRow(&wind_global_low_altitude, "wind_global_low_altitude", 0.0f, -100000.0f, 100000.0f,
                  kWindFlags, "altitude of global low-level wind"),
    Dvar_FloatRow(&wind_global_hi_altitude, "wind_global_hi_altitude", 0.0f, -100000.0f, 100000.0f,
                  kWindFlags, "altitude of global hi-level wind"),
    Dvar_FloatRow(&wind_global_low_strength_percent, "wind_global_low_strength_percent", 1.0f, -20.0f, 20.0f,
                  kWindFlags,
                  "strength of global low-level wind, expressed as a percentage of wind_global_vector"),
    Dvar_FloatRow(&wind_leaf_scale, "wind_leaf_scale", 176.0f, 0.0f, 50000.0f, kWindFlags, ""),
    Dvar_FloatRow(&wind_grass_gustinterval, "wind_grass_gustinterval", 250.0f, 1.0f, 50000.0f, kWindFlags,
                  "global wind force gust interval"),
    Dvar_FloatRow(&wind_grass_scale, "wind_grass_scale", 10000.0f, 1.0f, 50000.0f, kWindFlags,
                  "global wind force scaler"),
    Dvar_FloatRow(&wind_grass_tension, "wind_grass_tension", 0.001f, 0.0f, 1.0f, kWindFlags,
                  "global wind grass tension (stiffness)"),
    Dvar_FloatRow(&wind_grass_gust_speed, "wind_grass_gust_speed", 1.0f, 0.0f, 10000.0f, kWindFlags,
                  "speed multiplier for gusts"),
    Dvar_FloatRow(&wind_grass_gust_radius, "wind_grass_gust_radius", 400.0f, 0.0f, 10000.0f, kWindFlags,
                  "size of global wind gust effector"),
    Dvar_FloatRow(&wind_grass_gust_strength, "wind_grass_gust_strength", 0.5f, 0.0f, 1.0f, kWindFlags,
                  "percentage to bump the wind in a gust"),
    Dvar_FloatRow(&wind_grass_gust_distance, "wind_grass_gust_distance", 2000.0f, 0.0f, 100000.0f, kWindFlags,
                  "max distance at which to place gusts"),
};

void BG_Wind_RegisterDvars()
{
    Dvar_RegisterTable(s_windDvars);
}

// Writes zeros when the vector is not registered or has another type, so the caller need not check
// for its existence.
void BG_GetGlobalWind(float* out)
{
    // Looked up in the live registry rather than through the registered pointer: the pointer outlives a
    // registry shutdown, and its record may then be empty or hold another variable. A text set from the
    // console before the registration is not the vector yet.
    static DvarKeptLookup globalLookup{"wind_global_vector"};
    const dvar_s* global = Dvar_FindVarKept(&globalLookup);
    const bool exists = global && global->type == DVAR_TYPE_FLOAT_3;
    for (int k = 0; k < 3; ++k)
        out[k] = exists ? global->current.vector[k] : 0.0f;
}

// The number indexes the array directly and must lie in 0..15. Before the first seeding the
// vectors are still zero.
void BG_GetVariantWindVector(int variant, float* out)
{
    for (int k = 0; k < 3; ++k)
        out[k] = g_wind.variants[variant].wind_vector[k];
}

// The order of the draws is part of the result: seventeen offsets first, then for each variant one
// gust length and three pairs of rustle values. Adding, removing or moving a draw changes what
// comes after it for the same seed.
void BG_SeedVarintWinds(int seed, int start_time)
{
    const float* global = wind_global_vector->current.vector;
    Q_srand(static_cast<unsigned int>(seed));
    for (float& offset : g_wind.offsets)
        offset = 0.1f * CenteredRand();

    const float leafScale = wind_leaf_scale->current.value;
    // One sixteenth of the interval, so that the variants' gusts do not all end together. The
    // default 250 gives 15 ms: variant 0 starts 240 ms before start_time and variant 15 starts 15
    // ms before it.
    const int gustStep = static_cast<int>(wind_grass_gustinterval->current.value * 0.0625f);
    for (int i = 0; i < WIND_VARIANT_COUNT; ++i)
    {
        VariantWind& wind = g_wind.variants[i];
        wind.reset_timer = start_time - (WIND_VARIANT_COUNT - i) * kVariantStagger;
        wind.gust_start = start_time - (WIND_VARIANT_COUNT - i) * gustStep;
        wind.gust_dur = DrawGustDuration();
        DeriveVariantVector(i, global);
        // Rustling grows with the square of the wind speed. At the default leaf scale a wind of
        // 176 units gives a scale of 1, hence amplitudes up to about 0.5 and frequencies up to
        // about 1.57 radians a second.
        const float scale = LengthSquared(wind.wind_vector) / (leafScale * leafScale);
        for (int j = 0; j < 3; ++j)
        {
            wind.rustle_amplitude[j] = CenteredRand() * scale;
            wind.rustle_angular_frequency[j] = kPi * CenteredRand() * scale;
        }
    }
    for (auto& client : g_wind.grass)
    {
        for (GrassWind& gust : client)
        {
            // A zero life makes the next UpdateGrassGusts respawn the gust, so none keeps
            // travelling with the old wind.
            gust.life_span = 0;
            gust.start_time = 0;
        }
    }
}

void BG_UpdateWind(int cur_time)
{
    if (!g_wind.started)
    {
        g_wind.started = true;
        // Without this the first step of the gusts would span the whole clock so far instead of
        // zero.
        g_wind.previousTime = cur_time;
    }
    // The previous time follows the paused clock so that gusts do not jump on resuming.
    if (CG_GetPausedValue() != 0)
    {
        g_wind.previousTime = cur_time;
        return;
    }

    const float* global = wind_global_vector->current.vector;
    // The kept copy starts as zeros, so the first nonzero vector also causes a seeding. The seed
    // is the same each time, so a changed wind gets the same offsets again.
    if (std::memcmp(global, g_wind.lastGlobalWind, sizeof(g_wind.lastGlobalWind)) != 0)
    {
        std::memcpy(g_wind.lastGlobalWind, global, sizeof(g_wind.lastGlobalWind));
        BG_SeedVarintWinds(WIND_SEED, cur_time);
    }

    const float seconds = static_cast<float>(cur_time) / 1000.0f;
    for (int i = 0; i < WIND_VARIANT_COUNT; ++i)
    {
        VariantWind& wind = g_wind.variants[i];
        if (wind.reset_timer <= cur_time)
        {
            wind.reset_timer = cur_time + kVariantResetInterval;
            // This also moves windIndex to the variant, and so selects the offsets for grass gusts
            // spawned later in the update.
            DeriveVariantVector(i, global);
        }
        for (int j = 0; j < 3; ++j)
        {
            const float angle = wind.rustle_amplitude[j] *
                                std::sin(std::fmod(seconds * wind.rustle_angular_frequency[j], kTwoPi));
            R_SetVariantWindRustleAngle(i, j, angle);
        }
        if (wind.gust_start + wind.gust_dur <= cur_time)
        {
            wind.gust_start = cur_time;
            wind.gust_dur = DrawGustDuration();
            const float r = Q_random();
            // The logarithm flattens strong winds: a wind of 100 units with r = 0.5 gives ln(5001)
            // / 10000, about 0.00085. The new push replaces the acceleration, while the velocity
            // carries on.
            wind.blade_acceleration = std::log(1.0f + LengthSquared(wind.wind_vector) * (1.0f - r)) /
                                      wind_grass_scale->current.value;
        }
        // One spring step per update, not scaled by the frame time.
        wind.blade_velocity += wind.blade_acceleration;
        // The pull works against the velocity just updated, which makes the value swing around
        // zero instead of growing. At the default tension of 0.001 a full swing would take about
        // 199 updates if no gust interrupted it.
        wind.blade_acceleration -= wind_grass_tension->current.value * wind.blade_velocity;
        R_SetVariantWindSpringAngle(i, wind.blade_velocity);
    }

    // Without the client game's array there is no viewer to place gusts around, so the grass is
    // skipped while the renderer and effects still get the wind.
    if (cgArray)
        UpdateGrassGusts(0, global, cgArray->refdef.vieworg, cur_time);

    R_SetWindDirection(global);
    FX_WindInfo info;
    for (int k = 0; k < 3; ++k)
        info.windVector[k] = global[k];
    info.lowWindAltitude = wind_global_low_altitude->current.value;
    info.hiWindAltitude = wind_global_hi_altitude->current.value;
    info.lowWindStrengthPercent = wind_global_low_strength_percent->current.value;
    FX_SetGlobalWind(info);
    g_wind.previousTime = cur_time;
}
