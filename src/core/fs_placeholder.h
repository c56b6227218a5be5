// The file system's services that the hunk reaches.
//
// Placeholder until the file system declares them itself (files.h); the two belong to it.
#pragma once

// Depth of the file system's nested loads; the hunk may only start while it is 0.
int FS_LoadStack();
// Hash of a file name, ignoring case, separators and the extension; size is a power of two.
int FS_HashFileName(const char* fname, int hashSize);
