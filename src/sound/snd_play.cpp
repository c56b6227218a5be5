// Playing a sound alias: the request with its secondary alias, earshot, loop continuation, probability and
// voice limits, the start request handed to the driver, the queue of effect sounds, and the finding and
// stopping of one entity's sounds.
#include "sound/snd_play.h"

#include "core/call_trace.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_math.h"
#include "core/q_shared.h"
#include "sound/snd_alias.h"
#include "sound/snd_autosim.h"
#include "sound/snd_driver.h"
#include "sound/snd_levels.h"
#include "sound/snd_looping.h"
#include "sound/snd_start.h"

#include <cassert>
#include <cmath>
#include <cstring>

namespace
{
// Marks the aliases whose start is put off by the sound's travel time to the listener; without it
// an alias keeps its own startDelay untouched.
constexpr int SND_ALIAS_FLAG_REAL_DELAY = 0x80;
// Capacity of the effect queue. Once 56 sounds are held, a further one is dropped with an error
// until SND_InitFXSounds empties the queue.
constexpr int SND_MAX_FX_SOUNDS = 56;
// Links of a secondary chain walked before it is taken as ending.
constexpr int SND_MAX_SECONDARY_CHAIN = 10;
// A playing sound's priority at or above it never counts as the least important.
constexpr float SND_PRIORITY_CEILING = 1000000.0f;
// A start delay below it is not worth waiting for.
constexpr int SND_MIN_START_DELAY = 8;
// The effects system's sound messages print on channel 20.
constexpr int SND_FX_PRINT_CHANNEL = CON_CHANNEL_PHYS;

SndSetting s_skipMutedSounds{{"snd_skip_muted_sounds"}, 0.0f};
// Scales the travel time: 1 gives the full delay, the default 0.5 half of it, and 0 turns the
// delay off.
SndSetting s_realDelay{{"snd_realDelay"}, 0.5f};
// In units of alias priority: how far a new sound must exceed the least important playing one
// before SND_Limit lets it take that one's place.
SndSetting s_playingPriorityBoost{{"snd_playing_priority_boost"}, 10.0f};

// One queued effect sound. The origin is copied, but the alias is only pointed to, so it must stay
// loaded until SND_PlayFXSounds has run.
struct AsyncPlaySound
{
    const snd_alias_t* alias;
    SndEntHandle sndEnt;
    float origin[3];
};

AsyncPlaySound g_FXPlaySounds[SND_MAX_FX_SOUNDS];
// Entries from 0 up to this count are filled; anything beyond it is left over from earlier use and
// must not be read.
unsigned int g_FXPlaySoundCount;

float Distance(const float* a, const float* b)
{
    const float x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
    return sqrtf(x * x + y * y + z * z);
}

// Gives the trace calls a printable string, since passing null for %s is undefined. Only those
// calls use it, hence the maybe_unused.
[[maybe_unused]] const char* NameOf(const snd_alias_t* alias)
{
    return alias && alias->aliasName ? alias->aliasName : "(null)";
}

// For comparing against a squared reach, which spares the square root.
float DistanceSq(const float* a, const float* b)
{
    const float x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
    return x * x + y * y + z * z;
}

// Compares without regard to case. A null name equals nothing, not even another null, so callers
// may pass optional names unchecked.
bool SameName(const char* a, const char* b)
{
    return a && b && !I_stricmp(a, b);
}

// Null both for a bus number outside the table and for a slot with no info, so every caller must
// test the result.
const snd_bus_info_t* BusInfo(int bus)
{
    return bus >= 0 && bus < SND_MAX_DATA_BUSES ? g_snd.buses[bus].info : nullptr;
}

bool IsLooping(const snd_alias_t* alias)
{
    return (alias->flags & SND_ALIAS_FLAG_LOOPING) != 0;
}

// A sound file named "null" stands for silence on purpose: the request ends without a word. Any state
// other than the three kinds is reported and the request goes on.
bool IsNullSoundFile(const SoundFile* file)
{
    switch (file->type)
    {
    case SAT_LOADED:
        return file->u.loadSnd && SameName(file->u.loadSnd->name, "null");
    case SAT_STREAMED:
    case SAT_PRIMED:
        // The raw name is looked at only when fileIndex is 0; a stream with any other index is
        // never taken for the null sound.
        return file->u.streamSnd.filename.fileIndex == 0 &&
               SameName(file->u.streamSnd.filename.info.raw.name, "null");
    default:
        Com_PrintError(CON_CHANNEL_SOUND, "Invalid sound file state %d\n", file->type);
        return false;
    }
}

// The travel time of sound from org to the listener, scaled by the setting. A sound heard everywhere alike
// has no listener to travel to: the request adds none for it.
int RealDelay(const float* org, const float* listenerOrigin)
{
    // Works out as 1000 * distance * setting / speed, in whole ms. A distance of a tenth of
    // SND_SPEED_OF_SOUND gives about 100 ms at setting 1 and about 50 ms at 0.5.
    return int(1000.0f * Distance(org, listenerOrigin) / (SND_SPEED_OF_SOUND / s_realDelay.value()));
}

// Of a sound and its secondary, the id of the one that lasts longer.
int LongerOf(int secondaryId, int id)
{
    // The primary did not start, so the secondary's id is all there is to hand back.
    if (id == -1)
        return secondaryId;
    // Both begin at 0, so a length that is left unset counts as the shortest. With 3000 ms for the
    // secondary and 1200 ms for the primary the secondary's id is returned; on a tie the primary's
    // is.
    int secondaryMsec = 0, msec = 0;
    SND_GetKnownLength(secondaryId, &secondaryMsec);
    SND_GetKnownLength(id, &msec);
    return secondaryMsec > msec ? secondaryId : id;
}
} // namespace

