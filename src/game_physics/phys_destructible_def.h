// The destructible definition as the spawners read it, and its loading by name.
#pragma once

#include "game_physics/destructible.h"
