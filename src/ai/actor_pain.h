// Flash-bangs on the actor.
#pragma once

struct actor_s;

void Actor_SetFlashed(actor_s* self, int flashed, float strength);
