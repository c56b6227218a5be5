// Screen-space quads and text in space written straight into the FIFO: the 2-D set-up a run of 2-D
// commands shares, the stretch pics and free quads with the executors of their commands, the immediate
// 3-D path, and this platform's frame swap, scene viewport, image and resolve hooks.
#include "render_back/rb_draw.h"

#include "database/xasset.h"
#include "render/r_cinematic.h"
#include "render/r_font.h"
#include "render/r_material.h"
#include "render/render.h"
#include "render_back/rb_backend.h"
#include "render_back/rb_codematrix.h"
#include "render_back/rb_rendercmds.h"
#include "render_back/rb_tech_light.h"
#include "render_back/render_back.h"
#include "vrx/vrx_cache.h"
#include "vrx/vrx_chan.h"
#include "vrx/vrx_gx.h"
#include "vrx/vrx_tev.h"
#include "vrx/vrx_vtx.h"

#include "host/gx/gx.h"

#include <cassert>
#include <cmath>
#include <cstring>

// Every draw here follows one order: state goes into the register caches, GPCache.Flush sends it
// out, a draw command with its vertex count enters the FIFO, and exactly that many vertices
// follow. The flag below tells Start2DQuadRender whether Init2DQuadRender has already opened the
// shared set-up; when it has not, the quad opens and closes one of its own. The command executors
// read their fields from execState->cmd, draw, and step on with RB_NextRenderCommand. The
// immediate 3-D path shares the stage and channel helpers but keeps no such flag and does its
// whole set-up on each call.
bool isDrawing2D;

