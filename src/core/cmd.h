// Command buffer and console commands.
#pragma once

struct cmd_function_s
{
    cmd_function_s* next;
    const char* name;
    const char* autoCompleteDir;
    const char* autoCompleteExt;
    void (*function)();
};

void Cbuf_Init();
void Cmd_AddCommandInternal(const char* cmdName, void (*function)(), cmd_function_s* allocedCmd);
int Cmd_Argc();
const char* Cmd_Argv(int argIndex);
void Cmd_ComErrorCleanup();
void Cmd_Shutdown();
