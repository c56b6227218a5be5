// The echo command as the game's client commands reach it, with the least behaviour until the console
// commands are built: the current server command's arguments after its name, joined by blanks, printed
// on one line.
#include "core/cmd.h"
#include "core/com_print.h"

#include <string>

void Cmd_Echo_f()
{
    std::string line;
    for (int i = 1; i < SV_Cmd_Argc(); ++i)
    {
        if (i > 1)
            line += ' ';
        line += SV_Cmd_Argv(i);
    }
    Com_Printf(CON_CHANNEL_DONT_FILTER, "%s\n", line.c_str());
}
