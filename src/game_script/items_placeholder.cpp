// Least behaviour of the hint-text pool until the use hints are built: texts are found or added in 32
// slots kept here, and nothing is published to the clients.
#include "game_script/gscr_hintstring.h"

#include <cstring>
#include <string>

namespace
{
std::string hintStrings[32];
} // namespace

int G_GetHintStringIndex(int* piIndex, const char* pszString)
{
    for (int i = 0; i < 32; ++i)
    {
        if (hintStrings[i].empty())
            hintStrings[i] = pszString;
        if (hintStrings[i] == pszString)
        {
            *piIndex = i;
            return 1;
        }
    }
    *piIndex = -1;
    return 0;
}
