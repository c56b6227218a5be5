// ff_build's reader of the sound tables, driven by the column schema.
#include "tools/ff_sound_tables.h"

#include "database/database.h"
#include "sound/snd_data.h"
#include "sound/snd_data_tables.h"
#include "sound/snd_play.h"
#include "sound/snd_sound_file.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <sstream>
#include <strings.h>

namespace
{
// How a column's value is stored in its field.
enum Store : uint8_t
{
    STORE_CHARS, // a fixed character array of entry.length
    STORE_TEXT,  // a string pointer
    STORE_F32,
    STORE_I32,
    STORE_U8,   // unsigned 8-bit, the value times scale rounded
    STORE_U16,  // unsigned 16-bit, likewise
    STORE_S16,  // signed 16-bit, likewise
    STORE_BITS, // an integer or enumeration in flags, width bits from shift
    STORE_FILE, // the alias's loaded or streamed sound
    STORE_BUS,  // a bus name, as the bus index in flags
};

// Describes one table column: the cell's form in `entry` and the field's form in the rest. A Table
// keeps pointers to these and callers compare their addresses, so a vector of them must stay
// unchanged while a Table uses it.
struct Column
{
    snd_csv_entry_t entry;
    Store store;
    // The stored integer is the cell's value times this, rounded: a volume of 0.5 at scale 32768
    // is stored as 16384.
    double scale; // fixed-point divisor
    int shift;    // STORE_BITS, STORE_BUS
    int width;
    // Read only for numeric columns. An empty enumeration cell stores 0, and text, file and bus
    // columns treat an empty cell in their own way.
    float fallback; // the value of an empty cell
};

// Bit positions in the alias's flags. The packed values sit side by side: load type in bits 13-14,
// priority in 15-21, bus in 22-27, move type in 28-30. Widening one runs into the next, so shifts
// and widths must change together.
constexpr int FLAG_LOAD_SHIFT = 13;
constexpr int FLAG_PRIORITY_SHIFT = 15;
constexpr int FLAG_BUS_SHIFT = 22;
constexpr int FLAG_MOVE_SHIFT = 28;

// Derives the storage from the schema entry alone: a string with a length is an in-place array,
// one without is a pointer, and both integers and enumerations become 32-bit integers.
// AliasColumns overrides this where an alias field is packed smaller.
Column Plain(const snd_csv_entry_t& e)
{
    Store store = STORE_I32;
    if (e.type == SND_CSV_STRING)
        store = e.length ? STORE_CHARS : STORE_TEXT;
    else if (e.type == SND_CSV_FLOAT)
        store = STORE_F32;
    // An empty cell gives 0, or the nearer end of a range without it.
    float fallback = 0.0f;
    // Zero is moved into the range: 1 .. 16 gives 1, -5 .. -1 gives -1, and -1 .. 1 keeps 0.
    if (e.type == SND_CSV_FLOAT || e.type == SND_CSV_INT)
        fallback = std::fmin(std::fmax(0.0f, e.minimum), e.maximum);
    return {e, store, 1.0, 0, 0, fallback};
}

std::vector<Column> PlainColumns(const snd_csv_entry_t* entries, int count)
{
    std::vector<Column> columns;
    for (int i = 0; i < count; ++i)
        columns.push_back(Plain(entries[i]));
    return columns;
}

// The stored form of each alias field the schema fills, by its offset.
struct AliasStore
{
    // Matched against the schema entry's offset. An alias field without a row in the list below
    // keeps the storage Plain chose.
    unsigned int offset;
    Store store;
    double scale;
};
#define AS(field, store, scale)                                                                              \
    {                                                                                                        \
        (unsigned int)offsetof(snd_alias_t, field), store, scale                                             \
    }
// The scale sets both step and reach. Unsigned 16 bits at 32768 reach just under 2, at 4096 just
// under 16; signed 16 bits at 4 hold quarters up to 8191.75; 8 bits at 128 store 1.0 as 128. A
// field's type in snd_alias_t and its store here must have the same size, because StoreInteger
// writes raw bytes at the offset.
const AliasStore ALIAS_STORES[] = {
    AS(volMin, STORE_U16, 32768),
    AS(volMax, STORE_U16, 32768),
    AS(pitchMin, STORE_U16, 4096),
    AS(pitchMax, STORE_U16, 4096),
    AS(probability, STORE_U8, 128),
    AS(envelopMin, STORE_S16, 4),
    AS(envelopMax, STORE_S16, 4),
    AS(reverbSend, STORE_U8, 128),
    AS(minPriority, STORE_U16, 512),
    AS(maxPriority, STORE_U16, 512),
    AS(minPriorityThreshold, STORE_S16, 4),
    AS(maxPriorityThreshold, STORE_S16, 4),
    AS(occlusionLevel, STORE_U8, 128),
    AS(occlusionWetDry, STORE_S16, 32768),
    AS(lfePercentage, STORE_U8, 128),
    AS(centerPercentage, STORE_U8, 128),
    AS(envelopPercentage, STORE_U8, 128),
    AS(speakerMap, STORE_U8, 1),
    AS(volumeFalloffCurve, STORE_U8, 1),
    AS(reverbFalloffCurve, STORE_U8, 1),
    AS(volumeMinFalloffCurve, STORE_U8, 1),
    AS(reverbMinFalloffCurve, STORE_U8, 1),
    AS(startDelay, STORE_U16, 1),
    AS(limitCount, STORE_U8, 1),
    AS(entityLimitCount, STORE_U8, 1),
    AS(slavePercentage, STORE_U8, 128),
    AS(moveTime, STORE_U16, 1),
};
#undef AS

// Makes an optional column that the shared schema doesn't list. The zero before `ids` is the
// length, which a string column with no fixed array leaves at zero.
constexpr snd_csv_entry_t Own(const char* name, unsigned int offset, snd_csv_entry_type type, float minimum,
                              float maximum, const char* const* ids = nullptr)
{
    return {name, offset, false, type, minimum, maximum, 0, ids};
}

// Joins the schema's alias fields with columns that need special handling: names turned into
// pointers, and values packed into the shared flags word. Reading the columns in any order gives
// the same flags, since each store touches only its own bits.
std::vector<Column> AliasColumns()
{
    std::vector<Column> columns;
    for (const snd_csv_entry_t& e : SND_ALIAS_FIELDS)
    {
        // Plain gives the cell's type and range. A matching ALIAS_STORES row then replaces only
        // how the value is stored, so range checks still work on the unscaled value.
        Column c = Plain(e);
        for (const AliasStore& s : ALIAS_STORES)
            if (s.offset == e.offset)
            {
                c.store = s.store;
                c.scale = s.scale;
            }
        // These fields default to 1 instead of 0 when the cell is empty or the column absent:
        // volume is then stored as 32768, pitch as 4096 and probability as 128.
        const bool unit =
            e.offset == offsetof(snd_alias_t, volMin) || e.offset == offsetof(snd_alias_t, volMax) ||
            e.offset == offsetof(snd_alias_t, pitchMin) || e.offset == offsetof(snd_alias_t, pitchMax) ||
            e.offset == offsetof(snd_alias_t, probability);
        if (unit)
            c.fallback = 1.0f;
        columns.push_back(c);
    }
    const unsigned int flags = offsetof(snd_alias_t, flags);
    auto text = [&](const char* name, unsigned int offset, Store store) {
        columns.push_back({Own(name, offset, SND_CSV_STRING, 0, 0), store, 1.0, 0, 0, 0.0f});
    };
    text("file", offsetof(snd_alias_t, soundFile), STORE_FILE);
    // Set after the push because Own makes optional columns. It makes Header demand the column and
    // StoreCell demand a value in each row.
    columns.back().entry.required = true;
    text("subtitle", offsetof(snd_alias_t, subtitle), STORE_TEXT);
    text("secondary", offsetof(snd_alias_t, secondaryAliasName), STORE_TEXT);
    text("chain", offsetof(snd_alias_t, chainAliasName), STORE_TEXT);
    // Six bits hold bus indexes 0 to 63. The cell names a bus, and StoreCell looks up its index.
    columns.push_back({Own("bus", flags, SND_CSV_STRING, 0, 0), STORE_BUS, 1.0, FLAG_BUS_SHIFT, 6, 0.0f});
    const struct
    {
        const char* name;
        // The bit's position in flags. Bits 2 to 4 have no entry here, and bits 13 and 14 are
        // filled from the file column.
        int bit;
    } bits[] = {{"looping", 0},     {"master", 1},      {"random_start", 5},
                {"spatialized", 6}, {"real_delay", 7},  {"distance_lowpass", 8},
                {"mature_only", 9}, {"clean_only", 10}, {"doppler", 11},
                {"big", 12}};
    for (const auto& b : bits)
        columns.push_back({Own(b.name, flags, SND_CSV_ENUM, 0, 0, YES_NO), STORE_BITS, 1.0, b.bit, 1, 0.0f});
    // The range 0 .. 127 is exactly what seven bits hold, as 0 .. 7 is for the three bits of the
    // move type, so a value that passes the range check also fits its bits.
    columns.push_back(
        {Own("priority", flags, SND_CSV_INT, 0, 127), STORE_BITS, 1.0, FLAG_PRIORITY_SHIFT, 7, 0.0f});
    columns.push_back(
        {Own("move_type", flags, SND_CSV_INT, 0, 7), STORE_BITS, 1.0, FLAG_MOVE_SHIFT, 3, 0.0f});
    // Cells for these are decimal numbers although the fields are integers. Range times scale has
    // to fit the store: 8191 * 4 = 32764 fits a signed 16-bit field, and a level of 1 * 32768
    // needs the unsigned one.
    auto fixed = [&](const char* name, unsigned int offset, float minimum, float maximum, Store store,
                     double scale) {
        columns.push_back({Own(name, offset, SND_CSV_FLOAT, minimum, maximum), store, scale, 0, 0, 0.0f});
    };
    fixed("cyl_inner_radius", offsetof(snd_alias_t, cylInnerRadius), 0, 8191, STORE_S16, 4);
    fixed("cyl_outer_radius", offsetof(snd_alias_t, cylOuterRadius), 0, 8191, STORE_S16, 4);
    fixed("cyl_outer_level", offsetof(snd_alias_t, cylOuterLevel), 0, 1, STORE_U16, 32768);
    fixed("team_vol_mod", offsetof(snd_alias_t, teamVolMod), 0, 1, STORE_U8, 128);
    fixed("team_pitch_mod", offsetof(snd_alias_t, teamPitchMod), -1, 1, STORE_S16, 16384);
    return columns;
}

std::string Quote(const std::string& s)
{
    return "\"" + s + "\"";
}

// A stream prints 0.5 as "0.5", where std::to_string would give "0.500000", which keeps messages
// close to what the table says.
std::string Number(double v)
{
    std::ostringstream s;
    s << v;
    return s.str();
}

// One table being read: its rows split into cells, and where a message points.
class Table
{
  public:
    // Keeps a reference to the table and the error pointer, so both must outlive this object.
    // Calls go in order: Split, then Header, then CheckWidth on a row before its cells are read.
    Table(const FFSoundTable& table, std::string* error) : m_table(table), m_error(error) {}

