// Menu entry points the client game's start-up calls.
#pragma once

struct UiContext;

void Menu_Setup(UiContext* dc);
