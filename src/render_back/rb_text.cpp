// Text drawn as one rotated 2-D quad per letter: colour codes, gamepad-button letters, inline icons from
// the table of registered icon materials, line breaks, the drop shadow, the glow pass, the blinking cursor
// and the three timed effects (fade-in, typewriter, pulse); text placed in the world drawn letter by letter
// through the immediate 3-D path; and the executors of both text commands.
#include "render_back/rb_text.h"

#include "client/cl_main.h"
#include "core/com_print.h"
#include "core/localization.h"
#include "core/q_math.h"
#include "core/q_shared.h"
#include "render/r_font.h"
#include "render_back/rb_backend.h"
#include "render_back/rb_draw.h"
#include "render_back/rb_rendercmds.h"
#include "render_back/rb_state.h"
#include "render_back/rb_tess.h"

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace
{
constexpr GfxColor Rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return GfxColor{.array = {r, g, b, a}};
}

// The colours of the codes "^0" to "^7"; 8 and 9 are the team colours the front end keeps.
const GfxColor color_table[8] = {Rgba(0, 0, 0, 255),      Rgba(255, 92, 92, 255),  Rgba(0, 255, 0, 255),
                                 Rgba(255, 255, 0, 255),  Rgba(0, 0, 255, 255),    Rgba(0, 255, 255, 255),
                                 Rgba(255, 92, 255, 255), Rgba(255, 255, 255, 255)};
// The colour of "^2" in subtitles, plain and cinematic.
constexpr GfxColor MY_ALTCOLOR_TWO = Rgba(230, 255, 230, 220);
constexpr GfxColor MY_ALTCOLOR_TWO_CINEMATIC = Rgba(230, 255, 230, 220);
// The four copies of a glowing letter, in units of twice the scale.
const float MY_OFFSETS[4][2] = {{-1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}};

constexpr float DEG_TO_RAD = 0.0174533f;
constexpr float FAST_TRIG_TWO_PI = 6.28318531f;
// cos(a + 3π/2) is sin a.
constexpr float FAST_SIN_PHASE = 4.71239f;

// The last letter of a pulse's build, and how much of the letter colour the glow pass keeps.
constexpr uint8_t RANDOM_LETTER_ALPHA = 192;
constexpr float GLOW_COLOR_SCALE = 0.06f;
// The glow's four copies: moved up and left by these shares of the letter, and enlarged by these.
constexpr float GLOW_SHIFT_X = -0.375f;
constexpr float GLOW_SHIFT_Y = -0.0625f;
constexpr float GLOW_GROW_X = 1.75f;
constexpr float GLOW_GROW_Y = 1.125f;
// The effect glyph strip: 16 cells across the texture.
constexpr int FX_STRIP_CELLS = 16;
constexpr float FX_STRIP_CELL_WIDTH = 0.0625f;
// The cursor blinks: shown in the even spans of this many milliseconds.
constexpr int CURSOR_BLINK_MSEC = 256;

const Material* s_textIcons[TEXT_ICON_LIMIT];
int s_textIconCount;

// cos a from p(x) = 6.28319x − 41.3417x³ + 81.6022x⁵ − 76.575x⁷ + 39.7107x⁹, which approximates sin 2πx on
// −0.25 to 0.25, of x = |frac(|a| / 2π) − 0.5| − 0.25. Plain float steps, so every processor gives the same
// bits.
float FastCos(float angle)
{
    const float turns = fabsf(angle) / FAST_TRIG_TWO_PI;
    const float x = fabsf(turns - floorf(turns) - 0.5f) - 0.25f;
    const float x2 = x * x;
    return x * (6.28319f + x2 * (-41.3417f + x2 * (81.6022f + x2 * (-76.575f + x2 * 39.7107f))));
}

unsigned int WithAlpha(unsigned int packed, uint8_t alpha)
{
    return (packed & 0xFFFFFF00u) | alpha;
}

GfxColor Unpack(unsigned int packed)
{
    return Rgba(uint8_t(packed >> 24), uint8_t(packed >> 16), uint8_t(packed >> 8), uint8_t(packed));
}

bool IsColorDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsIconType(char c)
{
    return c == TEXT_ICON_TYPE || c == TEXT_ICON_TYPE_MIRRORED;
}

