// The client game's console commands: registered at start-up, removed at shutdown.
#pragma once

void CG_InitConsoleCommands();
void CG_ShutdownConsoleCommands();
// True when cheats are on; otherwise prints that the command is cheat protected.
bool CG_CheatsOK(const char* cmdName);
