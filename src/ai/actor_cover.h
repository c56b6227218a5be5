// Cover searches the scripts ask for.
#pragma once

struct actor_s;
struct pathnode_t;

void Actor_Cover_FindCoverNode(actor_s* self);
pathnode_t* Actor_Cover_FindBestCover(actor_s* self);
pathnode_t* Actor_Cover_GetCoverNode(actor_s* self);
bool Actor_Cover_UseCoverNode(actor_s* self, pathnode_t* node);
// Whether the path leaves the cover toward exitPos.
bool Actor_CheckCoverLeave(actor_s* self, const float* exitPos);
