// Post lights: the frame's list of lights along a segment, each drawn as a closed eight-sided volume that
// encloses everything within the light's radius of the segment.
#include "effects/fx_draw.h"

#include "core/q_math.h"
#include "render/r_codemesh.h"

#include <cstdint>
#include <numbers>

namespace
{
// Begin empties this list, Add appends to it and GetInfo hands out its address, so one call's
// changes show through a pointer obtained earlier.
FxPostLightInfo g_postLightInfo;

constexpr int FX_POST_LIGHT_VERTS = 16;
// Sixteen side triangles and six for each cap make 28, and 28 * 3 = 84; this must match what
// FX_PostLight_Indices writes.
constexpr int FX_POST_LIGHT_INDICES = 84;
// The octagon's corners lie this far out for its sides to stay outside the circle of the radius.
constexpr float FX_POST_LIGHT_CORNER_SCALE = std::numbers::sqrt2_v<float>;
constexpr float FX_POST_LIGHT_MIN_LENGTH_SQ = 0.0001f;

// Corners 0 to 7 ring the begin end and 8 to 15 the far end, with k and k + 8 on the same edge.
// The out array needs room for FX_POST_LIGHT_INDICES entries.
void FX_PostLight_Indices(uint16_t v, uint16_t* out)
{
    int idx = 0;
    const auto tri = [&](int a, int b, int c)
    {
        out[idx++] = (uint16_t)(v + a);
        out[idx++] = (uint16_t)(v + b);
        out[idx++] = (uint16_t)(v + c);
    };
    for (int k = 0; k < 8; ++k)
    {
        // The wrap closes the tube: for k = 7, next is 0, giving triangles 7, 0, 15 and 15, 0, 8.
        const int next = (k + 1) % 8;
        tri(k, next, k + 8);
        tri(k + 8, next, next + 8);
    }
    // The begin cap's fan faces back along the segment, the end cap's forward.
    for (int k = 2; k < 8; ++k)
        tri(k, k - 1, 0);
    for (int k = 9; k < 15; ++k)
        tri(8, k, k + 1);
}

// False when the mesh is full, which ends the frame's post lights.
bool FX_PostLight_Generate(const FxPostLight* light, const float* eye)
{
    float delta[3];
    for (int k = 0; k < 3; ++k)
        delta[k] = light->end[k] - light->begin[k];
    const float lenSq = delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2];
    // A segment shorter than 0.01 units has no usable direction and would blow up the reciprocal
    // below. It is skipped with true, so the lights after it are still generated.
    if (lenSq < FX_POST_LIGHT_MIN_LENGTH_SQ)
        return true;

    r_double_index_t* indices;
    unsigned short base;
    unsigned int argOffset;
    if (!R_ReserveCodeMeshIndices(FX_POST_LIGHT_INDICES, &indices) ||
        !R_ReserveCodeMeshVerts(FX_POST_LIGHT_VERTS, &base) || !R_ReserveCodeMeshArgs(2, &argOffset))
        return false;

    float* origin = R_GetCodeMeshArgs(argOffset);
    for (int k = 0; k < 3; ++k)
        origin[k] = light->begin[k] - eye[k];
    origin[3] = 1.0f / light->radius;
    float* segment = R_GetCodeMeshArgs(argOffset + 1);
    for (int k = 0; k < 3; ++k)
        segment[k] = delta[k];
    // Scales a dot product with the segment to a fraction along it: at length 10 this is 0.01, so
    // a dot product of 50 gives 0.5.
    segment[3] = 1.0f / lenSq;

    float dir[3], o0[3], o1[3];
    Vec3NormalizeTo(delta, dir);
    PerpendicularVector(dir, o0);
    o1[0] = dir[1] * o0[2] - dir[2] * o0[1];
    o1[1] = dir[2] * o0[0] - dir[0] * o0[2];
    o1[2] = dir[0] * o0[1] - dir[1] * o0[0];

    const float radius = light->radius;
    // With radius 10 the corners lie about 14.1 out and the middles of the sides about 13.1.
    const float corner = FX_POST_LIGHT_CORNER_SCALE * radius;
    for (int k = 0; k < 8; ++k)
    {
        const float angle = (float)k * 2.0f * std::numbers::pi_v<float> * 0.125f;
        float s, c;
        FX_SinCos(angle, &s, &c);
        float nearXyz[3], farXyz[3];
        for (int j = 0; j < 3; ++j)
        {
            const float off = s * o0[j] + c * o1[j];
            // Each ring is also pushed one radius past its end, so the flat caps clear the round
            // ends of the lit region.
            nearXyz[j] = light->begin[j] - radius * dir[j] + corner * off;
            farXyz[j] = light->end[j] + radius * dir[j] + corner * off;
        }
        R_SetSpriteVertex(R_GetCodeMeshVerts((unsigned short)(base + k)), nearXyz, light->color.array, 0.0f,
                          0.0f);
        R_SetSpriteVertex(R_GetCodeMeshVerts((unsigned short)(base + k + 8)), farXyz, light->color.array,
                          0.0f, 0.0f);
    }

    FX_PostLight_Indices(base, reinterpret_cast<uint16_t*>(indices));
    R_AddCodeMeshDrawSurf(light->material, indices, FX_POST_LIGHT_INDICES, argOffset, 2, "PostLight",
                          FX_REGION_EMISSIVE);
    return true;
}
} // namespace

void FX_PostLight_Begin()
{
    g_postLightInfo.postLightCount = 0;
}

void FX_PostLight_Add(const FxPostLight* light)
{
    // Once the list is full, further lights are dropped until the next Begin.
    if (g_postLightInfo.postLightCount >= FX_POST_LIGHT_LIMIT)
        return;
    g_postLightInfo.postLights[g_postLightInfo.postLightCount++] = *light;
}

FxPostLightInfo* FX_PostLight_GetInfo()
{
    return &g_postLightInfo;
}

void FX_PostLight_GenerateVerts(FxPostLightInfo* list, FxSystem* system)
{
    const float* eye = system->camera.origin;
    for (int i = 0; i < list->postLightCount; ++i)
    {
        // Lights generated before the mesh filled up keep their draw surfaces.
        if (!FX_PostLight_Generate(&list->postLights[i], eye))
            return;
    }
}
