// Arbitrary ADPCM frames, predictor coefficients and starting histories through the decoder, checked
// against the decoding formula written out plainly here, and through a voice of the engine playing the
// same frames from a registered bank at ratio 1, which must give the same samples one output late (its
// interpolation starts from silence) and stop past the last. A crash, a sanitizer report or any
// difference is a bug.
//
// Input: 16 big-endian 16-bit coefficients (the 8 predictors' pairs), the histories h1 and h2 (16 bits
// each), then whole 8-byte frames (at most 256; a partial last frame is ignored).
#include "host/ax/adpcm.h"
#include "host/ax/ax.h"
#include "host/ax/ax_control.h"
#include "host/gx/gx.h"
#include "host/gx/gx_control.h"
#include "host/os/os.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr size_t MAX_FRAMES = 256;
constexpr size_t PREFIX = 36;

int16_t Be16(const uint8_t* p)
{
    return int16_t(uint16_t(p[0] << 8 | p[1]));
}

// The format as it is described: header byte (predictor bits 4-6, scale bits 0-3), then 14 signed
// nibbles high first, each s = clamp16((n * 2^scale * 2048 + c0 * h1 + c1 * h2 + 1024) >> 11).
void ReferenceFrame(const uint8_t* frame, const int16_t* coefs, int* h1, int* h2, int16_t* out)
{
    const int predictor = (frame[0] >> 4) & 7;
    const int scale = frame[0] & 15;
    for (int i = 0; i < ADPCM_FRAME_SAMPLES; ++i)
    {
        const uint8_t byte = frame[1 + i / 2];
        int n = i % 2 == 0 ? byte >> 4 : byte & 15;
        if (n >= 8)
            n -= 16;
        int64_t v = int64_t(n) * 2048 * (int64_t(1) << scale) + int64_t(coefs[2 * predictor]) * *h1 +
                    int64_t(coefs[2 * predictor + 1]) * *h2 + 1024;
        v = v >= 0 ? v / 2048 : -((-v + 2047) / 2048); // floor division, not the shift
        if (v > 32767)
            v = 32767;
        if (v < -32768)
            v = -32768;
        *h2 = *h1;
        *h1 = int(v);
        out[i] = int16_t(v);
    }
}

struct Bank
{
    uint8_t* bytes = nullptr;
    ~Bank()
    {
        GXHostResetForTest();
        ::operator delete (bytes, std::align_val_t{32});
    }
};

int16_t g_decoded[MAX_FRAMES * ADPCM_FRAME_SAMPLES];
int16_t g_played[MAX_FRAMES * ADPCM_FRAME_SAMPLES + 1];
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started;
    if (!started)
    {
        OSInit();
        started = true;
    }
    if (size < PREFIX + ADPCM_FRAME_BYTES)
        return 0;
    int16_t coefs[16];
    for (int i = 0; i < 16; ++i)
        coefs[i] = Be16(data + 2 * i);
    const int16_t h1Start = Be16(data + 32);
    const int16_t h2Start = Be16(data + 34);
    size_t frames = (size - PREFIX) / ADPCM_FRAME_BYTES;
    if (frames > MAX_FRAMES)
        frames = MAX_FRAMES;
    const uint8_t* bytes = data + PREFIX;

    int16_t h1 = h1Start, h2 = h2Start;
    int r1 = h1Start, r2 = h2Start;
    for (size_t f = 0; f < frames; ++f)
    {
        const uint8_t* frame = bytes + f * ADPCM_FRAME_BYTES;
        int16_t* out = g_decoded + f * ADPCM_FRAME_SAMPLES;
        AdpcmDecodeFrame(frame, coefs, &h1, &h2, out);
        int16_t expect[ADPCM_FRAME_SAMPLES];
        ReferenceFrame(frame, coefs, &r1, &r2, expect);
        if (memcmp(out, expect, sizeof(expect)) != 0 || h1 != r1 || h2 != r2)
            __builtin_trap();
    }

    // The engine's voice over the same frames, from a bank sized exactly.
    const uint32_t count = uint32_t(frames) * ADPCM_FRAME_SAMPLES;
    Bank bank;
    GXHostResetForTest();
    AXHostResetForTest();
    AXInitEx(1);
    bank.bytes = static_cast<uint8_t*>(::operator new (frames* ADPCM_FRAME_BYTES, std::align_val_t{32}));
    memcpy(bank.bytes, bytes, frames * ADPCM_FRAME_BYTES);
    const uint32_t base = GXHostRegisterGpuRange(bank.bytes, uint32_t(frames * ADPCM_FRAME_BYTES), "fuzz");
    AXVPB* v = AXAcquireVoice(1, nullptr, 0);
    AXPBADDR addr{};
    addr.format = AX_PB_FORMAT_ADPCM;
    const uint32_t start = AdpcmSampleAddress(base, 0);
    const uint32_t end = AdpcmSampleAddress(base, count - 1);
    addr.currentAddressHi = uint16_t(start >> 16);
    addr.currentAddressLo = uint16_t(start);
    addr.endAddressHi = uint16_t(end >> 16);
    addr.endAddressLo = uint16_t(end);
    AXSetVoiceAddr(v, &addr);
    AXPBADPCM adpcm{};
    memcpy(adpcm.a, coefs, sizeof(adpcm.a));
    adpcm.yn1 = h1Start;
    adpcm.yn2 = h2Start;
    AXSetVoiceAdpcm(v, &adpcm);
    AXPBSRC src{};
    AXSetVoiceSrc(v, &src);
    AXSetVoiceSrcRatio(v, 1.0f);
    AXSetVoiceState(v, AX_PB_STATE_RUN);
    AXHostRenderVoice(v, g_played, int(count) + 1);
    // The output sample in which the last input sample is decoded still sounds its predecessor; the voice
    // stops there, so the last one itself is never heard.
    if (g_played[0] != 0 || memcmp(g_played + 1, g_decoded, (count - 1) * sizeof(int16_t)) != 0 ||
        g_played[count] != 0)
        __builtin_trap();
    if (v->pb.state != AX_PB_STATE_STOP || v->pb.adpcm.yn1 != h1 || v->pb.adpcm.yn2 != h2)
        __builtin_trap();
    AXHostResetForTest();
    return 0;
}
