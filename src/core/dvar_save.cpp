// The save-game dvar block: name and value texts of the saved dvars, each behind a 32-bit big-endian
// length, ended by a length of -1.
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/memfile.h"

#include <cstring>

// A name or value text holds at most SAVE_STRING_MAX_SIZE - 1 bytes.
constexpr int SAVE_STRING_MAX_SIZE = 1024;

static void Dvar_WriteLength(const DvarBlockStream* stream, int32_t length)
{
    auto word = static_cast<uint32_t>(length);
    const unsigned char bytes[4] = {static_cast<unsigned char>(word >> 24),
                                    static_cast<unsigned char>(word >> 16),
                                    static_cast<unsigned char>(word >> 8), static_cast<unsigned char>(word)};
    stream->write(stream->context, 4, bytes);
}

static void Dvar_ReadBytes(const DvarBlockStream* stream, int size, void* out)
{
    if (!stream->read(stream->context, size, out))
        Com_Error(ERR_DROP, "Trying to read corrupted file");
}

static int32_t Dvar_ReadLength(const DvarBlockStream* stream)
{
    unsigned char bytes[4];
    Dvar_ReadBytes(stream, 4, bytes);
    return static_cast<int32_t>((static_cast<uint32_t>(bytes[0]) << 24) |
                                (static_cast<uint32_t>(bytes[1]) << 16) |
                                (static_cast<uint32_t>(bytes[2]) << 8) | bytes[3]);
}

static void Dvar_SaveDvar(const DvarBlockStream* stream, const dvar_s* dvar)
{
    int nameLen = static_cast<int>(strlen(dvar->name));
    if (nameLen >= SAVE_STRING_MAX_SIZE)
    {
        Com_PrintError(CON_CHANNEL_SYSTEM, "ERROR: Truncating dvar name '%s' in save game\n", dvar->name);
        nameLen = SAVE_STRING_MAX_SIZE - 1;
    }
    Dvar_WriteLength(stream, nameLen);
    stream->write(stream->context, nameLen, dvar->name);

    const char* value = Dvar_DisplayableValue(dvar);
    int valueLen = static_cast<int>(strlen(value));
    if (valueLen >= SAVE_STRING_MAX_SIZE)
    {
        Com_PrintError(CON_CHANNEL_SYSTEM, "ERROR: Truncating dvar value '%s' for dvar '%s' in save game\n",
                       value, dvar->name);
        valueLen = SAVE_STRING_MAX_SIZE - 1;
    }
    Dvar_WriteLength(stream, valueLen);
    stream->write(stream->context, valueLen, value);
}

void Dvar_SaveDvarsToStream(const DvarBlockStream* stream, unsigned int mask)
{
    Sys_LockRead(&g_dvarCritSect);
    for (int bucket = 0; bucket < DVAR_HASH_SIZE; ++bucket)
    {
        for (const dvar_s* dvar = Dvar_HashBucket(bucket); dvar; dvar = dvar->hashNext)
        {
            if (dvar->flags & mask)
                Dvar_SaveDvar(stream, dvar);
        }
    }
    Dvar_WriteLength(stream, -1);
    Sys_UnlockRead(&g_dvarCritSect);
}

// Reads one text of a record into a SAVE_STRING_MAX_SIZE buffer; false at the end marker.
static bool Dvar_ReadSaveString(const DvarBlockStream* stream, char* out, bool endAllowed)
{
    int32_t length = Dvar_ReadLength(stream);
    if (length < 0 && endAllowed)
        return false;
    if (length < 0 || length >= SAVE_STRING_MAX_SIZE)
        Com_Error(ERR_DROP, "SAVE_STRING_MAX_SIZE exceeded in save game");
    Dvar_ReadBytes(stream, length, out);
    out[length] = 0;
    return true;
}

void Dvar_LoadDvarsFromStream(const DvarBlockStream* stream)
{
    char name[SAVE_STRING_MAX_SIZE];
    char value[SAVE_STRING_MAX_SIZE];
    while (Dvar_ReadSaveString(stream, name, true))
    {
        Dvar_ReadSaveString(stream, value, false);
        dvar_s* dvar = Dvar_FindMalleableVar(name);
        if (dvar)
        {
            // A save holds only saved (or still external) dvars: a record naming any other known dvar comes
            // from a damaged or crafted save and must not reach settings (cheats, read-only values) that a
            // save never holds.
            if (!(dvar->flags & (DVAR_SAVED | DVAR_EXTERNAL)))
            {
                Com_PrintWarning(CON_CHANNEL_SYSTEM, "WARNING: dvar '%s' in save game is not a saved dvar\n",
                                 dvar->name);
                continue;
            }
            Dvar_SetVariant(dvar, Dvar_StringToValue(dvar->type, dvar->domain, value), DVAR_SOURCE_INTERNAL);
            continue;
        }
        if (Dvar_GetCount() >= DVAR_COUNT_MAX)
            Com_Error(ERR_DROP, "Can't create dvar '%s' from save game: %i dvars already exist", name,
                      DVAR_COUNT_MAX);
        Dvar_RegisterString(name, value, DVAR_EXTERNAL, "External Dvar");
    }
}

// ---- over a save's memory file ---------------------------------------------------------------------

static void Dvar_MemFileWrite(void* context, int size, const void* data)
{
    MemFile_WriteData(static_cast<MemoryFile*>(context), size, data);
}

// A memory file that does not raise its own overflow error turns every later read into nothing; the
// block reader must not take the untouched buffer for data.
static bool Dvar_MemFileRead(void* context, int size, void* out)
{
    auto* memFile = static_cast<MemoryFile*>(context);
    MemFile_ReadData(memFile, size, out);
    return !memFile->memoryOverflow;
}

void Dvar_SaveDvars(MemoryFile* memFile, unsigned int mask)
{
    const DvarBlockStream stream{memFile, Dvar_MemFileWrite, Dvar_MemFileRead};
    Dvar_SaveDvarsToStream(&stream, mask);
}

void Dvar_LoadDvars(MemoryFile* memFile)
{
    const DvarBlockStream stream{memFile, Dvar_MemFileWrite, Dvar_MemFileRead};
    Dvar_LoadDvarsFromStream(&stream);
}
