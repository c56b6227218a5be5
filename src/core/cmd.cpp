// Command buffer and console commands.
//
// Only what the print and error paths need until the command system is built: commands are accepted
// and never run, and there are no arguments.
#include "core/cmd.h"

void Cbuf_Init()
{
}

void Cmd_AddCommandInternal(const char* cmdName, void (*function)(), cmd_function_s* allocedCmd)
{
}

int Cmd_Argc()
{
    return 0;
}

const char* Cmd_Argv(int argIndex)
{
    return "";
}

void Cmd_ComErrorCleanup()
{
}

void Cmd_Shutdown()
{
}
