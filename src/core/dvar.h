// Console variable registry: typed settings in a fixed pool, found by name through a 256-bucket hash;
// the dvar console commands and config text; the save-game dvar block.
#pragma once

#include "core/files.h"

#include <atomic>
#include <cstdint>
#include <span>
#include <thread>

enum dvarType_t : uint8_t
{
    DVAR_TYPE_BOOL = 0,
    DVAR_TYPE_FLOAT = 1,
    DVAR_TYPE_FLOAT_2 = 2,
    DVAR_TYPE_FLOAT_3 = 3,
    DVAR_TYPE_FLOAT_4 = 4,
    DVAR_TYPE_INT = 5,
    DVAR_TYPE_ENUM = 6,
    DVAR_TYPE_STRING = 7,
    DVAR_TYPE_COLOR = 8,
    DVAR_TYPE_COUNT = 9,
};

// Flag bits. 0x0200 and 0x2000 are carried and tested by nothing here.
constexpr uint16_t DVAR_ARCHIVE = 0x0001;        // profile config ("setw")
constexpr uint16_t DVAR_USERINFO = 0x0002;       // user info string
constexpr uint16_t DVAR_SERVERINFO = 0x0004;     // server info string
constexpr uint16_t DVAR_SYSTEMINFO = 0x0008;     // system info strings
constexpr uint16_t DVAR_INIT = 0x0010;           // write protected against console and script sets
constexpr uint16_t DVAR_LATCH = 0x0020;          // console and script sets take effect on restart
constexpr uint16_t DVAR_ROM = 0x0040;            // read only for console and script
constexpr uint16_t DVAR_CHEAT = 0x0080;          // console sets need sv_cheats
constexpr uint16_t DVAR_CONFIG = 0x0100;         // exported as config-string pairs
constexpr uint16_t DVAR_SCRIPTINFO = 0x0400;     // server info made by script
constexpr uint16_t DVAR_COMMON_ARCHIVE = 0x0800; // common config ("setwc")
constexpr uint16_t DVAR_SAVED = 0x1000;          // written into save games
constexpr uint16_t DVAR_EXTERNAL = 0x4000;       // created from outside before code registered it
constexpr uint16_t DVAR_AUTOEXEC = 0x8000;       // reset value given by the auto-exec config

enum DvarSetSource
{
    DVAR_SOURCE_INTERNAL = 0,
    DVAR_SOURCE_EXTERNAL = 1,
    DVAR_SOURCE_SCRIPT = 2,
};

union DvarValue
{
    bool enabled;
    int integer;
    unsigned int unsignedInt;
    float value;
    float vector[4];
    const char* string;
    unsigned char color[4];
};
static_assert(sizeof(DvarValue) == 16);

union DvarLimits
{
    struct
    {
        int stringCount;
        const char** strings;
    } enumeration;
    struct
    {
        int min;
        int max;
    } integer;
    struct
    {
        float min;
        float max;
    } value;
    struct
    {
        float min;
        float max;
    } vector;
};

struct dvar_s
{
    const char* name;
    const char* description;
    uint16_t flags;
    uint8_t type;
    bool modified;
    DvarValue current;
    DvarValue latched;
    DvarValue reset;
    DvarLimits domain;
    dvar_s* hashNext;
};
typedef dvar_s dvar_t;

constexpr int DVAR_COUNT_MAX = 2560;
constexpr int DVAR_HASH_SIZE = 256;
// The invalid index that text which names no value of an enumeration gives.
constexpr int DVAR_INVALID_ENUM_INDEX = -1337;

// Reader/writer spin lock: readers and writers wait 50 microseconds per try. The thread that holds it
// for writing may read under it (a print made while registering looks dvars up).
struct FastCriticalSection
{
    std::atomic<int> readCount;
    std::atomic<int> writeCount;
    std::atomic<std::thread::id> writer;
};

