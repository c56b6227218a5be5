// The entity's animation tree and the matrices of its tag link.
#pragma once

struct XAnimTree_s;
struct gentity_s;

// The entity's anim tree (the client's, the actor's or the corpse's, else its own) or null.
XAnimTree_s* G_GetEntAnimTree(gentity_s* ent);
// How far the tag parent moved since the link was made.
void G_CalcTagParentRelAxis(gentity_s* ent, float (*parentRelAxis)[3]);
// Recomputes the linked entity's pose in its parent's frame.
void G_CalcTagAxis(gentity_s* ent, int bAnglesOnly);
