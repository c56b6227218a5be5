// Entity tag links, with the least behaviour until they are built: no link can be made, so every link
// request reports failure and the entity stays where it is.
#include "game/g_link.h"

int G_EntLinkToWithOffset(gentity_s* ent, gentity_s* parent, unsigned int tagName, const float* originOffset,
                          const float* anglesOffset)
{
    return 0;
}
