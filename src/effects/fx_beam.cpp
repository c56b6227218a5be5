// Beams: the frame's list of textured ribbons that turn their flat side to the viewer, and their code-mesh
// geometry, with the clip-space helpers that find each ribbon's width direction on screen.
#include "effects/fx_draw.h"

#include "cgame/cg_local.h"
#include "core/q_math.h"
#include "effects/fx_worker.h"
#include "render/r_codemesh.h"
#include "render/r_material.h"
#include "render/r_pose.h"

#include <cmath>
#include <cstdint>

namespace
{
FxBeamInfo g_beamInfo;

// Flag bits of FxBeam::flags.
constexpr int FX_BEAM_TEX_S_ALONG = 1;
constexpr int FX_BEAM_TEX_T_ALONG = 2;
constexpr int FX_BEAM_FLARE = 4;
constexpr int FX_BEAM_DIR_FROM_SEGMENTS = 8;

// Vertex numbers are 16 bits, so a ribbon of more segments could not be indexed even if the mesh had room.
constexpr int FX_BEAM_MAX_SEGMENTS = (65536 - 4) / 2;

// The spiral's eight directions in the plane of the ribbon's two axes, one per segment.
float g_wiggle[8][2];
bool g_wiggleReady;

void FX_Beam_InitWiggle()
{
    // 0.71 rather than the exact diagonal: the corkscrew is drawn with this spacing everywhere.
    static const float table[8][2] = {{0.0f, 1.0f},  {0.71f, 0.71f},   {1.0f, 0.0f},  {0.71f, -0.71f},
                                      {0.0f, -1.0f}, {-0.71f, -0.71f}, {-1.0f, 0.0f}, {-0.71f, 0.71f}};
    for (int i = 0; i < 8; ++i)
    {
        g_wiggle[i][0] = table[i][0];
        g_wiggle[i][1] = table[i][1];
    }
    g_wiggleReady = true;
}

float Dot3(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void Cross3(const float* a, const float* b, float* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// Unit length by the exact reciprocal root; a zero vector stays zero.
void Normalize3(const float* in, float* out)
{
    const float lenSq = Dot3(in, in);
    const float inv = lenSq > 0.0f ? 1.0f / std::sqrt(lenSq) : 0.0f;
    for (int k = 0; k < 3; ++k)
        out[k] = in[k] * inv;
}

// The texture rectangle of the material's atlas frame at animFrac; the whole texture without an atlas.
struct AtlasRect
{
    float sMin, tMin, sLen, tLen;
};

AtlasRect FX_Beam_AtlasRect(Material* material, float animFrac)
{
    MaterialInfo info{};
    Material_GetInfo(material, &info);
    const int rows = info.textureAtlasRowCount;
    const int columns = info.textureAtlasColumnCount;
    // A count of 0 would divide by zero below; such a material has no atlas to pick from.
    if ((columns <= 1 && rows <= 1) || columns == 0 || rows == 0)
        return {0.0f, 0.0f, 1.0f, 1.0f};
    // The caller's fraction runs from 0 to 1; one outside any int's reach (or not a number) takes the
    // first frame rather than an undefined conversion.
    const float frameAt = std::floor(animFrac * (float)rows * (float)columns);
    const int frame = frameAt >= -1073741824.0f && frameAt <= 1073741824.0f ? (int)frameAt : 0;
    AtlasRect r;
    r.sLen = 1.0f / (float)columns;
    r.sMin = r.sLen * (float)(frame % columns);
    r.tLen = 1.0f / (float)rows;
    r.tMin = r.tLen * (float)(frame / columns);
    return r;
}

uint8_t FX_Beam_LerpByte(uint8_t from, uint8_t to, float t)
{
    int v = (int)((float)from + t * (float)((int)to - (int)from));
    v = v < 0 ? 0 : v > 255 ? 255 : v;
    return (uint8_t)v;
}

void FX_Beam_SetVertex(unsigned short base, int k, const float* xyz, const uint8_t* rgba, float s, float t)
{
    R_SetSpriteVertex(R_GetCodeMeshVerts((unsigned short)(base + k)), xyz, rgba, s, t);
}

// The ribbon's four-lane shader arguments: the plane across the beam at its begin point, and that point.
void FX_Beam_WriteArgs(unsigned int argOffset, const float* begin, const float* dir)
{
    float* plane = R_GetCodeMeshArgs(argOffset);
    plane[0] = dir[0];
    plane[1] = dir[1];
    plane[2] = dir[2];
    plane[3] = -Dot3(begin, dir);
    float* origin = R_GetCodeMeshArgs(argOffset + 1);
    origin[0] = begin[0];
    origin[1] = begin[1];
    origin[2] = begin[2];
    origin[3] = 1.0f;
}

// The camera-facing diamond at the begin point; false when the mesh is full, which ends the frame's beams.
bool FX_Beam_GenerateFlare(const FxBeam* beam, const float* p, const float* f, unsigned int ribbonArgOffset)
{
    // Only one quad has vertices to show; further ones would index nothing written.
    if (beam->perpSegmentCount < 1)
        return true;
    constexpr int quads = 1;
    r_double_index_t* indices;
    unsigned short base;
    unsigned int argOffset;
    if (!R_ReserveCodeMeshIndices(6 * quads, &indices) || !R_ReserveCodeMeshVerts(4 * quads, &base) ||
        !R_ReserveCodeMeshArgs(2, &argOffset))
        return false;
    uint16_t* out = reinterpret_cast<uint16_t*>(indices);
    const uint16_t order[6] = {0, 2, 1, 0, 1, 3};
    for (int i = 0; i < 6; ++i)
        out[i] = (uint16_t)(base + order[i]);

    // The flare's shader reads the same plane and point as its ribbon's, so its slots never hold stale data.
    const float* ribbonPlane = R_GetCodeMeshArgs(ribbonArgOffset);
    const float* ribbonOrigin = R_GetCodeMeshArgs(ribbonArgOffset + 1);
    float* plane = R_GetCodeMeshArgs(argOffset);
    float* origin = R_GetCodeMeshArgs(argOffset + 1);
    for (int k = 0; k < 4; ++k)
    {
        plane[k] = ribbonPlane[k];
        origin[k] = ribbonOrigin[k];
    }

    const AtlasRect a = FX_Beam_AtlasRect(beam->material2, beam->animFrac);
    const float r = beam->beginRadius;
    const uint8_t* rgba = beam->beginColor.array;
    float xyz[4][3];
    for (int k = 0; k < 3; ++k)
    {
        xyz[0][k] = beam->begin[k] - r * p[k];
        xyz[1][k] = beam->begin[k] + r * p[k];
        xyz[2][k] = beam->begin[k] - r * f[k];
        xyz[3][k] = beam->begin[k] + r * f[k];
    }
    FX_Beam_SetVertex(base, 0, xyz[0], rgba, a.sMin, a.tMin);
    FX_Beam_SetVertex(base, 1, xyz[1], rgba, a.sMin + a.sLen, a.tMin + a.tLen);
    FX_Beam_SetVertex(base, 2, xyz[2], rgba, a.sMin, a.tMin + a.tLen);
    FX_Beam_SetVertex(base, 3, xyz[3], rgba, a.sMin + a.sLen, a.tMin);
    R_AddCodeMeshDrawSurf(beam->material2, indices, 6 * quads, argOffset, 2, "Beam", FX_REGION_EMISSIVE);
    return true;
}

// One beam; false when the mesh is full, which ends the frame's beams.
bool FX_Beam_Generate(const FxBeam* beam, const float (*clip)[4], const float (*inverseClip)[4],
                      const float* viewDir)
{
    const int n = beam->segmentCount;
    // No segment has no fraction along the beam to place its one pair by.
    if (n <= 0)
        return true;
    if (n > FX_BEAM_MAX_SEGMENTS)
        return false;

    r_double_index_t* indices;
    unsigned short base;
    unsigned int argOffset;
    if (!R_ReserveCodeMeshIndices(6 * n + 6, &indices) || !R_ReserveCodeMeshVerts(2 * n + 4, &base) ||
        !R_ReserveCodeMeshArgs(2, &argOffset))
        return false;

    const float(*segmentVerts)[3] = static_cast<const float(*)[3]>(beam->segmentVerts);
    float f[3];
    // The screen direction follows the first third of a polyline; a beam without points has only its ends.
    const bool fromSegments = (beam->flags & FX_BEAM_DIR_FROM_SEGMENTS) && segmentVerts;
    const float* dirBegin = fromSegments ? segmentVerts[0] : beam->begin;
    const float* dirEnd = fromSegments ? segmentVerts[n / 3] : beam->end;
    if (!FX_GenerateBeam_GetFlatDelta(clip, inverseClip, dirBegin, dirEnd, f))
        return true;

    uint16_t* out = reinterpret_cast<uint16_t*>(indices);
    int idx = 0;
    const auto tri = [&](int a, int b, int c)
    {
        out[idx++] = (uint16_t)(base + a);
        out[idx++] = (uint16_t)(base + b);
        out[idx++] = (uint16_t)(base + c);
    };
    tri(0, 2, 1);
    for (int k = 0; k < n; ++k)
    {
        tri(2 * k + 2, 2 * k + 4, 2 * k + 1);
        tri(2 * k + 1, 2 * k + 4, 2 * k + 3);
    }
    tri(2 * n + 1, 2 * n + 2, 2 * n + 3);

    const AtlasRect a = FX_Beam_AtlasRect(beam->material, beam->animFrac);
    float cross[3], p[3], delta[3], dir[3];
    Cross3(f, viewDir, cross);
    Normalize3(cross, p);
    for (int k = 0; k < 3; ++k)
        delta[k] = beam->end[k] - beam->begin[k];
    Normalize3(delta, dir);
    FX_Beam_WriteArgs(argOffset, beam->begin, dir);

    const int flags = beam->flags;
    const bool sAlong = (flags & FX_BEAM_TEX_S_ALONG) != 0;
    const bool tAlong = !sAlong && (flags & FX_BEAM_TEX_T_ALONG) != 0;
    if (sAlong)
        FX_Beam_SetVertex(base, 0, beam->begin, beam->beginColor.array, a.sMin, a.tMin + a.tLen * 0.5f);
    else if (tAlong)
        FX_Beam_SetVertex(base, 0, beam->begin, beam->beginColor.array, a.sMin + a.sLen * 0.5f,
                          a.tMin + a.tLen);
    else
        FX_Beam_SetVertex(base, 0, beam->begin, beam->beginColor.array, 0.0f, 0.0f);

    for (int i = 0; i <= n; ++i)
    {
        const float t = (float)i / (float)n;
        uint8_t rgba[4];
        for (int c = 0; c < 4; ++c)
            rgba[c] = FX_Beam_LerpByte(beam->beginColor.array[c], beam->endColor.array[c], t);
        const float r = beam->beginRadius + t * (beam->endRadius - beam->beginRadius);
        const float wx = g_wiggle[i & 7][0] * beam->wiggleDist;
        const float wy = g_wiggle[i & 7][1] * beam->wiggleDist;
        float point[3], sideA[3], sideB[3];
        for (int k = 0; k < 3; ++k)
        {
            const float axisPoint = segmentVerts ? segmentVerts[i][k] : beam->begin[k] + t * delta[k];
            point[k] = axisPoint + wx * p[k] + wy * f[k];
            sideA[k] = point[k] - r * p[k];
            sideB[k] = point[k] + r * p[k];
        }
        if (sAlong)
        {
            const float s = a.sMin + a.sLen * t;
            FX_Beam_SetVertex(base, 2 * i + 1, sideA, rgba, s, a.tMin);
            FX_Beam_SetVertex(base, 2 * i + 2, sideB, rgba, s, a.tMin + a.tLen);
        }
        else if (tAlong)
        {
            const float tc = a.tMin + a.tLen * (1.0f - t);
            FX_Beam_SetVertex(base, 2 * i + 1, sideA, rgba, a.sMin, tc);
            FX_Beam_SetVertex(base, 2 * i + 2, sideB, rgba, a.sMin + a.sLen, tc);
        }
        else
        {
            FX_Beam_SetVertex(base, 2 * i + 1, sideA, rgba, 0.0f, 1.0f);
            FX_Beam_SetVertex(base, 2 * i + 2, sideB, rgba, 1.0f, 0.0f);
        }
    }

    const int endCap = 2 * n + 3;
    if (sAlong)
        FX_Beam_SetVertex(base, endCap, beam->end, beam->endColor.array, a.sMin + a.sLen,
                          a.tMin + a.tLen * 0.5f);
    else if (tAlong)
        FX_Beam_SetVertex(base, endCap, beam->end, beam->endColor.array, a.sMin + a.sLen * 0.5f, a.tMin);
    else
        FX_Beam_SetVertex(base, endCap, beam->end, beam->endColor.array, 1.0f, 1.0f);

    R_AddCodeMeshDrawSurf(beam->material, indices, (unsigned int)(6 * n + 6), argOffset, 2, "Beam",
                          FX_REGION_EMISSIVE);

    if (flags & FX_BEAM_FLARE)
        return FX_Beam_GenerateFlare(beam, p, f, argOffset);
    return true;
}
} // namespace

void FX_Beam_Begin()
{
    g_beamInfo.beamCount = 0;
}

void FX_Beam_Add(const FxBeam* beam)
{
    if (g_beamInfo.beamCount >= FX_BEAM_LIMIT)
        return;
    g_beamInfo.beams[g_beamInfo.beamCount++] = *beam;
}

FxBeamInfo* FX_Beam_GetInfo()
{
    return &g_beamInfo;
}

void Float4x4ForViewer(float (*matrix)[4], const float* origin, const float (*axis)[3])
{
    MatrixForViewer(matrix, origin, axis);
}

void Float4x4InfinitePerspectiveMatrix(float (*matrix)[4], float tanHalfFovX, float tanHalfFovY, float zNear)
{
    InfinitePerspectiveMatrix(matrix, tanHalfFovX, tanHalfFovY, zNear);
}

void CreateClipMatrix(float (*matrix)[4], const float* origin, const float (*axis)[3])
{
    const refdef_s& refdef = cgArray[R_GetLocalClientNum()].refdef;
    float view[4][4];
    float projection[4][4];
    Float4x4ForViewer(view, origin, axis);
    Float4x4InfinitePerspectiveMatrix(projection, refdef.tanHalfFovX, refdef.tanHalfFovY, 1.0f);
    MatrixMultiply44(view, projection, matrix);
}

bool Vec4HomogenousClipBothZ(float* p0, float* p1)
{
    // The near plane z >= 0, then the far one w - z >= 0.
    for (int plane = 0; plane < 2; ++plane)
    {
        const float d0 = plane == 0 ? p0[2] : p0[3] - p0[2];
        const float d1 = plane == 0 ? p1[2] : p1[3] - p1[2];
        if (d0 < 0.0f && d1 < 0.0f)
            return false;
        if (d0 >= 0.0f && d1 >= 0.0f)
            continue;
        const float frac = d0 / (d0 - d1);
        float* outside = d0 < 0.0f ? p0 : p1;
        float crossing[4];
        for (int k = 0; k < 4; ++k)
            crossing[k] = p0[k] + frac * (p1[k] - p0[k]);
        for (int k = 0; k < 4; ++k)
            outside[k] = crossing[k];
    }
    return true;
}

bool FX_GenerateBeam_GetFlatDelta(const float (*clipMatrix)[4], const float (*inverseClipMatrix)[4],
                                  const float* begin, const float* end, float* out)
{
    const float b[4] = {begin[0], begin[1], begin[2], 1.0f};
    const float e[4] = {end[0], end[1], end[2], 1.0f};
    float p0[4], p1[4];
    MatrixTransformVector44(b, clipMatrix, p0);
    MatrixTransformVector44(e, clipMatrix, p1);
    if (!Vec4HomogenousClipBothZ(p0, p1))
        return false;
    const float screen[4] = {p1[0] / p1[3] - p0[0] / p0[3], p1[1] / p1[3] - p0[1] / p0[3], 0.0f, 0.0f};
    float world[4];
    MatrixTransformVector44(screen, inverseClipMatrix, world);
    const float lenSq = Dot3(world, world);
    // Seen end-on, the two ends project onto the same spot and the ribbon has no width direction.
    if ((double)lenSq < 2e-6)
        return false;
    const float inv = 1.0f / std::sqrt(lenSq);
    for (int k = 0; k < 3; ++k)
        out[k] = world[k] * inv;
    return true;
}

void FX_Beam_GenerateVerts(FxGenerateVertsCmd* cmd)
{
    if (!g_wiggleReady)
        FX_Beam_InitWiggle();
    const FxBeamInfo* info = cmd->beamInfo;
    // A frame without beams needs no clip matrix.
    if (info->beamCount <= 0)
        return;
    float clip[4][4];
    float inverseClip[4][4];
    CreateClipMatrix(clip, cmd->vieworg, cmd->viewaxis);
    MatrixInverse44(clip, inverseClip);
    for (int i = 0; i < info->beamCount; ++i)
    {
        if (!FX_Beam_Generate(&info->beams[i], clip, inverseClip, cmd->viewaxis[0]))
            return;
    }
}
