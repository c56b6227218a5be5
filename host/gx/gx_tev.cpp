// The texture environment for one pixel, read from the decoded BP registers: stage orders, konst
// selections, swap tables, the colour registers, the combiners with their bias, scale, clamp and
// comparisons; the texel reader of every format the sampler reads and the indirect coordinate offsets.
//
// The arithmetic is 8-bit inputs a, b, c (c taken as c + c/128, so that 255 means one), an 11-bit signed
// d, the lerp rounded to the nearest step, and results clamped to 0-255 or kept to 11 signed bits.
#include "host/gx/gx_internal.h"
#include "host/gx/gx_texdecode.h"

#include <cmath>

namespace
{
struct Rgba
{
    int v[4]; // red, green, blue, alpha
};

enum
{
    CC_CPREV = 0,
    CC_APREV = 1,
    CC_TEXC = 8,
    CC_TEXA = 9,
    CC_RASC = 10,
    CC_RASA = 11,
    CC_ONE = 12,
    CC_HALF = 13,
    CC_KONST = 14,
    CC_ZERO = 15,
    CA_TEXA = 4,
    CA_RASA = 5,
    CA_KONST = 6,
    CA_ZERO = 7,
};

Rgba FromColor(GXColor c)
{
    return {{c.r, c.g, c.b, c.a}};
}

Rgba Swap(const GXHostState& s, Rgba c, uint32_t table)
{
    const uint32_t first = s.bp[0xF6 + 2 * table], second = s.bp[0xF7 + 2 * table];
    const uint32_t sel[4] = {first & 3, first >> 2 & 3, second & 3, second >> 2 & 3};
    return {{c.v[sel[0]], c.v[sel[1]], c.v[sel[2]], c.v[sel[3]]}};
}

// Konst fractions 0-7: 8/8 down to 1/8 of full scale.
int KonstFraction(uint32_t sel)
{
    return (255 * int(8 - sel) + 4) / 8;
}

Rgba KonstColor(const GXHostState& s, uint32_t sel)
{
    if (sel < 8)
    {
        int f = KonstFraction(sel);
        return {{f, f, f, f}};
    }
    if (sel < 12)
        return {{0, 0, 0, 0}};
    const uint8_t* k = s.konst[sel & 3];
    if (sel < 16)
        return {{k[0], k[1], k[2], k[3]}};
    int channel = k[(sel - 16) / 4];
    return {{channel, channel, channel, channel}};
}

int KonstAlpha(const GXHostState& s, uint32_t sel)
{
    if (sel < 8)
        return KonstFraction(sel);
    if (sel < 16)
        return 0;
    return s.konst[sel & 3][(sel - 16) / 4];
}

int Lerp(int a, int b, int c)
{
    a &= 0xFF;
    b &= 0xFF;
    c &= 0xFF;
    const int cw = c + (c >> 7);
    return (a * (256 - cw) + b * cw + 128) >> 8;
}

int Finish(int v, bool clamp)
{
    if (clamp)
        return v < 0 ? 0 : v > 255 ? 255 : v;
    return v < -1024 ? -1024 : v > 1023 ? 1023 : v;
}

int Combine(int a, int b, int c, int d, uint32_t env)
{
    const uint32_t bias = env >> 16 & 3, sub = env >> 18 & 1, scale = env >> 20 & 3;
    int v = sub ? d - Lerp(a, b, c) : d + Lerp(a, b, c);
    v += bias == 1 ? 128 : bias == 2 ? -128 : 0;
    switch (scale)
    {
    case 1:
        v *= 2;
        break;
    case 2:
        v *= 4;
        break;
    case 3:
        v >>= 1;
        break;
    default:
        break;
    }
    return Finish(v, env >> 19 & 1);
}

// The composite compared by operations 0-5: red, green and red, or blue, green and red.
uint32_t Composite(const Rgba& x, uint32_t op)
{
    const uint32_t r = uint32_t(x.v[0]) & 0xFF, g = uint32_t(x.v[1]) & 0xFF, b = uint32_t(x.v[2]) & 0xFF;
    switch (op >> 1)
    {
    case 0:
        return r;
    case 1:
        return g << 8 | r;
    default:
        return b << 16 | g << 8 | r;
    }
}

bool Compare(uint32_t x, uint32_t y, uint32_t op)
{
    return op & 1 ? x == y : x > y;
}

int Arg8(int v)
{
    return v & 0xFF;
}
} // namespace