void Sys_LockRead(FastCriticalSection* critSect);
void Sys_UnlockRead(FastCriticalSection* critSect);
void Sys_LockWrite(FastCriticalSection* critSect);
void Sys_UnlockWrite(FastCriticalSection* critSect);

extern FastCriticalSection g_dvarCritSect;
extern const dvar_s* dvar_cheats;
extern int dvar_modifiedFlags;

// ---- life ------------------------------------------------------------------------------------------

// Static initialiser: takes the pool of records from physical memory.
void Dvar_StaticInit();
void Dvar_Init();
void Dvar_Shutdown();
#ifdef BRANDVELL_TEST_HOOKS
// Dvar_Shutdown, then Dvar_Init without adding the registry's commands again: the command lists stay
// as they are between tests.
void Dvar_ResetForTest();
// Test programs start the server's script strings afresh between tests while the registry lives on, which
// no run of the module does. restart() starts them; the registry's texts are carried over into the new
// table, or its records would point at strings the new table hands out again to other holders, and the
// next change of a dvar would release one of theirs.
void Dvar_RestartStringsForTest(void (*restart)());
#endif
bool Dvar_IsSystemActive();
void Dvar_SetInAutoExec(bool inAutoExec);
int Dvar_GetCount();
// Head of one of the 256 hash buckets (chain through hashNext, newest first); the save block walks them.
const dvar_s* Dvar_HashBucket(int bucket);

// ---- registration ----------------------------------------------------------------------------------

const dvar_s* Dvar_RegisterBool(const char* dvarName, bool value, uint16_t flags, const char* description);
const dvar_s* Dvar_RegisterInt(const char* dvarName, int value, int min, int max, uint16_t flags,
                               const char* description);
const dvar_s* Dvar_RegisterFloat(const char* dvarName, float value, float min, float max, uint16_t flags,
                                 const char* description);
const dvar_s* Dvar_RegisterVec2(const char* dvarName, float x, float y, float min, float max, uint16_t flags,
                                const char* description);
const dvar_s* Dvar_RegisterVec3(const char* dvarName, float x, float y, float z, float min, float max,
                                uint16_t flags, const char* description);
const dvar_s* Dvar_RegisterVec4(const char* dvarName, float x, float y, float z, float w, float min,
                                float max, uint16_t flags, const char* description);
const dvar_s* Dvar_RegisterString(const char* dvarName, const char* value, uint16_t flags,
                                  const char* description);
const dvar_s* Dvar_RegisterEnum(const char* dvarName, const char** valueList, int defaultIndex,
                                uint16_t flags, const char* description);
const dvar_s* Dvar_RegisterColor(const char* dvarName, float r, float g, float b, float a, uint16_t flags,
                                 const char* description);

// One registration of a table: what the Dvar_Register call of its type takes, and the global that keeps
// the record. Tables are constant data, made with the Dvar_*Row functions below.
struct DvarTableRow
{
    const dvar_s** dvar; // receives the record; null where no one keeps it
    const char* name;
    uint8_t type; // dvarType_t
    uint16_t flags;
    DvarValue value;   // the default: flag, integer, enumeration index, string, or floats (color as 0..1)
    DvarLimits domain; // integer or float limits; an enumeration's null-ended names (counted on registration)
    const char* description;
};

constexpr DvarTableRow Dvar_BoolRow(const dvar_s** dvar, const char* dvarName, bool value, uint16_t flags,
                                    const char* description)
{
    return {dvar, dvarName, DVAR_TYPE_BOOL, flags, {.enabled = value}, {}, description};
}

constexpr DvarTableRow Dvar_IntRow(const dvar_s** dvar, const char* dvarName, int value, int min, int max,
                                   uint16_t flags, const char* description)
{
    return {dvar, dvarName, DVAR_TYPE_INT, flags, {.integer = value}, {.integer = {min, max}}, description};
}