// ---- the public play functions ------------------------------------------------------------------------

namespace
{
// Common path of the public play functions: a single alias serves as both ends of the blend, at
// lerp 0 and full volume scale, with the timescale applied and no direction. A null alias ends
// here with -1, before anything reads it.
int PlayPlain(const snd_alias_t* alias, SndEntHandle sndEnt, const float* org, int timeshift, int fadeTime,
              bool master, snd_alias_system_t system)
{
    if (!alias)
        return -1;
    // One cache serves the request and the secondaries it starts. It lives on this stack frame, so
    // nothing may keep the pointer once the request returns.
    snd_occlusion_start_cache ocache{};
    ocache.valid = false;
    return SND_PlaySoundAlias_Internal(alias, alias, 0.0f, 1.0f, sndEnt, org, nullptr, timeshift, fadeTime,
                                       master, true, system, nullptr, &ocache);
}
} // namespace

int SND_PlaySoundAlias(const snd_alias_t* alias, SndEntHandle sndEnt, const float* org, int timeshift,
                       snd_alias_system_t system)
{
    COM_TRACE_CALL_ARGS("%s %u %d %d", NameOf(alias), sndEnt.field, timeshift, static_cast<int>(system));
    return PlayPlain(alias, sndEnt, org, timeshift, 0, false, system);
}

int SND_PlaySoundAliasAsMaster(const snd_alias_t* alias, SndEntHandle sndEnt, const float* org, int timeshift,
                               snd_alias_system_t system)
{
    COM_TRACE_CALL_ARGS("%s %u %d %d", NameOf(alias), sndEnt.field, timeshift, static_cast<int>(system));
    return PlayPlain(alias, sndEnt, org, timeshift, 0, true, system);
}

// A negative fadeTime asks for a fade-out: it can reach a loop that already plays, through
// SND_ContinueLoopingSound, but never starts a channel. Zero or more is the fade-in of a new
// sound.
int SND_FadeInSoundAlias(const snd_alias_t* alias, SndEntHandle sndEnt, const float* org, int timeshift,
                         int fadeTime, snd_alias_system_t system)
{
    COM_TRACE_CALL_ARGS("%s %u %d %d %d", NameOf(alias), sndEnt.field, timeshift, fadeTime,
                        static_cast<int>(system));
    return PlayPlain(alias, sndEnt, org, timeshift, fadeTime, false, system);
}

