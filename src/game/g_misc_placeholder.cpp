// Entity tag links and item registration, with the least behaviour until they are built: no link can be
// made, so every link request reports failure and the entity stays where it is; registered items are
// not published in a configuration string.
#include "game/g_items.h"
#include "game/g_link.h"
#include "game/g_local.h"

int G_EntLinkToWithOffset(gentity_s* ent, gentity_s* parent, unsigned int tagName, const float* originOffset,
                          const float* anglesOffset)
{
    return 0;
}

// Publishing registered items: nothing is published, but the request is consumed so that it is not
// repeated every frame.
void SaveRegisteredItems()
{
    level.bRegisterItems = 0;
}
