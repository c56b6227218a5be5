// The level script's player callbacks for damage, death and last stand, run with the player as self.
#pragma once

#include "game_script/gscr_setup.h"
