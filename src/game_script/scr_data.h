// Placeholder until the game script library is built: the level script callbacks the server runs. Every
// handle is 0 (no callback) until the level's scripts are loaded.
#pragma once

struct scr_data_t
{
    int levelnotify; // "CodeCallback_LevelNotify" of "maps/_callbacksetup", run with one notify name
};

extern scr_data_t g_scr_data;
