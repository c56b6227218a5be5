// Command buffer and console commands: command text cut into lines, tokenized into stacked argument
// levels and dispatched to registered commands, dvars, the game or the server.
#pragma once

struct cmd_function_s
{
    cmd_function_s* next;
    const char* name;
    const char* autoCompleteDir;
    const char* autoCompleteExt;
    void (*function)();
    cmd_function_s* hashNext; // next command in the same bucket of its list's name hash
};

constexpr int CMD_TEXT_BUFFER_SIZE = 16384;
constexpr int CMD_MAX_LINE = 4096;
constexpr int CMD_MAX_NESTING = 8;
constexpr int CMD_TEXT_POOL_SIZE = 8192;
constexpr int CMD_ARGV_POOL_SIZE = 512;

struct CmdText
{
    unsigned char* data;
    int maxsize;
    int cmdsize;
};

struct CmdArgs
{
    int nesting; // innermost level, -1 when none
    int localClientNum[CMD_MAX_NESTING];
    int controllerIndex[CMD_MAX_NESTING];
    int argc[CMD_MAX_NESTING];
    const char** argv[CMD_MAX_NESTING];
};

struct CmdArgsPrivate
{
    char textPool[CMD_TEXT_POOL_SIZE];
    const char* argvPool[CMD_ARGV_POOL_SIZE];
    int usedTextPool[CMD_MAX_NESTING];
    int totalUsedArgvPool;
    int totalUsedTextPool;
};

extern CmdText cmd_textArray[1];
extern CmdText sv_cmd_text;
extern CmdArgs cmd_args;
extern CmdArgs sv_cmd_args;
extern int cmd_wait;

// ---- buffers ---------------------------------------------------------------------------------------

void Cbuf_Init();
void Cbuf_AddText(int localClientNum, const char* text);
void Cbuf_InsertText(int localClientNum, const char* text);
void Cbuf_Execute(int localClientNum, int controllerIndex);
void Cbuf_ExecuteBuffer(int localClientNum, int controllerIndex, const char* buffer);
// Runs the "setw" and "setwc" lines of a flash config (and passes over its comments); every other line
// is reported with the file's name and not run.
void Cbuf_ExecuteConfigText(int localClientNum, int controllerIndex, const char* text, const char* filename);
void Cbuf_SV_Execute();
void Cbuf_AddServerText_f();

// ---- commands --------------------------------------------------------------------------------------

void Cmd_Init();
void Cmd_AddCommandInternal(const char* cmdName, void (*function)(), cmd_function_s* allocedCmd);
void Cmd_AddServerCommandInternal(const char* cmdName, void (*function)(), cmd_function_s* allocedCmd);
cmd_function_s* Cmd_FindCommand(const char* cmdName);
void Cmd_RemoveCommand(const char* cmdName);
void Cmd_SetAutoComplete(const char* cmdName, const char* dir, const char* ext);
void Cmd_ForEach(void (*callback)(const char*));
void Cmd_Shutdown();
void Cmd_ExecuteSingleCommand(int localClientNum, int controllerIndex, const char* text);
void Cmd_ExecuteServerString(const char* text);
void Cmd_ComErrorCleanup();
// Prints the current server command's arguments after its name, joined by blanks, on one line.
void Cmd_Echo_f();

// ---- tokenizing and arguments ----------------------------------------------------------------------

void Cmd_TokenizeString(const char* text_in);
void Cmd_TokenizeStringWithLimit(const char* text_in, int max_tokens);
void Cmd_EndTokenizedString();
void SV_Cmd_TokenizeString(const char* text_in);
void SV_Cmd_EndTokenizedString();
void Cmd_ResetArgs(CmdArgs* args, CmdArgsPrivate* argsPriv);
int Cmd_Argc();
const char* Cmd_Argv(int argIndex);
int Cmd_LocalClientNum();
int Cmd_LocalControllerIndex();
int SV_Cmd_Argc();
const char* SV_Cmd_Argv(int argIndex);
void SV_Cmd_ArgvBuffer(int arg, char* buffer, int bufLength);
void Cmd_ArgsBuffer(int start, char* buffer, int bufLength);
