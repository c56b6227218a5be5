// The renderer's 2-D command queue in its recording form, the stand-in fonts it names, and
// the fixed-width text metrics that the console, HUD and menus lay their text out with.
#include "render/r_draw2d.h"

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
// ---- stand-in fonts -------------------------------------------------------------------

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

// ---- the log ------------------------------------------------------------------------------------------

// Past this the in-memory log starts again, so that a long run without a reader does not grow for ever.
constexpr size_t DRAW_LOG_MEMORY_LIMIT = 8u << 20;
std::string s_log;
// A process with no reader of the in-memory log keeps none: filling its room would hold up to its whole
// size of pages for nothing, a little more with every frame.
bool s_logInMemory = true;
FILE* s_logFile;
unsigned int s_logFileFrames;

// The line being built. Lines are built here and the log keeps its room: once both have grown to their
// size, a frame's drawing takes nothing from the heap.
std::string s_line;
// Room for the longest line: a text of the longest string the HUD draws (1,024 characters) with its
// placement and colour.
constexpr size_t DRAW_LOG_LINE_ROOM = 2048;

std::string& NewLine(const char* kind)
{
    if (s_line.capacity() < DRAW_LOG_LINE_ROOM)
        s_line.reserve(DRAW_LOG_LINE_ROOM);
    s_line.assign(kind);
    return s_line;
}

// A line of the file, flushed at once so that a run that ends abruptly leaves its last frame readable.
void WriteFileLine(std::string_view line)
{
    if (!s_logFile)
        return;
    fwrite(line.data(), 1, line.size(), s_logFile);
    fputc('\n', s_logFile);
    fflush(s_logFile);
}

void AppendLine(std::string_view line)
{
    WriteFileLine(line);
    if (!s_logInMemory)
        return;
    // The log's whole room is taken at once, so that it does not grow by steps through a long run.
    if (s_log.capacity() < DRAW_LOG_MEMORY_LIMIT)
        s_log.reserve(DRAW_LOG_MEMORY_LIMIT);
    if (s_log.size() + line.size() + 1 > DRAW_LOG_MEMORY_LIMIT)
        s_log.clear();
    s_log += line;
    s_log += '\n';
}

void Appendf(std::string& out, const char* fmt, ...)
{
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof(buf), fmt, ap);
    va_end(ap);
    out += buf;
}

// Floats with six significant digits: the same bits always give the same text.
void AppendFloat(std::string& out, float v)
{
    Appendf(out, " %.6g", static_cast<double>(v));
}

void AppendColor(std::string& out, const char* label, const float* color)
{
    out += ' ';
    out += label;
    out += '(';
    if (!color)
        out += "none";
    else
        Appendf(out, "%.3f %.3f %.3f %.3f", static_cast<double>(color[0]), static_cast<double>(color[1]),
                static_cast<double>(color[2]), static_cast<double>(color[3]));
    out += ')';
}

void AppendByte(std::string& out, unsigned char c)
{
    if (c == '"' || c == '\\')
    {
        out += '\\';
        out += static_cast<char>(c);
    }
    else if (c < 32 || c >= 127)
        Appendf(out, "\\x%02x", c);
    else
        out += static_cast<char>(c);
}

// A text as far as maxChars letters reach (no limit when 0 or less; colour codes are no letters), quoted,
// with control and high bytes written as escapes.
void AppendText(std::string& out, const char* text, int maxChars)
{
    out += " \"";
    if (text)
    {
        const int limit = maxChars > 0 ? maxChars : 0x7FFFFFFF;
        int letters = 0;
        for (const char* p = text; *p && letters < limit; ++p)
        {
            if (Q_IsColorString(p))
            {
                AppendByte(out, static_cast<unsigned char>(*p++));
                AppendByte(out, static_cast<unsigned char>(*p));
                continue;
            }
            AppendByte(out, static_cast<unsigned char>(*p));
            ++letters;
        }
    }
    out += '"';
}

