// The ADPCM encoder: closed-loop per frame, every predictor and scale tried through the decoder.
#include "tools/adpcm_encoder.h"

#include "host/ax/adpcm.h"

#include <cstring>

// Compresses PCM greedily, one frame at a time, and can decode the result again. AdpcmEncode runs
// TryFrame for each predictor and scale, keeps the trial with the least error and hands its last
// two decoded samples to the next frame's trials, so the encoder's state follows the decoder's.
// AdpcmDecodeAll has to start from the same zero history, and AdpcmHistoryAt decodes the entire
// stream to read the state in front of one sample.
const int16_t ADPCM_DEFAULT_COEFS[16] = {0,    0,     2048, 0,     4096, -2048, 3584, -1536,
                                         3072, -1024, 3840, -1920, 1536, 0,     2560, -768};

namespace
{
struct Trial
{
    uint8_t frame[ADPCM_FRAME_BYTES];
    int16_t h1, h2;
    int64_t error;
};

Trial TryFrame(const int16_t* pcm, int n, int predictor, int scale, int16_t h1, int16_t h2)
{
    Trial t{};
    t.frame[0] = uint8_t(predictor << 4 | scale);
    const int c0 = ADPCM_DEFAULT_COEFS[predictor * 2];
    const int c1 = ADPCM_DEFAULT_COEFS[predictor * 2 + 1];
    int a = h1, b = h2;
    for (int i = 0; i < ADPCM_FRAME_SAMPLES; ++i)
    {
        // A short last frame is filled up with zero targets, and their error counts in the choice
        // too.
        const int target = i < n ? pcm[i] : 0;
        // The nibble whose decoded value lands nearest the target.
        int best = 0;
        int64_t bestErr = INT64_MAX;
        int16_t bestS = 0;
        for (int q = -8; q <= 7; ++q)
        {
            const int16_t s = AdpcmDecodeSample(q, scale, c0, c1, a, b);
            const int64_t e = int64_t(s - target) * (s - target);
            if (e < bestErr)
            {
                bestErr = e;
                best = q;
                bestS = s;
            }
        }
        t.error += bestErr;
        // The decoded value, not the PCM target, becomes history; otherwise the encoder would
        // drift away from what a decoder reconstructs.
        b = a;
        a = bestS;
        const uint8_t nib = uint8_t(best & 15);
        // The first sample of a pair takes the high nibble: q = -3 (13 after the mask) followed by
        // 2 gives the byte 0xD2.
        if ((i & 1) == 0)
            t.frame[1 + i / 2] = uint8_t(nib << 4);
        else
            t.frame[1 + i / 2] |= nib;
    }
    t.h1 = int16_t(a);
    t.h2 = int16_t(b);
    return t;
}
} // namespace

AdpcmEncoded AdpcmEncode(const int16_t* pcm, uint32_t count)
{
    AdpcmEncoded out{};
    memcpy(out.coefs, ADPCM_DEFAULT_COEFS, sizeof(out.coefs));
    out.samples = count;
    int16_t h1 = 0, h2 = 0;
    for (uint32_t at = 0; at < count; at += ADPCM_FRAME_SAMPLES)
    {
        const int n = int(count - at < uint32_t(ADPCM_FRAME_SAMPLES) ? count - at : ADPCM_FRAME_SAMPLES);
        Trial best{};
        best.error = INT64_MAX;
        for (int p = 0; p < ADPCM_PREDICTORS; ++p)
            for (int s = 0; s <= 12; ++s)
            {
                const Trial t = TryFrame(pcm + at, n, p, s, h1, h2);
                if (t.error < best.error)
                    best = t;
            }
        out.data.insert(out.data.end(), best.frame, best.frame + ADPCM_FRAME_BYTES);
        h1 = best.h1;
        h2 = best.h2;
    }
    out.firstPredScale = out.data.empty() ? 0 : out.data[0];
    return out;
}

std::vector<int16_t> AdpcmDecodeAll(const AdpcmEncoded& e)
{
    std::vector<int16_t> pcm(e.data.size() / ADPCM_FRAME_BYTES * ADPCM_FRAME_SAMPLES);
    int16_t h1 = 0, h2 = 0;
    for (size_t f = 0; f * ADPCM_FRAME_BYTES < e.data.size(); ++f)
        AdpcmDecodeFrame(&e.data[f * ADPCM_FRAME_BYTES], e.coefs, &h1, &h2, &pcm[f * ADPCM_FRAME_SAMPLES]);
    // Drops the padding of the last frame: 20 samples make 2 frames, or 28 decoded values, cut
    // back to 20.
    pcm.resize(e.samples);
    return pcm;
}

void AdpcmHistoryAt(const AdpcmEncoded& e, uint32_t n, int16_t* yn1, int16_t* yn2, uint16_t* predScale)
{
    const std::vector<int16_t> pcm = AdpcmDecodeAll(e);
    *yn1 = n >= 1 && n - 1 < pcm.size() ? pcm[n - 1] : 0;
    *yn2 = n >= 2 && n - 2 < pcm.size() ? pcm[n - 2] : 0;
    // Sample 30 lies in frame 2, whose first byte is at 16.
    const size_t frame = n / ADPCM_FRAME_SAMPLES * ADPCM_FRAME_BYTES;
    *predScale = frame < e.data.size() ? e.data[frame] : 0;
}
