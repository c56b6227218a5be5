// The transform unit's colour channels and coordinate generations; the registers and the arithmetic are
// described in the header.
#include "host/gx/gx_xf.h"

#include <cmath>
#include <cstring>

namespace
{
// Matrix indices count rows of four words, so both identities are compared with the index a vertex
// or register gives, before it is turned into a word address.
constexpr uint32_t TEXMTX_IDENTITY = 60;  // the console library's identity texture matrix
constexpr uint32_t POSTMTX_IDENTITY = 61; // and its identity post-transform matrix
constexpr uint32_t NORMAL_MATRICES = 0x400;
constexpr uint32_t POST_MATRICES = 0x500;

// The vertex coordinate rows are consecutive, so a source row minus ROW_TEX0 is the index into the
// vertex's coordinates: row 7 is coordinate 2.
constexpr uint32_t ROW_POSITION = 0, ROW_NORMAL = 1, ROW_COLORS = 2, ROW_BINORMAL = 3, ROW_TANGENT = 4,
                   ROW_TEX0 = 5, ROW_TEX7 = 12;

// These are this unit's own codes, not register bits; Part derives them from control bits 9 and
// 10.
constexpr uint8_t ATTN_NONE = 0, ATTN_SPOT = 1, ATTN_SPEC = 2;
constexpr uint8_t DIFFUSE_SIGNED = 1, DIFFUSE_CLAMPED = 2;

// The memory holds raw words, so the bits are copied into a float rather than converted. The
// modulo wraps an address past the end, so a large matrix index still reads inside the array.
float MemFloat(const GXHostState& s, uint32_t word)
{
    float f;
    std::memcpy(&f, &s.xfMemory[word % GX_HOST_XF_MEMORY_WORDS], sizeof f);
    return f;
}

float Dot3(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The matrix row at word `base` times v: four words against (v0, v1, v2, v3), or three against (v0, v1, v2).
float Row4(const GXHostState& s, uint32_t base, const float* v)
{
    return MemFloat(s, base) * v[0] + MemFloat(s, base + 1) * v[1] + MemFloat(s, base + 2) * v[2] +
           MemFloat(s, base + 3) * v[3];
}

float Row3(const GXHostState& s, uint32_t base, const float* v)
{
    return MemFloat(s, base) * v[0] + MemFloat(s, base + 1) * v[1] + MemFloat(s, base + 2) * v[2];
}

// Position matrix 33 shares the normal matrix of 1, at 0x403, because five bits of the index
// count. `in` and `out` must not overlap: a row's result is stored while later rows still read the
// input.
void NormalMatrix(const GXHostState& s, uint32_t posMtx, const float* in, float* out)
{
    const uint32_t base = NORMAL_MATRICES + 3 * (posMtx & 31);
    for (int r = 0; r < 3; ++r)
        out[r] = Row3(s, base + 3 * uint32_t(r), in);
}

void Unpack(uint32_t word, float* rgba)
{
    // The shift binds tighter than the mask: 0x80FF0040 unpacks to 128, 255, 0, 64.
    rgba[0] = float(word >> 24 & 255);
    rgba[1] = float(word >> 16 & 255);
    rgba[2] = float(word >> 8 & 255);
    rgba[3] = float(word & 255);
}

GXHostXfChannelPart Part(uint32_t control, uint32_t material, uint32_t ambient)
{
    // Zeroing matters here: numLights starts at 0 and serves as the append position for the light
    // list below.
    GXHostXfChannelPart p = {};
    p.materialFromVertex = control & 1;
    p.lit = control >> 1 & 1;
    p.ambientFromVertex = control >> 6 & 1;
    p.diffuse = uint8_t(control >> 7 & 3);
    // With bit 9 clear the part has no attenuation, whatever bit 10 says.
    p.attn = !(control >> 9 & 1) ? ATTN_NONE : control >> 10 & 1 ? ATTN_SPOT : ATTN_SPEC;
    // Joins the two four-bit fields into one mask with light i at bit i. Control 0x0806 has bits
    // 1, 2 and 11 set: the part is lit, the mask is 0x11 and the list becomes lights 0 and 4.
    const uint32_t mask = (control >> 2 & 15) | (control >> 11 & 15) << 4;
    for (uint8_t i = 0; i < 8; ++i)
        if (mask >> i & 1)
            p.lights[p.numLights++] = i;
    Unpack(material, p.material);
    Unpack(ambient, p.ambient);
    return p;
}

// The vertex in view space, for lighting and embossing.
struct Eye
{
    float pos[3];
    float nrm[3];
    float binormal[3];
    float tangent[3];
};

// The unit vector from the vertex towards the light and the distance to it.
void TowardsLight(const GXHostLight& light, const Eye& eye, float* l, float* d)
{
    const float v[3] = {light.pos[0] - eye.pos[0], light.pos[1] - eye.pos[1], light.pos[2] - eye.pos[2]};
    *d = std::sqrt(Dot3(v, v));
    // A vertex exactly at the light gets a zero vector instead of a division by zero, so its N·l
    // is 0.
    for (int i = 0; i < 3; ++i)
        l[i] = *d > 0.0f ? v[i] / *d : 0.0f;
}

// How much of light `light` reaches the vertex, before its colour: diffuse × attenuation.
float LightShare(const GXHostXfChannelPart& p, const GXHostLight& light, const Eye& eye)
{
    float l[3], d;
    TowardsLight(light, eye, l, &d);
    // The specular branch needs this as well as the diffuse one, so it is computed whatever the
    // diffuse function.
    const float nl = Dot3(eye.nrm, l);
    float diffuse = 1.0f;
    if (p.diffuse == DIFFUSE_SIGNED)
        diffuse = nl;
    else if (p.diffuse == DIFFUSE_CLAMPED)
        diffuse = nl > 0.0f ? nl : 0.0f;
    // Neither polynomial is evaluated here, so the light's coefficients have no effect. A signed
    // diffuse can return a negative share, which takes light away in Shade.
    if (p.attn == ATTN_NONE)
        return diffuse;
    float c, dist;
    if (p.attn == ATTN_SPOT)
    {
        c = -Dot3(l, light.dir);
        dist = d;
    }
    else
    {
        const float nh = Dot3(eye.nrm, light.dir);
        c = nl > 0.0f && nh > 0.0f ? nh : 0.0f;
        dist = c;
    }
    const float angle = light.a[0] + light.a[1] * c + light.a[2] * (c * c);
    const float fall = light.k[0] + light.k[1] * dist + light.k[2] * (dist * dist);
    // Written as a negated comparison so that a NaN denominator also gives no light; `fall <=
    // 0.0f` would let it through.
    if (!(fall > 0.0f))
        return 0.0f;
    // The angle term is clamped on its own, before the diffuse factor, so a negative signed
    // diffuse survives. With a = (0, 1, 0), c = 0.5, k = (1, 0.5, 0), d = 2 and diffuse 1, the
    // share is 0.5 / 2 = 0.25.
    return diffuse * ((angle > 0.0f ? angle : 0.0f) / fall);
}

// Components [first, first + count) of one part's colour.
void Shade(const GXHostXfSetup& setup, const GXHostXfChannelPart& p, const GXColor& vertex, const Eye* eye,
           int first, int count, float* out)
{
    const float vtx[4] = {float(vertex.r), float(vertex.g), float(vertex.b), float(vertex.a)};
    const float* material = p.materialFromVertex ? vtx : p.material;
    // A null eye is how the caller asks for the unlit colour. The material comes from bytes, so it
    // needs no rounding or clamping.
    if (!eye)
    {
        for (int i = first; i < first + count; ++i)
            out[i] = material[i];
        return;
    }
    // Just the components from `first` on, `count` of them, are set, and the loops below stay
    // within that range.
    float sum[4];
    const float* ambient = p.ambientFromVertex ? vtx : p.ambient;
    for (int i = first; i < first + count; ++i)
        sum[i] = ambient[i];
    // The sum is left unclamped between lights, so a negative share can offset an earlier light
    // that took it above 255.
    for (int n = 0; n < p.numLights; ++n)
    {
        const GXHostLight& light = setup.state->lights[p.lights[n]];
        const float share = LightShare(p, light, *eye);
        const float color[4] = {float(light.color.r), float(light.color.g), float(light.color.b),
                                float(light.color.a)};
        for (int i = first; i < first + count; ++i)
            sum[i] = sum[i] + color[i] * share;
    }
    for (int i = first; i < first + count; ++i)
    {
        // A NaN sum fails the first comparison and becomes 0.
        const float lit = sum[i] > 0.0f ? (sum[i] < 255.0f ? sum[i] : 255.0f) : 0.0f;
        // Material 200 under light 128 gives 25600 / 255 = 100.39, which rounds to 100.
        out[i] = std::floor(material[i] * lit / 255.0f + 0.5f);
    }
}

GXHostXfGen Generation(const GXHostState& s, int n)
{
    const uint32_t reg = s.xf[0x40 + n], dual = s.xf[0x50 + n];
    // The value 0x280 gives kind 0 and row 5: a matrix generation from vertex coordinate 0.
    const uint32_t kind = reg >> 4 & 7, row = reg >> 7 & 31;
    // The zeroed kind is GX_HOST_XF_GEN_NONE, so a case that breaks without setting it, or an
    // unknown kind, yields no coordinate.
    GXHostXfGen g = {};
    g.projective = reg >> 1 & 1;
    g.threeInputs = reg >> 2 & 1;
    g.source = uint8_t(row);
    switch (kind)
    {
    case 0:
        // The row field can reach 31. This test keeps MatrixGeneration's coordinate index within 0
        // to 7, and rejects colours, which have no input there.
        if (row <= ROW_TEX7 && row != ROW_COLORS)
            g.kind = GX_HOST_XF_GEN_MATRIX;
        break;
    case 1:
        // An emboss offsets a generation made before it.
        g.source = uint8_t(reg >> 12 & 7);
        g.light = uint8_t(reg >> 15 & 7);
        // Generation 0 therefore cannot be an emboss, and GXHostXfVertex finds the source's
        // coordinate already written.
        if (g.source < n)
            g.kind = GX_HOST_XF_GEN_EMBOSS;
        break;
    case 2:
        g.kind = GX_HOST_XF_GEN_COLOR0;
        break;
    case 3:
        g.kind = GX_HOST_XF_GEN_COLOR1;
        break;
    default:
        break;
    }
    // Emboss and colour generations skip the post-transform even when it is on.
    if (g.kind == GX_HOST_XF_GEN_MATRIX && (s.xf[0x12] & 1))
    {
        g.post = true;
        g.normalize = dual >> 8 & 1;
        g.postMtx = uint8_t(dual & 63);
    }
    return g;
}

void MatrixGeneration(const GXHostXfSetup& setup, const GXHostXfGen& g, const GXHostVertex& in, int n,
                      float* out)
{
    const GXHostState& s = *setup.state;
    const float* v;
    switch (g.source)
    {
    case ROW_POSITION:
        v = in.pos;
        break;
    case ROW_NORMAL:
        v = in.nrm;
        break;
    case ROW_BINORMAL:
        v = in.binormal;
        break;
    case ROW_TANGENT:
        v = in.tangent;
        break;
    default:
        v = nullptr;
        break;
    }
    float src[4];
    if (v)
    {
        src[0] = v[0];
        src[1] = v[1];
        src[2] = g.threeInputs ? v[2] : 1.0f;
    }
    else
    {
        // A vertex coordinate has no third component.
        src[0] = in.tex[g.source - ROW_TEX0][0];
        src[1] = in.tex[g.source - ROW_TEX0][1];
        src[2] = 1.0f;
    }
    src[3] = 1.0f;
    // The index counts rows of four words: 30 puts the matrix's rows at words 120, 124 and 128.
    const uint32_t m = in.texMtx[n] & 63;
    if (m == TEXMTX_IDENTITY)
    {
        out[0] = src[0];
        out[1] = src[1];
        out[2] = g.projective ? src[2] : 1.0f;
    }
    else
    {
        out[0] = Row4(s, m * 4, src);
        out[1] = Row4(s, m * 4 + 4, src);
        out[2] = g.projective ? Row4(s, m * 4 + 8, src) : 1.0f;
    }
    if (!g.post)
        return;
    if (g.normalize)
    {
        // All three components count towards the length, including the 1 that a 2×4 matrix leaves
        // in q. A zero vector stays as it is.
        const float len = std::sqrt(Dot3(out, out));
        if (len > 0.0f)
            for (int i = 0; i < 3; ++i)
                out[i] = out[i] / len;
    }
    // Tested after the normalisation, which still applies with the identity matrix.
    if (g.postMtx == POSTMTX_IDENTITY)
        return;
    // Works from a copy because the loop overwrites `out` while later rows still need the old s, t
    // and q.
    const float st[4] = {out[0], out[1], out[2], 1.0f};
    const uint32_t base = POST_MATRICES + uint32_t(g.postMtx) * 4;
    for (int r = 0; r < 3; ++r)
        out[r] = Row4(s, base + 4 * uint32_t(r), st);
}
} // namespace

void GXHostXfBeginDraw(const GXHostState& s, GXHostXfSetup* setup)
{
    setup->state = &s;
    setup->numColors = int(s.xf[0x09] & 3);
    setup->numTexGens = int(s.xf[0x3F] & 15);
    // The field can hold up to 15, but the set-up and the output have room for eight.
    setup->numTexGens = setup->numTexGens > 8 ? 8 : setup->numTexGens;
    setup->needsEye = false;
    setup->needsBasis = false;
    setup->unperformedRegister = 0;
    // Keeps the first register reported, so the order of the checks below decides which one is
    // logged.
    auto unperformed = [&](uint32_t reg)
    {
        if (!setup->unperformedRegister)
            setup->unperformedRegister = GX_HOST_XF_FIRST_REGISTER + reg;
    };
    for (int c = 0; c < 2; ++c)
    {
        // A channel's colour and alpha parts share its material and ambient registers and differ
        // in their control.
        setup->color[c] = Part(s.xf[0x0E + c], s.xf[0x0C + c], s.xf[0x0A + c]);
        setup->alpha[c] = Part(s.xf[0x10 + c], s.xf[0x0C + c], s.xf[0x0A + c]);
    }
    // The controls in address order: colour 0, colour 1, alpha 0, alpha 1.
    const GXHostXfChannelPart* parts[4] = {&setup->color[0], &setup->color[1], &setup->alpha[0],
                                           &setup->alpha[1]};
    // k % 2 is the channel: with one channel in the draw, k = 0 and k = 2 are checked, its colour
    // at 0x0E and its alpha at 0x10.
    for (int k = 0; k < 4; ++k)
        if (k % 2 < setup->numColors && parts[k]->lit)
        {
            setup->needsEye = true;
            if (parts[k]->diffuse == 3)
                unperformed(uint32_t(0x0E + k));
        }
    for (int n = 0; n < 8; ++n)
    {
        GXHostXfGen& g = setup->gens[n];
        // Generations past the count are reset too, so a reused set-up keeps nothing from an
        // earlier draw.
        g = n < setup->numTexGens ? Generation(s, n) : GXHostXfGen{};
        if (g.kind == GX_HOST_XF_GEN_EMBOSS)
            setup->needsEye = setup->needsBasis = true;
        if (n < setup->numTexGens && g.kind == GX_HOST_XF_GEN_NONE)
            unperformed(uint32_t(0x40 + n));
    }
}

void GXHostXfVertex(const GXHostXfSetup& setup, const GXHostVertex& in, GXHostXfOut* out)
{
    const GXHostState& s = *setup.state;
    Eye eye = {};
    if (setup.needsEye)
    {
        // The position matrix index keeps six bits here, while NormalMatrix takes five of the same
        // index.
        const uint32_t base = uint32_t(in.posMtx & 63) * 4;
        const float p[4] = {in.pos[0], in.pos[1], in.pos[2], 1.0f};
        for (int r = 0; r < 3; ++r)
            eye.pos[r] = Row4(s, base + 4 * uint32_t(r), p);
        NormalMatrix(s, in.posMtx, in.nrm, eye.nrm);
        if (setup.needsBasis)
        {
            NormalMatrix(s, in.posMtx, in.binormal, eye.binormal);
            NormalMatrix(s, in.posMtx, in.tangent, eye.tangent);
        }
    }
    for (int c = 0; c < 2; ++c)
    {
        // Channels past the draw's count are not lit: nothing reads their colour but as the unlit one.
        const bool counted = c < setup.numColors;
        const GXHostXfChannelPart& rgb = setup.color[c];
        const GXHostXfChannelPart& alpha = setup.alpha[c];
        // The two calls fill one output colour between them: components 0 to 2 here, component 3
        // from the alpha part, each lit or unlit independently.
        Shade(setup, rgb, in.color[c], counted && rgb.lit ? &eye : nullptr, 0, 3, out->color[c]);
        Shade(setup, alpha, in.color[c], counted && alpha.lit ? &eye : nullptr, 3, 1, out->color[c]);
    }
    // Coordinates the draw does not generate are zero, so that a stage reading one reads the same each time.
    std::memset(out->tex, 0, sizeof(out->tex));
    // Must run upwards and after the colours: an emboss reads an earlier generation's result, and
    // a colour generation reads the finished channel.
    for (int n = 0; n < setup.numTexGens; ++n)
    {
        const GXHostXfGen& g = setup.gens[n];
        float* t = out->tex[n];
        switch (g.kind)
        {
        case GX_HOST_XF_GEN_MATRIX:
            MatrixGeneration(setup, g, in, n, t);
            break;
        case GX_HOST_XF_GEN_EMBOSS:
        {
            float l[3], d;
            TowardsLight(s.lights[g.light], eye, l, &d);
            const float* from = out->tex[g.source];
            t[0] = from[0] + Dot3(l, eye.tangent);
            t[1] = from[1] + Dot3(l, eye.binormal);
            t[2] = from[2];
            break;
        }
        case GX_HOST_XF_GEN_COLOR0:
        case GX_HOST_XF_GEN_COLOR1:
        {
            // Relies on the two colour kinds being adjacent in the enum, so the difference is the
            // channel number.
            const float* color = out->color[g.kind - GX_HOST_XF_GEN_COLOR0];
            t[0] = color[0] / 255.0f;
            t[1] = color[1] / 255.0f;
            t[2] = 1.0f;
            break;
        }
        default:
            break;
        }
    }
}
