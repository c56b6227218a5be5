// The texture environment for one pixel, read from the decoded BP registers: stage orders, konst
// selections, swap tables, the colour registers, the combiners with their bias, scale, clamp and
// comparisons; the texel reader and the pixel's whole path through the indirect stages and the samplers.
//
// The arithmetic is 8-bit inputs a, b, c (c taken as c + c/128, so that 255 means one), an 11-bit signed
// d, the lerp rounded to the nearest step, and results clamped to 0-255 or kept to 11 signed bits.
#include "host/gx/gx_indirect.h"
#include "host/gx/gx_internal.h"
#include "host/gx/gx_texdecode.h"

namespace
{
// Channels are plain ints because TEV registers can hold values below 0 or above 255 between
// stages.
struct Rgba
{
    int v[4]; // red, green, blue, alpha
};

// Colour selectors are four bits wide and alpha selectors three. Colour selectors 0-7 and alpha
// selectors 0-3 name registers and are decoded by arithmetic in the evaluator, so only the rest
// need a case.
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

// Each table spans two consecutive registers, and each two-bit field names the source channel for
// one output. With low bits 0000 in the first and 1100 in the second, the selections are 0, 0, 0,
// 3: red is copied to green and blue, and alpha stays.
Rgba Swap(const GXHostState& s, Rgba c, uint32_t table)
{
    const uint32_t first = s.bp[0xF6 + 2 * table], second = s.bp[0xF7 + 2 * table];
    const uint32_t sel[4] = {first & 3, first >> 2 & 3, second & 3, second >> 2 & 3};
    return {{c.v[sel[0]], c.v[sel[1]], c.v[sel[2]], c.v[sel[3]]}};
}

// Konst fractions 0-7: 8/8 down to 1/8 of full scale.
int KonstFraction(uint32_t sel)
{
    // Adding 4 rounds to nearest: selector 0 gives 255, 4 gives 1024 / 8 = 128, and 7 gives 259 /
    // 8 = 32.
    return (255 * int(8 - sel) + 4) / 8;
}

// Selectors 8-11 give black, 12-15 a whole konst register, and 16-31 one channel spread over all
// four. Selector 22 reads register 22 & 3 = 2, channel (22 - 16) / 4 = 1, its green.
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

// Same selector numbering as the colour form, but 12-15 name a whole register rather than one
// channel, so here they give zero like 8-11.
int KonstAlpha(const GXHostState& s, uint32_t sel)
{
    if (sel < 8)
        return KonstFraction(sel);
    if (sel < 16)
        return 0;
    return s.konst[sel & 3][(sel - 16) / 4];
}

// Inputs are cut to their low eight bits, so a register holding -1 enters as 255. The weight runs
// to 256, which makes c = 255 return exactly b. With a = 0, b = 255, c = 128 the weight is 129 and
// the result 128.
int Lerp(int a, int b, int c)
{
    a &= 0xFF;
    b &= 0xFF;
    c &= 0xFF;
    const int cw = c + (c >> 7);
    return (a * (256 - cw) + b * cw + 128) >> 8;
}

// Without the clamp a stage can leave a negative or over-bright value for a later stage, which
// sees it whole only through input d.
int Finish(int v, bool clamp)
{
    if (clamp)
        return v < 0 ? 0 : v > 255 ? 255 : v;
    return v < -1024 ? -1024 : v > 1023 ? 1023 : v;
}

// The order is lerp, bias, scale, then clamp. With d = 0, a lerp of 200, bias 2 and scale 1, the
// result is (200 - 128) * 2 = 144. Bias 3 never arrives here, since the caller takes it as the
// mark of a comparison.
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
    // The masks keep a negative or 11-bit channel from spilling into its neighbour's byte.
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

// Even operations test greater-than, odd ones equality. In a composite the highest channel decides
// first: green 2, red 0 is 512 and beats green 1, red 255, which is 511.
bool Compare(uint32_t x, uint32_t y, uint32_t op)
{
    return op & 1 ? x == y : x > y;
}

int Arg8(int v)
{
    return v & 0xFF;
}
} // namespace

