#include "host/gx/gx_xf.h"

#include <cstring>

namespace
{
constexpr uint32_t MTX_IDENTITY = 60; // the texture matrix index of the console library's identity

float MemFloat(const GXHostState& s, uint32_t word)
{
    float f;
    std::memcpy(&f, &s.xfMemory[word], sizeof f);
    return f;
}
} // namespace

void GXHostXfBeginDraw(const GXHostState& s, GXHostXfSetup* setup)
{
    setup->state = &s;
    setup->numColors = int(s.xf[0x09] & 3);
    setup->numTexGens = int(s.xf[0x3F] & 15);
    setup->numTexGens = setup->numTexGens > 8 ? 8 : setup->numTexGens;
    for (int n = 0; n < setup->numTexGens; ++n)
    {
        const uint32_t reg = s.xf[0x40 + n];
        const uint32_t row = reg >> 7 & 31, type = reg >> 4 & 7;
        GXHostXfGen& g = setup->gens[n];
        g = {};
        // Regular generations from the position or a vertex coordinate; others give 0.
        g.used = type == 0 && (row == 0 || (row >= 5 && row <= 12));
        g.fromPosition = row == 0;
        g.texCoord = uint8_t(row >= 5 ? row - 5 : 0);
    }
}

void GXHostXfVertex(const GXHostXfSetup& setup, const GXHostVertex& in, GXHostXfOut* out)
{
    const GXHostState& s = *setup.state;
    for (int c = 0; c < 2; ++c)
    {
        const GXColor rc = GXHostRasterColor(s, c, in.color);
        out->color[c][0] = rc.r;
        out->color[c][1] = rc.g;
        out->color[c][2] = rc.b;
        out->color[c][3] = rc.a;
    }
    // Coordinates the draw does not generate are zero, so that a stage reading one reads the same each time.
    std::memset(out->tex, 0, sizeof(out->tex));
    for (int n = 0; n < setup.numTexGens; ++n)
    {
        const GXHostXfGen& g = setup.gens[n];
        if (!g.used)
            continue;
        const float src[4] = {g.fromPosition ? in.pos[0] : in.tex[g.texCoord][0],
                              g.fromPosition ? in.pos[1] : in.tex[g.texCoord][1],
                              g.fromPosition ? in.pos[2] : 1.0f, 1.0f};
        const uint32_t m = in.texMtx[n] & 63;
        if (m == MTX_IDENTITY)
        {
            out->tex[n][0] = src[0];
            out->tex[n][1] = src[1];
        }
        else
            for (int r = 0; r < 2; ++r)
                out->tex[n][r] = MemFloat(s, m * 4 + 4 * r) * src[0] + MemFloat(s, m * 4 + 4 * r + 1) * src[1] +
                                 MemFloat(s, m * 4 + 4 * r + 2) * src[2] + MemFloat(s, m * 4 + 4 * r + 3) * src[3];
        out->tex[n][2] = 1.0f;
    }
}
