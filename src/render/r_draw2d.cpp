// The stand-in fonts and materials the 2-D commands name, and the fixed-width text metrics that the console,
// HUD and menus lay their text out with.
#include "render/r_draw2d.h"
#include "render/r_material_query.h"

#include "core/localization.h"
#include "core/q_angles.h"
#include "core/q_shared.h"
#include "host/os/os.h"
#include "render/r_font.h"
#include "render/r_refdef.h"
#include "render/render.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string_view>

namespace
{
// ---- stand-in materials and fonts -------------------------------------------------------------------

constexpr int MAX_STANDIN_MATERIALS = 256;
constexpr int MATERIAL_NAME_CHARS = 64;

// A material handle is the address of its name's slot; nothing reads through it.
struct MaterialSlot
{
    char name[MATERIAL_NAME_CHARS];
};
MaterialSlot s_materials[MAX_STANDIN_MATERIALS];
int s_materialCount;
// Given for an empty name and once the table is full.
MaterialSlot s_defaultMaterial = {"$default"};

struct FontSize
{
    const char* name;
    int pixelHeight;
};
// The sizes of the fonts the client and the menus ask for; any other font is 16 pixels high.
const FontSize s_fontSizes[] = {
    {"fonts/consoleFont", 16},  {"fonts/smallFont", 16},     {"fonts/normalFont", 16},
    {"fonts/smallDevFont", 16}, {"fonts/bigDevFont", 24},    {"fonts/bigFont", 24},
    {"fonts/boldFont", 24},     {"fonts/objectiveFont", 24}, {"fonts/extraBigFont", 48},
    {"fonts/hudBigFont", 48},
};

constexpr int MAX_STANDIN_FONTS = 32;
constexpr int FONT_NAME_CHARS = 64;
struct FontSlot
{
    char name[FONT_NAME_CHARS];
    Font_s font;
};
FontSlot s_fonts[MAX_STANDIN_FONTS];
int s_fontCount;

// Every letter of a stand-in font advances by half the font's height.
int LetterAdvance(const Font_s* font)
{
    if (!font || font->pixelHeight <= 0)
        return 0;
    return font->pixelHeight / 2 > 0 ? font->pixelHeight / 2 : 1;
}

// The width of an inline image code whose size byte is w.
int IconWidth(signed char w, const Font_s* font)
{
    int pixelHeight = font ? font->pixelHeight : 0;
    return ((w - 16) * pixelHeight + 16) / 32;
}

bool IsIconKind(char c)
{
    return c == 1 || c == 2;
}
} // namespace

// ---- materials and fonts --------------------------------------------------------------------------------

Material* Material_RegisterHandle(const char* name, int imageTrack)
{
    (void)imageTrack;
    if (!name || !name[0])
        return reinterpret_cast<Material*>(&s_defaultMaterial);
    for (int i = 0; i < s_materialCount; ++i)
        if (!strcmp(s_materials[i].name, name))
            return reinterpret_cast<Material*>(&s_materials[i]);
    if (s_materialCount == MAX_STANDIN_MATERIALS)
        return reinterpret_cast<Material*>(&s_defaultMaterial);
    MaterialSlot& slot = s_materials[s_materialCount++];
    I_strncpyz(slot.name, name, sizeof(slot.name));
    return reinterpret_cast<Material*>(&slot);
}

// Stand-in materials have no techniques and no states: none is unsuitable for a 2-D pass.
const Material* R_DefaultMaterial()
{
    return reinterpret_cast<const Material*>(&s_defaultMaterial);
}

bool Material_IsDefault(const Material* material)
{
    return material == R_DefaultMaterial();
}

bool Material_HasFogableTechnique(const Material* material)
{
    return false;
}

bool Material_UsesDepthBuffer(const Material* material)
{
    return false;
}

bool Material_IsCinematic(const Material* material)
{
    return false;
}

const char* R_MaterialName(const Material* material)
{
    if (!material)
        return "(none)";
    const auto* slot = reinterpret_cast<const MaterialSlot*>(material);
    if (slot == &s_defaultMaterial || (slot >= s_materials && slot < s_materials + s_materialCount))
        return slot->name;
    return "(unknown)";
}

