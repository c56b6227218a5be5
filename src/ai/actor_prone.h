// The actor's prone transitions.
#pragma once

struct actor_s;

// Lie down (get up) over iTransTime milliseconds.
void G_ActorEnterProne(actor_s* actor, int iTransTime);
void G_ActorExitProne(actor_s* actor, int iTransTime);
