// The rank tables: a rank's values and its icon, looked up by the rank's decimal text in column 0.
#include "client/cl_ui.h"

#include "core/string_table.h"
#include "database/xasset.h"
#include "render/render.h"

#include <cstdio>

namespace
{
const char* const RANK_TABLE_FILE = "mp/rankTable.csv";
const char* const RANK_ICON_TABLE_FILE = "mp/rankIconTable.csv";

// Whether the table's cells exist for its counts: a table of no cells is empty, never read.
bool RankTableReadable(const StringTable* table)
{
    return table && table->rowCount > 0 && table->columnCount > 0 && table->values;
}

// The rank's row, found by its decimal text in column 0; -1 when none.
int RankRow(const StringTable* table, int rank)
{
    char rankText[12];
    std::snprintf(rankText, sizeof(rankText), "%i", rank);
    return StringTable_LookupRowNumForValue(table, 0, rankText);
}
} // namespace

const char* CL_RankTableLookup(const StringTable* table, int rank, int column)
{
    if (!RankTableReadable(table))
        return "";
    // A column past the table's fields reads as empty.
    return StringTable_GetColumnValueForRow(table, RankRow(table, rank), column);
}

Material* CL_RankIconLookup(const StringTable* table, int rank, int prestige)
{
    if (!RankTableReadable(table) || prestige < 0 || prestige >= table->columnCount - 1)
        return nullptr;
    const char* name = StringTable_GetColumnValueForRow(table, RankRow(table, rank), prestige + 1);
    if (!name[0])
        return nullptr;
    Material* material = Material_RegisterHandle(name, 7);
    // The default material stands for an icon that does not exist.
    return material == Material_RegisterHandle("", 7) ? nullptr : material;
}

const char* CL_GetRankData(int rank, rankTableColumns_t column)
{
    const StringTable* table = nullptr;
    StringTable_GetAsset(RANK_TABLE_FILE, &table);
    return CL_RankTableLookup(table, rank, column);
}

void CL_GetRankIcon(int rank, int prestige, Material** material)
{
    const StringTable* table = nullptr;
    StringTable_GetAsset(RANK_ICON_TABLE_FILE, &table);
    *material = CL_RankIconLookup(table, rank, prestige);
}
