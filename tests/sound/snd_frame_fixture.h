// Channels playing on the started driver as a start leaves them, at a known level, for the per-frame
// update: busy records of one alias with their voices, optionally articulated, and the calls the frame
// made of the steps still recorded rather than built.
#pragma once

#include "core/call_trace.h"
#include "core/dvar.h"
#include "tests/sound/snd_driver_fixture.h"

#include <memory>
#include <string>
#include <vector>

namespace sndtest
{
// 226 x log10(0.5), truncated: the mixer level of the fixture's channels.
constexpr int HALF_LEVEL = -68;

class SndFrameTest : public SndDriverTest
{
  protected:
    std::unique_ptr<SndDriverGlobals> globals = std::make_unique<SndDriverGlobals>();

    void SetUp() override
    {
        SndDriverTest::SetUp();
        snd_curve_t& flat = globals->curves[0];
        strcpy(flat.name, "flat");
        flat.pointCount = 1;
        flat.points[0][1] = 1.0f;
        strcpy(globals->speakerMaps[0].name, "default");
        SND_SetDriverGlobals(globals.get());
        g_snd.volume.set_value(1.0f);
        g_snd.globalAttenuation = 1.0f;
        alias.volMin.raw = alias.volMax.raw = 16384; // 0.5
        alias.pitchMin.raw = alias.pitchMax.raw = 4096;
        alias.slavePercentage.raw = 128;
        alias.teamVolMod.raw = 128;
        alias.cylOuterLevel.raw = 32768;
        alias.teamPitchMod.raw = 16384;
        alias.distMin = 100.0f;
        alias.distMax = 100000.0f;
        alias.distReverbMax = 100000.0f;
        g_snd.buses[0].scriptAttenuation.set_value(1.0f);
        Com_ClearCallTrace();
    }
    void TearDown() override
    {
        SND_SetDriverGlobals(nullptr);
        Dvar_ResetForTest();
        SndDriverTest::TearDown();
    }

    // A channel started as a start leaves it, its record at the alias's half level; the sound ends
    // lengthMsec after now.
    snd_channel_info_t& Play(int index, bool stereo, int lengthMsec = 1000, bool loop = true)
    {
        SNDChannel* chan = Start(index, stereo, 10, loop);
        EXPECT_NE(chan, nullptr) << "channel " << index;
        snd_channel_info_t& c = g_snd.chaninfo[index];
        c.soundFileInfo.loadingState = SFLS_LOADED;
        c.soundFileInfo.srcChannelCount = stereo ? 2 : 1;
        c.entity_update = SND_ENTITY_NEVER;
        c.volModStart = 1.0f;
        c.distanceAttenuation = c.cylinderAttenuation = 1.0f;
        c.startTime = g_snd.time;
        c.totalMsec = lengthMsec;
        c.looptime = g_snd.looptime;
        c.fade.set_value(1.0f);
        c.script_fade.set_value(1.0f);
        c.script_pitch.set_value(1.0f);
        return c;
    }

    // The channel's mono voice registered with the articulation library, as a 3-D start does.
    static SND3DChannel& Articulate(int index)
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
        return chan;
    }

    // The mixer input of the channel's voice (0 or 1).
    static int Input(int index, int voice)
    {
        return MIXGetInput(GetChannel(index)->driverVoices[voice]->voice.load());
    }

    static VoiceState VoiceOf(int index, int voice)
    {
        return GetChannel(index)->driverVoices[voice]->state.load();
    }

    static bool Busy(int index) { return SND_IsChannelBusy(index); }

    // The arguments of every recorded call of that name, in order.
    static std::vector<std::string> Calls(const char* name)
    {
        std::vector<std::string> out;
        for (int i = 0; i < com_callTraceCount; ++i)
            if (std::string(com_callTrace[i]) == name)
                out.push_back(com_callTraceArgs[i]);
        return out;
    }
};
} // namespace sndtest
