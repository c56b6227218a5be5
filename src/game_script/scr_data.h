// Placeholder until the game script library is built: the handles of the script functions the server
// runs. Every handle is 0 (none) until the level's scripts are loaded.
#pragma once

struct scr_data_t
{
    int initstructs;  // "initstructs" of "codescripts/struct", run once before the map's structs are made
    int createstruct; // "createstruct" of "codescripts/struct", returns a new struct
    int levelnotify;  // "CodeCallback_LevelNotify" of "maps/_callbacksetup", run with one notify name
};

extern scr_data_t g_scr_data;
