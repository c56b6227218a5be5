// A stream file of arbitrary bytes (its header, sizes, interleave and data) on the host disc, started on a
// stream channel as a streamed or primed alias and played through the driver, the file library's reads,
// the voice engine and the mixer to its end or its refusal, with the disc's completions held for a
// stretch. The stream reads its header and data from the file: a crash, a sanitizer report, a read
// context's count below 0 or left above 0 once the reads are done is a bug.
//
// Input, read in order:
//   options   bit 0 looping; bit 1 primed (the prime data is the file's first bytes); bit 2 the file library
//             bounces misaligned transfers (else it refuses them, as the game sets it up); bit 3 stereo
//             bus left unpaused while the system pauses (the start is refused)
//   shift     the start offset in 50 ms steps
//   hold      reads are held from audio frame 8 x (hold >> 4) for 8 x (hold & 15) frames
//   file      the rest: the stream file
#include "core/pmem.h"
#include "core/q_angles.h"
#include "fuzz/fuzz_engine.h"
#include "host/ax/ax.h"
#include "host/ax/ax_control.h"
#include "host/dvd/dvd_control.h"
#include "host/mix/mix.h"
#include "platform/kes/kes.h"
#include "platform/kes/kes_internal.h"
#include "sound/snd_driver.h"
#include "sound/snd_fader.h"
#include "sound/snd_local.h"
#include "sound/snd_start.h"
#include "sound/snd_stream.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr const char* STREAM_PATH = "sound/fuzz/stream.wds";
constexpr int CHANNEL = SND_FIRST_STREAM_CHANNEL + 2;
constexpr int MAX_FRAMES = 1600; // 8 s of audio: a long stream's refills and a loop's wraps
constexpr size_t MAX_FILE = 160 + 6 * 16384;

struct Fixed
{
    std::unique_ptr<SndDriverGlobals> globals = std::make_unique<SndDriverGlobals>();
    PhysicalMemory bank; // the second bank before the driver takes its rings
    std::vector<uint8_t> kesMem;
    SoundFile file{};
    PrimedSound prime{};
    snd_alias_t alias{};
};

Fixed* g_fixed;

void StartOnce()
{
    if (g_fixed)
        return;
    Fuzz_StartEngineOnce();
    g_fixed = new Fixed;
    const std::string folder = Fuzz_MakeScratchFolder("sound_stream");
    std::filesystem::create_directories(folder + "/sound/fuzz");
    Fuzz_WriteScratchFile(folder + "/" + STREAM_PATH, "x", 1, nullptr, 0);
    if (!DVDHostSetDiscFolder(folder.c_str()))
        abort();
    g_fixed->bank = g_mem2;
    snd_bus_info_t& bus = g_fixed->globals->buses[0];
    strcpy(bus.name, "music");
    bus.volumeMod = 1.0f;
    bus.maxVoices = 8;
    bus.pausable = 1;
    strcpy(g_fixed->globals->curves[0].name, "default");
    g_fixed->globals->curves[0].pointCount = 1;
    g_fixed->globals->curves[0].points[0][1] = 1.0f;
    strcpy(g_fixed->globals->speakerMaps[0].name, "default");
}

void ResetSound(bool paused)
{
    memset(static_cast<void*>(&g_snd), 0, sizeof(g_snd));
    g_mem2 = g_fixed->bank;
    AXHostResetForTest();
    SND_InitDriver();
    snd_bus_info_t& bus = g_fixed->globals->buses[0];
    g_snd.buses[0].info = &bus;
    g_snd.buses[0].scriptAttenuation.set_value(1.0f);
    g_snd.pauseSettings[0] = true;
    g_snd.paused = paused;
    SND_SetDriverGlobals(g_fixed->globals.get());
    g_snd.volume.set_value(1.0f);
    g_snd.globalAttenuation = 1.0f;
    g_snd.listeners[0].active = true;
    AxisClear(g_snd.listeners[0].orient.axis);
}

