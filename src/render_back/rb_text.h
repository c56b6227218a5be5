// Text and icons drawn as 2-D quads, one per letter, with their colour codes, flags and timed effects; text
// placed in the world through the immediate 3-D path; and the table of icon materials that inline icons
// name.
#pragma once

#include "render/r_backend_data.h"

#include <cstdint>

struct Font_s;
struct Material;

// Render flags of a text record that the back end reads, beyond the combined ones the front end writes.
enum TextRenderFlag : int
{
    TEXT_FLAG_MONOSPACE = 0x1,
    TEXT_FLAG_CURSOR = 0x2,
    TEXT_FLAG_SHADOW = 0x4,
    TEXT_FLAG_SHADOW_FAR = 0x8,
    TEXT_FLAG_GLOW = 0x10,
    TEXT_FLAG_GLOW_FORCE_COLOR = 0x20,
    TEXT_FLAG_PULSE = 0x40,
    TEXT_FLAG_PADDING = 0x80,
    TEXT_FLAG_SUBTITLE = 0x100,
    TEXT_FLAG_CINEMATIC = 0x200,
    TEXT_FLAG_TYPEWRITER = 0x400,
    TEXT_FLAG_FADEIN = 0x800,
};

// ---- inline icons -----------------------------------------------------------------------------------------

// An inline icon in a text: "^", the type (1, or 2 mirrored), a width and a height code (signed bytes), and
// the icon's index in the table below in four bytes, most significant first: eight bytes, one letter.
constexpr int TEXT_ICON_ESCAPE_BYTES = 8;
constexpr unsigned char TEXT_ICON_TYPE = 1;
constexpr unsigned char TEXT_ICON_TYPE_MIRRORED = 2;

// The table's indices run from TEXT_ICON_FIRST_INDEX, so that none of their four bytes is ever 0: a text is
// copied up to its terminator on its way to the back end, and a zero byte would cut the escape. An index
// outside the registered ones (0 among them) names no icon.
constexpr int TEXT_ICON_LIMIT = 128;
constexpr uint32_t TEXT_ICON_FIRST_INDEX = 0x01010101;
static_assert((TEXT_ICON_FIRST_INDEX & 0xFF) + TEXT_ICON_LIMIT - 1 <= 0xFF,
              "every index keeps four non-zero bytes");

// The index of the material in the table, registering it on first sight; a null material gives 0. More
// materials than the table holds is a drop error.
uint32_t RB_RegisterTextIcon(const Material* material);
// The registered material of an index, or null.
const Material* RB_TextIconMaterial(uint32_t index);
// Forgets every icon: the renderer's materials are about to go.
void RB_ClearTextIcons();

// ---- drawing ----------------------------------------------------------------------------------------------

// Colours passed as one word are packed as the quad writers take them: red in the most significant byte.
void DrawText2D(const char* text, float x, float y, Font_s* font, float xScale, float yScale, float sinAngle,
                float cosAngle, GfxColor color, int maxLength, int renderFlags, int cursorPos,
                char cursorLetter, float padding, GfxColor glowForcedColor, int fxBirthTime, int fxLetterTime,
                int fxDecayStartTime, int fxDecayDuration, const Material* fxMaterial,
                const Material* fxMaterialGlow);
void RB_DrawTextInSpace(const char* text, Font_s* font, const float* org, const float* xPixelStep,
                        const float* yPixelStep, unsigned int color);
// One cell of a 16-cell strip of effect glyphs.
void DrawTextFxExtraCharacter(const Material* material, int charIndex, float x, float y, float w, float h,
                              float sinAngle, float cosAngle, unsigned int color);
// `icon` is the escape's type byte, with the six bytes after it; returns the icon's width in screen units,
// drawn or not.
float RB_DrawHudIcon(const char* icon, float x, float y, float sinAngle, float cosAngle, Font_s* font,
                     float xScale, float yScale, unsigned int color);
// Drawn only in the even 256 ms spans of the client's scaled time.
void RB_DrawCursor(const Material* material, unsigned char cursor, float x, float y, float sinAngle,
                   float cosAngle, Font_s* font, float xScale, float yScale, unsigned int color);

void RB_LookupColor(unsigned char c, unsigned char* color);
unsigned int RB_ProcessLetterColor(unsigned int color, unsigned int letter);
bool ValidGamePadButtonIcon(unsigned int letter);
unsigned char ModulateByteColors(unsigned char a, unsigned char b);
void RotateXY(float cosAngle, float sinAngle, float pivotX, float pivotY, float x, float y, float* outX,
              float* outY);
int GetMonospaceWidth(Font_s* font, int renderFlags);