// The bytes of an icon escape that are there, from its type byte up to the escape's end or the text's
// terminator, whichever comes first.
int IconEscapeBytesPresent(const char* icon)
{
    int n = 1;
    while (n < TEXT_ICON_ESCAPE_BYTES - 1 && icon[n])
        ++n;
    return n;
}

// A font or effect record may name no material: such a quad is not drawn.
void DrawRotatedQuad(const Material* material, float x, float y, float w, float h, float s0, float t0,
                     float s1, float t1, float sinAngle, float cosAngle, unsigned int color)
{
    if (!material)
        return;
    RB_DrawStretchPicRotate(material, x, y, w, h, s0, t0, s1, t1, sinAngle, cosAngle, color,
                            GFX_PRIM_STATS_HUD);
}

int SceneTime()
{
    return gfxCmdBufSourceState.sceneDef.time;
}

// The printed letters the timed effects pace, no more than the letter limit.
int64_t EffectTextLength(const char* text, int maxLength)
{
    const int length = SEH_PrintStrlen(text);
    return length < maxLength ? length : maxLength;
}

// The effect's times are the front end's and may be anything: sums and products are taken in 64 bits, and
// the seeds wrap as 32-bit words do.
int WrapToInt(int64_t value)
{
    return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

int SteppedTwice(int64_t value)
{
    int seed = WrapToInt(value);
    RandWithSeed(&seed);
    RandWithSeed(&seed);
    return seed;
}

// What an effect's timing decides for one draw of a text: whether a random letter ends it, the seed of
// that letter, the letter limit, and whether and how long it has been decaying.
struct TextFxVars
{
    bool drawRandomCharAtEnd = false;
    int randSeed = 1;
    int maxLength = 0;
    bool decaying = false;
    int64_t decayTimeElapsed = 0;
};

// The part every effect shares: the time since the text's birth, and false once it is past its decay.
bool EffectElapsed(int fxBirthTime, int fxDecayStartTime, int fxDecayDuration, int64_t* elapsed)
{
    *elapsed = int64_t(SceneTime()) - fxBirthTime;
    return *elapsed <= int64_t(fxDecayStartTime) + fxDecayDuration;
}

bool SetupFadeinFXVars(const char* text, int maxLength, int renderFlags, int fxBirthTime, int fxLetterTime,
                       int fxDecayStartTime, int fxDecayDuration, TextFxVars* fx)
{
    (void)text;
    (void)renderFlags;
    (void)fxLetterTime;
    fx->drawRandomCharAtEnd = false;
    fx->randSeed = 1;
    fx->maxLength = maxLength;
    int64_t elapsed;
    if (!EffectElapsed(fxBirthTime, fxDecayStartTime, fxDecayDuration, &elapsed))
        return false;
    if (elapsed <= fxDecayDuration)
    {
        fx->decaying = true;
        fx->decayTimeElapsed = fxDecayDuration - elapsed;
    }
    else if (elapsed > fxDecayStartTime)
    {
        fx->decaying = true;
        fx->decayTimeElapsed = elapsed - fxDecayStartTime;
    }
    return true;
}

bool SetupTypewriterFXVars(const char* text, int maxLength, int renderFlags, int fxBirthTime,
                           int fxLetterTime, int fxDecayStartTime, int fxDecayDuration, TextFxVars* fx)
{
    (void)renderFlags;
    fx->drawRandomCharAtEnd = false;
    fx->randSeed = 0;
    fx->maxLength = maxLength;
    int64_t elapsed;
    if (!EffectElapsed(fxBirthTime, fxDecayStartTime, fxDecayDuration, &elapsed))
        return false;
    const int64_t length = EffectTextLength(text, maxLength);
    // Without a time per letter there is no typing to pace: the text shows whole.
    if (fxLetterTime != 0 && elapsed <= length * fxLetterTime)
        fx->maxLength = WrapToInt(elapsed / fxLetterTime);
    else if (elapsed > fxDecayStartTime)
    {
        fx->decaying = true;
        fx->decayTimeElapsed = elapsed - fxDecayStartTime;
    }
    return true;
}

bool SetupPulseFXVars(const char* text, int maxLength, int renderFlags, int fxBirthTime, int fxLetterTime,
                      int fxDecayStartTime, int fxDecayDuration, TextFxVars* fx)
{
    fx->drawRandomCharAtEnd = false;
    fx->randSeed = 1;
    fx->maxLength = maxLength;
    if (!(renderFlags & TEXT_FLAG_PULSE))
        return true;
    int64_t elapsed;
    if (!EffectElapsed(fxBirthTime, fxDecayStartTime, fxDecayDuration, &elapsed))
        return false;
    const int64_t length = EffectTextLength(text, maxLength);
    if (fxLetterTime != 0 && elapsed < length * fxLetterTime)
    {
        const int64_t wholeLetters = elapsed / fxLetterTime;
        fx->maxLength = WrapToInt(wholeLetters + 1);
        fx->drawRandomCharAtEnd = true;
        // The random letter changes four times per letter time.
        const int64_t remainder = elapsed - wholeLetters * fxLetterTime;
        const int64_t quarter = fxLetterTime / 4;
        const int64_t step = quarter ? remainder / quarter : remainder;
        fx->randSeed = SteppedTwice(wholeLetters + length + step + fxBirthTime);
    }
    else if (elapsed > fxDecayStartTime)
    {
        fx->decaying = true;
        fx->decayTimeElapsed = elapsed - fxDecayStartTime;
        fx->randSeed = SteppedTwice(int64_t(fxBirthTime) + length);
    }
    return true;
}

// The alpha a decaying letter is drawn with: none at the decay's end, the letter's own at its start, and
// whole once past it. A decay of no duration is at its start.
uint8_t DecayAlpha(int64_t decayTime, int fxDecayDuration, uint8_t letterAlpha)
{
    float f = 1.0f;
    if (decayTime <= fxDecayDuration)
    {
        const float done = fxDecayDuration > 0 ? float(decayTime) / float(fxDecayDuration) : 0.0f;
        f = (1.0f - done) * (float(letterAlpha) / 255.0f);
    }
    const float alpha = floorf(255.0f * f + 0.5f);
    if (alpha <= 0.0f)
        return 0;
    if (alpha >= 255.0f)
        return 255;
    return uint8_t(alpha);
}

// The letter colour a colour code selects, and whether the glow of subtitle text is on after it.
GfxColor ColorOfCode(char digit, GfxColor commandColor, int renderFlags, bool* subtitleGlow)
{
    *subtitleGlow = false;
    if (digit == '7')
        return commandColor;
    GfxColor color;
    if (digit == '2' && (renderFlags & TEXT_FLAG_SUBTITLE))
    {
        color = (renderFlags & TEXT_FLAG_CINEMATIC) ? MY_ALTCOLOR_TWO_CINEMATIC : MY_ALTCOLOR_TWO;
        color.array[3] = ModulateByteColors(color.array[3], commandColor.array[3]);
        *subtitleGlow = true;
        return color;
    }
    RB_LookupColor(static_cast<unsigned char>(digit), color.array);
    color.array[3] = commandColor.array[3];
    return color;
}
} // namespace

