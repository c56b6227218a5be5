#include "game/g_local.h"

level_locals_t level;
