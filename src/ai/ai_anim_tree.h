// The animation trees the AI keeps for its actor slots and corpse slots.
#pragma once

struct actor_s;
struct gentity_s;
struct XAnimTree_s;

// The tree kept for the actor's slot.
XAnimTree_s* G_GetActorAnimTree(actor_s* actor);
// The tree of the corpse slot that holds the entity; null when no slot holds it.
XAnimTree_s* G_GetActorCorpseAnimTree(gentity_s* ent);