    // Splits the rows; false when a row is malformed.
    bool Split()
    {
        std::istringstream lines(m_table.text);
        std::string line;
        int number = 0;
        while (std::getline(lines, line))
        {
            // Blank lines are counted although they are dropped, so the number in a message is the
            // line's place in the text.
            ++number;
            // getline removes only the newline. Without this, a table with CRLF line ends would
            // carry a carriage return into the last cell, and its last header name would match no
            // column.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.find_first_not_of(" \t") == std::string::npos)
                continue;
            std::vector<std::string> cells;
            if (!SplitRow(line, number, &cells))
                return false;
            // The line number is stored beside the cells because, once blank lines are skipped, a
            // row's index no longer tells where it came from.
            m_rows.push_back({number, std::move(cells)});
        }
        return true;
    }

    // Maps the header's columns to the known ones; false when a header names an unknown column, names one
    // twice, or lacks a required one.
    bool Header(const std::vector<Column>& known)
    {
        if (m_rows.empty())
            return Fail(1, "the table has no header");
        const Row& header = m_rows[0];
        m_columns.clear();
        for (size_t i = 0; i < header.cells.size(); ++i)
        {
            const Column* found = nullptr;
            // Names must match exactly, case included. The pointer found is kept as the column's
            // identity for the duplicate check below and for callers.
            for (const Column& c : known)
                if (header.cells[i] == c.entry.name)
                    found = &c;
            // Only i columns are mapped so far, so FailAt finds no mapped name for this index and
            // quotes the header's own cell.
            if (!found)
                return FailAt(header.number, i, "is not a column of this table");
            for (const Column* c : m_columns)
                if (c == found)
                    return FailAt(header.number, i, "is named twice");
            m_columns.push_back(found);
        }
        // Runs after the whole header is mapped, because Index searches only the mapped columns.
        for (const Column& c : known)
            if (c.entry.required && Index(c.entry.name) < 0)
                return Fail(header.number, "the table has no column " + Quote(c.entry.name));
        return true;
    }

