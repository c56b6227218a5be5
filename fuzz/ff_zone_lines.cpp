// Arbitrary text as a zone source whose texture, image, techset and material lines are built as ff_build
// builds them ("include" lines bring in the sample disc's zone sources, a materials line's list is a
// file of the disc; the other assets' lines are other readers'): a refused line ends the source with the
// builder's reason, and what it builds is what the zone's writer and loader take: power-of-two textures
// and images no larger than 1024 texels a side, each with its texels' bytes, techniques whose passes
// and arguments match their counts, at most 255 passes a set, and materials whose state-bits entries
// lie in their tables, whose textures name images of the zone and whose constants ascend by their names'
// hashes; the writer lays the zone out.
#include "tools/ff_graphics.h"
#include "tools/ff_writer.h"

#include "render/r_water_sim.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#ifndef BRANDVELL_TEST_SAMPLE_DISC
#error "the target reads the sample disc's zone sources"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
void Check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

// A file of the sample disc by its name relative to the zone sources' folder, as ff_build finds one;
// none for a name outside the disc's folder or of no file. Read once each.
std::optional<std::string> DiscFile(const std::string& name)
{
    static std::map<std::string, std::optional<std::string>> files;
    if (auto known = files.find(name); known != files.end())
        return known->second;
    std::optional<std::string>& text = files[name];
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path disc = fs::weakly_canonical(BRANDVELL_TEST_SAMPLE_DISC, error);
    const fs::path path = fs::weakly_canonical(disc / "zones" / name, error);
    const std::string inside = path.lexically_relative(disc).string();
    if (!error && !inside.empty() && inside.rfind("..", 0) != 0 && fs::is_regular_file(path, error))
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        text = s.str();
    }
    return text;
}

// The lines of a source with its includes' lines in their places, at most eight deep, as ff_build
// reads it; false for an include it cannot read.
bool SourceLines(const std::string& text, int depth, std::vector<std::string>* lines)
{
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
    {
        std::istringstream words(line);
        std::string first, file;
        if (words >> first && first == "include")
        {
            std::optional<std::string> included;
            if (depth == 8 || !(words >> file) || !(included = DiscFile(file)) ||
                !SourceLines(*included, depth + 1, lines))
                return false;
            continue;
        }
        lines->push_back(line);
    }
    return true;
}

struct UnreadFile
{
};

void CheckImage(const GfxImage* image, std::set<const GfxImage*>* images)
{
    Check(image->name && image->mapType == MAPTYPE_2D && image->depth == 1);
    Check(image->width >= 1 && image->width <= 1024 && image->height >= 1 && image->height <= 1024);
    Check(image->texture.Width == image->width && image->texture.Height == image->height);
    const uint8_t levels = image->texture.Levels;
    Check(levels >= 1);
    // A chain of levels is a square texture's, of a power-of-two side, every level down to 1 x 1.
    if (levels > 1)
        Check(image->width == image->height && (image->width & (image->width - 1)) == 0 &&
              1 << (levels - 1) == image->width);
    const uint32_t bytes = GXGetTexBufferSize(image->width, image->height, image->texture.TexelFormat,
                                              GXBool(levels > 1), levels);
    Check(image->pixels && image->baseSize == bytes && image->cardMemory.platform == int(bytes));
    images->insert(image);
}

void CheckTechset(const MaterialTechniqueSet* set)
{
    Check(set->name != nullptr);
    size_t passes = 0;
    for (const MaterialTechnique* t : set->techniques)
    {
        if (!t)
            continue;
        Check(t->name != nullptr && (t->passCount == 0) == (t->passArray == nullptr));
        passes += t->passCount;
        for (int p = 0; p < t->passCount; ++p)
        {
            const MaterialPass& pass = t->passArray[p];
            Check(pass.vertexShader && pass.vertexShader->name);
            const int args = pass.perPrimArgCount + pass.perObjArgCount + pass.stableArgCount;
            Check((args == 0) == (pass.args == nullptr));
        }
    }
    Check(passes <= 255);
}

void CheckMaterial(const Material* m, const std::set<const GfxImage*>& images)
{
    Check(m->info.name && m->stateBitsCount >= 1 && m->stateBitsTable);
    for (int type = 0; m->techniqueSet && type < TECHNIQUE_COUNT; ++type)
    {
        const MaterialTechnique* t = m->techniqueSet->techniques[type];
        if (t && t->passCount)
            Check(m->stateBitsEntry[type] + t->passCount <= m->stateBitsCount);
    }
    Check((m->textureCount == 0) == (m->textureTable == nullptr));
    for (int k = 0; k < m->textureCount; ++k)
    {
        const MaterialTextureDef& def = m->textureTable[k];
        const GfxImage* image = def.semantic == TS_WATER_MAP ? def.u.water->image : def.u.image;
        Check(images.count(image) == 1);
    }
    // The techniques' single walks read the constants in ascending order of their names' hashes.
    Check((m->constantCount == 0) == (m->constantTable == nullptr));
    for (int k = 1; k < m->constantCount; ++k)
        Check(m->constantTable[k - 1].nameHash < m->constantTable[k].nameHash);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Every run starts from a zone with nothing built, as ff_build does.
    struct Reset
    {
        ~Reset() { FFGraphics_Clear(); }
    } reset;
    std::vector<std::string> lines;
    if (!SourceLines(std::string(reinterpret_cast<const char*>(data), size), 0, &lines))
        return 0;
    auto readFile = [](const std::string& file)
    {
        std::optional<std::string> text = DiscFile(file);
        // ff_build stops at a file it cannot read.
        if (!text)
            throw UnreadFile{};
        return *text;
    };
    FFZone zone;
    bool refused = false;
    for (const std::string& line : lines)
    {
        std::istringstream words(line);
        std::string type, name;
        if (!(words >> type) || type[0] == '#')
            continue;
        if (!(words >> name))
        {
            refused = true;
            break;
        }
        if (!FFGraphics_ReadsLine(type))
            continue;
        std::string error;
        try
        {
            if (!FFGraphics_ReadLine(type, name, words, readFile, &zone, &error))
            {
                Check(!error.empty());
                refused = true;
                break;
            }
        }
        catch (const UnreadFile&)
        {
            refused = true;
            break;
        }
        Check(error.empty());
    }
    if (refused)
        return 0;
    std::set<const GfxImage*> images;
    for (const FFAsset& asset : zone.assets)
        if (asset.type == ASSET_TYPE_IMAGE)
            CheckImage(asset.header.image, &images);
    for (const FFAsset& asset : zone.assets)
    {
        if (asset.type == ASSET_TYPE_TECHNIQUE_SET)
            CheckTechset(asset.header.techniqueSet);
        else if (asset.type == ASSET_TYPE_MATERIAL)
            CheckMaterial(asset.header.material, images);
    }
    Check(!FF_WriteInflated(zone).empty());
    return 0;
}
