// The writer of geometry stream group files (".sgm" for a world group, ".xgm" for a model's streamed
// levels): the surfaces' pools, vertex definitions, display lists and vertex data in the fast file's
// stored big-endian layouts of those records, every pointer field a file offset listed in the fix-up
// table, the payload at the first 32-byte boundary after the table, the file padded to a multiple of 32.
#pragma once

#include "render/r_xsurface.h"

#include <cstdint>
#include <string>
#include <vector>

// One streamed surface: the index the payload names it by (a world surface number, or a surface of the
// model), and its geometry as the builders give it, pools in their stored form (a skin pool's DstPool
// counts its command blocks). A vertex component's array must lie inside one of the surface's vertex
// pools' arrays, or be null where skinning fills it.
struct GeomStreamWriterSurface
{
    uint32_t surfIndex;
    const GfxWiiSurface* surf;
};

// The file's bytes. Throws std::invalid_argument for geometry the layout cannot hold (a surface without
// a vertex definition, a component array outside the surface's pools, a size past 32 bits).
std::vector<uint8_t> GeomStream_WriteGroupFile(const std::vector<GeomStreamWriterSurface>& surfaces);

// Writes the bytes to path (folders must exist); false when the file cannot be written.
bool GeomStream_WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
