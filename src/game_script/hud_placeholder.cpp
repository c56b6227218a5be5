// Placeholder until the game messages are built: a message is its parameters as text, each one that is
// not empty after the separator byte 0x15, cut short at the buffer's end; nothing is validated.
#include "game_script/game_script.h"

#include "script/scr_vm.h"

#include <cstring>

void Scr_ConstructMessageString(int firstParmIndex, int lastParmIndex, const char* errorContext, char* string,
                                unsigned int stringLimit)
{
    unsigned int length = 0;
    for (int i = firstParmIndex; i <= lastParmIndex; ++i)
    {
        const char* token = Scr_GetString(static_cast<unsigned int>(i), SCRIPTINSTANCE_SERVER);
        if (*token && length + 1 < stringLimit)
            string[length++] = 0x15;
        for (; *token && length + 1 < stringLimit; ++token)
            string[length++] = *token;
    }
    string[length] = 0;
}
