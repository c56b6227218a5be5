// One-off happenings told to clients: events in an entity's networked state (the player's in its player
// state) and short-lived entities that carry an event at a place.
#pragma once

#include "game/g_local.h"

// Queues the event; four can wait between snapshots, a fifth overwrites the oldest.
void G_AddEvent(gentity_s* ent, int event, unsigned int eventParm);
// An event the player's client predicts itself; nothing for other entities.
void G_AddPredictableEvent(gentity_s* ent, int event, unsigned int eventParm);
// A new entity carrying the event at the origin cut to whole units, freed once the event has been sent.
gentity_s* G_TempEntity(const float* origin, int event);
// Sends the entity to every client whatever its position.
void G_BroadcastEntity(gentity_s* ent);
void G_FreeEntityAfterEvent(gentity_s* ent);
