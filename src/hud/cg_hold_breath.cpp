// Hold breath: the breath-in, heartbeat, breath-out and gasp sounds of a held breath, and the sound buses'
// blend toward the hold-breath mix while it is held.
#include "hud/cg_weapons.h"

#include "bgame/bg_dvars.h"
#include "cgame/cg_event.h"
#include "cgame/cg_local.h"
#include "cgame/cg_predict.h"
#include "core/dvar.h"
#include "core/q_math.h"
#include "sound/sound.h"

namespace
{
// Follows a held breath through the predicted weapFlags. HoldBreathUpdate counts the hold in
// holdBreathTime, where -1 means no hold, plays the sounds at its start, during it and at its end,
// and hands holdBreathFrac to HoldBreathSoundLerp, which turns it into bus volumes.
// CG_HoldBreathInit must run first, since a time of 0 or more without the flag is taken as a
// breath just released.
constexpr int WEAPFLAG_HOLDING_BREATH = 0x4;
constexpr int HOLD_BREATH_BUS_PRIORITY = 2;

int BreathSoundDelayMsec()
{
    return static_cast<int>(1000.0f * player_breath_snd_delay->current.value);
}
} // namespace

void CG_HoldBreathInit(cg_s* cgameGlob)
{
    cgameGlob->holdBreathTime = -1;
    cgameGlob->holdBreathInTime = 0;
    cgameGlob->holdBreathDelay = 0;
    cgameGlob->holdBreathFrac = 0.0f;
}

void HoldBreathSoundLerp(int localClientNum, float lerp)
{
    if (lerp == 0.0f)
    {
        SND_DeactivateBusVolumes(HOLD_BREATH_BUS_PRIORITY, 0);
        return;
    }
    const float* mix = cgsArray[localClientNum].holdBreathParams.sound.busVolume;
    float volumes[SND_MAX_BUSES];
    int count = SND_GetBusCount();
    if (count > SND_MAX_BUSES)
        count = SND_MAX_BUSES; // the mix holds one volume for each of at most 64 buses
    // Blends each bus from 1 toward its mix volume: a mix of 0.4 at lerp 0.5 gives 0.7. Entries
    // past the bus count are set to 1, so none is passed uninitialised.
    for (int i = 0; i < SND_MAX_BUSES; ++i)
        volumes[i] = i < count ? 1.0f + lerp * (mix[i] - 1.0f) : 1.0f;
    SND_SetBusVolumes(HOLD_BREATH_BUS_PRIORITY, volumes, 0);
}

void HoldBreathUpdate(int localClientNum)
{
    cg_s* cgameGlob = &cgArray[localClientNum];
    const int frametime = cgameGlob->frametime;
    if (cgameGlob->holdBreathDelay > 0)
        cgameGlob->holdBreathDelay -= frametime;
    if (cgameGlob->predictedPlayerState.weapFlags & WEAPFLAG_HOLDING_BREATH)
    {
        cgameGlob->holdBreathFrac =
            DiffTrack(1.0f, cgameGlob->holdBreathFrac, player_breath_snd_lerp->current.value,
                      static_cast<float>(frametime) * 0.001f);
        if (cgameGlob->holdBreathTime < 0)
        {
            cgameGlob->holdBreathTime = 0;
            // A new hold inside the delay gets no breath-in sound; its length of 0 lets the
            // heartbeat start at the next update.
            if (cgameGlob->holdBreathDelay <= 0)
            {
                const int id = CG_PlayClientSoundAlias(localClientNum, cgMedia.playerBreathInSound);
                int length = 0;
                SND_GetKnownLength(id, &length);
                cgameGlob->holdBreathInTime = length;
                cgameGlob->holdBreathDelay = BreathSoundDelayMsec();
            }
            else
            {
                cgameGlob->holdBreathInTime = 0;
            }
        }
        else if (cgameGlob->holdBreathTime > cgameGlob->holdBreathInTime)
        {
            // Reached on every update once the hold has outlasted the breath-in sound, not once
            // per beat.
            CG_PlayClientSoundAlias(localClientNum, cgMedia.playerHeartBeatSound);
        }
        cgameGlob->holdBreathTime += frametime;
    }
    else
    {
        if (cgameGlob->holdBreathTime >= 0)
        {
            cgameGlob->holdBreathTime += frametime;
            // A hold past the limit ends in a gasp whatever the delay; a shorter one breathes out
            // only when the delay has run out.
            if (cgameGlob->holdBreathTime >
                static_cast<int>(1000.0f * player_breath_hold_time->current.value))
            {
                CG_PlayClientSoundAlias(localClientNum, cgMedia.playerBreathGaspSound);
            }
            else if (cgameGlob->holdBreathDelay <= 0)
            {
                CG_PlayClientSoundAlias(localClientNum, cgMedia.playerBreathOutSound);
                cgameGlob->holdBreathDelay = BreathSoundDelayMsec();
            }
        }
        // Back to -1, so the release is handled once per hold. The blend drops to 0 at once,
        // although it was built up over time.
        cgameGlob->holdBreathTime = -1;
        cgameGlob->holdBreathInTime = 0;
        cgameGlob->holdBreathFrac = 0.0f;
    }
    HoldBreathSoundLerp(localClientNum, cgameGlob->holdBreathFrac);
}
