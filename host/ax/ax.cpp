// The voice engine's voices: acquisition and stealing by priority, the setters of their parameter
// blocks, the audio frame with its synchronisation masks, the run's audio worker and the WAV output.
#include "host/ax/ax.h"
#include "host/ax/ax_control.h"
#include "host/axart/axart.h"
#include "host/mix/mix.h"
#include "host/mix/mix_control.h"
#include "host/os/os_control.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>

namespace
{
// Keeps a fixed table of voices that callers acquire, set up and start, and turns it into 5 ms
// frames of stereo 16-bit sound. The address setters write both a voice's parameter block and its
// live copies; changes made straight in the block are marked in pb.sync and reach the live copies
// at the next AXHostRunFrame. That function runs the callbacks, applies the marks, limits the
// ratios, renders, and feeds the WAV file and the sink. Voice starts and marks go into a ring that
// can also be logged as text. Interrupts are off while voices change hands or an output file is
// swapped.
constexpr int64_t FRAME_TICKS = OS_TIMER_CLOCK / 200; // 5 ms, exact in ticks
static_assert(FRAME_TICKS * 200 == OS_TIMER_CLOCK);
constexpr uint32_t MAX_RATIO = AX_HOST_MAX_RATIO; // bounds the input a frame can consume per output sample

AXVPB g_voices[AX_MAX_VOICES];
// The number of the latest acquisition; a lower number on a voice means it has been held longer.
uint64_t g_serial;
AXUserCallback g_callback;
bool g_aiInit;
bool g_axInit;
uint32_t g_mode;
uint32_t g_compressor;
AXHostPcmSink g_sink;
// Left and right interleaved. The sink and AXHostLastFrame hand out this very buffer, so its
// content lasts only until the next frame.
int16_t g_lastFrame[AX_FRAME_SAMPLES * 2];
uint64_t g_frames;
AXHostLibraryCallHook g_libraryCallHook;

// The buffer is given to the C stream, so it must live as long as the open file and serve one file
// at a time. dataBytes is what the header needs at closing.
struct WavOut
{
    FILE* file = nullptr;
    uint32_t dataBytes = 0;
    char buffer[8192];
};
WavOut g_wav;

struct StartRecord
{
    AXHostStart ring[AX_HOST_START_RECORDS];
    uint64_t count = 0; // records made since the reset; the next goes to ring[count % size]
    AXHostStartNamer namer = nullptr;
    AXHostFrameWatcher watcher = nullptr;
    FILE* log = nullptr;
    uint64_t logFirstFrame = 0; // the frame count when the log was opened
    char buffer[8192];
};
StartRecord g_starts;

// Made at first use and not deleted, so no destructor runs at exit while the worker may still be
// going.
OSHostPeriodicWorker& Worker()
{
    static OSHostPeriodicWorker* w = new OSHostPeriodicWorker;
    return *w;
}

// Zeroing also makes the priority that of a free voice. The index is kept because it names the
// slot and is otherwise set only once, at startup.
void ResetVoice(AXVPB* v)
{
    const uint32_t index = v->index;
    memset(v, 0, sizeof(*v));
    v->index = index;
}

// Restores the level it found instead of switching interrupts on, so a nested use leaves them off
// until the outermost one ends.
struct InterruptsOff
{
    BOOL level = OSDisableInterrupts();
    ~InterruptsOff() { OSRestoreInterrupts(level); }
};

// Writes the lowest byte first whatever the host's byte order: 0x1234 in 2 bytes becomes 34 12.
void PutLe(uint8_t* p, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// Used twice per file: with length 0 at opening, to reserve the 44 bytes, and with the true length
// at closing.
void WriteWavHeader(FILE* f, uint32_t dataBytes)
{
    uint8_t h[44];
    memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the data.
    PutLe(h + 4, 36 + dataBytes, 4);
    memcpy(h + 8, "WAVEfmt ", 8);
    PutLe(h + 16, 16, 4);
    PutLe(h + 20, 1, 2); // integer PCM
    PutLe(h + 22, 2, 2);
    PutLe(h + 24, AX_SAMPLE_RATE, 4);
    PutLe(h + 28, AX_SAMPLE_RATE * 4, 4);
    PutLe(h + 32, 4, 2);
    PutLe(h + 34, 16, 2);
    memcpy(h + 36, "data", 4);
    PutLe(h + 40, dataBytes, 4);
    fwrite(h, 1, sizeof(h), f);
}

// samples counts single channel values, not pairs. The buffer has room for AX_FRAME_SAMPLES * 2 of
// them, which is what the frame passes.
void WriteWavFrame(const int16_t* pcm, int samples)
{
    uint8_t bytes[AX_FRAME_SAMPLES * 4];
    for (int i = 0; i < samples; ++i)
        PutLe(bytes + 2 * i, uint16_t(pcm[i]), 2);
    fwrite(bytes, 1, size_t(samples) * 2, g_wav.file);
    g_wav.dataBytes += uint32_t(samples) * 2;
}

// Cuts text that does not fit at size - 1 characters and always ends it with a zero; null is
// copied as empty text. size must be at least 1, or size - 1 would wrap.
void CopyText(char* to, size_t size, const char* from)
{
    if (!from)
        from = "";
    const size_t n = strnlen(from, size - 1);
    memcpy(to, from, n);
    to[n] = '\0';
}

void LogStart(const AXHostStart& r)
{
    // Formatted into the frame's own buffer and written through the log's, so the frame allocates nothing.
    char line[256];
    const unsigned long long frame = r.frame - g_starts.logFirstFrame;
    const char* name = r.name[0] ? r.name : "-";
    int n;
    if (r.kind == AX_HOST_START_MARK)
        n = snprintf(line, sizeof(line), "frame %llu mark %s name %s\n", frame, r.what[0] ? r.what : "-",
                     name);
    else
        n = snprintf(line, sizeof(line), "frame %llu voice %u address 0x%08x %s name %s samples %u rate %u\n",
                     frame, r.voice, r.address, r.type == AX_PB_TYPE_STREAM ? "stream" : "sample", name,
                     r.samples, r.rate);
    // snprintf returns the length the whole line would have had, so the write is limited to what
    // the buffer really holds.
    if (n > 0)
        fwrite(line, 1, std::min(size_t(n), sizeof(line) - 1), g_starts.log);
}

// Clears the next slot, overwriting the oldest record once the ring is full. The record does not
// count until FinishStart, so callers keep interrupts off from one call to the other, or two
// records could share a slot.
AXHostStart* NextStart()
{
    AXHostStart* r = &g_starts.ring[g_starts.count % AX_HOST_START_RECORDS];
    memset(r, 0, sizeof(*r));
    r->frame = g_frames;
    return r;
}

// Counting comes after filling, so AXHostStartAt does not give out the new number before its
// record is complete.
void FinishStart(const AXHostStart* r)
{
    ++g_starts.count;
    if (g_starts.log)
        LogStart(*r);
}

// Called before the state changes to running. It reads the address and type as they are at that
// moment, so a caller sets them before it starts the voice.
void RecordVoiceStart(const AXVPB* v)
{
    InterruptsOff off;
    AXHostStart* r = NextStart();
    r->kind = AX_HOST_START_VOICE;
    r->voice = v->index;
    // A restart written through the synchronisation mask starts where the frame is about to take it.
    r->address = (v->pb.sync & AX_SYNC_USER_CURRADDR)
                     ? AXJoinAddress(v->pb.addr.currentAddressHi, v->pb.addr.currentAddressLo)
                     : v->liveCurrent;
    r->type = v->pb.type;
    if (g_starts.namer)
    {
        g_starts.namer(v, r);
        // Whatever the owner wrote, the name ends inside its field.
        r->name[sizeof(r->name) - 1] = '\0';
    }
    FinishStart(r);
}

void RunFrameAt(OSTime)
{
    AXHostRunFrame();
}

// Numbers the voices during static initialisation, before main can acquire one.
struct VoiceInit
{
    VoiceInit()
    {
        for (int i = 0; i < AX_MAX_VOICES; ++i)
            g_voices[i].index = uint32_t(i);
    }
} g_voiceInit;
} // namespace

int AICheckInit()
{
    AXHostNoteLibraryCall("AICheckInit", g_aiInit ? 1 : 0);
    return g_aiInit ? 1 : 0;
}

void AIInit(void* stack)
{
    AXHostNoteLibraryCall("AIInit", stack ? 1 : 0);
    (void)stack;
    g_aiInit = true;
}

// Frees every voice without calling its owner, and drops the frame callback. The mode is only
// reported to the hook; AXGetMode returns what AXSetMode stored.
void AXInitEx(uint32_t mode)
{
    AXHostNoteLibraryCall("AXInitEx", mode);
    (void)mode;
    InterruptsOff off;
    for (AXVPB& v : g_voices)
        ResetVoice(&v);
    g_callback = nullptr;
    g_axInit = true;
}

void AXQuit()
{
    AXHostNoteLibraryCall("AXQuit", 0);
    InterruptsOff off;
    for (AXVPB& v : g_voices)
        ResetVoice(&v);
    g_callback = nullptr;
    g_axInit = false;
}

void AXSetCompressor(uint32_t on)
{
    AXHostNoteLibraryCall("AXSetCompressor", on);
    g_compressor = on;
}

void AXSetMode(uint32_t mode)
{
    AXHostNoteLibraryCall("AXSetMode", mode);
    g_mode = mode;
}

uint32_t AXGetMode()
{
    return g_mode;
}

AXUserCallback AXRegisterCallback(AXUserCallback callback)
{
    AXHostNoteLibraryCall("AXRegisterCallback", callback ? 1 : 0);
    InterruptsOff off;
    const AXUserCallback previous = g_callback;
    g_callback = callback;
    return previous;
}

// Takes the first free voice, or else steals one of lower priority. Among those it picks the
// longest held, not the least important: for a request of 10, a voice of priority 5 with serial 7
// goes before one of priority 3 with serial 9. Returns null if all voices have an equal or higher
// priority, or if the free priority is asked for.
AXVPB* AXAcquireVoice(uint32_t priority, AXVoiceCallback callback, uint32_t userContext)
{
    if (priority == AX_PRIORITY_FREE)
        return nullptr;
    if (priority > AX_PRIORITY_MAX)
        priority = AX_PRIORITY_MAX;
    InterruptsOff off;
    AXVPB* chosen = nullptr;
    for (AXVPB& v : g_voices)
        if (v.priority == AX_PRIORITY_FREE)
        {
            chosen = &v;
            break;
        }
    if (!chosen)
    {
        for (AXVPB& v : g_voices)
            if (v.priority < priority && (!chosen || v.acquireSerial < chosen->acquireSerial))
                chosen = &v;
        if (!chosen)
            return nullptr;
        // The owner learns of the loss before anyone else holds the voice.
        chosen->pb.state = AX_PB_STATE_STOP;
        // The callback runs with interrupts off and still sees its own userContext. Whatever it
        // does to the voice is wiped by the reset that follows, even if it frees the voice itself.
        const AXVoiceCallback owner = chosen->callback;
        if (owner)
            owner(chosen);
    }
    ResetVoice(chosen);
    chosen->priority = priority;
    chosen->callback = callback;
    chosen->userContext = userContext;
    chosen->acquireSerial = ++g_serial;
    return chosen;
}

// The voice can be acquired again at once, and its callback is not called, since that one reports
// only a theft.
void AXFreeVoice(AXVPB* voice)
{
    if (!voice)
        return;
    InterruptsOff off;
    ResetVoice(voice);
}

void AXSetVoicePriority(AXVPB* voice, uint32_t priority)
{
    // Storing the free priority would let AXAcquireVoice give the voice to someone else while this
    // owner still uses it.
    if (priority == AX_PRIORITY_FREE)
        priority = 1;
    voice->priority = priority > AX_PRIORITY_MAX ? AX_PRIORITY_MAX : priority;
}

void AXSetVoiceState(AXVPB* voice, uint16_t state)
{
    const uint32_t next = state ? AX_PB_STATE_RUN : AX_PB_STATE_STOP;
    // Only the step from stopped to running is a start; setting a running voice to run again adds
    // no record.
    if (next == AX_PB_STATE_RUN && voice->pb.state != AX_PB_STATE_RUN)
        RecordVoiceStart(voice);
    voice->pb.state = next;
}

void AXSetVoiceType(AXVPB* voice, uint16_t type)
{
    voice->pb.type = type;
}

void AXSetVoiceAddr(AXVPB* voice, const AXPBADDR* addr)
{
    voice->pb.addr = *addr;
    // The live copies change at once, so the pending marks for these fields are dropped below; the
    // other marks stay for the next frame.
    voice->liveLoopFlag = addr->loopFlag;
    voice->liveLoop = AXJoinAddress(addr->loopAddressHi, addr->loopAddressLo);
    voice->liveEnd = AXJoinAddress(addr->endAddressHi, addr->endAddressLo);
    voice->liveCurrent = AXJoinAddress(addr->currentAddressHi, addr->currentAddressLo);
    voice->pb.sync &= ~(AX_SYNC_USER_LOOP | AX_SYNC_USER_ENDADDR | AX_SYNC_USER_CURRADDR);
}

void AXSetVoiceAdpcm(AXVPB* voice, const AXPBADPCM* adpcm)
{
    voice->pb.adpcm = *adpcm;
}

void AXSetVoiceAdpcmLoop(AXVPB* voice, const AXPBADPCMLOOP* loop)
{
    voice->pb.adpcmLoop = *loop;
}

void AXSetVoiceSrc(AXVPB* voice, const AXPBSRC* src)
{
    voice->pb.src = *src;
    voice->interp[0] = src->last_samples[2];
    voice->interp[1] = src->last_samples[3];
}

void AXSetVoiceSrcRatio(AXVPB* voice, float ratio)
{
    // The ratio becomes 16.16 fixed point: 1.5 gives 98304, stored as high half 1 and low half
    // 0x8000.
    float r = ratio * 65536.0f;
    // Written as a negation so that NaN, which fails every comparison, also becomes 0. Converting
    // NaN or a negative value to unsigned would be undefined.
    if (!(r >= 0.0f))
        r = 0.0f;
    if (r > float(MAX_RATIO))
        r = float(MAX_RATIO);
    const uint32_t fixed = uint32_t(r);
    voice->pb.src.ratioHi = uint16_t(fixed >> 16);
    voice->pb.src.ratioLo = uint16_t(fixed);
}

void AXSetVoiceSrcType(AXVPB* voice, uint32_t type)
{
    voice->srcType = type;
}

void AXSetVoiceLoop(AXVPB* voice, uint16_t loop)
{
    voice->pb.addr.loopFlag = loop;
    voice->liveLoopFlag = loop;
}

// The block holds an address in two halves: 0x00012345 is stored as 1 and 0x2345, while the live
// copy keeps it whole.
void AXSetVoiceLoopAddr(AXVPB* voice, uint32_t address)
{
    voice->pb.addr.loopAddressHi = uint16_t(address >> 16);
    voice->pb.addr.loopAddressLo = uint16_t(address);
    voice->liveLoop = address;
}

void AXSetVoiceEndAddr(AXVPB* voice, uint32_t address)
{
    voice->pb.addr.endAddressHi = uint16_t(address >> 16);
    voice->pb.addr.endAddressLo = uint16_t(address);
    voice->liveEnd = address;
}

void AXSetVoiceCurrentAddr(AXVPB* voice, uint32_t address)
{
    voice->pb.addr.currentAddressHi = uint16_t(address >> 16);
    voice->pb.addr.currentAddressLo = uint16_t(address);
    voice->liveCurrent = address;
}

void AXHostSetLibraryCallHook(AXHostLibraryCallHook hook)
{
    g_libraryCallHook = hook;
}

// The functions here report before they act, so the hook sees the state as it was before the call.
void AXHostNoteLibraryCall(const char* call, uint32_t argument)
{
    if (g_libraryCallHook)
        g_libraryCallHook(call, argument);
}

void AXHostSetPcmSink(AXHostPcmSink sink)
{
    g_sink = sink;
}

// The watcher and the callback come first, so what they change in the voices is heard in this same
// frame.
void AXHostRunFrame()
{
    if (g_starts.watcher)
        g_starts.watcher();
    if (g_callback)
        g_callback();
    for (AXVPB& v : g_voices)
    {
        const uint32_t sync = v.pb.sync;
        if (sync & AX_SYNC_USER_LOOP)
            v.liveLoopFlag = v.pb.addr.loopFlag;
        if (sync & AX_SYNC_USER_ENDADDR)
            v.liveEnd = AXJoinAddress(v.pb.addr.endAddressHi, v.pb.addr.endAddressLo);
        if (sync & AX_SYNC_USER_CURRADDR)
            v.liveCurrent = AXJoinAddress(v.pb.addr.currentAddressHi, v.pb.addr.currentAddressLo);
        // Each mark counts once. If the current address stayed marked, the voice would jump back
        // to it every frame.
        v.pb.sync = 0;
        const uint32_t ratio = AXJoinAddress(v.pb.src.ratioHi, v.pb.src.ratioLo);
        // Checked again here because a block can get its ratio without AXSetVoiceSrcRatio, for
        // instance through AXSetVoiceSrc, which copies it unlimited. The low half becomes 0, which
        // relies on the limit being a whole number in 16.16.
        if (ratio > MAX_RATIO)
        {
            v.pb.src.ratioHi = uint16_t(MAX_RATIO >> 16);
            v.pb.src.ratioLo = 0;
        }
    }
    MIXHostRenderFrame(g_voices, AX_MAX_VOICES, g_lastFrame);
    // Raised after rendering, so a start recorded by the callback carries the number of frames
    // finished before it; the first frame is 0.
    ++g_frames;
    if (g_wav.file)
        WriteWavFrame(g_lastFrame, AX_FRAME_SAMPLES * 2);
    if (g_sink)
        g_sink(g_lastFrame, AX_FRAME_SAMPLES);
}

// Runs the frame as an interrupt if the host accepts that, and directly if it returns false.
void AXHostStepFrame()
{
    if (!OSHostRunInterruptHere(AXHostRunFrame))
        AXHostRunFrame();
}

const int16_t* AXHostLastFrame()
{
    return g_lastFrame;
}

uint64_t AXHostFrameCount()
{
    return g_frames;
}

void AXHostSetAudioWorker(bool on)
{
    if (on)
        Worker().Start(FRAME_TICKS, RunFrameAt);
    else
        Worker().Stop();
}

bool AXHostAudioWorkerRunning()
{
    return Worker().Running();
}

bool AXHostOpenWav(const char* path)
{
    // The old file must be closed first, as both would use the same stream buffer.
    AXHostCloseWav();
    FILE* f = fopen(path, "wb");
    if (!f)
        return false;
    // The frame writes through this buffer, so it allocates nothing.
    setvbuf(f, g_wav.buffer, _IOFBF, sizeof(g_wav.buffer));
    WriteWavHeader(f, 0);
    {
        // The file is made visible only after its header is written, so no frame can land in front
        // of it.
        InterruptsOff off;
        g_wav.file = f;
        g_wav.dataBytes = 0;
    }
    static bool s_atExit = false;
    if (!s_atExit)
    {
        s_atExit = true;
        atexit(AXHostCloseWav);
    }
    return true;
}

void AXHostCloseWav()
{
    FILE* f;
    uint32_t bytes;
    {
        // Once the pointer is taken no frame writes to the file, so the slow seek and rewrite can
        // run with interrupts on. A second call finds null and does nothing, which suits the exit
        // handler.
        InterruptsOff off;
        f = g_wav.file;
        bytes = g_wav.dataBytes;
        g_wav.file = nullptr;
    }
    if (!f)
        return;
    fflush(f);
    fseek(f, 0, SEEK_SET);
    WriteWavHeader(f, bytes);
    fclose(f);
}

void AXHostSetStartNamer(AXHostStartNamer namer)
{
    InterruptsOff off;
    g_starts.namer = namer;
}

void AXHostSetFrameWatcher(AXHostFrameWatcher watcher)
{
    InterruptsOff off;
    g_starts.watcher = watcher;
}

void AXHostRecordMark(const char* what, const char* name)
{
    InterruptsOff off;
    AXHostStart* r = NextStart();
    r->kind = AX_HOST_START_MARK;
    CopyText(r->what, sizeof(r->what), what);
    CopyText(r->name, sizeof(r->name), name);
    FinishStart(r);
}

uint64_t AXHostStartCount()
{
    return g_starts.count;
}

// Records are numbered from 0 since the reset. With a ring of R places and R + 3 records made,
// numbers 3 to R + 2 can still be read. The pointer leads into the ring, so a later record may
// overwrite what it shows.
const AXHostStart* AXHostStartAt(uint64_t n)
{
    // The first test also keeps the unsigned subtraction in the second from wrapping.
    if (n >= g_starts.count || g_starts.count - n > uint64_t(AX_HOST_START_RECORDS))
        return nullptr;
    return &g_starts.ring[n % AX_HOST_START_RECORDS];
}

bool AXHostOpenStartLog(const char* path)
{
    AXHostCloseStartLog();
    FILE* f = fopen(path, "w");
    if (!f)
        return false;
    setvbuf(f, g_starts.buffer, _IOFBF, sizeof(g_starts.buffer));
    {
        InterruptsOff off;
        g_starts.log = f;
        // Log lines count frames from here, so the first frame after opening is 0 however long the
        // engine has run.
        g_starts.logFirstFrame = g_frames;
    }
    static bool s_atExit = false;
    if (!s_atExit)
    {
        s_atExit = true;
        atexit(AXHostCloseStartLog);
    }
    return true;
}

void AXHostCloseStartLog()
{
    FILE* f;
    {
        InterruptsOff off;
        f = g_starts.log;
        g_starts.log = nullptr;
    }
    if (f)
        fclose(f);
}

AXVPB* AXHostVoice(int index)
{
    return index >= 0 && index < AX_MAX_VOICES ? &g_voices[index] : nullptr;
}

// The worker stops first, so that its frames do not run while the state is wiped, and the files
// are closed while their pointers are still known. Voices are reset without calling their owners.
void AXHostResetForTest()
{
    AXHostSetAudioWorker(false);
    AXHostCloseWav();
    AXHostCloseStartLog();
    for (AXVPB& v : g_voices)
        ResetVoice(&v);
    g_starts.count = 0;
    g_starts.namer = nullptr;
    g_starts.watcher = nullptr;
    memset(g_starts.ring, 0, sizeof(g_starts.ring));
    g_serial = 0;
    g_callback = nullptr;
    g_aiInit = false;
    g_axInit = false;
    g_mode = 0;
    g_compressor = 0;
    g_sink = nullptr;
    g_frames = 0;
    g_libraryCallHook = nullptr;
    memset(g_lastFrame, 0, sizeof(g_lastFrame));
    MIXHostResetForTest();
    AXARTHostResetForTest();
}
