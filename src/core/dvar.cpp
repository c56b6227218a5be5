// Console variable registry: the pool, the name hash, registration, setting, latching, domains and the
// text form of every type.
//
// The three string slots of a dvar (current, latched, reset) share one copy whenever their texts are
// equal; a copy is released only when no other slot of the same dvar points to it.
#include "core/dvar.h"

#include "core/com_print.h"
#include "core/hunk.h"
#include "core/pmem.h"
#include "core/q_shared.h"
#include "host/os/os.h"
#include "script/scr_memorytree.h"
#include "script/scr_stringlist.h"

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Keeps named, typed console variables in one fixed array of records and finds them through a hash
// that ignores case. Registration goes through Dvar_RegisterVariant, which makes a new record or
// merges the request into an existing one. Sets turn their input into a DvarValue and end in
// Dvar_SetVariant, which checks the domain and the guarding flags before it stores. Records are
// appended and stay in place until Dvar_Shutdown empties the registry, so pointers to them hold in
// between. Dvar_StaticInit must provide the array before the first registration, and a
// reader/writer lock guards changes to the hash chains and the sorted list.
static dvar_s* dvarPool;
// Records 0 to dvarCount - 1 are in use. The count is also the slot that the next registration
// takes, in the pool and in sortedDvars alike.
static int dvarCount;
static dvar_s* sortedDvars[DVAR_COUNT_MAX];
// How many leading entries of sortedDvars are in name order; the rest were registered since.
static int sortedDvarCount;
// Each bucket heads a chain linked through hashNext, newest record first.
static dvar_s* dvarHashTable[DVAR_HASH_SIZE];
// The variable a registration table handed each record to, so that emptying the registry can clear it: a
// module's record pointer must not keep naming a slot that the next registration reuses for another dvar.
static const dvar_s** dvarHolders[DVAR_COUNT_MAX];
// Reported by Dvar_IsSystemActive; registration and sets here do not test it.
static bool isDvarSystemActive;
// While this is true, Dvar_SetCommand marks the dvars it sets with DVAR_AUTOEXEC and makes the new
// value their reset value as well.
static bool isLoadingAutoExecGlobalFlag;
// Changes whenever the registry gains a record or is emptied: a name's record (or its absence) holds
// between two changes.
static std::atomic<uint32_t> dvarGeneration{1};

FastCriticalSection g_dvarCritSect;
// Null before Dvar_Activate and again after Dvar_Shutdown, so it has to be tested before use.
const dvar_s* dvar_cheats;
// The flags of changed dvars, joined together. The code here adds bits and clears them only in
// Dvar_Shutdown, so a reader that wants to notice the next change has to clear the bits it has
// handled.
int dvar_modifiedFlags;

constexpr int DVAR_STRING_MAX = 1023; // longest text a set keeps

// The records live for the whole run: taken once, before any code registers a dvar.
void Dvar_StaticInit()
{
    // A second call keeps the first pool, so record pointers already handed out stay good.
    if (!dvarPool)
        dvarPool = static_cast<dvar_s*>(PMem_AllocNamed(DVAR_COUNT_MAX * sizeof(dvar_s), 32, PHYS_MEM1,
                                                        PHYS_ALLOC_HIGH, "dvarPool", TRACK_MISC));
}

// ---- the reader/writer lock ------------------------------------------------------------------------

static void Sys_WaitForLock()
{
    // Waiting threads sleep about 50 microseconds between tries, which leaves the processor to the
    // thread that holds the lock.
    OSSleepTicks(OSMicrosecondsToTicks(50));
}

// The reader counts itself before it looks for a writer, so a writer that comes later sees the
// count and backs off. The thread that holds the write lock passes straight through, which lets
// code under that lock look dvars up.
void Sys_LockRead(FastCriticalSection* critSect)
{
    critSect->readCount.fetch_add(1);
    while (critSect->writeCount.load() && critSect->writer.load() != std::this_thread::get_id())
        Sys_WaitForLock();
}

// Has to run once for each Sys_LockRead: a count left above zero keeps writers waiting for good.
void Sys_UnlockRead(FastCriticalSection* critSect)
{
    critSect->readCount.fetch_sub(1);
}

// Succeeds when no reader is counted and this thread raised writeCount from 0 to 1. The lock is
// not recursive: a thread that already holds it, for reading or for writing, would wait here for
// itself. Nothing called under either lock may therefore register a new dvar or sort the list.
void Sys_LockWrite(FastCriticalSection* critSect)
{
    for (;;)
    {
        if (!critSect->readCount.load())
        {
            // The readers are tested again once the writer count is up, because one may have
            // arrived between the first test and the increment. In that case, or when another
            // writer was first, the claim is taken back and tried again after a sleep.
            if (critSect->writeCount.fetch_add(1) + 1 == 1 && !critSect->readCount.load())
            {
                critSect->writer.store(std::this_thread::get_id());
                return;
            }
            critSect->writeCount.fetch_sub(1);
        }
        Sys_WaitForLock();
    }
}

void Sys_UnlockWrite(FastCriticalSection* critSect)
{
    // The owner is cleared before the count drops. The other way round, a new writer could take
    // the lock and store its id, and this store would then wipe that id out, leaving the new
    // writer stuck in its own Sys_LockRead.
    critSect->writer.store(std::thread::id());
    critSect->writeCount.fetch_sub(1);
}

namespace
{
// The registry's write lock for a scope: an error that unwinds through it gives it back.
struct DvarWriteLock
{
    DvarWriteLock() { Sys_LockWrite(&g_dvarCritSect); }
    ~DvarWriteLock() { Sys_UnlockWrite(&g_dvarCritSect); }
    // A copy would give the lock back a second time, so copying is ruled out.
    DvarWriteLock(const DvarWriteLock&) = delete;
    DvarWriteLock& operator=(const DvarWriteLock&) = delete;
};
} // namespace

// ---- shared string copies --------------------------------------------------------------------------
// Dvar texts are canonical strings of the server script instance, one reference per copy.

static const char* Dvar_CopyStringInternal(const char* text)
{
    // Strings may be registered before start-up has set up the string table (early start-up, tests).
    if (!gScrMemTreePub[SCRIPTINSTANCE_SERVER].mt_buffer)
        SL_Init(SCRIPTINSTANCE_SERVER);
    return CopyStringInternal(text, SCRIPTINSTANCE_SERVER);
}

static void Dvar_FreeStringInternal(const char* text)
{
    FreeStringInternal(text, SCRIPTINSTANCE_SERVER);
}

static void Dvar_CopyString(const char* string, const char** slot)
{
    *slot = Dvar_CopyStringInternal(string);
}

// Stores the pointer without taking a reference, so the text must be a copy that another slot of
// the same dvar already holds.
static void Dvar_WeakCopyString(const char* string, const char** slot)
{
    *slot = string;
}

// Used for records with DVAR_EXTERNAL, whose name may sit in a caller's temporary buffer; other
// records point at the caller's text. The flag thus also tells whether Dvar_FreeNameString may be
// called on a name.
static const char* Dvar_AllocNameString(const char* name)
{
    return Dvar_CopyStringInternal(name);
}

static void Dvar_FreeNameString(const char* name)
{
    Dvar_FreeStringInternal(name);
}

static bool Dvar_SharesText(const char* other, const char* string)
{
    // An empty slot shares nothing. The pointers are compared first, which spares the strcmp when
    // the text handed in is that very copy.
    return other && (other == string || !strcmp(other, string));
}

// Fills a slot so that equal texts keep sharing one copy: it borrows the pointer of another slot
// with the same text and takes a new copy only when neither matches. The slot's old text is not
// released here. Callers settle that beforehand, while the old pointers can still be compared.
static void Dvar_AssignStringValue(const char** slot, const char* string, const char* other0,
                                   const char* other1)
{
    if (Dvar_SharesText(other0, string))
        Dvar_WeakCopyString(other0, slot);
    else if (Dvar_SharesText(other1, string))
        Dvar_WeakCopyString(other1, slot);
    else
        Dvar_CopyString(string, slot);
}

// This function and the two after it compare with the two slots they do not write. The written
// slot is left out because its old copy may be released right after the call.
static void Dvar_AssignCurrentStringValue(dvar_s* dvar, DvarValue* dest, const char* string)
{
    Dvar_AssignStringValue(&dest->string, string, dvar->latched.string, dvar->reset.string);
}

static void Dvar_AssignLatchedStringValue(dvar_s* dvar, DvarValue* dest, const char* string)
{
    Dvar_AssignStringValue(&dest->string, string, dvar->current.string, dvar->reset.string);
}

static void Dvar_AssignResetStringValue(dvar_s* dvar, DvarValue* dest, const char* string)
{
    Dvar_AssignStringValue(&dest->string, string, dvar->current.string, dvar->latched.string);
}

// A slot owns its copy alone when neither other slot has the same pointer, and only then may the
// copy be released. This has to be asked before the slot is overwritten, as the answer depends on
// the old pointer.
static bool Dvar_ShouldFreeCurrentString(const dvar_s* dvar)
{
    return dvar->current.string && dvar->current.string != dvar->latched.string &&
           dvar->current.string != dvar->reset.string;
}

static bool Dvar_ShouldFreeLatchedString(const dvar_s* dvar)
{
    return dvar->latched.string && dvar->latched.string != dvar->current.string &&
           dvar->latched.string != dvar->reset.string;
}

static bool Dvar_ShouldFreeResetString(const dvar_s* dvar)
{
    return dvar->reset.string && dvar->reset.string != dvar->current.string &&
           dvar->reset.string != dvar->latched.string;
}

// Releases every string slot of a string dvar, each shared copy once.
static void Dvar_FreeAllStrings(dvar_s* dvar)
{
    // Example: current holds "x", while latched and reset share one copy of "y". Current is
    // released here; latched and reset each find the other and are left for the single release at
    // the end.
    if (Dvar_ShouldFreeCurrentString(dvar))
    {
        Dvar_FreeStringInternal(dvar->current.string);
        // Without this null, the choice of the shared copy below would pick the string just
        // released and release it twice.
        dvar->current.string = nullptr;
    }
    if (Dvar_ShouldFreeLatchedString(dvar))
    {
        Dvar_FreeStringInternal(dvar->latched.string);
        dvar->latched.string = nullptr;
    }
    if (Dvar_ShouldFreeResetString(dvar))
    {
        Dvar_FreeStringInternal(dvar->reset.string);
        dvar->reset.string = nullptr;
    }
    // What is left is one copy shared by two or three slots.
    const char* shared = dvar->current.string   ? dvar->current.string
                         : dvar->latched.string ? dvar->latched.string
                                                : dvar->reset.string;
    if (shared)
        Dvar_FreeStringInternal(shared);
    dvar->current.string = nullptr;
    dvar->latched.string = nullptr;
    dvar->reset.string = nullptr;
}

