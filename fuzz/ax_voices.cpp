// Arbitrary bytes as a sample bank and the parameter blocks of a set of voices, played through the voice
// engine and the software mixer frame after frame, with the block edits the sound driver makes between and
// inside frames (pending end addresses with their synchronisation masks, state, ratio, addresses, pan and
// level, freeing and acquiring by priority). The engine reads stored sample bytes, which come from files:
// a crash, a sanitizer report or a read outside the registered ranges is a bug.
//
// Input, read in order (bytes past the end read as 0):
//   options   bits 0-1 the sound mode; bit 2: the edits run inside the frame's callback (as the driver's
//             do) rather than between frames
//   bank      a big-endian 16-bit length m, then m bytes of sample memory, registered exactly sized
//   voices    a count (0..96), then per voice a record (see ReadVoice)
//   frames    a count (0..63), then per frame an edit count (0..3) and edits of 10 bytes each (see Edit)
#include "host/ax/adpcm.h"
#include "host/ax/ax.h"
#include "host/ax/ax_control.h"
#include "host/axart/axart.h"
#include "host/gx/gx.h"
#include "host/gx/gx_control.h"
#include "host/mix/mix.h"
#include "host/mix/mix_control.h"
#include "host/os/os.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr int MAX_FRAMES = 63;
constexpr int MAX_EDITS = 3;

struct Input
{
    const uint8_t* p;
    size_t left;

    uint8_t U8()
    {
        if (left == 0)
            return 0;
        --left;
        return *p++;
    }
    uint16_t U16() { return uint16_t(U8() << 8 | U8()); }
    uint32_t U32() { return uint32_t(U16()) << 16 | U16(); }
    float F32()
    {
        const uint32_t bits = U32();
        float f;
        memcpy(&f, &bits, sizeof(f));
        return f;
    }
};

// The records a driver keeps beside each voice: its articulated sound and that sound's articulators.
struct Articulated
{
    AXART_SOUND sound;
    AXART_3D angle;
    AXART_VOLUME volume;
};
Articulated g_art[AX_MAX_VOICES];

uint32_t g_bankNibble; // the nibble address of the bank's first byte
uint32_t g_bankNibbles;
Input g_edits;   // the frame script, consumed by RunEdits
int g_editCount; // edits of the coming frame

// A voice address from 4 input bytes: mostly near the bank, a few bytes before it to a few past it;
// with absolute set, anywhere.
uint32_t Address(Input& in, bool absolute)
{
    const uint32_t raw = in.U32();
    if (absolute)
        return raw;
    return g_bankNibble + raw % (g_bankNibbles + 64) - 32;
}

// The drop callback: as the driver does, the lost voice's articulated sound leaves the library.
void Dropped(void* voice)
{
    AXVPB* v = static_cast<AXVPB*>(voice);
    if (v->index < uint32_t(AX_MAX_VOICES))
        AXARTRemoveSound(&g_art[v->index].sound);
}

