// The sound system's entry points that the engine core reaches.
#pragma once

void SND_Init();
void SND_ErrorCleanup();
