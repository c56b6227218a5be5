// Channel choice for a starting sound: a free channel of its range, or one stolen by the bus's voice
// limit, the one-sound-per-entity rule of restricted buses, a priority-and-loudness contest (2-D and
// streams) or the global priority (3-D); and the channel start, which fills the chosen channel's record
// from the request: timing, faders, the position relative to its entity and the motion of moving sounds.
#include "sound/snd_start.h"

#include "bgame/bg_public.h"
#include "cgame/cg_local.h"
#include "cgame/cg_predict.h"
#include "cgame/cg_sound.h" // CG_GetSoundEntityOrientation
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_math.h"
#include "sound/snd_driver.h"
#include "sound/snd_levels.h"

#include <cmath>
#include <cstring>

namespace
{
// Gives a starting sound an index into g_snd.chaninfo, or -1 when it must not start, and writes
// that channel's record. A find function that steals stops the old sound before it returns the
// index, so the caller receives a channel ready to fill. SND_SetChannelStartInfo then depends on
// its order: the position needs the entity handle and bus, the flux needs the alias, direction and
// position, and the levels come last. SND_SetSoundFileChannelInfo adds the sound file's figures to
// the same record.
constexpr int SND_PRIORITY_LEVELS = 128;         // alias flag bits 15-21
constexpr float SND_PRIORITY_STEP_LEVEL = 0.05f; // loudness that protects each step of higher priority
constexpr float SND_VOICE_RAISE = 64.0f;         // world units a voice sounds above where it started
// Start value of the search for the lowest priority; a channel has to lie below it to be found.
constexpr float SND_NO_PRIORITY = 1e10f;

SndSetting s_playingPriorityBoost{{"snd_playing_priority_boost"}, 10.0f};
SndSetting s_occlusionRate{{"snd_occlusion_rate"}, 40.0f};
SndSetting s_dopplerRate{{"snd_dopplerRate"}, 2.75f};
SndSetting s_fluxSeparation{{"snd_flux_separation"}, 0.3f};

int AliasMoveType(const snd_alias_t* alias)
{
    // The mask keeps bits 28 to 30 and drops bit 31, along with any sign bits the shift brings in:
    // flags of 0x30000000 give 3.
    return (alias->flags >> 28) & 7;
}

float Dot(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

float DistanceSq(const float* a, const float* b)
{
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return Dot(d, d);
}

// A zero vector stays zero.
void Normalize(float* v)
{
    const float length = sqrtf(Dot(v, v));
    if (length == 0.0f)
        return;
    for (int k = 0; k < 3; ++k)
        v[k] /= length;
}

bool SameEntity(SndEntHandle a, SndEntHandle b)
{
    return a.field == b.field;
}

// The squared distance from the point to the listener nearest it.
float NearestListenerDistanceSq(const float* point)
{
    float listener[3];
    SND_GetNearestListenerPosition(point, listener);
    return DistanceSq(point, listener);
}

// Whether the handle's client entity is an event entity; without a client game there is no record.
bool IsEventEntity(SndEntHandle sndEnt)
{
    const int localClientNum = SND_EntHandleLocalClient(sndEnt);
    const int entityNum = SND_EntHandleEntityNum(sndEnt);
    if (!cgArray || localClientNum >= CG_MAX_LOCAL_CLIENTS)
        return false;
    // Numbers below CG_MAX_ENTITIES need the client's own entity array and higher ones the fake
    // entity array, so the lookup runs only when the array for that number exists.
    if (entityNum < CG_MAX_ENTITIES ? !cg_entitiesArray[localClientNum] : !cg_fakeEntitiesArray)
        return false;
    const centity_s* cent = CG_EntityByNumber(localClientNum, entityNum);
    return cent && cent->nextState.eType >= ET_EVENTS;
}

// The playing sound on the channel gives it up to the one starting.
void StealChannel(int index, void (*stop)(int))
{
    stop(index);
    ++snd_runCounts.voicesStolen;
}
} // namespace

// ---- the channel search --------------------------------------------------------------------------------

int SND_FindFree2DChannel(SndStartAliasInfo* info)
{
    const int bus = SND_AliasFlagsBus(info->alias0->flags);
    // A full bus may not take a free channel: the new sound has to replace one of the bus's own.
    // Only this range is searched, so when the bus's voices all play in other ranges the result is
    // -1.
    if (!SND_HasFreeVoice(bus))
        return SND_ReplaceMaxedVoiceBus(info, bus, 0, g_snd.max_2D_channels);
    // This comes before the free-channel search, so an entity's earlier sound on the bus gives way
    // even while channels are free.
    if (SND_IsRestricted(bus))
    {
        const int r = SND_ReplaceEntityBus(info, bus, 0, g_snd.max_2D_channels);
        if (r >= 0)
            return r;
    }
    for (int i = 0; i < g_snd.max_2D_channels; ++i)
        if (SND_Is2DChannelFree(i))
            return i;
    // Reached only when no channel of the range is free, which the contest relies on.
    const int r = SND_ReplaceQuietestLowerPriorityChannel(info, bus, 0, g_snd.max_2D_channels);
    if (r >= 0)
        StealChannel(r, SND_Stop2DChannel);
    return r;
}

int SND_FindFreeStreamChannel(SndStartAliasInfo* info)
{
    const int bus = SND_AliasFlagsBus(info->alias0->flags);
    const int first = SND_FIRST_STREAM_CHANNEL;
    const int count = g_snd.max_stream_channels;
    if (!SND_HasFreeVoice(bus))
        return SND_ReplaceMaxedVoiceBus(info, bus, first, count);
    if (SND_IsRestricted(bus))
    {
        const int r = SND_ReplaceEntityBus(info, bus, first, count);
        if (r >= 0)
            return r;
    }
    for (int i = first; i < first + count; ++i)
        if (SND_IsStreamChannelFree(i))
            return i;
    const int r = SND_ReplaceQuietestLowerPriorityChannel(info, bus, first, count);
    if (r < 0)
        return -1;
    // The same stream nearer its listener than the new one would be is worth more than the new one.
    const snd_channel_info_t& playing = g_snd.chaninfo[r];
    // The test comes before the steal, so a refused start leaves the playing stream untouched. At
    // equal distances the new sound wins and the stream starts again.
    if (playing.alias0 == info->alias0 &&
        NearestListenerDistanceSq(playing.position) < NearestListenerDistanceSq(info->org))
        return -1;
    StealChannel(r, SND_StopStreamChannel);
    return r;
}

// Neither the bus's voice limit nor the one-sound-per-entity rule is applied here; a free channel
// is taken first, whatever the bus.
int SND_FindFree3DChannel(SndStartAliasInfo* info)
{
    const snd_alias_t* alias = info->alias0;
    const float priority = Snd_GetGlobalPriority(alias, Snd_GetGlobalPriorityVolume(alias, info->org));
    const int first = SND_FIRST_3D_CHANNEL;
    for (int i = first; i < first + g_snd.max_3D_channels; ++i)
        if (g_snd.channelAliasHash[i] == 0)
            return i;
    int r = -1;
    // An alias with both priorities at 0 is judged by its flag priority and loudness, as 2-D
    // sounds and streams are, instead of by global priority.
    if (alias->minPriority.raw == 0 && alias->maxPriority.raw == 0)
    {
        r = SND_ReplaceQuietestLowerPriorityChannel(info, SND_AliasFlagsBus(alias->flags), first,
                                                    g_snd.max_3D_channels);
    }
    else
    {
        float lowest = 0.0f;
        int channel = -1;
        Snd_GetLowest3DPriority(&lowest, &channel);
        // The margin favours what already plays, so sounds of nearly equal priority do not keep
        // displacing each other. With the default of 10, a lowest priority of 40 gives way only to
        // one above 50.
        if (channel >= 0 && priority > lowest + s_playingPriorityBoost.value())
            r = channel;
    }
    if (r >= 0)
        StealChannel(r, SND_Stop3DChannel);
    return r;
}

// ---- stealing ------------------------------------------------------------------------------------------

int SND_ReplaceMaxedVoiceBus(SndStartAliasInfo*, int bus, int first, int count)
{
    // A bus the sound data does not define has no limit type of its own: its oldest sound gives way.
    const snd_bus_info_t* busInfo = g_snd.buses[bus].info;
    const snd_limit_type_t type = busInfo ? busInfo->voiceLimitType : SND_LIMIT_NONE;
    // A bus of this kind refuses the new sound and keeps all its playing ones.
    if (type == SND_LIMIT_REJECT)
        return -1;
    int taken = -1;
    // Only a channel with a dry level below 2 can be taken as the softest.
    float softest = 2.0f;
    // Starting at -1 lets a sound begun at this very time, with age 0, be taken. One still waiting
    // out its start delay has a start time ahead of the clock, so its age is negative and it is
    // passed over.
    int longest = -1;
    for (int i = first; i < first + count; ++i)
    {
        if (!SND_IsChannelBusy(i) || g_snd.chaninfo[i].bus != bus)
            continue;
        const snd_channel_info_t& c = g_snd.chaninfo[i];
        if (type == SND_LIMIT_SOFTEST)
        {
            if (c.dryLevel < softest)
            {
                softest = c.dryLevel;
                taken = i;
            }
        }
        else if (g_snd.time - c.startTime > longest)
        {
            longest = g_snd.time - c.startTime;
            taken = i;
        }
    }
    if (taken >= 0)
        StealChannel(taken, SND_StopChannel);
    return taken;
}

int SND_ReplaceEntityBus(SndStartAliasInfo* info, int bus, int first, int count)
{
    // Only the first match is stopped, and its channel is reused for the new sound.
    for (int i = first; i < first + count; ++i)
    {
        const snd_channel_info_t& c = g_snd.chaninfo[i];
        if (SND_IsChannelBusy(i) && SameEntity(c.sndEnt, info->sndEnt) && c.bus == bus)
        {
            StealChannel(i, SND_StopChannel);
            return i;
        }
    }
    return -1;
}

// Works in two passes: the first notes the softest channel at each priority up to the new sound's
// own, the second weighs those against each other from the lowest priority up. The new sound's own
// loudness plays no part. The caller does the stopping, so it can still refuse the result.
int SND_ReplaceQuietestLowerPriorityChannel(SndStartAliasInfo* info, int, int first, int count)
{
    // The priority indexes both arrays, so it has to stay within 0 to 127.
    const int own = SND_GetPriority(info->alias0);
    int channelAt[SND_PRIORITY_LEVELS];
    float levelAt[SND_PRIORITY_LEVELS];
    for (int p = 0; p <= own; ++p)
    {
        channelAt[p] = -1;
        levelAt[p] = 0.0f;
    }
    for (int i = first; i < first + count; ++i)
    {
        const snd_channel_info_t& c = g_snd.chaninfo[i];
        // Every channel of the range plays when this runs; one without an alias has nothing to contest.
        if (!c.alias0)
            continue;
        const int q = SND_GetPriority(c.alias0);
        // A sound of equal priority can be replaced, one of higher priority cannot; this also
        // keeps the index within the entries set above.
        if (q > own)
            continue;
        if (channelAt[q] < 0 || c.dryLevel < levelAt[q])
        {
            channelAt[q] = i;
            levelAt[q] = c.dryLevel;
        }
    }
    int chosen = -1;
    int chosenPriority = 0;
    for (int p = 0; p <= own; ++p)
    {
        if (channelAt[p] < 0)
            continue;
        // A higher priority is given up only when it is softer by more than 0.05 for each step.
        // Against level 0.30 at priority 2, a level of 0.15 at priority 4 counts as 0.25 and is
        // chosen instead, while 0.22 counts as 0.32 and is kept.
        if (chosen < 0 ||
            levelAt[chosenPriority] > levelAt[p] + SND_PRIORITY_STEP_LEVEL * float(p - chosenPriority))
        {
            chosen = channelAt[p];
            chosenPriority = p;
        }
    }
    return chosen;
}

void Snd_GetLowest3DPriority(float* priority, int* channel)
{
    *priority = SND_NO_PRIORITY;
    *channel = -1;
    for (int i = SND_FIRST_3D_CHANNEL; i < SND_FIRST_3D_CHANNEL + g_snd.max_3D_channels; ++i)
    {
        // The strict comparison keeps the earlier channel on a tie, and an empty range leaves the
        // channel at -1.
        if (g_snd.chaninfo[i].globalPriority < *priority)
        {
            *priority = g_snd.chaninfo[i].globalPriority;
            *channel = i;
        }
    }
}

// ---- the channel start ---------------------------------------------------------------------------------

void SND_SetChannelStartSeeds(const snd_alias_t*, snd_channel_info_t* chan)
{
    chan->volModSeed = Q_random();
    chan->pitchModSeed = Q_random();
}

void SND_SetChannelStartFades(float fadetime, snd_channel_info_t* chan)
{
    // The fade time is in milliseconds and the rate per second, so 2000 gives a rate of 0.5. A
    // time at or below the threshold skips the division and starts at full volume.
    if (fadetime > SND_SILENCE)
    {
        chan->fade.value = 0.0f;
        chan->fade.set_rate(1.0f / (fadetime / 1000.0f));
        chan->fade.set_goal(1.0f);
        chan->fade.update(0.0f);
    }
    else
    {
        chan->fade.set_value(1.0f);
        chan->fade.set_rate(5.0f);
    }
    // A script's volume crosses the whole range in 0.1 s, its pitch in 0.25 s.
    chan->script_fade.set_value(1.0f);
    chan->script_fade.set_rate(10.0f);
    chan->script_pitch.set_value(1.0f);
    chan->script_pitch.set_rate(4.0f);
    chan->doppler.set_value(0.0f);
    chan->doppler.set_rate(s_dopplerRate.value());
    // The occlusion is put at its goal of 0 straight away, so a reused channel does not glide from
    // the last sound's value.
    chan->losOcclusion.set_rate(s_occlusionRate.value());
    chan->losOcclusion.set_goal(0.0f);
    chan->losOcclusion.go_to_goal();
}

// Works in two directions. With a start position it stores the place as an offset along the
// entity's axes; without one it rebuilds the position from that offset, so the sound follows the
// entity as it moves and turns. A start 10 units ahead of an entity at (100, 0, 0) facing +x gives
// offset (10, 0, 0); once the entity faces +y the position becomes (100, 10, 0).
void SND_UpdatePosition(snd_channel_info_t* chan, const float* startPosition)
{
    if (chan->entity_update == SND_ENTITY_NEVER)
        return;
    float origin[3];
    CG_GetSoundEntityOrientation(chan->sndEnt, origin, chan->orientation, chan->velocity);
    const float(*axis)[3] = chan->orientation;
    if (startPosition)
    {
        float d[3] = {startPosition[0] - origin[0], startPosition[1] - origin[1],
                      startPosition[2] - origin[2]};
        // The raise goes into the offset only: the position set below stays at the start point,
        // and the lift shows when the position is next rebuilt from the offset.
        if (chan->bus == g_snd.voice_bus)
            d[2] += SND_VOICE_RAISE;
        for (int k = 0; k < 3; ++k)
            chan->offset[k] = Dot(d, axis[k]);
        memcpy(chan->position, startPosition, sizeof(chan->position));
        return;
    }
    for (int k = 0; k < 3; ++k)
        chan->position[k] = origin[k] + chan->offset[0] * axis[0][k] + chan->offset[1] * axis[1][k] +
                            chan->offset[2] * axis[2][k];
}

// Sets a constant drift velocity for an alias with a move type. Each early return leaves
// fluxVelocity as it was, so the caller zeroes it first.
void SND_SetChannelStartFlux(snd_channel_info_t* chan, float* listenerOrigin)
{
    const snd_alias_t* alias = chan->alias0;
    const int moveType = AliasMoveType(alias);
    if (moveType == 0)
        return;
    if (!SND_IsAliasSpatialized(alias))
    {
        Com_PrintError(9, "Alias %s has move_type but is not 3d\n", alias->aliasName);
        return;
    }
    float v[3];
    // Types 3 and 4 move along the shot's direction, the others from the sound towards the
    // listener.
    if (moveType == 3 || moveType == 4)
    {
        if (Dot(chan->direction, chan->direction) < SND_SILENCE)
        {
            Com_PrintError(9, "Alias %s has move_type of shot but has no direction\n", alias->aliasName);
            return;
        }
        memcpy(v, chan->direction, sizeof(v));
    }
    else
    {
        for (int k = 0; k < 3; ++k)
            v[k] = listenerOrigin[k] - chan->position[k];
    }
    Normalize(v);
    // The sign picks the side the path bends to. For v = (1, 0, 0) and type 1, side is (0, 1, 0);
    // with the default separation of 0.3 the blend is (0.7, 0.3, 0), about (0.92, 0.39, 0) once
    // normalised.
    const float z = moveType == 1 || moveType == 3 ? -1.0f : 1.0f;
    // side = v x (0, 0, z)
    const float side[3] = {v[1] * z, -v[0] * z, 0.0f};
    const float separation = s_fluxSeparation.value();
    float f[3];
    for (int k = 0; k < 3; ++k)
        f[k] = v[k] + separation * (side[k] - v[k]);
    Normalize(f);
    const float moveTime = float(alias->moveTime);
    // The speed covers distReverbMax in one moveTime: 3000 over 2 gives 1500. A move time of 0
    // leaves the sound still instead of dividing by zero.
    const float speed = moveTime > SND_SILENCE ? alias->distReverbMax / moveTime : 0.0f;
    for (int k = 0; k < 3; ++k)
        chan->fluxVelocity[k] = f[k] * speed;
}

void SND_SetChannelStartInfo(int index, SndStartAliasInfo* info)
{
    snd_channel_info_t* c = &g_snd.chaninfo[index];
    // The channel keeps the alias as the database's record; nothing in the sound system writes it.
    snd_alias_t* a = const_cast<snd_alias_t*>(info->alias0);
    // A non-zero hash marks the channel as taken for the 3-D search.
    g_snd.channelAliasHash[index] = a->aliasNameHash;
    memset(&c->lengthNotifyInfo, 0, sizeof(c->lengthNotifyInfo));

    c->sndEnt = info->sndEnt;
    c->bus = SND_AliasFlagsBus(a->flags);
    c->volModStart = info->volModStart;
    c->alias0 = a;
    c->alias1 = const_cast<snd_alias_t*>(info->alias1);
    c->lerp = info->lerp;
    c->startDelay = info->startDelay;
    c->fraction = info->fraction;
    c->timeshift = info->timeshift;
    c->looptime = g_snd.looptime;
    // A pausable sound started while the system is paused begins paused as well.
    c->paused = g_snd.paused && SND_IsAliasPausable(a);
    c->system = info->system;
    // A delay puts the start ahead of the clock: at time 10000 a delay of 250 gives 10250.
    c->startTime = c->startDelay + g_snd.time;
    c->timescale = info->timescale;
    c->totalMsec = 0;
    memcpy(c->direction, info->dir, sizeof(c->direction));
    // Cleared here because SND_SetChannelStartFlux writes nothing for an alias without movement,
    // and the last sound's drift would otherwise remain.
    memset(c->fluxVelocity, 0, sizeof(c->fluxVelocity));
    c->losHitCache = 0;

    SND_SetChannelStartSeeds(a, c);
    SND_SetChannelStartFades(info->fadetime, c);

    const bool spatialised = SND_IsAliasSpatialized(a);
    if (!spatialised)
    {
        memset(c->offset, 0, sizeof(c->offset));
        c->entity_update = SND_ENTITY_NEVER;
    }
    else
    {
        // This has to precede the call, as SND_UpdatePosition returns at once on SND_ENTITY_NEVER.
        // Sounds of event entities, of the world and with a move type are detached from their
        // entity only after their start position is stored.
        c->entity_update = SND_ENTITY_ALWAYS;
        SND_UpdatePosition(c, info->org);
        if (IsEventEntity(c->sndEnt) || AliasMoveType(a) != 0 || SND_EntHandleEntityNum(c->sndEnt) == ENTITYNUM_WORLD)
            c->entity_update = SND_ENTITY_NEVER;
    }

    SND_UpdateChannel(c, 0.0f);

    // Set again after SND_UpdateChannel, so the sound starts with occlusion 0 whatever that call
    // left.
    c->losOcclusion.set_rate(s_occlusionRate.value());
    c->losOcclusion.set_value(0.0f);

    if (spatialised)
        SND_SetChannelStartFlux(
            c, g_snd.listeners[SND_GetListenerIndexNearestToOrigin(c->position)].orient.origin);

    // The stealing searches compare dryLevel, so the record needs a real value before the next
    // sound looks for a channel.
    c->dryLevel = SND_GetDryLevel(c, SND_ATTENUATION_ALL);
    c->wetLevel = SND_GetWetLevel(c, SND_ATTENUATION_ALL);
    c->doppler.go_to_goal();
}

void SND_SetSoundFileChannelInfo(int index, int srcChannelCount, int baserate, int msecToEnd, int startMsec,
                                 SndFileLoadingState state)
{
    SndFileSpecificChannelInfo& file = g_snd.chaninfo[index].soundFileInfo;
    file.loadingState = state;
    file.srcChannelCount = srcChannelCount;
    file.baserate = baserate;
    // The offset already skipped shortens the remaining time: at time 10000, with 3000 to the end
    // and a start at 500, the end is 12500.
    file.endtime = g_snd.time + msecToEnd - startMsec;
}
