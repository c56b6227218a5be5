// A save segment laid out around plain bytes, as the end of writing leaves a segment of such bytes: for
// fuzz targets and tests that read save data from arbitrary input.
#pragma once

#include "core/memfile.h"

struct SaveGame;

#include <cstddef>
#include <cstdint>

// Writes the segment's length word, then the bytes in literal runs of at most 127 units and a tail of the
// last 0..7 bytes, into the file's buffer (which must hold the bytes and their run marks).
void SaveStream_LayOut(MemoryFile* file, const uint8_t* bytes, size_t size);

// The plain bytes of one segment.
struct SaveStreamSegment
{
    const uint8_t* bytes;
    size_t size;
};

// The segments one after another from segment 0 on, each laid out as SaveStream_LayOut lays out one (the
// file's buffer must hold them all and their run marks).
void SaveStream_LayOutSegments(MemoryFile* file, const SaveStreamSegment* segments, int count);

// Starts the save system again and lays up to half a save buffer of the bytes out as the committed save's
// server segment, ready to be read; the committed save.
SaveGame* SaveStream_FeedCommittedSave(const uint8_t* data, size_t size);
