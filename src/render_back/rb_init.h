// The back end's start-up: its globals, the code-image table, the render targets and the pipe's first
// state, and the images of the loaded world.
#pragma once

struct Font_s;
struct GfxImage;

struct r_backEndGlobals_t
{
    int glowCount;
    GfxImage* glowImage;
    GfxImage* godRaysImage;
    Font_s* debugFont; // "fonts/smalldevfont", once the back end's assets are registered
};

extern r_backEndGlobals_t backEnd;

// Code-image slots the back end fills itself.
constexpr int TEXTURE_SRC_CODE_BLACK = 0;
constexpr int TEXTURE_SRC_CODE_WHITE = 1;
constexpr int TEXTURE_SRC_CODE_IDENTITY_NORMAL_MAP = 2;
constexpr int TEXTURE_SRC_CODE_SHADOWCOOKIE = 6;
constexpr int TEXTURE_SRC_CODE_SHADOWMAP_SUN = 7;
constexpr int TEXTURE_SRC_CODE_POST_EFFECT_0 = 14;
constexpr int TEXTURE_SRC_CODE_SKY = 16;
constexpr int TEXTURE_SRC_CODE_OUTDOOR = 19;

// Fills the code-image table: images, sampler bytes and names. A render target's image is copied as it
// stands, so a target made later reaches its slot only at the next start-up.
void RB_InitCodeImages();
