// The console command "selectStringTableEntryInDvar": a random row of a string table's column into a dvar.
#include "client/cl_main.h"
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/string_table.h"
#include "database/xasset.h"
#include "platform/sys_services.h"

#include <cstdint>
#include <cstdlib>

namespace
{
constexpr int STRING_TABLE_RAND_MAX = 32767;

// A generator of the command's own, with the C library's range: the command reseeds it from the clock on
// every use, which must not disturb the sequence that effects and pieces draw from the shared one.
uint32_t s_stringTableRandNext = 1;

void StringTable_SeedRandom(unsigned int seed)
{
    s_stringTableRandNext = seed;
}

int StringTable_Random()
{
    s_stringTableRandNext = s_stringTableRandNext * 1103515245u + 12345u;
    return static_cast<int>((s_stringTableRandNext >> 16) & STRING_TABLE_RAND_MAX);
}
} // namespace

void CL_SelectStringTableEntryInDvar_f()
{
    if (Cmd_Argc() < 4)
    {
        Com_Printf(CON_CHANNEL_SYSTEM,
                   "usage: selectStringTableEntryInDvar <tableFileName> <columnNum> <dvarName>\n");
        return;
    }
    const char* tableName = Cmd_Argv(1);
    const int column = atoi(Cmd_Argv(2));
    const char* dvarName = Cmd_Argv(3);

    const StringTable* table = nullptr;
    StringTable_GetAsset(tableName, &table);
    StringTable_SeedRandom(static_cast<unsigned int>(Sys_Milliseconds()));
    const int64_t draw = StringTable_Random();
    // A draw of exactly the maximum gives the row count itself: a row past the last, read as empty.
    const int row = table ? static_cast<int>(table->rowCount * draw / STRING_TABLE_RAND_MAX) : 0;
    // The names come from the console: the dvar's write protections hold as for "set".
    const char* value = table ? StringTable_GetColumnValueForRow(table, row, column) : "";
    Dvar_SetFromStringByNameFromSource(dvarName, value, DVAR_SOURCE_EXTERNAL, 0);
}
