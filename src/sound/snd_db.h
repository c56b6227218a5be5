// What the asset database asks of the sound system around sound assets.
#pragma once

struct snd_alias_list_t;

void SND_InitSound(snd_alias_list_t* aliasList);
void SND_FiniSound(snd_alias_list_t* aliasList);
void DB_SaveSounds();
void DB_LoadSounds();
