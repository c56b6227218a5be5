// What the movers ask of the rest of the server game: damage, the physics-driven frame and scripted
// animations.
#pragma once

#include "game/g_animscripted.h"   // G_Animscripted_Think
#include "game/g_combat.h"         // G_Damage
#include "game/g_physics_object.h" // G_CalcEntityPhysicsPositions