// ---- the icon table ---------------------------------------------------------------------------------------

uint32_t RB_RegisterTextIcon(const Material* material)
{
    if (!material)
        return 0;
    for (int i = 0; i < s_textIconCount; ++i)
        if (s_textIcons[i] == material)
            return TEXT_ICON_FIRST_INDEX + uint32_t(i);
    if (s_textIconCount == TEXT_ICON_LIMIT)
        Com_Error(ERR_DROP, "RB_RegisterTextIcon: too many text icons (limit is %d)", TEXT_ICON_LIMIT);
    s_textIcons[s_textIconCount] = material;
    return TEXT_ICON_FIRST_INDEX + uint32_t(s_textIconCount++);
}

const Material* RB_TextIconMaterial(uint32_t index)
{
    const uint32_t slot = index - TEXT_ICON_FIRST_INDEX;
    return slot < uint32_t(s_textIconCount) ? s_textIcons[slot] : nullptr;
}

void RB_ClearTextIcons()
{
    for (const Material*& icon : s_textIcons)
        icon = nullptr;
    s_textIconCount = 0;
}

// ---- colours and letters ----------------------------------------------------------------------------------

void RB_LookupColor(unsigned char c, unsigned char* color)
{
    const int index = ColorIndex(static_cast<char>(c));
    GfxColor picked;
    if (index < 8)
        picked = color_table[index];
    else if (index == 8)
        picked = rg.color_allies;
    else
        picked = rg.color_axis;
    for (int i = 0; i < 4; ++i)
        color[i] = picked.array[i];
}

