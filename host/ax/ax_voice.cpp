// A voice's samples: ADPCM decoded through the graphics library's address registry, advanced by the
// 16.16 ratio and resampled by linear interpolation between the last two decoded samples. A sample is
// read only inside a registered range; a voice whose addresses leave one plays silence and stops.
//
// A stretch of output is made in two passes: first every input sample the ratio consumes over it is
// decoded into a buffer, then the output is interpolated from the buffer. The decoding takes a frame's
// samples in runs, its header and bytes read once from the range they lie in, and leaves the rare cases
// (a header to skip at the start, the end address, a byte the run's range does not hold) to a step that
// takes one sample at a time; the interpolation has no branch that depends on the ratio.
#include "host/ax/adpcm.h"
#include "host/ax/ax_control.h"
#include "host/gx/gx.h"

namespace
{
// Output samples per stretch: a frame's, so that the buffer holds what any ratio up to the bound consumes.
constexpr int STRETCH = AX_FRAME_SAMPLES;
constexpr uint32_t MAX_INPUT = uint32_t((0xFFFFull + uint64_t(STRETCH) * AX_HOST_MAX_RATIO) >> 16);

// The registered stretch the voice reads from, looked up again whenever a byte falls outside it.
struct SampleReader
{
    uint32_t gpu = 0;
    uint32_t length = 0;
    const uint8_t* host = nullptr;

    bool Covers(uint32_t address) const { return host && address - gpu < length; }
    bool Find(uint32_t address)
    {
        uint32_t toEnd;
        const void* p = GXHostHostSpan(address, &toEnd);
        if (!p)
            return false;
        host = static_cast<const uint8_t*>(p);
        gpu = address;
        length = toEnd;
        return true;
    }
    bool Byte(uint32_t address, uint8_t* out)
    {
        if (!Covers(address) && !Find(address))
            return false;
        *out = host[address - gpu];
        return true;
    }
};

enum class Decoded
{
    Sample, // decoded, the voice goes on
    Failed, // its bytes lie outside every range: nothing decoded
    Ended,  // decoded, and past the end of a voice that does not loop
};

// The decoder's position and history over the sample bytes.
struct Decoder
{
    SampleReader reader;
    uint32_t current;
    uint32_t end;
    uint32_t loop;
    bool looping;
    bool keepsHistory; // a stream's ring: its history runs on across the wrap
    int16_t loopH1, loopH2;
    const int16_t* coefs;
    int h1, h2;
    uint32_t frameByte; // the frame whose header is in header
    uint8_t header;

    // One sample, every case handled.
    Decoded Step(int16_t* out)
    {
        if (AdpcmIsHeaderNibble(current))
            current = (current & ~15u) + 2;
        const uint32_t at = current;
        const uint32_t fb = (at >> 1) & ~7u;
        uint8_t byte;
        if ((fb != frameByte && !reader.Byte(fb, &header)) || !reader.Byte(at >> 1, &byte))
            return Decoded::Failed;
        frameByte = fb;
        const int predictor = (header >> 4) & 7;
        const int16_t s = AdpcmDecodeSample(AdpcmNibble(byte, (at & 1) == 0), header & 15,
                                            coefs[predictor * 2], coefs[predictor * 2 + 1], h1, h2);
        h2 = h1;
        h1 = s;
        *out = s;
        current = AdpcmNextSampleAddress(at);
        if (current > end)
        {
            if (!looping)
                return Decoded::Ended;
            current = loop;
            frameByte = UINT32_MAX;
            if (!keepsHistory)
            {
                h1 = loopH1;
                h2 = loopH2;
            }
        }
        return Decoded::Sample;
    }

    // Up to max samples of the current frame that leave the voice short of its end, their bytes in the
    // reader's range; how many were decoded (0 when the step must take the next one).
    uint32_t Run(int16_t* out, uint32_t max)
    {
        if (AdpcmIsHeaderNibble(current))
            return 0;
        const uint32_t at = current;
        const uint32_t fb = (at >> 1) & ~7u;
        if (!reader.Covers(fb) && !reader.Find(fb))
            return 0;
        const uint32_t inFrame = 16 - (at & 15);
        uint32_t n = inFrame < max ? inFrame : max;
        // A sample short of the frame's last moves the voice on by one nibble, the last one to the next
        // frame's first, 3 nibbles on: the run stops before the sample that takes it past its end.
        const uint64_t last = uint64_t(at | 15);
        uint32_t beforeEnd = inFrame;
        if (last + 3 > end)
        {
            beforeEnd = end > at ? end - at : 0;
            if (beforeEnd > inFrame - 1)
                beforeEnd = inFrame - 1;
        }
        if (beforeEnd < n)
            n = beforeEnd;
        // Nibbles up to the range's end, of which the frame's header byte is one.
        const uint64_t spanEnd = (uint64_t(reader.gpu) + reader.length) * 2;
        const uint64_t inSpan = spanEnd > at ? spanEnd - at : 0;
        if (inSpan < n)
            n = uint32_t(inSpan);
        if (n == 0)
            return 0;
        const uint8_t* frame = reader.host + (fb - reader.gpu);
        header = frame[0];
        frameByte = fb;
        AdpcmDecodeRun(frame, int(at & 15) - 2, int(n), coefs, &h1, &h2, out);
        current = AdpcmNextSampleAddress(at + n - 1);
        return n;
    }
};

// Between pair[0] and pair[1] at a fraction in 1/65536 units (past pair[1] from 65536 on, as where a voice
// ends part-way through an output sample).
inline int16_t Interpolate(const int16_t* pair, uint64_t fraction)
{
    return int16_t(pair[0] + ((int64_t(pair[1] - pair[0]) * int64_t(fraction)) >> 16));
}
} // namespace

