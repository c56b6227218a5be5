// Big-endian members of the client game's save records, written or read by the memory file's direction.
#pragma once

struct MemoryFile;

void CG_ArchiveInt32(MemoryFile* memFile, int* value);
void CG_ArchiveFloat32(MemoryFile* memFile, float* value);