void ReadVoice(Input& in)
{
    const uint32_t priority = in.U8() % 32; // 0 asks for nothing
    const uint8_t flags = in.U8();
    AXVPB* v = AXAcquireVoice(priority, Dropped, 0);
    const bool absolute = (flags & 0x10) != 0;
    AXPBADDR addr{};
    addr.loopFlag = (flags & 4) ? 1 : 0;
    addr.format = (flags & 8) ? uint16_t(1 + in.U8()) : AX_PB_FORMAT_ADPCM;
    const uint32_t loop = Address(in, absolute);
    const uint32_t end = Address(in, absolute);
    const uint32_t current = Address(in, absolute);
    addr.loopAddressHi = uint16_t(loop >> 16);
    addr.loopAddressLo = uint16_t(loop);
    addr.endAddressHi = uint16_t(end >> 16);
    addr.endAddressLo = uint16_t(end);
    addr.currentAddressHi = uint16_t(current >> 16);
    addr.currentAddressLo = uint16_t(current);
    AXPBADPCM adpcm{};
    if (flags & 0x20)
        for (int i = 0; i < 16; ++i)
            adpcm.a[i / 2][i % 2] = int16_t(in.U16());
    else
        for (int i = 0; i < 16; ++i)
            adpcm.a[i / 2][i % 2] = int16_t((i % 2 ? -1024 : 2048) + 256 * (i / 2));
    adpcm.pred_scale = in.U8();
    adpcm.yn1 = int16_t(in.U16());
    adpcm.yn2 = int16_t(in.U16());
    AXPBADPCMLOOP loopContext{};
    loopContext.loop_pred_scale = in.U8();
    loopContext.loop_yn1 = int16_t(in.U16());
    loopContext.loop_yn2 = int16_t(in.U16());
    AXPBSRC src{};
    const uint32_t ratio = in.U32(); // raw, above the engine's bound too
    src.ratioHi = uint16_t(ratio >> 16);
    src.ratioLo = uint16_t(ratio);
    src.currentAddressFrac = in.U16();
    src.last_samples[2] = int16_t(in.U16());
    src.last_samples[3] = int16_t(in.U16());
    const int input = int16_t(in.U16());
    const int pan = in.U8();
    const int span = in.U8();
    const int fader = int16_t(in.U16());
    const float angle = in.F32();
    const int32_t attenuation = int32_t(in.U32());
    if (!v)
        return;
    AXSetVoiceType(v, (flags & 2) ? AX_PB_TYPE_STREAM : AX_PB_TYPE_NORMAL);
    AXSetVoiceAddr(v, &addr);
    AXSetVoiceAdpcm(v, &adpcm);
    AXSetVoiceAdpcmLoop(v, &loopContext);
    AXSetVoiceSrc(v, &src);
    MIXInitChannel(v, 0, input, -904, -904, -904, pan, span, fader);
    if (flags & 0x80)
        MIXMute(v);
    if (flags & 0x40)
    {
        Articulated& a = g_art[v->index];
        a.sound = AXART_SOUND{};
        a.sound.axvpb = v;
        AXARTInit3D(&a.angle);
        AXARTInitArtVolume(&a.volume);
        a.angle.hAngle = angle;
        a.volume.attenuation = attenuation;
        AXARTAddArticulator(&a.sound, &a.angle.art);
        AXARTAddArticulator(&a.sound, &a.volume.art);
        AXARTAddSound(&a.sound);
    }
    AXSetVoiceState(v, flags & 1);
}

// One edit of the frame script: a voice by index, what is done to it, a value and an address near the
// bank.
void Edit(Input& in)
{
    AXVPB* v = AXHostVoice(in.U8() % AX_MAX_VOICES);
    const uint8_t op = in.U8();
    const uint32_t value = in.U32();
    const uint32_t address = Address(in, false);
    switch (op % 10)
    {
    case 0: // a pending end, as the driver writes it: end address and loop flag taken by the mask
    case 1: // with the current address as well
    {
        v->pb.addr.endAddressHi = uint16_t(address >> 16);
        v->pb.addr.endAddressLo = uint16_t(address);
        v->pb.addr.loopFlag = uint16_t(value & 1);
        if (op % 10 == 1)
        {
            const uint32_t current = g_bankNibble + (value >> 1) % (g_bankNibbles + 64) - 32;
            v->pb.addr.currentAddressHi = uint16_t(current >> 16);
            v->pb.addr.currentAddressLo = uint16_t(current);
        }
        v->pb.sync |= op % 10 == 1 ? 0x6800u : 0x2800u;
        break;
    }
    case 2: // any mask, with whatever the fields hold
        v->pb.sync = value & 0xFFFF;
        break;
    case 3:
        AXSetVoiceState(v, uint16_t(value & 1));
        break;
    case 4:
    {
        float ratio;
        memcpy(&ratio, &value, sizeof(ratio));
        AXSetVoiceSrcRatio(v, ratio);
        break;
    }
    case 5:
        if (value & 0x80000000u)
            AXSetVoiceLoopAddr(v, address);
        else if (value & 0x40000000u)
            AXSetVoiceEndAddr(v, address);
        else
            AXSetVoiceCurrentAddr(v, address);
        break;
    case 6:
        AXSetVoiceLoop(v, uint16_t(value & 1));
        AXSetVoiceType(v, uint16_t((value >> 1) & 1));
        break;
    case 7:
        MIXSetPan(v, int(value & 0xFF));
        MIXSetInput(v, int16_t(value >> 16));
        MIXSetSPan(v, int((value >> 8) & 0xFF));
        break;
    case 8:
        AXARTRemoveSound(&g_art[v->index].sound);
        MIXReleaseChannel(v);
        AXFreeVoice(v);
        break;
    default:
        if (AXVPB* got = AXAcquireVoice(value % 32, Dropped, 0))
        {
            MIXInitChannel(got, 0, 0, -904, -904, -904, 64, 0, 0);
            AXSetVoiceState(got, 1);
        }
        break;
    }
}

