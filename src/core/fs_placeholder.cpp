// The file system's services that the hunk reaches.
//
// Placeholder until the file system is built: no load is ever in progress. The name hash follows the
// file system's own rule, so cached file data keeps its chains when the real one takes over.
#include "core/fs_placeholder.h"

#include <cctype>
#include <cstdint>

int FS_LoadStack()
{
    return 0;
}

int FS_HashFileName(const char* fname, int hashSize)
{
    // Summed with wrap-around as the console's 32-bit registers do, then shifted arithmetically.
    uint32_t sum = 0;
    for (int i = 0; fname[i] && fname[i] != '.'; ++i)
    {
        int c = (signed char)fname[i];
        if (c >= 0)
            c = tolower(c);
        if (c == '\\')
            c = '/';
        sum += (uint32_t)c * (uint32_t)(i + 119);
    }
    int32_t hash = (int32_t)sum;
    hash = hash ^ (hash >> 10) ^ (hash >> 20);
    return hash & (hashSize - 1);
}
