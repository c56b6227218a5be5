// Bullet whizby sounds: a frame's reported paths queued, the one nearest to its listener played as a crack
// where it enters the hearing sphere and a whizby moved along the part inside it at the speed of its sound.
#include "sound/snd_whizby.h"

#include "core/call_trace.h"
#include "core/com_print.h"
#include "sound/snd_controls.h"
#include "sound/snd_fader.h"
#include "sound/snd_init.h"
#include "sound/snd_levels.h"
#include "sound/snd_local.h"
#include "sound/snd_play.h"
#include "sound/snd_update.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Reports are copied into a fixed queue as they arrive, and the work is done once per update.
// Snd_WhizbyUpdate first moves the running whizbys and frees finished slots, then measures the
// queued paths against their listeners, hands the closest to Snd_WhizbyNotifyProcess and empties
// the queue. That method may still turn the path down, and uses Snd_WhizbyPath to cut it to the
// stretch that MoveWhizby later travels. Snd_WhizbyReset has to run before the first update,
// because a zero-filled slot does not count as free.
snd_whizby_notify_t snd_whizby_notifies[SND_MAX_WHIZBY_NOTIFIES];
unsigned int snd_whizby_notify_index;
snd_whizby g_snd_whizbys[SND_MAX_WHIZBYS];