void RunEdits()
{
    for (int i = 0; i < g_editCount; ++i)
        Edit(g_edits);
    g_editCount = 0;
}

// The frame's callback, as the driver's: its edits, then the articulation and the mixer's settings.
void FrameCallback()
{
    RunEdits();
    AXARTServiceSounds();
    MIXUpdateSettings();
}

// Every library the frames touch back in its start state, the bank's range forgotten.
void ResetEngine()
{
    AXHostResetForTest();
    GXHostResetForTest();
    AXInitEx(1);
    MIXInit();
    AXARTInit();
}

struct EngineReset
{
    ~EngineReset() { ResetEngine(); }
};

struct Bank
{
    uint8_t* bytes = nullptr;
    ~Bank() { ::operator delete (bytes, std::align_val_t{32}); }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started;
    if (!started)
    {
        OSInit();
        started = true;
    }
    Input in{data, size};
    const uint8_t options = in.U8();
    size_t bankBytes = in.U16();
    if (bankBytes > in.left)
        bankBytes = in.left;
    // Declared first, so that the range is forgotten before the bank's memory goes.
    Bank bank;
    EngineReset resetAtEnd;
    ResetEngine();
    MIXSetSoundMode(options & 3);
    // Sized exactly, so that a read past the bank is a sanitizer report.
    if (bankBytes > 0)
    {
        bank.bytes = static_cast<uint8_t*>(::operator new (bankBytes, std::align_val_t{32}));
        memcpy(bank.bytes, in.p, bankBytes);
        g_bankNibble = GXHostRegisterGpuRange(bank.bytes, uint32_t(bankBytes), "fuzz samples") * 2;
    }
    else
        g_bankNibble = 0x200; // below the first range: nothing there
    g_bankNibbles = uint32_t(bankBytes) * 2;
    in.p += bankBytes;
    in.left -= bankBytes;

    const int voices = in.U8() % (AX_MAX_VOICES + 1);
    for (int i = 0; i < voices; ++i)
        ReadVoice(in);

    const bool inCallback = (options & 4) != 0;
    if (inCallback)
        AXRegisterCallback(FrameCallback);
    const int frames = in.U8() % (MAX_FRAMES + 1);
    for (int f = 0; f < frames; ++f)
    {
        g_editCount = in.U8() % (MAX_EDITS + 1);
        // The edits' bytes are taken from the input now, whichever side of the frame runs them.
        const size_t editBytes = size_t(g_editCount) * 10;
        g_edits = Input{in.p, editBytes < in.left ? editBytes : in.left};
        in.p += g_edits.left;
        in.left -= g_edits.left;
        if (!inCallback)
        {
            RunEdits();
            AXARTServiceSounds();
            MIXUpdateSettings();
        }
        bool anyRunning = false;
        for (int i = 0; i < AX_MAX_VOICES; ++i)
            anyRunning |= AXHostVoice(i)->pb.state == AX_PB_STATE_RUN;
        AXHostStepFrame();
        // With no voice running (and no callback to start one) the frame is exact silence.
        if (!anyRunning && !inCallback)
        {
            const int16_t* pcm = AXHostLastFrame();
            for (int i = 0; i < AX_FRAME_SAMPLES * 2; ++i)
                if (pcm[i] != 0)
                    __builtin_trap();
        }
    }
    return 0;
}
