// The server loop's entry points that the engine core reaches.
#pragma once

void SV_EndSaveGame();
void SV_Shutdown(const char* finalmsg);
