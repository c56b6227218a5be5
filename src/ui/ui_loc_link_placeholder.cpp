// Entry points that the UI settings and the front end's start reach in parts built alongside, with the
// least behaviour until they are merged: the cached assets stay empty and a feeder selection changes
// nothing.
#include "ui/ui_assets.h"
#include "ui/ui_expression.h"
#include "ui/ui_settings.h"

void UI_AssetCache() {}

void Menu_SetFeederSelection(UiContext*, menuDef_t*, int, int, const char*) {}
