// The per-frame sound update with every one of the 82 channels busy: 16 2-D sounds (every fourth stereo),
// 56 articulated 3-D sounds moving about the listener, and 10 streams, each frame 33 ms of the virtual
// clock later. What is measured is SND_Update as the client loop calls it, against the 33 ms frame it
// runs in. It has no peer: no other code does this work, so only its share of the frame is printed.
// Stream channels are counted busy and handed to their update like the others; what that update does
// with them belongs to the streams.
//
// Before timing, every channel must be busy after an update, or the benchmark fails (exit code 1).
#include "core/dvar.h"
#include "core/pmem.h"
#include "core/threads.h"
#include "host/ax/adpcm.h"
#include "host/ax/ax.h"
#include "host/ax/ax_control.h"
#include "host/axart/axart.h"
#include "host/gx/gx_control.h"
#include "host/mix/mix.h"
#include "host/os/os.h"
#include "host/os/os_control.h"
#include "platform/sys_main.h"
#include "ratio_report.h"
#include "sound/snd_driver.h"
#include "sound/snd_fader.h"
#include "sound/snd_local.h"
#include "sound/sound.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr int FRAME_MSEC = 33;
constexpr OSTime TICKS_PER_MS = 60750;
constexpr int SAMPLE_FRAMES = 64;

std::vector<uint8_t> g_samples(SAMPLE_FRAMES* ADPCM_FRAME_BYTES, 0);
uint32_t g_gpuBase;
snd_alias_t g_alias2D{"bench_2d", nullptr};
snd_alias_t g_alias3D{"bench_3d", nullptr};
snd_alias_t g_aliasStream{"bench_stream", nullptr};

void SetLevels(snd_alias_t& alias, int hash, int flags)
{
    alias.aliasNameHash = hash;
    alias.flags = flags;
    alias.volMin.raw = 16384;
    alias.volMax.raw = 32768;
    alias.pitchMin.raw = alias.pitchMax.raw = 4096;
    alias.slavePercentage.raw = 128;
    alias.teamVolMod.raw = 128;
    alias.cylOuterLevel.raw = 32768;
    alias.teamPitchMod.raw = 16384;
    alias.reverbSend.raw = 64;
    alias.distMin = 100.0f;
    alias.distMax = 4000.0f;
    alias.distReverbMax = 5000.0f;
    alias.volumeFalloffCurve = alias.volumeMinFalloffCurve = 0;
    alias.reverbFalloffCurve = alias.reverbMinFalloffCurve = 0;
}

// The voice set up over the silent samples and told to start, as a sample start leaves it.
void Program(AXVPB* v)
{
    AXPBADDR addr{};
    addr.loopFlag = 1;
    addr.format = AX_PB_FORMAT_ADPCM;
    const uint32_t start = AdpcmSampleAddress(g_gpuBase, 0);
    const uint32_t end = AdpcmSampleAddress(g_gpuBase, SAMPLE_FRAMES * ADPCM_FRAME_SAMPLES - 1);
    addr.currentAddressHi = addr.loopAddressHi = uint16_t(start >> 16);
    addr.currentAddressLo = addr.loopAddressLo = uint16_t(start);
    addr.endAddressHi = uint16_t(end >> 16);
    addr.endAddressLo = uint16_t(end);
    AXSetVoiceAddr(v, &addr);
    AXPBADPCM adpcm{};
    AXSetVoiceAdpcm(v, &adpcm);
    AXSetVoiceSrcRatio(v, 1.0f);
    MIXInitChannel(v, 0, 0, -904, -904, -904, 64, 0, 0);
}

bool Busy(int index, snd_alias_t& alias, bool stereo)
{
    SNDChannel* chan = AcquireChannelVoices(index, 0, stereo, SND_SAMPLE_PRIORITY);
    if (!chan)
        return false;
    for (DriverVoice* slot : chan->driverVoices)
        if (slot)
        {
            Program(slot->voice.load());
            slot->state.store(VOICE_STATE_START);
        }
    snd_channel_info_t& c = g_snd.chaninfo[index];
    c.alias0 = c.alias1 = &alias;
    g_snd.channelAliasHash[index] = alias.aliasNameHash;
    c.soundFileInfo.loadingState = SFLS_LOADED;
    c.soundFileInfo.srcChannelCount = stereo ? 2 : 1;
    c.entity_update = SND_ENTITY_NEVER;
    c.volModStart = 1.0f;
    c.volModSeed = 0.5f;
    c.totalMsec = 1000000;
    c.fade.set_value(1.0f);
    c.script_fade.set_value(1.0f);
    c.script_pitch.set_value(1.0f);
    c.doppler.set_value(0.0f);
    c.startDelay = index >= SND_FIRST_STREAM_CHANNEL ? -1 : 0;
    SND_AcquirePlaybackId(index, 0);
    return true;
}

