// Stopping one sound alias playing on an entity.
#pragma once

struct snd_alias_list_t;

void CG_StopSoundAlias(int localClientNum, int entnum, snd_alias_list_t* aliasList);
