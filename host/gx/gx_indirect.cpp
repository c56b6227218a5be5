// The indirect texture unit: indirect lookups and the TEV stages' indirect commands over the BP registers.
#include "host/gx/gx_indirect.h"

#include <bit>
#include <cmath>

namespace
{
// 2^e as a float, for the exponents a matrix's scale can give (−27 … +38).
float PowerOfTwo(int e)
{
    return std::bit_cast<float>(uint32_t(127 + e) << 23);
}

// floor() without the C library: within ±2^23 truncation and a step down; past it every float is whole.
float Floor(float v)
{
    if (!(std::fabs(v) < 8388608.0f))
        return v;
    const float i = float(int32_t(v));
    return i > v ? i - 1.0f : i;
}

// The regular coordinate under wrap mode `mode`: modulo a power of two is exact in floats (the result is a
// multiple of the coordinate's own step, smaller than it).
float Wrap(float c, uint8_t mode)
{
    if (mode == 0)
        return c;
    if (mode >= 6)
        return 0.0f;
    const float period = float(256 >> (mode - 1));
    return c - period * Floor(c / period);
}

// The offsets s, t, u of an indirect texel: alpha, blue and green.
void Offsets(const GXHostIndirectStage& st, GXColor texel, int comp[3])
{
    static const int BITS[4] = {8, 5, 4, 3};
    const int mask = (1 << BITS[st.format & 3]) - 1, bias = (st.format & 3) == 0 ? -128 : 1;
    const int raw[3] = {texel.a, texel.b, texel.g};
    for (int i = 0; i < 3; ++i)
        comp[i] = (raw[i] & mask) + (st.bias >> i & 1 ? bias : 0);
}
} // namespace

GXHostIndirectLookup GXHostIndirectLookupOf(const GXHostState& s, int indStage)
{
    GXHostIndirectLookup l = {};
    if (indStage < 0 || indStage > 3)
        return l;
    const uint32_t order = s.bp[0x27] >> (6 * indStage);
    l.map = uint8_t(order & 7);
    l.coord = uint8_t(order >> 3 & 7);
    const uint32_t scale = s.bp[0x25 + indStage / 2] >> (8 * (indStage & 1));
    l.scaleS = PowerOfTwo(-int(scale & 15));
    l.scaleT = PowerOfTwo(-int(scale >> 4 & 15));
    return l;
}

GXHostIndirectStage GXHostIndirectStageOf(const GXHostState& s, int stage)
{
    GXHostIndirectStage st = {};
    if (stage < 0 || stage >= 16)
        return st;
    const uint32_t cmd = s.bp[0x10 + stage];
    st.indStage = uint8_t(cmd & 3);
    st.format = uint8_t(cmd >> 2 & 3);
    st.bias = uint8_t(cmd >> 4 & 7);
    st.alphaSel = uint8_t(cmd >> 7 & 3);
    st.matrix = uint8_t(cmd >> 9 & 15);
    st.wrapS = uint8_t(cmd >> 13 & 7);
    st.wrapT = uint8_t(cmd >> 16 & 7);
    st.utcLod = cmd >> 19 & 1;
    st.addPrev = cmd >> 20 & 1;
    const int slot = st.matrix & 3, kind = st.matrix >> 2;
    if (slot == 0 || kind == 3)
        st.matrix = 0; // no matrix: 0, 4, 8, 12 and the unused 13-15
    if (st.matrix)
    {
        // Each register holds one column (the s and t rows' entries, 11 bits signed) and two bits of the
        // exponent, low bits first.
        const uint32_t r[3] = {s.bp[0x06 + 3 * (slot - 1)], s.bp[0x07 + 3 * (slot - 1)],
                               s.bp[0x08 + 3 * (slot - 1)]};
        for (int c = 0; c < 3; ++c)
            for (int row = 0; row < 2; ++row)
                st.m[row][c] = int32_t((r[c] >> (11 * row) & 0x7FF) << 21) >> 21;
        const int exponent = int((r[0] >> 22 & 3) | (r[1] >> 22 & 3) << 2 | (r[2] >> 22 & 3) << 4) - 17;
        st.scale = PowerOfTwo(exponent - (kind == 0 ? 10 : 8));
    }
    st.active = st.matrix != 0 || st.wrapS != 0 || st.wrapT != 0 || st.addPrev || st.alphaSel != 0;
    return st;
}

void GXHostIndirectMatrixOffset(const GXHostIndirectStage& st, float s, float t, GXColor texel, float* ds,
                                float* dt)
{
    *ds = *dt = 0.0f;
    if (!st.matrix)
        return;
    int comp[3];
    Offsets(st, texel, comp);
    if (st.matrix < 4)
    {
        // Below 2^21 in magnitude: exact in a float, and so after the power of two.
        const int32_t sumS = comp[0] * st.m[0][0] + comp[1] * st.m[0][1] + comp[2] * st.m[0][2];
        const int32_t sumT = comp[0] * st.m[1][0] + comp[1] * st.m[1][1] + comp[2] * st.m[1][2];
        *ds = float(sumS) * st.scale;
        *dt = float(sumT) * st.scale;
        return;
    }
    const float c = float(comp[st.matrix < 8 ? 0 : 1]) * st.scale;
    *ds = s * c;
    *dt = t * c;
}

uint8_t GXHostIndirectCoord(const GXHostIndirectStage& st, float s, float t, GXColor texel,
                            const float prev[2], float out[2])
{
    if (!st.active)
    {
        out[0] = s;
        out[1] = t;
        return 0;
    }
    float ds, dt;
    GXHostIndirectMatrixOffset(st, s, t, texel, &ds, &dt);
    out[0] = Wrap(s, st.wrapS) + ds;
    out[1] = Wrap(t, st.wrapT) + dt;
    if (st.addPrev)
    {
        out[0] += prev[0];
        out[1] += prev[1];
    }
    if (st.alphaSel == 0)
        return 0;
    static const uint8_t ALPHA_BITS[4] = {0xF8, 0xE0, 0xF0, 0xF8};
    const uint8_t raw[3] = {texel.a, texel.b, texel.g};
    return uint8_t(raw[st.alphaSel - 1] & ALPHA_BITS[st.format & 3]);
}
