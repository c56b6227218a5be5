// The sentients' path bookkeeping, with the least behaviour until the navigation is built: there is no
// nearest node to forget.
#include "ai/ai_sentient.h"

void Sentient_InvalidateNearestNode(sentient_s* self) {}
