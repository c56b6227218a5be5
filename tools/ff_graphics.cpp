#include "tools/ff_graphics.h"

#include "tools/gx_texels.h"
#include "tools/texture_synth.h"

#include "render/r_water_sim.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <sstream>

namespace
{
// The names of the records, kept as long as they are.
std::deque<std::string> g_text;

const char* Keep(const std::string& s)
{
    g_text.push_back(s);
    return g_text.back().c_str();
}

std::deque<GfxImage> g_images;
std::deque<std::vector<uint8_t>> g_pixels;
std::deque<MaterialVertexShader> g_shaders;
std::deque<MaterialTechnique> g_techniques;
// A technique's passes as the techset line gives them: each pass's arguments (per-primitive, then
// per-object, then stable) and state bits. The technique and its passes point into it.
struct TechniqueSource
{
    std::vector<MaterialPass> passes;
    std::vector<std::vector<MaterialShaderArgument>> args;
    std::vector<GfxStateBits> bits;
};
std::deque<TechniqueSource> g_techniqueSources;
std::map<const MaterialTechnique*, const TechniqueSource*> g_sourceOf;
std::deque<MaterialTechniqueSet> g_techsets;
std::deque<std::vector<MaterialTextureDef>> g_textureTables;
std::deque<std::vector<GfxStateBits>> g_stateBitTables;
std::deque<std::vector<MaterialConstantDef>> g_constantTables;
std::deque<Material> g_materials;
// Water textures: each record's spectrum halves and dispersion term over its 2 x 2 grid.
std::deque<water_t> g_waters;
std::deque<std::array<float, 4>> g_waterValues;
// The vertex shaders' programs, one byte each.
std::deque<uint8_t> g_programs;
// What one zone's images may hold in all, their texels' bytes: far above what the sample zones build
// (0.7 MB the most, the graphics defaults'), so that only a source of ever more large textures meets it,
// refused before they take the builder's memory.
constexpr size_t ZONE_TEXEL_BYTES = size_t(64) << 20;
// The texels' bytes of g_pixels.
size_t g_texelBytes = 0;

// The semantics of a material's texture definitions by their names: the back end binds the colour maps
// (and only them) to its stages, so a colour map must say it is one.
constexpr uint8_t TS_COLOR_MAP = 2;
constexpr uint8_t TS_NORMAL_MAP = 5;
} // namespace

// A 2-D image without mip maps of texels already in the format's tiles.
GfxImage* FFGraphics_BuildImageOf(const std::string& name, uint16_t width, uint16_t height, GXTexFmt format,
                                  std::vector<uint8_t> tiles)
{
    g_pixels.push_back(std::move(tiles));
    std::vector<uint8_t>& texels = g_pixels.back();
    g_texelBytes += texels.size();
    const uint32_t bytes = (uint32_t)texels.size();
    g_images.push_back({});
    GfxImage& image = g_images.back();
    image.mapType = MAPTYPE_2D;
    image.texture.Width = width;
    image.texture.Height = height;
    image.texture.TexelFormat = (uint8_t)format;
    image.texture.Levels = 1;
    image.cardMemory.platform = (int)bytes;
    image.width = width;
    image.height = height;
    image.depth = 1;
    image.pixels = texels.data();
    image.baseSize = bytes;
    image.streamSlot = 65535;
    image.name = Keep(name);
    return &image;
}

// An RGBA8 image of one colour, without mip maps: 4 x 4 tiles of 32 bytes of alpha and red, then 32 of
// green and blue.
GfxImage* FFGraphics_BuildImage(const std::string& name, uint16_t width, uint16_t height, const uint8_t* rgba)
{
    std::vector<uint8_t> texels(((width + 3u) / 4) * ((height + 3u) / 4) * 64);
    for (size_t tile = 0; tile < texels.size(); tile += 64)
        for (int i = 0; i < 16; ++i)
        {
            texels[tile + 2 * i] = rgba[3];
            texels[tile + 2 * i + 1] = rgba[0];
            texels[tile + 32 + 2 * i] = rgba[1];
            texels[tile + 32 + 2 * i + 1] = rgba[2];
        }
    return FFGraphics_BuildImageOf(name, width, height, GX_TF_RGBA8, std::move(texels));
}