namespace
{
// Matrix families lie four constants apart. The assertion pins the result, so a reordering of the
// families or of the code constants fails the build instead of loading another matrix.
constexpr unsigned int PROJECTION_MATRIX_CONST = CONST_SRC_FIRST_CODE_MATRIX + 4 * MATRIX_FAMILY_PROJECTION;
static_assert(PROJECTION_MATRIX_CONST == 111);

// CP descriptor words and the transform unit's vertex attribute word: position and colour 0 direct, and
// texture coordinate 0 direct; one colour, and one texture coordinate in bits 4-7.
constexpr uint32_t VCD_LO_POS_CLR0 = 0x2200;
constexpr uint32_t VCD_HI_TEX0 = 1;
constexpr uint32_t INVTXSPEC_ONE_COLOR = 0x01;
constexpr uint32_t INVTXSPEC_ONE_TEXCOORD = 0x10;

// Bilinear without mip maps; the clamp bits come from the caller.
constexpr unsigned char SAMPLER_2D_FILTER = 0x02;
constexpr unsigned char SAMPLER_2D_CLAMP = SAMPLER_CLAMP_U | SAMPLER_CLAMP_V;

// No-operation bytes ahead of an immediate primitive's command.
constexpr int IMMEDIATE_NOP_BYTES = 29;

constexpr float PI_F = 3.14159265f;

// The orthographic projection of the open 2-D set-up. The library keeps the address of the last array it
// sent, so it is an array of its own, never a local.
float s_projection2D[7];

// With the vertex as material source and no diffuse or attenuation function, the rasterised colour
// is the vertex colour itself. The untextured stage in SetMaterialStages relies on this.
void SetUnlitVertexColorChannels()
{
    vrxSetNumChans(1);
    vrxSetChanAmbientColor(0, GXColor{0, 0, 0, 0});
    vrxSetChanMaterialVertex(0);
    vrxSetChanControl(0, 0, 0, GX_DF_NONE, GX_AF_NONE);
    vrxSetChanControl(1, 0, 0, GX_DF_NONE, GX_AF_NONE);
}

// The stages of the material's unlit technique over its textures; a material without textures, or without
// an unlit technique to sample them with, draws in the vertex colour alone.
void SetMaterialStages(const Material* material, unsigned char samplerFlags)
{
    const MaterialTechnique* technique = Material_GetTechnique(material, TECHNIQUE_UNLIT);
    if (material->textureCount && technique)
    {
        // A water texture holds its simulation record, not an image: its sampler has no texture.
        for (unsigned int i = 0; i < material->textureCount; ++i)
        {
            const MaterialTextureDef& texture = material->textureTable[i];
            // The bilinear bit is added here, so callers pass clamp bits only, and the same bits
            // apply to all of the material's textures.
            R_SetSampler(gfxCmdBufContext, i, samplerFlags | SAMPLER_2D_FILTER,
                         texture.semantic == TS_WATER_MAP ? nullptr : texture.u.image);
        }
        // matSetup is optional, but objSetup is called without a test: an unlit technique has to
        // provide it.
        if (technique->matSetup)
            technique->matSetup(gfxCmdBufContext);
        technique->objSetup(gfxCmdBufContext, nullptr, 1);
        return;
    }
    // A single stage without a texture passes the rasterised colour and alpha straight through.
    vrxBeginTevStage();
    vrxSelectTex(GX_TEXMAP_NULL, 0x100, GX_COLOR0A0);
    vrxTevColorCopy(VRX_TEVCHAN_RAS, VRX_TEVCHAN_PREV);
    vrxTevAlphaCopy(VRX_TEVCHAN_RAS, VRX_TEVCHAN_PREV);
    vrxEndTevStage();
}

// The render-state words of the material's unlit technique, each applied only when it differs from the
// last one requested.
void SetUnlitStateBits(const Material* material)
{
    // The lookup has two steps: the technique selects an entry, and the entry selects a row of
    // state words, so several techniques can share one row.
    const unsigned int* bits = material->stateBitsTable[material->stateBitsEntry[TECHNIQUE_UNLIT]].loadBits;
    if (bits[0] != gfxCmdBufState.refStateBits[0])
    {
        R_ChangeState_0(&gfxCmdBufState, bits[0]);
        // The word has to be recorded with the change, because the next material is compared
        // against it; a stale value would skip a needed change or repeat one.
        gfxCmdBufState.refStateBits[0] = bits[0];
    }
    if (bits[1] != gfxCmdBufState.refStateBits[1])
    {
        R_ChangeState_1(&gfxCmdBufState, bits[1]);
        gfxCmdBufState.refStateBits[1] = bits[1];
    }
}

// Writes five 32-bit words, the 20 bytes of QUAD_2D_VERTEX_BYTES, in the order the pipe expects
// its attributes: position, colour, texture coordinate. One word too many or too few would make
// the pipe read the following commands out of step.
void Vertex2D(float x, float y, unsigned int color, float s, float t)
{
    GXWGPipeF32(x);
    GXWGPipeF32(y);
    GXWGPipeU32(color);
    GXWGPipeF32(s);
    GXWGPipeF32(t);
}

// Writes 24 bytes and always includes s and t, so it fits only a set-up started with hasUV true;
// without texture coordinates the pipe expects 16 bytes a vertex.
void Vertex3D(const float* xyz, unsigned int color, float s, float t)
{
    GXWGPipeF32(xyz[0]);
    GXWGPipeF32(xyz[1]);
    GXWGPipeF32(xyz[2]);
    GXWGPipeU32(color);
    GXWGPipeF32(s);
    GXWGPipeF32(t);
}

int VerticesPerPrimitive(uint8_t primType)
{
    switch (primType)
    {
    case IMMEDIATE_PRIM_LINES:
        return 2;
    case IMMEDIATE_PRIM_TRIANGLES:
        return 3;
    case IMMEDIATE_PRIM_QUADS:
        return 4;
    default:
        assert(!"immediate primitive type");
        return -1;
    }
}

// Tests for a null name first, since strcmp cannot take one. RB_DrawStretchPic uses the answer to
// clamp this material's texture, which keeps bilinear filtering from blending in texels of the
// opposite edge.
bool IsRadarLine(const Material* material)
{
    return material->info.name && strcmp(material->info.name, "compass_radarline") == 0;
}
} // namespace

// ---- the 2-D quad path ------------------------------------------------------------------------------------

