// The two path operations of the console build: both are the resident loader's language root folder.
#include "core/sys_paths.h"

#include "host/loader/loader.h"

const char* Sys_Cwd()
{
    return WiiGetLanguageRootFolder();
}

const char* Sys_DefaultInstallPath()
{
    return WiiGetLanguageRootFolder();
}
