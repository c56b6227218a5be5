// What the server game asks of the sentients outside the AI code.
#pragma once

struct sentient_s;
// Forgets the sentient's nearest path node, so that it is searched again from its new place.
void Sentient_InvalidateNearestNode(sentient_s* self);
