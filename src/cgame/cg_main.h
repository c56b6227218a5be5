// What the client reaches of the client game's start, end and level changes, and of the HUD's fade.
#pragma once

void CG_Shutdown(int localClientNum);
void CG_RegisterSounds();
// The server restarted the map: savepersist keeps the persistent data, loadsavegame restores a save.
void CG_MapRestart(int localClientNum, int savepersist, bool loadsavegame);
// Fades the screen in: black for `blackTime` ms, then over `fadeTime` ms.
void CG_FadeIn(int localClientNum, int blackTime, int fadeTime);
