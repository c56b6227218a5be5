// A client flame source's four sounds: the ignite and cooldown one-shots at the muzzle, and the firing
// and idle loops cross-faded by the source's fader, the firing loop placed where the fuel jet passes the
// listener closest.
#include "effects/flame_local.h"

#include "sound/snd_ent_handle.h"
#include "sound/snd_fader.h"
#include "sound/snd_local.h"
#include "sound/snd_water.h"

#include <bit>
#include <cstring>

namespace
{
// A loop quieter than this is not handed to the sound system.
const float FLAME_SOUND_AUDIBLE = std::bit_cast<float>(0x37803E84u);
constexpr float FLAME_SOUND_FADE_RATE = 2.0f; // a full cross-fade takes half a second

// Resets the id of a sound that has ended to -1, the mark the ignite and cooldown tests read as
// free to start. A sound still playing keeps its id.
void Flame_Sound_Forget(int& id)
{
    if (id != -1 && !SND_IsPlaying(id))
        id = -1;
}

// Returns -1 when the table names no such sound, the same value as for a sound that is not
// playing.
int Flame_Sound_Play(snd_alias_list_t* list, SndEntHandle handle, const float* position)
{
    return list ? SND_SimplePlayList(list, handle, position) : -1;
}

int Flame_Sound_PlayVolume(snd_alias_list_t* list, SndEntHandle handle, const float* position, float volume)
{
    return list ? SND_SimplePlayListVolume(list, handle, position, volume) : -1;
}

// The fuel beam's last point, by the table's segment count and inside the beam's array.
int Flame_Sound_StripEnd(const flameTable* table)
{
    const float segments = table ? table->flameVar_streamFuelNumSegments : 0.0f;
    // Written as a negated comparison so that a NaN also lands on point 0. Otherwise a count of 10
    // gives index 9.
    if (!(segments >= 1.0f))
        return 0;
    if (segments >= (float)FLAME_STREAM_POINTS)
        return FLAME_STREAM_POINTS - 1;
    return (int)segments - 1;
}
} // namespace

// Has to run before the first Flame_Class_Source_Sound on a source: a wiped source has zero in its
// ids, not the -1 that marks them free. The goal is set before go_to_goal, so the fader starts at
// rest on the idle side.
void Flame_Class_Source_Sound_Init(flameSource_t* source)
{
    source->soundLerp.goal = 0.0f;
    source->soundLerp.set_rate(FLAME_SOUND_FADE_RATE);
    source->soundLerp.go_to_goal();
    source->soundOffLoopId = -1;
    source->soundOnLoopId = -1;
    source->soundCooldownId = -1;
    source->soundIgniteId = -1;
    source->wasFiring = false;
    source->lastSoundTime = 0;
    source->flameSoundPoint[0] = 0.0f;
    source->flameSoundPoint[1] = 0.0f;
    source->flameSoundPoint[2] = 0.0f;
}

void Flame_Class_Source_Sound(int localClientNum, bool isFiring, bool isFirstPerson, int time, flameTable* table,
                              flameSource_t* source)
{
    (void)isFirstPerson;
    // Zero marks a source that has made no sound yet. Taking the current time makes the first
    // elapsed time zero instead of the whole clock.
    if (source->lastSoundTime == 0)
    {
        source->lastSoundTime = time;
        memcpy(source->flameSoundPoint, source->origin, sizeof(source->flameSoundPoint));
    }
    // The elapsed time is applied toward the goal set by the previous call, before this call's
    // goal replaces it further down.
    source->soundLerp.update((float)(time - source->lastSoundTime) / 1000.0f);

    // These come before the start tests below, so a one-shot that has finished can be started
    // again in this same call.
    Flame_Sound_Forget(source->soundIgniteId);
    Flame_Sound_Forget(source->soundCooldownId);
    Flame_Sound_Forget(source->soundOnLoopId);
    Flame_Sound_Forget(source->soundOffLoopId);

    const flameStream_s* stream = source->currentStream;
    if (stream && stream->chunkList)
    {
        float listener[3];
        SND_GetNearestListenerPosition(source->origin, listener);
        float strip[2][3];
        memcpy(strip[0], stream->fuelVerts[0], sizeof(strip[0]));
        // Only the first and last beam points are used, so the jet is treated as a straight line
        // even where the drawn curve bends.
        memcpy(strip[1], stream->fuelVerts[Flame_Sound_StripEnd(table)], sizeof(strip[1]));
        SND_GetNearestPointOnStrip(listener, strip, 2, source->flameSoundPoint);
    }
    else
    {
        memcpy(source->flameSoundPoint, source->origin, sizeof(source->flameSoundPoint));
    }

    const SndEntHandle handle = SND_MakeEntHandle(localClientNum, source->entityNum, false);
    // Fires on the change from idle to firing, not while firing goes on. A cooldown still playing
    // is cut off first, and the opposite change below does the same to the ignite sound.
    if (!source->wasFiring && isFiring && source->soundIgniteId == -1)
    {
        SND_StopPlayback(source->soundCooldownId);
        source->soundIgniteId = Flame_Sound_Play(table ? table->flameIgniteSound : nullptr, handle, source->origin);
    }
    if (source->wasFiring && !isFiring && source->soundCooldownId == -1)
    {
        SND_StopPlayback(source->soundIgniteId);
        source->soundCooldownId =
            Flame_Sound_Play(table ? table->flameCooldownSound : nullptr, handle, source->origin);
    }

    source->soundLerp.set_goal(isFiring ? 1.0f : 0.0f);
    const float v = source->soundLerp.get_value();
    // The two loops share one fader: at 0.25 the firing loop plays at 0.25 and the idle loop at
    // 0.75. At either end only one of them is loud enough to be started.
    if (v > FLAME_SOUND_AUDIBLE)
        source->soundOnLoopId = Flame_Sound_PlayVolume(table ? table->flameOnLoopSound : nullptr, handle,
                                                       source->flameSoundPoint, v);
    if (1.0f - v > FLAME_SOUND_AUDIBLE)
        source->soundOffLoopId = Flame_Sound_PlayVolume(table ? table->flameOffLoopSound : nullptr, handle,
                                                        source->origin, 1.0f - v);

    // Stored last, since the start tests above need the state of the previous call.
    source->wasFiring = isFiring;
    source->lastSoundTime = time;
}
