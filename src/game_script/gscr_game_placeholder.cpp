// Placeholder until the game script library is built: no level script callback is loaded.
#include "game_script/scr_data.h"

scr_data_t g_scr_data;
