// Hunk, large locals and the file-data cache.
#pragma once

void Hunk_ClearTempMemory();
void Hunk_ClearTempMemoryHigh();
void LargeLocalReset();