    size_t RowCount() const { return m_rows.empty() ? 0 : m_rows.size() - 1; }
    int RowNumber(size_t row) const { return m_rows[row + 1].number; }
    // The cell of a row in the named column, empty when the table has no such column.
    const std::string& Cell(size_t row, const char* name) const
    {
        // Static because the function returns a reference, which must stay valid after the call.
        static const std::string none;
        const int i = Index(name);
        return i < 0 ? none : m_rows[row + 1].cells[(size_t)i];
    }
    size_t ColumnCount() const { return m_columns.size(); }
    // Returns the very element of the vector given to Header, so comparing addresses tells whether
    // a known column is present.
    const Column& ColumnAt(size_t i) const { return *m_columns[i]; }
    // There is no bounds check: CheckWidth must have passed for this row, or a short row would be
    // read past its end.
    const std::string& CellAt(size_t row, size_t i) const { return m_rows[row + 1].cells[i]; }

    // A row's cell count differs from the header's.
    bool CheckWidth(size_t row)
    {
        const Row& r = m_rows[row + 1];
        if (r.cells.size() != m_columns.size())
            return Fail(r.number, "the row has " + std::to_string(r.cells.size()) + " cells, the header " +
                                      std::to_string(m_columns.size()));
        return true;
    }

    // Takes the line number, not the data row index. It returns false so that a caller can report
    // and leave in one statement.
    bool Fail(int row, const std::string& message)
    {
        *m_error = m_table.path + ": row " + std::to_string(row) + ": " + message;
        return false;
    }
    // `row` is a line number and `column` counts from 0, printed from 1. The name comes from the
    // mapped column if there is one, else from the header's text, else it is empty.
    bool FailAt(int row, size_t column, const std::string& message)
    {
        const std::string name = column < m_columns.size()         ? m_columns[column]->entry.name
                                 : m_rows.empty()                  ? std::string()
                                 : column < m_rows[0].cells.size() ? m_rows[0].cells[column]
                                                                   : std::string();
        *m_error = m_table.path + ": row " + std::to_string(row) + ", column " + std::to_string(column + 1) +
                   " (" + Quote(name) + "): " + message;
        return false;
    }
    // Unlike Fail and FailAt, this takes a data row index and a column name and translates both.
    bool FailIn(size_t row, const char* name, const std::string& message)
    {
        return FailAt(RowNumber(row), (size_t)Index(name), message);
    }

  private:
    struct Row
    {
        int number;
        std::vector<std::string> cells;
    };

    // Position of the named column in this table's header, or -1 when it is absent. Columns may
    // stand in any order, so positions differ from one table to the next.
    int Index(const char* name) const
    {
        for (size_t i = 0; i < m_columns.size(); ++i)
            if (std::strcmp(m_columns[i]->entry.name, name) == 0)
                return (int)i;
        return -1;
    }