GfxImage* FFGraphics_FindImage(const std::string& name)
{
    for (GfxImage& i : g_images)
        if (name == i.name)
            return &i;
    return nullptr;
}

MaterialTechniqueSet* FFGraphics_FindTechset(const std::string& name)
{
    for (MaterialTechniqueSet& t : g_techsets)
        if (name == t.name)
            return &t;
    return nullptr;
}

Material* FFGraphics_FindMaterial(const std::string& name)
{
    for (Material& m : g_materials)
        if (name == m.info.name)
            return &m;
    return nullptr;
}

// A material of the zone: its own tables, so that only a material built as a copy of another shares them.
// Its state bits are one entry a pass of its technique set, technique by technique in type order, each
// technique's entry its first pass's; one empty entry when the set has no pass.
Material* FFGraphics_NewMaterial(const std::string& name, MaterialTechniqueSet* techset)
{
    g_materials.push_back({});
    Material& m = g_materials.back();
    m.info.name = Keep(name);
    m.info.textureAtlasRowCount = 1;
    m.info.textureAtlasColumnCount = 1;
    memset(m.stateBitsEntry, 0, sizeof(m.stateBitsEntry));
    m.techniqueSet = techset;
    g_stateBitTables.emplace_back();
    std::vector<GfxStateBits>& table = g_stateBitTables.back();
    for (int type = 0; techset && type < TECHNIQUE_COUNT; ++type)
    {
        const MaterialTechnique* t = techset->techniques[type];
        if (!t || !t->passCount)
            continue;
        m.stateBitsEntry[type] = (uint8_t)table.size();
        const std::vector<GfxStateBits>& bits = g_sourceOf.at(t)->bits;
        table.insert(table.end(), bits.begin(), bits.end());
    }
    if (table.empty())
        table.push_back({});
    m.stateBitsTable = table.data();
    m.stateBitsCount = (uint8_t)table.size();
    return &m;
}

void FFGraphics_AddMaterialTexture(Material* m, const std::string& name, GfxImage* image)
{
    g_textureTables.emplace_back();
    std::vector<MaterialTextureDef>& table = g_textureTables.back();
    if (m->textureCount)
        table.assign(m->textureTable, m->textureTable + m->textureCount);
    MaterialTextureDef def{};
    def.nameHash = FF_MaterialNameHash(name.c_str());
    def.nameStart = name.empty() ? 0 : (uint8_t)name.front();
    def.nameEnd = name.empty() ? 0 : (uint8_t)name.back();
    def.semantic = name == "colorMap" ? TS_COLOR_MAP : name == "normalMap" ? TS_NORMAL_MAP : 0;
    def.u.image = image;
    table.push_back(def);
    m->textureTable = table.data();
    m->textureCount = (uint8_t)table.size();
}

