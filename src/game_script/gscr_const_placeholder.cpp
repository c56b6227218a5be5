// Placeholder until the game script library is built: no script constant has been loaded.
#include "game_script/scr_const.h"

scr_const_t scr_const;
