// Least behaviour of what the turrets ask of the other AI parts until they are built: a hit goes straight
// at the target and a miss 20 units to its right; an actor may attack every sentient at once, knows of its
// enemy while the last sighting is under 10 seconds old, and a point near a goal is one within its height
// and its radius plus the buffer; pile-ups, pre-thinks, chains, goals, claims, anim scripts and the look
// and body angles do nothing (no node is near or claimable); the body moves by its wish delta and hits
// nothing; anim weights go to the animation tree as they are.
#include "ai/turret2_placeholder.h"

#include "ai/grenade_placeholder.h"
#include "ai/sentient_local.h"
#include "anim/xanim_goal.h"
#include "core/q_math.h"
#include "game/g_frame_services.h"
#include "game/g_local.h"

#include <cmath>
