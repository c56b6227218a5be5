// The host loader's own settings: where it keeps its state across module runs.
#pragma once

#include <string>

struct LoaderOptions
{
    std::string discDir;
    std::string flashDir;
    std::string inputFile;
    int frames = 0; // 0: no limit
};

// Splits the host options off the front of the arguments; returns the index of the first module
// argument, or -1 with a message in `error` when an option is malformed.
int Loader_ParseOptions(int argc, char** argv, LoaderOptions* options, std::string* error);

// Reads the state the loader keeps in the flash folder (first run, intro played).
void Loader_LoadState(const std::string& flashDir);