bool ValidGamePadButtonIcon(unsigned int letter)
{
    return (letter >= 1 && letter <= 6) || (letter >= 14 && letter <= 23) || (letter >= 28 && letter <= 31) ||
           letter == 188 || letter == 189;
}

unsigned int RB_ProcessLetterColor(unsigned int color, unsigned int letter)
{
    // A button's picture keeps its own colours.
    return ValidGamePadButtonIcon(letter) ? WithAlpha(0xFFFFFFFFu, uint8_t(color)) : color;
}

unsigned char ModulateByteColors(unsigned char a, unsigned char b)
{
    return static_cast<unsigned char>(255.0f * (float(a) / 255.0f) * (float(b) / 255.0f));
}

void RotateXY(float cosAngle, float sinAngle, float pivotX, float pivotY, float x, float y, float* outX,
              float* outY)
{
    *outX = pivotX + cosAngle * (x - pivotX) - sinAngle * (y - pivotY);
    *outY = pivotY + cosAngle * (y - pivotY) + sinAngle * (x - pivotX);
}

int GetMonospaceWidth(Font_s* font, int renderFlags)
{
    if (!(renderFlags & TEXT_FLAG_MONOSPACE))
        return 0;
    return R_GetCharacterGlyph(font, 'o')->dx;
}

// ---- icons, effect glyphs and the cursor ------------------------------------------------------------------

void DrawTextFxExtraCharacter(const Material* material, int charIndex, float x, float y, float w, float h,
                              float sinAngle, float cosAngle, unsigned int color)
{
    const int cell = charIndex % FX_STRIP_CELLS;
    DrawRotatedQuad(material, x, y, w, h, float(cell) * FX_STRIP_CELL_WIDTH, 0.0f,
                    float(cell + 1) * FX_STRIP_CELL_WIDTH, 1.0f, sinAngle, cosAngle, color);
}

float RB_DrawHudIcon(const char* icon, float x, float y, float sinAngle, float cosAngle, Font_s* font,
                     float xScale, float yScale, unsigned int color)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(icon);
    // In 64 bits: a font's pixel height is whatever its file says.
    const int64_t pixelHeight = font->pixelHeight;
    const float w =
        xScale * float(((int64_t(static_cast<signed char>(bytes[1])) - 16) * pixelHeight + 16) / 32);
    const float h =
        yScale * float(((int64_t(static_cast<signed char>(bytes[2])) - 16) * pixelHeight + 16) / 32);
    const uint32_t index =
        uint32_t(bytes[3]) << 24 | uint32_t(bytes[4]) << 16 | uint32_t(bytes[5]) << 8 | bytes[6];
    // An icon the table does not hold still takes its room.
    if (const Material* material = RB_TextIconMaterial(index))
    {
        const float s0 = bytes[0] == TEXT_ICON_TYPE_MIRRORED ? 1.0f : 0.0f;
        DrawRotatedQuad(material, x, y - 0.5f * (h + float(font->pixelHeight) * yScale), w, h, s0, 0.0f,
                        1.0f - s0, 1.0f, sinAngle, cosAngle, color);
    }
    return w;
}

void RB_DrawCursor(const Material* material, unsigned char cursor, float x, float y, float sinAngle,
                   float cosAngle, Font_s* font, float xScale, float yScale, unsigned int color)
{
    if ((CL_ScaledMilliseconds() / CURSOR_BLINK_MSEC) % 2 != 0)
        return;
    const Glyph* glyph = R_GetCharacterGlyph(font, cursor);
    DrawRotatedQuad(material, x, y + float(glyph->y0) * yScale, float(glyph->pixelWidth) * xScale,
                    float(glyph->pixelHeight) * yScale, glyph->s0, glyph->t0, glyph->s1, glyph->t1, sinAngle,
                    cosAngle, RB_ProcessLetterColor(color, cursor));
}

