// What an actor knows and sees of the sentients.
#pragma once

struct actor_s;
struct sentient_s;

// Whether the actor currently sees its enemy.
bool Actor_CanSeeEnemy(actor_s* self);
// Whether self's actor ignores other.
bool Actor_CheckIgnore(sentient_s* self, sentient_s* other);
