// Water sounds: splashes and an entry sound when the eye goes under, a surfacing splash and voice, gulps
// while under, and the idle and swimming loops crossfaded by speed; the water state of the local player
// and of four other entities; and the simple play functions they, the shellshock and flame sounds use.
#include "sound/snd_water.h"

#include "core/call_trace.h"
#include "core/q_math.h"
#include "platform/sys_services.h"
#include "sound/snd_init.h"
#include "sound/snd_levels.h"
#include "sound/snd_local.h"
#include "sound/snd_play.h"
#include "sound/snd_update.h"
#include "sound/sound.h"

#include <algorithm>
#include <cstring>
#include <iterator>

snd_water_sounds g_snd_water_sounds_3p;
snd_water_sounds g_snd_water_sounds_1p;
snd_player_water g_snd_player_water;
snd_player_water g_snd_ent_water[SND_MAX_ENT_WATER];

namespace
{
constexpr int SIMPLE_PLAY_ENTITY = 1022;    // the world: every entity picks the same variants
constexpr float LOOP_FADE_RATE = 1.0f;      // per second
constexpr float SPLASH_FULL_SPEED = 250.0f; // units a second; slower dives splash down to 0.1
constexpr float EXIT_FULL_SPEED = 50.0f;
constexpr float SWIM_SPEED_MIN = 10.0f; // below it only the idle loop; 20 above it only the swim loop
constexpr float SWIM_SPEED_RANGE = 20.0f;
constexpr float SURFACE_BAND = 0.25f; // the origin within this share of the view height under the surface

// The lists of a set, in field order.
snd_alias_list_t* snd_water_sounds::*const kWaterFields[] = {
    &snd_water_sounds::dive_in_start,    &snd_water_sounds::dive_in,    &snd_water_sounds::surface,
    &snd_water_sounds::vx_surface_drown, &snd_water_sounds::vx_surface, &snd_water_sounds::vx_gulp,
    &snd_water_sounds::swim_idle_loop,   &snd_water_sounds::swim_loop,
};
const char* const kWaterNames3p[] = {
    "dive_in_start", "dive_in", "surface",        "vx_surface_drown",
    "vx_surface",    "vx_gulp", "swim_idle_loop", "swim_loop",
};
const char* const kWaterNames1p[] = {
    "dive_in_start_plr", "dive_in_plr", "surface_plr",        "vx_surface_drown_plr",
    "vx_surface_plr",    "vx_gulp_plr", "swim_idle_loop_plr", "swim_loop_plr",
};
static_assert(std::size(kWaterNames3p) == std::size(kWaterFields));
static_assert(std::size(kWaterNames1p) == std::size(kWaterFields));

unsigned int GulpInterval()
{
    return SND_WATER_GULP_MS + static_cast<unsigned int>(Q_rand()) % SND_WATER_GULP_MS;
}

// 0.1 at rest up to 1 at full speed, rising with the square of the speed.
float SplashVolume(float speed, float fullSpeed)
{
    const float s = std::clamp(speed, 0.0f, fullSpeed) / fullSpeed;
    return 0.1f + 0.9f * s * s;
}

void ClearFinished(int& id)
{
    if (id != -1 && !SND_IsPlaying(id))
        id = -1;
}

// Whether the two handles name one entity of one local client (the kill-camera bit aside).
bool SameEntity(SndEntHandle a, SndEntHandle b)
{
    return (a.field >> 1) == (b.field >> 1);
}

float DistanceSq(const float* a, const float* b)
{
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}
} // namespace

void SND_InitWaterSounds()
{
    for (size_t i = 0; i < std::size(kWaterFields); ++i)
    {
        g_snd_water_sounds_3p.*kWaterFields[i] = Com_FindSoundAlias(kWaterNames3p[i]);
        g_snd_water_sounds_1p.*kWaterFields[i] = Com_FindSoundAlias(kWaterNames1p[i]);
    }
}

