// The one 4-bit ADPCM decoder of the project. An 8-byte frame is a header byte (predictor in bits 4-6,
// scale in bits 0-3) and 14 signed nibbles, high nibble first. With (c0, c1) the predictor's pair of
// signed 16-bit coefficients in units of 1/2048 and h1, h2 the last two decoded samples:
//   s = clamp16((nibble * 2^scale * 2048 + c0 * h1 + c1 * h2 + 1024) >> 11)
// Every term fits 64 bits, so the result is the same on every processor.
#pragma once

#include <cstdint>

constexpr int ADPCM_FRAME_BYTES = 8;
constexpr int ADPCM_FRAME_SAMPLES = 14;
constexpr int ADPCM_FRAME_NIBBLES = 16; // the header byte's two nibbles come first
constexpr int ADPCM_PREDICTORS = 8;

inline int AdpcmNibble(uint8_t byte, bool high)
{
    const int n = high ? (byte >> 4) : (byte & 15);
    return n >= 8 ? n - 16 : n;
}

// The formula in 64 bits, nibbleTerm being nibble * 2^scale * 2048. The sum is exact, so its order is
// free: the last sample's term comes last, and the clamp, which sound rarely needs, is a branch, so that a
// voice's chain of samples runs through one multiply, one add and the shift each.
inline int64_t AdpcmDecode64(int64_t nibbleTerm, int64_t c0, int64_t c1, int64_t h1, int64_t h2)
{
    const int64_t v = (nibbleTerm + 1024 + c1 * h2 + c0 * h1) >> 11;
    if (__builtin_expect(v != int16_t(v), 0))
        return v > 0 ? 32767 : -32768;
    return v;
}

inline int16_t AdpcmDecodeSample(int nibble, int scale, int c0, int c1, int h1, int h2)
{
    return int16_t(AdpcmDecode64(int64_t(nibble) * (int64_t(2048) << scale), c0, c1, h1, h2));
}

// Decodes count samples of a frame from its sample first (0 to 13); coefs holds the 8 predictors' pairs
// (c0, c1); h1 and h2 carry the history, kept in 64 bits through the run.
inline void AdpcmDecodeRun(const uint8_t frame[ADPCM_FRAME_BYTES], int first, int count,
                           const int16_t coefs[16], int* h1, int* h2, int16_t* out)
{
    const int predictor = (frame[0] >> 4) & 7;
    const int64_t step = int64_t(2048) << (frame[0] & 15);
    const int64_t c0 = coefs[predictor * 2];
    const int64_t c1 = coefs[predictor * 2 + 1];
    int64_t a = *h1;
    int64_t b = *h2;
    for (int i = first; i < first + count; ++i)
    {
        const int64_t s = AdpcmDecode64(AdpcmNibble(frame[1 + i / 2], (i & 1) == 0) * step, c0, c1, a, b);
        b = a;
        a = s;
        out[i - first] = int16_t(s);
    }
    *h1 = int(a);
    *h2 = int(b);
}

// Decodes one frame; h1 and h2 carry the history.
inline void AdpcmDecodeFrame(const uint8_t frame[ADPCM_FRAME_BYTES], const int16_t coefs[16], int16_t* h1,
                             int16_t* h2, int16_t out[ADPCM_FRAME_SAMPLES])
{
    int a = *h1;
    int b = *h2;
    AdpcmDecodeRun(frame, 0, ADPCM_FRAME_SAMPLES, coefs, &a, &b, out);
    *h1 = int16_t(a);
    *h2 = int16_t(b);
}

// Nibble addresses: frame f's samples are nibbles 16f + 2 .. 16f + 15.
inline bool AdpcmIsHeaderNibble(uint32_t nibbleAddress)
{
    return (nibbleAddress & 15) < 2;
}
// The next sample's address after a sample's, over the next frame's header.
inline uint32_t AdpcmNextSampleAddress(uint32_t nibbleAddress)
{
    const uint32_t next = nibbleAddress + 1;
    return (next & 15) == 0 ? next + 2 : next;
}
// The address of sample n of a sound whose data starts at byte address base (8-aligned).
inline uint32_t AdpcmSampleAddress(uint32_t baseByte, uint32_t sample)
{
    return baseByte * 2 + (sample / ADPCM_FRAME_SAMPLES) * ADPCM_FRAME_NIBBLES + 2 +
           sample % ADPCM_FRAME_SAMPLES;
}
