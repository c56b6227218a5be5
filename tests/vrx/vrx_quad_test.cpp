// The quad node on the pipe's decoder: its vertices in clip space, its depth, and the colour its own
// one-stage set-up shades through the pipe's TEV evaluator.
#include "tests/vrx/vrx_fixture.h"

#include "vrx/vrx_quad.h"
#include "vrx/vrx_ring.h"
#include "vrx/vrx_tev.h"


namespace
{
using namespace vrxtest;

// A multiple of 32, because GX texture data starts on a 32-byte boundary.
constexpr uint32_t TEX_OFS = 0x800;

// A global counter, because a shader is a plain function without a data pointer; SetUp clears it
// for each test.
int g_quadShaderCalls;
void QuadShader()
{
    ++g_quadShaderCalls;
}
// Does nothing; only its address matters, as a value to find again after a draw.
void OtherShader() {}

class VrxQuadTest : public VrxRingWorkTest
{
  protected:
    vrxScene scene{};
    vrxTexture tex{};

    void SetUp() override
    {
        // This runs the base set-up as well, so it takes the place of a direct call and must come
        // before anything that uses the pipe or its memory.
        SetUpRingWork(4096);
        vrxTevResetForTest();
        // UI 640 × 480 onto clip space, y down; a view-to-screen depth of (z − 1) / z on [1, 100].
        scene.UIToDevice.x[0] = 2.0f / 640.0f;
        // The w vector holds the translation: x = 640 gives 640 · 2/640 - 1 = 1, and y = 480 gives
        // -480 · 2/480 + 1 = -1.
        scene.UIToDevice.y[1] = -2.0f / 480.0f;
        scene.UIToDevice.z[2] = 1.0f;
        scene.UIToDevice.w[0] = -1.0f;
        scene.UIToDevice.w[1] = 1.0f;
        scene.UIToDevice.w[3] = 1.0f;
        // View z feeds both depth and w: z = 4 gives (4 - 1) / 4 = 0.75, and the far limit 100
        // gives 0.99.
        scene.ViewToScreen.z[2] = 1.0f;
        scene.ViewToScreen.z[3] = 1.0f;
        scene.ViewToScreen.w[2] = -1.0f;
        scene.NearZ = 1.0f;
        scene.FarZ = 100.0f;
        vrxBuildScene = &scene;
        // An 8 × 4 I8 texture: the left half white, the right half black.
        for (int t = 0; t < 4; ++t)
            for (int s = 0; s < 8; ++s)
                memory[TEX_OFS + t * 8 + s] = s < 4 ? 255 : 0;
        // Eight by four texels at one byte each fill exactly one 32-byte I8 block, so the plain
        // row order used above is also the tiled order.
        tex.Texture.Width = 8;
        tex.Texture.Height = 4;
        tex.Texture.TexelFormat = GX_TF_I8;
        tex.Texture.Levels = 1;
        tex.Texture.Data = memory.data() + TEX_OFS;
        GXInitTexObj(&tex.Texture.texObj, tex.Texture.Data, 8, 4, GX_TF_I8, GX_CLAMP, GX_CLAMP, 0);
        // The shader pointers are globals that outlive a test; null here keeps one test's shader
        // out of the next.
        vshader = pshader = nullptr;
        g_quadShaderCalls = 0;
    }
    void TearDown() override
    {
        vshader = pshader = nullptr;
        // The global points at a member of this fixture, so it must be cleared before the object
        // is destroyed.
        vrxBuildScene = nullptr;
        vrxTevResetForTest();
        VrxRingWorkTest::TearDown();
    }