void AXHostRenderVoice(AXVPB* v, int16_t* out, int count)
{
    int i = 0;
    if (v->pb.state != AX_PB_STATE_RUN || v->pb.addr.format != AX_PB_FORMAT_ADPCM)
    {
        for (; i < count; ++i)
            out[i] = 0;
        return;
    }
    uint32_t ratio = AXJoinAddress(v->pb.src.ratioHi, v->pb.src.ratioLo);
    if (ratio > AX_HOST_MAX_RATIO)
        ratio = AX_HOST_MAX_RATIO;
    Decoder d;
    d.current = v->liveCurrent;
    d.end = v->liveEnd;
    d.loop = v->liveLoop;
    d.looping = v->liveLoopFlag != 0;
    d.keepsHistory = v->pb.type != AX_PB_TYPE_NORMAL;
    d.loopH1 = v->pb.adpcmLoop.loop_yn1;
    d.loopH2 = v->pb.adpcmLoop.loop_yn2;
    d.coefs = &v->pb.adpcm.a[0][0];
    d.h1 = v->pb.adpcm.yn1;
    d.h2 = v->pb.adpcm.yn2;
    d.frameByte = UINT32_MAX;
    d.header = uint8_t(v->pb.adpcm.pred_scale);
    uint32_t frac = v->pb.src.currentAddressFrac;
    // input[0] and input[1] are the interpolator's pair; input[1 + k] the k-th sample decoded after it.
    int16_t input[2 + MAX_INPUT];
    input[0] = v->interp[0];
    input[1] = v->interp[1];
    Decoded stop = Decoded::Sample;
    while (i < count && stop == Decoded::Sample)
    {
        const int n = count - i < STRETCH ? count - i : STRETCH;
        const uint32_t need = uint32_t((uint64_t(frac) + uint64_t(n) * ratio) >> 16);
        uint32_t got = 0;
        while (got < need && stop == Decoded::Sample)
        {
            const uint32_t run = d.Run(input + 2 + got, need - got);
            if (run > 0)
                got += run;
            else
            {
                stop = d.Step(input + 2 + got);
                if (stop != Decoded::Failed)
                    ++got;
            }
        }
        uint64_t position = frac;
        uint32_t consumed = 0;
        const int first = i;
        if (stop == Decoded::Sample)
            for (; i < first + n; ++i)
            {
                position += ratio;
                consumed = uint32_t(position >> 16);
                out[i] = Interpolate(input + consumed, position & 0xFFFF);
            }
        else
            // The output sample in which the voice fails to read has none; the one in which it passes its
            // end still sounds, from the last pair and what is left of the position.
            for (; i < first + n; ++i)
            {
                position += ratio;
                consumed = uint32_t(position >> 16);
                if (stop == Decoded::Failed && consumed > got)
                {
                    consumed = got;
                    break;
                }
                if (stop == Decoded::Ended && consumed >= got)
                {
                    out[i++] = Interpolate(input + got, position - (uint64_t(got) << 16));
                    consumed = got;
                    break;
                }
                out[i] = Interpolate(input + consumed, position & 0xFFFF);
            }
        frac = uint32_t(position & 0xFFFF);
        input[0] = input[consumed];
        input[1] = input[consumed + 1];
    }
    for (; i < count; ++i)
        out[i] = 0;
    if (stop != Decoded::Sample)
        v->pb.state = AX_PB_STATE_STOP;
    v->liveCurrent = d.current;
    v->pb.addr.currentAddressHi = uint16_t(d.current >> 16);
    v->pb.addr.currentAddressLo = uint16_t(d.current);
    v->pb.adpcm.yn1 = int16_t(d.h1);
    v->pb.adpcm.yn2 = int16_t(d.h2);
    v->pb.adpcm.pred_scale = d.header;
    v->pb.src.currentAddressFrac = uint16_t(frac);
    v->pb.src.last_samples[2] = input[0];
    v->pb.src.last_samples[3] = input[1];
    v->interp[0] = input[0];
    v->interp[1] = input[1];
}
