// The screen update's, drawing glue's and connection's services that the console uses, with the least
// behaviour until those are built: text is placed and queued, and a reliable command is only kept.
#include "client/cl_console.h"

#include "client/cl_scrplace.h"
#include "core/q_shared.h"
#include "render/r_draw2d.h"
#include "render/r_font.h"

#ifdef BRANDVELL_TEST_HOOKS
char cl_lastReliableCommandForTest[1024];
#endif

void SCR_DrawSmallStringExt(int x, int y, const char* string, const float* setColor)
{
    R_AddCmdDrawText(string, 0x7FFFFFFF, cls.consoleFont, static_cast<float>(x),
                     static_cast<float>(y + R_TextHeight(cls.consoleFont)), 1.0f, 1.0f, 0.0f, setColor, 0);
}

void CL_DrawTextWithCursor(const ScreenPlacement* scrPlace, const char* text, int maxChars, Font_s* font, float x,
                           float y, int horzAlign, int vertAlign, float xScale, float yScale, const float* color,
                           int style, int cursorPos, char cursor)
{
    ScrPlace_ApplyRect(scrPlace, &x, &y, &xScale, &yScale, horzAlign, vertAlign);
    R_AddCmdDrawTextWithCursor(text, maxChars, font, x, y, xScale, yScale, 0.0f, color, style, cursorPos, cursor);
}

void CL_AddReliableCommand(int localClientNum, const char* cmd)
{
    (void)localClientNum;
#ifdef BRANDVELL_TEST_HOOKS
    I_strncpyz(cl_lastReliableCommandForTest, cmd, sizeof(cl_lastReliableCommandForTest));
#else
    (void)cmd;
#endif
}
