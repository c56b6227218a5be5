// Least behaviour of the path node spawn until the paths are built: a path node block makes no node.
#include "ai/ai_spawn.h"
