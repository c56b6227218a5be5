/*
 * Turns stamp requests into four vertices and six indices each in the frame's code mesh, then
 * queues them as an effects draw surface. Both generating functions derive scaled left and up
 * vectors and an atlas rectangle, and both end in the same corner writer. The single form takes
 * its axes from angles and passes through the build function; the array form rotates the view's
 * axes per quad and shares one reservation and one draw surface. If either reservation fails,
 * nothing is queued.
 */
#include "render/r_quadstamp.h"

#include "core/q_angles.h"
#include "render/r_drawsurf.h"

#include <cmath>

// Each half turn is replaced by a parabola in p, the fraction of a turn less one half. At x = 0, p
// is -0.5 and the sine is 0; at a quarter turn p is -0.25, giving -0.25 x (4 - 8) = 1. The cosine
// is the same curve read a quarter turn later.
void really_fast_sincos(float x, float& s, float& c)
{
    // The offset keeps the turn count positive for any angle above about -628,000 radians.
    const double a = x * 0.15915493866300567 + 100000.0;
    // The arithmetic stays in double because a float near 100,000 moves in steps of 1/128 of a
    // turn, too coarse for a smooth rotation.
    const double p = a - std::floor(a) - 0.5;
    s = (float)(p * (16.0 * std::fabs(p) - 8.0));
    const double a2 = a + 0.25;
    const double p2 = a2 - std::floor(a2) - 0.5;
    c = (float)(p2 * (16.0 * std::fabs(p2) - 8.0));
}

r_double_index_t PackTwoShorts(uint16_t first, uint16_t second)
{
    return r_double_index_t{{first, second}};
}

QuadStampFrame R_QuadStampFrame(const Material* material, int frame)
{
    // Frames run along a row first, then down. With 4 columns and 2 rows, frame 6 is column 2 of
    // row 1: s from 0.5 to 0.75, t from 0.5 to 1. Both counts must be nonzero, and the frame is
    // not range-checked here.
    const int columns = material->info.textureAtlasColumnCount;
    const float ds = 1.0f / (float)columns;
    const float dt = 1.0f / (float)material->info.textureAtlasRowCount;
    QuadStampFrame f;
    f.s0 = ds * (float)(frame % columns);
    f.s1 = f.s0 + ds;
    f.t0 = dt * (float)(frame / columns);
    f.t1 = f.t0 + dt;
    return f;
}

