// Big-endian members of the client game's save records.
#include "cgame/cg_save_archive.h"

#include "core/memfile.h"

#include <cstdint>
#include <cstring>

void CG_ArchiveInt32(MemoryFile* memFile, int* value)
{
    const uint32_t v = static_cast<uint32_t>(*value);
    // Shifts fix the byte order whatever the host's: 0x01020304 is stored as 01 02 03 04.
    uint8_t b[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
                    static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
    // On a read this replaces b; on a write the value is rebuilt unchanged.
    MemFile_ArchiveData(memFile, 4, b);
    *value = static_cast<int>((uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3]);
}

void CG_ArchiveFloat32(MemoryFile* memFile, float* value)
{
    int bits;
    // Copies the bit pattern without converting, so 1.0f is archived as 0x3F800000.
    memcpy(&bits, value, 4);
    CG_ArchiveInt32(memFile, &bits);
    memcpy(value, &bits, 4);
}
