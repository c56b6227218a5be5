// What the front end's start shares with opening and closing menus.
#pragma once

#include "ui/ui_menus.h"

// Set once a local client's in-game menu list has been added; the front end's start clears it.
extern bool g_ingameMenusLoaded[MAX_LOCAL_CLIENTS_UI];
