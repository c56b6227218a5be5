// Lookups in string-table assets: rows found by a cell's text, cells read by row and column.
#pragma once

struct StringTable;

// For a missing name the asset database supplies its default table.
void StringTable_GetAsset(const char* filename, const StringTable** tablePtr);
// The last row whose cell in the column equals the value without case, or -1.
int StringTable_LookupRowNumForValue(const StringTable* table, int comparisonColumn, const char* value);
// The cell's text; the empty string outside the table or for a null cell.
const char* StringTable_GetColumnValueForRow(const StringTable* table, int row, int column);
const char* StringTable_Lookup(const StringTable* table, int comparisonColumn, const char* value,
                               int valueColumn);