void AppendPoolText(std::string& out, const char* pool, int poolSize, int firstChar, int charCount)
{
    out += " \"";
    if (pool && poolSize > 0)
        for (int i = 0; i < charCount; ++i)
            AppendByte(out, static_cast<unsigned char>(pool[(firstChar + i) & (poolSize - 1)]));
    out += '"';
}

void AppendFont(std::string& out, const Font_s* font)
{
    out += " font=";
    out += font && font->fontName ? font->fontName : "(none)";
}

void AppendMaterial(std::string& out, const Material* material)
{
    out += " material=";
    out += R_MaterialName(material);
}

std::string& PicLine(const char* kind, float x, float y, float w, float h)
{
    std::string& line = NewLine(kind);
    AppendFloat(line, x);
    AppendFloat(line, y);
    AppendFloat(line, w);
    AppendFloat(line, h);
    return line;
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

// ---- fonts ----------------------------------------------------------------------------------------------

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

// ---- command lists --------------------------------------------------------------------------------------

void R_BeginFrame()
{
    // In the file each frame's lines follow a marker with the frame's number and the host clock's reading
    // in milliseconds; the in-memory log, read by its takers a stretch at a time, has no markers.
    if (!s_logFile)
        return;
    fprintf(s_logFile, "frame %u %lld\n", s_logFileFrames++,
            static_cast<long long>(OSTicksToMilliseconds(OSGetTime())));
    fflush(s_logFile);
}

void R_LogSceneView(const refdef_s* refdef)
{
    // The 3-D scene is not drawn yet; the file keeps the view each frame's scene was given, its floats
    // exact, so that two runs can be compared view for view.
    if (!s_logFile || !refdef)
        return;
    float angles[3];
    AxisToAngles(refdef->viewaxis, angles);
    fprintf(s_logFile, "scene time=%d origin %.9g %.9g %.9g angles %.9g %.9g %.9g fov %.9g\n", refdef->time,
            static_cast<double>(refdef->vieworg[0]), static_cast<double>(refdef->vieworg[1]),
            static_cast<double>(refdef->vieworg[2]), static_cast<double>(angles[0]),
            static_cast<double>(angles[1]), static_cast<double>(angles[2]),
            static_cast<double>(refdef->fov_x));
    fflush(s_logFile);
}

bool R_DrawLogFileOpen()
{
    return s_logFile != nullptr;
}

void R_LogFileLine(const char* line)
{
    WriteFileLine(line);
}

void R_BeginClientCmdList2D()
{
    AppendLine("begin2d");
}

void R_BeginSharedCmdList()
{
    AppendLine("beginshared");
}

void R_AddCmdEndOfList()
{
    AppendLine("endoflist");
}

void R_AddCmdProjectionSet2D()
{
    AppendLine("projection2d");
}

void R_AddCmdClearScreen(int whichToClear, const float* color, float depth, unsigned char stencil)
{
    std::string& line = NewLine("clear");
    Appendf(line, " which=%d", whichToClear);
    AppendColor(line, "rgba", color);
    AppendFloat(line, depth);
    Appendf(line, " stencil=%d", stencil);
    AppendLine(line);
}

void R_AddCmdSetViewportValues(int x, int y, int width, int height)
{
    std::string& line = NewLine("viewport");
    Appendf(line, " %d %d %d %d", x, y, width, height);
    AppendLine(line);
}

// ---- pictures -------------------------------------------------------------------------------------------

// A picture's line: its rectangle and texture rectangle, then what the kind adds (an angle), its colour and
// material.
static void StretchPicLine(const char* kind, float x, float y, float w, float h, float s0, float t0, float s1,
                           float t1, const float* angle, const float* color, Material* material)
{
    std::string& line = PicLine(kind, x, y, w, h);
    AppendFloat(line, s0);
    AppendFloat(line, t0);
    AppendFloat(line, s1);
    AppendFloat(line, t1);
    if (angle)
        AppendFloat(line, *angle);
    AppendColor(line, "rgba", color);
    AppendMaterial(line, material);
    AppendLine(line);
}

void R_AddCmdDrawStretchPic(float x, float y, float w, float h, float s0, float t0, float s1, float t1,
                            const float* color, Material* material)
{
    StretchPicLine("pic", x, y, w, h, s0, t0, s1, t1, nullptr, color, material);
}

void R_AddCmdDrawStretchPicFlipST(float x, float y, float w, float h, float s0, float t0, float s1, float t1,
                                  const float* color, Material* material)
{
    StretchPicLine("picflip", x, y, w, h, s0, t0, s1, t1, nullptr, color, material);
}

void R_AddCmdDrawStretchPicRotateXY(float x, float y, float w, float h, float s0, float t0, float s1,
                                    float t1, float angle, const float* color, Material* material)
{
    StretchPicLine("picrotxy", x, y, w, h, s0, t0, s1, t1, &angle, color, material);
}

void R_AddCmdDrawStretchPicRotateST(float x, float y, float w, float h, float centerS, float centerT,
                                    float radiusST, float scaleFinalS, float scaleFinalT, float angle,
                                    const float* color, Material* material)
{
    std::string& line = PicLine("picrotst", x, y, w, h);
    AppendFloat(line, centerS);
    AppendFloat(line, centerT);
    AppendFloat(line, radiusST);
    AppendFloat(line, scaleFinalS);
    AppendFloat(line, scaleFinalT);
    AppendFloat(line, angle);
    AppendColor(line, "rgba", color);
    AppendMaterial(line, material);
    AppendLine(line);
}

void R_AddCmdDrawQuadPic(const float (*verts)[2], const float (*st)[2], const float* color,
                         Material* material)
{
    std::string& line = NewLine("quad");
    for (int i = 0; i < 4; ++i)
    {
        AppendFloat(line, verts[i][0]);
        AppendFloat(line, verts[i][1]);
        AppendFloat(line, st[i][0]);
        AppendFloat(line, st[i][1]);
    }
    AppendColor(line, "rgba", color);
    AppendMaterial(line, material);
    AppendLine(line);
}

// ---- text -----------------------------------------------------------------------------------------------

static std::string& TextLine(const char* kind, const char* text, int maxChars, Font_s* font, float x, float y,
                             float xScale, float yScale, float rotation, const float* color, int style)
{
    std::string& line = NewLine(kind);
    AppendText(line, text, maxChars);
    AppendFont(line, font);
    AppendFloat(line, x);
    AppendFloat(line, y);
    AppendFloat(line, xScale);
    AppendFloat(line, yScale);
    AppendFloat(line, rotation);
    AppendColor(line, "rgba", color);
    Appendf(line, " style=%d", style);
    return line;
}

void R_AddCmdDrawText(const char* text, int maxChars, Font_s* font, float x, float y, float xScale,
                      float yScale, float rotation, const float* color, int style)
{
    AppendLine(TextLine("text", text, maxChars, font, x, y, xScale, yScale, rotation, color, style));
}

void R_AddCmdDrawTextWithCursor(const char* text, int maxChars, Font_s* font, float x, float y, float xScale,
                                float yScale, float rotation, const float* color, int style, int cursorPos,
                                char cursor)
{
    std::string& line =
        TextLine("textcursor", text, maxChars, font, x, y, xScale, yScale, rotation, color, style);
    Appendf(line, " cursor=%d '", cursorPos);
    AppendByte(line, static_cast<unsigned char>(cursor));
    line += '\'';
    AppendLine(line);
}

void R_AddCmdDrawTextWithEffects(const char* text, int maxChars, Font_s* font, float x, float y, float xScale,
                                 float yScale, float rotation, const float* color, int style,
                                 const float* glowColor, Material* fxMaterial, Material* fxMaterialGlow,
                                 int fxBirthTime, int fxLetterTime, int fxDecayStartTime, int fxDecayDuration)
{
    std::string& line =
        TextLine("textfx", text, maxChars, font, x, y, xScale, yScale, rotation, color, style);
    AppendColor(line, "glow", glowColor);
    AppendMaterial(line, fxMaterial);
    AppendMaterial(line, fxMaterialGlow);
    Appendf(line, " birth=%d letter=%d decaystart=%d decay=%d", fxBirthTime, fxLetterTime, fxDecayStartTime,
            fxDecayDuration);
    AppendLine(line);
}

static std::string& ConsoleTextLine(const char* kind, const char* textPool, int poolSize, int firstChar,
                                    int charCount, Font_s* font, float x, float y, float xScale, float yScale,
                                    const float* color, int style)
{
    std::string& line = NewLine(kind);
    AppendPoolText(line, textPool, poolSize, firstChar, charCount);
    Appendf(line, " at=%d", firstChar);
    AppendFont(line, font);
    AppendFloat(line, x);
    AppendFloat(line, y);
    AppendFloat(line, xScale);
    AppendFloat(line, yScale);
    AppendColor(line, "rgba", color);
    Appendf(line, " style=%d", style);
    return line;
}

void R_AddCmdDrawConsoleText(const char* textPool, int poolSize, int firstChar, int charCount, Font_s* font,
                             float x, float y, float xScale, float yScale, const float* color, int style)
{
    AppendLine(ConsoleTextLine("context", textPool, poolSize, firstChar, charCount, font, x, y, xScale,
                               yScale, color, style));
}

void R_AddCmdDrawConsoleTextTypewriterFX(const char* textPool, int poolSize, int firstChar, int charCount,
                                         Font_s* font, float x, float y, float xScale, float yScale,
                                         const float* color, int style, int fxBirthTime, int fxLetterTime,
                                         int fxDecayStartTime, int fxDecayDuration)
{
    std::string& line = ConsoleTextLine("contypewriter", textPool, poolSize, firstChar, charCount, font, x, y,
                                        xScale, yScale, color, style);
    Appendf(line, " birth=%d letter=%d decaystart=%d decay=%d", fxBirthTime, fxLetterTime, fxDecayStartTime,
            fxDecayDuration);
    AppendLine(line);
}

void R_AddCmdDrawConsoleTextSubtitle(const char* textPool, int poolSize, int firstChar, int charCount,
                                     Font_s* font, float x, float y, float xScale, float yScale,
                                     const float* color, int style, const float* glowColor)
{
    std::string& line = ConsoleTextLine("consubtitle", textPool, poolSize, firstChar, charCount, font, x, y,
                                        xScale, yScale, color, style);
    AppendColor(line, "glow", glowColor);
    AppendLine(line);
}

void R_AddCmdDrawConsoleTextPulseFX(const char* textPool, int poolSize, int firstChar, int charCount,
                                    Font_s* font, float x, float y, float xScale, float yScale,
                                    const float* color, int style, const float* glowColor, int fxBirthTime,
                                    int fxLetterTime, int fxDecayStartTime, int fxDecayDuration,
                                    Material* fxMaterial, Material* fxMaterialGlow)
{
    std::string& line = ConsoleTextLine("conpulse", textPool, poolSize, firstChar, charCount, font, x, y,
                                        xScale, yScale, color, style);
    AppendColor(line, "glow", glowColor);
    Appendf(line, " birth=%d letter=%d decaystart=%d decay=%d", fxBirthTime, fxLetterTime, fxDecayStartTime,
            fxDecayDuration);
    AppendMaterial(line, fxMaterial);
    AppendMaterial(line, fxMaterialGlow);
    AppendLine(line);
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

// ---- the log ------------------------------------------------------------------------------------------

const std::string& R_DrawLog()
{
    return s_log;
}

void R_ClearDrawLog()
{
    s_log.clear();
}

void R_KeepDrawLogInMemory(bool keep)
{
    s_logInMemory = keep;
    if (!keep)
        std::string().swap(s_log);
}

bool R_SetDrawLogFile(const char* path)
{
    if (s_logFile)
        fclose(s_logFile);
    s_logFile = fopen(path, "w");
    s_logFileFrames = 0;
    return s_logFile != nullptr;
}
