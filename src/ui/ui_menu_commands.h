// The settings that the menus' "update" command applies (the commands themselves: UI_RunMenuScript in
// ui_frontend.h).
#pragma once

// Names are compared without case; an unknown name does nothing.
void UI_Update(const char* name);
