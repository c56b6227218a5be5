// The back end's start-up: its globals and code-image table, the render targets, the pipe's first depth
// and alpha state, its debug font, and the code images of the loaded world.
#include "render_back/rb_init.h"

#include "core/call_trace.h"
#include "database/xasset.h"
#include "render/r_backend_data.h"
#include "render/r_font.h"
#include "render/r_globals.h"
#include "render/r_image.h"
#include "render/r_world.h"
#include "render/render.h"
#include "render_back/rb_gx_state.h"
#include "render_back/rb_state.h"
#include "render_back/rb_text.h"
#include "render_back/rb_video.h"
#include "render_back/render_back.h"
#include "vrx/vrx_gx.h"

#include <cstring>
#include <iterator>

// Fills the shared records that later drawing reads: backEnd, gfxRenderTargets, gfxCmdBufInput and
// the gWiiDevice copy of the pipe's state. Image pointers are copied from rgi and the render
// targets through the row table into gfxCmdBufInput.codeImages, so a source must be ready before
// its copy is taken. R_InitRenderTargets therefore has to precede RB_InitCodeImages, and
// RB_SetInitialState, which zeroes the input, has to precede both RB_InitCodeImages and
// RB_SetBspImages.
r_backEndGlobals_t backEnd;
GfxRenderTarget gfxRenderTargets[R_RENDERTARGET_COUNT];

static_assert(GFX_CODE_IMAGE_COUNT == TEXTURE_SRC_CODE_COUNT);

namespace
{
// Where a slot's image comes from.
enum CodeImageSource : int
{
    CODE_IMAGE_NONE = -1,
    CODE_IMAGE_BLACK = -2,
    CODE_IMAGE_WHITE = -3,
    CODE_IMAGE_IDENTITY_NORMAL_MAP = -4,
    // Values from 0 are render-target ids.
};

// The sampler byte of the shadow maps is the platform's measure.
constexpr int SAMPLER_SHADOWMAP = -1;

struct CodeImageRow
{
    int slot;
    int source;       // CodeImageSource or a GfxRenderTargetId
    // An int rather than a byte, so that -1 stays distinct from the sampler bytes 0 to 255.
    int samplerState; // a sampler-state byte or SAMPLER_SHADOWMAP
    const char* name;
};

// Slots without a row, such as the lightmap's slot 4, are left as they were; R_SetLightmap fills
// that one. Sampler bytes follow the SAMPLER_ masks: 0x62 is bilinear without mips, clamped in s
// and t, while 0x0A is bilinear with the nearest mip, repeating in both.
constexpr CodeImageRow s_codeImageRows[] = {
    {0, CODE_IMAGE_BLACK, 0x01, nullptr},
    {1, CODE_IMAGE_WHITE, 0x01, nullptr},
    {2, CODE_IMAGE_IDENTITY_NORMAL_MAP, 0x01, nullptr},
    {3, CODE_IMAGE_NONE, 0xE2, nullptr},
    {6, R_RENDERTARGET_SHADOWCOOKIE, 0x62, "shadowCookieSampler"},
    {7, R_RENDERTARGET_SHADOWMAP_SUN, SAMPLER_SHADOWMAP, "shadowmapSamplerSun"},
    {8, CODE_IMAGE_NONE, SAMPLER_SHADOWMAP, "shadowmapSamplerSpot"},
    {9, CODE_IMAGE_NONE, 0x62, "feedbackSampler"},
    {10, CODE_IMAGE_NONE, 0x62, nullptr},
    {11, CODE_IMAGE_NONE, 0x62, nullptr},
    {12, R_RENDERTARGET_POST_EFFECT_SRC, 0x62, "postEffectSrc"},
    {13, R_RENDERTARGET_POST_EFFECT_GODRAYS, 0x62, "postEffectGodRays"},
    {14, R_RENDERTARGET_POST_EFFECT_0, 0x62, "postEffect0"},
    {15, R_RENDERTARGET_POST_EFFECT_1, 0x62, "postEffect1"},
    {16, CODE_IMAGE_NONE, 0x00, "sampler.sky"},
    {17, CODE_IMAGE_NONE, 0x00, "attenuationSampler"},
    {18, CODE_IMAGE_NONE, 0x62, nullptr},
    {19, CODE_IMAGE_NONE, 0x62, nullptr},
    {20, R_RENDERTARGET_FLOAT_Z, 0x61, nullptr},
    {26, CODE_IMAGE_NONE, 0x62, "cinematicY"},
    {27, CODE_IMAGE_NONE, 0x62, "cinematicCr"},
    {28, CODE_IMAGE_NONE, 0x62, "cinematicCb"},
    {29, CODE_IMAGE_NONE, 0x62, "cinematicA"},
    {33, CODE_IMAGE_NONE, 0x0A, "terrainScorchTexture0"},
    {34, CODE_IMAGE_NONE, 0x0A, "terrainScorchTexture1"},
    {35, CODE_IMAGE_NONE, 0x0A, "terrainScorchTexture2"},
    {36, CODE_IMAGE_NONE, 0x0A, "terrainScorchTexture3"},
    {37, CODE_IMAGE_NONE, 0x0A, "terrainScorchTexture4"},
};
static_assert(std::size(s_codeImageRows) == 28);

// A new negative source needs its own case here, because the default uses the value as an index
// and would read before the array. A target that has no image gives null.
GfxImage* CodeImageOf(int source)
{
    switch (source)
    {
    case CODE_IMAGE_NONE:
        return nullptr;
    case CODE_IMAGE_BLACK:
        return rgi.blackImage;
    case CODE_IMAGE_WHITE:
        return rgi.whiteImage;
    case CODE_IMAGE_IDENTITY_NORMAL_MAP:
        return rgi.identityNormalMapImage;
    default:
        return gfxRenderTargets[source].image;
    }
}

constexpr int POST_EFFECT_0_PROG = 6;
constexpr unsigned char POST_EFFECT_0_CATEGORY = 6;
constexpr int POST_EFFECT_0_IMAGE_FLAGS = 0x30003;
// 2 to the 24th: the depth buffer's range.
constexpr float DEVICE_VIEWPORT_ZO = 16777216.0f;

void RB_SetDisplaySizedTarget(GfxRenderTargetId id, GfxImage* image, void* color)
{
    GfxRenderTarget& target = gfxRenderTargets[id];
    target.image = image;
    target.surface.color = color;
    target.surface.depthStencil = nullptr;
    target.width = vidConfig.displayWidth;
    target.height = vidConfig.displayHeight;
}
} // namespace

