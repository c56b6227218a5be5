// Arbitrary text as the subtitles table "video/subtitles.csv" in the form the fast-file builder makes
// string tables of (rows of comma-separated cells, every row as wide as the first), searched for the line
// of the movie playing at its time as a subtitle item's paint searches it, into a buffer of the paint's
// size. Input: a byte of switches (subtitles on, the time stamp, the language in the upper four bits), the
// movie's time in milliseconds (4 bytes, big-endian), the movie's name up to the first newline (none
// playing when it is empty), then the table.
#include "core/com_print.h"
#include "core/dvar.h"
#include "database/xasset.h"
#include "fuzz/fuzz_engine.h"
#include "fuzz/fuzz_reader.h"
#include "host/movie/bink.h"
#include "render/r_cinematic.h"
#include "ui/ui_runtime.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
// The paint's buffer for the line.
constexpr size_t SUBTITLE_TEXT_SIZE = 1024;

void RegisterDvars()
{
    Fuzz_RegisterLanguage("english");
    Dvar_RegisterBool("ui_cinematicsTimestamp", false, 0, "");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz_StartEngineOnce();
    // The disc's table is a few lines; the search reads a handful of its rows whatever its length.
    if (size > 65536)
        return 0;
    FuzzReader in{data, size};
    const uint8_t switches = in.U8();
    const unsigned int msec = in.U32();
    std::string movie;
    const void* newline = std::memchr(in.p, '\n', in.left);
    const size_t nameLength =
        newline ? static_cast<size_t>(static_cast<const uint8_t*>(newline) - in.p) : in.left;
    movie.assign(reinterpret_cast<const char*>(in.p), nameLength);
    const size_t skipped = newline ? nameLength + 1 : nameLength;
    in.p += skipped;
    in.left -= skipped;

    std::istringstream rows(std::string(reinterpret_cast<const char*>(in.p), in.left));
    std::vector<std::string> cells;
    int rowCount = 0;
    int columnCount = 0;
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
            cells.push_back(cell.c_str()); // a cell is a text: it ends at a zero byte
            ++n;
        }
        // The builder refuses a ragged table.
        if (rowCount && n != columnCount)
            return 0;
        columnCount = n;
        ++rowCount;
    }
    std::vector<const char*> values;
    for (const std::string& cell : cells)
        values.push_back(cell.c_str());
    const StringTable table = {"video/subtitles.csv", columnCount, rowCount,
                               values.empty() ? nullptr : values.data()};

    Fuzz_ResetRegistry(RegisterDvars);
    Dvar_SetBoolByName("cg_subtitles", switches & 1);
    Dvar_SetBoolByName("ui_cinematicsTimestamp", (switches >> 1) & 1);
    Dvar_SetIntByName("loc_language", switches >> 4);
    Dvar_MakeLatchedValueCurrent(Dvar_FindVar("loc_language"));
    // The movie library's handle is only looked at for being there.
    static BINK playing;
    I_strncpyz(cinematicGlob.currentCinematicName, movie.c_str(), sizeof(cinematicGlob.currentCinematicName));
    cinematicGlob.bink = &playing;
    cinematicGlob.cinematicFinished = false;
    cinematicGlob.timeInMsec = msec;

    // A buffer of its own exact size, so that a write past it is a sanitizer report.
    std::vector<char> text(SUBTITLE_TEXT_SIZE);
    try
    {
        ComErrorSite site;
        UI_GetSubtitleText(&table, text.data(), static_cast<int>(text.size()));
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    if (!std::memchr(text.data(), 0, text.size()))
        __builtin_trap();
    cinematicGlob.bink = nullptr;
    cinematicGlob.currentCinematicName[0] = '\0';
    return 0;
}
