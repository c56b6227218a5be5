// The sound system's mix as start-up leaves it, for suites whose code sets bus volumes and rooms through
// the sound system: buses of the given names at full volume in group 0, the reverb patches "default" and
// those named, room 0 current on "default" at dry level 1, one listener and one local client active. Held
// for the scope's life; the sound record is cleared and the local client and sound data restored after it.
#pragma once

#include "client/cl_local.h"
#include "sound/snd_fader.h"
#include "sound/snd_local.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

class SoundMixScope
{
  public:
    SoundMixScope(std::initializer_list<const char*> buses, std::initializer_list<const char*> rooms = {})
    {
        memset(static_cast<void*>(&g_snd), 0, sizeof(g_snd));
        int b = 0;
        for (const char* name : buses)
        {
            snd_bus_info_t& info = globals_->buses[b];
            strncpy(info.name, name, SND_NAME_CHARS - 1);
            info.volumeMod = 1.0f;
            g_snd.buses[b].info = &info;
            g_snd.buses[b].scriptAttenuation.set_value(1.0f);
            g_snd.buses[b].scriptAttenuation.set_rate(2.0f);
            g_snd.busVolGroups[0].busVol[b] = {1.0f, 1.0f, 0.0f};
            ++b;
        }
        int r = 0;
        strcpy(globals_->reverbPatches[r++].name, "default");
        for (const char* name : rooms)
            strncpy(globals_->reverbPatches[r++].name, name, SND_NAME_CHARS - 1);
        SND_SetDriverGlobals(globals_.get());
        g_snd.Initialized2d = true;
        g_snd.busVol = &g_snd.busVolGroups[0];
        g_snd.busVol->active = true;
        g_snd.effect = &g_snd.envEffects[0];
        g_snd.effect->reverb = &globals_->reverbPatches[0];
        g_snd.effect->drylevel = g_snd.effect->drygoal = 1.0f;
        g_snd.effect->active = true;
        g_snd.volume.set_value(1.0f);
        g_snd.listeners[0].active = true;
        clientUIActives[0].active = true;
    }
    ~SoundMixScope()
    {
        memset(static_cast<void*>(&g_snd), 0, sizeof(g_snd));
        SND_SetDriverGlobals(savedGlobals_);
        clientUIActives[0] = savedClient_;
    }
    SoundMixScope(const SoundMixScope&) = delete;
    SoundMixScope& operator=(const SoundMixScope&) = delete;

    static int CurrentGroup() { return int(g_snd.busVol - g_snd.busVolGroups); }
    static int CurrentRoom() { return int(g_snd.effect - g_snd.envEffects); }
    // The sound record's bytes, to show that a call changed nothing.
    static std::vector<uint8_t> RecordBytes()
    {
        std::vector<uint8_t> bytes(sizeof(g_snd));
        memcpy(bytes.data(), static_cast<const void*>(&g_snd), sizeof(g_snd));
        return bytes;
    }

  private:
    clientUIActive_t savedClient_ = clientUIActives[0];
    SndDriverGlobals* savedGlobals_ = SND_GetDriverGlobals();
    std::unique_ptr<SndDriverGlobals> globals_ = std::make_unique<SndDriverGlobals>();
};
