// An actor on a turret.
#pragma once

struct actor_s;
struct gentity_s;

bool Actor_UseTurret(actor_s* self, gentity_s* turret);
