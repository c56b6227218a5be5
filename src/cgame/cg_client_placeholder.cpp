// The client game's services to the client loop, with the least behaviour until the client game is
// built: no client script runs, so a level notify reaches nothing.
#include "cgame/cg_client.h"

void CScr_NotifyLevel(const char* name) {}
