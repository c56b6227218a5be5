// Config strings written into a client's game state as its parser stores them: appended to the one
// pool, whose offset 0 is the empty string.
#pragma once

#include "client/cl_local.h"

#include <cstring>

inline void TestCl_SetConfigString(gameState_t& gs, int index, const char* text)
{
    if (!gs.dataCount)
        gs.dataCount = 1;
    gs.stringOffsets[index] = gs.dataCount;
    std::strcpy(gs.stringData + gs.dataCount, text);
    gs.dataCount += static_cast<int>(std::strlen(text)) + 1;
}
