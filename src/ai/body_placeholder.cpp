// What the actor body, facing and movement code asks of the paths, the node graph, the senses, the goals
// and the anim scripts, with the least behaviour until those are built: a path exists while it has
// points and its lookahead is complete or failed as its flags and amount say, is never trimmed, lets the
// actor face anywhere, finds no facing node, predicts every move clear and keeps its lookahead as it is;
// no node lies anywhere and a node sees only itself; a sentient has no nearest node; an actor sees its
// enemy as its sight record says and ignores only sentients marked to be ignored; the nearness tests are
// the plain height and distance tests; recomputing a path, path-end actions, team-move blocks and
// animation weights are only recorded; the target position is the target entity's origin.
#include "ai/actor_animscript.h"
#include "ai/actor_goal.h"
#include "ai/actor_local.h"
#include "ai/actor_senses.h"
#include "ai/actor_target.h"
#include "ai/ai_path.h"
#include "ai/ai_sentient.h"
#include "ai/path.h"
#include "ai/path_graph.h"

#include "core/call_trace.h"
