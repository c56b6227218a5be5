// Arbitrary text as an icon description, drawn as ff_build draws it and each icon put into its format's
// tiles: a refused description names the file and a line of it, and every icon drawn has a name of its
// own, sides the reader allows, a texel for each place and one of the formats the pipe's tiles take.
#include "tools/icon_art.h"
#include "tools/gx_texels.h"

#include "host/gx/gx.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
void Check(bool ok)
{
    if (!ok)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<IconArt> icons;
    try
    {
        icons = IconArt_Parse("fuzz.icons", text);
    }
    catch (const IconArtError& e)
    {
        // The line is one of the text's (the last, for an icon left open at the end).
        const std::string what = e.what();
        Check(what.rfind("fuzz.icons:", 0) == 0);
        const size_t colon = what.find(':', 11);
        Check(colon != std::string::npos && colon > 11 && what.compare(colon, 2, ": ") == 0);
        const long line = std::stol(what.substr(11, colon - 11));
        long lines = 1;
        for (char c : text)
            lines += c == '\n';
        Check(line >= 1 && line <= lines);
        return 0;
    }
    std::set<std::string> names;
    for (const IconArt& icon : icons)
    {
        Check(!icon.name.empty() && names.insert(icon.name).second);
        Check(icon.format == GX_TF_IA8 || icon.format == GX_TF_RGB5A3 || icon.format == GX_TF_RGBA8);
        const GxPicture& p = icon.picture;
        Check(p.width >= 1 && p.width <= 1024 && p.height >= 1 && p.height <= 1024);
        Check(p.pixels.size() == size_t(p.width) * size_t(p.height));
        // Whole 4 x 4 tiles, of 64 bytes in RGBA8 and 32 in the others.
        const size_t tiles = size_t((p.width + 3) / 4) * size_t((p.height + 3) / 4);
        Check(GxTexels_Level(p, icon.format).size() == tiles * (icon.format == GX_TF_RGBA8 ? 64 : 32));
    }
    return 0;
}
