// The client game's animation trees: the level's trees precached on the server's script instance, and the
// default human set.
#pragma once

struct XAnim_s;

// Animation trees hold pointers: on this host they need the pointers' alignment, not the 4 bytes that
// sufficed with 32-bit pointers.
constexpr int CG_XANIM_ALIGN = 16;

// The tree of that name, or null; a missing required tree drops the level.
XAnim_s* CGScr_FindAnimTree(const char* filename, int bEnforceExists);
void* Hunk_AllocXAnimCreate(int size);
