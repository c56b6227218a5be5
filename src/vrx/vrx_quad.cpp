// Quads: the set-up, the vertices in clip space and the draw.
#include "vrx/vrx_quad.h"

#include "vrx/vrx_chan.h"
#include "vrx/vrx_tev.h"

#include <cstring>

vrxScene* vrxBuildScene;

// Position (three floats), colour 0 (RGBA8) and for textured quads texture coordinate 0 (two floats), all
// direct, in format slot 0.
constexpr uint32_t QUAD_VAT_POS_CLR = (1 | 4 << 1) | (1 << 13 | 5 << 14);
constexpr uint32_t QUAD_VAT_TEX0 = 1 << 21 | 4 << 22;
static const gpuVertexFormat kQuadColorFormat = {
    16, nullptr, 0, {QUAD_VAT_POS_CLR, 0, 0}, {1 << 9 | 1 << 13, 0}, 1};
static const gpuVertexFormat kQuadTexturedFormat = {
    24, nullptr, 0, {QUAD_VAT_POS_CLR | QUAD_VAT_TEX0, 0, 0}, {1 << 9 | 1 << 13, 1}, 1 | 1 << 4};

float vrxPcScreen2ClipX(float x, vrxScene* scene)
{
    return scene->UIToDevice.x[0] * x + scene->UIToDevice.w[0];
}

float vrxPcScreen2ClipY(float y, vrxScene* scene)
{
    return scene->UIToDevice.y[1] * y + scene->UIToDevice.w[1];
}

static float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

static uint8_t* PutU32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
    return p + 4;
}

static uint8_t* PutF32(uint8_t* p, float f)
{
    uint32_t v;
    memcpy(&v, &f, 4);
    return PutU32(p, v);
}

// One stage and one channel: the vertex colour, times the texture of map 0 when there is one.
static void QuadSetUp(bool textured)
{
    vrxClearGP();
    vrxBeginTevStage();
    if (textured)
    {
        vrxSelectTex(0, vrxSetTexCoordIdent(GX_TG_TEX0), VRX_COLOR0A0);
        vrxTevColorMul(VRX_TEVCHAN_TEX, VRX_TEVCHAN_RAS, VRX_TEVCHAN_PREV);
        vrxTevAlphaIn(GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO);
        vrxTevAlphaOp(GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
    }
    else
    {
        vrxSelectTex(255, 0, VRX_COLOR0A0);
        vrxTevColorCopy(VRX_TEVCHAN_RAS, VRX_TEVCHAN_PREV);
        vrxTevAlphaCopy(VRX_TEVCHAN_RAS, VRX_TEVCHAN_PREV);
    }
    vrxEndTevStage();
    vrxSetNumChans(1);
    vrxSetChanMaterialVertex(0);
    vrxSetChanControl(0, 0, 0, GX_DF_NONE, GX_AF_NONE);
}

void vrxRenderQuad(vrxQuad* quad)
{
    vrxScene* scene = vrxBuildScene;
    vrxSetCullMode(VRX_CULL_NONE);
    vrxSetBlendMode(quad->BlendMode, 128);
    bool textured = quad->Tex != nullptr;
    if (textured)
    {
        vrxTextureAnimFrame = scene->IFLFrame;
        vrxGpuSetTexture(0, quad->Tex, quad->MapFlags, 3);
    }
    QuadSetUp(textured);
    float z = Clamp(quad->Z, scene->NearZ, scene->FarZ);
    // (0, 0, z, 1) through the view-to-screen matrix: only its rows z and w count.
    const Mat43& m = scene->ViewToScreen;
    float depth = Clamp((z * m.z[2] + m.w[2]) / (z * m.z[3] + m.w[3]), 0.0f, 1.0f);
    const gpuVertexFormat& fmt = textured ? kQuadTexturedFormat : kQuadColorFormat;
    uint8_t verts[4 * 24];
    uint8_t* p = verts;
    for (const vrxQuadVertex& v : quad->Verts)
    {
        p = PutF32(p, vrxPcScreen2ClipX(v.X, scene));
        p = PutF32(p, vrxPcScreen2ClipY(v.Y, scene));
        p = PutF32(p, depth);
        p = PutU32(p, v.Color);
        if (textured)
        {
            p = PutF32(p, v.U);
            p = PutF32(p, v.V);
        }
    }
    // The quad's own shader runs for this draw only; the callbacks of inline primitives stay as they were.
    vrxShaderFunc keepVertex = vshader, keepPixel = pshader;
    struct Restore
    {
        vrxShaderFunc v, p;
        ~Restore()
        {
            vshader = v;
            pshader = p;
        }
    } restore{keepVertex, keepPixel};
    vshader = nullptr;
    pshader = quad->Shader;
    vrxiDrawPrimitivePtr(GPU_PRIM_TRIANGLESTRIP, 4, verts, &fmt);
}

void vrxQuadNode::Render()
{
    vrxRenderQuad(&Quad);
}