namespace
{
float Dot(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void ClearSlot(snd_whizby& slot)
{
    // The id is put back to -1 after the zero fill because -1 marks a free slot; left at 0 the
    // slot would look taken.
    memset(static_cast<void*>(&slot), 0, sizeof(slot));
    slot.playbackId = -1;
}

// Moves one whizby along its part of the path by the share of its (pitch-corrected) sound played. A sound
// whose length is not known yet cannot be timed: its slot is released and the sound plays on where it is.
void MoveWhizby(snd_whizby& slot, float dt)
{
    const int index = SND_GetPlaybackChannel(slot.playbackId);
    int msec = 0;
    if (!SND_GetKnownLength(slot.playbackId, &msec) || msec == 0)
    {
        Com_Printf(CON_CHANNEL_SOUND, "ERROR: Whizby sound had 0 length.\n");
        // Clearing the id alone is enough, since the next path to take the slot writes all its
        // other fields anew.
        slot.playbackId = -1;
        return;
    }
    // A raised pitch shortens the time: 800 ms at pitch 2 lasts 0.4 s, so at t = 0.1 the fraction
    // is 0.25 and the sound sits a quarter of the way along. A length of 0 has been turned away
    // above, as it would be a divisor here.
    const float length = float(msec) / 1000.0f / SND_GetPitch(&g_snd.chaninfo[index]);
    slot.t += dt;
    const float fraction = slot.t / length;
    float position[3];
    for (int i = 0; i < 3; ++i)
        position[i] = slot.start[i] + fraction * (slot.end[i] - slot.start[i]);
    SND_SetPlaybackPosition(slot.playbackId, position);
}
} // namespace

void Snd_WhizbyNotify(SndEntHandle ent, int shooter, const float* start, const float* end,
                      snd_alias_list_t* underwaterList, snd_alias_list_t* whizbyList,
                      snd_alias_list_t* crackList)
{
    COM_TRACE_CALL_ARGS("%u %d %g %g %g %g %g %g %p %p %p", ent.field, shooter, static_cast<double>(start[0]),
                        static_cast<double>(start[1]), static_cast<double>(start[2]),
                        static_cast<double>(end[0]), static_cast<double>(end[1]), static_cast<double>(end[2]),
                        static_cast<void*>(underwaterList), static_cast<void*>(whizbyList),
                        static_cast<void*>(crackList));
    if (snd_whizby_notify_index >= SND_MAX_WHIZBY_NOTIFIES)
    {
        Com_Printf(CON_CHANNEL_SOUND, "WARNING: whizby queue full\n");
        return;
    }
    snd_whizby_notify_t& notify = snd_whizby_notifies[snd_whizby_notify_index++];
    notify.ent = ent;
    notify.shooter = shooter;
    memcpy(notify.start, start, sizeof(notify.start));
    memcpy(notify.end, end, sizeof(notify.end));
    notify.underwaterList = underwaterList;
    notify.whizbyList = whizbyList;
    notify.crackList = crackList;
}

void Snd_WhizbyUpdate(float dt)
{
    // Running whizbys are advanced before the queue is looked at, so a slot freed here can take
    // the new path, and the new whizby starts at t = 0 without being moved by this dt.
    for (snd_whizby& slot : g_snd_whizbys)
    {
        if (slot.playbackId == -1)
            continue;
        const bool playing = SND_IsPlaying(slot.playbackId);
        if (playing)
        {
            MoveWhizby(slot, dt);
            if (slot.playbackId == -1)
                continue;
        }
        // A whizby still playing here stays where it was last put.
        if (slot.t >= SND_WHIZBY_MAX_TRACK || !playing)
            ClearSlot(slot);
    }

    // At most one path is tried per update: when the nearest is turned down, the others are
    // dropped with it. Of two equally near, the one queued first wins.
    const snd_whizby_notify_t* chosen = nullptr;
    float best = 0.0f;
    for (unsigned int i = 0; i < snd_whizby_notify_index; ++i)
    {
        const snd_whizby_notify_t& notify = snd_whizby_notifies[i];
        float listener[3], nearest[3], d[3];
        SND_GetListenerPosition(SND_EntHandleLocalClient(notify.ent), listener);
        SND_GetNearestPointOnSegment(listener, notify.start, notify.end, nearest);
        for (int k = 0; k < 3; ++k)
            d[k] = nearest[k] - listener[k];
        const float distSq = Dot(d, d);
        if (!chosen || distSq < best)
        {
            chosen = &notify;
            best = distSq;
        }
    }
    if (chosen)
        Snd_WhizbyNotifyProcess(chosen->ent, chosen->shooter, chosen->start, chosen->end,
                                chosen->underwaterList, chosen->whizbyList, chosen->crackList);
    snd_whizby_notify_index = 0;
}

void Snd_WhizbyNotifyProcess(SndEntHandle ent, int shooter, const float* start, const float* end,
                             snd_alias_list_t* underwaterList, snd_alias_list_t* whizbyList,
                             snd_alias_list_t* crackList)
{
    if (!whizbyList || !crackList)
        return;
    snd_whizby* slot = nullptr;
    // The search goes on after a free slot is found, because a later slot may hold a whizby that
    // is too young or belongs to the same shooter, and either turns the path down.
    for (snd_whizby& w : g_snd_whizbys)
    {
        if (w.playbackId == -1)
        {
            if (!slot)
                slot = &w;
            continue;
        }
        if (w.t < SND_WHIZBY_MIN_SPACING || w.shooter == shooter)
            return;
    }
    if (!slot)
        return;

    const int localClientNum = SND_EntHandleLocalClient(ent);
    snd_alias_list_t* list = Snd_ClientUnderWater(localClientNum) > 0.0f ? underwaterList : whizbyList;
    const snd_alias_t* alias = Com_PickSoundAliasFromList(list, shooter);
    float listener[3];
    SND_GetListenerPosition(localClientNum, listener);
    if (!alias)
        return;
    // The ends are written straight into the free slot; on failure its id is still -1, so it stays
    // free.
    if (!Snd_WhizbyPath(start, end, listener, alias->distMax - SND_WHIZBY_RADIUS_MARGIN, slot->start,
                        slot->end))
        return;

    slot->alias = alias;
    slot->t = 0.0f;
    slot->shooter = shooter;
    // The id is what takes the slot. The crack below gets no slot, so nothing here moves it.
    slot->playbackId = SND_PlaySoundAlias(alias, ent, slot->start, 0, SASYS_CGAME);
    const snd_alias_t* crack = Com_PickSoundAliasFromList(crackList, shooter);
    SND_PlaySoundAlias(crack, ent, slot->start, 0, SASYS_CGAME);
}

bool Snd_WhizbyPath(const float* p1, const float* p2, const float* center, float radius, float* start,
                    float* end)
{
    // Solves a*t*t + b*t + k = 0 for the points at the radius. From x = -100 to 100 past a centre
    // at 0 with radius 60, the roots are 0.2 and 0.8, giving start -60 and end 60.
    float d[3], rel[3];
    for (int i = 0; i < 3; ++i)
    {
        d[i] = p2[i] - p1[i];
        rel[i] = p1[i] - center[i];
    }
    const float a = Dot(d, d);
    const float b = 2.0f * Dot(d, rel);
    const float k = Dot(p1, p1) + Dot(center, center) - 2.0f * Dot(center, p1) - radius * radius;
    const float disc = b * b - 4.0f * a * k;
    // A path of zero length has a = 0 and b = 0, hence disc = 0, and leaves here before the
    // divisions by 2a.
    if (disc <= 0.0f)
        return false;
    const float root = sqrtf(disc);
    const float t0 = std::clamp((-b + root) / (2.0f * a), 0.0f, 1.0f);
    const float t1 = std::clamp((-b - root) / (2.0f * a), 0.0f, 1.0f);
    // When the segment misses the sphere at one end, both roots clamp to the same value: 1.2 and
    // 1.8 both become 1. A path that begins inside has a negative root clamped to 0, so its start
    // is p1.
    if (t0 == t1)
        return false;
    const float tIn = std::min(t0, t1);
    const float tOut = std::max(t0, t1);
    for (int i = 0; i < 3; ++i)
    {
        start[i] = p1[i] + tIn * d[i];
        end[i] = p1[i] + tOut * d[i];
    }
    return true;
}

void Snd_WhizbyReset()
{
    COM_TRACE_CALL();
    // The slots are freed without stopping their sounds, which are no longer followed from here
    // on.
    for (snd_whizby& slot : g_snd_whizbys)
        ClearSlot(slot);
    snd_whizby_notify_index = 0;
}
