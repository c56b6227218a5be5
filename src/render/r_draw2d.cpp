// The renderer's 2-D command queue in its recording form and the stand-in materials it names.
#include "render/r_draw2d.h"

#include "core/q_angles.h"
#include "core/q_shared.h"
#include "host/os/os.h"
#include "render/r_font.h"
#include "render/r_refdef.h"
#include "render/render.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string_view>

namespace
{
// ---- stand-in materials -------------------------------------------------------------------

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

} // namespace

// ---- materials --------------------------------------------------------------------------------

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

const char* R_MaterialName(const Material* material)
{
    if (!material)
        return "(none)";
    const auto* slot = reinterpret_cast<const MaterialSlot*>(material);
    if (slot == &s_defaultMaterial || (slot >= s_materials && slot < s_materials + s_materialCount))
        return slot->name;
    return "(unknown)";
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