// ---- hash and lookup -------------------------------------------------------------------------------

static int generateHashValue(const char* fname)
{
    if (!fname)
        Com_Error(ERR_DROP, PLAIN_TEXT "null name in generateHashValue");
    // Adds up each folded character times its position plus 119, so the order of characters
    // counts: "12" gives 49 * 119 + 50 * 120 = 11831, "21" gives 50 * 119 + 49 * 120 = 11830. The
    // mask keeps the low bits, which needs DVAR_HASH_SIZE to be a power of two. Spellings that
    // differ in case alone reach the same bucket, as the lookup requires.
    unsigned int hash = 0;
    for (int i = 0; fname[i]; ++i)
        hash += static_cast<unsigned int>(I_FoldAscii(static_cast<unsigned char>(fname[i])) * (i + 119));
    return static_cast<int>(hash & (DVAR_HASH_SIZE - 1));
}

dvar_s* Dvar_FindMalleableVar(const char* dvarName)
{
    // The hash comes before the lock and before the first letter is read: it raises the error for
    // a null name, and an error at this point leaves no reader counted.
    int hash = generateHashValue(dvarName);
    int first = I_FoldAscii(static_cast<unsigned char>(dvarName[0]));
    Sys_LockRead(&g_dvarCritSect);
    for (dvar_s* dvar = dvarHashTable[hash]; dvar; dvar = dvar->hashNext)
    {
        // Most other names in the chain differ in their first letter already: that test is far cheaper
        // than the whole compare.
        if (I_FoldAscii(static_cast<unsigned char>(dvar->name[0])) == first &&
            !I_stricmp(dvarName, dvar->name))
        {
            Sys_UnlockRead(&g_dvarCritSect);
            return dvar;
        }
    }
    Sys_UnlockRead(&g_dvarCritSect);
    return nullptr;
}

const dvar_s* Dvar_FindVar(const char* dvarName)
{
    return Dvar_FindMalleableVar(dvarName);
}

// Remembers a lookup in one 64-bit word: the registry generation in the high half, and in the low
// half the slot number plus one, or 0 for a name that was not found. Generation 3 with the record
// in slot 5 is kept as 3 << 32 | 6. A new record or a shutdown changes the generation, and the
// next call then searches again.
const dvar_s* Dvar_FindVarKept(DvarKeptLookup* lookup)
{
    // The generation is read before the lookup, so an answer is never kept for a later registry than
    // the one it was found in.
    uint64_t generation = dvarGeneration.load(std::memory_order_acquire);
    // Relaxed order is enough because both halves travel in one atomic word, so a reader never
    // sees the generation of one answer with the slot of another.
    uint64_t kept = lookup->kept.load(std::memory_order_relaxed);
    // A word of 0 means that nothing is kept yet. It cannot be mistaken for a kept miss, because
    // the generation starts at 1 and fills the high half.
    if (kept && kept >> 32 == generation)
    {
        uint32_t slot = uint32_t(kept);
        return slot ? &dvarPool[slot - 1] : nullptr;
    }
    const dvar_s* dvar = Dvar_FindMalleableVar(lookup->name);
    uint32_t slot = dvar ? uint32_t(dvar - dvarPool) + 1 : 0;
    lookup->kept.store(generation << 32 | slot, std::memory_order_relaxed);
    return dvar;
}

int Dvar_GetCount()
{
    return dvarCount;
}

const dvar_s* Dvar_HashBucket(int bucket)
{
    // The mask brings any number into the table. The caller follows hashNext by itself, and no
    // lock is held for that walk.
    return dvarHashTable[bucket & (DVAR_HASH_SIZE - 1)];
}

bool Dvar_IsSystemActive()
{
    return isDvarSystemActive;
}

void Dvar_SetInAutoExec(bool inAutoExec)
{
    isLoadingAutoExecGlobalFlag = inAutoExec;
}

