// Faders (a value moving toward a goal at a rate per second), the reverb fader over a patch's twelve
// parameters, falloff curves, decibels, the equal-power crossfade, nearest points on segments and
// strips, and the lookups of curves, reverb patches and master effects in the sound data.
#pragma once

#include "sound/snd_data.h"

class snd_fader
{
public:
    float value;
    float goal;
    float rate; // per second; 0 or less jumps

    void set_rate(float r) { rate = r; }
    void set_rate(float delta, float time) { rate = time < 1e-5f ? 0.0f : delta / time; }
    void set_rate(float from, float to, float time) { set_rate(to - from, time); }
    void set_value(float v) { value = goal = v; }
    // Only a rate of exactly 0 jumps here; update jumps for any rate not above 0.
    void set_goal(float g)
    {
        goal = g;
        if (rate == 0.0f)
            value = g;
    }
    float get_goal() const { return goal; }
    float get_value() const { return value; }
    float get_value_sq() const { return value * value; }
    void update(float dt);
    void go_to_goal() { value = goal; }
};

class snd_reverb_fader_t
{
public:
    snd_fader room, roomHF, roomRolloffFactor, decayTime, decayHFRatio, reflections, reflectionsDelay,
        reverb, reverbDelay, diffusion, density, HFReference;

    snd_reverb_fader_t();
    void update(float dt);
    void set(const snd_reverb_patch_t* patch);
    void get(snd_reverb_patch_t* patch) const;
};

void Snd_ReverbPatchDefault(snd_reverb_patch_t* patch);
float Snd_CurveEval(const snd_curve_t* curve, float t);
// A range with equal ends is a step: 0 below its start, 1 from it.
float Snd_CurveEvalOverRange(const snd_curve_t* curve, float x, float start, float end);
float Snd_dBToLinear(float db);
void Snd_EqualPowerFadeCoefs(float t, float* a, float* b);

// The sound data the lookups read; null until it is loaded.
void SND_SetDriverGlobals(SndDriverGlobals* globals);
SndDriverGlobals* SND_GetDriverGlobals();
const snd_curve_t* SND_GetCurveByIndex(int index); // null without data or beyond the table
snd_reverb_patch_t* SND_GetReverbPatch(const char* name);
snd_master_effect_t* SND_GetMasterEffect(const char* name);

void SND_GetNearestPointOnSegment(const float* point, const float* a, const float* b, float* out);
void SND_GetNearestPointOnStrip(const float* point, const float (*verts)[3], unsigned int count,
                                float* position);