// Plays at the listener's present position under entity handle 0. The client number indexes the
// listener array, so it is checked first; an out-of-range one gives -1.
int SND_PlayLocalSoundAlias(int localClientNum, const snd_alias_t* alias, snd_alias_system_t system)
{
    assert(alias);
    if (localClientNum < 0 || localClientNum >= SND_MAX_LISTENERS)
        return -1;
    return SND_PlaySoundAlias(alias, SndEntHandle{0}, g_snd.listeners[localClientNum].orient.origin, 0,
                              system);
}

int SND_PlayLocalSoundAliasByName(int localClientNum, const char* aliasName, snd_alias_system_t system)
{
    COM_TRACE_CALL_ARGS("%i %s %i", localClientNum, aliasName ? aliasName : "(null)", static_cast<int>(system));
    if (!aliasName)
        return -1;
    // The seed is fixed at 0 because no entity is involved. An unknown name must stop here, as the
    // call below asserts on a null alias.
    const snd_alias_t* alias = Com_PickSoundAlias(aliasName, 0);
    if (!alias)
        return -1;
    return SND_PlayLocalSoundAlias(localClientNum, alias, system);
}

// ---- the request ----------------------------------------------------------------------------------------

int SND_PlaySoundAlias_Internal(const snd_alias_t* alias0, const snd_alias_t* alias1, float lerp,
                                float volumeScale, SndEntHandle sndEnt, const float* org, int* pChannel,
                                int timeshift, int fadeTime, bool treatAsMaster, bool useTimescale,
                                snd_alias_system_t system, const float* direction,
                                snd_occlusion_start_cache* ocache)
{
    // Gives callers that do not want the channel a place to write to, so the code below can store
    // through pChannel without testing it.
    int localChannel = -1;
    if (!pChannel)
        pChannel = &localChannel;
    if (!g_snd.Initialized2d)
        return -1;
    *pChannel = -1;

    // The secondary plays even where the primary is then refused (but for a muted bus).
    int secondaryId = -1;
    if (alias0->secondaryAliasName)
    {
        // The secondary runs through this whole function itself, with its own earshot, probability
        // and limits, and its own secondary. A chain A to B to C therefore starts C first, then B,
        // then A. The entity number seeds the pick.
        const snd_alias_t* secondary = Com_PickSoundAlias(alias0->secondaryAliasName, SND_EntHandleEntityNum(sndEnt));
        if (!secondary)
            Com_PrintError(CON_CHANNEL_SOUND, "Error: unable to find secondary alias '%s'\n",
                           alias0->secondaryAliasName);
        else if (Snd_CheckValidSecondary(alias0, secondary))
            secondaryId = SND_PlaySoundAlias_Internal(secondary, secondary, lerp, volumeScale, sndEnt, org,
                                                      nullptr, timeshift, fadeTime, treatAsMaster,
                                                      useTimescale, system, direction, ocache);
    }

    const int bus = SND_AliasFlagsBus(alias0->flags);
    // Applies only while the setting is on; it is off by default, and then a sound on a silent bus
    // still takes a channel.
    if (s_skipMutedSounds.enabled())
        if (const snd_bus_info_t* info = BusInfo(bus); info && info->volumeMod < SND_SILENCE)
            return -1;

    // Filled only for a spatialized alias; the delay code further down tests for the same thing
    // before it reads this.
    float listenerOrigin[3] = {0.0f, 0.0f, 0.0f};
    if (SND_IsAliasSpatialized(alias0))
    {
        SND_GetNearestListenerPosition(org, listenerOrigin);
        // The reach blends between the two aliases: 1000 and 2000 at lerp 0.25 give 1250. A sound
        // exactly at the reach still plays; one beyond it is refused before any channel or limit
        // is touched.
        const float reach = alias0->distReverbMax * (1.0f - lerp) + alias1->distReverbMax * lerp;
        if (DistanceSq(listenerOrigin, org) > reach * reach)
            return secondaryId;
    }

    if (IsLooping(alias0))
    {
        // Any id but -1 means a playing loop took the request over. Returning at once keeps a
        // second channel from starting and skips the probability roll and limits, which concern
        // new sounds only.
        const int id =
            SND_ContinueLoopingSound(alias0, alias1, lerp, volumeScale, sndEnt, org, pChannel, fadeTime);
        if (id != -1)
            return id;
    }
    // A fade-out only ever acts on a loop that plays.
    if (fadeTime < 0)
        return secondaryId;
    // A missing sound file is let through here; the start functions refuse it later.
    if (alias0->soundFile && IsNullSoundFile(alias0->soundFile))
        return secondaryId;
    if (alias0->volumeFalloffCurve == 255)
    {
        Com_PrintError(CON_CHANNEL_SOUND, "Error: '%s' had bad volume curve\n", alias0->aliasName);
        return secondaryId;
    }
    // A probability of 0 skips the roll, so the sound is not held back; it does not mean "never".
    // A stored 64 reads as 0.5, and a roll above that refuses.
    const float probability = alias0->probability.get();
    if (probability > 0.0f && Q_random() > probability)
        return secondaryId;
    // On a restricted bus an entity's new sound replaces what it already plays there, so those
    // channels are stopped before the start.
    if (SND_IsRestricted(bus))
        SND_StopEntityChannel(sndEnt, bus);

    const float priority = Snd_GetGlobalPriority(alias0, Snd_GetGlobalPriorityVolume(alias0, org));
    // Two limits must both pass: first over all channels playing this alias name, then over those
    // of this entity alone. Either may stop a playing sound to make room.
    if (!SND_Limit(alias0->aliasName, alias0->aliasNameHash, alias0->limitType, alias0->limitCount, sndEnt,
                   false, priority))
        return secondaryId;
    if (!SND_Limit(alias0->aliasName, alias0->aliasNameHash, alias0->entityLimitType,
                   alias0->entityLimitCount, sndEnt, true, priority))
        return secondaryId;

    SndStartAliasInfo info{};
    info.alias0 = alias0;
    info.alias1 = alias1;
    info.lerp = lerp;
    info.sndEnt = sndEnt;
    memcpy(info.org, org, sizeof(info.org));
    if (direction)
        memcpy(info.dir, direction, sizeof(info.dir));
    info.volModStart = volumeScale;
    info.timeshift = timeshift;
    info.fraction = 0.0f;
    // Never negative here, since fade-outs have already returned.
    info.fadetime = float(fadeTime);
    info.startDelay = alias0->startDelay;
    info.ocache = ocache;
    // Either the caller or the alias itself can make the sound a master.
    info.master = treatAsMaster || (alias0->flags & SND_ALIAS_FLAG_MASTER);
    info.timescale = useTimescale;
    info.system = system;
    if (s_realDelay.value() != 0.0f && (alias0->flags & SND_ALIAS_FLAG_REAL_DELAY) &&
        SND_IsAliasSpatialized(alias0))
    {
        // Travel time adds to the alias's own delay, and the minimum is tested on the sum: 3 ms
        // and 4 ms make 7, which becomes 0, while 5 and 4 make 9 and stay.
        info.startDelay += RealDelay(org, listenerOrigin);
        if (info.startDelay < SND_MIN_START_DELAY)
            info.startDelay = 0;
    }

    // Both stay -1 for an alias type that is none of the three, so the request then ends as one
    // that did not start.
    int channel = -1;
    int id = -1;
    switch (SND_AliasFlagsType(alias0->flags))
    {
    case SAT_LOADED:
        id = SND_StartAliasSample(&info, &channel);
        break;
    case SAT_STREAMED:
    case SAT_PRIMED:
        id = SND_StartAliasStream(&info, &channel);
        break;
    default:
        break;
    }
    // A channel chosen for a sound that did not start is left to no one.
    if (id == -1 && channel != -1)
        SND_StopChannel(channel);
    else
        *pChannel = channel;

    // Primary and secondary share one returned id, so the caller follows whichever sounds longer.
    if (secondaryId != -1)
        return LongerOf(secondaryId, id);
    return id;
}

