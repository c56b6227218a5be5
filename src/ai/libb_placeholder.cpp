// Least behaviour of actor spawns and sentient eyes until the AI builds them: an actor spawner whose count
// is spent refuses, any other spawns a plain entity of its class at its place with the target name; a
// sentient's debug eye is its eye.
// Least behaviour of script-made turrets and actor spawns until the AI builds them: turret records are
// always free and making a turret changes nothing; an actor spawner whose count is spent refuses, any
// other spawns a plain entity of its class at its place with the target name.
#include "ai/ai_sentient.h"
#include "ai/ai_spawn.h"
#include "ai/ai_turret.h"

#include "ai/sentient_local.h"
#include "game/g_entity.h"
#include "script/scr_stringlist.h"
