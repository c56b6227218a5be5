// Script errors that the script system's own allocators raise.
#pragma once

#include "script/scr_stringlist.h"

// Raises a script error that must stop the game; does not return.
void Scr_TerminalError(const char* error, scriptInstance_t inst);