// ---- 2-D text ---------------------------------------------------------------------------------------------

void DrawText2D(const char* text, float x, float y, Font_s* font, float xScale, float yScale, float sinAngle,
                float cosAngle, GfxColor color, int maxLength, int renderFlags, int cursorPos,
                char cursorLetter, float padding, GfxColor glowForcedColor, int fxBirthTime, int fxLetterTime,
                int fxDecayStartTime, int fxDecayDuration, const Material* fxMaterial,
                const Material* fxMaterialGlow)
{
    // A text record may name no font; it has nothing to draw its letters with.
    if (!text || !font)
        return;
    GfxColor shadowColor = Rgba(0, 0, 0, color.array[3]);
    const int monospaceWidth = GetMonospaceWidth(font, renderFlags);

    TextFxVars fx;
    bool drawn;
    if (renderFlags & TEXT_FLAG_FADEIN)
        drawn = SetupFadeinFXVars(text, maxLength, renderFlags, fxBirthTime, fxLetterTime, fxDecayStartTime,
                                  fxDecayDuration, &fx);
    else if (renderFlags & TEXT_FLAG_TYPEWRITER)
        drawn = SetupTypewriterFXVars(text, maxLength, renderFlags, fxBirthTime, fxLetterTime,
                                      fxDecayStartTime, fxDecayDuration, &fx);
    else
        drawn = SetupPulseFXVars(text, maxLength, renderFlags, fxBirthTime, fxLetterTime, fxDecayStartTime,
                                 fxDecayDuration, &fx);
    if (!drawn)
        return;

    const float padAdvance = (renderFlags & TEXT_FLAG_PADDING) ? padding * xScale : 0.0f;
    const float shadowOffset = (renderFlags & TEXT_FLAG_SHADOW_FAR) ? 2.0f : 1.0f;
    const int passCount = (renderFlags & TEXT_FLAG_GLOW) ? 2 : 1;
    // Every letter turns about the text's start point.
    const float startX = x - 0.5f * xScale;
    const float startY = y - 0.5f * yScale;
    uint8_t effectAlpha = 255;

    for (int pass = 0; pass < passCount; ++pass)
    {
        const Material* material = pass ? font->glowMaterial : font->material;
        float xa = startX;
        float ya = startY;
        GfxColor letterColor = color;
        int passRandSeed = fx.randSeed;
        int letterCount = 0;
        // A negative limit is none: the letters run to the text's end, the count never wrapping past it.
        int limit = fx.maxLength < 0 ? INT_MAX : fx.maxLength;
        bool subtitleGlow = false;
        const char* p = text;
        while (*p && limit)
        {
            int trailing;
            unsigned int letter = SEH_ReadCharFromString(&p, &trailing);
            if (letter == '^' && IsColorDigit(*p))
            {
                letterColor = ColorOfCode(*p, color, renderFlags, &subtitleGlow);
                ++p;
                letterCount += 2;
                continue;
            }

            const bool randomLetter = fx.drawRandomCharAtEnd && limit == 1;
            bool drawFxGlyph = false;
            if (randomLetter)
            {
                letter = static_cast<unsigned char>(R_FontGetRandomLetter(font, passRandSeed));
                effectAlpha = RANDOM_LETTER_ALPHA;
                drawFxGlyph = (RandWithSeed(&passRandSeed) & 1) != 0;
            }

            if (letter == '^' && IsIconType(*p))
            {
                const int present = IconEscapeBytesPresent(p);
                if (present == TEXT_ICON_ESCAPE_BYTES - 1)
                {
                    float rx, ry;
                    RotateXY(cosAngle, sinAngle, startX, startY, xa, ya, &rx, &ry);
                    xa += RB_DrawHudIcon(p, rx, ry, sinAngle, cosAngle, font, xScale, yScale,
                                         RB_PackColor(letterColor));
                    xa += padAdvance;
                }
                // A cut escape stops at the text's terminator and draws nothing.
                p += present;
                ++letterCount;
                --limit;
                continue;
            }
            if (letter == '\n')
            {
                xa = startX;
                ya += float(font->pixelHeight) * yScale;
                continue;
            }
            if (letter == '\r')
            {
                xa = startX;
                continue;
            }

            if (fx.decaying)
                effectAlpha = DecayAlpha(fx.decayTimeElapsed, fxDecayDuration, letterColor.array[3]);
            int fxCell = 0;
            if (drawFxGlyph)
            {
                int seed = passRandSeed;
                fxCell = RandWithSeed(&seed);
            }

            const Glyph* glyph = R_GetCharacterGlyph(font, drawFxGlyph ? 'O' : letter);
            const float xAdj = float(glyph->x0) * xScale;
            const float yAdj = float(glyph->y0) * yScale;
            const float w = float(glyph->pixelWidth) * xScale;
            const float h = float(glyph->pixelHeight) * yScale;
            unsigned int drawColor = RB_ProcessLetterColor(RB_PackColor(letterColor), letter);
            if (fx.decaying || randomLetter)
            {
                drawColor = WithAlpha(drawColor, ModulateByteColors(uint8_t(drawColor), effectAlpha));
                shadowColor.array[3] = effectAlpha;
            }

            float rx, ry;
            if (pass == 0)
            {
                if (renderFlags & TEXT_FLAG_SHADOW)
                {
                    RotateXY(cosAngle, sinAngle, startX, startY, xa + xAdj + shadowOffset,
                             ya + yAdj + shadowOffset, &rx, &ry);
                    if (drawFxGlyph)
                        DrawTextFxExtraCharacter(fxMaterial, fxCell, rx, ry, w, h, sinAngle, cosAngle,
                                                 RB_PackColor(shadowColor));
                    else
                        DrawRotatedQuad(material, rx, ry, w, h, glyph->s0, glyph->t0, glyph->s1, glyph->t1,
                                        sinAngle, cosAngle, RB_PackColor(shadowColor));
                }
                RotateXY(cosAngle, sinAngle, startX, startY, xa + xAdj, ya + yAdj, &rx, &ry);
                if (drawFxGlyph)
                    DrawTextFxExtraCharacter(fxMaterial, fxCell, rx, ry, w, h, sinAngle, cosAngle, drawColor);
                else
                    DrawRotatedQuad(material, rx, ry, w, h, glyph->s0, glyph->t0, glyph->s1, glyph->t1,
                                    sinAngle, cosAngle, drawColor);
                if ((renderFlags & TEXT_FLAG_CURSOR) && letterCount == cursorPos)
                {
                    RotateXY(cosAngle, sinAngle, startX, startY, xa + xAdj, ya, &rx, &ry);
                    RB_DrawCursor(material, static_cast<unsigned char>(cursorLetter), rx, ry, sinAngle,
                                  cosAngle, font, xScale, yScale, drawColor);
                }
            }
            else if (!(renderFlags & TEXT_FLAG_SUBTITLE) || subtitleGlow)
            {
                GfxColor glow = Unpack(drawColor);
                for (int i = 0; i < 3; ++i)
                    glow.array[i] = (renderFlags & TEXT_FLAG_GLOW_FORCE_COLOR)
                                        ? glowForcedColor.array[i]
                                        : uint8_t(float(glow.array[i]) * GLOW_COLOR_SCALE);
                const unsigned int glowColor = RB_PackColor(glow);
                if (drawFxGlyph)
                {
                    RotateXY(cosAngle, sinAngle, startX, startY, xa + xAdj, ya + yAdj, &rx, &ry);
                    DrawTextFxExtraCharacter(fxMaterialGlow, fxCell, rx, ry, w, h, sinAngle, cosAngle,
                                             glowColor);
                }
                else
                {
                    const float baseX = xa + xAdj + GLOW_SHIFT_X * float(glyph->pixelWidth) * xScale;
                    const float baseY = ya + yAdj + GLOW_SHIFT_Y * float(glyph->pixelHeight) * yScale;
                    for (const float* offset : MY_OFFSETS)
                    {
                        RotateXY(cosAngle, sinAngle, startX, startY, baseX + 2.0f * offset[0] * xScale,
                                 baseY + 2.0f * offset[1] * yScale, &rx, &ry);
                        DrawRotatedQuad(material, rx, ry, GLOW_GROW_X * float(glyph->pixelWidth) * xScale,
                                        GLOW_GROW_Y * float(glyph->pixelHeight) * yScale, glyph->s0,
                                        glyph->t0, glyph->s1, glyph->t1, sinAngle, cosAngle, glowColor);
                    }
                }
            }

            const int advance = (renderFlags & TEXT_FLAG_MONOSPACE) ? monospaceWidth : glyph->dx;
            xa += float(advance) * xScale + padAdvance;
            ++letterCount;
            --limit;
        }
        if ((renderFlags & TEXT_FLAG_CURSOR) && letterCount == cursorPos)
        {
            float rx, ry;
            RotateXY(cosAngle, sinAngle, startX, startY, xa, ya, &rx, &ry);
            RB_DrawCursor(material, static_cast<unsigned char>(cursorLetter), rx, ry, sinAngle, cosAngle,
                          font, xScale, yScale, RB_PackColor(color));
        }
    }
}

