// Sentients as the navigation code asks them: their nearest node, their claims and their chain position.
#pragma once

#include "ai/ai_sentient.h"
#include "ai/sentient_local.h"

// Claims the node for the sentient; null gives the claim up.
void Sentient_ClaimNode(sentient_s* self, pathnode_t* node);
void Sentient_BanNearNodes(sentient_s* self);
// Another has taken the sentient's claimed node away.
void Sentient_NodeClaimRevoked(sentient_s* self, pathnode_t* node);