// Stages run in order on a working copy of the colour registers, so the decoded state is
// untouched. The result is taken from register 0, whichever register the last stage wrote.
GXColor GXHostEvaluateTev(const GXHostState& s, const GXHostTevInput& input)
{
    int reg[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            reg[r][c] = s.tevRegister[r][c];
    // The field holds the count less one, so 0 still runs one stage and 15 runs sixteen.
    const int stages = int(s.bp[0x00] >> 10 & 15) + 1;
    for (int st = 0; st < stages; ++st)
    {
        const uint32_t cenv = s.bp[0xC0 + 2 * st], aenv = s.bp[0xC1 + 2 * st];
        // Two stages share one order register, the odd one in the upper half: stage 5 reads 0x2A
        // shifted right by 12.
        const uint32_t order = s.bp[0x28 + st / 2] >> (st & 1 ? 12 : 0);
        // These registers also hold the swap tables in their low four bits, which is why the
        // selectors are read from bit 4 up. Stage 3 uses 0xF7 with its colour selector at bit 14
        // and its alpha selector at bit 19.
        const uint32_t ksel = s.bp[0xF6 + st / 2] >> (st & 1 ? 10 : 0);
        const uint32_t chan = order >> 7 & 7;
        Rgba ras = {{0, 0, 0, 0}};
        if (chan < 2)
            ras = FromColor(input.raster[chan]);
        else if (chan == 5 || chan == 6)
        {
            // The bump alpha's five bits, normalised by repeating their top three below them.
            const int bump = chan == 5 ? input.bumpAlpha[st] : input.bumpAlpha[st] | input.bumpAlpha[st] >> 5;
            // For channel 6 a bump of 0xF8 gains 0xF8 >> 5 = 7 and reaches 255; channel 5 leaves
            // it at 248.
            ras = {{bump, bump, bump, bump}};
        }
        ras = Swap(s, ras, aenv & 3);
        // A stage with its texture switched off sees white, not the zero left in the input's
        // texel.
        Rgba tex = order >> 6 & 1 ? FromColor(input.texel[st]) : Rgba{{255, 255, 255, 255}};
        tex = Swap(s, tex, aenv >> 2 & 3);
        const Rgba kc = KonstColor(s, ksel >> 4 & 31);
        const int ka = KonstAlpha(s, ksel >> 9 & 31);

        auto colorArg = [&](uint32_t sel, int ch) -> int
        {
            // Even selectors take a register's colour, odd ones its alpha for every channel: 5
            // reads the alpha of register 2.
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
        // All arguments are fetched before anything is written, so a stage may read and overwrite
        // the same register.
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
                // Operations 0-5 make one decision shared by the three channels, while 6 and 7
                // decide each channel by itself. Scale 1 with the subtract bit gives operation 3,
                // equality of green and red together.
                bool pass = op < 6 ? Compare(Composite(A, op), Composite(B, op), op)
                                   : Compare(uint32_t(Arg8(A.v[ch])), uint32_t(Arg8(B.v[ch])), op);
                // Input c is cut to eight bits, but d keeps its sign and full range.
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

        // Colour and alpha have separate destinations, and both are stored only after both results
        // are known.
        const uint32_t cdest = cenv >> 22 & 3, adest = aenv >> 22 & 3;
        for (int ch = 0; ch < 3; ++ch)
            reg[cdest][ch] = out[ch];
        reg[adest][3] = out[3];
    }
    auto clamp8 = [](int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); };
    return {clamp8(reg[0][0]), clamp8(reg[0][1]), clamp8(reg[0][2]), clamp8(reg[0][3])};
}

// Reads one texel of the map's first level by whole coordinates. When the sampler can't be formed
// it returns false and leaves the output untouched.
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
    GXHostIndirectMatrixOffset(GXHostIndirectStageOf(s, stage), 0.0f, 0.0f, indirectTexel, ds, dt);
}

// Indirect lookups come first, since the stages' coordinates depend on them; then each stage's
// texel is sampled, and the evaluator combines them all.
GXColor GXHostShadePixel(const GXHostState& s, const GXHostPixel& pixel)
{
    GXHostSampler samplers[8];
    bool readable[8];
    for (int m = 0; m < 8; ++m)
        readable[m] = GXHostSamplerOf(s, m, &samplers[m]);
    // Normalised coordinates become texel units: 0.25 across a 64-wide map is 16 before the scale.
    auto texelsOf = [&](int map, int coord, float scaleS, float scaleT, float* st)
    {
        const GXHostTexMap& m = s.texMaps[map];
        st[0] = pixel.coord[coord][0] * float(m.width) * scaleS;
        st[1] = pixel.coord[coord][1] * float(m.height) * scaleT;
    };
    auto sample = [&](int map, const float* st)
    {
        // A map whose sampler can't be formed reads as white.
        return readable[map] ? GXHostSampleTextureLod(samplers[map], st[0], st[1], 0.0f)
                             : GXColor{255, 255, 255, 255};
    };
    GXColor indirect[4] = {};
    const int indStages = int(s.bp[0x00] >> 16 & 7);
    // The count field can reach 7, so the second bound protects the four-entry array. Entries not
    // looked up stay zero.
    for (int i = 0; i < indStages && i < 4; ++i)
    {
        const GXHostIndirectLookup l = GXHostIndirectLookupOf(s, i);
        float st[2];
        texelsOf(l.map, l.coord, l.scaleS, l.scaleT, st);
        indirect[i] = sample(l.map, st);
    }
    GXHostTevInput input = {};
    input.raster[0] = pixel.raster[0];
    input.raster[1] = pixel.raster[1];
    // Carries each stage's final coordinates to the next, so the stages must be walked in order.
    float prev[2] = {0.0f, 0.0f};
    const int stages = int(s.bp[0x00] >> 10 & 15) + 1;
    for (int st = 0; st < stages; ++st)
    {
        const uint32_t order = s.bp[0x28 + st / 2] >> (st & 1 ? 12 : 0);
        const int map = int(order & 7), coord = int(order >> 3 & 7);
        const GXHostIndirectStage ind = GXHostIndirectStageOf(s, st);
        float regular[2], at[2];
        texelsOf(map, coord, 1.0f, 1.0f, regular);
        // Runs even for a stage without a texture, because its bump alpha and the carried
        // coordinates are still needed.
        input.bumpAlpha[st] =
            GXHostIndirectCoord(ind, regular[0], regular[1], indirect[ind.indStage], prev, at);
        prev[0] = at[0];
        prev[1] = at[1];
        if (order >> 6 & 1)
            input.texel[st] = sample(map, at);
    }
    return GXHostEvaluateTev(s, input);
}

// Colour and alpha choose their source separately: bit 0 of each control word picks the vertex
// colour, otherwise the material register, whose top byte is red. Thus a vertex's colour can go
// with the material's alpha.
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