    vrxQuad MakeQuad(vrxTexture* t, uint32_t color, float z)
    {
        vrxQuad q{};
        // Top left, top right, bottom left, bottom right: the order a four-vertex triangle strip
        // needs. Dividing by the UI size makes the texture coordinates run from 0 to 1 over the
        // whole quad.
        const float corner[4][2] = {{0, 0}, {640, 0}, {0, 480}, {640, 480}};
        for (int i = 0; i < 4; ++i)
            q.Verts[i] = {corner[i][0], corner[i][1], corner[i][0] / 640.0f, corner[i][1] / 480.0f, color};
        q.Z = z;
        q.Tex = t;
        q.MapFlags = VRX_TEXFLAG_CLAMP_S | VRX_TEXFLAG_CLAMP_T;
        // Each field is widened before its shift, since shifting a 32-bit value by 32 or 40 is
        // undefined. Fields not named here stay zero. The shading test reads these settings back
        // from registers 0x41 and 0xF3.
        q.BlendMode = uint64_t(GX_BM_NONE) << 40 | uint64_t(GX_BL_ONE) << 32 | uint64_t(GX_LO_COPY) << 16 |
                      uint64_t(GX_ALWAYS) << 8;
        return q;
    }

    // The one draw the pipe read.
    static GXHostCommand OnlyDraw()
    {
        GXFlush();
        EXPECT_FALSE(GXHostIsFaulted()) << (GXHostIsFaulted() ? GXHostGetFaults()[0].text : "");
        std::vector<GXHostCommand> draws = gxtest::LoggedDraws();
        EXPECT_EQ(draws.size(), 1u);
        // The size check above records a failure but does not stop the function, so an empty list
        // returns a blank command instead of calling back() on it.
        return draws.empty() ? GXHostCommand{} : draws.back();
    }
};

TEST_F(VrxQuadTest, ClipCoordinatesFromTheUiToDeviceMatrix)
{
    EXPECT_EQ(vrxPcScreen2ClipX(0, &scene), -1.0f);
    EXPECT_EQ(vrxPcScreen2ClipX(640, &scene), 1.0f);
    EXPECT_EQ(vrxPcScreen2ClipY(0, &scene), 1.0f);
    EXPECT_EQ(vrxPcScreen2ClipY(480, &scene), -1.0f);
}

struct DepthCase
{
    const char* name;
    float z;
    float depth;
};

// Only z = 4 is used as it stands: (4 - 1) / 4 = 0.75. 0.25 is raised to the near limit 1, giving
// 0, and 1000 is lowered to the far limit 100, giving 99/100. Unclamped they would give -3 and
// 0.999.
const DepthCase kDepthCases[] = {
    {"InsideTheRange", 4.0f, 0.75f},
    {"NearerThanNearClampsToNear", 0.25f, 0.0f},
    {"FartherThanFarClampsToFar", 1000.0f, 0.99f},
};

class VrxQuadDepthTest : public VrxQuadTest, public ::testing::WithParamInterface<DepthCase>
{
};

TEST_P(VrxQuadDepthTest, VerticesInClipSpaceAtTheQuadsDepth)
{
    vrxQuad q = MakeQuad(nullptr, 0x11223344, GetParam().z);
    vrxRenderQuad(&q);
    GXHostCommand draw = OnlyDraw();
    EXPECT_EQ(draw.opcode, GPU_PRIM_TRIANGLESTRIP);
    std::span<const GXHostVertex> v = GXHostGetVertices(draw);
    ASSERT_EQ(v.size(), 4u);
    // The corners in MakeQuad's order, with y turned over: UI y = 0 is the top of clip space, +1.
    const float clip[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(v[i].pos[0], clip[i][0]) << i;
        EXPECT_EQ(v[i].pos[1], clip[i][1]) << i;
        EXPECT_EQ(v[i].pos[2], GetParam().depth) << i;
        EXPECT_EQ(v[i].color[0].r, 0x11);
        EXPECT_EQ(v[i].color[0].a, 0x44);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, VrxQuadDepthTest, ::testing::ValuesIn(kDepthCases),
                         [](const auto& c) { return std::string(c.param.name); });

struct ShadeCase
{
    const char* name;
    bool textured;
    int s; // texel sampled
    uint32_t color;
    GXColor want;
};

// Texel 1 lies in the white half and texel 6 in the black half. An I8 texel supplies its intensity
// as alpha too, so black also takes the alpha to 0.
const ShadeCase kShadeCases[] = {
    {"VertexColourAlone", false, 0, 0x11223344, {0x11, 0x22, 0x33, 0x44}},
    {"WhiteTexelKeepsTheVertexColour", true, 1, 0x11223344, {0x11, 0x22, 0x33, 0x44}},
    {"BlackTexelGivesBlack", true, 6, 0x11223344, {0, 0, 0, 0}},
};

class VrxQuadShadeTest : public VrxQuadTest, public ::testing::WithParamInterface<ShadeCase>
{
};

TEST_P(VrxQuadShadeTest, OneStageShadesTextureTimesVertexColour)
{
    const ShadeCase& c = GetParam();
    vrxQuad q = MakeQuad(c.textured ? &tex : nullptr, c.color, 4.0f);
    vrxRenderQuad(&q);
    GXHostCommand draw = OnlyDraw();
    const GXHostState* st = GXHostGetDrawState(draw);
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(st->bp[0x00] >> 14 & 3, 0u);                // no culling
    // The mask drops bits 2 to 4, dither and the two update enables, which are not part of the
    // quad's blend word.
    EXPECT_EQ(st->bp[0x41] & 0xFFE3, 1u << 8 | 3u << 12); // the quad's blend word: none; one, zero; copy
    EXPECT_EQ(st->bp[0xF3], 7u << 16 | 7u << 19);         // and its alpha test: always
    std::span<const GXHostVertex> v = GXHostGetVertices(draw);
    ASSERT_EQ(v.size(), 4u);
    GXHostTevInput in{};
    // Every corner has the same colour, so vertex 0 stands for the whole quad. In the untextured
    // case the texel input stays zero, so a stage that still multiplied by a texture would come
    // out black and fail.
    in.raster[0] = GXHostRasterColor(*st, 0, v[0].color);
    if (c.textured)
    {
        ASSERT_TRUE(GXHostReadTexel(*st, 0, c.s, 0, &in.texel[0]));
    }
    GXColor out = GXHostEvaluateTev(*st, in);
    EXPECT_EQ(out.r, c.want.r);
    EXPECT_EQ(out.g, c.want.g);
    EXPECT_EQ(out.b, c.want.b);
    EXPECT_EQ(out.a, c.want.a);
}

INSTANTIATE_TEST_SUITE_P(Cases, VrxQuadShadeTest, ::testing::ValuesIn(kShadeCases),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(VrxQuadTest, AnimatedTextureDrawsTheScenesFrame)
{
    // The copy has the same contents but its own address, which is what the check on vrxTexMaps
    // compares.
    vrxTexture frame1 = tex;
    vrxTexture* frames[2] = {&tex, &frame1};
    vrxTexture anim{};
    anim.Flags = VRX_TEXTURE_ANIMATED;
    anim.NFrames = 2;
    anim.Frames = frames;
    // The frame number is past the end of the two-frame list, so it has to wrap: 3 mod 2 = 1
    // selects frame1.
    scene.IFLFrame = 3;
    vrxQuad q = MakeQuad(&anim, 0xFFFFFFFF, 4.0f);
    vrxRenderQuad(&q);
    OnlyDraw();
    EXPECT_EQ(vrxTexMaps[0], &frame1.Texture);
}

TEST_F(VrxQuadTest, QuadShaderRunsForItsDrawOnly)
{
    // Both pointers start at a shader that is neither null nor the quad's own, so leaving
    // QuadShader in place or resetting them to null would fail the checks after the draw.
    vshader = OtherShader;
    pshader = OtherShader;
    vrxQuad q = MakeQuad(nullptr, 0xFFFFFFFF, 4.0f);
    q.Shader = QuadShader;
    vrxRenderQuad(&q);
    EXPECT_EQ(g_quadShaderCalls, 1);
    EXPECT_EQ(vshader, OtherShader);
    EXPECT_EQ(pshader, OtherShader);
}

TEST_F(VrxQuadTest, QuadNodeRendersItsQuad)
{
    vrxQuadNode node;
    // The node holds the quad itself, and rendering through the base pointer must lead to the same
    // single four-vertex draw as vrxRenderQuad.
    node.Quad = MakeQuad(nullptr, 0x80808080, 4.0f);
    vrxRenderNode* asNode = &node;
    asNode->Render();
    GXHostCommand draw = OnlyDraw();
    std::span<const GXHostVertex> v = GXHostGetVertices(draw);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].color[0].g, 0x80);
}
} // namespace