constexpr DvarTableRow Dvar_FloatRow(const dvar_s** dvar, const char* dvarName, float value, float min,
                                     float max, uint16_t flags, const char* description)
{
    return {dvar, dvarName, DVAR_TYPE_FLOAT, flags, {.value = value}, {.value = {min, max}}, description};
}

constexpr DvarTableRow Dvar_Vec2Row(const dvar_s** dvar, const char* dvarName, float x, float y, float min,
                                    float max, uint16_t flags, const char* description)
{
    const DvarValue value{.vector = {x, y}};
    return {dvar, dvarName, DVAR_TYPE_FLOAT_2, flags, value, {.vector = {min, max}}, description};
}

constexpr DvarTableRow Dvar_Vec3Row(const dvar_s** dvar, const char* dvarName, float x, float y, float z,
                                    float min, float max, uint16_t flags, const char* description)
{
    const DvarValue value{.vector = {x, y, z}};
    return {dvar, dvarName, DVAR_TYPE_FLOAT_3, flags, value, {.vector = {min, max}}, description};
}

constexpr DvarTableRow Dvar_Vec4Row(const dvar_s** dvar, const char* dvarName, float x, float y, float z,
                                    float w, float min, float max, uint16_t flags, const char* description)
{
    const DvarValue value{.vector = {x, y, z, w}};
    return {dvar, dvarName, DVAR_TYPE_FLOAT_4, flags, value, {.vector = {min, max}}, description};
}

constexpr DvarTableRow Dvar_StringRow(const dvar_s** dvar, const char* dvarName, const char* value,
                                      uint16_t flags, const char* description)
{
    return {dvar, dvarName, DVAR_TYPE_STRING, flags, {.string = value}, {}, description};
}

constexpr DvarTableRow Dvar_EnumRow(const dvar_s** dvar, const char* dvarName, const char** valueList,
                                    int defaultIndex, uint16_t flags, const char* description)
{
    const DvarLimits names{.enumeration = {0, valueList}};
    return {dvar, dvarName, DVAR_TYPE_ENUM, flags, {.integer = defaultIndex}, names, description};
}

constexpr DvarTableRow Dvar_ColorRow(const dvar_s** dvar, const char* dvarName, float r, float g, float b,
                                     float a, uint16_t flags, const char* description)
{
    return {dvar, dvarName, DVAR_TYPE_COLOR, flags, {.vector = {r, g, b, a}}, {}, description};
}

// Registers the rows in their order (the order shows in listings and in the hash chains), each exactly as
// its Dvar_Register call would, and stores each record in the row's global.
void Dvar_RegisterTable(std::span<const DvarTableRow> rows);

// ---- lookup and reading ----------------------------------------------------------------------------

const dvar_s* Dvar_FindVar(const char* dvarName);
// A lookup by a fixed name whose answer is kept until the registry gains a record or is emptied, for a
// setting read again and again (the same answer as Dvar_FindVar, without the hash and compare).
struct DvarKeptLookup
{
    const char* name;
    std::atomic<uint64_t> kept{0}; // registry generation << 32 | record index + 1 (0: none)
};
const dvar_s* Dvar_FindVarKept(DvarKeptLookup* lookup);
dvar_s* Dvar_FindMalleableVar(const char* dvarName);
bool Dvar_GetBool(const char* dvarName);
int Dvar_GetInt(const char* dvarName);
// What the two above read from a dvar already found (null reads as false or zero).
bool Dvar_BoolValue(const dvar_s* dvar);
int Dvar_IntValue(const dvar_s* dvar);
float Dvar_GetFloat(const char* dvarName);
const char* Dvar_GetString(const char* dvarName);
const char* Dvar_GetVariantString(const char* dvarName);
void Dvar_GetUnpackedColor(const dvar_s* dvar, float* expandedColor);
void Dvar_GetUnpackedColorByName(const char* dvarName, float* expandedColor);
const char* Dvar_DisplayableValue(const dvar_s* dvar);
const char* Dvar_DisplayableResetValue(const dvar_s* dvar);
const char* Dvar_DisplayableLatchedValue(const dvar_s* dvar);
const char* Dvar_EnumToString(const dvar_s* dvar);
const char* Dvar_IndexStringToEnumString(const dvar_s* dvar, const char* indexString);
bool Dvar_HasLatchedValue(const dvar_s* dvar);
bool Dvar_AnyLatchedValues();
bool Dvar_IsValidName(const char* dvarName);