namespace
{
int FrameCount(const Material* material)
{
    return material->info.textureAtlasRowCount * material->info.textureAtlasColumnCount;
}

// The corners 0 to 3: centre + L + U, - L + U, - L - U, + L - U.
void WriteCorners(unsigned short base, const float* centre, const float* l, const float* u,
                  const unsigned char* rgba, const QuadStampFrame& f)
{
    const float sign[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    const float st[4][2] = {{f.s0, f.t0}, {f.s1, f.t0}, {f.s1, f.t1}, {f.s0, f.t1}};
    for (int v = 0; v < 4; ++v)
    {
        float xyz[3];
        for (int k = 0; k < 3; ++k)
            xyz[k] = centre[k] + sign[v][0] * l[k] + sign[v][1] * u[k];
        R_SetSpriteVertex(R_GetCodeMeshVerts((unsigned short)(base + v)), xyz, rgba, st[v][0], st[v][1]);
    }
}
} // namespace

void R_BuildQuadStampCodeMeshVerts(Material* material, const float (*)[3], const float* origin,
                                   const float* left, const float* up, const unsigned char* rgbaColor,
                                   float s0, float t0, float s1, float t1)
{
    // The left and up vectors must arrive already scaled to half the side, since the corners are
    // the centre plus or minus them. The axis argument is not read.
    unsigned short base;
    if (!R_ReserveCodeMeshVerts(4, &base))
        return;
    r_double_index_t* indices;
    if (!R_ReserveCodeMeshIndices(6, &indices))
        return;
    uint16_t* out = indices->value;
    // Two triangles share the diagonal from corner 1 to corner 3. Adding base turns the corner
    // numbers into indices of the whole code mesh.
    const uint16_t order[6] = {0, 1, 3, 3, 1, 2};
    for (int i = 0; i < 6; ++i)
        out[i] = (uint16_t)(base + order[i]);
    WriteCorners(base, origin, left, up, rgbaColor, QuadStampFrame{s0, t0, s1, t1});
    R_AddCodeMeshDrawSurf(material, indices, 6, 0, 0, "R_BuildQuadStampCodeMeshVerts",
                          DRAWSURF_STAGE_FX_EMISSIVE);
}

void R_GenerateQuadStampCodeMeshVerts(Material* material, const float* angles, const float* origin,
                                      float worldRadius, const unsigned char* rgbaColor, float frameFrac)
{
    float axis[3][3];
    AnglesToAxis(angles, axis);
    float l[3], u[3];
    for (int k = 0; k < 3; ++k)
    {
        l[k] = axis[1][k] * worldRadius;
        u[k] = axis[2][k] * worldRadius;
    }
    const int count = FrameCount(material);
    int frame = (int)std::floor(frameFrac * (float)count);
    // A fraction of 1 would give one frame too many: with 8 frames, 0.5 picks frame 4, and 1.0
    // gives 8, which is held at 7.
    if (frame > count - 1)
        frame = count - 1;
    const QuadStampFrame f = R_QuadStampFrame(material, frame);
    R_BuildQuadStampCodeMeshVerts(material, axis, origin, l, u, rgbaColor, f.s0, f.t0, f.s1, f.t1);
}

void R_GenerateQuadStampCodeMeshVertsArray(Material* material, renderQuad_t* quads, int numQuads,
                                           float (*viewAxis)[3])
{
    if (numQuads <= 0)
        return;
    // All quads are reserved together, so the request is drawn whole or not at all, and 4 x
    // numQuads vertices from base have to stay within 16-bit indices.
    unsigned short base;
    if (!R_ReserveCodeMeshVerts(4 * numQuads, &base))
        return;
    r_double_index_t* indices;
    if (!R_ReserveCodeMeshIndices(6 * numQuads, &indices))
        return;
    // Two indices to a store: the pairs (0, 1), (3, 3), (1, 2) of each quad, four vertices on per quad.
    r_double_index_t* pair = indices;
    for (int q = 0; q < numQuads; ++q)
    {
        const uint16_t b = (uint16_t)(base + 4 * q);
        *pair++ = PackTwoShorts(b, (uint16_t)(b + 1));
        *pair++ = PackTwoShorts((uint16_t)(b + 3), (uint16_t)(b + 3));
        *pair++ = PackTwoShorts((uint16_t)(b + 1), (uint16_t)(b + 2));
    }
    const float* l0 = viewAxis[1];
    const float* u0 = viewAxis[2];
    const int count = FrameCount(material);
    const unsigned char white[4] = {255, 255, 255, 255};
    for (int q = 0; q < numQuads; ++q)
    {
        const renderQuad_t& quad = quads[q];
        float s, c;
        really_fast_sincos(quad.rotation * 0.017453292f, s, c);
        // Scaling the sine and cosine by the radius does the rotation and sizing in one step. At
        // 45 degrees the approximation gives 0.75 for both, so the stamp's sides are about 6
        // percent longer there than at a quarter turn.
        s *= quad.radius;
        c *= quad.radius;
        float l[3], u[3];
        for (int k = 0; k < 3; ++k)
        {
            // Turns the view's axes within the screen plane: at 90 degrees left becomes the old
            // up, and up becomes the old left negated. The two stay perpendicular even with the
            // approximate sine and cosine.
            l[k] = l0[k] * c + u0[k] * s;
            u[k] = u0[k] * c - l0[k] * s;
        }
        // The upper end is held before the cast, so a life fraction of 1 shows the last frame.
        float frame = quad.lifeFrac * (float)count;
        if (frame > (float)(count - 1))
            frame = (float)(count - 1);
        WriteCorners((unsigned short)(base + 4 * q), quad.pos, l, u, white,
                     R_QuadStampFrame(material, (int)frame));
    }
    R_AddCodeMeshDrawSurf(material, indices, (unsigned int)(6 * numQuads), 0, 0,
                          "R_BuildQuadStampCodeMeshVertsArray", DRAWSURF_STAGE_FX_EMISSIVE);
}
