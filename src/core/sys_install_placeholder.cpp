// The install folder of the base library glue, with the least behaviour until the glue is built: the
// resident loader's language root folder is the disc's root.
#include "core/sys_install_placeholder.h"

const char* Sys_DefaultInstallPath()
{
    return "";
}