    // Cells are separated by commas and trimmed of spaces; a cell in double quotes may hold commas, and
    // "" in it stands for one quote. A cell never spans lines.
    bool SplitRow(const std::string& line, int number, std::vector<std::string>* cells)
    {
        size_t at = 0;
        for (;;)
        {
            // Skipping blanks first lets a quoted cell follow a comma and spaces. A quote that
            // isn't the first character after them is ordinary text.
            while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
                ++at;
            std::string cell;
            if (at < line.size() && line[at] == '"')
            {
                ++at;
                for (;;)
                {
                    if (at >= line.size())
                        return Fail(number,
                                    "cell " + std::to_string(cells->size() + 1) + " has no closing quote");
                    if (line[at] == '"')
                    {
                        // The doubled quote has to be tested before the closing one: `"a ""b"",
                        // c"` becomes the single cell a "b", c.
                        if (at + 1 < line.size() && line[at + 1] == '"')
                        {
                            cell += '"';
                            at += 2;
                            continue;
                        }
                        ++at;
                        break;
                    }
                    cell += line[at++];
                }
                // Only blanks may stand between the closing quote and the comma. Blanks inside the
                // quotes are kept, since trimming applies to unquoted cells alone.
                while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
                    ++at;
                if (at < line.size() && line[at] != ',')
                    return Fail(number, "cell " + std::to_string(cells->size() + 1) +
                                            " has text after its closing quote");
            }
            else
            {
                const size_t end = line.find(',', at);
                cell = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
                // Trailing blanks go here, leading ones went above, and inner ones stay. A cell of
                // nothing but blanks becomes empty.
                const size_t last = cell.find_last_not_of(" \t");
                cell.erase(last == std::string::npos ? 0 : last + 1);
                at = end == std::string::npos ? line.size() : end;
            }
            cells->push_back(std::move(cell));
            if (at >= line.size())
                return true;
            // If the comma ends the line, the loop runs once more and adds an empty cell: "a,b,"
            // has three cells, which counts in CheckWidth.
            ++at; // the comma
        }
    }

