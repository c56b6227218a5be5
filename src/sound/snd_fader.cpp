// Faders, the reverb fader, curves, decibels, the equal-power crossfade and the data lookups by name.
#include "sound/snd_fader.h"

#include "core/com_print.h"

#include <cfloat>
#include <cmath>
#include <strings.h>

namespace
{
// Moves values toward goals over time and evaluates the curves and named records that shape the
// sound. snd_reverb_fader_t runs one snd_fader per reverb parameter: set gives the goals, update
// moves the values, get reads them out. Curves, patches and effects come from the table set
// g_globals points at, so SND_SetDriverGlobals must run before the lookups; until then they return
// null. The remaining functions are plain calculations that keep no state.
SndDriverGlobals* g_globals;

float Clamp01(float v)
{
    // A NaN fails both comparisons and comes out unchanged.
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

bool SameName(const char* a, const char* b)
{
    // Case is ignored, and names that agree in their first SND_NAME_CHARS characters count as
    // equal.
    return strncasecmp(a, b, SND_NAME_CHARS) == 0;
}

// The first entry whose name matches; otherwise the "default" entry, or null when that is missing too.
template <typename T, int N> T* FindByName(T (&table)[N], const char* name)
{
    for (T& t : table)
        if (SameName(t.name, name))
            return &t;
    // This ends the recursion: the fallback search for "default" must not start another one.
    if (SameName(name, "default"))
        return nullptr;
    return FindByName(table, "default");
}
} // namespace

void snd_fader::update(float dt)
{
    // A rate of 0 or less means no fading: the value jumps to the goal.
    if (rate > 0.0f)
    {
        const float diff = goal - value;
        const float step = rate * dt;
        // The smaller of the two keeps the value from overshooting. With rate 2 and dt 0.1 the
        // step is 0.2: from 0 toward 1 the value moves to 0.2, but from 0.9 only the missing 0.1.
        const float move = fabsf(diff) < step ? fabsf(diff) : step;
        if (diff >= 0.0f)
            value += move;
        else
            value -= move;
        return;
    }
    value = goal;
}

// The one list behind the constructor, update, set and get. A name must exist both in the fader
// and in snd_reverb_patch_t. The two numbers are the parameter's range, which only the constructor
// uses, to derive the rate.
#define SND_REVERB_FIELDS(X)                                                                                 \
    X(room, -10000.0f, 0.0f)                                                                                  \
    X(roomHF, -10000.0f, 0.0f)                                                                                \
    X(roomRolloffFactor, 0.0f, 10.0f)                                                                         \
    X(decayTime, 0.1f, 20.0f)                                                                                 \
    X(decayHFRatio, 0.1f, 2.0f)                                                                               \
    X(reflections, -10000.0f, 1000.0f)                                                                        \
    X(reflectionsDelay, 0.0f, 0.3f)                                                                           \
    X(reverb, -10000.0f, 2000.0f)                                                                             \
    X(reverbDelay, 0.0f, 0.1f)                                                                                \
    X(diffusion, 0.0f, 100.0f)                                                                                \
    X(density, 0.0f, 100.0f)                                                                                  \
    X(HFReference, 20.0f, 20000.0f)

snd_reverb_fader_t::snd_reverb_fader_t()
{
#define X(f, lo, hi) f = snd_fader{0.0f, 0.0f, 0.0f};
    SND_REVERB_FIELDS(X)
#undef X
    snd_reverb_patch_t patch;
    Snd_ReverbPatchDefault(&patch);
    set(&patch);
    // Any change crosses the parameter's whole range within a second.
#define X(f, lo, hi) f.set_rate(lo, hi, 1.0f);
    SND_REVERB_FIELDS(X)
#undef X
}

void snd_reverb_fader_t::update(float dt)
{
#define X(f, lo, hi) f.update(dt);
    SND_REVERB_FIELDS(X)
#undef X
}

// Only the goals change; the audible values follow in later updates.
void snd_reverb_fader_t::set(const snd_reverb_patch_t* patch)
{
#define X(f, lo, hi) f.set_goal(patch->f);
    SND_REVERB_FIELDS(X)
#undef X
}

void snd_reverb_fader_t::get(snd_reverb_patch_t* patch) const
{
// Takes the current value, not the goal, so a patch read during a fade lies between the old and
// the new one.
#define X(f, lo, hi) patch->f = f.value;
    SND_REVERB_FIELDS(X)
#undef X
}
#undef SND_REVERB_FIELDS

void Snd_ReverbPatchDefault(snd_reverb_patch_t* patch)
{
    *patch = snd_reverb_patch_t{};
    // Room, reflections and reverb sit at the bottom of their ranges.
    patch->room = -10000.0f;
    patch->roomHF = 0.0f;
    patch->roomRolloffFactor = 0.0f;
    patch->decayTime = 1.0f;
    patch->decayHFRatio = 0.5f;
    patch->reflections = -10000.0f;
    patch->reflectionsDelay = 0.02f;
    patch->reverb = -10000.0f;
    patch->reverbDelay = 0.04f;
    patch->diffusion = 100.0f;
    patch->density = 100.0f;
    patch->HFReference = 5000.0f;
}

float Snd_CurveEval(const snd_curve_t* curve, float t)
{
    // The count is forced into 1 to SND_MAX_CURVE_POINTS, so a bad one cannot lead outside the
    // array. A single point gives its own value everywhere.
    const int n = curve->pointCount < 1 ? 1 : (curve->pointCount > SND_MAX_CURVE_POINTS ? SND_MAX_CURVE_POINTS
                                                                                         : curve->pointCount);
    const float (*p)[2] = curve->points;
    if (t <= p[0][0])
        return p[0][1];
    if (t >= p[n - 1][0])
        return p[n - 1][1];
    for (int i = 1; i < n; ++i)
        if (p[i][0] >= t && p[i - 1][0] <= t)
        {
            // Between (0.5, 0.2) and (1, 1), t = 0.75 gives w = 0.5 and the result 0.6. With
            // ascending points, two at the same position cause no division by zero, because the
            // segment before them matches first.
            const float w = (t - p[i - 1][0]) / (p[i][0] - p[i - 1][0]);
            return (1.0f - w) * p[i - 1][1] + w * p[i][1];
        }
    // A t strictly between the end points always has a pair around it, so only a NaN in t or in
    // the points leads here.
    Com_PrintError(9, "invalid curve data in curve '%s'\n", curve->name);
    return p[n - 1][1];
}

float Snd_CurveEvalOverRange(const snd_curve_t* curve, float x, float start, float end)
{
    // An empty range acts as a step, which also avoids dividing by zero.
    if (end == start)
        return Snd_CurveEval(curve, x < start ? 0.0f : 1.0f);
    // With start 100 and end 300, x = 150 reads the curve at 0.25. A reversed range works too:
    // from 300 to 100 the same x gives 0.75.
    return Snd_CurveEval(curve, Clamp01((x - start) / (end - start)));
}

float Snd_dBToLinear(float db)
{
    return powf(10.0f, db / 20.0f);
}

void Snd_EqualPowerFadeCoefs(float t, float* a, float* b)
{
    // The squares of the two factors add up to 1, so t = 0.5 gives about 0.707 for both. The
    // results are clamped because the float for half pi is slightly too large and its cosine falls
    // just below 0.
    t = Clamp01(t);
    *a = Clamp01(cosf(t * 1.57079637f));
    *b = Clamp01(sinf(t * 1.57079637f));
}

void SND_SetDriverGlobals(SndDriverGlobals* globals)
{
    // Only the pointer is kept, so the tables must outlive their use here.
    g_globals = globals;
}

SndDriverGlobals* SND_GetDriverGlobals()
{
    return g_globals;
}

const snd_curve_t* SND_GetCurveByIndex(int index)
{
    if (!g_globals || index < 0 || index >= SND_MAX_CURVES)
        return nullptr;
    return &g_globals->curves[index];
}

snd_reverb_patch_t* SND_GetReverbPatch(const char* name)
{
    return g_globals ? FindByName(g_globals->reverbPatches, name) : nullptr;
}

snd_master_effect_t* SND_GetMasterEffect(const char* name)
{
    return g_globals ? FindByName(g_globals->masterEffects, name) : nullptr;
}

void SND_GetNearestPointOnSegment(const float* point, const float* a, const float* b, float* out)
{
    const float ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float len2 = ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2];
    // A segment shorter than one unit counts as the point a, which also keeps the division below
    // away from zero.
    if (len2 < 1.0f)
    {
        out[0] = a[0], out[1] = a[1], out[2] = a[2];
        return;
    }
    // t is the point's projection along the segment: for a = (0, 0, 0), b = (10, 0, 0) and point
    // (4, 3, 0) it is 40 / 100 = 0.4, giving (4, 0, 0).
    const float t = ((point[0] - a[0]) * ab[0] + (point[1] - a[1]) * ab[1] + (point[2] - a[2]) * ab[2]) / len2;
    if (t < 0.0f)
    {
        out[0] = a[0], out[1] = a[1], out[2] = a[2];
        return;
    }
    if (t > 1.0f)
    {
        out[0] = b[0], out[1] = b[1], out[2] = b[2];
        return;
    }
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] + t * ab[i];
}

void SND_GetNearestPointOnStrip(const float* point, const float (*verts)[3], unsigned int count,
                                float* position)
{
    float best = FLT_MAX;
    // Writing i + 1 < count avoids the wrap of count - 1 at zero. With fewer than two vertices the
    // loop does not run and position keeps what the caller put there.
    for (unsigned int i = 0; i + 1 < count; ++i)
    {
        float q[3];
        SND_GetNearestPointOnSegment(point, verts[i], verts[i + 1], q);
        const float d[3] = {q[0] - point[0], q[1] - point[1], q[2] - point[2]};
        const float d2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        // Squared distances are enough for comparing, and on a tie the earlier segment wins.
        if (d2 < best)
        {
            best = d2;
            position[0] = q[0], position[1] = q[1], position[2] = q[2];
        }
    }
}