void RB_InitCodeImages()
{
    for (const CodeImageRow& row : s_codeImageRows)
    {
        gfxCmdBufInput.codeImages[row.slot] = CodeImageOf(row.source);
        // The platform's byte is copied now, so gfxMetrics must already hold it.
        gfxCmdBufInput.codeImageSamplerStates[row.slot] = row.samplerState == SAMPLER_SHADOWMAP
                                                              ? gfxMetrics.shadowmapSamplerState
                                                              : static_cast<unsigned char>(row.samplerState);
        rg.codeImageNames[row.slot] = row.name;
    }
}

void RB_InitBackendGlobalStructs()
{
    // This also drops debugFont, so RB_RegisterBackendAssets has to run afterwards.
    backEnd = r_backEndGlobals_t{};
    RB_ClearTextIcons();
    RB_InitSceneViewport();
    RB_InitCodeImages();
}

void RB_InitCodeConstants() {}

void RB_StreamInit() {}

void R_InitRenderTargets()
{
    vrxInitRenderModeObj();
    // With a null image, R_SetRenderTarget has nothing to unbind when it switches to this target
    // or the scene.
    RB_SetDisplaySizedTarget(R_RENDERTARGET_FRAME_BUFFER, nullptr, nullptr);
    RB_SetDisplaySizedTarget(R_RENDERTARGET_SCENE, nullptr, nullptr);
    GfxImage* image = Image_AllocProg(POST_EFFECT_0_PROG, POST_EFFECT_0_CATEGORY, 0);
    Image_Setup(image, int(vidConfig.displayWidth), int(vidConfig.displayHeight), 1,
                POST_EFFECT_0_IMAGE_FLAGS, GX_TF_I8, image->name);
    // The surface keeps its own copy of the pixel pointer, so it is taken after Image_Setup and
    // would go stale if the image's memory were replaced.
    RB_SetDisplaySizedTarget(R_RENDERTARGET_POST_EFFECT_0, image, image->pixels);
    // The shadow cookie draws into the post effect's memory: the two are never in use at once.
    gfxRenderTargets[R_RENDERTARGET_SHADOWCOOKIE] = gfxRenderTargets[R_RENDERTARGET_POST_EFFECT_0];
}

void RB_SetInitialState()
{
    memset(&gfxCmdBufInput, 0, sizeof(gfxCmdBufInput));
    R_InitCmdBufSourceState(&gfxCmdBufSourceState, &gfxCmdBufInput, 0);

    // The state changes reach the device through this pointer and do not test it for null.
    gfxCmdBufState.prim.device = &gWiiDevice;
    gWiiDevice.polyOffsetBias = 0.0f;
    // Polygon offsets are added to this value until R_SetDeviceViewport reads the real one back:
    // offset 2 gives a bias of -200, hence 16777016.
    gWiiDevice.viewportZO = DEVICE_VIEWPORT_ZO;
    gWiiDevice.depthTestEnable = true;
    gWiiDevice.depthWriteEnable = true;
    gWiiDevice.alphaTestRef = 0;
    gWiiDevice.alphaTestFunction = GX_ALWAYS;

    VGX::vrxSetZMode(1, GX_GEQUAL, 1);
    VGX::vrxSetZMode(1, GX_GEQUAL, 1);
    // The record must match what the pipe is sent, because SendDepthMode resends all three depth
    // fields when only one changes.
    gWiiDevice.depthTestFunction = GX_LEQUAL;
    VGX::vrxSetZMode(1, GX_LEQUAL, 1);

    VGX::vrxSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    VGX::vrxSetZCompLoc(0);

    R_SetTexFilter();
    R_InitCmdBufState(&gfxCmdBufState);
    RB_InitSceneViewport();
}

void RB_RegisterBackendAssets()
{
    backEnd.debugFont = R_RegisterFont("fonts/smalldevfont", 0);
}

void RB_SetBspImages()
{
    COM_TRACE_CALL();
    // A world must be loaded: the pointer is used unchecked. Call this again for each new world,
    // or the slots keep the previous one's images.
    const GfxWorld* world = rgp.world;
    gfxCmdBufInput.codeImages[TEXTURE_SRC_CODE_OUTDOOR] = world->outdoorImage;
    gfxCmdBufInput.codeImages[TEXTURE_SRC_CODE_SKY] = world->skyImage;
    gfxCmdBufInput.codeImageSamplerStates[TEXTURE_SRC_CODE_SKY] = world->skySamplerState;
}
