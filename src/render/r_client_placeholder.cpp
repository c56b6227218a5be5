// The 2-D, viewport and scene commands the client queues, with the least behaviour until the renderer
// records its command stream: the last command is kept for tests, the team colours and fog state are
// kept, and the stream memory needs no setting up.
#include "render/render.h"

#include <cstring>
#include <initializer_list>

namespace
{
#ifdef BRANDVELL_TEST_HOOKS
RClientCmdRecord s_record;

void Record(RClientCmdKind kind, std::initializer_list<float> args, const float* color, Material* material)
{
    s_record.kind = kind;
    std::memset(s_record.args, 0, sizeof(s_record.args));
    int i = 0;
    for (float arg : args)
        s_record.args[i++] = arg;
    s_record.color = color;
    s_record.material = material;
}
#else
void Record(int, std::initializer_list<float>, const float*, Material*) {}
constexpr int R_CLIENT_CMD_STRETCH_PIC = 0;
constexpr int R_CLIENT_CMD_STRETCH_PIC_FLIP_ST = 0;
constexpr int R_CLIENT_CMD_STRETCH_PIC_ROTATE_XY = 0;
constexpr int R_CLIENT_CMD_STRETCH_PIC_ROTATE_ST = 0;
constexpr int R_CLIENT_CMD_VIEWPORT = 0;
#endif
} // namespace

#ifdef BRANDVELL_TEST_HOOKS
RClientCmdRecord& R_ClientCmdRecord()
{
    return s_record;
}
#endif

void R_AddCmdDrawStretchPic(float x, float y, float w, float h, float s0, float t0, float s1, float t1,
                            const float* color, Material* material)
{
    Record(R_CLIENT_CMD_STRETCH_PIC, {x, y, w, h, s0, t0, s1, t1}, color, material);
}

void R_AddCmdDrawStretchPicFlipST(float x, float y, float w, float h, float s0, float t0, float s1, float t1,
                                  const float* color, Material* material)
{
    Record(R_CLIENT_CMD_STRETCH_PIC_FLIP_ST, {x, y, w, h, s0, t0, s1, t1}, color, material);
}

void R_AddCmdDrawStretchPicRotateXY(float x, float y, float w, float h, float s0, float t0, float s1,
                                    float t1, float angle, const float* color, Material* material)
{
    Record(R_CLIENT_CMD_STRETCH_PIC_ROTATE_XY, {x, y, w, h, s0, t0, s1, t1, angle}, color, material);
}

void R_AddCmdDrawStretchPicRotateST(float x, float y, float w, float h, float centerS, float centerT,
                                    float radiusST, float scaleFinalS, float scaleFinalT, float angle,
                                    const float* color, Material* material)
{
    Record(R_CLIENT_CMD_STRETCH_PIC_ROTATE_ST,
           {x, y, w, h, centerS, centerT, radiusST, scaleFinalS, scaleFinalT, angle}, color, material);
}

void R_AddCmdSetViewportValues(int x, int y, int width, int height)
{
    Record(R_CLIENT_CMD_VIEWPORT, {float(x), float(y), float(width), float(height)}, nullptr, nullptr);
}

void R_UpdateTeamColors(const float* allies, const float* axis)
{
#ifdef BRANDVELL_TEST_HOOKS
    std::memcpy(s_record.teamColors[0], allies, sizeof(s_record.teamColors[0]));
    std::memcpy(s_record.teamColors[1], axis, sizeof(s_record.teamColors[1]));
#endif
}

void R_RenderScene(const refdef_s* refdef, int arg)
{
#ifdef BRANDVELL_TEST_HOOKS
    s_record.lastScene = refdef;
    ++s_record.scenes;
#endif
}

// No fog is set until the renderer draws, so the fog state holds nothing to archive.
void R_ArchiveFogState(MemoryFile* memFile) {}

void R_StreamAlloc_InitMemory() {}

void R_GeomStreamAllocateMemory() {}
