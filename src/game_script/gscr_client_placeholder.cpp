// The message tracker the server feeds with every message it sends a client; kept here until the game
// script library is built.
#include "game_script/game_script.h"

namespace
{
unsigned int g_largestMessage;
}

void Reset_MessageTracker()
{
    g_largestMessage = 0;
}

void TrackMessage(unsigned int size)
{
    if (size > g_largestMessage)
        g_largestMessage = size;
}

void ReportSpawnBuffer(int size) {}
