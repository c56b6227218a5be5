// Least behaviour of what the actor goal code calls from the node graph, the path search, the senses,
// the actor targets and the bad places, until those are built:
// - the node queries scan the level's node array plainly (no node tree, no traces); nodes see only
//   themselves unless the path data carries visibility bits; a turret node covers 305..55 degrees;
// - a path search writes a straight two-point path from the start position to the goal and succeeds
//   whenever it has its end nodes; the lookahead covers the whole path; nothing needs re-evaluation,
//   trims or clips; the suppression planes are none;
// - a sentient's nearest node is its cached one, else the nearest linked node within 192 units; a claim
//   gives up the old node at once and takes the new one (forced for a taken priority node); a revoked
//   claim goes to the sentient's actor; no nodes are banned;
// - an actor sees its enemy as its visibility cache says, sees no other entity, ignores nobody, knows its
//   enemy well enough for an enemy goal while it sees it, has the potential threat its record holds, and
//   knows no enemy in any region; its target is its sentient's target entity; state changes write the
//   current stack level; no point lies in a bad place;
// - an orientation or anim script request is stored in the actor record only (no thread starts), the
//   stop script is the human one, and the pre-think and the movement step do nothing.
#include "ai/actor.h"
#include "ai/actor_goal.h"
#include "ai/actor_senses.h"
#include "ai/ai_badplace.h"
#include "ai/ai_sentient.h"
#include "ai/path.h"
#include "ai/path_claim.h"
#include "ai/path_graph.h"
#include "ai/sentient.h"

#include "game_script/scr_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

} // namespace

// ---- the node graph ------------------------------------------------------------------------------------

// ---- paths and searches --------------------------------------------------------------------------------

// ---- sentients -----------------------------------------------------------------------------------------

// ---- senses --------------------------------------------------------------------------------------------

// ---- actor targets, moves and states -------------------------------------------------------------------

// ---- bad places ----------------------------------------------------------------------------------------
