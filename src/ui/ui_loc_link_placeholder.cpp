// Entry points that the UI settings and the front end's start reach in parts built alongside, with the
// least behaviour until they are merged: the cached assets stay empty.
#include "ui/ui_assets.h"

void UI_AssetCache() {}
