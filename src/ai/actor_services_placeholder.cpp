// Least behaviour of what the actor's life calls in the body, orientation, goal, path, senses, sentient,
// spawner, turret and event code until those are built: the body stands where it is, alive, with the
// entity's box and clip mask and nothing hit; orientation requests and look angles are stored as asked;
// goal radius and height have their floors and a point is at or near another by the horizontal and
// 80-unit height tests; an actor is at its script goal inside the goal's cylinder; no node is claimed,
// no cover script picked and no path kept; perception learns nothing except a favourite enemy's place
// and who attacked; a sentient's dissociation reaches every actor; a spawner becomes an actor spawner
// entity; a point can be seen from an eye when a solid-only trace between them passes.
#include "ai/actor.h"
#include "ai/actor_goal.h"
#include "ai/actor_orientation.h"
#include "ai/actor_physics.h"
#include "ai/actor_senses.h"
#include "ai/ai_actor.h"
#include "ai/ai_spawn.h"
#include "ai/ai_turret.h"
#include "ai/path.h"
#include "ai/sentient_local.h"
#include "core/q_angles.h"
#include "game/g_trace.h"

#include <cmath>
#include <cstring>

namespace
{
} // namespace

// ---- body ----

// ---- orientation ----

// ---- goals and nodes ----

// ---- path ----

// ---- senses and sentients ----

// ---- spawners, turrets and events ----
