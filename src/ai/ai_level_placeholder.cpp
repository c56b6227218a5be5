// The AI's part of a level's life, with the least behaviour until the navigation is built: a level has no
// path nodes, so there is nothing to set up, update or release; the bad places are set up, updated and
// released with the paths.
#include "ai/ai_level.h"

#include "ai/ai_badplace.h"
