// What the script set-up and the general builtins ask of the AI, with the least behaviour until the
// navigation is built: the path-node walk visits the teleport's nodes; the path-node fields declare nothing;
// a turret's precache takes its weapon's anim script handle under the load phase's conditions.
#include "ai/ai_actor.h"
#include "ai/ai_path.h"

#include "ai/actor_local.h"
#include "ai/sentient_local.h"
#include "bgame/bg_weapons_def.h"
#include "game/g_local.h"
#include "game/g_spawn_funcs.h"
#include "game/g_spawn_vars.h"
#include "game_script/gscr_setup.h"
#include "game_script/scr_data.h"