    const FFSoundTable& m_table;
    std::string* m_error;
    std::vector<Row> m_rows;
    // In the header's order, so index i here is cell i of each row. These point into the vector
    // passed to Header.
    std::vector<const Column*> m_columns;
};

// A decimal number filling the whole cell.
bool ParseNumber(const std::string& cell, bool integer, double* value)
{
    // An empty cell is no number; callers that allow one handle it before calling.
    if (cell.empty())
        return false;
    char* end = nullptr;
    if (integer)
    {
        // strtoll sets errno on overflow but never clears it, so an old error would reject a good
        // number. A value too large for 64 bits is refused here.
        errno = 0;
        const long long v = std::strtoll(cell.c_str(), &end, 10);
        if (errno)
            return false;
        *value = (double)v;
    }
    else
        *value = std::strtod(cell.c_str(), &end);
    // The whole cell must be used up: "12x" fails, and so does "1.5" as an integer, because
    // parsing stops at the point. The finite test refuses "inf", "nan" and decimals that overflow,
    // such as 1e999. On failure *value may already have been changed.
    return *end == 0 && std::isfinite(*value);
}

// What StoreCell needs beyond the cell: where to point a message and, for alias tables, where
// strings and sounds are kept or found. ReadRecords sets only the first three members, so its
// schemas must have no zero-length string column, which would write through `aliases`.
struct StoreContext
{
    Table* table;
    size_t row;
    size_t column;
    FFSoundAliases* aliases = nullptr; // an alias table's
    const FFFindLoadedSound* findSound = nullptr;
    const FFFindStreamedSound* findStream = nullptr;
    const std::vector<std::string>* busNames = nullptr;
};

// Scales, rounds, checks and writes one integer. The check against the stored form is separate
// from the column's own range: with a scale of 32768, a value of 2 gives 65536 and is refused for
// an unsigned 16-bit field, not wrapped to 0.
bool StoreInteger(uint8_t* field, Store store, double scale, double value, int shift, int width,
                  const StoreContext& at)
{
    // Rounds to nearest, halves away from zero: 0.7 * 128 = 89.6 is stored as 90.
    const long long raw = std::llround(value * scale);
    long long lo = 0, hi = 0;
    switch (store)
    {
    case STORE_U8:
        hi = 0xFF;
        break;
    case STORE_U16:
        hi = 0xFFFF;
        break;
    case STORE_S16:
        lo = -0x8000;
        hi = 0x7FFF;
        break;
    case STORE_BITS:
        // The largest value of `width` bits, 63 for a width of 6. The lower bound stays 0, so bit
        // fields refuse negative values.
        hi = (1ll << width) - 1;
        break;
    default:
        lo = INT32_MIN;
        hi = INT32_MAX;
        break;
    }
    if (raw < lo || raw > hi)
        return at.table->FailAt(at.table->RowNumber(at.row), at.column,
                                Number(value) + " does not fit the field's stored form");
    switch (store)
    {
    case STORE_U8:
    {
        const uint8_t v = (uint8_t)raw;
        // Each case copies exactly the field's size, so neighbouring fields stay untouched. memcpy
        // also avoids treating the byte pointer as a pointer to another type.
        std::memcpy(field, &v, 1);
        break;
    }
    case STORE_U16:
    {
        const uint16_t v = (uint16_t)raw;
        std::memcpy(field, &v, 2);
        break;
    }
    case STORE_S16:
    {
        const int16_t v = (int16_t)raw;
        std::memcpy(field, &v, 2);
        break;
    }
    case STORE_BITS:
    {
        uint32_t flags;
        std::memcpy(&flags, field, 4);
        // For the priority, 7 bits from 15, the mask is 0x3F8000. The 64-bit one keeps the shift
        // defined for a width of 32.
        const uint32_t mask = (uint32_t)(((1ull << width) - 1) << shift);
        // Clears only this column's bits and sets them anew, which lets many columns share the
        // word. The record must therefore start zeroed, or bits without a column would keep stale
        // values.
        flags = (flags & ~mask) | ((uint32_t)raw << shift & mask);
        std::memcpy(field, &flags, 4);
        break;
    }
    default:
    {
        const int32_t v = (int32_t)raw;
        std::memcpy(field, &v, 4);
        break;
    }
    }
    return true;
}

// Fills the column's field of record from the cell.
bool StoreCell(uint8_t* record, const Column& c, const std::string& cell, const StoreContext& at)
{
    // Text, file and bus stores finish inside the switch. Numbers and enumerations fall through to
    // the common path below, which finds the value, checks it and passes it to StoreInteger unless
    // the field is a float.
    const snd_csv_entry_t& e = c.entry;
    uint8_t* field = record + e.offset;
    auto fail = [&](const std::string& message)
    { return at.table->FailAt(at.table->RowNumber(at.row), at.column, message); };
    if (cell.empty() && e.required)
        return fail("a row must give it");
    switch (c.store)
    {
    case STORE_CHARS:
        // One character is kept for the terminator: a length of 32 takes at most 31.
        if (cell.size() >= e.length)
            return fail(Quote(cell) + " is longer than " + std::to_string(e.length - 1) + " characters");
        // Zeroing the whole array supplies the terminator and makes the bytes after the text the
        // same on each run.
        std::memset(field, 0, e.length);
        std::memcpy(field, cell.data(), cell.size());
        return true;
    case STORE_TEXT:
    {
        // An empty cell is stored as a null pointer, not as an empty string.
        const char* text = nullptr;
        if (!cell.empty())
        {
            // The record points into this stored copy, so strings in `text` must not move as more
            // are added, and the FFSoundAliases must outlive the records that point to it.
            at.aliases->text.push_back(cell);
            text = at.aliases->text.back().c_str();
        }
        std::memcpy(field, &text, sizeof(text));
        return true;
    }
    case STORE_FILE:
    {
        // A loaded sound wins over a streamed one of the same name. The stream finder is asked
        // only when no loaded sound is found and a finder was given.
        LoadedSound* sound = (*at.findSound)(cell);
        const SoundFile* stream =
            !sound && at.findStream && *at.findStream ? (*at.findStream)(cell) : nullptr;
        if (!sound && !stream)
            return fail("no loaded sound " + Quote(cell) + " before the aliases");
        // Each alias row gets its own SoundFile, even when several rows name the same sound. The
        // unique_ptr keeps its address fixed while `files` grows, and the alias stores that
        // address.
        at.aliases->files.push_back(std::make_unique<SoundFile>());
        SoundFile* p = at.aliases->files.back().get();
        if (stream)
            *p = *stream;
        else
        {
            p->type = SAT_LOADED;
            p->exists = 1;
            p->u.loadSnd = sound;
        }
        std::memcpy(field, &p, sizeof(p));
        // The file column also sets the two load-type bits in flags, taken from the SoundFile so
        // that the two agree. A type above 3 would be refused.
        uint8_t* flags = record + offsetof(snd_alias_t, flags);
        return StoreInteger(flags, STORE_BITS, 1.0, p->type, FLAG_LOAD_SHIFT, 2, at);
    }
    case STORE_BUS:
    {
        // The bits stay as they are, zero in a fresh alias, which is the same as naming the first
        // bus.
        if (cell.empty())
            return true;
        // The index is the bus's row in the buses table, which is also its slot in
        // SndDriverGlobals. Aliases and globals must therefore be built from the same table in the
        // same order.
        for (size_t i = 0; i < at.busNames->size(); ++i)
            if (strcasecmp((*at.busNames)[i].c_str(), cell.c_str()) == 0)
                return StoreInteger(field, STORE_BITS, 1.0, (double)i, c.shift, c.width, at);
        return fail(Quote(cell) + " is not a bus of the buses table");
    }
    default:
        break;
    }
    double value = c.fallback;
    if (e.type == SND_CSV_ENUM)
    {
        // An empty enumeration cell stores 0 without consulting the list of names.
        value = 0;
        if (!cell.empty())
        {
            int index = 0;
            // The list ends with a null entry. Names are compared with case, and reaching the null
            // means that none matched.
            while (e.enum_ids[index] && cell != e.enum_ids[index])
                ++index;
            if (!e.enum_ids[index])
            {
                std::string names;
                for (int i = 0; e.enum_ids[i]; ++i)
                    names += (i ? ", " : "") + Quote(e.enum_ids[i]);
                return fail(Quote(cell) + " is not one of " + names);
            }
            // The position in the list isn't stored directly: SND_CsvEnumValue gives the value
            // that belongs to it.
            value = SND_CsvEnumValue(e.enum_ids, index);
        }
    }
    else if (!cell.empty())
    {
        if (!ParseNumber(cell, e.type == SND_CSV_INT, &value))
            return fail(Quote(cell) +
                        (e.type == SND_CSV_INT ? " is not a whole number" : " is not a number"));
        // The ends are floats: a decimal end like 0.1 is in range as written.
        if ((float)value < e.minimum || (float)value > e.maximum)
            return fail(Number(value) + " is outside " + Number(e.minimum) + " .. " + Number(e.maximum));
    }
    // Floats are stored as they are, with the column's scale unused.
    if (c.store == STORE_F32)
    {
        const float v = (float)value;
        std::memcpy(field, &v, 4);
        return true;
    }
    return StoreInteger(field, c.store, c.scale, value, c.shift, c.width, at);
}

// Reads a table of records whose every column the schema gives, into count records of size bytes from
// records; the number filled in *filled. Names must differ (ignoring case).
bool ReadRecords(const FFSoundTable& source, const snd_csv_entry_t* entries, int entryCount, void* records,
                 size_t size, int count, const char* what, int* filled, std::string* error)
{
    Table table(source, error);
    const std::vector<Column> columns = PlainColumns(entries, entryCount);
    if (!table.Split() || !table.Header(columns))
        return false;
    // Row indexes start at 0, so row `count` is the first one too many, and the message points at
    // it.
    if (table.RowCount() > (size_t)count)
        return table.Fail(table.RowNumber((size_t)count),
                          "the sound data holds at most " + std::to_string(count) + " " + what);
    // Rows are written straight into the caller's array. If a later row fails, the earlier ones
    // stay filled and *filled is left unset.
    for (size_t row = 0; row < table.RowCount(); ++row)
    {
        if (!table.CheckWidth(row))
            return false;
        // Row n of the table becomes record n. Clearing it gives fields outside the schema a known
        // value; slots beyond the last row aren't touched, so the caller clears those.
        uint8_t* record = (uint8_t*)records + row * size;
        std::memset(record, 0, size);
        for (const Column& c : columns)
        {
            bool given = false;
            // A column the header leaves out is stored as if its cell were empty, which gives it
            // the fallback: a range of 1 .. 16 gets 1, not the 0 from the memset.
            for (size_t i = 0; i < table.ColumnCount(); ++i)
                given |= &table.ColumnAt(i) == &c;
            if (!given && !StoreCell(record, c, std::string(), {&table, row, 0}))
                return false;
        }
        for (size_t i = 0; i < table.ColumnCount(); ++i)
            if (!StoreCell(record, table.ColumnAt(i), table.CellAt(row, i), {&table, row, i}))
                return false;
        // The first schema entry must be the name, held as a character array in the record,
        // because the bytes at its offset are compared as text.
        const char* name = (const char*)record + entries[0].offset;
        for (size_t other = 0; other < row; ++other)
            if (strcasecmp(name, (const char*)records + other * size + entries[0].offset) == 0)
                return table.FailIn(row, entries[0].name, Quote(name) + " is named twice");
    }
    *filled = (int)table.RowCount();
    return true;
}

// Reads the buses through the full schema, so any error in that table also stops the aliases from
// being read. Names are added in row order, which makes their position the index that STORE_BUS
// writes.
bool ReadBusNames(const FFSoundTable& buses, std::vector<std::string>* names, std::string* error)
{
    std::vector<snd_bus_info_t> records(SND_MAX_DATA_BUSES);
    int count = 0;
    if (!ReadRecords(buses, SND_BUS_FIELDS, SND_BUS_FIELD_COUNT, records.data(), sizeof(snd_bus_info_t),
                     SND_MAX_DATA_BUSES, "buses", &count, error))
        return false;
    for (int i = 0; i < count; ++i)
        names->push_back(records[(size_t)i].name);
    return true;
}

// Numbers separated by spaces.
bool SplitNumbers(const std::string& cell, std::vector<std::string>* words)
{
    // Splits at any run of whitespace and does not check that the words are numbers; callers parse
    // them. Returns false when there are none.
    std::istringstream s(cell);
    for (std::string w; s >> w;)
        words->push_back(w);
    return !words->empty();
}

bool ReadCurves(const FFSoundTable& source, snd_curve_t* curves, std::string* error)
{
    Table table(source, error);
    // These entries serve only to check the header, so their offsets are 0. Cells are fetched by
    // name and not through StoreCell, which is why empty names, lengths and ranges are checked by
    // hand below.
    const std::vector<Column> columns = {
        Plain({"name", 0, true, SND_CSV_STRING, 0, 0, SND_NAME_CHARS, nullptr}),
        Plain({"points", 0, true, SND_CSV_STRING, 0, 0, 0, nullptr}),
    };
    if (!table.Split() || !table.Header(columns))
        return false;
    // The messages in this function and in ReadSpeakerMaps spell limits out as numbers, so
    // changing a constant means changing its message too.
    if (table.RowCount() > (size_t)SND_MAX_CURVES)
        return table.Fail(table.RowNumber(SND_MAX_CURVES), "the sound data holds at most 32 curves");
    // Every slot first becomes a straight fall from 1 at x = 0 to 0 at x = 1. Slots without a row
    // keep that curve and an empty name.
    for (int i = 0; i < SND_MAX_CURVES; ++i)
    {
        curves[i] = snd_curve_t{};
        curves[i].pointCount = 2;
        curves[i].points[0][0] = 0.0f;
        curves[i].points[0][1] = 1.0f;
        curves[i].points[1][0] = 1.0f;
        curves[i].points[1][1] = 0.0f;
    }
    for (size_t row = 0; row < table.RowCount(); ++row)
    {
        if (!table.CheckWidth(row))
            return false;
        snd_curve_t& curve = curves[row];
        const std::string& name = table.Cell(row, "name");
        if (name.empty())
            return table.FailIn(row, "name", "a row must give it");
        if (name.size() >= SND_NAME_CHARS)
            return table.FailIn(row, "name", Quote(name) + " is longer than 31 characters");
        for (size_t other = 0; other < row; ++other)
            if (strcasecmp(name.c_str(), curves[other].name) == 0)
                return table.FailIn(row, "name", Quote(name) + " is named twice");
        std::memset(curve.name, 0, sizeof(curve.name));
        std::memcpy(curve.name, name.data(), name.size());
        std::vector<std::string> words;
        if (!SplitNumbers(table.Cell(row, "points"), &words) || words.size() > SND_MAX_CURVE_POINTS)
            return table.FailIn(row, "points", "a curve has 1 to 8 points");
        curve.pointCount = (int)words.size();
        for (size_t p = 0; p < words.size(); ++p)
        {
            // A word such as 0.5:1 is split at its first colon. If either side is empty,
            // ParseNumber refuses it.
            const size_t colon = words[p].find(':');
            double x = 0, y = 0;
            if (colon == std::string::npos || !ParseNumber(words[p].substr(0, colon), false, &x) ||
                !ParseNumber(words[p].substr(colon + 1), false, &y))
                return table.FailIn(row, "points", Quote(words[p]) + " is not a point x:y");
            if (x < 0 || x > 1)
                return table.FailIn(row, "points", "x " + Number(x) + " is outside 0 .. 1");
            // Equal x values are allowed, so 0:1 0.5:1 0.5:0 1:0 makes a sudden step at 0.5. The
            // comparison uses floats, as the points are stored; y has no range check.
            if (p && (float)x < curve.points[p - 1][0])
                return table.FailIn(row, "points", "x " + Number(x) + " falls below the point before it");
            curve.points[p][0] = (float)x;
            curve.points[p][1] = (float)y;
        }
        // Clears what the default curve left behind: a curve of one point would otherwise still
        // hold the default's second point, 1:0.
        for (size_t p = words.size(); p < SND_MAX_CURVE_POINTS; ++p)
            curve.points[p][0] = curve.points[p][1] = 0.0f;
    }
    return true;
}

// Each row is one map, and rows with the same name, ignoring case, form one set. They need not be
// adjacent; a set's maps follow the order of its rows.
bool ReadSpeakerMaps(const FFSoundTable& source, snd_speaker_map_set* sets, std::string* error)
{
    Table table(source, error);
    const std::vector<Column> columns = {
        Plain({"name", 0, true, SND_CSV_STRING, 0, 0, SND_NAME_CHARS, nullptr}),
        Plain({"inputs", 0, true, SND_CSV_INT, 1, 16, 0, nullptr}),
        Plain({"outputs", 0, true, SND_CSV_INT, 1, 16, 0, nullptr}),
        Plain({"volumes", 0, true, SND_CSV_STRING, 0, 0, 0, nullptr}),
    };
    if (!table.Split() || !table.Header(columns))
        return false;
    // Clears the names as well, which the copy below relies on for its terminator, and leaves
    // volumes that no row gives at 0.
    for (int i = 0; i < SND_MAX_SPEAKER_MAP_SETS; ++i)
        sets[i] = snd_speaker_map_set{};
    int setCount = 0;
    int mapCounts[SND_MAX_SPEAKER_MAP_SETS] = {};
    constexpr int MAPS_PER_SET = (int)std::size(snd_speaker_map_set{}.channelMaps);
    constexpr int VOLUMES = (int)std::size(snd_speaker_map{}.volumes);
    for (size_t row = 0; row < table.RowCount(); ++row)
    {
        if (!table.CheckWidth(row))
            return false;
        const std::string& name = table.Cell(row, "name");
        if (name.empty())
            return table.FailIn(row, "name", "a row must give it");
        if (name.size() >= SND_NAME_CHARS)
            return table.FailIn(row, "name", Quote(name) + " is longer than 31 characters");
        int set = 0;
        // Looks among the sets begun so far; stopping at setCount means that the name is new and
        // takes the next free slot. The set keeps the spelling of its first row.
        while (set < setCount && strcasecmp(sets[set].name, name.c_str()) != 0)
            ++set;
        if (set == setCount)
        {
            if (setCount == SND_MAX_SPEAKER_MAP_SETS)
                return table.FailIn(row, "name", "the sound data holds at most 32 speaker-map sets");
            std::memcpy(sets[set].name, name.data(), name.size());
            ++setCount;
        }
        if (mapCounts[set] == MAPS_PER_SET)
            return table.FailIn(row, "name", "a speaker-map set holds at most 4 maps");
        double counts[2];
        const char* countNames[2] = {"inputs", "outputs"};
        for (int k = 0; k < 2; ++k)
        {
            const std::string& cell = table.Cell(row, countNames[k]);
            if (!ParseNumber(cell, true, &counts[k]))
                return table.FailIn(row, countNames[k], Quote(cell) + " is not a whole number");
            // The volume capacity also bounds each count alone, since the other is at least 1. The
            // product is checked next: 2 inputs and 6 outputs need 12 volumes, while 4 and 5 would
            // need 20 and are refused.
            if (counts[k] < 1 || counts[k] > VOLUMES)
                return table.FailIn(row, countNames[k], Number(counts[k]) + " is outside 1 .. 16");
        }
        const int inputs = (int)counts[0], outputs = (int)counts[1];
        if (inputs * outputs > VOLUMES)
            return table.FailIn(row, "outputs", "a map holds at most 16 volumes");
        std::vector<std::string> words;
        // The result can be ignored: at least one volume is needed, so an empty cell fails the
        // count below.
        SplitNumbers(table.Cell(row, "volumes"), &words);
        if ((int)words.size() != inputs * outputs)
            return table.FailIn(row, "volumes",
                                "the map needs " + std::to_string(inputs * outputs) + " volumes");
        // Takes the set's next free map and counts it at once, which the capacity check above has
        // made room for.
        snd_speaker_map& map = sets[set].channelMaps[mapCounts[set]++];
        map.input_channel_count = inputs;
        map.output_channel_count = outputs;
        for (size_t v = 0; v < words.size(); ++v)
        {
            double level = 0;
            if (!ParseNumber(words[v], false, &level))
                return table.FailIn(row, "volumes", Quote(words[v]) + " is not a number");
            if (level < 0 || level > 1)
                return table.FailIn(row, "volumes", Number(level) + " is outside 0 .. 1");
            map.volumes[v] = (float)level;
        }
    }
    return true;
}
} // namespace