void Snd_WaterStateInit(snd_player_water* water)
{
    water->waterHeight = 0.0f;
    memset(water->position, 0, sizeof(water->position));
    water->viewHeight = 0.0f;
    water->lastTransition = 0;
    water->timeTillGulp = 0;
    water->ent.field = 0;
    // startId is kept: it is only ever cleared once its sound has ended.
    water->enterId = -1;
    water->exitId = -1;
    water->idleId = -1;
    water->swimId = -1;
    water->vxId = -1;
    water->in_use = false;
    water->is_new = false;
    for (snd_fader* blend : {&water->idleBlend, &water->swimBlend})
    {
        blend->set_rate(LOOP_FADE_RATE);
        blend->goal = 0.0f;
        blend->value = 0.0f;
    }
}

void Snd_WaterInit()
{
    COM_TRACE_CALL();
    memset(static_cast<void*>(&g_snd_player_water), 0, sizeof(g_snd_player_water));
    Snd_WaterStateInit(&g_snd_player_water);
}

// Only local client 0 has a record; no other is ever under water.
float Snd_ClientUnderWater(int localClientNum)
{
    if (localClientNum != 0)
        return 0.0f;
    const snd_player_water& w = g_snd_player_water;
    return w.waterHeight - w.position[2] - w.viewHeight;
}

void SND_UpdateWater(float dt)
{
    g_snd_player_water.idleBlend.update(dt);
    g_snd_player_water.swimBlend.update(dt);
    for (snd_player_water& w : g_snd_ent_water)
    {
        if (!w.in_use)
            continue;
        w.idleBlend.update(dt);
        w.swimBlend.update(dt);
    }
}

bool SND_UpdateWater(int, SndEntHandle ent, float speed, const float* position, float viewHeight,
                     float waterHeight, const snd_water_sounds* sounds, snd_player_water* state)
{
    const unsigned int now = static_cast<unsigned int>(Sys_Milliseconds());
    ClearFinished(state->startId);
    ClearFinished(state->enterId);
    ClearFinished(state->exitId);
    ClearFinished(state->idleId);
    ClearFinished(state->swimId);

    const bool wasUnderWater = state->position[2] + state->viewHeight < state->waterHeight;
    const bool underWater = position[2] + viewHeight < waterHeight;
    const bool onSurface = position[2] + SURFACE_BAND * viewHeight < waterHeight;
    const bool canTransition = static_cast<int>(now - state->lastTransition) > int(SND_WATER_TRANSITION_MS);
    bool needed = false;

    if (!wasUnderWater && underWater && canTransition)
    {
        state->startId = SND_SimplePlayListVolume(sounds->dive_in_start, ent, position,
                                                  SplashVolume(speed, SPLASH_FULL_SPEED));
        state->enterId = SND_SimplePlayList(sounds->dive_in, ent, position);
        state->lastTransition = now;
        state->timeTillGulp = GulpInterval();
        needed = true;
    }
    if (wasUnderWater && !underWater && canTransition)
    {
        state->exitId =
            SND_SimplePlayListVolume(sounds->surface, ent, position, SplashVolume(speed, EXIT_FULL_SPEED));
        const unsigned int under = now - state->lastTransition;
        if (under > SND_WATER_DROWN_MS)
        {
            SND_StopPlayback(state->vxId);
            state->vxId = SND_SimplePlayList(sounds->vx_surface_drown, ent, position);
        }
        else if (under > SND_WATER_VOICE_MS)
        {
            SND_StopPlayback(state->vxId);
            state->vxId = SND_SimplePlayList(sounds->vx_surface, ent, position);
        }
        state->lastTransition = now;
        needed = true;
    }

    if (underWater || onSurface)
    {
        const float s = std::clamp(speed - SWIM_SPEED_MIN, 0.0f, SWIM_SPEED_RANGE) / SWIM_SPEED_RANGE;
        float idleGoal, swimGoal;
        Snd_EqualPowerFadeCoefs(s, &idleGoal, &swimGoal);
        state->idleBlend.set_goal(idleGoal);
        state->swimBlend.set_goal(swimGoal);
        if (underWater && now - state->lastTransition > state->timeTillGulp)
        {
            state->timeTillGulp += GulpInterval();
            state->vxId = SND_SimplePlayList(sounds->vx_gulp, ent, position);
        }
        needed = true;
    }
    else
    {
        state->idleBlend.set_goal(0.0f);
        state->swimBlend.set_goal(0.0f);
    }

    // Asked for every update, a loop continues at its new volume; once no longer asked for it ends.
    if (state->idleBlend.get_value() > SND_SILENCE)
    {
        state->idleId =
            SND_SimplePlayListVolume(sounds->swim_idle_loop, ent, position, state->idleBlend.get_value());
        needed = true;
    }
    if (state->swimBlend.get_value() > SND_SILENCE)
    {
        state->swimId =
            SND_SimplePlayListVolume(sounds->swim_loop, ent, position, state->swimBlend.get_value());
        needed = true;
    }

    state->waterHeight = waterHeight;
    memcpy(state->position, position, sizeof(state->position));
    state->viewHeight = viewHeight;
    state->ent = ent;
    state->is_new = false;
    return needed;
}

