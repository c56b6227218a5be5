// Animation lists as the hunk's file-data cache releases them.
#pragma once

struct XAnim_s;

// Releases the list's debug-name storage and clears those pointers.
void XAnimFreeList(XAnim_s* anims);
