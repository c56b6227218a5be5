// File system: disc and flash files through one handle space, and checked files.
//
// Placeholder until the file system is built: no file is ever open.
#include "core/files.h"

void FS_ResetFiles()
{
}
