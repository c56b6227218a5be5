// The draw log: the frame's queued 2-D records read back as one stable text line each, when the frame is
// issued (or when a reader asks before that), kept in memory for tests and written to a file for a run.
#include "render/r_draw2d.h"

#include "core/q_angles.h"
#include "core/q_shared.h"
#include "host/gx/gx.h"
#include "host/os/os.h"
#include "render/r_backend_data.h"
#include "render/r_codemesh.h"
#include "render/r_font.h"
#include "render/r_refdef.h"
#include "render/r_scene.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace
{
// Past this the in-memory log starts again, so that a long run without a reader does not grow for ever.
constexpr size_t DRAW_LOG_MEMORY_LIMIT = 8u << 20;
std::string s_log;
// A process with no reader of the in-memory log keeps none: filling its room would hold up to its whole
// size of pages for nothing, a little more with every frame.
bool s_logInMemory = true;
FILE* s_logFile;
unsigned int s_logFileFrames;

// Where the reader stands in the list being written: records before readPos are in the log already; a
// frame's end fixes the end of what it queued before the counters are cleared.
const GfxCmdArray* s_readList;
int s_readPos;
int s_queuedEnd = -1;

// The starts of the lists begun in this buffer, printed where the walk reaches them.
struct ListMark
{
    int offset;
    const char* kind;
};
constexpr int MAX_LIST_MARKS = 8;
ListMark s_marks[MAX_LIST_MARKS];
int s_markCount;
int s_marksPrinted;

std::string s_line;

// The models and lights the effects' drawing steps added to this frame's scene, counted over those steps.
struct EffectsSceneTally
{
    int modelsAtBegin;
    int lightsAtBegin;
    int models;
    int lights;
};
EffectsSceneTally s_fxScene;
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

void Appendf(std::string& out, const char* fmt, ...) PRINTF_LIKE(2, 3);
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

void AppendFloats(std::string& out, const float* v, int count)
{
    for (int i = 0; i < count; ++i)
        AppendFloat(out, v[i]);
}

void AppendColorBytes(std::string& out, const char* label, GfxColor color)
{
    Appendf(out, " %s(%u %u %u %u)", label, color.array[0], color.array[1], color.array[2], color.array[3]);
}

void AppendColorFloats(std::string& out, const char* label, const float* color)
{
    Appendf(out, " %s(%.3f %.3f %.3f %.3f)", label, static_cast<double>(color[0]), static_cast<double>(color[1]),
            static_cast<double>(color[2]), static_cast<double>(color[3]));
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

void AppendEffectTimes(std::string& out, const GfxCmdDrawText2D* cmd)
{
    Appendf(out, " birth=%d letter=%d decaystart=%d decay=%d", cmd->fxBirthTime, cmd->fxLetterTime,
            cmd->fxDecayStartTime, cmd->fxDecayDuration);
}

int StyleOfFlags(int flags)
{
    if (flags & TEXT_RENDERFLAG_MONOSPACE)
        return 128;
    if (flags & TEXT_RENDERFLAG_DROPSHADOW_EXTRA)
        return 6;
    if (flags & TEXT_RENDERFLAG_DROPSHADOW)
        return 3;
    return 0;
}

void PicLine(const char* kind, const GfxCmdStretchPic* cmd)
{
    std::string& line = NewLine(kind);
    const float rect[8] = {cmd->x, cmd->y, cmd->w, cmd->h, cmd->s0, cmd->t0, cmd->s1, cmd->t1};
    AppendFloats(line, rect, 8);
    AppendColorBytes(line, "rgba", cmd->color);
    AppendMaterial(line, cmd->material);
    AppendLine(line);
}

// The kind of a text record, from the flags its writer set.
void TextLine(const GfxCmdDrawText2D* cmd)
{
    const int flags = cmd->renderFlags;
    const char* kind = "text";
    if ((flags & TEXT_RENDERFLAG_TYPEWRITER) == TEXT_RENDERFLAG_TYPEWRITER)
        kind = cmd->padding == 1.0f ? "contypewriter" : "textfx";
    else if ((flags & TEXT_RENDERFLAG_PULSE) == TEXT_RENDERFLAG_PULSE)
        kind = "conpulse";
    else if (flags & TEXT_RENDERFLAG_SUBTITLE)
        kind = "consubtitle";
    else if (flags & TEXT_RENDERFLAG_CURSOR)
        kind = "textcursor";
    std::string& line = NewLine(kind);
    AppendText(line, R_TextRecordText(cmd), cmd->maxChars);
    AppendFont(line, cmd->font);
    const float place[5] = {cmd->x, cmd->y, cmd->xScale, cmd->yScale, cmd->rotation};
    AppendFloats(line, place, 5);
    AppendColorBytes(line, "rgba", cmd->color);
    Appendf(line, " style=%d", StyleOfFlags(flags));
    if (flags & TEXT_RENDERFLAG_CURSOR)
    {
        Appendf(line, " cursor=%d '", cmd->cursorPos);
        AppendByte(line, static_cast<unsigned char>(cmd->cursorLetter));
        line += '\'';
    }
    if ((flags & TEXT_RENDERFLAG_GLOW) == TEXT_RENDERFLAG_GLOW)
        AppendColorBytes(line, "glow", cmd->glowForceColor);
    if ((flags & TEXT_RENDERFLAG_TYPEWRITER) == TEXT_RENDERFLAG_TYPEWRITER && cmd->padding != 1.0f)
    {
        AppendMaterial(line, cmd->fxMaterial);
        AppendMaterial(line, cmd->fxMaterialGlow);
        AppendEffectTimes(line, cmd);
    }
    else if ((flags & TEXT_RENDERFLAG_TYPEWRITER) == TEXT_RENDERFLAG_TYPEWRITER)
        AppendEffectTimes(line, cmd);
    else if ((flags & TEXT_RENDERFLAG_PULSE) == TEXT_RENDERFLAG_PULSE)
    {
        AppendEffectTimes(line, cmd);
        AppendMaterial(line, cmd->fxMaterial);
        AppendMaterial(line, cmd->fxMaterialGlow);
    }
    AppendLine(line);
}

void RecordLine(const GfxCmdHeader* header)
{
    switch (header->id)
    {
    case RC_END_OF_LIST:
        AppendLine("endoflist");
        return;
    case RC_CLEAR_SCREEN: {
        const auto* cmd = reinterpret_cast<const GfxCmdClearScreen*>(header);
        std::string& line = NewLine("clear");
        Appendf(line, " which=%d", cmd->whichToClear);
        AppendColorFloats(line, "rgba", cmd->color);
        AppendFloat(line, cmd->depth);
        Appendf(line, " stencil=%d", cmd->stencil);
        AppendLine(line);
        return;
    }
    case RC_SET_VIEWPORT: {
        const auto* cmd = reinterpret_cast<const GfxCmdSetViewport*>(header);
        std::string& line = NewLine("viewport");
        Appendf(line, " %d %d %d %d", cmd->viewport.x, cmd->viewport.y, cmd->viewport.width,
                cmd->viewport.height);
        AppendLine(line);
        return;
    }
    case RC_PROJECTION_SET: {
        const auto* cmd = reinterpret_cast<const GfxCmdProjectionSet*>(header);
        AppendLine(cmd->projection == GFX_PROJECTION_2D ? "projection2d" : "projection3d");
        return;
    }
    case RC_STRETCH_PIC:
        PicLine("pic", reinterpret_cast<const GfxCmdStretchPic*>(header));
        return;
    case RC_BINK:
        PicLine("bink", reinterpret_cast<const GfxCmdStretchPic*>(header));
        return;
    case RC_STRETCH_PIC_FLIP_ST:
        PicLine("picflip", reinterpret_cast<const GfxCmdStretchPic*>(header));
        return;
    case RC_STRETCH_PIC_ROTATE_XY: {
        const auto* cmd = reinterpret_cast<const GfxCmdStretchPicRotateXY*>(header);
        std::string& line = NewLine("picrotxy");
        const float v[9] = {cmd->x, cmd->y, cmd->w, cmd->h, cmd->s0, cmd->t0, cmd->s1, cmd->t1, cmd->rotation};
        AppendFloats(line, v, 9);
        AppendColorBytes(line, "rgba", cmd->color);
        AppendMaterial(line, cmd->material);
        AppendLine(line);
        return;
    }
    case RC_STRETCH_PIC_ROTATE_ST: {
        const auto* cmd = reinterpret_cast<const GfxCmdStretchPicRotateST*>(header);
        std::string& line = NewLine("picrotst");
        const float v[10] = {cmd->x,        cmd->y,        cmd->w,           cmd->h,           cmd->centerS,
                             cmd->centerT,  cmd->radiusST, cmd->scaleFinalS, cmd->scaleFinalT, cmd->rotation};
        AppendFloats(line, v, 10);
        AppendColorBytes(line, "rgba", cmd->color);
        AppendMaterial(line, cmd->material);
        AppendLine(line);
        return;
    }
    case RC_DRAW_QUAD_PIC: {
        const auto* cmd = reinterpret_cast<const GfxCmdDrawQuadPic*>(header);
        std::string& line = NewLine("quad");
        AppendFloats(line, &cmd->verts[0][0], 8);
        AppendColorBytes(line, "rgba", cmd->color);
        AppendMaterial(line, cmd->material);
        AppendLine(line);
        return;
    }
    case RC_DRAW_TEXT_2D:
        TextLine(reinterpret_cast<const GfxCmdDrawText2D*>(header));
        return;
    case RC_SAVE_SCREEN: {
        const auto* cmd = reinterpret_cast<const GfxCmdSaveScreen*>(header);
        std::string& line = NewLine("savescreen");
        Appendf(line, " timer=%d", cmd->screenTimerId);
        AppendLine(line);
        return;
    }
    case RC_SAVE_SCREEN_SECTION: {
        const auto* cmd = reinterpret_cast<const GfxCmdSaveScreenSection*>(header);
        std::string& line = NewLine("savescreensection");
        const float v[4] = {cmd->s0, cmd->t0, cmd->ds, cmd->dt};
        AppendFloats(line, v, 4);
        Appendf(line, " timer=%d", cmd->screenTimerId);
        AppendLine(line);
        return;
    }
    case RC_BLEND_SAVED_SCREEN_BLURRED: {
        const auto* cmd = reinterpret_cast<const GfxCmdBlendSavedScreenBlurred*>(header);
        std::string& line = NewLine("blendblurred");
        Appendf(line, " fade=%d", cmd->fadeMsec);
        const float v[4] = {cmd->s0, cmd->t0, cmd->ds, cmd->dt};
        AppendFloats(line, v, 4);
        Appendf(line, " timer=%d", cmd->screenTimerId);
        AppendLine(line);
        return;
    }
    case RC_BLEND_SAVED_SCREEN_FLASHED: {
        const auto* cmd = reinterpret_cast<const GfxCmdBlendSavedScreenFlashed*>(header);
        std::string& line = NewLine("blendflashed");
        const float v[6] = {cmd->intensityWhiteout, cmd->intensityScreengrab, cmd->s0, cmd->t0, cmd->ds, cmd->dt};
        AppendFloats(line, v, 6);
        AppendLine(line);
        return;
    }
    default: {
        std::string& line = NewLine("cmd");
        Appendf(line, " %s bytes=%u", header->id < RC_COUNT ? gfxRenderCommandNames[header->id] : "?",
                header->byteCount);
        AppendLine(line);
        return;
    }
    }
}

void PrintMarksAt(int offset)
{
    while (s_marksPrinted < s_markCount && s_marks[s_marksPrinted].offset <= offset)
        AppendLine(s_marks[s_marksPrinted++].kind);
}

// Reads the records of the list being written from where the reader stands up to end.
void ReadQueued(const GfxCmdArray* list, int end)
{
    if (!list || !list->cmds)
        return;
    if (list != s_readList)
    {
        s_readList = list;
        s_readPos = 0;
    }
    while (s_readPos < end)
    {
        PrintMarksAt(s_readPos);
        const auto* header = reinterpret_cast<const GfxCmdHeader*>(list->cmds + s_readPos);
        if (header->byteCount < sizeof(GfxCmdHeader) || s_readPos + header->byteCount > end)
            break;
        RecordLine(header);
        s_readPos += header->byteCount;
    }
}

int QueuedEnd()
{
    if (s_queuedEnd >= 0)
        return s_queuedEnd;
    return s_cmdList ? s_cmdList->usedTotal : 0;
}
} // namespace

// ---- what the frame code tells the log ------------------------------------------------------------------

void R_DrawLogMarkList(const char* kind)
{
    if (!s_cmdList)
        return;
    if (s_readList != s_cmdList)
        ReadQueued(s_cmdList, 0);
    if (s_markCount == MAX_LIST_MARKS)
    {
        // Only a caller beginning lists it never ends gets here; the older marks are printed as they are.
        ReadQueued(s_cmdList, QueuedEnd());
        PrintMarksAt(0x7FFFFFFF);
        s_markCount = 0;
        s_marksPrinted = 0;
    }
    s_marks[s_markCount++] = {s_cmdList->usedTotal, kind};
}

void R_DrawLogQueuedEnd(int end)
{
    s_queuedEnd = end;
}

void R_DrawLogIssue(const GfxBackEndData* data)
{
    ReadQueued(data->commands, QueuedEnd());
    PrintMarksAt(0x7FFFFFFF);
    s_markCount = 0;
    s_marksPrinted = 0;
    s_queuedEnd = -1;
    s_readList = nullptr;
    s_readPos = 0;
    if (s_logFile)
    {
        // The pipe's frames close at their display copies. The last one the pipe can close from what it was
        // given, short of the module's part (a fence's interrupt, the flip that moves the breakpoint on), is
        // the same in every run; the last one its thread happened to have closed by now is not.
        uint32_t frames = 0;
        uint64_t hash = 0;
        if (GXHostSettleFrames(&frames) && frames && GXHostGetFrameHash(frames - 1, &hash))
        {
            char line[64];
            snprintf(line, sizeof(line), "fifo %u %016llx", frames - 1, static_cast<unsigned long long>(hash));
            WriteFileLine(line);
        }
    }
}

void R_DrawLogToggle()
{
    s_fxScene = {};
    s_markCount = 0;
    s_marksPrinted = 0;
    s_queuedEnd = -1;
    s_readList = nullptr;
    s_readPos = 0;
}

void R_DrawLogBeginFrame()
{
    // In the file each frame's lines follow a marker with the frame's number and the host clock's reading
    // in milliseconds; the in-memory log, read by its takers a stretch at a time, has no markers.
    if (!s_logFile)
        return;
    fprintf(s_logFile, "frame %u %lld\n", s_logFileFrames++,
            static_cast<long long>(OSTicksToMilliseconds(OSGetTime())));
    fflush(s_logFile);
}

// ---- readers -----------------------------------------------------------------------------------------------

namespace
{
// The frame's code meshes by the labels their adders gave (beams, post lights, sprite batches by their
// effects' names, screen sprites empty), its particle clouds, and the scene entries of the effects.
void LogSceneCodeMeshes()
{
    const GfxBackEndData& data = *frontEndDataOut;
    const int count = std::min(data.codeMeshCount, GFX_CODE_MESH_LIMIT);
    unsigned int tris = 0;
    for (int i = 0; i < count; ++i)
        tris += data.codeMeshes[i].triCount;
    // What the frame's code meshes draw, hashed (FNV-1a): each draw surface's indices and the stored bytes
    // of the vertices they name, so that two runs compare their effects' geometry bit for bit. Vertices
    // reserved but never drawn (a skipped beam's) hold whatever the memory held and are left out.
    const GfxMeshData& mesh = data.codeMesh;
    const int vertCount = mesh.vb.verts ? mesh.vb.used / (int)sizeof(GfxSpriteVertex) : 0;
    uint64_t hash = 0xcbf29ce484222325ull;
    const auto hashBytes = [&hash](const uint8_t* bytes, size_t byteCount) {
        for (size_t i = 0; i < byteCount; ++i)
            hash = (hash ^ bytes[i]) * 0x100000001b3ull;
    };
    for (int i = 0; i < count; ++i)
    {
        const FxCodeMeshData& m = data.codeMeshes[i];
        for (unsigned int k = 0; m.indices && k < 3 * m.triCount; ++k)
        {
            const uint16_t index = m.indices[k];
            hashBytes(reinterpret_cast<const uint8_t*>(&index), sizeof(index));
            if (index < vertCount)
                hashBytes(mesh.vb.verts + (size_t)index * sizeof(GfxSpriteVertex), sizeof(GfxSpriteVertex));
        }
    }
    char head[224];
    snprintf(head, sizeof(head),
             "codemesh count=%d tris=%u verts=%d hash=%016llx clouds=%d fxmodels=%d fxlights=%d names=", count,
             tris, vertCount, static_cast<unsigned long long>(hash), data.cloudCount, s_fxScene.models,
             s_fxScene.lights);
    std::string& line = NewLine(head);
    for (int i = 0; i < count; ++i)
    {
        if (i)
            line += ',';
        if (const char* name = data.codeMeshes[i].name)
            line += name;
    }
    WriteFileLine(line);
}
} // namespace

void R_LogSceneView(const refdef_s* refdef)
{
    // The 3-D scene is not drawn yet; the file keeps the view each frame's scene was given, its floats
    // exact, and what the scene held and sorted, so that two runs can be compared view for view.
    if (!s_logFile || !refdef)
        return;
    float angles[3];
    AxisToAngles(refdef->viewaxis, angles);
    const GfxViewInfo& view = frontEndDataOut->viewInfo[frontEndDataOut->viewInfoIndex];
    fprintf(s_logFile,
            "scene time=%d origin %.9g %.9g %.9g angles %.9g %.9g %.9g fov %.9g objects %d models %d brushes %d "
            "lights %d surfs %u %u %u\n",
            refdef->time, static_cast<double>(refdef->vieworg[0]), static_cast<double>(refdef->vieworg[1]),
            static_cast<double>(refdef->vieworg[2]), static_cast<double>(angles[0]),
            static_cast<double>(angles[1]), static_cast<double>(angles[2]), static_cast<double>(refdef->fov_x),
            scene->sceneDObjCount, scene->sceneModelCount, scene->sceneBrushCount, scene->addedLightCount,
            view.litInfo.drawSurfCount, view.decalInfo.drawSurfCount, view.emissiveInfo.drawSurfCount);
    fflush(s_logFile);
    LogSceneCodeMeshes();
}

void R_DrawLogEffectsDrawBegin()
{
    s_fxScene.modelsAtBegin = scene->sceneModelCount;
    s_fxScene.lightsAtBegin = scene->addedLightCount;
}

void R_DrawLogEffectsDrawEnd()
{
    s_fxScene.models += scene->sceneModelCount - s_fxScene.modelsAtBegin;
    s_fxScene.lights += scene->addedLightCount - s_fxScene.lightsAtBegin;
}

bool R_DrawLogFileOpen()
{
    return s_logFile != nullptr;
}

void R_LogFileLine(const char* line)
{
    WriteFileLine(line);
}

const std::string& R_DrawLog()
{
    ReadQueued(s_cmdList, QueuedEnd());
    return s_log;
}

void R_ClearDrawLog()
{
    s_log.clear();
    // What is queued and not yet read goes too, so that a reader drawing without frames starts each
    // stretch on an empty list.
    if (s_cmdList && s_queuedEnd < 0)
    {
        R_ClearCmdList();
        if (frontEndDataOut)
        {
            frontEndDataOut->cmds = nullptr;
            // The frame's view is there only once the front end has laid out a frame.
            if (frontEndDataOut->viewInfo)
                frontEndDataOut->viewInfo->cmds = nullptr;
        }
    }
    R_DrawLogToggle();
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
    s_logFile = path ? fopen(path, "w") : nullptr;
    s_logFileFrames = 0;
    return s_logFile != nullptr;
}