GXColor GXHostEvaluateTev(const GXHostState& s, const GXHostTevInput& input)
{
    int reg[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            reg[r][c] = s.tevRegister[r][c];
    const int stages = int(s.bp[0x00] >> 10 & 15) + 1;
    for (int st = 0; st < stages; ++st)
    {
        const uint32_t cenv = s.bp[0xC0 + 2 * st], aenv = s.bp[0xC1 + 2 * st];
        const uint32_t order = s.bp[0x28 + st / 2] >> (st & 1 ? 12 : 0);
        const uint32_t ksel = s.bp[0xF6 + st / 2] >> (st & 1 ? 10 : 0);
        const uint32_t chan = order >> 7 & 7;
        Rgba ras = chan < 2 ? FromColor(input.raster[chan]) : Rgba{{0, 0, 0, 0}};
        ras = Swap(s, ras, aenv & 3);
        Rgba tex = order >> 6 & 1 ? FromColor(input.texel[st]) : Rgba{{255, 255, 255, 255}};
        tex = Swap(s, tex, aenv >> 2 & 3);
        const Rgba kc = KonstColor(s, ksel >> 4 & 31);
        const int ka = KonstAlpha(s, ksel >> 9 & 31);

        auto colorArg = [&](uint32_t sel, int ch) -> int
        {
            if (sel < 8)
                return sel & 1 ? reg[sel >> 1][3] : reg[sel >> 1][ch];
            switch (sel)
            {
            case CC_TEXC:
                return tex.v[ch];
            case CC_TEXA:
                return tex.v[3];
            case CC_RASC:
                return ras.v[ch];
            case CC_RASA:
                return ras.v[3];
            case CC_ONE:
                return 255;
            case CC_HALF:
                return 128;
            case CC_KONST:
                return kc.v[ch];
            default:
                return 0;
            }
        };
        auto alphaArg = [&](uint32_t sel) -> int
        {
            if (sel < 4)
                return reg[sel][3];
            switch (sel)
            {
            case CA_TEXA:
                return tex.v[3];
            case CA_RASA:
                return ras.v[3];
            case CA_KONST:
                return ka;
            default:
                return 0;
            }
        };

        const uint32_t cd = cenv & 15, cc = cenv >> 4 & 15, cb = cenv >> 8 & 15, ca = cenv >> 12 & 15;
        const uint32_t ad = aenv >> 4 & 7, ac = aenv >> 7 & 7, ab = aenv >> 10 & 7, aa = aenv >> 13 & 7;
        Rgba A, B, C, D;
        for (int ch = 0; ch < 3; ++ch)
        {
            A.v[ch] = colorArg(ca, ch);
            B.v[ch] = colorArg(cb, ch);
            C.v[ch] = colorArg(cc, ch);
            D.v[ch] = colorArg(cd, ch);
        }
        A.v[3] = alphaArg(aa);
        B.v[3] = alphaArg(ab);
        C.v[3] = alphaArg(ac);
        D.v[3] = alphaArg(ad);

        int out[4];
        if ((cenv >> 16 & 3) == 3)
        {
            // Comparison: d + (a op b ? c : 0); the operation is the subtract bit plus twice the scale.
            const uint32_t op = (cenv >> 18 & 1) | (cenv >> 20 & 3) << 1;
            for (int ch = 0; ch < 3; ++ch)
            {
                bool pass = op < 6 ? Compare(Composite(A, op), Composite(B, op), op)
                                   : Compare(uint32_t(Arg8(A.v[ch])), uint32_t(Arg8(B.v[ch])), op);
                out[ch] = Finish(D.v[ch] + (pass ? Arg8(C.v[ch]) : 0), cenv >> 19 & 1);
            }
        }
        else
            for (int ch = 0; ch < 3; ++ch)
                out[ch] = Combine(A.v[ch], B.v[ch], C.v[ch], D.v[ch], cenv);
        if ((aenv >> 16 & 3) == 3)
        {
            // Operations 0-5 compare the colour inputs' composites; 6 and 7 the alphas.
            const uint32_t op = (aenv >> 18 & 1) | (aenv >> 20 & 3) << 1;
            bool pass = op < 6 ? Compare(Composite(A, op), Composite(B, op), op)
                               : Compare(uint32_t(Arg8(A.v[3])), uint32_t(Arg8(B.v[3])), op);
            out[3] = Finish(D.v[3] + (pass ? Arg8(C.v[3]) : 0), aenv >> 19 & 1);
        }
        else
            out[3] = Combine(A.v[3], B.v[3], C.v[3], D.v[3], aenv);

        const uint32_t cdest = cenv >> 22 & 3, adest = aenv >> 22 & 3;
        for (int ch = 0; ch < 3; ++ch)
            reg[cdest][ch] = out[ch];
        reg[adest][3] = out[3];
    }
    auto clamp8 = [](int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); };
    return {clamp8(reg[0][0]), clamp8(reg[0][1]), clamp8(reg[0][2]), clamp8(reg[0][3])};
}

bool GXHostReadTexel(const GXHostState& s, int map, int sCoord, int tCoord, GXColor* texel)
{
    GXHostSampler sampler;
    if (!GXHostSamplerOf(s, map, &sampler))
        return false;
    const GXHostTexture& tex = sampler.level[0];
    *texel = gx_texdecode::WrappedTexel(tex, sCoord, tCoord);
    return true;
}

