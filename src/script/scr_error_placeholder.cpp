// Script errors.
//
// Placeholder until the script instances and their interpreter are built: with no interpreter to unwind
// into, a terminal script error stops the program.
#include "script/scr_error.h"

#include "core/com_print.h"

void Scr_TerminalError(const char* error, scriptInstance_t inst)
{
    Com_Error(ERR_FATAL, PLAIN_TEXT "%s", error);
}
