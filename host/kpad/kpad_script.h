// The scripted input of the controller stand-in: the parsed lines, and the state of a channel at a time.
#pragma once

#include "host/kpad/kpad.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int KPAD_HOST_CHANNELS = 4;
// A script longer than this is refused rather than held in memory.
constexpr size_t KPAD_SCRIPT_MAX_ENTRIES = 1 << 20;

struct KPADChannelState
{
    bool connected;
    uint8_t type;
    uint32_t hold;
    KPADVec2 pos;
    int8_t valid;
    KPADVec3 acc;
    KPADVec3 nacc;
    KPADVec2 stick;
    KPADVec2 lstick;
    KPADVec2 rstick;
    KPADVec2 horizon;
};

struct KPADScriptEntry
{
    int64_t timeMs;
    KPADChannelState state; // the whole state from this time on
};

struct KPADScript
{
    std::vector<KPADScriptEntry> channels[KPAD_HOST_CHANNELS];
};

KPADChannelState KPADScript_DefaultState(int chan);
void KPADScript_Clear(KPADScript* script);
bool KPADScript_Parse(const char* text, size_t length, KPADScript* out, std::string* error);
KPADChannelState KPADScript_StateAt(const KPADScript& script, int chan, int64_t timeMs);
// Time of the latest entry of the channel at or before timeMs; -1 when there is none.
int64_t KPADScript_LastChangeAt(const KPADScript& script, int chan, int64_t timeMs);
