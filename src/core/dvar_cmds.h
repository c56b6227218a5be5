// Dvar commands and config text.
#pragma once

// The console's "set" and "seta" handlers, on the current tokenized line; start-up applies the command
// line's set lines through them.
void Dvar_Set_f();
void Dvar_SetA_f();