// Returns 0 only when the chain leads back to alias0. The two looping mismatches are reported, but
// the secondary is still accepted.
int Snd_CheckValidSecondary(const snd_alias_t* alias0, const snd_alias_t* secondary)
{
    if (IsLooping(secondary) && !IsLooping(alias0))
        Com_PrintError(CON_CHANNEL_SOUND,
                       "Error: a non-looping alias cannot have a looping secondary alias.\nAlias sequence: "
                       "'%s'->'%s'\n",
                       alias0->aliasName, alias0->secondaryAliasName);
    else if (IsLooping(secondary) && IsLooping(alias0) &&
             !Com_AliasNameRefersToSingleAlias(alias0->secondaryAliasName))
        Com_PrintError(CON_CHANNEL_SOUND,
                       "Error: a looping alias cannot have a looping secondary aliasName that refers to "
                       "multiple aliases.\nAlias sequence: '%s'->'%s'\n",
                       alias0->aliasName, alias0->secondaryAliasName);

    // Follows the chain looking for alias0's name. For A to B to C to A, C's secondary is A, so
    // A's request refuses B. A ring that leaves A out, such as A to B to C to B, runs to the step
    // limit and passes here; B's own request then finds it and refuses C.
    const snd_alias_t* cur = secondary;
    for (int step = 0; step < SND_MAX_SECONDARY_CHAIN && cur && cur->secondaryAliasName; ++step)
    {
        if (SameName(cur->secondaryAliasName, alias0->aliasName))
        {
            Com_PrintError(CON_CHANNEL_SOUND,
                           "Error: Infinite recursion in secondary aliases sequenced together.\nAlias "
                           "sequence start: '%s'->'%s'\n",
                           alias0->aliasName, alias0->secondaryAliasName);
            return 0;
        }
        // A null pick, from a name that is not known, ends the walk and the chain counts as valid.
        cur = Com_PickSoundAlias(cur->secondaryAliasName, 0);
    }
    return 1;
}