void Init2DQuadRender()
{
    // Set before anything else, so that each Start2DQuadRender until Finish2DQuadRender reuses
    // this set-up.
    isDrawing2D = true;
    const auto* p = reinterpret_cast<const float(*)[4]>(
        R_GetCodeMatrix(&gfxCmdBufSourceState, PROJECTION_MATRIX_CONST, 0));
    // The array has the library's packed form: the projection type, then a scale and an offset for
    // x, y and z. The offsets come from row 3, where the source matrix keeps its translation. The
    // z scale changes sign and the z offset drops by one: an offset of 0 becomes -1, the near end
    // of GX's clip depth, which runs from -1 to 0.
    s_projection2D[0] = float(GX_ORTHOGRAPHIC);
    s_projection2D[1] = p[0][0];
    s_projection2D[2] = p[3][0];
    s_projection2D[3] = p[1][1];
    s_projection2D[4] = p[3][1];
    s_projection2D[5] = -p[2][2];
    s_projection2D[6] = p[3][2] - 1.0f;
    VGX::vrxSetProjectionv(s_projection2D);

    VGX::vrxSetColorUpdate(1);
    // A negative width or height reverses the winding of a quad, so culling would drop mirrored
    // pictures.
    vrxSetCullMode(VRX_CULL_NONE);
    // The depth test always passes and depth is not written: later quads cover earlier ones, and
    // the scene's depth stays as it was.
    VGX::vrxSetZMode(1, GX_ALWAYS, 0);
    VGX::vrxSetClipMode(GX_CLIP_DISABLE);
    SetUnlitVertexColorChannels();

    // The command processor's descriptor and the transform unit's attribute word must describe the
    // same vertex, one colour and one texture coordinate; they have to be changed together.
    SetCPReg(CP_VCD_LO, VCD_LO_POS_CLR0);
    SetCPReg(CP_VCD_HI, VCD_HI_TEX0);
    SetXFReg(XF_INVTXSPEC, INVTXSPEC_ONE_COLOR | INVTXSPEC_ONE_TEXCOORD);
    vrxSetLocalToWorld2D(1.0f);

    // Vertex format 7 as the register cache holds it, whatever the pipe was last sent.
    for (int slot : {CP_VAT_A + 7, CP_VAT_B + 7, CP_VAT_C + 7})
        vrxWriteCP(vrxCPRegIds[slot], GPCache.cpregcache[slot]);
}

// Only the culling is put back. Projection, depth mode and clip mode keep their 2-D values, so
// whatever draws next in 3-D must set what it needs, as Start3DImmediateRender does for depth and
// clipping.
void Finish2DQuadRender()
{
    isDrawing2D = false;
    vrxSetCullMode(VRX_CULL_BACK);
}

// On return the pipe is waiting for 4 vertices of 20 bytes, 80 bytes in all. Until they are
// written nothing else may go into the FIFO, or it would be read as vertex data; that is why all
// state is set and flushed before the command byte.
void Start2DQuadRender(const Material* material, unsigned char samplerFlags)
{
    if (!isDrawing2D)
    {
        Init2DQuadRender();
        // Left closed, so that End2DQuadRender closes this quad's own set-up.
        isDrawing2D = false;
    }
    vrxClearGP();
    SetMaterialStages(material, samplerFlags);
    vrxPushTevState();
    GPCache.Flush();
    GXWGPipeU8(QUAD_2D_DRAW_CMD);
    GXWGPipeU16(4);
}

void End2DQuadRender()
{
    // A false flag means that this quad opened its own set-up. The primitive itself needs no
    // closing, since the pipe counts the vertices.
    if (!isDrawing2D)
        Finish2DQuadRender();
}

// The corners go round the rectangle from (x, y): x 10, y 20, w 100, h 50 gives (10, 20), (110,
// 20), (110, 70), (10, 70). The state words come first because they could not follow the draw
// command. The statistics target is not used.
void RB_DrawStretchPic(const Material* material, float x, float y, float w, float h, float s0, float t0,
                       float s1, float t1, unsigned int color, GfxPrimStatsTarget)
{
    SetUnlitStateBits(material);
    Start2DQuadRender(material, IsRadarLine(material) ? SAMPLER_2D_CLAMP : 0);
    Vertex2D(x, y, color, s0, t0);
    Vertex2D(x + w, y, color, s1, t0);
    Vertex2D(x + w, y + h, color, s1, t1);
    Vertex2D(x, y + h, color, s0, t1);
    End2DQuadRender();
}

// Transposes the texture: s runs along the height and t along the width, so the second corner
// takes (s0, t1) and the fourth (s1, t0).
void RB_DrawStretchPicFlipST(const Material* material, float x, float y, float w, float h, float s0, float t0,
                             float s1, float t1, unsigned int color, GfxPrimStatsTarget)
{
    SetUnlitStateBits(material);
    Start2DQuadRender(material, 0);
    Vertex2D(x, y, color, s0, t0);
    Vertex2D(x + w, y, color, s0, t1);
    Vertex2D(x + w, y + h, color, s1, t1);
    Vertex2D(x, y + h, color, s1, t0);
    End2DQuadRender();
}

