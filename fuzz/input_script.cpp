// Feeds arbitrary text to the controller stand-in's script reader and looks the parsed states up.
#include "host/kpad/kpad_script.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KPADScript script;
    std::string error;
    if (!KPADScript_Parse(reinterpret_cast<const char*>(data), size, &script, &error))
    {
        // A refusal always says why.
        if (error.empty())
            __builtin_trap();
        return 0;
    }
    volatile float sink = 0.0f;
    for (int chan = 0; chan < KPAD_HOST_CHANNELS; ++chan)
        for (int64_t t : {int64_t{-1}, int64_t{0}, int64_t{5}, int64_t{1000}, int64_t{0x7fffffff}})
        {
            KPADChannelState s = KPADScript_StateAt(script, chan, t);
            sink = sink + s.pos.x + s.acc.y + static_cast<float>(s.hold) + s.stick.x;
            sink = sink + static_cast<float>(KPADScript_LastChangeAt(script, chan, t));
        }
    return 0;
}