FFSoundAliases::FFSoundAliases() = default;
// Defaulted here, where SoundFile is a complete type, as destroying the unique_ptrs in `files`
// requires.
FFSoundAliases::~FFSoundAliases() = default;

// Reads the bus names first, then turns each alias row into one variant and groups variants by
// name. The lists in `out` are added only after all rows succeed, but its text and files grow row
// by row, so a failed call can leave entries there. Nothing already in `out` is cleared.
bool FF_ReadSoundAliases(const FFSoundTable& aliases, const FFSoundTable& buses,
                         const FFFindLoadedSound& findSound, FFSoundAliases* out, std::string* error,
                         const FFFindStreamedSound& findStream)
{
    std::vector<std::string> busNames;
    if (!ReadBusNames(buses, &busNames, error))
        return false;
    Table table(aliases, error);
    const std::vector<Column> columns = AliasColumns();
    if (!table.Split() || !table.Header(columns))
        return false;
    // The variants of each list, by first appearance of its name.
    std::vector<std::string> names;
    // Collected outside `out` because these vectors still grow and move their elements; pointers
    // to variants are taken only once the lists are complete.
    std::vector<std::vector<snd_alias_t>> lists;
    for (size_t row = 0; row < table.RowCount(); ++row)
    {
        if (!table.CheckWidth(row))
            return false;
        // Starts zeroed, so text columns missing from the table leave null pointers and the flag
        // bits can be merged in one by one.
        snd_alias_t alias{};
        uint8_t* record = reinterpret_cast<uint8_t*>(&alias);
        for (const Column& c : columns)
        {
            bool given = false;
            for (size_t i = 0; i < table.ColumnCount(); ++i)
                given |= &table.ColumnAt(i) == &c;
            // Only numbers have defaults other than nothing.
            if (!given && c.entry.type != SND_CSV_STRING &&
                !StoreCell(record, c, std::string(),
                           {&table, row, 0, out, &findSound, &findStream, &busNames}))
                return false;
        }
        for (size_t i = 0; i < table.ColumnCount(); ++i)
            if (!StoreCell(record, table.ColumnAt(i), table.CellAt(row, i),
                           {&table, row, i, out, &findSound, &findStream, &busNames}))
                return false;
        // Has to follow the cell loop, which is what fills in the name.
        alias.aliasNameHash = (int)DB_HashName(alias.aliasName);
        size_t list = 0;
        // Lists are grouped by exact spelling, so names that differ only in case form separate
        // lists. Rows of one list may be scattered through the table and keep their order.
        while (list < names.size() && names[list] != alias.aliasName)
            ++list;
        if (list == names.size())
        {
            names.push_back(alias.aliasName);
            lists.emplace_back();
        }
        lists[list].push_back(alias);
    }
    for (size_t i = 0; i < lists.size(); ++i)
    {
        // Moving a vector keeps its heap block, so the data pointer stored below stays valid even
        // when out->variants grows later. Adding to an inner vector afterwards would break it.
        // variants[0] exists because a list is created only together with its first row.
        out->variants.push_back(std::move(lists[i]));
        std::vector<snd_alias_t>& variants = out->variants.back();
        out->lists.push_back({variants[0].aliasName, variants.data(), (int)variants.size()});
    }
    return true;
}

