// The sound system's entry points that the engine core reaches.
#pragma once

void SND_Init();
void SND_ErrorCleanup();

struct snd_alias_list_t;
// The sound alias list of that name, or null when there is none.
snd_alias_list_t* Com_FindSoundAlias(const char* name);
