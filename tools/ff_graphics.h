// The graphics assets ff_build puts in a zone (images, technique sets and materials) and its readers of
// the zone source's lines that make them: "texture", "image", "techset" and "material" (their forms:
// tools/ff_build.cpp). Everything the records point to is kept here until the zone is written; the
// zone's other assets (fonts, icons, models, menus, effects) find and make theirs through it too.
#pragma once

#include "tools/ff_writer.h"

#include "database/xasset.h"
#include "host/gx/gx.h"

#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <vector>

// A 2-D image without mip maps of texels already in the format's tiles.
GfxImage* FFGraphics_BuildImageOf(const std::string& name, uint16_t width, uint16_t height, GXTexFmt format,
                                  std::vector<uint8_t> tiles);
// An RGBA8 image of one colour, without mip maps.
GfxImage* FFGraphics_BuildImage(const std::string& name, uint16_t width, uint16_t height,
                                const uint8_t* rgba);
// The first asset of the name built so far, or null.
GfxImage* FFGraphics_FindImage(const std::string& name);
MaterialTechniqueSet* FFGraphics_FindTechset(const std::string& name);
Material* FFGraphics_FindMaterial(const std::string& name);
// A material of the set (null for none) with tables of its own.
Material* FFGraphics_NewMaterial(const std::string& name, MaterialTechniqueSet* techset);
// A further texture of the material by its name's semantic (colorMap, normalMap, any other none).
void FFGraphics_AddMaterialTexture(Material* m, const std::string& name, GfxImage* image);

// Whether a zone source line of the type is one FFGraphics_ReadLine builds: texture, image, techset,
// material or materials.
bool FFGraphics_ReadsLine(const std::string& type);
// Builds the assets of such a line, whose type and name are read and words the rest of it, adding them to
// the zone; readFile gives the text of a file the line names (a materials line's list). False, with
// *error the builder's reason, for a line it refuses; what a refused line leaves is not to be written.
bool FFGraphics_ReadLine(const std::string& type, const std::string& name, std::istream& words,
                         const std::function<std::string(const std::string&)>& readFile, FFZone* zone,
                         std::string* error);

// Drops every asset and what they point to, as before the first line (the zone's own records go with
// it: a zone that holds any is not to be written after).
void FFGraphics_Clear();