// ---- priorities and limits -----------------------------------------------------------------------------

float Snd_GetGlobalPriorityVolume(const snd_alias_t* alias, const float* org)
{
    // Nearness stands in for loudness: 1 at the nearest listener, falling in a straight line to 0
    // at distMax. With distMax 1000 a sound 250 away gives 0.75. The alias's falloff curve plays
    // no part.
    float listener[3];
    SND_GetNearestListenerPosition(org, listener);
    const float d = Distance(org, listener);
    // An alias without a reach is out of it everywhere.
    float v = alias->distMax > 0.0f ? d / alias->distMax : 1.0f;
    v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    return 1.0f - v;
}

// Maps the nearness onto the alias's priority range. With thresholds 0.25 and 0.75 and priorities
// 10 and 50, a volume of 0.5 gives t = 0.5 and priority 30.
float Snd_GetGlobalPriority(const snd_alias_t* alias, float volume)
{
    const float minThreshold = alias->minPriorityThreshold.get();
    const float maxThreshold = alias->maxPriorityThreshold.get();
    if (volume <= minThreshold)
        return alias->minPriority.get();
    if (volume >= maxThreshold)
        return alias->maxPriority.get();
    // The two returns above leave only volumes strictly between the thresholds, so the divisor is
    // above 0 even if an alias has equal ones.
    const float t = (volume - minThreshold) / (maxThreshold - minThreshold);
    return t * alias->maxPriority.get() + (1.0f - t) * alias->minPriority.get();
}

// Scans the channels for one alias hash, optionally for one entity only. Each output may be null,
// and the two indices are -1 when no channel qualifies.
void SND_GetPlayingInfo(int aliasNameHash, int* count, int* oldest, int* leastImportant, SndEntHandle sndEnt,
                        bool onEntity)
{
    int n = 0;
    int oldestIndex = -1;
    int leastIndex = -1;
    float leastPriority = SND_PRIORITY_CEILING;
    for (int i = 0; i < SND_MAX_CHANNELS; ++i)
    {
        const snd_channel_info_t& chan = g_snd.chaninfo[i];
        if (g_snd.channelAliasHash[i] != aliasNameHash || (onEntity && chan.sndEnt.field != sndEnt.field))
            continue;
        ++n;
        // The strict comparison keeps the lowest channel index among equal start times; the
        // priority test below does the same.
        if (oldestIndex < 0 || chan.startTime < g_snd.chaninfo[oldestIndex].startTime)
            oldestIndex = i;
        if (chan.globalPriority < leastPriority)
        {
            leastPriority = chan.globalPriority;
            leastIndex = i;
        }
    }
    if (count)
        *count = n;
    if (oldest)
        *oldest = oldestIndex;
    if (leastImportant)
        *leastImportant = leastIndex;
}