// ---- text in space ----------------------------------------------------------------------------------------

void RB_DrawTextInSpace(const char* text, Font_s* font, const float* org, const float* xPixelStep,
                        const float* yPixelStep, unsigned int color)
{
    if (!text || !font)
        return;
    if (tess.indexCount)
        RB_EndTessSurface();
    R_Set3D(&gfxCmdBufSourceState);
    float pen[3];
    for (int k = 0; k < 3; ++k)
        pen[k] = org[k] - 0.5f * xPixelStep[k] - 0.5f * yPixelStep[k];
    // Every letter is a glyph here: no colour codes, icons or line breaks.
    for (const char* p = text; *p;)
    {
        int trailing;
        const unsigned int letter = SEH_ReadCharFromString(&p, &trailing);
        const Glyph* glyph = R_GetCharacterGlyph(font, letter);
        float corner[3], dx[3], dy[3];
        for (int k = 0; k < 3; ++k)
        {
            corner[k] = pen[k] + float(glyph->x0) * xPixelStep[k] + float(glyph->y0) * yPixelStep[k];
            dx[k] = float(glyph->pixelWidth) * xPixelStep[k];
            dy[k] = float(glyph->pixelHeight) * yPixelStep[k];
        }
        if (font->material)
            RB_DrawCharInSpace(font->material, corner, dx, dy, glyph, RB_ProcessLetterColor(color, letter));
        for (int k = 0; k < 3; ++k)
            pen[k] += float(glyph->dx) * xPixelStep[k];
    }
    if (tess.indexCount)
        RB_EndTessSurface();
}