void Pump()
{
    for (int i = 0; i < 4; ++i)
    {
        kesUpdate();
        DVDHostDrain();
    }
}

// Every read done, the stream channel stopped and its file closed, the voices back with the library.
void Settle()
{
    DVDHostHoldReads(false);
    SND_StopStreamChannel(CHANNEL);
    for (SNDStreamChannel& chan : g_StreamChannels)
        StreamFileClose(&chan.file);
    Pump();
    for (const StreamReadContext& context : g_contexts)
        if (context.pendingCount.load() != 0)
            abort();
    AXHostStepFrame();
    SND_ShutdownDriver();
    SND_SetDriverGlobals(nullptr);
    DVDHostResetForTest();
    DVDHostSetFileBytesForTest(STREAM_PATH, nullptr, 1);
    kesResetForTest();
    memset(static_cast<void*>(&g_snd), 0, sizeof(g_snd));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    StartOnce();
    const uint8_t options = data[0];
    const int shift = data[1] * 50;
    const int holdFrom = 8 * (data[2] >> 4);
    const int holdFor = 8 * (data[2] & 15);
    const uint8_t* file = data + 3;
    const size_t fileSize = size - 3 < MAX_FILE ? size - 3 : MAX_FILE;

    DVDHostSetFileBytesForTest(STREAM_PATH, file, uint32_t(fileSize));
    kesResetForTest();
    kesInitParams params = {128,
                            1,
                            128,
                            (options & 4) ? KES_BUFFER_MODE_UNALIGNED : KES_BUFFER_MODE_NOBUFFER,
                            KES_THREAD_MODE_SINGLE,
                            nullptr};
    g_fixed->kesMem.assign(kesInit(&params), 0);
    kesStart(g_fixed->kesMem.data());
    ResetSound((options & 8) != 0);

    Fixed& f = *g_fixed;
    const bool primed = (options & 2) != 0;
    f.prime.buffer = const_cast<uint8_t*>(file);
    f.prime.size = uint32_t(fileSize < 160 + 2 * 16384 ? fileSize : 160 + 2 * 16384);
    f.file = SoundFile{};
    f.file.type = primed ? SAT_PRIMED : SAT_STREAMED;
    f.file.exists = 1;
    f.file.u.streamSnd.filename.info.raw.dir = "fuzz";
    f.file.u.streamSnd.filename.info.raw.name = "stream";
    f.file.u.streamSnd.primeSnd = primed ? &f.prime : nullptr;
    f.alias = snd_alias_t{};
    f.alias.aliasName = "fuzz_stream";
    f.alias.aliasNameHash = 0x5151;
    f.alias.flags = (primed ? SAT_PRIMED : SAT_STREAMED) << 13 | ((options & 1) ? SND_ALIAS_FLAG_LOOPING : 0);
    f.alias.soundFile = &f.file;
    f.alias.volMin.raw = f.alias.volMax.raw = 32768;
    f.alias.pitchMin.raw = f.alias.pitchMax.raw = 4096;
    f.alias.slavePercentage.raw = 128;
    f.alias.teamVolMod.raw = 128;
    f.alias.cylOuterLevel.raw = 32768;
    f.alias.teamPitchMod.raw = 16384;
    f.alias.distMax = 1000.0f;

    SndStartAliasInfo info{};
    info.alias0 = info.alias1 = &f.alias;
    info.volModStart = 1.0f;
    info.timeshift = shift;
    if (SND_StartAliasStreamOnChannel(&info, CHANNEL) != -1)
        for (int frame = 0; frame < MAX_FRAMES && SND_IsChannelBusy(CHANNEL); ++frame)
        {
            DVDHostHoldReads(frame >= holdFrom && frame < holdFrom + holdFor);
            SND_UpdateStreamChannel(CHANNEL, 5);
            Pump();
            AXHostStepFrame();
        }
    Settle();
    return 0;
}
