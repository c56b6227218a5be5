// The actors' script methods, with the least behaviour until they are built: their table holds no
// rows, so every name falls through to the common tables.
#include "ai/ai_actor.h"
#include "ai/ai_sentient.h"
