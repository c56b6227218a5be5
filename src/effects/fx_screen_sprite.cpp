// Screen sprites: the frame's list of single camera-facing quads that the client game asks for outside any
// effect, sized on screen or in the world, each written into the code mesh with its own draw surface.
#include "effects/fx_draw.h"

#include "cgame/cg_local.h"
#include "effects/fx_worker.h"
#include "render/r_codemesh.h"
#include "render/r_pose.h"

#include <cstdint>

namespace
{
// Gathers the sprites asked for during a frame in one fixed list and turns them into camera-facing
// quads in the code mesh. FX_SpriteBegin empties the list, FX_SpriteAdd copies sprites into it,
// and FX_SpriteGenerateVerts walks the list its command points to. Both kinds of sprite end as a
// world radius: a screen size is converted by depth, and a world size is enlarged where it would
// look too small. Depth is measured from the command's view, while the field of view and the
// quad's axes come from the local client's refdef.
FxSpriteList g_spriteInfo;

// Flag bits of FxSprite::flags.
constexpr int FX_SPRITE_ON_POS = 1;
// With this bit the sprite's radius is a share of the view's height; without it the radius is in
// world units.
constexpr int FX_SPRITE_SCREEN_SIZED = 2;

// Depths nearer than this are at or behind the view plane, where no size converts.
constexpr double FX_SPRITE_MIN_DEPTH = 1e-6;

const refdef_s& FX_LocalRefdef()
{
    return cgArray[R_GetLocalClientNum()].refdef;
}
} // namespace

void FX_SpriteBegin()
{
    g_spriteInfo.spriteCount = 0;
}

void FX_SpriteAdd(const FxSprite* sprite)
{
    // A full list drops further sprites silently. Those that fit are copied, so the caller's
    // sprite need not outlive the call.
    if (g_spriteInfo.spriteCount >= FX_SPRITE_LIMIT)
        return;
    g_spriteInfo.sprites[g_spriteInfo.spriteCount++] = *sprite;
}

FxSpriteList* FX_SpriteGetInfo()
{
    return &g_spriteInfo;
}

void FX_SpriteGenerateVerts(FxGenerateVertsCmd* cmd)
{
    FxSpriteList* list = cmd->spriteInfo;
    for (int i = 0; i < list->spriteCount; ++i)
        FX_GenerateSpriteCodeMeshVerts(&list->sprites[i], cmd);
}

void FX_GenerateSpriteCodeMeshVerts(FxSprite* sprite, FxGenerateVertsCmd* cmd)
{
    if (sprite->flags & FX_SPRITE_SCREEN_SIZED)
        FX_GenerateSpriteCodeMeshVertsFixedScreenSize(sprite->material, sprite->pos, sprite->radius,
                                                      sprite->rgbaColor, sprite->flags, cmd);
    else
        FX_GenerateSpriteCodeMeshVertsFixedWorldSize(sprite->material, sprite->pos, sprite->radius,
                                                     sprite->minScreenRadius, sprite->rgbaColor,
                                                     sprite->flags, cmd);
}

void FX_GenerateSpriteCodeMeshVertsFixedScreenSize(Material* material, const float* pos, float screenRadius,
                                                   const unsigned char* rgbaColor, int flags,
                                                   FxGenerateVertsCmd* cmd)
{
    float worldRadius;
    if (!FX_HeightScreenToWorld(pos, screenRadius, &worldRadius, cmd))
        return;
    FX_BuildSpriteCodeMeshVerts(material, pos, worldRadius, rgbaColor, flags);
}

void FX_GenerateSpriteCodeMeshVertsFixedWorldSize(Material* material, const float* pos, float radius,
                                                  float minScreenRadius, const unsigned char* rgbaColor,
                                                  int flags, FxGenerateVertsCmd* cmd)
{
    float worldRadius = radius;
    // Without a minimum no depth is needed, so the sprite is written even when its centre lies
    // behind the view plane. With one, radius 10 seen as 0.01 against a minimum of 0.02 becomes 10
    // * 0.02 / 0.01 = 20.
    if (minScreenRadius > 0.0f)
    {
        float screenRadius;
        if (!FX_HeightWorldToScreen(pos, radius, &screenRadius, cmd))
            return;
        // A sprite of no size has nothing to scale up (and would give 0 / 0).
        if (screenRadius < minScreenRadius && screenRadius != 0.0f)
            worldRadius = radius * minScreenRadius / screenRadius;
    }
    FX_BuildSpriteCodeMeshVerts(material, pos, worldRadius, rgbaColor, flags);
}

