// A voice's samples: ADPCM decoded through the graphics library's address registry, advanced by the
// 16.16 ratio and resampled by linear interpolation between the last two decoded samples. A sample is
// read only inside a registered range; a voice whose addresses leave one plays silence and stops.
#include "host/ax/adpcm.h"
#include "host/ax/ax_control.h"
#include "host/gx/gx.h"

namespace
{
// The registered stretch the voice reads from, looked up again whenever a byte falls outside it.
struct SampleReader
{
    uint32_t gpu = 0;
    uint32_t length = 0;
    const uint8_t* host = nullptr;

    bool Byte(uint32_t address, uint8_t* out)
    {
        if (!host || address - gpu >= length)
        {
            uint32_t toEnd;
            const void* p = GXHostHostSpan(address, &toEnd);
            if (!p)
                return false;
            host = static_cast<const uint8_t*>(p);
            gpu = address;
            length = toEnd;
        }
        *out = host[address - gpu];
        return true;
    }
};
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
    SampleReader reader;
    const uint32_t ratio = AXJoinAddress(v->pb.src.ratioHi, v->pb.src.ratioLo);
    uint32_t frac = v->pb.src.currentAddressFrac;
    uint64_t current = v->liveCurrent;
    const uint64_t end = v->liveEnd;
    const int16_t* coefs = &v->pb.adpcm.a[0][0];
    int h1 = v->pb.adpcm.yn1;
    int h2 = v->pb.adpcm.yn2;
    int s0 = v->interp[0];
    int s1 = v->interp[1];
    uint32_t frameByte = UINT32_MAX; // the frame whose header is in header
    uint8_t header = uint8_t(v->pb.adpcm.pred_scale);
    bool running = true;
    bool ending = false; // past the end: this output sample still sounds, the rest are silent
    for (; i < count && running && !ending; ++i)
    {
        frac += ratio;
        while (frac >= 0x10000u)
        {
            frac -= 0x10000u;
            if (AdpcmIsHeaderNibble(uint32_t(current)))
                current = (current & ~uint64_t(15)) + 2;
            const uint32_t at = uint32_t(current);
            const uint32_t fb = (at >> 1) & ~7u;
            uint8_t byte;
            if ((fb != frameByte && !reader.Byte(fb, &header)) || !reader.Byte(at >> 1, &byte))
            {
                running = false;
                break;
            }
            frameByte = fb;
            const int predictor = (header >> 4) & 7;
            const int16_t s = AdpcmDecodeSample(AdpcmNibble(byte, (at & 1) == 0), header & 15,
                                                coefs[predictor * 2], coefs[predictor * 2 + 1], h1, h2);
            h2 = h1;
            h1 = s;
            s0 = s1;
            s1 = s;
            current = AdpcmNextSampleAddress(at) + (current - at);
            if (current > end)
            {
                if (!v->liveLoopFlag)
                {
                    ending = true;
                    break;
                }
                current = v->liveLoop;
                frameByte = UINT32_MAX;
                if (v->pb.type == AX_PB_TYPE_NORMAL)
                {
                    h1 = v->pb.adpcmLoop.loop_yn1;
                    h2 = v->pb.adpcmLoop.loop_yn2;
                }
            }
        }
        if (!running)
            break;
        out[i] = int16_t(s0 + ((int64_t(s1 - s0) * int64_t(frac)) >> 16));
    }
    for (; i < count; ++i)
        out[i] = 0;
    if (!running || ending)
        v->pb.state = AX_PB_STATE_STOP;
    v->liveCurrent = uint32_t(current);
    v->pb.addr.currentAddressHi = uint16_t(current >> 16);
    v->pb.addr.currentAddressLo = uint16_t(current);
    v->pb.adpcm.yn1 = int16_t(h1);
    v->pb.adpcm.yn2 = int16_t(h2);
    v->pb.adpcm.pred_scale = header;
    v->pb.src.currentAddressFrac = uint16_t(frac);
    v->pb.src.last_samples[2] = int16_t(s0);
    v->pb.src.last_samples[3] = int16_t(s1);
    v->interp[0] = int16_t(s0);
    v->interp[1] = int16_t(s1);
}
