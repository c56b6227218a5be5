// The menus' button-glyph animation with the least behaviour until the menus are built: the text is
// left as it is.
#include "hud/cg_hudelem_services.h"

void UI_FilterStringForButtonAnimation(char*, unsigned int) {}
