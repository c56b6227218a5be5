// The renderer's entry points that the engine core reaches.
#pragma once

int R_PopRemoteScreenUpdate(); // how many nested remote screen updates were open
void R_ComErrorCleanup();
void R_Shutdown(int destroyWindow);