// The offset from the viewer is projected on the first view axis, which gives the depth in world
// units, negative behind the viewer.
float FX_GetClipSpaceW(const float* point, const float* viewOrigin, const float (*viewAxis)[3])
{
    const float d[3] = {point[0] - viewOrigin[0], point[1] - viewOrigin[1], point[2] - viewOrigin[2]};
    return d[0] * viewAxis[0][0] + d[1] * viewAxis[0][1] + d[2] * viewAxis[0][2];
}

// The view is 2 * w * tanHalfFovY high at depth w. At depth 100 with a tangent of 0.5 that is 100
// units, so a screen height of 0.1 becomes 10. On false, worldHeight is left unwritten.
bool FX_HeightScreenToWorld(const float* point, float screenHeight, float* worldHeight,
                            FxGenerateVertsCmd* cmd)
{
    const float w = FX_GetClipSpaceW(point, cmd->vieworg, cmd->viewaxis);
    if ((double)w < FX_SPRITE_MIN_DEPTH)
        return false;
    *worldHeight = 2.0f * screenHeight * w * FX_LocalRefdef().tanHalfFovY;
    return true;
}

bool FX_HeightWorldToScreen(const float* point, float worldHeight, float* screenHeight,
                            FxGenerateVertsCmd* cmd)
{
    const float w = FX_GetClipSpaceW(point, cmd->vieworg, cmd->viewaxis);
    if ((double)w < FX_SPRITE_MIN_DEPTH)
        return false;
    *screenHeight = worldHeight / FX_LocalRefdef().tanHalfFovY / (2.0f * w);
    return true;
}

void FX_BuildSpriteCodeMeshVerts(Material* material, const float* pos, float worldRadius,
                                 const unsigned char* rgbaColor, int flags)
{
    const float(*viewAxis)[3] = FX_LocalRefdef().viewaxis;
    float origin[3] = {pos[0], pos[1], pos[2]};
    // Lifting the centre by the radius along world z makes the sprite stand on its position
    // instead of being centred there.
    if (flags & FX_SPRITE_ON_POS)
        origin[2] += worldRadius;
    float left[3], up[3];
    for (int k = 0; k < 3; ++k)
    {
        left[k] = worldRadius * viewAxis[1][k];
        up[k] = worldRadius * viewAxis[2][k];
    }
    FX_BuildQuadStampCodeMeshVerts(material, origin, left, up, rgbaColor, 0.0f, 0.0f, 1.0f, 1.0f);
}

void FX_BuildQuadStampCodeMeshVerts(Material* material, const float* origin, const float* left,
                                    const float* up, const unsigned char* rgbaColor, float s0, float t0,
                                    float s1, float t1)
{
    unsigned short base;
    // The vertices come first because the indices are counted from their base. If either
    // reservation fails, no surface is added.
    if (!R_ReserveCodeMeshVerts(4, &base))
        return;
    r_double_index_t* indices;
    if (!R_ReserveCodeMeshIndices(6, &indices))
        return;
    // The six indices are written as single 16-bit values. A base of 40 gives the triangles 40,
    // 41, 43 and 43, 41, 42, which share the edge from 41 to 43.
    uint16_t* out = reinterpret_cast<uint16_t*>(indices);
    const uint16_t order[6] = {0, 1, 3, 3, 1, 2};
    for (int i = 0; i < 6; ++i)
        out[i] = (uint16_t)(base + order[i]);
    // Corner 0 is the top left on screen when left and up are the view's own axes.
    const float sign[4][2] = {{1.0f, 1.0f}, {-1.0f, 1.0f}, {-1.0f, -1.0f}, {1.0f, -1.0f}};
    // The texture corners follow the order of the sign table, so both tables must change together.
    const float st[4][2] = {{s0, t0}, {s1, t0}, {s1, t1}, {s0, t1}};
    for (int v = 0; v < 4; ++v)
    {
        float xyz[3];
        for (int k = 0; k < 3; ++k)
            xyz[k] = origin[k] + sign[v][0] * left[k] + sign[v][1] * up[k];
        R_SetSpriteVertex(R_GetCodeMeshVerts((unsigned short)(base + v)), xyz, rgbaColor, st[v][0], st[v][1]);
    }
    R_AddCodeMeshDrawSurf(material, indices, 6, 0, 0, "", FX_REGION_EMISSIVE);
}
