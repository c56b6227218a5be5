// The client game's start, end and level changes, with the least behaviour until the client game is
// built: it holds nothing to release, registers no sounds, and a map restart and a fade-in show nothing.
#include "cgame/cg_main.h"

void CG_Shutdown(int localClientNum) {}

void CG_RegisterSounds() {}

void CG_MapRestart(int localClientNum, int savepersist, bool loadsavegame) {}

void CG_FadeIn(int localClientNum, int blackTime, int fadeTime) {}
