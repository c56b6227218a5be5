// The mix as start-up leaves it on the started driver: three buses (music, pausable effects, menu), the
// base bus-volume group and the base room current, one listener and one local client active; and the
// console's prints and the sound record's bytes, to show what a call printed and that it changed nothing.
#pragma once

#include "client/cl_local.h"
#include "core/com_print.h"
#include "tests/sound/snd_frame_fixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace sndtest
{
enum MixBus
{
    BUS_MUSIC = 0,
    BUS_EFFECTS = 1, // pausable
    BUS_MENU = 2,
    MIX_BUS_COUNT
};

// What the console printed while it lived.
struct MixPrintCapture
{
    int start = com_consoleBufferCurLine;
    int errors = com_errorPrintsCount;
    std::string Text() const
    {
        std::string text;
        for (int line = start; line != com_consoleBufferCurLine; line = (line + 1) % CONSOLE_BUFFER_LINES)
            text += com_consoleBuffer[line];
        return text;
    }
    int Errors() const { return com_errorPrintsCount - errors; }
};

// The sound record's bytes at one moment.
struct SoundRecordBytes
{
    std::vector<uint8_t> bytes = std::vector<uint8_t>(sizeof(g_snd));
    SoundRecordBytes() { memcpy(bytes.data(), static_cast<const void*>(&g_snd), sizeof(g_snd)); }
    bool Unchanged() const
    {
        return memcmp(bytes.data(), static_cast<const void*>(&g_snd), sizeof(g_snd)) == 0;
    }
};

class SndMixTest : public SndFrameTest
{
  protected:
    snd_reverb_patch_t* defaultPatch = nullptr;
    snd_reverb_patch_t* hall = nullptr;
    snd_reverb_patch_t* shock = nullptr;
    snd_reverb_patch_t* underwater = nullptr;
    clientUIActive_t savedClient{};

    void SetUp() override
    {
        SndFrameTest::SetUp();
        const char* names[MIX_BUS_COUNT] = {"music", "effects", "menu"};
        for (int b = 0; b < MIX_BUS_COUNT; ++b)
        {
            snd_bus_info_t& info = globals->buses[b];
            strcpy(info.name, names[b]);
            info.volumeMod = 1.0f;
            info.maxVoices = 16;
            info.pausable = b == BUS_EFFECTS;
            g_snd.buses[b].info = &info;
            g_snd.buses[b].scriptAttenuation.set_value(1.0f);
            g_snd.buses[b].scriptAttenuation.set_rate(2.0f);
        }
        defaultPatch = Patch(0, "default", -10000.0f);
        hall = Patch(1, "hall", -5000.0f);
        shock = Patch(2, "shock", -2000.0f);
        underwater = Patch(3, "UNDERWATER", 0.0f);
        g_snd.reverb_fader = snd_reverb_fader_t();

        g_snd.busVol = &g_snd.busVolGroups[0];
        for (int b = 0; b < MIX_BUS_COUNT; ++b)
            g_snd.busVol->busVol[b] = {1.0f, 1.0f, 0.0f};
        g_snd.busVol->active = true;
        snd_enveffect& base = g_snd.envEffects[0];
        g_snd.effect = &base;
        base.reverb = defaultPatch;
        base.drylevel = base.drygoal = 1.0f;
        base.wetlevel = base.wetgoal = 0.0f;
        base.active = true;
        g_snd.volume.set_value(1.0f);
        g_snd.volume.set_rate(1.0f);
        g_snd.listeners[0].active = true;
        savedClient = clientUIActives[0];
        clientUIActives[0].active = true;
    }
    void TearDown() override
    {
        clientUIActives[0] = savedClient;
        SndFrameTest::TearDown();
    }

    snd_reverb_patch_t* Patch(int slot, const char* name, float room)
    {
        snd_reverb_patch_t* patch = &globals->reverbPatches[slot];
        Snd_ReverbPatchDefault(patch);
        strcpy(patch->name, name);
        patch->room = room;
        return patch;
    }

    static int CurrentGroup() { return int(g_snd.busVol - g_snd.busVolGroups); }
    static int CurrentSlot() { return int(g_snd.effect - g_snd.envEffects); }
    // The volume of the bus heard in the current group.
    static float Heard(int bus) { return g_snd.busVol->busVol[bus].volume; }
};
} // namespace sndtest