// Returns 1 if the sound may start, 0 if not. The name is unused: the hash alone decides which
// channels count.
int SND_Limit(const char*, int aliasNameHash, snd_limit_type_t limitType, int limitCount, SndEntHandle sndEnt,
              bool onEntity, float priority)
{
    if (limitType == SND_LIMIT_NONE)
        return 1;
    int count = 0, oldest = -1, leastImportant = -1;
    SND_GetPlayingInfo(aliasNameHash, &count, &oldest, &leastImportant, sndEnt, onEntity);
    // Counted before the new sound starts: with a limit of 3, two playing let a third through, and
    // with three playing the limit type decides.
    if (count < limitCount)
        return 1;
    switch (limitType)
    {
    case SND_LIMIT_REJECT:
        return 0;
    // Frees one channel and always admits the new sound, even if there was nothing to stop.
    case SND_LIMIT_OLDEST:
        if (oldest >= 0)
            SND_StopChannel(oldest);
        return 1;
    case SND_LIMIT_PRIORITY:
        // The newcomer must win by more than the boost, which keeps sounds of similar priority
        // from cutting each other off. At boost 10 a playing 20 yields to 31 but not to 30. With
        // no candidate to stop, the new sound is refused.
        if (leastImportant >= 0 &&
            g_snd.chaninfo[leastImportant].globalPriority + s_playingPriorityBoost.value() < priority)
        {
            SND_StopChannel(leastImportant);
            return 1;
        }
        return 0;
    default:
        return 1;
    }
}

// ---- the hand-off to the driver -----------------------------------------------------------------------

int SND_StartAliasSample(SndStartAliasInfo* info, int* pChannel)
{
    const snd_alias_t* alias = info->alias0;
    const SoundFile* file = alias->soundFile;
    // Only a loaded sound's memory can be played as a sample: an alias whose load type and file kind
    // disagree has none, and is refused as a missing file is.
    if (!file || !file->exists || file->type != SAT_LOADED || !file->u.loadSnd)
    {
        if (pChannel)
            *pChannel = -1;
        return -1;
    }
    // A 2D sound needs no listener, so it branches off before the listener check and can play
    // outside a level.
    if (!SND_IsAliasSpatialized(alias))
        return SND_StartAlias2DSample(info, pChannel);
    if (!SND_AnyActiveListeners())
    {
        Com_PrintError(CON_CHANNEL_SOUND,
                       "attempted to play spatialized alias '%s' while there is no active listener. Most "
                       "likely this means you tried to play a spatialized sound while not in a level.\n",
                       alias->aliasName);
        return -1;
    }
    return SND_StartAlias3DSample(info, pChannel);
}

int SND_StartAliasStream(SndStartAliasInfo* info, int* pChannel)
{
    const SoundFile* file = info->alias0->soundFile;
    // A loaded sound's file has no stream to open.
    if (!file || !file->exists || (file->type != SAT_STREAMED && file->type != SAT_PRIMED))
        return -1;
    const int channel = SND_FindFreeStreamChannel(info);
    // Handed back before the remaining checks, so that when the start fails
    // SND_PlaySoundAlias_Internal knows which channel to stop.
    if (pChannel)
        *pChannel = channel;
    if (channel < 0)
        return -1;
    if (SND_IsAliasSpatialized(info->alias0) && !SND_AnyActiveListeners())
        return -1;
    return SND_StartAliasStreamOnChannel(info, channel);
}

// ---- one entity's sounds --------------------------------------------------------------------------------

void SND_StopEntityChannel(SndEntHandle sndEnt, int bus)
{
    // Both the entity and the bus must match; the entity's sounds on other buses play on.
    for (int i = 0; i < SND_MAX_CHANNELS; ++i)
        if (SND_IsChannelBusy(i) && g_snd.chaninfo[i].sndEnt.field == sndEnt.field &&
            g_snd.chaninfo[i].bus == bus)
            SND_StopChannel(i);
}

