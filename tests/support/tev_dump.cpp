// The decoded TEV registers written out by name.
#include "support/tev_dump.h"

#include <cstdio>

namespace tevdump
{
namespace
{
// Indexed by the raw four-bit selector, so the order is the hardware's encoding. KONST must stay
// at 14, and at 6 in the alpha table, because Stages tests for those numbers when it decides
// whether a stage reads a konst.
const char* const kColorIn[16] = {"CPREV", "APREV", "C0",   "A0",   "C1",  "A1",   "C2",    "A2",
                                  "TEXC",  "TEXA",  "RASC", "RASA", "ONE", "HALF", "KONST", "ZERO"};
const char* const kAlphaIn[8] = {"APREV", "A0", "A1", "A2", "TEXA", "RASA", "KONST", "ZERO"};
const char* const kDest[4] = {"PREV", "REG0", "REG1", "REG2"};
const char* const kChannel[4] = {"r", "g", "b", "a"};

// Bits 16-23: bias, subtract, clamp, scale, output register.
std::string Op(uint32_t reg)
{
    // Colour and alpha registers share this layout, so one decoder serves both. A register with
    // only bit 19 set in this range gives " -> PREV" and no bracket, which keeps the plain clamped
    // add short.
    std::string s = std::string(" -> ") + kDest[(reg >> 22) & 3];
    const uint32_t bias = (reg >> 16) & 3;
    const bool sub = (reg >> 18) & 1;
    const bool clamp = (reg >> 19) & 1;
    const uint32_t scale = (reg >> 20) & 3;
    if (bias || sub || !clamp || scale)
    {
        char b[64];
        snprintf(b, sizeof(b), " [bias %u%s scale %u%s]", bias, sub ? " sub" : "", scale,
                 clamp ? "" : " noclamp");
        s += b;
    }
    return s;
}

uint32_t GenMode(const GXHostState& state)
{
    // Holds the texture generation count in bits 0-3 and the stage count, less one, in bits 10-13.
    return state.bp[0x00];
}
} // namespace

std::vector<std::string> Stages(const GXHostState& state)
{
    std::vector<std::string> out;
    // The field stores one less than the count: 0 means one stage and 15 means sixteen.
    const int n = int((GenMode(state) >> 10) & 15) + 1;
    for (int i = 0; i < n; ++i)
    {
        const uint32_t c = state.bp[0xC0 + 2 * i];
        const uint32_t a = state.bp[0xC1 + 2 * i];
        // Two stages share each order register, the odd one 12 bits up: stage 3 reads 0x29 shifted
        // by 12.
        const uint32_t order = state.bp[0x28 + i / 2] >> (i & 1 ? 12 : 0);
        // Also shared by two stages. The low four bits of these registers belong to the swap
        // tables, so the konst fields start at bit 4.
        const uint32_t ksel = state.bp[0xF6 + i / 2];
        const uint32_t kc = (ksel >> (i & 1 ? 14 : 4)) & 31;
        const uint32_t ka = (ksel >> (i & 1 ? 19 : 9)) & 31;
        char b[256];
        std::string s;
        snprintf(b, sizeof(b), "stage %d: ", i);
        s += b;
        if (order & 0x40)
        {
            snprintf(b, sizeof(b), "map %u coord %u", order & 7, (order >> 3) & 7);
            s += b;
        }
        else
        {
            s += "no texture";
        }
        // The alpha register's low four bits select swap tables, which is why its inputs start at
        // bit 4.
        const uint32_t rasSwap = a & 3;
        const uint32_t texSwap = (a >> 2) & 3;
        if (rasSwap || texSwap)
        {
            snprintf(b, sizeof(b), " swap %u/%u", rasSwap, texSwap);
            s += b;
        }
        // Inputs run from a in the highest bits to d in the lowest: 0xF8AF prints as C(ZERO, TEXC,
        // RASC, ZERO).
        snprintf(b, sizeof(b), " | C(%s, %s, %s, %s)", kColorIn[(c >> 12) & 15], kColorIn[(c >> 8) & 15],
                 kColorIn[(c >> 4) & 15], kColorIn[c & 15]);
        s += b + Op(c);
        snprintf(b, sizeof(b), " | A(%s, %s, %s, %s)", kAlphaIn[(a >> 13) & 7], kAlphaIn[(a >> 10) & 7],
                 kAlphaIn[(a >> 7) & 7], kAlphaIn[(a >> 4) & 7]);
        s += b + Op(a);
        // A konst selection is printed only when an input uses it, so a leftover selection that
        // has no effect cannot change the compared text.
        bool readsKColor = false;
        for (int shift = 0; shift < 16; shift += 4)
            readsKColor |= ((c >> shift) & 15) == 14;
        bool readsKAlpha = false;
        for (int shift = 4; shift < 16; shift += 3)
            readsKAlpha |= ((a >> shift) & 7) == 6;
        if (readsKColor)
        {
            snprintf(b, sizeof(b), " kc %u", kc);
            s += b;
        }
        if (readsKAlpha)
        {
            snprintf(b, sizeof(b), " ka %u", ka);
            s += b;
        }
        out.push_back(s);
    }
    return out;
}

std::vector<std::string> TexGens(const GXHostState& state)
{
    std::vector<std::string> out;
    const int n = int(GenMode(state) & 15);
    const uint32_t matIdxA = state.xf[0x18];
    const uint32_t matIdxB = state.xf[0x19];
    for (int i = 0; i < n; ++i)
    {
        const uint32_t gen = state.xf[0x40 + i];
        // Rows 5 to 12 are the texture coordinates, so row 7 prints as TEX2; a row without a name
        // keeps its number.
        const uint32_t row = (gen >> 7) & 31;
        char src[16];
        if (row == 0)
            snprintf(src, sizeof(src), "POS");
        else if (row >= 5 && row <= 12)
            snprintf(src, sizeof(src), "TEX%u", row - 5);
        else
            snprintf(src, sizeof(src), "row%u", row);
        // The first word's low six bits are not a texture matrix, so coordinate 0 starts at bit 6.
        // Coordinate 4 starts at bit 0 of the second word.
        const uint32_t mtx = i < 4 ? (matIdxA >> (6 * (i + 1))) & 63 : (matIdxB >> (6 * (i - 4))) & 63;
        // Reported only when both of the coordinate's registers, one per direction, have bit 16
        // set.
        const bool bias = (state.bp[0x30 + 2 * i] & 0x10000) && (state.bp[0x31 + 2 * i] & 0x10000);
        char b[64];
        snprintf(b, sizeof(b), "coord %d: %s mtx %u%s", i, src, mtx, bias ? " bias" : "");
        out.push_back(b);
    }
    return out;
}

std::vector<std::string> SwapTables(const GXHostState& state, int count)
{
    std::vector<std::string> out;
    for (int t = 0; t < count; ++t)
    {
        // A table spans two registers, red and green then blue and alpha. Low bits of 4 and 14
        // give the identity "r g b a".
        const uint32_t rg = state.bp[0xF6 + 2 * t];
        const uint32_t ba = state.bp[0xF7 + 2 * t];
        char b[32];
        snprintf(b, sizeof(b), "swap %d: %s %s %s %s", t, kChannel[rg & 3], kChannel[(rg >> 2) & 3],
                 kChannel[ba & 3], kChannel[(ba >> 2) & 3]);
        out.push_back(b);
    }
    return out;
}
std::vector<std::string> Channels(const GXHostState& state)
{
    std::vector<std::string> out;
    const uint32_t n = state.xf[0x09] & 3;
    // The two-bit count can read 3, but only two channels have registers here.
    for (uint32_t c = 0; c < n && c < 2; ++c)
    {
        const uint32_t ctrl = state.xf[0x0E + c];
        // The light mask is split: bits 2-5 are lights 0-3 and bits 11-14 are lights 4-7. Bits 2
        // and 11 together give 0x11.
        const uint32_t lights = (ctrl >> 2 & 0xF) | (ctrl >> 11 & 0xF) << 4;
        // Attenuation: bit 9 enables it, bit 10 selects spot over specular.
        const uint32_t attn = !(ctrl >> 9 & 1) ? 2 : (ctrl >> 10 & 1) ? 1 : 0;
        char b[128];
        // The register colours are printed even when the source is the vertex.
        snprintf(b, sizeof(b), "chan %u: %s lights 0x%02x diffuse %u attn %u mat %s %08x amb %s %08x", c,
                 ctrl >> 1 & 1 ? "lit" : "unlit", lights, ctrl >> 7 & 3, attn, ctrl & 1 ? "vtx" : "reg",
                 state.xf[0x0C + c], ctrl >> 6 & 1 ? "vtx" : "reg", state.xf[0x0A + c]);
        out.push_back(b);
    }
    return out;
}

std::vector<std::string> Lights(const GXHostState& state)
{
    std::vector<std::string> out;
    for (int i = 0; i < 8; ++i)
    {
        // The printed number is the hardware slot, so skipped slots leave gaps in the numbering.
        const GXHostLight& l = state.lights[i];
        if (!l.loaded)
            continue;
        char b[128];
        snprintf(b, sizeof(b), "light %d: %02x%02x%02x%02x pos (%g, %g, %g)", i, l.color.r, l.color.g,
                 l.color.b, l.color.a, double(l.pos[0]), double(l.pos[1]), double(l.pos[2]));
        out.push_back(b);
    }
    return out;
}

uint32_t FogType(const GXHostState& state)
{
    return state.bp[0xF1] >> 21 & 7;
}
} // namespace tevdump
