// Least behaviour of what the AI events ask of knowledge, suppression, grenades, turrets and bad places
// until those are built: an actor always cares and remembers where the sentient stands, no line
// suppresses, no grenade is reacted to, no actor uses a turret, bad places are not felt, an actor stands
// inside an arc when its position (radius 15) does, and knowledge is copied when the sender's is newer.
#include "ai/events_placeholder.h"

#include "ai/actor_local.h"
#include "ai/sentient_local.h"
#include "core/q_angles.h"
#include "game/g_local.h"
