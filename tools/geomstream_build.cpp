// Writes a geometry stream group file (".sgm" for a world group, ".xgm" for a model's streamed levels)
// of sample surfaces: geomstream_build OUT SURFACE..., each SURFACE "index:vertices" with ":skinned"
// and ":updates" as it asks. The fuzz target's seeds and hand-made discs are written with it.
#include "tools/geomstream_sample.h"
#include "tools/geomstream_writer.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
bool ParseSurface(const std::string& text, GeomStreamSampleSurface* out)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t colon; (colon = text.find(':', start)) != std::string::npos; start = colon + 1)
        parts.push_back(text.substr(start, colon - start));
    parts.push_back(text.substr(start));
    if (parts.size() < 2)
        return false;
    char* end = nullptr;
    const unsigned long index = strtoul(parts[0].c_str(), &end, 10);
    if (parts[0].empty() || *end || index > 0xFFFFFFFFul)
        return false;
    const long verts = strtol(parts[1].c_str(), &end, 10);
    if (parts[1].empty() || *end)
        return false;
    *out = {uint32_t(index), int(verts)};
    for (size_t i = 2; i < parts.size(); ++i)
    {
        if (parts[i] == "skinned")
            out->skinned = true;
        else if (parts[i] == "updates")
            out->updates = true;
        else
            return false;
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        fprintf(stderr, "usage: %s OUT SURFACE...  (SURFACE: index:vertices[:skinned][:updates])\n", argv[0]);
        return 2;
    }
    std::vector<GeomStreamSampleSurface> surfaces;
    for (int i = 2; i < argc; ++i)
    {
        GeomStreamSampleSurface s;
        if (!ParseSurface(argv[i], &s))
        {
            fprintf(stderr, "%s: not a surface: %s\n", argv[0], argv[i]);
            return 2;
        }
        surfaces.push_back(s);
    }
    try
    {
        if (!GeomStream_WriteFile(argv[1], GeomStreamSampleFile(surfaces)))
        {
            fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
            return 1;
        }
    }
    catch (const std::invalid_argument& e)
    {
        fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    return 0;
}