void Articulate(int index)
{
    SND3DChannel& chan = *static_cast<SND3DChannel*>(GetChannel(index));
    chan.axartSound = {};
    chan.axartSound.axvpb = chan.driverVoices[0]->voice.load();
    AXARTInit3D(&chan.axart3d);
    AXARTInitArtVolume(&chan.axartVolume);
    AXARTAddArticulator(&chan.axartSound, &chan.axart3d.art);
    AXARTAddArticulator(&chan.axartSound, &chan.axartVolume.art);
    AXARTAddSound(&chan.axartSound);
    chan.spatialized = true;
}

// Every channel busy; the 3-D ones spread round the listener, each moving on its own course.
bool StartChannels()
{
    SetLevels(g_alias2D, 11, 0);
    SetLevels(g_alias3D, 12, SND_ALIAS_FLAG_SPATIALIZED | SND_ALIAS_FLAG_LOOPING);
    SetLevels(g_aliasStream, 13, 0);
    for (int i = 0; i < SND_MAX_2D_CHANNELS; ++i)
        if (!Busy(i, g_alias2D, i % 4 == 0))
            return false;
    for (int i = SND_FIRST_3D_CHANNEL; i < SND_FIRST_STREAM_CHANNEL; ++i)
    {
        if (!Busy(i, g_alias3D, false))
            return false;
        Articulate(i);
        snd_channel_info_t& c = g_snd.chaninfo[i];
        const float a = float(i) * 0.7f;
        c.position[0] = 600.0f * cosf(a);
        c.position[1] = 600.0f * sinf(a);
        c.position[2] = float(i % 7) * 40.0f - 120.0f;
        c.fluxVelocity[0] = -200.0f * sinf(a);
        c.fluxVelocity[1] = 200.0f * cosf(a);
    }
    for (int i = SND_FIRST_STREAM_CHANNEL; i < SND_MAX_CHANNELS; ++i)
        if (!Busy(i, g_aliasStream, true))
            return false;
    return true;
}

int BusyChannels()
{
    int busy = 0;
    for (int i = 0; i < SND_MAX_CHANNELS; ++i)
        busy += SND_IsChannelBusy(i) ? 1 : 0;
    return busy;
}

void Frame()
{
    OSHostAdvanceClock(FRAME_MSEC * TICKS_PER_MS);
    SND_Update();
}
} // namespace

int main(int argc, char** argv)
{
    bench::Initialize(&argc, argv);
    OSInit();
    Sys_RunStaticInitialisers();
    Sys_InitMainThread();
    PMem_Init();
    Dvar_Init();
    OSHostSetVirtualClock(true);
    g_gpuBase = GXHostRegisterGpuRange(g_samples.data(), uint32_t(g_samples.size()), "bench samples");

    const auto globals = std::make_unique<SndDriverGlobals>();
    snd_curve_t& fall = globals->curves[0];
    strcpy(fall.name, "default");
    fall.pointCount = 2;
    fall.points[0][1] = 1.0f;
    fall.points[1][0] = 1.0f;
    strcpy(globals->speakerMaps[0].name, "default");
    SND_SetDriverGlobals(globals.get());
    if (!SND_InitDriver())
        return 1;
    g_snd.volume.set_value(1.0f);
    g_snd.buses[0].scriptAttenuation.set_value(1.0f);
    snd_listener& listener = g_snd.listeners[0];
    listener.active = true;
    listener.orient.axis[0][0] = listener.orient.axis[1][1] = listener.orient.axis[2][2] = 1.0f;

    if (!StartChannels())
    {
        std::fprintf(stderr, "snd_update: not every channel could have its voices\n");
        return 1;
    }
    Frame();
    Frame();
    if (BusyChannels() != SND_MAX_CHANNELS)
    {
        std::fprintf(stderr, "snd_update: %d of %d channels busy after an update\n", BusyChannels(),
                     SND_MAX_CHANNELS);
        return 1;
    }

    benchmark::RegisterBenchmark("BM_SndUpdate82Busy",
                                 [](benchmark::State& st)
                                 {
                                     for (auto _ : st)
                                         Frame();
                                 })
        ->Unit(benchmark::kMicrosecond);
    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (BusyChannels() != SND_MAX_CHANNELS)
    {
        std::fprintf(stderr, "snd_update: channels ended while timed\n");
        return 1;
    }
    bench::Spread share = reporter.Time("BM_SndUpdate82Busy");
    const double frameUsec = FRAME_MSEC * 1000.0;
    share.min = 100.0 * share.min / frameUsec;
    share.median = 100.0 * share.median / frameUsec;
    share.max = 100.0 * share.max / frameUsec;
    std::printf("\nno peer: the update's share of a %d ms frame, in percent:\n", FRAME_MSEC);
    bench::PrintSpread("SND_Update with 82 busy channels", share, "under 1 %");
    SND_ShutdownDriver();
    SND_SetDriverGlobals(nullptr);
    benchmark::Shutdown();
    return 0;
}
