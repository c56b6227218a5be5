// The host loader's own settings and its power-on.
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

// The console is switched on: the next module run is the first, and the intro has not played.
void Loader_PowerOn();
