// Builds a fast file from a zone source: one asset a line, "type name [argument]", with '#' comments.
//   rawfile <name> <file>              a raw file with the text of <file> (relative to the source)
//   stringtable <name> <file>          a string table from a comma-separated <file>
//   localize <name> <text...>          a localized entry
//   physpreset <name> <mass> <bounce> <friction> [sndAliasPrefix]
//   mapents <name> <file>              map entities with the text of <file>
//   clipmap <name> movement            the clip map of the walkable movement level
// Usage: ff_build <source.zone> <out.ff>
#include "tools/cm_builder.h"
#include "tools/ff_writer.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace
{
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "ff_build: cannot read %s\n", path.c_str());
        std::exit(1);
    }
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Everything the native records point to lives here until the zone is written.
std::deque<std::string> g_text;
std::deque<RawFile> g_raw;
std::deque<StringTable> g_tables;
std::deque<std::vector<const char*>> g_cells;
std::deque<LocalizeEntry> g_loc;
std::deque<PhysPreset> g_presets;
std::deque<MapEnts> g_ents;
std::deque<std::unique_ptr<CMB_Map>> g_maps;
std::deque<clipMap_t> g_clipMaps;

const char* Keep(const std::string& s)
{
    g_text.push_back(s);
    return g_text.back().c_str();
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: ff_build <source.zone> <out.ff>\n");
        return 2;
    }
    std::string source = argv[1];
    std::string base = source.substr(0, source.find_last_of('/') + 1);
    std::ifstream in(source);
    if (!in)
    {
        std::fprintf(stderr, "ff_build: cannot read %s\n", source.c_str());
        return 1;
    }
    FFZone zone;
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line))
    {
        ++lineNumber;
        std::istringstream words(line);
        std::string type, name;
        if (!(words >> type) || type[0] == '#')
            continue;
        if (!(words >> name))
        {
            std::fprintf(stderr, "%s:%d: an asset needs a name\n", source.c_str(), lineNumber);
            return 1;
        }
        if (type == "rawfile" || type == "mapents")
        {
            std::string file;
            words >> file;
            const char* text = Keep(ReadText(base + file));
            int len = (int)g_text.back().size();
            if (type == "rawfile")
            {
                g_raw.push_back({Keep(name), len, text});
                zone.assets.push_back({ASSET_TYPE_RAWFILE, {.rawfile = &g_raw.back()}});
            }
            else
            {
                g_ents.push_back({Keep(name), (char*)text, len + 1});
                zone.assets.push_back({ASSET_TYPE_MAP_ENTS, {.mapEnts = &g_ents.back()}});
            }
        }
        else if (type == "stringtable")
        {
            std::string file;
            words >> file;
            std::istringstream rows(ReadText(base + file));
            std::vector<const char*> cells;
            int rowCount = 0, columnCount = 0;
            std::string row;
            while (std::getline(rows, row))
            {
                if (!row.empty() && row.back() == '\r')
                    row.pop_back();
                if (row.empty())
                    continue;
                std::istringstream cols(row);
                std::string cell;
                int n = 0;
                while (std::getline(cols, cell, ','))
                {
                    cells.push_back(Keep(cell));
                    ++n;
                }
                if (rowCount && n != columnCount)
                {
                    std::fprintf(stderr, "%s: row %d has %d columns, not %d\n", file.c_str(), rowCount + 1, n,
                                 columnCount);
                    return 1;
                }
                columnCount = n;
                ++rowCount;
            }
            g_cells.push_back(std::move(cells));
            g_tables.push_back({Keep(name), columnCount, rowCount, g_cells.back().data()});
            zone.assets.push_back({ASSET_TYPE_STRINGTABLE, {.stringTable = &g_tables.back()}});
        }
        else if (type == "localize")
        {
            std::string text;
            std::getline(words >> std::ws, text);
            g_loc.push_back({Keep(text), Keep(name)});
            zone.assets.push_back({ASSET_TYPE_LOCALIZE_ENTRY, {.localize = &g_loc.back()}});
        }
        else if (type == "physpreset")
        {
            float mass = 1, bounce = 0, friction = 1;
            std::string prefix;
            words >> mass >> bounce >> friction >> prefix;
            g_presets.push_back({Keep(name), 0, mass, bounce, friction, 1, 1,
                                 prefix.empty() ? nullptr : Keep(prefix), 0, 0, 0, 1});
            zone.assets.push_back({ASSET_TYPE_PHYSPRESET, {.physPreset = &g_presets.back()}});
        }
        else if (type == "clipmap")
        {
            std::string level;
            words >> level;
            if (level != "movement")
            {
                std::fprintf(stderr, "%s:%d: unknown clip map '%s'\n", source.c_str(), lineNumber,
                             level.c_str());
                return 1;
            }
            CMB_Description d = CMB_MovementDescription();
            d.name = name;
            g_maps.push_back(CMB_Build(d));
            CMB_Install(g_maps.back().get());
            g_clipMaps.push_back(cm);
            g_clipMaps.back().isInUse = 0;
            zone.assets.push_back({ASSET_TYPE_CLIPMAP_PVS, {.clipMap = &g_clipMaps.back()}});
        }
        else
        {
            std::fprintf(stderr, "%s:%d: unknown asset type '%s'\n", source.c_str(), lineNumber,
                         type.c_str());
            return 1;
        }
    }
    std::vector<uint8_t> bytes = FF_WriteZone(zone);
    FILE* out = std::fopen(argv[2], "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out))
    {
        std::fprintf(stderr, "ff_build: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