namespace
{
// A texture of the water semantic: a simulation record over a 2 x 2 grid, its image the given one.
void AddMaterialWater(Material* m, GfxImage* image)
{
    FFGraphics_AddMaterialTexture(m, "waterMap", nullptr);
    MaterialTextureDef& def = const_cast<MaterialTextureDef&>(m->textureTable[m->textureCount - 1]);
    def.semantic = TS_WATER_MAP;
    std::array<float, 4>* values[3];
    for (int k = 0; k < 3; ++k)
    {
        g_waterValues.push_back({0.25f * (float)(k + 1), -0.5f, 0.75f, 1.0f + (float)k});
        values[k] = &g_waterValues.back();
    }
    g_waters.push_back({{0.0f},
                        values[0]->data(),
                        values[1]->data(),
                        values[2]->data(),
                        2,
                        2,
                        256.0f,
                        256.0f,
                        9.8f,
                        4.0f,
                        {0.6f, 0.8f},
                        0.05f,
                        {1.0f, 1.0f, 0.0f, 0.0f},
                        image});
    def.u.water = &g_waters.back();
}

// Whether the zone may have an image of the name and bytes more texels; else false, with *error why.
// FFGraphics_FindImage finds the first image of a name, so a second would never be drawn.
bool ImageFits(const std::string& name, uint32_t bytes, std::string* error)
{
    if (FFGraphics_FindImage(name))
    {
        *error = "the zone has an image '" + name + "' already";
        return false;
    }
    if (bytes > ZONE_TEXEL_BYTES - g_texelBytes)
    {
        *error = "image '" + name + "' would take the zone's images past " +
                 std::to_string(ZONE_TEXEL_BYTES >> 20) + " MB of texels";
        return false;
    }
    return true;
}

bool ReadTexture(const std::string& name, std::istream& words, FFZone* zone, std::string* error)
{
    // texture <name> <side> <pattern> <r> <g> <b>: a made texture with all its levels; a shape's
    // (the effects' sprites) with its alpha.
    int side = 0, rgb[3];
    std::string patternName;
    TexturePattern pattern;
    if (!(words >> side >> patternName >> rgb[0] >> rgb[1] >> rgb[2]) ||
        !TextureSynth_PatternOf(patternName, &pattern) || side < 4 || side > 1024 || (side & (side - 1)))
    {
        *error = "a texture is \"texture <name> <side, a power of two from 4 to 1024> "
                 "<concrete|brick|wood|metal|grass|water|sky|sprite|flame|smoke|spark|beam|ripple> "
                 "<r> <g> <b>\"";
        return false;
    }
    const bool shape = TextureSynth_HasAlpha(pattern);
    // Every level down to 1 x 1.
    if (!ImageFits(name,
                   GXGetTexBufferSize(uint16_t(side), uint16_t(side), shape ? GX_TF_RGBA8 : GX_TF_RGB565, 1,
                                      uint8_t(std::countr_zero(unsigned(side)) + 1)),
                   error))
        return false;
    std::array<float, 3> colour;
    for (int c = 0; c < 3; ++c)
        colour[size_t(c)] = float(std::clamp(rgb[c], 0, 255)) / 255.0f;
    int levels = 0;
    std::vector<uint8_t> texels = shape ? TextureSynth_BuildShape(pattern, side, colour, &levels)
                                        : TextureSynth_Build(pattern, side, colour, &levels);
    GfxImage* image = FFGraphics_BuildImageOf(name, uint16_t(side), uint16_t(side),
                                              shape ? GX_TF_RGBA8 : GX_TF_RGB565, std::move(texels));
    image->texture.Levels = uint8_t(levels);
    zone->assets.push_back({ASSET_TYPE_IMAGE, {.image = image}});
    return true;
}

bool ReadImage(const std::string& name, std::istream& words, FFZone* zone, std::string* error)
{
    int width = 0, height = 0, rgba[4];
    if (!(words >> width >> height >> rgba[0] >> rgba[1] >> rgba[2] >> rgba[3]) || width < 1 || height < 1 ||
        width > 1024 || height > 1024)
    {
        *error = "an image needs its width, height and colour";
        return false;
    }
    if (!ImageFits(name, GXGetTexBufferSize(uint16_t(width), uint16_t(height), GX_TF_RGBA8, 0, 1), error))
        return false;
    uint8_t colour[4];
    for (int c = 0; c < 4; ++c)
        colour[c] = (uint8_t)rgba[c];
    GfxImage* image = nullptr;
    std::string mark;
    TexturePattern pattern;
    const bool patterned = words >> mark && TextureSynth_PatternOf(mark, &pattern);
    if (patterned)
    {
        // The pattern at this size, as the resident picture of what may stream in at a larger one.
        const std::array<float, 3> rgb = {colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f};
        GxPicture picture = TextureSynth_Picture(pattern, width, height, rgb);
        for (GxPixel& p : picture.pixels)
            p[3] = colour[3];
        image = FFGraphics_BuildImageOf(name, uint16_t(width), uint16_t(height), GX_TF_RGBA8,
                                        GxTexels_Level(picture, GX_TF_RGBA8));
        if (!(words >> mark))
            mark.clear();
    }
    else
        image = FFGraphics_BuildImage(name, (uint16_t)width, (uint16_t)height, colour);
    if (!mark.empty())
    {
        if (mark != "streaming")
        {
            *error = "an image takes no '" + mark + "'";
            return false;
        }
        image->streaming = 1;
    }
    zone->assets.push_back({ASSET_TYPE_IMAGE, {.image = image}});
    return true;
}

bool ReadTechset(const std::string& name, std::istream& words, FFZone* zone, std::string* error)
{
    g_techsets.push_back({});
    MaterialTechniqueSet& set = g_techsets.back();
    set.name = Keep(name);
    MaterialTechnique* last = nullptr;
    TechniqueSource* passes = nullptr;
    auto fail = [&](const char* what)
    {
        *error = what;
        return false;
    };
    // A number in C notation (0x... for hex) of at most max.
    auto number = [&](uint32_t max, uint32_t* out)
    {
        std::string text;
        if (!(words >> text))
            return false;
        char* end = nullptr;
        unsigned long long v = std::strtoull(text.c_str(), &end, 0);
        if (*end || text[0] == '-' || v > max)
            return false;
        *out = (uint32_t)v;
        return true;
    };
    for (std::string word; words >> word;)
    {
        if (word == "flags" && last)
        {
            uint32_t flags = 0;
            if (!number(0xFFFF, &flags))
                return fail("a technique's flags are a number below 65536");
            last->flags = uint16_t(flags);
            continue;
        }
        if (word == "pass" && last)
        {
            std::string shader;
            if (!(words >> shader) || passes->passes.size() == 0xFFFF)
                return fail("a further pass is \"pass <vertex shader>\"");
            g_shaders.push_back({Keep(shader), nullptr});
            passes->passes.push_back({&g_shaders.back(), 0, 0, 0, 0, nullptr});
            passes->args.emplace_back();
            passes->bits.push_back({});
        }
        else if (word == "program" && last)
        {
            uint32_t byte = 0;
            if (passes->passes.empty() || !number(0xFF, &byte))
                return fail("a pass's vertex shader program is \"program <byte>\" after the pass");
            g_programs.push_back((uint8_t)byte);
            const_cast<MaterialVertexShader*>(passes->passes.back().vertexShader)->prog.program =
                &g_programs.back();
        }
        else if (word == "bits" && last)
        {
            uint32_t b0 = 0, b1 = 0;
            if (passes->passes.empty() || !number(0xFFFFFFFFu, &b0) || !number(0xFFFFFFFFu, &b1))
                return fail("a pass's state bits are \"bits <word0> <word1>\" after the pass");
            passes->bits.back() = {{b0, b1}};
        }
        else if (word == "arg" && last)
        {
            std::string list;
            uint32_t argType = 0, dest = 0, index = 0, firstRow = 0, rowCount = 0;
            int which = -1;
            if (words >> list)
                which = list == "prim" ? 0 : list == "obj" ? 1 : list == "stable" ? 2 : -1;
            if (which < 0 || passes->passes.empty() || !number(0xFFFF, &argType) || !number(0xFFFF, &dest) ||
                !number(0xFFFF, &index) || !number(0xFF, &firstRow) || !number(0xFF, &rowCount))
                return fail("an argument is \"arg <prim|obj|stable> <type> <dest> <index> <firstRow> "
                            "<rowCount>\" after a pass");
            MaterialPass& pass = passes->passes.back();
            uint8_t* counts[3] = {&pass.perPrimArgCount, &pass.perObjArgCount, &pass.stableArgCount};
            if (*counts[which] == 0xFF)
                return fail("a pass takes at most 255 arguments of each list");
            size_t at = 0;
            for (int k = 0; k <= which; ++k)
                at += *counts[k];
            MaterialShaderArgument arg{};
            arg.type = (uint16_t)argType;
            arg.dest = (uint16_t)dest;
            arg.u.codeConst = {(uint16_t)index, (uint8_t)firstRow, (uint8_t)rowCount};
            std::vector<MaterialShaderArgument>& args = passes->args.back();
            args.insert(args.begin() + (ptrdiff_t)at, arg);
            ++*counts[which];
        }
        else
        {
            // <type>:<technique>[:<vertex shader>]
            size_t c1 = word.find(':');
            size_t c2 = c1 == std::string::npos ? c1 : word.find(':', c1 + 1);
            int techType = c1 == std::string::npos ? -1 : std::atoi(word.substr(0, c1).c_str());
            if (techType < 0 || techType >= TECHNIQUE_COUNT || set.techniques[techType])
                return fail("a technique is <type>:<name>[:<vertex shader>]");
            g_techniques.push_back({});
            MaterialTechnique& t = g_techniques.back();
            t.name = Keep(word.substr(c1 + 1, c2 == std::string::npos ? c2 : c2 - c1 - 1));
            passes = &g_techniqueSources.emplace_back();
            g_sourceOf[&t] = passes;
            if (c2 != std::string::npos)
            {
                g_shaders.push_back({Keep(word.substr(c2 + 1)), nullptr});
                passes->passes.push_back({&g_shaders.back(), 0, 0, 0, 0, nullptr});
                passes->args.emplace_back();
                passes->bits.push_back({});
            }
            set.techniques[techType] = &t;
            last = &t;
        }
        // The vectors may have moved: the technique and its passes point at them as they are now.
        last->passCount = (uint16_t)passes->passes.size();
        last->passArray = passes->passes.empty() ? nullptr : passes->passes.data();
        for (size_t p = 0; p < passes->passes.size(); ++p)
            passes->passes[p].args = passes->args[p].empty() ? nullptr : passes->args[p].data();
    }
    // A material of the set has one state-bits entry a pass, counted in a byte.
    size_t setPasses = 0;
    for (const MaterialTechnique* t : set.techniques)
        setPasses += t ? t->passCount : 0;
    if (setPasses > 0xFF)
        return fail("a technique set has at most 255 passes");
    zone->assets.push_back({ASSET_TYPE_TECHNIQUE_SET, {.techniqueSet = &set}});
    return true;
}

// const <name> <x> <y> <z> <w>: a constant of a material line, put into its table in ascending order of
// the name's hash, the order in which the techniques' single walks look several up; its stored name is the
// first 12 characters, without an end when it has 12 or more. Two names of one hash (names differing only
// in case) would leave one of them unfound, and are refused.
bool ReadMaterialConstant(std::istream& words, std::vector<MaterialConstantDef>* table, std::string* error)
{
    std::string name, text[4];
    MaterialConstantDef def{};
    bool ok = bool(words >> name >> text[0] >> text[1] >> text[2] >> text[3]);
    for (int k = 0; ok && k < 4; ++k)
    {
        char* end = nullptr;
        def.literal[k] = std::strtof(text[k].c_str(), &end);
        ok = *end == '\0' && std::isfinite(def.literal[k]);
    }
    if (!ok)
    {
        *error = "a material's constant is \"const <name> <x> <y> <z> <w>\", four finite numbers";
        return false;
    }
    def.nameHash = FF_MaterialNameHash(name.c_str());
    std::strncpy(def.name, name.c_str(), sizeof(def.name));
    const auto at = std::lower_bound(table->begin(), table->end(), def.nameHash,
                                     [](const MaterialConstantDef& c, uint32_t hash) { return c.nameHash < hash; });
    if (at != table->end() && at->nameHash == def.nameHash)
    {
        *error = "the material's constant '" + name + "' has the hash of another of its constants";
        return false;
    }
    if (table->size() == 0xFF)
    {
        *error = "a material has at most 255 constants";
        return false;
    }
    table->insert(at, def);
    return true;
}

bool ReadMaterials(const std::string& type, const std::string& name, std::istream& words,
                   const std::function<std::string(const std::string&)>& readFile, FFZone* zone,
                   std::string* error)
{
    // material <name> <techset> [<field> <value>]...; materials <list file> <techset> [...] makes one
    // such material for every name of the list.
    std::string techsetName;
    words >> techsetName;
    MaterialTechniqueSet* techset = techsetName == "-" ? nullptr : FFGraphics_FindTechset(techsetName);
    if (!techset && techsetName != "-")
    {
        *error = "no technique set '" + techsetName + "' before the material";
        return false;
    }
    std::vector<std::string> names;
    if (type == "material")
        names.push_back(name);
    else
    {
        std::istringstream list(readFile(name));
        for (std::string entry; std::getline(list, entry);)
        {
            std::istringstream entryWords(entry);
            std::string first;
            if (entryWords >> first && first[0] != '#')
                names.push_back(first);
        }
    }
    std::vector<std::pair<std::string, std::string>> settings;
    std::vector<MaterialConstantDef>& constants = g_constantTables.emplace_back();
    for (std::string key, value; words >> key;)
    {
        if (key == "const")
        {
            if (!ReadMaterialConstant(words, &constants, error))
                return false;
        }
        else if (words >> value)
            settings.emplace_back(key, value);
    }
    for (const std::string& materialName : names)
    {
        if (FFGraphics_FindMaterial(materialName))
            continue;
        Material* m = FFGraphics_NewMaterial(materialName, techset);
        // The line's materials share its table.
        m->constantCount = uint8_t(constants.size());
        m->constantTable = constants.empty() ? nullptr : constants.data();
        for (const auto& [key, value] : settings)
        {
            // The numbers are a byte each; an atlas has at least one row and column.
            const bool number = key == "sortKey" || key == "gameFlags" || key == "stateFlags" ||
                                key == "cameraRegion" || key == "rows" || key == "columns";
            const long least = key == "rows" || key == "columns" ? 1 : 0;
            char* end = nullptr;
            const long v = std::strtol(value.c_str(), &end, 10);
            if (number && (*end || v < least || v > 0xFF))
            {
                *error = "a material's " + key + " is a number from " + std::to_string(least) + " to 255";
                return false;
            }
            if (key == "sortKey")
                m->info.sortKey = (uint8_t)v;
            else if (key == "gameFlags")
                m->info.gameFlags = (uint8_t)v;
            else if (key == "stateFlags")
                m->stateFlags = (uint8_t)v;
            else if (key == "cameraRegion")
                m->cameraRegion = (uint8_t)v;
            else if (key == "rows")
                m->info.textureAtlasRowCount = (uint8_t)v;
            else if (key == "columns")
                m->info.textureAtlasColumnCount = (uint8_t)v;
            else if (key == "colorMap" || key == "normalMap" || key == "water")
            {
                GfxImage* image = FFGraphics_FindImage(value);
                if (!image)
                {
                    *error = "no image '" + value + "' before the material";
                    return false;
                }
                // The count is a byte.
                if (m->textureCount == 0xFF)
                {
                    *error = "a material takes at most 255 textures";
                    return false;
                }
                if (key == "water")
                    AddMaterialWater(m, image);
                else
                    FFGraphics_AddMaterialTexture(m, key, image);
            }
            else
            {
                *error = "a material takes sortKey, gameFlags, stateFlags, cameraRegion, rows, columns, "
                         "colorMap, normalMap, water and const";
                return false;
            }
        }
        zone->assets.push_back({ASSET_TYPE_MATERIAL, {.material = m}});
    }
    return true;
}
} // namespace

bool FFGraphics_ReadsLine(const std::string& type)
{
    return type == "texture" || type == "image" || type == "techset" || type == "material" ||
           type == "materials";
}

bool FFGraphics_ReadLine(const std::string& type, const std::string& name, std::istream& words,
                         const std::function<std::string(const std::string&)>& readFile, FFZone* zone,
                         std::string* error)
{
    if (type == "texture")
        return ReadTexture(name, words, zone, error);
    if (type == "image")
        return ReadImage(name, words, zone, error);
    if (type == "techset")
        return ReadTechset(name, words, zone, error);
    return ReadMaterials(type, name, words, readFile, zone, error);
}

void FFGraphics_Clear()
{
    g_images.clear();
    g_pixels.clear();
    g_shaders.clear();
    g_techniques.clear();
    g_techniqueSources.clear();
    g_sourceOf.clear();
    g_techsets.clear();
    g_textureTables.clear();
    g_stateBitTables.clear();
    g_constantTables.clear();
    g_materials.clear();
    g_waters.clear();
    g_waterValues.clear();
    g_programs.clear();
    g_text.clear();
    g_texelBytes = 0;
}
