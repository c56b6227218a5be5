// Field-name lists and canonical name indexes.
#include "script/scr_fields.h"

#include "core/com_parse.h"
#include "core/com_print.h"
#include "core/q_shared.h"
#include "database/database.h"
#include "script/scr_variable.h"

#include <cstring>
#include <vector>

namespace
{
// Per string id, its canonical name index (0: none yet).
uint16_t g_canonicalStrings[SCRIPT_INSTANCE_MAX][1 << 16];
// Per canonical index, the string id that holds it: a load names a few hundred strings, so a reset clears
// those entries, not the whole 128 KB table.
uint16_t g_canonicalStringIds[SCRIPT_INSTANCE_MAX][1 << 16];
// The field buffer's storage: records of name, terminator, index (u16 big-endian) and type (u8), ended
// by an empty name.
std::vector<char> g_fieldStorage[SCRIPT_INSTANCE_MAX];

int FieldTypeForWord(const char* word)
{
    static const struct
    {
        const char* word;
        int type;
    } types[] = {{"float", VAR_FLOAT}, {"int", VAR_INT}, {"string", VAR_STRING}, {"vector", VAR_VECTOR}};
    for (const auto& t : types)
        if (!strcmp(word, t.word))
            return t.type;
    return -1;
}
} // namespace

unsigned int SL_TransferToCanonicalString(scriptInstance_t inst, unsigned int stringValue)
{
    SL_TransferRefToUser(inst, stringValue, 2);
    uint16_t& index = g_canonicalStrings[inst][stringValue & 0xFFFF];
    if (index)
        return index;
    // 16 bits of index: the count may not wrap to 0, which means "none".
    if (gScrVarPub[inst].canonicalStrCount == 0xFFFF)
        Com_Error(ERR_DROP, PLAIN_TEXT "exceeded maximum number of script strings\n");
    index = ++gScrVarPub[inst].canonicalStrCount;
    g_canonicalStringIds[inst][index] = static_cast<uint16_t>(stringValue);
    return index;
}

unsigned int SL_GetCanonicalString(scriptInstance_t inst, const char* str)
{
    const unsigned int id = SL_FindString(str, inst);
    if (id && g_canonicalStrings[inst][id & 0xFFFF])
        return g_canonicalStrings[inst][id & 0xFFFF];
    return SL_TransferToCanonicalString(inst, SL_GetString_(inst, str, 0, 16));
}

void SL_ResetCanonicalStrings(scriptInstance_t inst)
{
    const unsigned int count = gScrVarPub[inst].canonicalStrCount;
    if (!count)
        return;
    if (count < (1 << 12))
    {
        for (unsigned int index = 1; index <= count; ++index)
            g_canonicalStrings[inst][g_canonicalStringIds[inst][index]] = 0;
    }
    else
    {
        memset(g_canonicalStrings[inst], 0, sizeof(g_canonicalStrings[inst]));
    }
    gScrVarPub[inst].canonicalStrCount = 0;
}

unsigned int Scr_FindField(const char* name, int* type, scriptInstance_t inst)
{
    const char* pos = gScrVarPub[inst].fieldBuffer;
    if (!pos)
        return 0;
    while (*pos)
    {
        const size_t len = strlen(pos);
        const unsigned char* record = reinterpret_cast<const unsigned char*>(pos + len + 1);
        if (!I_stricmp(name, pos))
        {
            *type = static_cast<signed char>(record[2]);
            return (record[0] << 8) | record[1];
        }
        pos = reinterpret_cast<const char*>(record + 3);
    }
    return 0;
}

void Scr_AddFieldsFromText(scriptInstance_t inst, const char* filename, const char* text)
{
    std::vector<char>& storage = g_fieldStorage[inst];
    if (storage.empty())
        storage.push_back(0);
    gScrVarPub[inst].fieldBuffer = storage.data();
    ParseSessionScope session("Scr_AddFields");
    const char* data = text;
    for (;;)
    {
        const char* token = Com_Parse(&data);
        if (!data)
            break;
        const int type = FieldTypeForWord(token);
        if (type < 0)
            Com_Error(ERR_DROP, "\x15unknown type '%s' in '%s'", token, filename);
        char* name = const_cast<char*>(Com_Parse(&data));
        // An empty quoted name would read as the end of the list.
        if (!data || !*name)
            Com_Error(ERR_DROP, "\x15missing field name in '%s'", filename);
        I_strlwr(name);
        const unsigned int index = SL_GetCanonicalString(inst, name);
        int oldType;
        if (Scr_FindField(name, &oldType, inst))
            Com_Error(ERR_DROP,
                      "\x15"
                      "duplicate key '%s' in '%s'",
                      name, filename);
        const size_t len = strlen(name);
        storage.pop_back(); // the end mark, written again after the record
        storage.insert(storage.end(), name, name + len + 1);
        storage.push_back(static_cast<char>(index >> 8));
        storage.push_back(static_cast<char>(index & 0xFF));
        storage.push_back(static_cast<char>(type));
        storage.push_back(0);
        gScrVarPub[inst].fieldBuffer = storage.data();
    }
}

void Scr_AddFieldsForFile(scriptInstance_t inst, const char* filename)
{
    const RawFile* file = DB_FindXAssetHeader(ASSET_TYPE_RAWFILE, filename, true, 0).rawfile;
    if (!file)
        Com_Error(ERR_DROP,
                  "\x15"
                  "cannot find '%s'",
                  filename);
    Scr_AddFieldsFromText(inst, filename, file->buffer);
}

void Scr_BeginFields(scriptInstance_t inst)
{
    g_fieldStorage[inst].assign(1, 0);
    gScrVarPub[inst].fieldBuffer = g_fieldStorage[inst].data();
}

void Scr_AddFields(const char* path, const char* extension, scriptInstance_t inst)
{
    Scr_BeginFields(inst);
    char filename[256];
    Com_sprintf(filename, sizeof(filename), "%s/%s.%s", path,
                inst == SCRIPTINSTANCE_SERVER ? "keys" : "clientkeys", extension);
    Scr_AddFieldsForFile(inst, filename);
}
