// A save segment laid out around plain bytes, as the end of writing leaves a segment of such bytes: for
// fuzz targets and tests that read save data from arbitrary input.
#pragma once

#include "core/memfile.h"

#include <cstddef>
#include <cstdint>

// Writes the segment's length word, then the bytes in literal runs of at most 127 units and a tail of the
// last 0..7 bytes, into the file's buffer (which must hold the bytes and their run marks).
void SaveStream_LayOut(MemoryFile* file, const uint8_t* bytes, size_t size);
