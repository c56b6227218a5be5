// Hunk, large locals and the file-data cache.
//
// Placeholder until the hunk is built: there is no temporary memory to clear.
#include "core/hunk.h"

void Hunk_ClearTempMemory()
{
}

void Hunk_ClearTempMemoryHigh()
{
}

void LargeLocalReset()
{
}
