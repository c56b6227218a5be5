// The per-channel levels: each sound frame a channel's faders advance, a 3-D sound follows its entity and
// its simulated motion, and its distance, falloff, priority, pan and dry and wet levels are derived.
#include "sound/snd_levels.h"

#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/q_math.h"
#include "sound/snd_driver.h"
#include "sound/snd_pan.h"

#include <cmath>

namespace
{
// Each setting pairs a console variable's name with a number equal to the default registered for
// it in snd_init.cpp. Change the two together.
SndSetting s_volume{{"snd_volume"}, 1.0f};
SndSetting s_menuSfx{{"snd_menu_sfx"}, 1.0f};
SndSetting s_menuMusic{{"snd_menu_music"}, 1.0f};
SndSetting s_menuVoice{{"snd_menu_voice"}, 1.0f};
SndSetting s_menuMaster{{"snd_menu_master"}, 1.0f};
SndSetting s_dopplerScale{{"snd_dopplerScale"}, 25.0f};
SndSetting s_pitchTimescale{{"snd_pitch_timescale"}, 0.0f};
SndSetting s_omni{{"snd_omnidirectionalPercentage"}, 0.0f};
SndSetting s_waterOmniDistance{{"snd_water_omni_distance"}, 60.0f};
SndSetting s_waterOmniAmount{{"snd_water_omni_amount"}, 0.5f};
SndSetting s_distanceLpf{{"snd_distanceLpf"}, -30.0f};
SndSetting s_dlpfMinDistance{{"snd_dlpf_min_distance"}, 800.0f};
SndSetting s_dlpfMaxDistance{{"snd_dlpf_max_distance"}, 3000.0f};
SndSetting s_occlusionAttenuation{{"snd_occlusion_attenuation"}, -45.0f};
SndSetting s_waterOcclusionDistance{{"snd_water_occlusion_distance"}, 60.0f};
SndSetting s_waterOcclusionMinimum{{"snd_water_occlusion_minimum"}, -8.0f};
SndSetting s_waterOcclusionAttenuation{{"snd_water_occlusion_attenuation"}, -30.0f};
SndSetting s_isBigDistance{{"snd_isbig_distance"}, 1000.0f};

// Expects lo to be no greater than hi. A NaN fails both comparisons and comes back unchanged.
float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

float Dot(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

float Distance(const float* a, const float* b)
{
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return sqrtf(Dot(d, d));
}

// Works by pointer distance, so the argument has to be an element of g_snd.chaninfo. A copy of a
// channel would give a meaningless index.
int ChannelIndex(const snd_channel_info_t* chaninfo)
{
    return int(chaninfo - g_snd.chaninfo);
}

// Gates both the team volume and the team pitch. UI sounds and sounds without a position are ruled
// out before the entity is looked at.
bool IsOnListenersSide(const snd_channel_info_t* chaninfo)
{
    return chaninfo->system != SASYS_UI && SND_IsAliasSpatialized(chaninfo->alias0) &&
           Snd_IsOnSameTeam(chaninfo->closestListenerIndex, SND_EntHandleEntityNum(chaninfo->sndEnt));
}

// Without sound data there is no curve and no falloff.
float CurveByIndex(int minIndex, int index, float minDist, float maxDist, float distance)
{
    const snd_curve_t* minCurve = SND_GetCurveByIndex(minIndex);
    const snd_curve_t* curve = SND_GetCurveByIndex(index);
    if (!minCurve || !curve)
        return 1.0f;
    return Snd_DistanceCurveEval(minCurve, curve, minDist, maxDist, distance);
}

// Settings are squared so that the lower part of a slider gets quieter faster. Sfx at 0.5 and
// master at 0.5 give 0.25 * 0.25 = 0.0625. A bus without info, or of a category not listed here,
// follows the master alone.
float MenuVolume(const snd_channel_info_t* chaninfo)
{
    const snd_bus_info_t* info = g_snd.buses[chaninfo->bus].info;
    const float master = s_menuMaster.value();
    float category = 1.0f;
    if (info)
    {
        switch (info->category)
        {
        case SND_CATEGORY_SFX:
            category = s_menuSfx.value();
            category *= category;
            break;
        case SND_CATEGORY_MUSIC:
            category = s_menuMusic.value();
            category *= category;
            break;
        case SND_CATEGORY_VOICE:
            category = s_menuVoice.value();
            category *= category;
            break;
        }
    }
    return category * master * master;
}

// Three independent controls multiply: the script's fader, the fixed modifier from the data and
// the moving bus volume. A missing info or volume group counts as 1. Values of 0.5, 0.8 and 1 give
// 0.4.
float BusVolume(const snd_channel_info_t* chaninfo)
{
    const snd_bus_t& bus = g_snd.buses[chaninfo->bus];
    float v = bus.scriptAttenuation.get_value();
    if (bus.info)
        v *= bus.info->volumeMod;
    if (g_snd.busVol)
        v *= g_snd.busVol->busVol[chaninfo->bus].volume;
    return v;
}

// Turns the listener's water reading into a share of the given distance: 30 over 60 gives 0.5.
// Readings of 0 or less give 0, which both callers take as no water effect.
float WaterShare(int listener, float distance)
{
    return Clamp(Snd_ClientUnderWater(listener) / distance, 0.0f, 1.0f);
}

// An alias whose speaker-map set has no map for the channel count is not heard from any speaker.
void ZeroPan(snd_speaker_map* pan, int inputs, int outputs)
{
    // Clearing comes first because the counts are part of the map and would be lost if set before
    // it.
    Snd_SpeakerMapZero(pan);
    pan->input_channel_count = inputs;
    pan->output_channel_count = outputs;
}

// Has to run after the attenuations, occlusion and listener index are up to date, since both level
// functions read them from the channel.
void StoreLevels(snd_channel_info_t* chaninfo)
{
    chaninfo->dryLevel = SND_GetDryLevel(chaninfo, SND_ATTENUATION_ALL);
    chaninfo->wetLevel = SND_GetWetLevel(chaninfo, SND_ATTENUATION_ALL);
}

// A sound without a position gets neutral values for all that depends on place: full distance
// level, no occlusion, listener 0. Its reverb send is used as it stands, not scaled by distance.
void Update2D(snd_channel_info_t* chaninfo, const snd_alias_t* alias)
{
    chaninfo->distanceAttenuation = 1.0f;
    chaninfo->reverbAttenuation = alias->reverbSend.get();
    chaninfo->baseDistance = 0.0f;
    chaninfo->losOcclusion.set_value(0.0f);
    chaninfo->closestListenerIndex = 0;
    const SndFileSpecificChannelInfo& file = chaninfo->soundFileInfo;
    // The pan depends on the file's channel count, which is known only once it is loaded. Until
    // then the old pan stays, but the levels below are still stored.
    if (file.loadingState == SFLS_LOADED && file.srcChannelCount != 0)
    {
        const int outputs = int(Snd_GetMixChannelCount(Snd_GetCurrentSpeakerConfig()));
        const snd_speaker_map* map = SND_GetSpeakerMap(alias->speakerMap, unsigned(file.srcChannelCount));
        if (map)
            Snd_SpeakerMapConvert(map, &chaninfo->pan, outputs);
        else
            ZeroPan(&chaninfo->pan, file.srcChannelCount, outputs);
    }
    StoreLevels(chaninfo);
}

// The order carries the result: the entity's position and motion first, then the nearest listener,
// then all that depends on distance, and last the pan and levels, which need a loaded file.
void Update3D(snd_channel_info_t* chaninfo, const snd_alias_t* alias, float dt)
{
    if (dt > 0.0f)
        SND_UpdatePosition(chaninfo, nullptr);
    // This still uses the listener picked in the previous update, as the new one is chosen only
    // after the sound has moved.
    if (chaninfo->entity_update != SND_ENTITY_NEVER)
    {
        const float* listener = g_snd.listeners[chaninfo->closestListenerIndex].orient.origin;
        const float v[3] = {listener[0] - chaninfo->position[0], listener[1] - chaninfo->position[1],
                            listener[2] - chaninfo->position[2]};
        const float lengthSq = Dot(v, v);
        // Skips the division when sound and listener share a point. The doppler goal then keeps
        // its last value.
        if (lengthSq > SND_SILENCE)
        {
            const float length = sqrtf(lengthSq);
            const float u[3] = {v[0] / length, v[1] / length, v[2] / length};
            // The dot product is the speed toward the listener, positive when approaching, so the
            // pitch rises. At 1% of the speed of sound and a scale of 25 the goal is 0.25, which
            // SND_GetPitch adds for aliases with the doppler flag.
            chaninfo->doppler.set_goal(s_dopplerScale.value() * Dot(chaninfo->velocity, u) /
                                       SND_SPEED_OF_SOUND);
        }
        chaninfo->doppler.update(dt);
    }
    // Simulated motion stands still while the channel is paused. It adds to whatever position the
    // entity gave above.
    if (!chaninfo->paused)
        for (int k = 0; k < 3; ++k)
            chaninfo->position[k] += chaninfo->fluxVelocity[k] * dt;
    // Done after the doppler step, which skips channels marked never, so a sound placed once still
    // gets a doppler goal in its first update.
    if (chaninfo->entity_update == SND_ENTITY_ONCE)
        chaninfo->entity_update = SND_ENTITY_NEVER;
    // A direction of practically zero length cannot define the cylinder's axis, so the first row
    // of the orientation stands in.
    if (Dot(chaninfo->direction, chaninfo->direction) < SND_SILENCE)
        for (int k = 0; k < 3; ++k)
            chaninfo->direction[k] = chaninfo->orientation[0][k];

    const int li = SND_GetListenerIndexNearestToOrigin(chaninfo->position);
    const snd_listener& listener = g_snd.listeners[li];
    chaninfo->closestListenerIndex = li;
    chaninfo->baseDistance = Distance(chaninfo->position, listener.orient.origin);
    const float distMin = alias->distMin;
    chaninfo->distanceAttenuation = CurveByIndex(alias->volumeMinFalloffCurve, alias->volumeFalloffCurve,
                                                 distMin, alias->distMax, chaninfo->baseDistance);
    // An outer level of 1 would give a factor of 1 everywhere, so the work is skipped and the 1
    // set by SND_UpdateChannel stands.
    if (alias->cylOuterLevel.get() != 1.0f)
        chaninfo->cylinderAttenuation = SND_CylinderAttenuation(
            chaninfo->position, chaninfo->direction, listener.orient.origin, alias->cylOuterLevel.get(),
            alias->cylInnerRadius.get(), alias->cylOuterRadius.get());
    // Shares the near distance with the dry falloff but has its own far distance, so reverb can
    // carry further than the direct sound or end sooner.
    chaninfo->reverbAttenuation = CurveByIndex(alias->reverbMinFalloffCurve, alias->reverbFalloffCurve,
                                               distMin, alias->distReverbMax, chaninfo->baseDistance) *
                                  alias->reverbSend.get();
    chaninfo->losOcclusion.update(dt);
    // Worked out before the loading test below, so a channel still waiting for its file has a
    // current priority.
    chaninfo->globalPriority =
        Snd_GetGlobalPriority(alias, Snd_GetGlobalPriorityVolume(alias, chaninfo->position));

    // A 3-D channel whose file is not loaded keeps its last pan and levels.
    if (chaninfo->soundFileInfo.loadingState != SFLS_LOADED)
        return;
    const int n = chaninfo->soundFileInfo.srcChannelCount;
    const snd_speaker_map* map = SND_GetSpeakerMap(alias->speakerMap, unsigned(n));
    const snd_speaker_map_set* set = SND_GetSpeakerMapByIndex(alias->speakerMap);
    const bool pan3d = set && Snd_SpeakerMapSetIsDefault(set);
    // Only reported: the sound is still panned, as a single input channel.
    if (pan3d && n != 1)
        Com_PrintError(9, "Sound alias %s is 3d but has a multichannel asset\n", alias->aliasName);
    // The map is built from zero every update, so no speaker level from the last position stays
    // behind. The channel counts are filled in afterwards.
    Snd_SpeakerMapZero(&chaninfo->pan);
    const unsigned int config = Snd_GetCurrentSpeakerConfig();
    if (pan3d)
    {
        chaninfo->pan.input_channel_count = 1;
        chaninfo->pan.output_channel_count = int(Snd_GetMixChannelCount(config));
        Snd_Pan3d(Snd_GetSpeakerConfig(config), chaninfo->position, &listener.orient.axis[0][0],
                  listener.orient.origin, alias->centerPercentage.get(), alias->lfePercentage.get(),
                  SND_GetOmni(chaninfo), &chaninfo->pan);
    }
    else if (map)
        chaninfo->pan = *map;
    else
        ZeroPan(&chaninfo->pan, n, int(Snd_GetMapChannelCount(config)));
    StoreLevels(chaninfo);
}
} // namespace

void SND_UpdateChannel(snd_channel_info_t* chaninfo, float dt)
{
    const snd_alias_t* alias = chaninfo->alias0;
    if (!alias)
        return;
    // The fade waits until the start delay is over and loading has ended, so a fade-in is not used
    // up before anything can be heard. An update with no elapsed time leaves it alone too.
    if (dt > 0.0f && chaninfo->startDelay <= 0 && chaninfo->soundFileInfo.loadingState != SFLS_LOADING)
    {
        chaninfo->fade.update(dt);
        // Both value and goal must be silent. A fade-in also starts near 0, but its goal is
        // higher, so it survives. Once stopped, the channel must not be updated further, hence the
        // return.
        if (chaninfo->fade.get_value() < SND_SILENCE && chaninfo->fade.get_goal() < SND_SILENCE)
        {
            SND_StopChannel(ChannelIndex(chaninfo));
            return;
        }
    }
    // Asked again on each update while the length is still 0. Looping sounds have no end to work
    // out and are left out.
    if (chaninfo->totalMsec == 0 && !(alias->flags & SND_ALIAS_FLAG_LOOPING))
        chaninfo->totalMsec = SND_GetChannelLength(ChannelIndex(chaninfo));
    chaninfo->script_fade.update(dt);
    chaninfo->script_pitch.update(dt);
    // Update3D writes this factor only for aliases with a cylinder, so without the reset a reused
    // channel could keep an old one.
    chaninfo->cylinderAttenuation = 1.0f;
    if (!SND_IsAliasSpatialized(alias))
        Update2D(chaninfo, alias);
    else
        Update3D(chaninfo, alias, dt);
}

// Starts at 1 and multiplies in one factor for each flag set, so callers can ask for part of the
// chain. The limit to 0..1 applies only at the end: a factor above 1 can make up for a quieter one
// but never push past full level.
float SND_GetDryLevel(const snd_channel_info_t* chaninfo, snd_attenuation_factor_t flags)
{
    const snd_alias_t* alias = chaninfo->alias0;
    float level = 1.0f;
    // The seed picks a fixed point between the alias's two volumes. With 0.5, 0.9 and a seed of
    // 0.25 the factor is 0.6, and it stays the same for as long as the seed does.
    if (flags & SND_ATTENUATION_ALIAS)
        level *= alias->volMin.get() + (alias->volMax.get() - alias->volMin.get()) * chaninfo->volModSeed;
    if (flags & SND_ATTENUATION_START)
        level *= chaninfo->volModStart;
    if (flags & SND_ATTENUATION_BUS)
        level *= BusVolume(chaninfo);
    if (flags & SND_ATTENUATION_DISTANCE)
        level *= chaninfo->distanceAttenuation;
    if (flags & SND_ATTENUATION_CYLINDER)
        level *= chaninfo->cylinderAttenuation;
    // Squared, so a linear fade sounds more even: halfway down, the factor is 0.25. The script
    // fade below is used unsquared.
    if (flags & SND_ATTENUATION_FADE)
        level *= chaninfo->fade.get_value_sq();
    if (flags & SND_ATTENUATION_GLOBAL)
    {
        // A one-shot of the UI is heard while the master fader is down.
        if (chaninfo->system != SASYS_UI || (alias->flags & SND_ALIAS_FLAG_LOOPING))
            level *= g_snd.volume.get_value_sq();
        const float volume = s_volume.value();
        level *= volume * volume;
    }
    if (flags & SND_ATTENUATION_SLAVE)
    {
        // Master sounds are exempt. Others move toward their slave percentage as the slave fader
        // rises: with a percentage of 0.4 and the fader at 0.5 the factor is 1 - 0.6 * 0.5 = 0.7.
        if (!(alias->flags & SND_ALIAS_FLAG_MASTER))
            level *= 1.0f + (alias->slavePercentage.get() - 1.0f) * g_snd.slave.get_value();
    }
    if (flags & SND_ATTENUATION_SCRIPT)
        level *= chaninfo->script_fade.get_value();
    if (flags & SND_ATTENUATION_LOS)
    {
        // c is the level at full occlusion. If the two alias values multiply to 0.75, c is 0.5,
        // and a half-occluded sound gets 0.75. Products up to 0.25 leave the dry sound untouched.
        const float c = Clamp(1.25f - alias->occlusionWetDry.get() * alias->occlusionLevel.get(), 0.0f, 1.0f);
        level *= 1.0f + (c - 1.0f) * chaninfo->losOcclusion.get_value();
    }
    if ((flags & SND_ATTENUATION_TEAM) && IsOnListenersSide(chaninfo))
        level *= alias->teamVolMod.get();
    if ((flags & SND_ATTENUATION_WETDRY) && g_snd.effect)
        level *= g_snd.effect->drylevel;
    if (flags & SND_ATTENUATION_MENU)
        level *= MenuVolume(chaninfo);
    if (flags & SND_ATTENUATION_PAD)
        level *= g_snd.globalAttenuation;
    return Clamp(level, 0.0f, 1.0f);
}

// Takes the shared factors from SND_GetDryLevel, leaving out distance, occlusion and the
// environment level, which have their own wet versions below. The dry part arrives already limited
// to 0..1, so a boost above 1 does not carry over.
float SND_GetWetLevel(const snd_channel_info_t* chaninfo, snd_attenuation_factor_t flags)
{
    const snd_alias_t* alias = chaninfo->alias0;
    float w = SND_GetDryLevel(
        chaninfo, snd_attenuation_factor_t(
                      flags & ~(SND_ATTENUATION_DISTANCE | SND_ATTENUATION_LOS | SND_ATTENUATION_WETDRY)));
    if (flags & SND_ATTENUATION_DISTANCE)
        w *= chaninfo->reverbAttenuation;
    if (flags & SND_ATTENUATION_LOS)
    {
        // Mirrors the dry formula: here a larger product keeps more reverb. A product of 0 gives
        // 0.75 at full occlusion, and 0.25 or more leaves the wet level whole.
        const float c = Clamp(0.75f + alias->occlusionWetDry.get() * alias->occlusionLevel.get(), 0.0f, 1.0f);
        w *= 1.0f + (c - 1.0f) * chaninfo->losOcclusion.get_value();
    }
    if ((flags & SND_ATTENUATION_WETDRY) && g_snd.effect)
        w *= g_snd.effect->wetlevel;
    return Clamp(w, 0.0f, 1.0f);
}

float SND_GetPitch(const snd_channel_info_t* chaninfo)
{
    const snd_alias_t* alias = chaninfo->alias0;
    float p =
        alias->pitchMin.get() + (alias->pitchMax.get() - alias->pitchMin.get()) * chaninfo->pitchModSeed;
    // With the setting at 0 the factor is 1 and time scale has no effect. With 1, the pitch
    // follows the time scale, so half speed gives half pitch. The floor of 0.01 keeps the factor
    // above zero.
    if (chaninfo->timescale)
        p *= Clamp(1.0f + s_pitchTimescale.value() * (Com_GetTimescaleForSnd() - 1.0f), 0.01f, 2.0f);
    p *= chaninfo->script_pitch.get_value();
    if (IsOnListenersSide(chaninfo))
        p *= alias->teamPitchMod.get();
    // Added after the multiplications, so the doppler shift is not scaled by the script, team or
    // time factors.
    if (alias->flags & SND_ALIAS_FLAG_DOPPLER)
        p += chaninfo->doppler.get_value();
    return p;
}

float SND_GetDistance(const snd_channel_info_t* chaninfo)
{
    return chaninfo->baseDistance;
}

// All three terms are 0 or lower with the default settings, lower meaning stronger. The strongest
// one is used, not their sum, so a sound both far away and behind a wall is not muffled twice.
float SND_GetOcclusionLevel(const snd_channel_info_t* channel)
{
    const snd_alias_t* alias = channel->alias0;
    if (!SND_IsAliasSpatialized(alias))
        return 0.0f;
    const float distance = channel->baseDistance;
    float distanceTerm = 0.0f;
    if (alias->flags & SND_ALIAS_FLAG_DISTANCE_LPF)
    {
        const float minDistance = s_dlpfMinDistance.value();
        const float maxDistance = s_dlpfMaxDistance.value();
        // Below the near distance the term is 0, and past the far one it stops falling. With the
        // defaults, distance 1900 gives -30 * 1100 / 3000 = -11, and 3000 or more gives -22.
        const float c = distance <= minDistance ? minDistance : fminf(distance, maxDistance);
        distanceTerm = s_distanceLpf.value() * (c - minDistance) / maxDistance;
    }
    const float o = channel->losOcclusion.get_value();
    const float occlusionTerm = o * s_occlusionAttenuation.value() * alias->occlusionLevel.get();
    const float w = WaterShare(channel->closestListenerIndex, s_waterOcclusionDistance.value());
    float waterTerm = 0.0f;
    // The term jumps to the minimum as soon as there is any water share, then grows. With the
    // defaults a share of 0.5 gives -8 - 22 * 0.5 = -19.
    if (w > 0.0f)
    {
        const float minimum = s_waterOcclusionMinimum.value();
        waterTerm = minimum + (s_waterOcclusionAttenuation.value() - minimum) * w;
    }
    float relief = 0.0f;
    // Big sounds are muffled less when near, unless fully occluded. At distance 250 of 1000 the
    // relief is 0.75, leaving a quarter of the effect, and from 1000 on there is none.
    if ((alias->flags & SND_ALIAS_FLAG_IS_BIG) && o < 1.0f)
    {
        const float big = s_isBigDistance.value();
        relief = 1.0f - Clamp(distance, 0.0f, big) / big;
    }
    return fminf(distanceTerm, fminf(occlusionTerm, waterTerm)) * (1.0f - relief);
}

// Two curves meet at minDist: the first covers 0 to minDist, the second minDist to maxDist. A
// distance equal to minDist belongs to the second, so a minDist of 0 never uses the first.
float Snd_DistanceCurveEval(const snd_curve_t* minCurve, const snd_curve_t* curve, float minDist,
                            float maxDist, float distance)
{
    if (distance < minDist)
        return Snd_CurveEvalOverRange(minCurve, distance, 0.0f, minDist);
    return Snd_CurveEvalOverRange(curve, distance, minDist, maxDist);
}

float SND_CylinderAttenuation(const float* origin, const float* dir, const float* listener, float minLevel,
                              float innerRadius, float outerRadius)
{
    float p[3];
    PointOnLineClosestToPoint(listener, origin, dir, p);
    const float ahead[3] = {p[0] - origin[0], p[1] - origin[1], p[2] - origin[2]};
    // The axis counts only forward of the sound. A listener behind it is measured to the sound
    // itself, not to the line extended backward.
    const float d = Dot(ahead, dir) > 0.0f ? Distance(p, listener) : Distance(origin, listener);
    // A ramp of no width is a step from full level to the outer level at the inner radius.
    float a;
    if (outerRadius == 0.0f)
        a = d <= innerRadius ? 1.0f : 0.0f;
    else
        a = Clamp(1.0f - (d - innerRadius) / outerRadius, 0.0f, 1.0f);
    // outerRadius is the width of the ramp beyond the inner radius, not a distance from the axis.
    // With inner 100, outer 200 and d = 200, a is 0.5, and a minLevel of 0.2 gives 0.6. The outer
    // level is reached at 300.
    return a + (1.0f - a) * minLevel;
}

// Finds how far the sound is spread over the speakers regardless of direction. The global setting
// and the water share form a floor, and the alias can raise it near the listener.
float SND_GetOmni(const snd_channel_info_t* chaninfo)
{
    const snd_alias_t* alias = chaninfo->alias0;
    float g = s_omni.value();
    const float w = WaterShare(chaninfo->closestListenerIndex, s_waterOmniDistance.value());
    if (w > 0.0f)
        g = fmaxf(g, s_waterOmniAmount.value() * w);
    const float e = alias->envelopPercentage.get();
    // The alias asks for no more than the floor, so distance does not matter.
    if (e <= g)
        return g;
    const float t0 = chaninfo->baseDistance - alias->envelopMin.get();
    if (t0 <= 0.0f)
        return e;
    // Equal ends make a step: the alias's share up to that distance, the floor beyond it. The test
    // also keeps the next line from dividing by zero.
    if (alias->envelopMax.get() == alias->envelopMin.get())
        return g;
    const float t = t0 / (alias->envelopMax.get() - alias->envelopMin.get());
    if (t >= 1.0f)
        return g;
    // Slides from the alias's share to the floor across the range. With e = 0.8, g = 0.2, ends at
    // 100 and 300 and a distance of 200, t is 0.5 and the result 0.5.
    return e + (g - e) * t;
}

void SND_LosOcclusionInit() {}

void SND_LosOcclusionFini() {}

void SND_LosOcclusionUpdate() {}
