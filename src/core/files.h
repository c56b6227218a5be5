// File system: disc and flash files through one handle space, and checked files.
#pragma once

void FS_ResetFiles();