void RB_DrawStretchPicRotate(const Material* material, float x, float y, float w, float h, float s0, float t0,
                             float s1, float t1, float sinAngle, float cosAngle, unsigned int color,
                             GfxPrimStatsTarget)
{
    SetUnlitStateBits(material);
    Start2DQuadRender(material, 0);
    // a is the turned width edge and b the turned height edge. At (0, 0) with w 100, h 50, sine 1
    // and cosine 0, a is (0, 100) and b is (-50, 0), giving corners (0, 0), (0, 100), (-50, 100),
    // (-50, 0). Sine and cosine must belong to one angle, or the rectangle changes size.
    const float ax = w * cosAngle, ay = w * sinAngle;
    const float bx = -h * sinAngle, by = h * cosAngle;
    Vertex2D(x, y, color, s0, t0);
    Vertex2D(x + ax, y + ay, color, s1, t0);
    Vertex2D(x + ax + bx, y + ay + by, color, s1, t1);
    Vertex2D(x + bx, y + by, color, s0, t1);
    End2DQuadRender();
}

void RB_DrawFullScreenColoredQuad(const Material* material, float s0, float t0, float s1, float t1,
                                  unsigned int color)
{
    // Has to come before the draw: when no set-up is open, Init2DQuadRender reads the projection
    // from this source state.
    R_Set2D(&gfxCmdBufSourceState);
    RB_DrawStretchPic(material, 0.0f, 0.0f, float(gfxCmdBufSourceState.renderTargetWidth),
                      float(gfxCmdBufSourceState.renderTargetHeight), s0, t0, s1, t1, color,
                      GFX_PRIM_STATS_CODE);
}

// ---- the executors of the 2-D commands --------------------------------------------------------------------

void RB_StretchPicCmd(GfxRenderCommandExecState* execState)
{
    const auto* cmd = static_cast<const GfxCmdStretchPic*>(execState->cmd);
    RB_DrawStretchPic(cmd->material, cmd->x, cmd->y, cmd->w, cmd->h, cmd->s0, cmd->t0, cmd->s1, cmd->t1,
                      RB_PackColor(cmd->color), GFX_PRIM_STATS_HUD);
    RB_NextRenderCommand(execState);
}

void RB_StretchPicCmdFlipST(GfxRenderCommandExecState* execState)
{
    const auto* cmd = static_cast<const GfxCmdStretchPic*>(execState->cmd);
    RB_DrawStretchPicFlipST(cmd->material, cmd->x, cmd->y, cmd->w, cmd->h, cmd->s0, cmd->t0, cmd->s1, cmd->t1,
                            RB_PackColor(cmd->color), GFX_PRIM_STATS_HUD);
    RB_NextRenderCommand(execState);
}

// The rectangle turned about its centre.
void RB_StretchPicRotateXYCmd(GfxRenderCommandExecState* execState)
{
    const auto* cmd = static_cast<const GfxCmdStretchPicRotateXY*>(execState->cmd);
    SetUnlitStateBits(cmd->material);
    Start2DQuadRender(cmd->material, 0);
    const unsigned int color = RB_PackColor(cmd->color);
    const float cx = cmd->x + cmd->w * 0.5f, cy = cmd->y + cmd->h * 0.5f;
    const float angle = cmd->rotation * PI_F / 180.0f;
    const float cosA = cosf(angle), sinA = sinf(angle);
    // Half edges, measured from the centre. With x 0, y 0, w 100, h 50 and a rotation of 90
    // degrees, the centre is (50, 25), a is (0, 50) and b is (-25, 0), so the first corner lands
    // on (75, -25) and the third on (25, 75).
    const float ax = cmd->w * 0.5f * cosA, ay = cmd->w * 0.5f * sinA;
    const float bx = -(cmd->h * 0.5f) * sinA, by = cmd->h * 0.5f * cosA;
    Vertex2D(cx - ax - bx, cy - ay - by, color, cmd->s0, cmd->t0);
    Vertex2D(cx + ax - bx, cy + ay - by, color, cmd->s1, cmd->t0);
    Vertex2D(cx + ax + bx, cy + ay + by, color, cmd->s1, cmd->t1);
    Vertex2D(cx - ax + bx, cy - ay + by, color, cmd->s0, cmd->t1);
    End2DQuadRender();
    RB_NextRenderCommand(execState);
}