void GXHostIndirectOffset(const GXHostState& s, int stage, GXColor indirectTexel, float* ds, float* dt)
{
    *ds = *dt = 0.0f;
    if (stage < 0 || stage >= 16)
        return;
    const uint32_t cmd = s.bp[0x10 + stage];
    const uint32_t format = cmd >> 2 & 3, bias = cmd >> 4 & 7, mtx = cmd >> 9 & 15;
    if (mtx < 1 || mtx > 3)
        return; // no matrix (the dynamic ones are not modelled)
    // Offsets: s from alpha, t from blue, u from green; the 8-bit format's bias is −128, the others' +1.
    const int bits = 8 - 3 * int(format > 0) - int(format > 1) - int(format > 2);
    const int mask = (1 << bits) - 1, biasValue = format == 0 ? -128 : 1;
    int comp[3] = {indirectTexel.a & mask, indirectTexel.b & mask, indirectTexel.g & mask};
    for (int i = 0; i < 3; ++i)
        if (bias >> i & 1)
            comp[i] += biasValue;
    const int i = int(mtx) - 1;
    const uint32_t r0 = s.bp[0x06 + 3 * i], r1 = s.bp[0x07 + 3 * i], r2 = s.bp[0x08 + 3 * i];
    auto entry = [](uint32_t reg, int field) { return int32_t(((reg >> (11 * field)) & 0x7FF) << 21) >> 21; };
    const int exponent = int((r0 >> 22 & 3) | (r1 >> 22 & 3) << 2 | (r2 >> 22 & 3) << 4) - 17;
    // Rows of the matrix take s, t and u (row-vector form); entries have 10 fraction bits.
    const int64_t sumS =
        int64_t(comp[0]) * entry(r0, 0) + int64_t(comp[1]) * entry(r1, 0) + int64_t(comp[2]) * entry(r2, 0);
    const int64_t sumT =
        int64_t(comp[0]) * entry(r0, 1) + int64_t(comp[1]) * entry(r1, 1) + int64_t(comp[2]) * entry(r2, 1);
    *ds = std::ldexp(float(sumS), exponent - 10);
    *dt = std::ldexp(float(sumT), exponent - 10);
}

GXColor GXHostShadePixel(const GXHostState& s, const GXHostPixel& pixel)
{
    auto sample = [&](int map, float sNorm, float tNorm, float ds, float dt)
    {
        GXColor texel = {255, 255, 255, 255};
        if (map >= 0 && map < 8 && s.texMaps[map].loaded)
        {
            const GXHostTexMap& m = s.texMaps[map];
            GXHostReadTexel(s, map, int(std::floor(sNorm * float(m.width) + ds)),
                            int(std::floor(tNorm * float(m.height) + dt)), &texel);
        }
        return texel;
    };
    GXColor indirect[4] = {};
    const int indStages = int(s.bp[0x00] >> 16 & 7);
    for (int i = 0; i < indStages && i < 4; ++i)
    {
        const uint32_t order = s.bp[0x27] >> (6 * i);
        const int map = int(order & 7), coord = int(order >> 3 & 7);
        indirect[i] = sample(map, pixel.coord[coord][0], pixel.coord[coord][1], 0.0f, 0.0f);
    }
    GXHostTevInput input = {};
    input.raster[0] = pixel.raster[0];
    input.raster[1] = pixel.raster[1];
    const int stages = int(s.bp[0x00] >> 10 & 15) + 1;
    for (int st = 0; st < stages; ++st)
    {
        const uint32_t order = s.bp[0x28 + st / 2] >> (st & 1 ? 12 : 0);
        if (!(order >> 6 & 1))
            continue;
        const int map = int(order & 7), coord = int(order >> 3 & 7);
        float ds, dt;
        GXHostIndirectOffset(s, st, indirect[s.bp[0x10 + st] & 3], &ds, &dt);
        input.texel[st] = sample(map, pixel.coord[coord][0], pixel.coord[coord][1], ds, dt);
    }
    return GXHostEvaluateTev(s, input);
}

GXColor GXHostRasterColor(const GXHostState& s, int channel, const GXColor vertexColor[2])
{
    const int c = channel & 1;
    const uint32_t material = s.xf[0x0C + c], colorCtrl = s.xf[0x0E + c], alphaCtrl = s.xf[0x10 + c];
    const GXColor reg = {uint8_t(material >> 24), uint8_t(material >> 16), uint8_t(material >> 8),
                         uint8_t(material)};
    const GXColor& rgb = colorCtrl & 1 ? vertexColor[c] : reg;
    const GXColor& alpha = alphaCtrl & 1 ? vertexColor[c] : reg;
    return {rgb.r, rgb.g, rgb.b, alpha.a};
}
