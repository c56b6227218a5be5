// Reads arbitrary text as a rank table, "mp/rankTable.csv" or "mp/rankIconTable.csv", in the form the
// fast-file builder makes string tables of (rows of comma-separated cells, every row as wide as the
// first), and looks up every rank it names and some it does not, in every column and past the last.
#include "client/cl_ui.h"
#include "core/com_print.h"
#include "database/xasset.h"
#include "fuzz/fuzz_engine.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz_StartEngineOnce();
    if (size > 16384)
        return 0;
    std::istringstream rows(std::string(reinterpret_cast<const char*>(data), size));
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
    StringTable table = {"mp/rankTable.csv", columnCount, rowCount, values.empty() ? nullptr : values.data()};

    std::vector<int> ranks = {-1, 0, 1, 999, 1000, -2147483647 - 1, 2147483647};
    for (int r = 0; r < rowCount && r < 64; ++r)
        if (columnCount)
            ranks.push_back(atoi(values[static_cast<size_t>(r * columnCount)]));
    try
    {
        ComErrorSite site;
        for (int rank : ranks)
        {
            for (int column = -1; column <= columnCount + 1 && column <= MP_RANKTABLE_COUNT; ++column)
                (void)CL_RankTableLookup(&table, rank, column);
            for (int prestige = -1; prestige <= columnCount; ++prestige)
                (void)CL_RankIconLookup(&table, rank, prestige);
        }
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    return 0;
}
