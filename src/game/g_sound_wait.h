// Sounds played on entities, and the wait that makes an entity notify scripts when a sound it started with
// a notification name has finished.
#pragma once

#include "game/g_local.h"

struct snd_alias_list_t;

// Plays the sound alias once on the entity.
void G_PlaySoundAlias(gentity_s* ent, unsigned short index);
// Index 0 plays nothing. With a notify name the entity gets notifyEvent and a sound wait, else event.
void G_PlaySoundAliasWithNotify(gentity_s* ent, unsigned short index, unsigned int notifyString,
                                int stoppable, int event, int notifyEvent);
// Makes the entity notify notifyString when the sound ends (the game frame ends the wait). A wait already
// pending is notified at once and replaced; unless both are stoppable that is a script error.
void G_RegisterSoundWait(gentity_s* ent, unsigned short index, unsigned int notifyString, int stoppable);
// The player animation script's sound callback: plays the list's name as a permanent alias on the entity.
void G_AnimScriptSound(int client, snd_alias_list_t* aliasList);
