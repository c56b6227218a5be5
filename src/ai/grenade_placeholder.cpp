// Least behaviour of the actors' targets until they are built: the target is the sentient's target
// entity's sentient.
#include "ai/grenade_placeholder.h"

#include "ai/actor_local.h"
#include "ai/sentient_local.h"
#include "game/g_local.h"
