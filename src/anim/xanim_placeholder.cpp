// Animation lists, with the least behaviour until animation is built: no list holds debug-name
// storage in this build, so there is nothing to release.
#include "anim/xanim.h"

void XAnimFreeList(XAnim_s* anims) {}
