// Reads arbitrary bytes as the script HUD elements of the next snapshot's player state and the localized
// config strings their labels and texts name (lines after the elements, with directives and timers as a
// level script writes them), with the pause, menu and death switches, and draws both layers of the 2-D
// pass and the waypoints' world sprites with them.
#include "fuzz/fuzz_cgame.h"

#include "client/cl_bindings.h"
#include "client/cl_scrplace.h"
#include "game/g_configstring_index.h"
#include "hud/cg_hudelem.h"
#include "render/r_draw2d.h"
#include "ui/ui_menus.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
// Appends a config string to the client's game state as its parser stores it; false once it is full.
bool SetConfigString(gameState_t& gs, int index, const char* text, size_t len)
{
    if (gs.dataCount + static_cast<int>(len) + 1 > static_cast<int>(sizeof(gs.stringData)))
        return false;
    gs.stringOffsets[index] = gs.dataCount;
    std::memcpy(gs.stringData + gs.dataCount, text, len);
    gs.stringData[gs.dataCount + static_cast<int>(len)] = '\0';
    gs.dataCount += static_cast<int>(len) + 1;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzCgRecords* records = FuzzCg_Start();
    FuzzCg_Reset(records);
    R_ClearDrawLog();
    cg_s& cg = *records->arrays.cg;
    cls.vidConfig.aspectRatioDisplayPixel = 1.0f;
    ScrPlace_SetupViewport(&scrPlaceView[0], 0, 0, 640, 480, 640.0f / 480.0f);
    Key_SetBinding(0, Key_StringToKeynum("BUTTON_A"), "+attack", 0, false);
    for (int i = 0; i < 3; ++i)
        cg.refdef.viewaxis[i][i] = 1.0f;
    cg.refdef.tanHalfFovX = 1.0f;
    cg.refdef.tanHalfFovY = 0.75f;
    cg.nextSnap = &cg.activeSnapshots[1];

    uint8_t switches = 0;
    int32_t time = 0;
    if (size >= 5)
    {
        switches = data[0];
        std::memcpy(&time, data + 1, sizeof(time));
        data += 5;
        size -= 5;
    }
    cg.time = time;
    playerState_s& ps = cg.nextSnap->ps;
    ps.pm_type = (switches & 1) ? 8 : 0;
    Dvar_SetIntByName("cl_paused", (switches >> 1) & 1);
    UI_GetInfo(0)->uiDC.openMenuCount = (switches >> 2) & 1;
    Dvar_SetBoolByName("waypointOffscreenRoundedCorners", !((switches >> 3) & 1));
    Dvar_SetBoolByName("waypointDebugDraw", (switches >> 4) & 1);

    const size_t hudBytes = size < sizeof(ps.hud) ? size : sizeof(ps.hud);
    std::memcpy(static_cast<void*>(ps.hud), data, hudBytes);
    data += hudBytes;
    size -= hudBytes;

    // The server's first material names the icons and sprites; the rest of the input, line by line, are the
    // localized strings from index 1 on.
    gameState_t& gs = records->client->gameState;
    SetConfigString(gs, CS_MATERIALS + 1, "objective", 9);
    int index = 1;
    for (size_t start = 0; start < size && index < MAX_LOCALIZED_STRINGS; ++index)
    {
        const uint8_t* end = static_cast<const uint8_t*>(std::memchr(data + start, '\n', size - start));
        const size_t len = (end ? static_cast<size_t>(end - data) : size) - start;
        if (std::memchr(data + start, '\0', len) ||
            !SetConfigString(gs, CS_LOCALIZED_STRINGS + index, reinterpret_cast<const char*>(data + start),
                             len))
            break;
        start += len + 1;
    }

    // The draws look their materials and fonts up, whose pools may run out: a drop error ends the frame's
    // drawing, as in play.
    try
    {
        ComErrorSite site;
        CG_Draw2dHudElems(0, 0);
        CG_Draw2dHudElems(0, 1);
        CG_AddDrawSurfsFor3dHudElems(0);
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    Key_SetBinding(0, Key_StringToKeynum("BUTTON_A"), "", 0, false);
    UI_GetInfo(0)->uiDC.openMenuCount = 0;
    R_ClearDrawLog();
    return 0;
}
