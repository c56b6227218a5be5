// The graphics records of the asset database: the image's texture set-up, which the texture streamer
// calls too, the loaders of vertex and skin pools, and the hooks the field tables name.
#pragma once

#include "database/xasset.h"

#include <cstdint>

struct DBStoredType;
struct GfxWiiSurface;

// Builds the image's GX texture object (and the palette of a colour-indexed image) from its texture's
// size, format, levels and data; nothing when the texture has no data.
void Load_InitGfxTexture(GfxImage* image);

// Loads count vertex or skin pools at the current position of the load stream (the flag says whether
// their bytes start at the stream position or were read with an enclosing record).
GfxPool* Load_GfxPoolArray(bool atStreamStart, GfxPool* pools, int count);

// Hooks of the field tables.
void DB_GfxImageLoaded(uint8_t* native);
void DB_MaterialTechniqueRead(uint8_t* native);
void DB_MaterialTechniqueLoaded(uint8_t* native);
// Arguments of a pass: its per-primitive, per-object and stable counts together.
int64_t DB_MaterialPassArgCount(const void* native);
// Refuses a pass whose code vertex-constant arguments the pass set-up would take past the constant
// slots, the code constants or a matrix's rows.
void DB_MaterialPassLoaded(uint8_t* native);
// A water texture's record is loaded, then handed to the renderer's hook.
void DB_MaterialTextureDefWaterLoaded(uint8_t* native);
// The member of a texture definition: a water record for the water semantic, an image reference for any
// other.
const DBStoredType* DB_MaterialTextureDefMember(const uint8_t* record, bool stored);
// Refuses a material of more textures than the pipe has maps, or whose state-bits entries would take a
// technique's passes past its state-bits table.
void DB_MaterialLoaded(uint8_t* native);
void DB_GfxSkinPoolLoaded(uint8_t* native);
// Bytes of a skin pool's source vertices: TotalVerts of its kernel's vertex size.
int64_t DB_GfxSkinPoolSourceCount(const void* native);
// Refuses a model whose surfaces' geometry the pipe or the skinning kernels would read outside: vertex
// definitions, their display lists and arrays, and the skin pools' command streams against the model's
// bones.
void DB_CheckXModelGeometry(const XModel* model);
// The same for one surface's geometry, its skin streams naming at most boneCount bones. A surface whose
// geometry streams (streams true) may come without it, neither pools nor vertex definition: it keeps its
// pool count for the pools that stream in, and is not drawn until they have.
void DB_CheckSurfaceGeometry(const GfxWiiSurface& ws, int boneCount, bool streams = false);
const DBStoredType* DB_GfxPoolMember(uint16_t type);
// Refuses a font the renderer would index past: fewer than 96 glyphs, a pixel height of 0, or glyphs
// past the first 96 out of letter order.
void DB_FontLoaded(uint8_t* native);

// The loaders' walk of a record whose bytes have been read.
void DB_WalkStoredRecord(uint8_t* native, const DBStoredType* t);