// Only local client 0 becomes active; the others have no record and no water sounds.
void SND_UpdateWaterPlayer(int localClientNum, SndEntHandle handle, float speed, const float* position,
                           float viewHeight, float waterHeight)
{
    COM_TRACE_CALL_ARGS("%u %g %g %g", handle.field, static_cast<double>(speed),
                        static_cast<double>(viewHeight), static_cast<double>(waterHeight));
    if (localClientNum != 0)
        return;
    SND_UpdateWater(localClientNum, handle, speed, position, viewHeight, waterHeight, &g_snd_water_sounds_1p,
                    &g_snd_player_water);
}

void SND_UpdateWaterEnt(int localClientNum, SndEntHandle handle, float speed, const float* position,
                        float viewHeight, float waterHeight)
{
    COM_TRACE_CALL_ARGS("%u %g %g %g", handle.field, static_cast<double>(speed),
                        static_cast<double>(viewHeight), static_cast<double>(waterHeight));
    float listener[3];
    SND_GetNearestListenerPosition(position, listener);
    snd_player_water* state = Snd_GetWaterState(listener, position, handle);
    if (!state)
        return;
    if (!SND_UpdateWater(localClientNum, handle, speed, position, viewHeight, waterHeight,
                         &g_snd_water_sounds_3p, state))
        state->in_use = false;
}

// A record taken from another entity leaves that entity's sounds playing: its loops, no longer asked
// for, end by themselves.
snd_player_water* Snd_GetWaterState(const float* listener, const float*, SndEntHandle ent)
{
    snd_player_water* taken = nullptr;
    for (snd_player_water& w : g_snd_ent_water)
    {
        if (!SameEntity(w.ent, ent))
            continue;
        if (!w.in_use)
        {
            Snd_WaterStateInit(&w);
            w.in_use = true;
        }
        return &w;
    }
    for (snd_player_water& w : g_snd_ent_water)
    {
        if (!w.in_use)
        {
            taken = &w;
            break;
        }
    }
    if (!taken)
    {
        float farthest = -1.0f;
        for (snd_player_water& w : g_snd_ent_water)
        {
            const float d = DistanceSq(w.position, listener);
            if (d > farthest)
            {
                farthest = d;
                taken = &w;
            }
        }
    }
    Snd_WaterStateInit(taken);
    taken->in_use = true;
    return taken;
}

int SND_SimplePlayName(const char* name, SndEntHandle ent, const float* position)
{
    const snd_alias_t* alias = Com_PickSoundAlias(name, SIMPLE_PLAY_ENTITY);
    if (!alias)
        return -1;
    return SND_PlaySoundAlias(alias, ent, position, 0, SASYS_CGAME);
}

int SND_SimplePlayNameVolume(const char* name, SndEntHandle ent, const float* position, float attenuation)
{
    COM_TRACE_CALL_ARGS("%s %u %g", name ? name : "(null)", ent.field, static_cast<double>(attenuation));
    const int id = SND_SimplePlayName(name, ent, position);
    SND_SetPlaybackAttenuation(id, attenuation);
    return id;
}

int SND_SimplePlayList(snd_alias_list_t* list, SndEntHandle ent, const float* position)
{
    const snd_alias_t* alias = Com_PickSoundAliasFromList(list, SIMPLE_PLAY_ENTITY);
    if (!alias)
        return -1;
    return SND_PlaySoundAlias(alias, ent, position, 0, SASYS_CGAME);
}

int SND_SimplePlayListVolume(snd_alias_list_t* list, SndEntHandle ent, const float* position,
                             float attenuation)
{
    const int id = SND_SimplePlayList(list, ent, position);
    SND_SetPlaybackAttenuation(id, attenuation);
    return id;
}