// The rectangle upright, its texture coordinates turned about a centre and scaled.
void RB_StretchPicRotateSTCmd(GfxRenderCommandExecState* execState)
{
    const auto* cmd = static_cast<const GfxCmdStretchPicRotateST*>(execState->cmd);
    SetUnlitStateBits(cmd->material);
    // Clamped because the turned coordinates can leave the 0 to 1 range: centre 0.5, radius 0.5
    // and scale 1 at 45 degrees put the first corner at t of about -0.21.
    Start2DQuadRender(cmd->material, SAMPLER_2D_CLAMP);
    const unsigned int color = RB_PackColor(cmd->color);
    const float angle = cmd->rotation * PI_F / 180.0f;
    const float cosA = cosf(angle), sinA = sinf(angle);
    const float r = cmd->radiusST;
    // The radius is half the side of the sampled square: centre (0.5, 0.5), radius 0.5, scale 1
    // and no rotation run from (0, 0) to (1, 1), the whole texture. The scales apply after the
    // turn, along s and t, so unequal scales skew a turned picture.
    const float as = cmd->scaleFinalS * r * cosA, at = cmd->scaleFinalT * r * sinA;
    const float bs = cmd->scaleFinalS * -(r * sinA), bt = cmd->scaleFinalT * r * cosA;
    const float cs = cmd->centerS, ct = cmd->centerT;
    Vertex2D(cmd->x, cmd->y, color, cs - as - bs, ct - at - bt);
    Vertex2D(cmd->x + cmd->w, cmd->y, color, cs + as - bs, ct + at - bt);
    Vertex2D(cmd->x + cmd->w, cmd->y + cmd->h, color, cs + as + bs, ct + at + bt);
    Vertex2D(cmd->x, cmd->y + cmd->h, color, cs - as + bs, ct - at + bt);
    End2DQuadRender();
    RB_NextRenderCommand(execState);
}

// Draws nothing, but still steps on, so that the commands behind it are reached.
void RB_StretchRawCmd(GfxRenderCommandExecState* execState)
{
    RB_NextRenderCommand(execState);
}

