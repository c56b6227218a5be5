// Sentients as the navigation code asks them: their nearest node, their claims and their chain position.
#pragma once

#include "ai/sentient_local.h"

pathnode_t* Sentient_NearestNode(sentient_s* self);
pathnode_t* Sentient_NearestNodeSuppressed(sentient_s* self, float (*normals)[2], float* dists, int count);
// Claims the node for the sentient; null gives the claim up.
void Sentient_ClaimNode(sentient_s* self, pathnode_t* node);
void Sentient_BanNearNodes(sentient_s* self);
// Another has taken the sentient's claimed node away.
void Sentient_NodeClaimRevoked(sentient_s* self, pathnode_t* node);