// ---- setting ---------------------------------------------------------------------------------------

void Dvar_SetBoolFromSource(const dvar_s* dvar, bool value, DvarSetSource source);
void Dvar_SetIntFromSource(const dvar_s* dvar, int value, DvarSetSource source);
void Dvar_SetFloatFromSource(const dvar_s* dvar, float value, DvarSetSource source);
void Dvar_SetVec3FromSource(const dvar_s* dvar, float x, float y, float z, DvarSetSource source);
void Dvar_SetStringFromSource(const dvar_s* dvar, const char* string, DvarSetSource source);
void Dvar_SetColorFromSource(const dvar_s* dvar, float r, float g, float b, float a, DvarSetSource source);
void Dvar_SetFromStringFromSource(const dvar_s* dvar, const char* string, DvarSetSource source);
void Dvar_SetBool(const dvar_s* dvar, bool value);
void Dvar_SetInt(const dvar_s* dvar, int value);
void Dvar_SetFloat(const dvar_s* dvar, float value);
void Dvar_SetVec3(const dvar_s* dvar, float x, float y, float z);
void Dvar_SetString(const dvar_s* dvar, const char* value);
void Dvar_SetColor(const dvar_s* dvar, float r, float g, float b, float a);
void Dvar_SetFromString(const dvar_s* dvar, const char* string);
void Dvar_SetVariant(dvar_s* dvar, DvarValue value, DvarSetSource source);

void Dvar_SetBoolByName(const char* dvarName, bool value);
void Dvar_SetIntByName(const char* dvarName, int value);
void Dvar_SetFloatByName(const char* dvarName, float value);
void Dvar_SetStringByName(const char* dvarName, const char* value);
const dvar_s* Dvar_SetFromStringByNameFromSource(const char* dvarName, const char* string,
                                                 DvarSetSource source, uint16_t flags);
void Dvar_SetFromStringByName(const char* dvarName, const char* string);
// A console set: the dvar set (or registered as external text); returns its record.
const dvar_s* Dvar_SetCommand(const char* dvarName, const char* string);

void Dvar_Reset(const dvar_s* dvar, DvarSetSource setSource);
void Dvar_ResetDvars(uint16_t filter, DvarSetSource setSource);
void Dvar_SetCheatState();
void Dvar_ResetScriptInfo();
void Dvar_MakeLatchedValueCurrent(const dvar_s* dvar);
void Dvar_ChangeResetValue(const dvar_s* dvar, DvarValue value);
void Dvar_AddFlags(const dvar_s* dvar, int flags);
void Dvar_ClearModified(const dvar_s* dvar);
void Dvar_SetModified(const dvar_s* dvar);
void Dvar_Sort();
void Dvar_ForEach(void (*callback)(const dvar_s*, void*), void* userData);
void Dvar_ForEachName(void (*callback)(const char*));

// ---- text conversions and domains ------------------------------------------------------------------