void RB_DrawQuadPicCmd(GfxRenderCommandExecState* execState)
{
    const auto* cmd = static_cast<const GfxCmdDrawQuadPic*>(execState->cmd);
    SetUnlitStateBits(cmd->material);
    Start2DQuadRender(cmd->material, 0);
    const unsigned int color = RB_PackColor(cmd->color);
    // Texture corners are tied to the vertex index, so the command's vertices must go round the
    // outline, starting at the texture's (0, 0) corner; any crossing order would fold the quad.
    static const float st[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    for (int i = 0; i < 4; ++i)
        Vertex2D(cmd->verts[i][0], cmd->verts[i][1], color, st[i][0], st[i][1]);
    End2DQuadRender();
    RB_NextRenderCommand(execState);
}

void RB_DrawFullScreenColoredQuadCmd(GfxRenderCommandExecState* execState)
{
    const auto* cmd = static_cast<const GfxCmdDrawFullScreenColoredQuad*>(execState->cmd);
    RB_DrawFullScreenColoredQuad(cmd->material, cmd->s0, cmd->t0, cmd->s1, cmd->t1, RB_PackColor(cmd->color));
    RB_NextRenderCommand(execState);
}

void RB_DrawQuadList2DCmd(GfxRenderCommandExecState* execState)
{
    RB_NextRenderCommand(execState);
}

// The movie command carries a stretch pic's fields.
void RB_DrawBinkCmd(GfxRenderCommandExecState* execState)
{
    const auto* cmd = static_cast<const GfxCmdStretchPic*>(execState->cmd);
    RB_DrawBink(cmd->material, cmd->x, cmd->y, cmd->w, cmd->h, cmd->s0, cmd->t0, cmd->s1, cmd->t1,
                RB_PackColor(cmd->color));
    RB_NextRenderCommand(execState);
}

// ---- the immediate 3-D path -------------------------------------------------------------------------------

void Start3DImmediateRender(const Material* material, uint8_t primType, int count, bool hasUV)
{
    // The matrix is left as it is; it is only marked changed, and loaded.
    set_worldmat(&gfxCmdBufSourceState, R_GetActiveWorldMatrix(&gfxCmdBufSourceState));
    VGX::vrxSetColorUpdate(1);
    vrxSetCullMode(VRX_CULL_NONE);
    // Nearer geometry already drawn hides these primitives, but they write no depth and so hide
    // nothing drawn later.
    VGX::vrxSetZMode(1, GX_LEQUAL, 0);
    VGX::vrxSetClipMode(GX_CLIP_ENABLE);

    vrxClearGP();
    SetMaterialStages(material, 0);
    SetUnlitVertexColorChannels();
    vrxPushTevState();

    SetCPReg(CP_VCD_LO, VCD_LO_POS_CLR0);
    // hasUV switches the texture coordinate in both the descriptor and the attribute word, so the
    // two keep agreeing.
    SetCPReg(CP_VCD_HI, hasUV ? VCD_HI_TEX0 : 0);
    SetXFReg(XF_INVTXSPEC, INVTXSPEC_ONE_COLOR | (hasUV ? INVTXSPEC_ONE_TEXCOORD : 0));
    // These words fill vertex format 0, while the 2-D quads use format 7, so neither path
    // overwrites the other's format.
    SetCPReg(CP_VAT_A, IMMEDIATE_VAT_A);
    SetCPReg(CP_VAT_B, IMMEDIATE_VAT_B);
    SetCPReg(CP_VAT_C, IMMEDIATE_VAT_C);

    const int verticesPerPrimitive = VerticesPerPrimitive(primType);
    GPCache.Flush();
    for (int i = 0; i < IMMEDIATE_NOP_BYTES; ++i)
        GXWGPipeU8(0);
    // The low three bits of a draw command name the vertex format, so the bare primitive type
    // already means format 0.
    GXWGPipeU8(primType);
    // The command counts vertices, not primitives: 2 quads send 8. The field has 16 bits, which
    // limits one call to 16383 quads.
    GXWGPipeU16(uint16_t(count * verticesPerPrimitive));
}

// Neither argument is used: the pipe finishes the primitive by its vertex count, and only the
// culling is put back.
void End3DImmediateRender(uint8_t, int)
{
    vrxSetCullMode(VRX_CULL_BACK);
}

// dx and dy are whole edges, not directions, so they carry the letter's size. The corners go round
// as xyz, xyz + dx, xyz + dx + dy, xyz + dy. Each letter pays for a complete 3-D set-up of its
// own.
void RB_DrawCharInSpace(const Material* material, const float* xyz, const float* dx, const float* dy,
                        const Glyph* glyph, unsigned int color)
{
    Start3DImmediateRender(material, IMMEDIATE_PRIM_QUADS, 1, true);
    float corner[3];
    Vertex3D(xyz, color, glyph->s0, glyph->t0);
    for (int k = 0; k < 3; ++k)
        corner[k] = xyz[k] + dx[k];
    Vertex3D(corner, color, glyph->s1, glyph->t0);
    for (int k = 0; k < 3; ++k)
        corner[k] = xyz[k] + dx[k] + dy[k];
    Vertex3D(corner, color, glyph->s1, glyph->t1);
    for (int k = 0; k < 3; ++k)
        corner[k] = xyz[k] + dy[k];
    Vertex3D(corner, color, glyph->s0, glyph->t1);
    End3DImmediateRender(IMMEDIATE_PRIM_QUADS, 1);
}

// ---- the frame and the platform's hooks -------------------------------------------------------------------

void RB_SwapBuffers()
{
    // This can block: R_Flip waits on the FIFO and then, while a flip is queued, for the retrace.
    R_Flip();
}

void RB_InitSceneViewport()
{
    // The scene takes the display's full size, not that of the current render target, which
    // RB_DrawFullScreenColoredQuad uses.
    gfxCmdBufSourceState.sceneViewport = {0, 0, int(vidConfig.displayWidth), int(vidConfig.displayHeight)};
}

void RB_InitImages() {}

void R_Resolve(GfxCmdBufContext, GfxImage*) {}
