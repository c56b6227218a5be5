// The game script library's precache builtins and the icon lookups that other server code asks: a
// precached icon's index in its configuration-string range.
#pragma once

// 0 for the empty name, else the precached icon's slot + 1 (status icons 1..8, head icons 1..15,
// location selectors 1..3); a name not precached is a script error.
int GScr_GetStatusIconIndex(const char* iconName);
int GScr_GetHeadIconIndex(const char* iconName);
int GScr_GetLocSelIndex(const char* mtlName);

void GScr_PrecacheModel();
void GScr_PrecacheShellShock();
void GScr_PrecacheItem();
void GScr_PrecacheShader();
void GScr_PrecacheString();
void GScr_PrecacheRumble();
void GScr_PrecacheHeadIcon();
void GScr_PrecacheLocationSelector();
