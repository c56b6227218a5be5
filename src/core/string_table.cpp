// Lookups in string-table assets: rows found by a cell's text, cells read by row and column.
#include "core/string_table.h"

#include "core/com_print.h"
#include "database/database.h"

// Finds a string-table asset and reads its cells as text. StringTable_Lookup joins two steps: a
// search for the row whose cell matches a value, then a read of another column in that row. The
// cells lie row after row in one flat array.
void StringTable_GetAsset(const char* filename, const StringTable** tablePtr)
{
    *tablePtr = DB_FindXAssetHeader(ASSET_TYPE_STRINGTABLE, filename, true, -1).stringTable;
}

int StringTable_LookupRowNumForValue(const StringTable* table, int comparisonColumn, const char* value)
{
    if (!table->columnCount)
        return -1;
    if (comparisonColumn >= table->columnCount)
        Com_Error(ERR_DROP, "Unable to compare against column number %i - there are only %i columns",
                  comparisonColumn, table->columnCount);
    if (comparisonColumn < 0)
        return -1;
    // From the last row, so that of several rows holding the value the last one wins.
    for (int row = table->rowCount - 1; row >= 0; --row)
    {
        // With 3 columns, row 2 and column 1 sit at 2 * 3 + 1 = 7. Null cells never match.
        const char* cell = table->values[row * table->columnCount + comparisonColumn];
        if (cell && !I_stricmp(value, cell))
            return row;
    }
    return -1;
}

const char* StringTable_GetColumnValueForRow(const StringTable* table, int row, int column)
{
    // Row -1 from a failed search ends here, so a lookup without a match gives the empty string.
    if (row < 0 || row >= table->rowCount || column < 0 || column >= table->columnCount)
        return "";
    const char* cell = table->values[row * table->columnCount + column];
    return cell ? cell : "";
}

const char* StringTable_Lookup(const StringTable* table, int comparisonColumn, const char* value,
                               int valueColumn)
{
    // A null table is caught here because both functions called below dereference it at once.
    if (!table)
    {
        Com_PrintError(CON_CHANNEL_UI, "Unable to find the lookup table in the fastfile, aborting lookup\n");
        return "";
    }
    int row = StringTable_LookupRowNumForValue(table, comparisonColumn, value);
    return StringTable_GetColumnValueForRow(table, row, valueColumn);
}
