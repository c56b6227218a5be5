// What the sentients, threats, senses and suppression ask of the node graph, node claims, the actor, its
// states, events, accuracy and turrets, with the least behaviour until those are built:
// - node queries scan the level's node array in order (no node tree): the nearest node takes the
//   candidates within the radius and height window, sorts them (nodes with connected links first, then
//   by 2D distance) and returns the first inside its box or reached by the sight trace, deferring nodes
//   without links or beyond a plane; a node sees only itself;
// - a claim makes the claimer the node's owner and holder (a forced claim revokes nobody), giving the
//   node up frees it now, marking it invalid stamps the team's valid time 5000 ms ahead, and there is
//   no friendly chain;
// - an actor has no pile-up, goal or path to recompute, forgets a sentient by clearing its knowledge
//   record and suppression, moves while code moves it with a non-zero move mode, is in pain or dying by
//   its current state, stands near points by the 80-unit height and given 2D distance, and tells its
//   team of events as point events at its origin;
// - nobody is dangerous to anybody (scariness 0) and turrets aim at nothing.
#include "ai/actor_local.h"
#include "ai/ai_actor.h"
#include "ai/ai_events.h"
#include "ai/ai_path.h"
#include "ai/ai_sentient.h"
#include "ai/ai_state.h"
#include "ai/ai_suppression.h"
#include "ai/ai_turret.h"
#include "ai/sentient_local.h"
#include "collision/sv_world.h"
#include "game/g_model.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr int NODE_HELD = 0x7FFFFFFF;
constexpr int MAX_DEFERRED_NODES = 256;

} // namespace
