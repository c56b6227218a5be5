// Combat's neighbours with the least behaviour until they are built: bad-place link counts are one count
// per team for all links; the node query searches a plain node list; a node is claimable unless another
// sentient owns it; every point is visible, every node reachable and every cover valid (unless the record
// says otherwise); the muzzle tag is missing; events, state changes, thinks and moves are only counted;
// targets, head heights, arcs and claims answer from the records directly.
#include "ai/combat_placeholder.h"

#include "ai/actor_local.h"
#include "ai/ai_actor.h"
#include "ai/ai_path.h"
#include "ai/ai_sentient.h"
#include "ai/ai_state.h"
#include "ai/sentient_local.h"
#include "core/q_angles.h"
#include "game/g_fire.h"
#include "game/g_local.h"

#include <cmath>

CombatPlaceholder g_combatPlaceholder;

namespace
{
} // namespace
