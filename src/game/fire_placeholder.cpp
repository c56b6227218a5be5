// The record the weapon code's stand-ins in other folders keep of what they were last asked.
#include "game/fire_placeholder.h"

FirePlaceholderRecord g_firePlaceholder;
