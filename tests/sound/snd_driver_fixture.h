// The sound driver started on the host's voice engine over registered sample memory of silence, with
// frames stepped by hand; channels bound and started as the sample and stream starts do it.
#pragma once

#include "core/pmem.h"
#include "host/ax/adpcm.h"
#include "host/ax/ax.h"
#include "host/ax/ax_control.h"
#include "host/axart/axart.h"
#include "host/gx/gx.h"
#include "host/gx/gx_control.h"
#include "host/mix/mix.h"
#include "host/mix/mix_control.h"
#include "host/sc/sc.h"
#include "sound/snd_driver.h"
#include "sound/snd_local.h"
#include "support/static_pools.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace sndtest
{
constexpr int SAMPLE_FRAMES = 64; // 14 samples each
constexpr uint32_t SAMPLES = SAMPLE_FRAMES * ADPCM_FRAME_SAMPLES;

inline void ClearSoundRecord()
{
    memset(static_cast<void*>(&g_snd), 0, sizeof(g_snd));
    snd_runCounts = {};
}

class SndDriverTest : public ::testing::Test
{
  protected:
    std::vector<uint8_t> samples = std::vector<uint8_t>(SAMPLE_FRAMES * ADPCM_FRAME_BYTES, 0);
    uint32_t gpuBase = 0;
    snd_alias_t alias{"test_alias", nullptr};

    void SetUp() override
    {
        StaticPools_ResetPhysicalMemory();
        GXHostResetForTest();
        AXHostResetForTest();
        SCHostSetSoundMode(SC_SOUND_MODE_STEREO);
        ClearSoundRecord();
        gpuBase = GXHostRegisterGpuRange(samples.data(), uint32_t(samples.size()), "test samples");
        alias.aliasNameHash = 77;
        ASSERT_TRUE(SND_InitDriver());
    }
    void TearDown() override
    {
        SND_ShutdownDriver();
        AXHostResetForTest();
        GXHostResetForTest();
        ClearSoundRecord();
    }

    uint32_t SampleAddress(uint32_t sample) const { return AdpcmSampleAddress(gpuBase, sample); }

    // The voice set up over the silent samples, stopped, as a start programs it.
    void Program(AXVPB* v, bool loop) const
    {
        AXPBADDR addr{};
        addr.loopFlag = loop ? 1 : 0;
        addr.format = AX_PB_FORMAT_ADPCM;
        const uint32_t start = SampleAddress(0), end = SampleAddress(SAMPLES - 1);
        addr.currentAddressHi = uint16_t(start >> 16);
        addr.currentAddressLo = uint16_t(start);
        addr.endAddressHi = uint16_t(end >> 16);
        addr.endAddressLo = uint16_t(end);
        addr.loopAddressHi = uint16_t(start >> 16);
        addr.loopAddressLo = uint16_t(start);
        AXSetVoiceAddr(v, &addr);
        AXPBADPCM adpcm{};
        AXSetVoiceAdpcm(v, &adpcm);
        AXPBSRC src{};
        AXSetVoiceSrc(v, &src);
        AXSetVoiceSrcRatio(v, 1.0f);
        MIXInitChannel(v, 0, 0, -904, -904, -904, 64, 0, 0);
    }

    // Binds and starts the channel as a start does: its voices set up and in START, the record busy.
    SNDChannel* Start(int index, bool stereo, uint32_t priority, bool loop = true)
    {
        SNDChannel* chan = AcquireChannelVoices(index, 0, stereo, priority);
        if (!chan)
            return nullptr;
        for (DriverVoice* slot : chan->driverVoices)
            if (slot && (slot == chan->driverVoices[0] || stereo))
            {
                Program(slot->voice.load(), loop);
                slot->state.store(VOICE_STATE_START);
            }
        g_snd.chaninfo[index].alias0 = &alias;
        g_snd.channelAliasHash[index] = alias.aliasNameHash;
        if (index >= SND_FIRST_STREAM_CHANNEL)
        {
            g_snd.chaninfo[index].soundFileInfo.loadingState = SFLS_LOADED;
            g_snd.chaninfo[index].startDelay = -1;
        }
        SND_AcquirePlaybackId(index, 0);
        return chan;
    }

    // Stops the channel by its range, as the front end does.
    static void Stop(int index)
    {
        if (index >= SND_FIRST_STREAM_CHANNEL)
            SND_StopStreamChannel(index);
        else if (index >= SND_FIRST_3D_CHANNEL)
            SND_Stop3DChannel(index);
        else
            SND_Stop2DChannel(index);
    }

    static void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            AXHostStepFrame();
    }

    // Holds every voice still free at the priority for an owner outside the driver.
    static int HoldFreeVoices(uint32_t priority, int leave = 0)
    {
        int held = 0;
        int free = 0;
        for (int i = 0; i < AX_MAX_VOICES; ++i)
            if (AXHostVoice(i)->priority == AX_PRIORITY_FREE)
                ++free;
        for (; free > leave; --free, ++held)
            if (!AXAcquireVoice(priority, nullptr, 0))
                break;
        return held;
    }

    static VoiceState State(int slot) { return g_DriverVoices[slot].state.load(); }

    // Every slot free with no voice and no channel, and no library voice held by the driver.
    static void ExpectAllSlotsFree()
    {
        for (int n = 0; n < SND_DRIVER_VOICES; ++n)
        {
            const DriverVoice& slot = g_DriverVoices[n];
            EXPECT_EQ(slot.state.load(), VOICE_STATE_FREE) << "slot " << n;
            EXPECT_EQ(slot.voice.load(), nullptr) << "slot " << n;
            EXPECT_EQ(slot.channelIndex.load(), -1) << "slot " << n;
            const AXVPB* v = AXHostVoice(n);
            EXPECT_FALSE(v->priority != AX_PRIORITY_FREE && v->callback == VoiceCallback)
                << "voice " << n << " leaked";
        }
        for (int i = 0; i < SND_MAX_CHANNELS; ++i)
        {
            const SNDChannel* chan = GetChannel(i);
            EXPECT_EQ(chan->driverVoices[0], nullptr) << "channel " << i;
        }
    }
};
} // namespace sndtest