Font_s* R_RegisterFont(const char* name, int imageTrack)
{
    (void)imageTrack;
    if (!name)
        name = "";
    for (int i = 0; i < s_fontCount; ++i)
        if (!strcmp(s_fonts[i].name, name))
            return &s_fonts[i].font;
    // A full table gives its last font rather than growing.
    if (s_fontCount == MAX_STANDIN_FONTS)
        return &s_fonts[MAX_STANDIN_FONTS - 1].font;
    FontSlot& slot = s_fonts[s_fontCount++];
    I_strncpyz(slot.name, name, sizeof(slot.name));
    slot.font = {};
    slot.font.fontName = slot.name;
    slot.font.pixelHeight = 16;
    for (const FontSize& size : s_fontSizes)
        if (!strcmp(size.name, name))
            slot.font.pixelHeight = size.pixelHeight;
    return &slot.font;
}

// ---- metrics ----------------------------------------------------------------------------------------------

int R_TextHeight(Font_s* font)
{
    return font ? font->pixelHeight : 0;
}

float R_NormalizedTextScale(Font_s* font, float scale)
{
    if (!font || font->pixelHeight <= 0)
        return scale;
    return scale * 48.0f / static_cast<float>(font->pixelHeight);
}

int R_TextWidth(const char* text, int maxChars, Font_s* font)
{
    if (!text)
        return 0;
    if (maxChars <= 0)
        maxChars = 0x7FFFFFFF;
    const int advance = LetterAdvance(font);
    int count = 0;
    int lineWidth = 0;
    int widest = 0;
    const char* p = text;
    while (*p && count < maxChars)
    {
        int trailing;
        unsigned int letter = SEH_ReadCharFromString(&p, &trailing);
        if (letter == '\r' || letter == '\n')
            lineWidth = 0;
        else if (letter == '^' && *p >= '0' && *p <= '9')
            ++p;
        else
        {
            lineWidth += advance;
            if (lineWidth > widest)
                widest = lineWidth;
            ++count;
        }
    }
    return widest;
}

int R_TextLineWrapPosition(const char* text, int bufferSize, int pixelsAvailable, Font_s* font, float scale)
{
    if (!text)
        return 0;
    if (bufferSize <= 0)
        bufferSize = 0x7FFFFFFF;
    const int advance = LetterAdvance(font);
    int used = 0;
    int wrap = -1;
    int lastStart = 0;
    int pos = 0;
    while (text[pos])
    {
        const int start = pos;
        lastStart = start;
        const char* p = text + pos;
        int trailing;
        unsigned int letter = SEH_ReadCharFromString(&p, &trailing);
        pos = static_cast<int>(p - text);
        if (letter == '\r')
        {
            used = 0;
            continue;
        }
        if (letter == '\n')
            return pos;
        if (letter == '^' && text[pos] >= '0' && text[pos] <= '9')
            ++pos;
        else if (letter == '^' && IsIconKind(text[pos]))
        {
            used += IconWidth(text[pos + 1] ? static_cast<signed char>(text[pos + 1]) : 0, font);
            if (start != 0)
                wrap = start;
            // Only the bytes that are there: a cut-off code ends with the text.
            for (int k = 0; k < 7 && text[pos]; ++k)
                ++pos;
        }
        else
        {
            used += advance;
            if (start != 0 && letter < 256 && isspace(static_cast<int>(letter)))
                wrap = start;
        }
        if (wrap >= 0 && static_cast<float>(used) * scale > static_cast<float>(pixelsAvailable))
            return wrap;
        if (pos > bufferSize)
            return wrap >= 0 ? wrap : start;
    }
    if (pos == bufferSize)
        return wrap >= 0 ? wrap : lastStart;
    return pos;
}

int R_ConsoleTextWidth(const char* textPool, int poolSize, int firstChar, int charCount, Font_s* font)
{
    if (!textPool || poolSize <= 0 || charCount <= 0)
        return 0;
    const int mask = poolSize - 1;
    const int advance = LetterAdvance(font);
    const int end = (firstChar + charCount) & mask;
    int width = 0;
    int pos = firstChar & mask;
    // Each step moves at least one byte, so charCount steps cover the region whatever it holds.
    for (int step = 0; step < charCount && pos != end; ++step)
    {
        const auto first = static_cast<unsigned char>(textPool[pos]);
        const auto second = static_cast<unsigned char>(textPool[(pos + 1) & mask]);
        int used;
        int trailing;
        unsigned int letter = SEH_DecodeLetter(first, second, &used, &trailing);
        if (letter == '^' && second >= '0' && second <= '9')
            used = 2;
        else if (letter == '^' && IsIconKind(static_cast<char>(second)))
        {
            width += IconWidth(static_cast<signed char>(textPool[(pos + 2) & mask]), font);
            used = 8;
        }
        else
            width += advance;
        pos = (pos + used) & mask;
    }
    return width;
}

