// Fatal exceptions and the stack trace.
#pragma once

bool QuitOnError();
void RefreshQuitOnErrorCondition();

// Ends the program through the fatal-exception report, naming where it was raised.
[[noreturn]] void Sys_FatalException(const char* where);

// Loads the symbol table that stack traces are named from.
void LoadSymbolTable();