bool Dvar_IsValidName(const char* dvarName)
{
    // Letters, digits and '_': a set names its variable on every line, and a library search of the run is
    // far cheaper than a test of each character.
    if (!dvarName)
        return false;
    return !dvarName[strspn(dvarName, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_")];
}

static bool Dvar_CheatsOff()
{
    // A missing cheat dvar counts as cheats allowed, so dvars registered before Dvar_Activate are
    // not forced to their reset values.
    return dvar_cheats && !dvar_cheats->current.enabled;
}

// ---- text conversions ------------------------------------------------------------------------------

static int Dvar_VectorComponents(uint8_t type)
{
    // Types that are not vectors give 0, so a loop over the components does nothing for them.
    switch (type)
    {
    case DVAR_TYPE_FLOAT_2:
        return 2;
    case DVAR_TYPE_FLOAT_3:
        return 3;
    case DVAR_TYPE_FLOAT_4:
        return 4;
    default:
        return 0;
    }
}

template <typename T> static T Dvar_Clamp(T v, T min, T max)
{
    return v < min ? min : v > max ? max : v;
}

static float Dvar_ClampUnit(float c)
{
    if (!(c > 0.0f))
        return 0.0f; // also a NaN
    return c > 1.0f ? 1.0f : c;
}

static const char* Dvar_EnumName(const DvarLimits& domain, int index)
{
    // An index outside the list reads as empty text instead of past the array, so a value that
    // failed to parse can still be printed.
    if (index < 0 || index >= domain.enumeration.stringCount)
        return "";
    return domain.enumeration.strings[index];
}

// The type and the enum names come from the dvar, the value from the caller. Current, latched,
// reset and even refused values can therefore all be shown through here. "%g" keeps six
// significant digits: 0.1234567 comes out as 0.123457, and a value that passes through text loses
// the rest.
const char* Dvar_ValueToString(const dvar_s* dvar, DvarValue value)
{
    switch (dvar->type)
    {
    case DVAR_TYPE_BOOL:
        return value.enabled ? "1" : "0";
    case DVAR_TYPE_FLOAT:
        return va("%g", value.value);
    case DVAR_TYPE_FLOAT_2:
        return va("%g %g", value.vector[0], value.vector[1]);
    case DVAR_TYPE_FLOAT_3:
        return va("%g %g %g", value.vector[0], value.vector[1], value.vector[2]);
    case DVAR_TYPE_FLOAT_4:
        return va("%g %g %g %g", value.vector[0], value.vector[1], value.vector[2], value.vector[3]);
    case DVAR_TYPE_COLOR:
        // The factor is about 1/255 and brings the bytes back to the range 0 to 1: 128 prints as
        // 0.501961.
        return va("%g %g %g %g", value.color[0] * 0.003921569f, value.color[1] * 0.003921569f,
                  value.color[2] * 0.003921569f, value.color[3] * 0.003921569f);
    case DVAR_TYPE_INT:
        return va("%i", value.integer);
    case DVAR_TYPE_ENUM:
        return Dvar_EnumName(dvar->domain, value.integer);
    case DVAR_TYPE_STRING:
        // The text itself: a string may be longer than a formatting buffer.
        return value.string ? value.string : "";
    default:
        return "";
    }
}

bool Dvar_StringToBool(const char* string)
{
    // atoi reads a leading whole number, so "1" and "25" are true, while "0", "0.5" and a word
    // such as "true" give 0 and are false.
    return atoi(string) != 0;
}

int Dvar_StringToInt(const char* string)
{
    return atoi(string);
}

float Dvar_StringToFloat(const char* string)
{
    return static_cast<float>(atof(string));
}

void Dvar_StringToVec2(const char* string, float* vector)
{
    // Cleared first because sscanf leaves the components it cannot read untouched: "3" gives (3,
    // 0). The other vector and colour parsers rely on the same step.
    vector[0] = vector[1] = 0.0f;
    sscanf(string, "%g %g", &vector[0], &vector[1]);
}

void Dvar_StringToVec3(const char* string, float* vector)
{
    vector[0] = vector[1] = vector[2] = 0.0f;
    // Both the written form "( 1, 2, 3 )" and the plain "1 2 3" are accepted; the first character
    // decides which pattern is used.
    if (*string == '(')
        sscanf(string, "( %g, %g, %g )", &vector[0], &vector[1], &vector[2]);
    else
        sscanf(string, "%g %g %g", &vector[0], &vector[1], &vector[2]);
}

void Dvar_StringToVec4(const char* string, float* vector)
{
    vector[0] = vector[1] = vector[2] = vector[3] = 0.0f;
    sscanf(string, "%g %g %g %g", &vector[0], &vector[1], &vector[2], &vector[3]);
}

static bool Dvar_IsAllDigits(const char* string)
{
    // Empty text has no character that could fail, so it counts as all digits, and
    // Dvar_DigitsToIndex gives 0 for it.
    for (const char* c = string; *c; ++c)
    {
        if (*c < '0' || *c > '9')
            return false;
    }
    return true;
}

// The decimal value of an all-digit text, held at INT_MAX when it is larger.
static int Dvar_DigitsToIndex(const char* string)
{
    long long n = 0;
    for (const char* c = string; *c; ++c)
    {
        n = n * 10 + (*c - '0');
        // Tested after each digit, so n stops growing just past INT_MAX and cannot overflow,
        // however long the text is.
        if (n > INT_MAX)
            return INT_MAX;
    }
    return static_cast<int>(n);
}

// Tries three readings in turn: a whole name, a decimal index, then the beginning of a name. The
// last is reached only by digits that are too large for an index: with the names "640x480" and
// "1280x720", the text "1280" is no index into two entries and matches the second by its
// beginning. Text that is neither a whole name nor all digits gives DVAR_INVALID_ENUM_INDEX.
int Dvar_StringToEnum(const DvarLimits* domain, const char* string)
{
    int count = domain->enumeration.stringCount;
    for (int i = 0; i < count; ++i)
    {
        if (!I_stricmp(string, domain->enumeration.strings[i]))
            return i;
    }
    if (!Dvar_IsAllDigits(string))
        return DVAR_INVALID_ENUM_INDEX;
    int index = Dvar_DigitsToIndex(string);
    if (index >= 0 && index < count)
        return index;
    size_t len = strlen(string);
    for (int i = 0; i < count; ++i)
    {
        if (!I_strnicmp(string, domain->enumeration.strings[i], static_cast<int>(len)))
            return i;
    }
    return DVAR_INVALID_ENUM_INDEX;
}

static unsigned char Dvar_ColorByte(float c, float bias)
{
    // Rounds to the nearest byte: 0.5 with no bias gives floor(127.5 + 0.5) = 128. A bias lifts
    // values that fall just short of a half step; registration passes 0.001, parsing and setting
    // pass 0.
    return static_cast<unsigned char>(floorf(255.0f * Dvar_ClampUnit(c) + bias + 0.5f));
}

void Dvar_StringToColor(const char* string, unsigned char* color)
{
    float rgba[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    sscanf(string, "%g %g %g %g", &rgba[0], &rgba[1], &rgba[2], &rgba[3]);
    for (int i = 0; i < 4; ++i)
        color[i] = Dvar_ColorByte(rgba[i], 0.0f);
}

// Parses without checking limits; the domain serves only to look up enum names. A string result is
// the caller's own pointer, so the text has to stay alive until the value has been stored or
// dropped.
DvarValue Dvar_StringToValue(uint8_t type, DvarLimits domain, const char* string)
{
    DvarValue value{};
    switch (type)
    {
    case DVAR_TYPE_BOOL:
        value.enabled = Dvar_StringToBool(string);
        break;
    case DVAR_TYPE_FLOAT:
        value.value = Dvar_StringToFloat(string);
        break;
    case DVAR_TYPE_FLOAT_2:
        Dvar_StringToVec2(string, value.vector);
        break;
    case DVAR_TYPE_FLOAT_3:
        Dvar_StringToVec3(string, value.vector);
        break;
    case DVAR_TYPE_FLOAT_4:
        Dvar_StringToVec4(string, value.vector);
        break;
    case DVAR_TYPE_INT:
        value.integer = Dvar_StringToInt(string);
        break;
    case DVAR_TYPE_ENUM:
        value.integer = Dvar_StringToEnum(&domain, string);
        break;
    case DVAR_TYPE_STRING:
        value.string = string;
        break;
    case DVAR_TYPE_COLOR:
        Dvar_StringToColor(string, value.color);
        break;
    default:
        value.integer = 0;
        break;
    }
    return value;
}

// ---- domains ---------------------------------------------------------------------------------------

bool Dvar_ValueInDomain(uint8_t type, DvarValue value, DvarLimits domain)
{
    switch (type)
    {
    case DVAR_TYPE_BOOL:
    case DVAR_TYPE_STRING:
    case DVAR_TYPE_COLOR:
        return true;
    case DVAR_TYPE_FLOAT:
        // Both comparisons are false for a NaN, so it is refused even by a domain without limits.
        return value.value >= domain.value.min && value.value <= domain.value.max;
    case DVAR_TYPE_FLOAT_2:
    case DVAR_TYPE_FLOAT_3:
    case DVAR_TYPE_FLOAT_4:
        for (int i = 0; i < Dvar_VectorComponents(type); ++i)
        {
            // Written as a negated range test so that a NaN component is refused too.
            if (!(value.vector[i] >= domain.vector.min && value.vector[i] <= domain.vector.max))
                return false;
        }
        return true;
    case DVAR_TYPE_INT:
        return value.integer >= domain.integer.min && value.integer <= domain.integer.max;
    case DVAR_TYPE_ENUM:
        // Index 0 passes even with an empty list, where no index could meet the second condition.
        return !value.integer || (value.integer >= 0 && value.integer < domain.enumeration.stringCount);
    default:
        return false;
    }
}

// Pulls a value into the domain, where Dvar_SetVariant would refuse it. Numbers go to the nearer
// limit: 250 in a domain from 0 to 100 becomes 100. An enum index has no useful neighbour, so one
// outside the list takes the reset value instead.
DvarValue Dvar_ClampValueToDomain(uint8_t type, DvarValue value, DvarValue resetValue, DvarLimits domain)
{
    switch (type)
    {
    case DVAR_TYPE_BOOL:
        value.enabled = value.enabled ? 1 : 0;
        break;
    case DVAR_TYPE_FLOAT:
        value.value = Dvar_Clamp(value.value, domain.value.min, domain.value.max);
        break;
    case DVAR_TYPE_FLOAT_2:
    case DVAR_TYPE_FLOAT_3:
    case DVAR_TYPE_FLOAT_4:
        for (int i = 0; i < Dvar_VectorComponents(type); ++i)
            value.vector[i] = Dvar_Clamp(value.vector[i], domain.vector.min, domain.vector.max);
        break;
    case DVAR_TYPE_INT:
        value.integer = Dvar_Clamp(value.integer, domain.integer.min, domain.integer.max);
        break;
    case DVAR_TYPE_ENUM:
        if (value.integer < 0 || value.integer >= domain.enumeration.stringCount)
            value.integer = resetValue.integer;
        break;
    default:
        break;
    }
    return value;
}

bool Dvar_ValuesEqual(uint8_t type, DvarValue val0, DvarValue val1)
{
    switch (type)
    {
    case DVAR_TYPE_BOOL:
        return val0.enabled == val1.enabled;
    case DVAR_TYPE_FLOAT:
        return val0.value == val1.value;
    case DVAR_TYPE_FLOAT_2:
    case DVAR_TYPE_FLOAT_3:
    case DVAR_TYPE_FLOAT_4:
        for (int i = 0; i < Dvar_VectorComponents(type); ++i)
        {
            if (val0.vector[i] != val1.vector[i])
                return false;
        }
        return true;
    case DVAR_TYPE_INT:
    case DVAR_TYPE_ENUM:
    case DVAR_TYPE_COLOR:
        // Compares the union as one number, which covers an integer, an enum index and the four
        // bytes of a colour alike.
        return val0.unsignedInt == val1.unsignedInt;
    case DVAR_TYPE_STRING:
        // Texts are compared by content, and a null equals only another null.
        return val0.string && val1.string ? !strcmp(val0.string, val1.string) : val0.string == val1.string;
    default:
        return false;
    }
}

// Writes into the caller's buffer and returns that same buffer. outLineCount may be null; it
// counts the enum names that were listed, not the heading, and stays 0 for other types.
static const char* Dvar_DomainToString_Internal(uint8_t type, DvarLimits domain, char* outBuffer,
                                                int outBufferLen, int* outLineCount)
{
    if (outLineCount)
        *outLineCount = 0;
    if (outBufferLen <= 0)
        return outBuffer;
    outBuffer[0] = 0;
    switch (type)
    {
    case DVAR_TYPE_BOOL:
        Com_sprintf(outBuffer, outBufferLen, "Domain is 0 or 1");
        break;
    case DVAR_TYPE_FLOAT:
        // -FLT_MAX and FLT_MAX stand for a missing limit, which picks the wording: -FLT_MAX to 10
        // reads "Domain is any number 10 or smaller". Vectors follow the same scheme, and integers
        // use INT_MIN and INT_MAX.
        if (domain.value.min == -FLT_MAX)
        {
            if (domain.value.max == FLT_MAX)
                Com_sprintf(outBuffer, outBufferLen, "Domain is any number");
            else
                Com_sprintf(outBuffer, outBufferLen, "Domain is any number %g or smaller", domain.value.max);
        }
        else if (domain.value.max == FLT_MAX)
            Com_sprintf(outBuffer, outBufferLen, "Domain is any number %g or bigger", domain.value.min);
        else
            Com_sprintf(outBuffer, outBufferLen, "Domain is any number from %g to %g", domain.value.min,
                        domain.value.max);
        break;
    case DVAR_TYPE_FLOAT_2:
    case DVAR_TYPE_FLOAT_3:
    case DVAR_TYPE_FLOAT_4:
    {
        int n = Dvar_VectorComponents(type);
        if (domain.vector.min == -FLT_MAX)
        {
            if (domain.vector.max == FLT_MAX)
                Com_sprintf(outBuffer, outBufferLen, "Domain is any %iD vector", n);
            else
                Com_sprintf(outBuffer, outBufferLen, "Domain is any %iD vector with components %g or smaller",
                            n, domain.vector.max);
        }
        else if (domain.vector.max == FLT_MAX)
            Com_sprintf(outBuffer, outBufferLen, "Domain is any %iD vector with components %g or bigger", n,
                        domain.vector.min);
        else
            Com_sprintf(outBuffer, outBufferLen, "Domain is any %iD vector with components from %g to %g", n,
                        domain.vector.min, domain.vector.max);
        break;
    }
    case DVAR_TYPE_INT:
        if (domain.integer.min == INT_MIN)
        {
            if (domain.integer.max == INT_MAX)
                Com_sprintf(outBuffer, outBufferLen, "Domain is any integer");
            else
                Com_sprintf(outBuffer, outBufferLen, "Domain is any integer %i or smaller",
                            domain.integer.max);
        }
        else if (domain.integer.max == INT_MAX)
            Com_sprintf(outBuffer, outBufferLen, "Domain is any integer %i or bigger", domain.integer.min);
        else
            Com_sprintf(outBuffer, outBufferLen, "Domain is any integer from %i to %i", domain.integer.min,
                        domain.integer.max);
        break;
    case DVAR_TYPE_ENUM:
    {
        Com_sprintf(outBuffer, outBufferLen, "Domain is one of the following:");
        int pos = static_cast<int>(strlen(outBuffer));
        for (int i = 0; i < domain.enumeration.stringCount; ++i)
        {
            const char* name = domain.enumeration.strings[i] ? domain.enumeration.strings[i] : "(null)";
            int room = outBufferLen - pos;
            int written = snprintf(outBuffer + pos, static_cast<size_t>(room), "\n  %2i: %s", i, name);
            // snprintf returns the length the whole line needs, so a result of room or more means
            // the line was cut. The terminator then goes back to where that line began, and the
            // names after it are left out.
            if (written < 0 || written >= room)
            {
                outBuffer[pos] = 0; // only whole lines
                break;
            }
            pos += written;
            if (outLineCount)
                ++*outLineCount;
        }
        break;
    }
    case DVAR_TYPE_STRING:
        Com_sprintf(outBuffer, outBufferLen, "Domain is any text");
        break;
    case DVAR_TYPE_COLOR:
        Com_sprintf(outBuffer, outBufferLen, "Domain is any 4-component color, in RGBA format");
        break;
    default:
        break;
    }
    outBuffer[outBufferLen - 1] = 0;
    return outBuffer;
}

const char* Dvar_DomainToString(uint8_t type, DvarLimits domain, char* outBuffer, int outBufferLen)
{
    return Dvar_DomainToString_Internal(type, domain, outBuffer, outBufferLen, nullptr);
}

const char* Dvar_DomainToString_GetLines(uint8_t type, DvarLimits domain, char* outBuffer, int outBufferLen,
                                         int* outLineCount)
{
    return Dvar_DomainToString_Internal(type, domain, outBuffer, outBufferLen, outLineCount);
}

void Dvar_PrintDomain(uint8_t type, DvarLimits domain)
{
    char domainBuffer[1024];
    Com_Printf(CON_CHANNEL_SYSTEM, "  %s\n",
               Dvar_DomainToString(type, domain, domainBuffer, sizeof(domainBuffer)));
}

// ---- reading ---------------------------------------------------------------------------------------

const char* Dvar_DisplayableValue(const dvar_s* dvar)
{
    return Dvar_ValueToString(dvar, dvar->current);
}

const char* Dvar_DisplayableResetValue(const dvar_s* dvar)
{
    return Dvar_ValueToString(dvar, dvar->reset);
}

const char* Dvar_DisplayableLatchedValue(const dvar_s* dvar)
{
    return Dvar_ValueToString(dvar, dvar->latched);
}

const char* Dvar_EnumToString(const dvar_s* dvar)
{
    return Dvar_EnumName(dvar->domain, dvar->current.integer);
}

// Turns an index written as text into its name: "2" gives the third entry. Text with other
// characters and an index past the last name give empty text.
const char* Dvar_IndexStringToEnumString(const dvar_s* dvar, const char* indexString)
{
    if (!dvar->domain.enumeration.stringCount || !Dvar_IsAllDigits(indexString))
        return "";
    int index = Dvar_DigitsToIndex(indexString);
    return Dvar_EnumName(dvar->domain, index);
}

// A missing dvar reads as false. Types other than bool go through their shown text, so a float of
// 0.5 reads as false, and an enum is judged by its name and not by its index.
bool Dvar_BoolValue(const dvar_s* dvar)
{
    if (!dvar)
        return false;
    if (dvar->type == DVAR_TYPE_BOOL)
        return dvar->current.enabled;
    return Dvar_StringToBool(Dvar_DisplayableValue(dvar));
}

int Dvar_IntValue(const dvar_s* dvar)
{
    if (!dvar)
        return 0;
    // An enum gives its index here. The remaining types are read from their text, which cuts a
    // float towards zero: 2.9 gives 2.
    if (dvar->type == DVAR_TYPE_INT || dvar->type == DVAR_TYPE_ENUM)
        return dvar->current.integer;
    return Dvar_StringToInt(Dvar_DisplayableValue(dvar));
}

bool Dvar_GetBool(const char* dvarName)
{
    return Dvar_BoolValue(Dvar_FindVar(dvarName));
}

int Dvar_GetInt(const char* dvarName)
{
    return Dvar_IntValue(Dvar_FindVar(dvarName));
}

float Dvar_GetFloat(const char* dvarName)
{
    const dvar_s* dvar = Dvar_FindVar(dvarName);
    if (!dvar)
        return 0.0f;
    if (dvar->type == DVAR_TYPE_FLOAT)
        return dvar->current.value;
    return Dvar_StringToFloat(Dvar_DisplayableValue(dvar));
}

const char* Dvar_GetString(const char* dvarName)
{
    const dvar_s* dvar = Dvar_FindVar(dvarName);
    if (!dvar)
        return "";
    // This is the stored pointer and not a copy. A later set of the same dvar may release the
    // text, so a caller that keeps it longer has to copy it.
    if (dvar->type == DVAR_TYPE_STRING)
        return dvar->current.string;
    if (dvar->type == DVAR_TYPE_ENUM)
        return Dvar_EnumToString(dvar);
    return Dvar_DisplayableValue(dvar);
}

const char* Dvar_GetVariantString(const char* dvarName)
{
    const dvar_s* dvar = Dvar_FindVar(dvarName);
    return dvar ? Dvar_DisplayableValue(dvar) : "";
}

void Dvar_GetUnpackedColor(const dvar_s* dvar, float* expandedColor)
{
    unsigned char color[4];
    // A dvar of another type is parsed from its text, so a string dvar holding "1 0 0 1" serves as
    // opaque red.
    if (dvar->type == DVAR_TYPE_COLOR)
        memcpy(color, dvar->current.color, sizeof(color));
    else
        Dvar_StringToColor(Dvar_DisplayableValue(dvar), color);
    for (int i = 0; i < 4; ++i)
        expandedColor[i] = color[i] * 0.003921569f;
}

void Dvar_GetUnpackedColorByName(const char* dvarName, float* expandedColor)
{
    const dvar_s* dvar = Dvar_FindVar(dvarName);
    if (!dvar)
    {
        // An unregistered name gives opaque white.
        expandedColor[0] = expandedColor[1] = expandedColor[2] = expandedColor[3] = 1.0f;
        return;
    }
    Dvar_GetUnpackedColor(dvar, expandedColor);
}

bool Dvar_HasLatchedValue(const dvar_s* dvar)
{
    // There is no separate flag for a pending value: one is pending whenever latched and current
    // differ.
    return !Dvar_ValuesEqual(dvar->type, dvar->current, dvar->latched);
}

bool Dvar_AnyLatchedValues()
{
    bool any = false;
    Sys_LockRead(&g_dvarCritSect);
    for (int i = 0; i < dvarCount && !any; ++i)
        any = Dvar_HasLatchedValue(&dvarPool[i]);
    Sys_UnlockRead(&g_dvarCritSect);
    return any;
}

// ---- storing values --------------------------------------------------------------------------------

static void Dvar_SetLatchedValue(dvar_s* dvar, DvarValue value)
{
    // Stores a pending value and leaves current and reset alone. The caller has already checked
    // the domain.
    switch (dvar->type)
    {
    case DVAR_TYPE_FLOAT_2:
    case DVAR_TYPE_FLOAT_3:
    case DVAR_TYPE_FLOAT_4:
        for (int i = 0; i < Dvar_VectorComponents(dvar->type); ++i)
            dvar->latched.vector[i] = value.vector[i];
        break;
    case DVAR_TYPE_STRING:
        if (value.string != dvar->latched.string)
        {
            // Whether the old copy belonged to this slot alone can be told only before the slot
            // changes, so the answer and the old pointer are taken first and the release comes
            // last.
            bool shouldFree = Dvar_ShouldFreeLatchedString(dvar);
            const char* old = dvar->latched.string;
            Dvar_AssignLatchedStringValue(dvar, &dvar->latched, value.string);
            // The slot's own copy goes even when the new text is equal: the copy took a reference.
            if (shouldFree)
                Dvar_FreeStringInternal(old);
        }
        break;
    default:
        dvar->latched = value;
        break;
    }
}

// Puts a value into force and drops whatever was pending, so that current and latched agree
// afterwards. The reset value is not touched.
static void Dvar_SetCurrentAndLatched(dvar_s* dvar, DvarValue value)
{
    switch (dvar->type)
    {
    case DVAR_TYPE_FLOAT_2:
    case DVAR_TYPE_FLOAT_3:
    case DVAR_TYPE_FLOAT_4:
        for (int i = 0; i < Dvar_VectorComponents(dvar->type); ++i)
        {
            dvar->current.vector[i] = value.vector[i];
            dvar->latched.vector[i] = value.vector[i];
        }
        break;
    case DVAR_TYPE_STRING:
    {
        // Example: current, latched and reset hold separate copies of "a", "b" and "c", and "d" is
        // set. Current takes a copy of "d" and "a" is released; latched then borrows the pointer
        // to "d" and "b" is released.
        bool shouldFree = Dvar_ShouldFreeCurrentString(dvar);
        const char* old = dvar->current.string;
        Dvar_AssignCurrentStringValue(dvar, &dvar->current, value.string);
        if (shouldFree)
            Dvar_FreeStringInternal(old);

        // Asked only now that current has changed: if current has just borrowed latched's copy,
        // the two share it and it must not be released.
        shouldFree = Dvar_ShouldFreeLatchedString(dvar);
        old = dvar->latched.string;
        Dvar_WeakCopyString(dvar->current.string, &dvar->latched.string);
        if (shouldFree && old != dvar->latched.string)
            Dvar_FreeStringInternal(old);
        break;
    }
    default:
        dvar->current = value;
        dvar->latched = value;
        break;
    }
}

// Replaces the default alone; current and latched keep their values, and the domain is not checked
// here.
static void Dvar_UpdateResetValue(dvar_s* dvar, DvarValue value)
{
    switch (dvar->type)
    {
    case DVAR_TYPE_FLOAT_2:
    case DVAR_TYPE_FLOAT_3:
    case DVAR_TYPE_FLOAT_4:
        for (int i = 0; i < Dvar_VectorComponents(dvar->type); ++i)
            dvar->reset.vector[i] = value.vector[i];
        break;
    case DVAR_TYPE_STRING:
        if (value.string != dvar->reset.string)
        {
            bool shouldFree = Dvar_ShouldFreeResetString(dvar);
            const char* old = dvar->reset.string;
            Dvar_AssignResetStringValue(dvar, &dvar->reset, value.string);
            if (shouldFree)
                Dvar_FreeStringInternal(old);
        }
        break;
    default:
        dvar->reset = value;
        break;
    }
}

// Decides what a set does, in a fixed order: refuse a value outside the domain, apply the guarding
// flags to external and script sets, treat an equal value as no change, and otherwise store it.
// Internal sets pass the guards, which is how code changes read-only, cheat and latched dvars.
void Dvar_SetVariant(dvar_s* dvar, DvarValue value, DvarSetSource source)
{
    if (!dvar || !dvar->name || !*dvar->name)
        return;

    // Every change is logged.
    Com_PrintLogFileOnly("      dvar set %s %s\n", dvar->name, Dvar_ValueToString(dvar, value));

    if (!Dvar_ValueInDomain(dvar->type, value, dvar->domain))
    {
        Com_Printf(CON_CHANNEL_ERROR, "'%s' is not a valid value for dvar '%s'\n",
                   Dvar_ValueToString(dvar, value), dvar->name);
        Dvar_PrintDomain(dvar->type, dvar->domain);
        // A bad enum value sends the dvar to its reset value, while other types keep the current
        // one. The reset value is tested beforehand, so the inner call passes the domain test and
        // the recursion ends after one level.
        if (dvar->type == DVAR_TYPE_ENUM && Dvar_ValueInDomain(dvar->type, dvar->reset, dvar->domain))
            Dvar_SetVariant(dvar, dvar->reset, source);
        return;
    }

    // Most dvars have none of the flags that guard them: one test passes them all.
    constexpr uint16_t GUARDING_FLAGS = DVAR_ROM | DVAR_INIT | DVAR_CHEAT | DVAR_LATCH;
    if ((dvar->flags & GUARDING_FLAGS) && (source == DVAR_SOURCE_EXTERNAL || source == DVAR_SOURCE_SCRIPT))
    {
        // The refusals come before the latch case, so a dvar that is read only or write protected
        // does not get a pending value either.
        if (dvar->flags & DVAR_ROM)
        {
            Com_Printf(CON_CHANNEL_ERROR, "%s is read only.\n", dvar->name);
            return;
        }
        if (dvar->flags & DVAR_INIT)
        {
            Com_Printf(CON_CHANNEL_ERROR, "%s is write protected.\n", dvar->name);
            return;
        }
        // This looks at the external source alone, so a script may set a cheat dvar while cheats
        // are off.
        if (source == DVAR_SOURCE_EXTERNAL && (dvar->flags & DVAR_CHEAT) && Dvar_CheatsOff())
        {
            Com_Printf(CON_CHANNEL_ERROR, "%s is cheat protected.\n", dvar->name);
            return;
        }
        if (dvar->flags & DVAR_LATCH)
        {
            // The current value stays in force until Dvar_MakeLatchedValueCurrent runs. With 1 in
            // force and 2 pending, setting 1 makes the two equal again: the pending change is gone
            // and nothing is announced.
            Dvar_SetLatchedValue(dvar, value);
            if (!Dvar_ValuesEqual(dvar->type, dvar->latched, dvar->current))
                Com_Printf(CON_CHANNEL_SYSTEM, "%s will be changed upon restarting.\n", dvar->name);
            return;
        }
    }

    if (Dvar_ValuesEqual(dvar->type, dvar->current, value))
    {
        // Setting the value already in force still cancels a pending one. The modified marks stay
        // as they are, because nothing in force has changed.
        Dvar_SetLatchedValue(dvar, dvar->current);
        return;
    }
    dvar_modifiedFlags |= dvar->flags;
    Dvar_SetCurrentAndLatched(dvar, value);
    dvar->modified = true;
}

// ---- registration ----------------------------------------------------------------------------------

static dvar_s* Dvar_RegisterNew(const char* dvarName, uint8_t type, uint16_t flags, DvarValue value,
                                DvarLimits domain, const char* description)
{
    // The description, and the name unless DVAR_EXTERNAL is set, are kept as the caller's
    // pointers, so those texts have to live as long as the record.
    int hash = generateHashValue(dvarName);
    // The copies may fail (the string memory is full); they are made before a pool slot is taken, so
    // that no half-made record is left in the registry.
    const char* name = (flags & DVAR_EXTERNAL) ? Dvar_AllocNameString(dvarName) : dvarName;
    const char* text = nullptr;
    if (type == DVAR_TYPE_STRING)
    {
        try
        {
            text = Dvar_CopyStringInternal(value.string);
        }
        catch (const ComErrorUnwind&)
        {
            // The name was copied just before; its reference would be lost if the error went on
            // without this release.
            if (flags & DVAR_EXTERNAL)
                Dvar_FreeNameString(name);
            throw;
        }
    }
    DvarWriteLock lock;
    if (dvarCount >= DVAR_COUNT_MAX)
    {
        Com_Error(ERR_FATAL, "Can't create dvar '%s': %i dvars already exist", dvarName, DVAR_COUNT_MAX);
        return nullptr;
    }
    dvar_s* dvar = &dvarPool[dvarCount];
    // New records join the unsorted end of the list, and Dvar_Sort puts them in place when name
    // order is next needed.
    sortedDvars[dvarCount] = dvar;
    ++dvarCount;
    // Ends the life of a kept "not found" for this name. A lookup that already reads the new
    // number waits at the read lock until the record is finished, so it cannot miss it.
    dvarGeneration.fetch_add(1, std::memory_order_release);

    *dvar = {};
    dvar->type = type;
    dvar->name = name;
    switch (type)
    {
    case DVAR_TYPE_STRING:
        // The three slots share one copy with a single reference, which is the state the release
        // functions expect.
        dvar->current.string = text;
        dvar->latched.string = dvar->current.string;
        dvar->reset.string = dvar->current.string;
        break;
    case DVAR_TYPE_FLOAT_2:
    case DVAR_TYPE_FLOAT_3:
    case DVAR_TYPE_FLOAT_4:
        for (int i = 0; i < Dvar_VectorComponents(type); ++i)
            dvar->current.vector[i] = dvar->latched.vector[i] = dvar->reset.vector[i] = value.vector[i];
        break;
    default:
        dvar->current = dvar->latched = dvar->reset = value;
        break;
    }
    dvar->domain = domain;
    dvar->modified = false;
    dvar->flags = flags;
    dvar->description = description;
    // The record enters its chain at the front, after its other fields have been filled.
    dvar->hashNext = dvarHashTable[hash];
    dvarHashTable[hash] = dvar;
    return dvar;
}

// Gives a dvar a new type and tries to keep the value it had. Example: a string dvar set to "250"
// is registered in code as an integer from 0 to 100 with default 10. The text parses to 250 and is
// clamped, so current and latched become 100 and reset becomes 10.
static void Dvar_MakeExplicitType(dvar_s* dvar, const char* dvarName, uint8_t type, uint16_t flags,
                                  DvarValue resetValue, DvarLimits domain)
{
    // Remembered because the release below depends on what the slots held before, not on the new
    // type.
    uint8_t oldType = dvar->type;
    // The text of the current value, kept while its string is released below.
    char currentText[4096];
    I_strncpyz(currentText, Dvar_ValueToString(dvar, dvar->current), sizeof(currentText));

    dvar->type = type;
    dvar->domain = domain;
    DvarValue value;
    // A read-only dvar, or a cheat dvar while cheats are off, starts from its default: otherwise
    // an early set would get round the guard that the new flags bring.
    if ((flags & DVAR_ROM) || ((flags & DVAR_CHEAT) && Dvar_CheatsOff()))
        value = resetValue;
    else
        value =
            Dvar_ClampValueToDomain(type, Dvar_StringToValue(type, domain, currentText), resetValue, domain);

    if (type == DVAR_TYPE_STRING)
    {
        // Copy before releasing: the new texts may be the old ones.
        const char* reset = Dvar_CopyStringInternal(resetValue.string);
        // Equal texts have to share one pointer, since the release functions tell shared copies
        // apart from separate ones by pointer.
        const char* current = !strcmp(value.string, reset) ? reset : Dvar_CopyStringInternal(value.string);
        if (oldType == DVAR_TYPE_STRING)
            Dvar_FreeAllStrings(dvar);
        dvar->reset.string = reset;
        dvar->current.string = current;
        dvar->latched.string = current;
    }
    else
    {
        if (oldType == DVAR_TYPE_STRING)
            Dvar_FreeAllStrings(dvar);
        dvar->reset = resetValue;
        dvar->current = value;
        dvar->latched = value;
    }
    dvar_modifiedFlags |= flags;
}

// Makes an external record a string dvar with its own name copy, ready to be given a type.
static void Dvar_PerformUnregistration(dvar_s* dvar)
{
    // Gives the record a name copy of its own, so that Dvar_FreeNameString may be called on the
    // name afterwards.
    if (!(dvar->flags & DVAR_EXTERNAL))
    {
        dvar->flags |= DVAR_EXTERNAL;
        dvar->name = Dvar_AllocNameString(dvar->name);
    }
    if (dvar->type == DVAR_TYPE_STRING)
        return;
    char latchedText[4096];
    char resetText[4096];
    // Both texts are taken before the type changes: the slots are unions, and the string pointers
    // written below overwrite the old values.
    I_strncpyz(latchedText, Dvar_DisplayableLatchedValue(dvar), sizeof(latchedText));
    I_strncpyz(resetText, Dvar_DisplayableResetValue(dvar), sizeof(resetText));
    dvar->type = DVAR_TYPE_STRING;
    dvar->current.string = nullptr;
    dvar->latched.string = nullptr;
    dvar->reset.string = nullptr;
    // Current takes the latched text, so a pending value is carried over in preference to the one
    // that was in force.
    Dvar_CopyString(latchedText, &dvar->current.string);
    dvar->latched.string = dvar->current.string;
    Dvar_AssignResetStringValue(dvar, &dvar->reset, resetText);
}

static DvarValue Dvar_GetReinterpretedResetValue(dvar_s* dvar, DvarValue value, uint8_t type, uint16_t flags,
                                                 DvarLimits domain)
{
    // For a dvar registered as saved, the value from the autoexec pass becomes the default in
    // place of the one in code; Dvar_MarkAutoExecSet stored it as the reset value for this. A
    // record already flagged as cheat, read only or write protected takes the default from code.
    if ((dvar->flags & DVAR_AUTOEXEC) && (flags & DVAR_SAVED) &&
        !(dvar->flags & (DVAR_CHEAT | DVAR_ROM | DVAR_INIT)))
        return Dvar_StringToValue(type, domain, Dvar_DisplayableResetValue(dvar));
    return value;
}

static void Dvar_ReinterpretDvar(dvar_s* dvar, const char* dvarName, uint8_t type, uint16_t flags,
                                 DvarValue value, DvarLimits domain)
{
    // The reset text may be a string of this dvar that the type change releases: keep a copy.
    char resetText[4096];
    DvarValue resetValue = Dvar_GetReinterpretedResetValue(dvar, value, type, flags, domain);
    if (type == DVAR_TYPE_STRING && resetValue.string != value.string)
    {
        I_strncpyz(resetText, resetValue.string, sizeof(resetText));
        resetValue.string = resetText;
    }
    Dvar_PerformUnregistration(dvar);
    // The name copy is exchanged for the caller's pointer and the flag is cleared along with it. A
    // flag left set would have the caller's text released at shutdown.
    Dvar_FreeNameString(dvar->name);
    dvar->name = dvarName;
    dvar->flags &= ~DVAR_EXTERNAL;
    Dvar_MakeExplicitType(dvar, dvarName, type, flags, resetValue, domain);
}

// Merges a new registration into an existing record. An external record takes the type, value and
// domain of a registration in code. A record that code has registered before keeps its type and
// domain, and gains flags and, if one is given, a new description. The first branch clears
// DVAR_EXTERNAL, so the second cannot run after it.
static void Dvar_Reregister(dvar_s* dvar, const char* dvarName, uint8_t type, uint16_t flags, DvarValue value,
                            DvarLimits domain, const char* description)
{
    if ((dvar->flags & DVAR_EXTERNAL) && !(flags & DVAR_EXTERNAL))
        Dvar_ReinterpretDvar(dvar, dvarName, type, flags, value, domain);
    if ((dvar->flags & DVAR_EXTERNAL) && dvar->type != type)
        Dvar_MakeExplicitType(dvar, dvarName, type, flags, value, domain);
    dvar->flags |= flags;
    if (description)
        dvar->description = description;
    // The flags are merged before this test, so a dvar that becomes a cheat dvar by this very
    // registration also goes back to its default while cheats are off.
    if ((dvar->flags & DVAR_CHEAT) && Dvar_CheatsOff())
    {
        Dvar_SetVariant(dvar, dvar->reset, DVAR_SOURCE_INTERNAL);
        Dvar_SetLatchedValue(dvar, dvar->reset);
    }
    // Registering a latched dvar again is a moment at which its pending value takes effect.
    if (dvar->flags & DVAR_LATCH)
        Dvar_MakeLatchedValueCurrent(dvar);
}

static const dvar_s* Dvar_RegisterVariant(const char* dvarName, uint8_t type, uint16_t flags, DvarValue value,
                                          DvarLimits domain, const char* description)
{
    // The lookup has given its read lock back by the time Dvar_RegisterNew asks for the write
    // lock, which would otherwise wait for this same thread.
    dvar_s* dvar = Dvar_FindMalleableVar(dvarName);
    if (!dvar)
        return Dvar_RegisterNew(dvarName, type, flags, value, domain, description);
    Dvar_Reregister(dvar, dvarName, type, flags, value, domain, description);
    return dvar;
}

const dvar_s* Dvar_RegisterBool(const char* dvarName, bool value, uint16_t flags, const char* description)
{
    // The whole union is cleared first, because it is copied whole into the record and the bool
    // need not fill it.
    DvarValue dvarValue{};
    dvarValue.enabled = value;
    DvarLimits domain{};
    return Dvar_RegisterVariant(dvarName, DVAR_TYPE_BOOL, flags, dvarValue, domain, description);
}

const dvar_s* Dvar_RegisterInt(const char* dvarName, int value, int min, int max, uint16_t flags,
                               const char* description)
{
    DvarValue dvarValue{};
    dvarValue.integer = value;
    DvarLimits domain{};
    domain.integer.min = min;
    domain.integer.max = max;
    return Dvar_RegisterVariant(dvarName, DVAR_TYPE_INT, flags, dvarValue, domain, description);
}

const dvar_s* Dvar_RegisterFloat(const char* dvarName, float value, float min, float max, uint16_t flags,
                                 const char* description)
{
    DvarValue dvarValue{};
    dvarValue.value = value;
    DvarLimits domain{};
    domain.value.min = min;
    domain.value.max = max;
    return Dvar_RegisterVariant(dvarName, DVAR_TYPE_FLOAT, flags, dvarValue, domain, description);
}

// One pair of limits applies to each component alike.
static const dvar_s* Dvar_RegisterVector(const char* dvarName, uint8_t type, const float* components,
                                         float min, float max, uint16_t flags, const char* description)
{
    DvarValue dvarValue{};
    for (int i = 0; i < Dvar_VectorComponents(type); ++i)
        dvarValue.vector[i] = components[i];
    DvarLimits domain{};
    domain.vector.min = min;
    domain.vector.max = max;
    return Dvar_RegisterVariant(dvarName, type, flags, dvarValue, domain, description);
}

const dvar_s* Dvar_RegisterVec2(const char* dvarName, float x, float y, float min, float max, uint16_t flags,
                                const char* description)
{
    const float v[2] = {x, y};
    return Dvar_RegisterVector(dvarName, DVAR_TYPE_FLOAT_2, v, min, max, flags, description);
}

const dvar_s* Dvar_RegisterVec3(const char* dvarName, float x, float y, float z, float min, float max,
                                uint16_t flags, const char* description)
{
    const float v[3] = {x, y, z};
    return Dvar_RegisterVector(dvarName, DVAR_TYPE_FLOAT_3, v, min, max, flags, description);
}

const dvar_s* Dvar_RegisterVec4(const char* dvarName, float x, float y, float z, float w, float min,
                                float max, uint16_t flags, const char* description)
{
    const float v[4] = {x, y, z, w};
    return Dvar_RegisterVector(dvarName, DVAR_TYPE_FLOAT_4, v, min, max, flags, description);
}

const dvar_s* Dvar_RegisterString(const char* dvarName, const char* value, uint16_t flags,
                                  const char* description)
{
    DvarValue dvarValue{};
    dvarValue.string = value;
    DvarLimits domain{};
    return Dvar_RegisterVariant(dvarName, DVAR_TYPE_STRING, flags, dvarValue, domain, description);
}

const dvar_s* Dvar_RegisterEnum(const char* dvarName, const char** valueList, int defaultIndex,
                                uint16_t flags, const char* description)
{
    DvarValue dvarValue{};
    dvarValue.integer = defaultIndex;
    DvarLimits domain{};
    int count = 0;
    // The list ends with a null pointer, which is not counted. The record keeps the caller's array
    // and not a copy, so the array and its names have to outlive the registration.
    while (valueList[count])
        ++count;
    domain.enumeration.stringCount = count;
    domain.enumeration.strings = valueList;
    return Dvar_RegisterVariant(dvarName, DVAR_TYPE_ENUM, flags, dvarValue, domain, description);
}

const dvar_s* Dvar_RegisterColor(const char* dvarName, float r, float g, float b, float a, uint16_t flags,
                                 const char* description)
{
    DvarValue dvarValue{};
    const float rgba[4] = {r, g, b, a};
    for (int i = 0; i < 4; ++i)
        dvarValue.color[i] = Dvar_ColorByte(rgba[i], 0.001f);
    DvarLimits domain{};
    return Dvar_RegisterVariant(dvarName, DVAR_TYPE_COLOR, flags, dvarValue, domain, description);
}

// Registers the rows in order through the typed functions, so a row behaves like a single call. A
// colour row carries its components as floats in value.vector, not as bytes in value.color, and
// the length of an enum list is counted again from its closing null.
void Dvar_RegisterTable(std::span<const DvarTableRow> rows)
{
    for (const DvarTableRow& row : rows)
    {
        const DvarValue& v = row.value;
        const dvar_s* dvar = nullptr;
        switch (row.type)
        {
        case DVAR_TYPE_BOOL:
            dvar = Dvar_RegisterBool(row.name, v.enabled, row.flags, row.description);
            break;
        case DVAR_TYPE_INT:
            dvar = Dvar_RegisterInt(row.name, v.integer, row.domain.integer.min, row.domain.integer.max,
                                    row.flags, row.description);
            break;
        case DVAR_TYPE_FLOAT:
            dvar = Dvar_RegisterFloat(row.name, v.value, row.domain.value.min, row.domain.value.max,
                                      row.flags, row.description);
            break;
        case DVAR_TYPE_FLOAT_2:
        case DVAR_TYPE_FLOAT_3:
        case DVAR_TYPE_FLOAT_4:
            dvar = Dvar_RegisterVector(row.name, row.type, v.vector, row.domain.vector.min,
                                       row.domain.vector.max, row.flags, row.description);
            break;
        case DVAR_TYPE_STRING:
            dvar = Dvar_RegisterString(row.name, v.string, row.flags, row.description);
            break;
        case DVAR_TYPE_ENUM:
            dvar = Dvar_RegisterEnum(row.name, row.domain.enumeration.strings, v.integer, row.flags,
                                     row.description);
            break;
        case DVAR_TYPE_COLOR:
            dvar = Dvar_RegisterColor(row.name, v.vector[0], v.vector[1], v.vector[2], v.vector[3], row.flags,
                                      row.description);
            break;
        }
        if (row.dvar)
        {
            *row.dvar = dvar;
            // The holder is filed under the record's slot number, where Dvar_Shutdown looks for
            // it. When two rows name the same dvar, the later holder takes the place of the
            // earlier one.
            if (dvar)
                dvarHolders[dvar - dvarPool] = row.dvar;
        }
    }
}

// ---- setting ---------------------------------------------------------------------------------------

static dvar_s* Dvar_Malleable(const dvar_s* dvar)
{
    // The records themselves are not const objects, so the cast is valid; the const pointers
    // handed out only keep callers from writing to the fields directly.
    return const_cast<dvar_s*>(dvar);
}

// The text a set keeps: at most DVAR_STRING_MAX characters of it. Only the text is written (a bounded
// copy would clear the rest of the buffer on every set).
static void Dvar_CutText(char (&cut)[DVAR_STRING_MAX + 1], const char* string)
{
    // strnlen looks at no more than DVAR_STRING_MAX characters, so a longer text is cut at 1023
    // and the terminator still fits.
    size_t length = strnlen(string, DVAR_STRING_MAX);
    memcpy(cut, string, length);
    cut[length] = 0;
}

static void Dvar_SetFromText(const dvar_s* dvar, const char* text, DvarSetSource source)
{
    // The dvar's own type picks the parser, whatever setter the call came from.
    Dvar_SetVariant(Dvar_Malleable(dvar), Dvar_StringToValue(dvar->type, dvar->domain, text), source);
}

void Dvar_SetBoolFromSource(const dvar_s* dvar, bool value, DvarSetSource source)
{
    if (!dvar)
        return;
    // The typed setters share this pattern: a matching type is stored directly, and any other goes
    // through text so that the dvar's own parser decides. True set on a float dvar becomes "1" and
    // then 1.0.
    if (dvar->type != DVAR_TYPE_BOOL)
    {
        Dvar_SetFromText(dvar, value ? "1" : "0", source);
        return;
    }
    DvarValue newValue{};
    newValue.enabled = value;
    Dvar_SetVariant(Dvar_Malleable(dvar), newValue, source);
}

void Dvar_SetIntFromSource(const dvar_s* dvar, int value, DvarSetSource source)
{
    if (!dvar)
        return;
    // An enum takes the number as an index, and Dvar_SetVariant deals with one that is outside the
    // list.
    if (dvar->type != DVAR_TYPE_INT && dvar->type != DVAR_TYPE_ENUM)
    {
        char text[32];
        Com_sprintf(text, sizeof(text), "%i", value);
        Dvar_SetFromText(dvar, text, source);
        return;
    }
    DvarValue newValue{};
    newValue.integer = value;
    Dvar_SetVariant(Dvar_Malleable(dvar), newValue, source);
}

void Dvar_SetFloatFromSource(const dvar_s* dvar, float value, DvarSetSource source)
{
    if (!dvar)
        return;
    if (dvar->type != DVAR_TYPE_FLOAT)
    {
        char text[64];
        // An integer dvar given 2.7 receives the text "2.7" and stores 2.
        Com_sprintf(text, sizeof(text), "%g", value);
        Dvar_SetFromText(dvar, text, source);
        return;
    }
    DvarValue newValue{};
    newValue.value = value;
    Dvar_SetVariant(Dvar_Malleable(dvar), newValue, source);
}

void Dvar_SetVec3FromSource(const dvar_s* dvar, float x, float y, float z, DvarSetSource source)
{
    if (!dvar)
        return;
    if (dvar->type != DVAR_TYPE_FLOAT_3)
    {
        char text[192];
        Com_sprintf(text, sizeof(text), "%g %g %g", x, y, z);
        Dvar_SetFromText(dvar, text, source);
        return;
    }
    DvarValue newValue{};
    newValue.vector[0] = x;
    newValue.vector[1] = y;
    newValue.vector[2] = z;
    Dvar_SetVariant(Dvar_Malleable(dvar), newValue, source);
}

void Dvar_SetStringFromSource(const dvar_s* dvar, const char* string, DvarSetSource source)
{
    if (!dvar)
        return;
    DvarValue newValue{};
    if (dvar->type == DVAR_TYPE_STRING)
    {
        char cut[DVAR_STRING_MAX + 1];
        Dvar_CutText(cut, string);
        // The buffer ends with this block. That works because storing a string copies it or
        // borrows an equal copy from another slot, and never keeps the pointer passed in here.
        newValue.string = cut;
        Dvar_SetVariant(Dvar_Malleable(dvar), newValue, source);
        return;
    }
    if (dvar->type == DVAR_TYPE_ENUM)
    {
        // A text that matches nothing is handed on as DVAR_INVALID_ENUM_INDEX for Dvar_SetVariant
        // to judge, with no test at this point.
        newValue.integer = Dvar_StringToEnum(&dvar->domain, string);
        Dvar_SetVariant(Dvar_Malleable(dvar), newValue, source);
        return;
    }
    Dvar_SetFromText(dvar, string, source);
}

void Dvar_SetColorFromSource(const dvar_s* dvar, float r, float g, float b, float a, DvarSetSource source)
{
    if (!dvar)
        return;
    if (dvar->type != DVAR_TYPE_COLOR)
    {
        char text[256];
        Com_sprintf(text, sizeof(text), "%g %g %g %g", r, g, b, a);
        Dvar_SetFromText(dvar, text, source);
        return;
    }
    DvarValue newValue{};
    const float rgba[4] = {r, g, b, a};
    for (int i = 0; i < 4; ++i)
        newValue.color[i] = Dvar_ColorByte(rgba[i], 0.0f);
    Dvar_SetVariant(Dvar_Malleable(dvar), newValue, source);
}

void Dvar_SetFromStringFromSource(const dvar_s* dvar, const char* string, DvarSetSource source)
{
    if (!dvar)
        return;
    char cut[DVAR_STRING_MAX + 1];
    Dvar_CutText(cut, string);
    DvarValue newValue = Dvar_StringToValue(dvar->type, dvar->domain, cut);
    // Caught here because the text that was given is still at hand for the message; an index alone
    // could not name it. The dvar is then set to its reset value.
    if (dvar->type == DVAR_TYPE_ENUM && newValue.integer == DVAR_INVALID_ENUM_INDEX)
    {
        Com_Printf(CON_CHANNEL_SYSTEM, "'%s' is not a valid value for dvar '%s'\n", cut, dvar->name);
        Dvar_PrintDomain(dvar->type, dvar->domain);
        newValue = dvar->reset;
    }
    Dvar_SetVariant(Dvar_Malleable(dvar), newValue, source);
}

// The setters without a source argument act as internal code, so the read-only, write-protected,
// cheat and latch guards do not hold them back.
void Dvar_SetBool(const dvar_s* dvar, bool value)
{
    Dvar_SetBoolFromSource(dvar, value, DVAR_SOURCE_INTERNAL);
}

void Dvar_SetInt(const dvar_s* dvar, int value)
{
    Dvar_SetIntFromSource(dvar, value, DVAR_SOURCE_INTERNAL);
}

void Dvar_SetFloat(const dvar_s* dvar, float value)
{
    Dvar_SetFloatFromSource(dvar, value, DVAR_SOURCE_INTERNAL);
}

void Dvar_SetVec3(const dvar_s* dvar, float x, float y, float z)
{
    Dvar_SetVec3FromSource(dvar, x, y, z, DVAR_SOURCE_INTERNAL);
}

void Dvar_SetString(const dvar_s* dvar, const char* value)
{
    Dvar_SetStringFromSource(dvar, value, DVAR_SOURCE_INTERNAL);
}

void Dvar_SetColor(const dvar_s* dvar, float r, float g, float b, float a)
{
    Dvar_SetColorFromSource(dvar, r, g, b, a, DVAR_SOURCE_INTERNAL);
}

void Dvar_SetFromString(const dvar_s* dvar, const char* string)
{
    Dvar_SetFromStringFromSource(dvar, string, DVAR_SOURCE_INTERNAL);
}

static const char* const EXTERNAL_DVAR_DESCRIPTION = "External Dvar";

// Setting an unknown name creates an external string dvar that holds the value as text. When code
// registers the name later, Dvar_Reregister gives it its real type and keeps the value where the
// flags and the domain allow. The other setters by name work the same way.
void Dvar_SetBoolByName(const char* dvarName, bool value)
{
    const dvar_s* dvar = Dvar_FindVar(dvarName);
    if (!dvar)
        Dvar_RegisterString(dvarName, value ? "1" : "0", DVAR_EXTERNAL, EXTERNAL_DVAR_DESCRIPTION);
    else
        Dvar_SetBool(dvar, value);
}

void Dvar_SetIntByName(const char* dvarName, int value)
{
    const dvar_s* dvar = Dvar_FindVar(dvarName);
    if (!dvar)
    {
        char text[32];
        Com_sprintf(text, sizeof(text), "%i", value);
        Dvar_RegisterString(dvarName, text, DVAR_EXTERNAL, EXTERNAL_DVAR_DESCRIPTION);
    }
    else
        Dvar_SetInt(dvar, value);
}

void Dvar_SetFloatByName(const char* dvarName, float value)
{
    const dvar_s* dvar = Dvar_FindVar(dvarName);
    if (!dvar)
    {
        char text[64];
        Com_sprintf(text, sizeof(text), "%g", value);
        Dvar_RegisterString(dvarName, text, DVAR_EXTERNAL, EXTERNAL_DVAR_DESCRIPTION);
    }
    else
        Dvar_SetFloat(dvar, value);
}

void Dvar_SetStringByName(const char* dvarName, const char* value)
{
    const dvar_s* dvar = Dvar_FindVar(dvarName);
    if (!dvar)
        Dvar_RegisterString(dvarName, value, DVAR_EXTERNAL, EXTERNAL_DVAR_DESCRIPTION);
    else
        Dvar_SetString(dvar, value);
}

// The flags apply only to a record created here; a dvar that already exists keeps its own. The
// result is the dvar that was set or made, even when the guards turned the new value down.
const dvar_s* Dvar_SetFromStringByNameFromSource(const char* dvarName, const char* string,
                                                 DvarSetSource source, uint16_t flags)
{
    const dvar_s* dvar = Dvar_FindVar(dvarName);
    if (!dvar)
    {
        // What registering the string would do once its own lookup missed too.
        DvarValue value{};
        value.string = string;
        return Dvar_RegisterNew(dvarName, DVAR_TYPE_STRING, flags | DVAR_EXTERNAL, value, DvarLimits{},
                                EXTERNAL_DVAR_DESCRIPTION);
    }
    Dvar_SetFromStringFromSource(dvar, string, source);
    return dvar;
}

void Dvar_SetFromStringByName(const char* dvarName, const char* string)
{
    Dvar_SetFromStringByNameFromSource(dvarName, string, DVAR_SOURCE_INTERNAL, 0);
}

static const dvar_s* Dvar_MarkAutoExecSet(const dvar_s* dvar)
{
    if (dvar && isLoadingAutoExecGlobalFlag)
    {
        // Runs after the set, so the value now in force becomes the reset value as well. The flag
        // lets a later registration in code recognise that value and adopt it as the default.
        Dvar_AddFlags(dvar, DVAR_AUTOEXEC);
        Dvar_UpdateResetValue(Dvar_Malleable(dvar), dvar->current);
    }
    return dvar;
}

const dvar_s* Dvar_SetCommand(const char* dvarName, const char* string)
{
    // The source is external, so the guarding flags apply to what this sets.
    return Dvar_MarkAutoExecSet(
        Dvar_SetFromStringByNameFromSource(dvarName, string, DVAR_SOURCE_EXTERNAL, 0));
}

// ---- other operations ------------------------------------------------------------------------------

void Dvar_Reset(const dvar_s* dvar, DvarSetSource setSource)
{
    Dvar_SetVariant(Dvar_Malleable(dvar), dvar->reset, setSource);
}

// Whether the dvar's guarding flags refuse every set from this source.
static bool Dvar_RefusesSource(const dvar_s* dvar, DvarSetSource source)
{
    if (source == DVAR_SOURCE_INTERNAL)
        return false;
    // DVAR_LATCH is not among these: a set of such a dvar is not refused but kept as pending.
    if (dvar->flags & (DVAR_ROM | DVAR_INIT))
        return true;
    return source == DVAR_SOURCE_EXTERNAL && (dvar->flags & DVAR_CHEAT) && Dvar_CheatsOff();
}

// A reset from the console's source (a profile change resets every dvar from it, so that latched dvars
// only latch) passes over what that source may not set: the set would be refused anyway, leaving the dvar
// as it was, and print an error for each read-only, write-protected and cheat dvar of the registry.
void Dvar_ResetDvars(uint16_t filter, DvarSetSource setSource)
{
    // The read lock is held across the sets, which take no registry lock themselves. Nothing
    // reached from this loop may register a new dvar, since the write lock would wait for this
    // reader.
    Sys_LockRead(&g_dvarCritSect);
    for (int i = 0; i < dvarCount; ++i)
    {
        if ((dvarPool[i].flags & filter) && !Dvar_RefusesSource(&dvarPool[i], setSource))
            Dvar_Reset(&dvarPool[i], setSource);
    }
    Sys_UnlockRead(&g_dvarCritSect);
}

void Dvar_SetCheatState()
{
    Sys_LockRead(&g_dvarCritSect);
    for (int i = 0; i < dvarCount; ++i)
    {
        // The internal source is needed here: as an external set, this reset would be refused by
        // the cheat guard whenever cheats are off.
        if (dvarPool[i].flags & DVAR_CHEAT)
            Dvar_SetVariant(&dvarPool[i], dvarPool[i].reset, DVAR_SOURCE_INTERNAL);
    }
    Sys_UnlockRead(&g_dvarCritSect);
}

void Dvar_ResetScriptInfo()
{
    Sys_LockRead(&g_dvarCritSect);
    for (int i = 0; i < dvarCount; ++i)
        dvarPool[i].flags &= ~DVAR_SCRIPTINFO;
    Sys_UnlockRead(&g_dvarCritSect);
}

void Dvar_MakeLatchedValueCurrent(const dvar_s* dvar)
{
    // As an internal set this passes the latch guard and makes the pending value current. With
    // nothing pending the two values are equal, and the dvar is not marked as modified. A pending
    // string is borrowed by current and not copied again.
    Dvar_SetVariant(Dvar_Malleable(dvar), dvar->latched, DVAR_SOURCE_INTERNAL);
}

void Dvar_ChangeResetValue(const dvar_s* dvar, DvarValue value)
{
    // The domain is not checked, so the caller has to pass a value that fits it.
    Dvar_UpdateResetValue(Dvar_Malleable(dvar), value);
}

void Dvar_AddFlags(const dvar_s* dvar, int flags)
{
    // Bits are only added, and the cast drops whatever lies above the low 16.
    Dvar_Malleable(dvar)->flags |= static_cast<uint16_t>(flags);
}

void Dvar_ClearModified(const dvar_s* dvar)
{
    Dvar_Malleable(dvar)->modified = false;
}

void Dvar_SetModified(const dvar_s* dvar)
{
    Dvar_Malleable(dvar)->modified = true;
}

// Records are only added at the end, and a record keeps its place in the order (a name changes only in
// case). No two names are equal whatever their case, so the order is one: a few records registered since
// the last sort are put in their places, and only many are sorted with the rest.
void Dvar_Sort()
{
    constexpr int FEW_NEW_RECORDS = 16;
    auto before = [](const dvar_s* a, const dvar_s* b) { return I_stricmp(a->name, b->name) < 0; };
    DvarWriteLock lock;
    // With 500 sorted records, 3 new ones are inserted one at a time, while 17 new ones lead to a
    // full sort. The loop below then finds both counts equal and does nothing.
    if (dvarCount - sortedDvarCount > FEW_NEW_RECORDS)
    {
        std::sort(sortedDvars, sortedDvars + dvarCount, before);
        sortedDvarCount = dvarCount;
    }
    for (; sortedDvarCount < dvarCount; ++sortedDvarCount)
    {
        dvar_s* dvar = sortedDvars[sortedDvarCount];
        dvar_s** end = sortedDvars + sortedDvarCount;
        dvar_s** place = std::upper_bound(sortedDvars, end, dvar, before);
        // With a, c, e in order and b new, place points at c. The entries c and e move up by one,
        // over the entry that held b, which is why b's pointer was saved first.
        std::move_backward(place, end, end + 1);
        *place = dvar;
    }
}

void Dvar_ForEach(void (*callback)(const dvar_s*, void*), void* userData)
{
    // Equal counts mean that nothing was registered since the last sort. Dvar_Sort takes the write
    // lock, so this must not be called by a thread that holds the registry lock.
    if (sortedDvarCount != dvarCount)
        Dvar_Sort();
    // No lock is held during the callbacks, so one of them may register a dvar. The bound is read
    // again on each pass: such a record sits at the end of the list and is visited too, out of
    // name order.
    for (int i = 0; i < dvarCount; ++i)
        callback(sortedDvars[i], userData);
}

void Dvar_ForEachName(void (*callback)(const char*))
{
    if (sortedDvarCount != dvarCount)
        Dvar_Sort();
    for (int i = 0; i < dvarCount; ++i)
        callback(sortedDvars[i]->name);
}

// ---- life ------------------------------------------------------------------------------------------

static void Dvar_Activate()
{
    isDvarSystemActive = true;
    // dvar_cheats is still null while this call runs, which the cheat test takes as cheats
    // allowed. DVAR_INIT makes later sets from the console and from scripts fail.
    dvar_cheats =
        Dvar_RegisterBool("sv_cheats", true, DVAR_SYSTEMINFO | DVAR_INIT, EXTERNAL_DVAR_DESCRIPTION);
}

void Dvar_Init()
{
    Dvar_Activate();
    Dvar_AddCommands();
}

// Releases every string the records hold (texts and the names of external dvars). Under the write lock.
static void Dvar_FreeRegistryStrings()
{
    for (int i = 0; i < dvarCount; ++i)
    {
        dvar_s* dvar = &dvarPool[i];
        // Only string dvars hold pointers in their value slots; for other types the same bytes are
        // numbers and must not be released.
        if (dvar->type == DVAR_TYPE_STRING)
            Dvar_FreeAllStrings(dvar);
        // Names without this flag belong to whoever registered them and are left alone.
        if (dvar->flags & DVAR_EXTERNAL)
        {
            Dvar_FreeNameString(dvar->name);
            dvar->name = nullptr;
        }
    }
}

#ifdef BRANDVELL_TEST_HOOKS
void Dvar_ResetForTest()
{
    // Empties the registry and registers the cheat dvar afresh; unlike Dvar_Init, this does not
    // call Dvar_AddCommands a second time.
    Dvar_Shutdown();
    Dvar_Activate();
}

// Carries the registry across a restart of the string table: the texts are saved, restart runs,
// and each text is then copied anew. The old pointers are overwritten without a release, so
// restart has to do away with the old strings itself. It runs under the write lock and must not
// register a new dvar.
void Dvar_RestartStringsForTest(void (*restart)())
{
    // Each text as it was, and which of the three slots shared one copy.
    struct KeptTexts
    {
        std::string name, current, latched, reset;
        bool latchedIsCurrent = false, resetIsCurrent = false, resetIsLatched = false;
    };
    std::vector<KeptTexts> kept(static_cast<size_t>(dvarCount));
    DvarWriteLock lock;
    for (int i = 0; i < dvarCount; ++i)
    {
        const dvar_s& dvar = dvarPool[i];
        KeptTexts& k = kept[static_cast<size_t>(i)];
        if (dvar.flags & DVAR_EXTERNAL)
            k.name = dvar.name;
        if (dvar.type != DVAR_TYPE_STRING)
            continue;
        // A registered string dvar holds a text in every slot.
        assert(dvar.current.string && dvar.latched.string && dvar.reset.string);
        k.current = dvar.current.string;
        k.latched = dvar.latched.string;
        k.reset = dvar.reset.string;
        // Sharing is recorded by pointer and not by text, because the release functions compare
        // pointers.
        k.latchedIsCurrent = dvar.latched.string == dvar.current.string;
        k.resetIsCurrent = dvar.reset.string == dvar.current.string;
        k.resetIsLatched = dvar.reset.string == dvar.latched.string;
    }
    restart();
    for (int i = 0; i < dvarCount; ++i)
    {
        dvar_s& dvar = dvarPool[i];
        const KeptTexts& k = kept[static_cast<size_t>(i)];
        if (dvar.flags & DVAR_EXTERNAL)
            dvar.name = Dvar_AllocNameString(k.name.c_str());
        if (dvar.type != DVAR_TYPE_STRING)
            continue;
        // Shared slots share one copy again, one reference for them all, as the registry frees them.
        dvar.current.string = Dvar_CopyStringInternal(k.current.c_str());
        dvar.latched.string =
            k.latchedIsCurrent ? dvar.current.string : Dvar_CopyStringInternal(k.latched.c_str());
        dvar.reset.string = k.resetIsCurrent   ? dvar.current.string
                            : k.resetIsLatched ? dvar.latched.string
                                               : Dvar_CopyStringInternal(k.reset.c_str());
    }
}
#endif

void Dvar_Shutdown()
{
    DvarWriteLock lock;
    isDvarSystemActive = false;
    // Comes first, while dvarCount still tells how many records hold strings.
    Dvar_FreeRegistryStrings();
    for (int i = 0; i < dvarCount; ++i)
    {
        // A holder since handed another record (a module keeping its own) is left alone.
        if (dvarHolders[i] && *dvarHolders[i] == &dvarPool[i])
            *dvarHolders[i] = nullptr;
        dvarHolders[i] = nullptr;
    }
    // The pool memory is kept, and the next registration starts again at slot 0.
    dvarCount = 0;
    // The slots are about to be reused: without this change a kept lookup would return whichever
    // dvar next takes the old slot.
    dvarGeneration.fetch_add(1, std::memory_order_release);
    sortedDvarCount = 0;
    dvar_cheats = nullptr;
    dvar_modifiedFlags = 0;
    // The chains still lead to records whose copied names have been released, so a lookup must not
    // be able to enter them.
    for (dvar_s*& bucket : dvarHashTable)
        bucket = nullptr;
}
