// Least behaviour of what the exposed, pain, death, dog and grenade-response states call until the owning
// code is built: the per-frame helpers do nothing; the target is the sentient's target entity, seen and
// shootable while the actor's visibility cache says it is visible, and every point can be seen from
// everywhere within the distance; goal and point tests use their plain geometry (goal volumes are not
// consulted); a requested path is a straight two-point path to its end, a path away runs straight from
// the bad point to the safe distance (refused when the actor stands on the point or the end crosses the
// plane); the path to the goal is kept as it is; there is no path-node graph and no cover; claims and
// enemies are recorded on the sentient; anim scripts are recorded on the actor and stay alive until their
// handle is cleared; movement records the move mode; orientation records its mode.
#include "ai/states_placeholder.h"

#include "ai/ai_actor.h"
#include "ai/ai_actor_orient.h"
#include "ai/ai_path.h"
#include "ai/grenade_placeholder.h"
#include "ai/sentient_local.h"
#include "core/q_angles.h"
#include "game/g_local.h"
#include "game_script/scr_data.h"

#include <cmath>

namespace
{
} // namespace