// Returns the first match in channel order, which need not be the newest. Either alias of a
// blended pair may carry the name, and a null name finds nothing.
int SND_FindPlaybackId(SndEntHandle sndEnt, const char* aliasName)
{
    if (!g_snd.Initialized2d)
        return -1;
    for (int i = 0; i < SND_MAX_CHANNELS; ++i)
    {
        const snd_channel_info_t& chan = g_snd.chaninfo[i];
        if (!SND_IsChannelBusy(i) || chan.sndEnt.field != sndEnt.field)
            continue;
        if ((chan.alias0 && SameName(chan.alias0->aliasName, aliasName)) ||
            (chan.alias1 && SameName(chan.alias1->aliasName, aliasName)))
            return chan.playbackId;
    }
    return -1;
}

// A null name matches every alias of the entity. Loops are always eligible to stop; one-shots only
// on a bus with stopOnDeath set, and this holds for a stop by name too.
void StopSoundAliasesOnEnt(SndEntHandle sndEnt, const char* aliasName)
{
    if (!g_snd.Initialized2d)
        return;
    for (int i = 0; i < SND_MAX_CHANNELS; ++i)
    {
        const snd_channel_info_t& chan = g_snd.chaninfo[i];
        if (!SND_IsChannelBusy(i) || chan.sndEnt.field != sndEnt.field || !chan.alias0)
            continue;
        // A one-shot of a bus that does not stop on death plays to its end.
        const snd_bus_info_t* info = BusInfo(chan.bus);
        // A bus without info counts as one that does not stop on death.
        if (!IsLooping(chan.alias0) && !(info && info->stopOnDeath))
            continue;
        if (!aliasName || SameName(chan.alias0->aliasName, aliasName))
            SND_StopChannel(i);
    }
}

void SND_StopSoundAliasOnEnt(SndEntHandle sndEnt, const char* aliasName)
{
    COM_TRACE_CALL_ARGS("%u %s", sndEnt.field, aliasName ? aliasName : "(null)");
    StopSoundAliasesOnEnt(sndEnt, aliasName);
}

void SND_StopSoundsOnEnt(SndEntHandle sndEnt)
{
    COM_TRACE_CALL_ARGS("%u", sndEnt.field);
    StopSoundAliasesOnEnt(sndEnt, nullptr);
    // Stopping the channels is not enough here: the entity's auto-sim entries are ended as well,
    // which the stop by name does not do.
    Snd_KillAutoSimEnt(sndEnt);
}

// ---- effect sounds --------------------------------------------------------------------------------------

void SND_InitFXSounds()
{
    // Empties the queue by its count alone; the old entries stay in memory until overwritten.
    g_FXPlaySoundCount = 0;
}

// Only records the request; no alias check, limit or channel choice happens until
// SND_PlayFXSounds. The origin must point to three floats and may change after the call.
void SND_AddPlayFXSoundAlias(const snd_alias_t* alias, SndEntHandle sndEnt, const float* origin)
{
    COM_TRACE_CALL_ARGS("%s %u", NameOf(alias), sndEnt.field);
    if (g_FXPlaySoundCount >= SND_MAX_FX_SOUNDS)
    {
        Com_PrintError(SND_FX_PRINT_CHANNEL, "ERROR: too many FX sounds %d\n", SND_MAX_FX_SOUNDS);
        return;
    }
    AsyncPlaySound& entry = g_FXPlaySounds[g_FXPlaySoundCount++];
    entry.alias = alias;
    entry.sndEnt = sndEnt;
    memcpy(entry.origin, origin, sizeof(entry.origin));
}

void SND_PlayFXSounds()
{
    // Plays in the order queued, so earlier sounds meet the limits first. A null alias is passed
    // over by the play function. The count is left as it is: SND_InitFXSounds is what empties the
    // queue.
    for (unsigned int i = 0; i < g_FXPlaySoundCount; ++i)
        SND_PlaySoundAlias(g_FXPlaySounds[i].alias, g_FXPlaySounds[i].sndEnt, g_FXPlaySounds[i].origin, 0,
                           SASYS_CGAME);
}