// ---- the executors ----------------------------------------------------------------------------------------

void RB_DrawText2DCmd(GfxRenderCommandExecState* execState)
{
    const auto* cmd = static_cast<const GfxCmdDrawText2D*>(execState->cmd);
    const float angle = cmd->rotation * DEG_TO_RAD;
    DrawText2D(R_TextRecordText(cmd), cmd->x, cmd->y, cmd->font, cmd->xScale, cmd->yScale,
               FastCos(angle + FAST_SIN_PHASE), FastCos(angle), cmd->color, cmd->maxChars, cmd->renderFlags,
               cmd->cursorPos, cmd->cursorLetter, cmd->padding, cmd->glowForceColor, cmd->fxBirthTime,
               cmd->fxLetterTime, cmd->fxDecayStartTime, cmd->fxDecayDuration, cmd->fxMaterial,
               cmd->fxMaterialGlow);
    RB_NextRenderCommand(execState);
}

void RB_DrawText3DCmd(GfxRenderCommandExecState* execState)
{
    const auto* cmd = static_cast<const GfxCmdDrawText3D*>(execState->cmd);
    // The text runs on past the record's declared fields, up to its byte count.
    const char* text = reinterpret_cast<const char*>(cmd) + offsetof(GfxCmdDrawText3D, text);
    RB_DrawTextInSpace(text, cmd->font, cmd->org, cmd->xPixelStep, cmd->yPixelStep, RB_PackColor(cmd->color));
    RB_NextRenderCommand(execState);
}
