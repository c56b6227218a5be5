// The least behaviour of what the actor script methods call outside them, until each is built: goals copy
// the script goal, only the stored suppression planes that block movement suppress moves, the player's view
// is a plain sight trace, orientation and look-at only store what they are given, animation blends, shots
// and prone transitions are only recorded, the muzzle sits at the eye, cover, reacquire and turret requests
// find nothing, a sentient is seen when its cached sight is recent, flash-bangs and potential threats are
// set as asked, and the known enemies are those whose last known position is recent.
#include "ai/methods_placeholder.h"

#include "ai/actor_anim.h"
#include "ai/actor_cover.h"
#include "ai/actor_exposed.h"
#include "ai/actor_goal.h"
#include "ai/actor_grenade_response.h"
#include "ai/actor_local.h"
#include "ai/actor_pain.h"
#include "ai/actor_prone.h"
#include "ai/actor_senses.h"
#include "ai/actor_shoot.h"
#include "ai/actor_spawner.h"
#include "ai/actor_suppression.h"
#include "ai/actor_threat.h"
#include "ai/actor_turret.h"
#include "ai/ai_actor.h"
#include "ai/ai_actor_orient.h"
#include "ai/ai_path.h"
#include "ai/ai_sentient.h"
#include "ai/sentient_local.h"
#include "core/q_angles.h"
#include "game/g_trace.h"
#include "script/scr_vm.h"
#include "server/sv_game.h"

#include <cmath>

MethodsPlaceholder g_methodsPlaceholder;

namespace
{
} // namespace
