// What the server game asks of the script library about entity animation: the tree a script animates,
// the update flag and the debug log of animation commands.
#pragma once

struct XAnimTree_s;
struct gentity_s;

// The entity's anim tree; a script error when it has none.
XAnimTree_s* GScr_GetEntAnimTree(gentity_s* ent);
// Marks the entity's animation for another update this frame (not for actors that advance their own).
void G_FlagAnimForUpdate(gentity_s* ent);
void DumpAnimCommand(const char* funcName, XAnimTree_s* tree, unsigned int animIndex, unsigned int notifyName,
                     float weight, float time, float rate);