// Fills the driver's arrays table by table and stops at the first bad one, whose message is left
// in *error; arrays read before it stay filled.
bool FF_ReadSoundDriverGlobals(const FFSoundDriverTables& tables, SndDriverGlobals* out, std::string* error)
{
    int count = 0;
    // ReadRecords clears only the records it fills, so each array is reset first, or slots beyond
    // the table's last row would keep old contents.
    for (snd_bus_info_t& bus : out->buses)
        bus = snd_bus_info_t{};
    if (!ReadRecords(tables.buses, SND_BUS_FIELDS, SND_BUS_FIELD_COUNT, out->buses, sizeof(snd_bus_info_t),
                     SND_MAX_DATA_BUSES, "buses", &count, error))
        return false;
    for (snd_reverb_patch_t& patch : out->reverbPatches)
        patch = snd_reverb_patch_t{};
    if (!ReadRecords(tables.reverbPatches, SND_REVERB_FIELDS, SND_REVERB_FIELD_COUNT, out->reverbPatches,
                     sizeof(snd_reverb_patch_t), SND_MAX_REVERB_PATCHES, "reverb patches", &count, error))
        return false;
    for (snd_master_effect_t& effect : out->masterEffects)
        effect = snd_master_effect_t{};
    if (!ReadRecords(tables.masterEffects, SND_MASTER_EFFECTS_FIELDS, SND_MASTER_EFFECTS_FIELD_COUNT,
                     out->masterEffects, sizeof(snd_master_effect_t), SND_MAX_MASTER_EFFECTS,
                     "master effects", &count, error))
        return false;
    // These two reset their own arrays. If the curves fail, the speaker maps are not read, so the
    // curves' message isn't overwritten.
    return ReadCurves(tables.curves, out->curves, error) &&
           ReadSpeakerMaps(tables.speakerMaps, out->speakerMaps, error);
}
