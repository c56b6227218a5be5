// The font-size settings the font choice reads, unregistered until the UI's settings are built: the choice
// falls back to their defaults while they are null.
#include "ui/ui_assets.h"

const dvar_s* ui_smallFont;
const dvar_s* ui_bigFont;
const dvar_s* ui_extraBigFont;
