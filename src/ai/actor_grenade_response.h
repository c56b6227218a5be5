// The grenade an actor picks up and throws back.
#pragma once

struct actor_s;

// The held grenade goes into (out of) the actor's hand.
void Actor_Grenade_Attach(actor_s* self);
void Actor_Grenade_Detach(actor_s* self);
