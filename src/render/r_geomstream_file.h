// The geometry stream group file: its stored layout (big-endian, a pointer fix-up table, the payload at
// the first 32-byte address after the table), the checks of an image read into a stream buffer, and its
// parse into native records kept beside the buffer. The image itself is never written: its display lists
// and vertex data are used in place, and the native records point into it.
#pragma once

#include <cstdint>

union GfxPool;
struct vrxVtxDef;

// Stored layout of the header and its tables.
constexpr uint32_t GEOMSTREAM_FILE_FIXUP_COUNT_OFFSET = 4;
constexpr uint32_t GEOMSTREAM_FILE_FIXUP_TABLE_OFFSET = 8;
constexpr uint32_t GEOMSTREAM_FILE_FIXUP_BYTES = 8;  // {loc, baseVal}
constexpr uint32_t GEOMSTREAM_FILE_ENTRY_BYTES = 12; // {surfIndex, pools, vtxDef}
constexpr uint32_t GEOMSTREAM_FILE_PAYLOAD_ALIGN = 32;
// Every group file is a multiple of this, so groups placed end to end each start on a 32-byte address.
constexpr uint32_t GEOMSTREAM_FILE_SIZE_ALIGN = 32;

// Stored sizes of the records inside a group file (the fast file's 32-bit layouts of the same records).
constexpr uint32_t GEOMSTREAM_STORED_POOL_BYTES = 32;
constexpr uint32_t GEOMSTREAM_STORED_VTXDEF_BYTES = 64;
constexpr uint32_t GEOMSTREAM_STORED_COMPONENT_BYTES = 8;
constexpr uint32_t GEOMSTREAM_STORED_UPDATE_BATCH_BYTES = 8;
constexpr uint32_t GEOMSTREAM_STORED_UPDATE_BYTES = 4;

// The native records of an image take at most this many bytes of side area per byte of image: a group
// at buffer offset o of size s parses into side bytes [o, o + s) times this factor, so a moved group
// parses again into the side range of its new place.
constexpr uint32_t GEOMSTREAM_SIDE_BYTES_PER_IMAGE_BYTE = 2;

struct GeomStreamSurfTableEntry
{
    uint32_t surfIndex;
    GfxPool* pools;
    vrxVtxDef* vtxDef;
};

struct GeomStreamFileFixup
{
    uint32_t loc;
    uint32_t baseVal;
};

// What the owner of a group knows of the surfaces the group may name: indices below surfCount, each
// with the pool count its surface records; skin pools are walked against boneCount bones.
struct GeomStreamSurfLimits
{
    uint32_t surfCount;
    int boneCount;
    int (*numPools)(const void* owner, uint32_t surfIndex);
    const void* owner;
};

// The payload as native records: count entries in the side area.
struct GeomStreamParsedGroup
{
    uint32_t count;
    GeomStreamSurfTableEntry* entries;
    uint32_t sideUsed; // bytes of the side area taken
};

// Why an image is refused; each is one check of the reader.
enum GeomStreamFileError
{
    GEOMSTREAM_FILE_OK = 0,
    GEOMSTREAM_FILE_SIZE,         // the opened file's size differs from the size its owner records
    GEOMSTREAM_FILE_SIZE_BLOCKS,  // the file is not whole 32-byte blocks, so the groups after it would not be
    GEOMSTREAM_FILE_HEADER,       // too small for its header, or its fix-up table runs past the image
    GEOMSTREAM_FILE_FIXUP_LOC,    // a fix-up location not 4-byte aligned inside the image
    GEOMSTREAM_FILE_FIXUP_BASE,   // a fix-up base value outside the image
    GEOMSTREAM_FILE_FIXUP_ORDER,  // fix-up locations not strictly ascending
    GEOMSTREAM_FILE_PAYLOAD,      // the payload's count or entries past the image
    GEOMSTREAM_FILE_SURF_INDEX,   // a surface index past the owner's surfaces
    GEOMSTREAM_FILE_POINTER,      // a pointer field neither null nor listed in the fix-up table
    GEOMSTREAM_FILE_POOLS,        // a surface's pool array, or a pool's type, outside the image or unknown
    GEOMSTREAM_FILE_VTXDEF,       // a vertex definition outside the image
    GEOMSTREAM_FILE_DISPLAY_LIST, // a display list outside the image
    GEOMSTREAM_FILE_ARRAY,        // a vertex array or a definition's component or update array outside it
    GEOMSTREAM_FILE_SIDE_FULL,    // the native records do not fit the side area
    GEOMSTREAM_FILE_ERROR_COUNT,
};

const char* R_GeomStreamFileErrorText(GeomStreamFileError error);

// Checks the image of imageSize bytes at image (a 32-byte aligned address) and parses its payload into
// native records in side (sideSize bytes, 8-byte aligned). Nothing is written outside [side, side +
// sideSize) and nothing at all into the image; on a refusal *out is left empty.
GeomStreamFileError R_GeomStreamParseFile(const uint8_t* image, uint32_t imageSize,
                                          const GeomStreamSurfLimits& limits, uint8_t* side,
                                          uint32_t sideSize, GeomStreamParsedGroup* out);
