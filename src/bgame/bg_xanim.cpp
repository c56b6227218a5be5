// Animation sets made for the shared layer go through the animation system's own entry.
#include "bgame/bg_public.h"

#include "anim/xanim.h"

void BG_CreateXAnim(XAnim_s* anims, unsigned int animIndex, const char* name)
{
    XAnimCreate(anims, animIndex, name);
}