const char* Dvar_ValueToString(const dvar_s* dvar, DvarValue value);
DvarValue Dvar_StringToValue(uint8_t type, DvarLimits domain, const char* string);
bool Dvar_StringToBool(const char* string);
int Dvar_StringToInt(const char* string);
float Dvar_StringToFloat(const char* string);
void Dvar_StringToVec2(const char* string, float* vector);
void Dvar_StringToVec3(const char* string, float* vector);
void Dvar_StringToVec4(const char* string, float* vector);
int Dvar_StringToEnum(const DvarLimits* domain, const char* string);
void Dvar_StringToColor(const char* string, unsigned char* color);
bool Dvar_ValueInDomain(uint8_t type, DvarValue value, DvarLimits domain);
DvarValue Dvar_ClampValueToDomain(uint8_t type, DvarValue value, DvarValue resetValue, DvarLimits domain);
const char* Dvar_DomainToString(uint8_t type, DvarLimits domain, char* outBuffer, int outBufferLen);
const char* Dvar_DomainToString_GetLines(uint8_t type, DvarLimits domain, char* outBuffer, int outBufferLen,
                                         int* outLineCount);
void Dvar_PrintDomain(uint8_t type, DvarLimits domain);
bool Dvar_ValuesEqual(uint8_t type, DvarValue val0, DvarValue val1);

// ---- console commands and config text --------------------------------------------------------------

void Dvar_AddCommands();
// The command executor's fall-back: true when argv(0) names a dvar (the line is then consumed).
bool Dvar_Command();
void Dvar_GetCombinedString(char* combined, int first);
void Com_DvarDump(int channel, const char* match);

// Which dvars a config text holds and which of their values it writes.
enum DvarConfigText
{
    DVAR_CONFIG_PROFILE = 0,          // "setw" lines of the latched values (Dvar_WriteWiiVariables)
    DVAR_CONFIG_COMMON = 1,           // "setwc" lines of the latched values (Dvar_WriteWiiCommonVariables)
    DVAR_CONFIG_PROFILE_DEFAULTS = 2, // "setw" lines of the reset values (Dvar_WriteWiiDefaults)
    DVAR_CONFIG_COMMON_DEFAULTS = 3,  // "setwc" lines of the reset values (Dvar_WriteWiiCommonDefaults)
};
// Hands every line of one config text, in name order, to `emit`; the file writers pass each line on to
// the file. No read-only or write-protected dvar has a line.
void Dvar_ForEachConfigLine(DvarConfigText which, void (*emit)(const char* line, void* userData),
                            void* userData);
// The config texts written to an open file; the caller writes the header and chooses the file.
void Dvar_WriteWiiVariables(fileHandle_t file);
void Dvar_WriteWiiCommonVariables(fileHandle_t file);
void Dvar_WriteWiiDefaults(fileHandle_t file);
void Dvar_WriteWiiCommonDefaults(fileHandle_t file);

// ---- info strings and dvar text files --------------------------------------------------------------

// The info string of every dvar whose flags share a bit with the mask, in name order; valid until the
// next call. The local client number is not used.
const char* Dvar_InfoString(int localClientNum, int bit);
const char* Dvar_InfoString_Big(int bit);
constexpr int DVAR_TEXT_FILE_MAX_NAMES = 16384;
// Resets every named dvar, then sets those the text names ("name value" lines); false, after listing
// them, when a required name was not given. A name is required only where isOptional is given and
// false for it.
bool Com_LoadDvarsFromBufferOptional(const char** dvarNames, const bool* isOptional, int numDvars,
                                     const char* buffer, const char* filename);

// ---- the save-game dvar block ----------------------------------------------------------------------

// The byte stream a block is written to or read from (a save's memory file).
struct DvarBlockStream
{
    void* context;
    void (*write)(void* context, int size, const void* data);
    // Fills `out` with the next `size` bytes; false when the stream has none left.
    bool (*read)(void* context, int size, void* out);
};

void Dvar_SaveDvarsToStream(const DvarBlockStream* stream, unsigned int mask);
void Dvar_LoadDvarsFromStream(const DvarBlockStream* stream);

struct MemoryFile;
// The block in a save's memory file: every dvar whose flags share a bit with the mask, then the end marker.
void Dvar_SaveDvars(MemoryFile* memFile, unsigned int mask);
void Dvar_LoadDvars(MemoryFile* memFile);
