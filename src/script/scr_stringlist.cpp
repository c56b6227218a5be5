// Canonical strings: the hash table of each script instance and the reference and user rules.
//
// Every used hash entry is on exactly one chain. A chain is circular and starts at its bucket's entry
// (status head); its other entries (status movable) sit in buckets that no string of their own hashes
// to, so a new string for such a bucket moves the foreign string to a spare entry. Free entries form a
// circular doubly linked list through entry 0.
#include "script/scr_stringlist.h"
#include "script/scr_fields.h"

#include "core/com_print.h"
#include "core/kx_glue.h"
#include "core/pmem.h"
#include "core/q_shared.h"
#include "core/short_copy.h"
#include "script/scr_gamevars.h"
#include "script/scr_memorytree.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

scrStringGlob_t* gScrStringGlob;

void SL_StaticInit()
{
    if (!gScrStringGlob)
        gScrStringGlob = static_cast<scrStringGlob_t*>(
            PMem_AllocNamed(SCRIPT_INSTANCE_MAX * sizeof(scrStringGlob_t), 32, PHYS_MEM1, PHYS_ALLOC_HIGH,
                            "gScrStringGlob", TRACK_SCRIPT));
}

// ---- entries ---------------------------------------------------------------------------------------

static uint32_t Entry_Status(const HashEntry* entry)
{
    return entry->status_next & HASH_STAT_MASK;
}

static unsigned int Entry_Next(const HashEntry* entry)
{
    return entry->status_next & HASH_NEXT_MASK;
}

static void Entry_SetNext(HashEntry* entry, unsigned int next)
{
    entry->status_next = (entry->status_next & HASH_STAT_MASK) | next;
}

static HashEntry* SL_Table(scriptInstance_t inst)
{
    return gScrStringGlob[inst].hashTable;
}

// ---- access ----------------------------------------------------------------------------------------

unsigned int SL_ConvertFromRefString(scriptInstance_t inst, const RefString* refString)
{
    return static_cast<unsigned int>(
        (reinterpret_cast<const char*>(refString) - gScrMemTreePub[inst].mt_buffer) / 12);
}

unsigned int SL_ConvertFromString(scriptInstance_t inst, const char* str)
{
    return SL_ConvertFromRefString(inst, GetRefString(inst, str));
}

const char* SL_ConvertToString(unsigned int stringValue, scriptInstance_t inst)
{
    return stringValue ? GetRefString(inst, stringValue)->str : nullptr;
}

const char* SL_ConvertToStringSafe(unsigned int stringValue, scriptInstance_t inst)
{
    return stringValue ? GetRefString(inst, stringValue)->str : "(NULL)";
}

// The polynomial of the text in powers of 31 (modulo 2^32), over `len` bytes with the terminator.
static uint32_t TextPolynomial(const char* str, unsigned int len)
{
    // Four characters a step with the powers of 31 (same value modulo 2^32): the multiplications no
    // longer wait on each other.
    auto c = [str](unsigned int i)
    { return static_cast<unsigned int>(static_cast<int>(static_cast<signed char>(str[i]))); };
    unsigned int hash = 0;
    unsigned int i = 0;
    for (; i + 4 <= len; i += 4)
        hash = hash * (31u * 31u * 31u * 31u) + c(i) * (31u * 31u * 31u) + c(i + 1) * (31u * 31u) +
               c(i + 2) * 31u + c(i + 3);
    for (; i < len; ++i)
        hash = hash * 31 + c(i);
    return hash;
}

// Texts of 256 bytes and more go by their length alone, so only shorter ones need their polynomial.
static unsigned int BucketOf(uint32_t polynomial, unsigned int len)
{
    if (len >= 256)
        return (len >> 2) % HASH_BUCKET_MODULUS + 1;
    return polynomial % HASH_BUCKET_MODULUS + 1;
}

static uint32_t TextPolynomialForBucket(const char* str, unsigned int len)
{
    return len >= 256 ? 0 : TextPolynomial(str, len);
}

static unsigned int GetHashCode(const char* str, unsigned int len)
{
    return BucketOf(TextPolynomialForBucket(str, len), len);
}

unsigned int Scr_GetHashCode(const char* str, unsigned int len)
{
    return GetHashCode(str, len);
}

// 31 to the power of each length below the long-text rule.
static constexpr auto kPowersOf31 = []
{
    struct Powers
    {
        uint32_t p[256];
    } powers{};
    uint32_t power = 1;
    for (uint32_t& p : powers.p)
    {
        p = power;
        power *= 31u;
    }
    return powers;
}();

// The stored string's length byte and its first len bytes match the text's. Below 256 bytes the length
// byte is the exact length, so binary texts (bone maps hold NULs) compare in bounds. Longer texts share a
// length byte with shorter ones, so there a NUL before the end stops the match: reading on could pass the
// stored terminator of a shorter string.
static bool SL_StringMatches(const RefString* ref, const char* str, unsigned int len)
{
    if (RefString_ByteLen(ref) != (len & 0xFF))
        return false;
    if (len < 256)
        return memcmp(ref->str, str, len) == 0;
    for (unsigned int i = 0; i < len; ++i)
    {
        if (ref->str[i] != str[i])
            return false;
        if (!str[i] && i + 1 < len)
            return false;
    }
    return true;
}

namespace
{
// A text to find or store: one piece, or the two pieces of a concatenation (the second one's stored
// terminator ends it), so that a joined text is never copied into a buffer first.
struct PlainText
{
    const char* str;
    bool Matches(const RefString* ref, unsigned int len) const { return SL_StringMatches(ref, str, len); }
    void CopyTo(char* out, unsigned int len) const { memcpy(out, str, len); }
};

struct JoinedText
{
    const char* first;
    unsigned int firstLen;
    const char* second; // with its terminator
    bool Matches(const RefString* ref, unsigned int len) const
    {
        if (RefString_ByteLen(ref) != (len & 0xFF))
            return false;
        if (len < 256)
            return memcmp(ref->str, first, firstLen) == 0 &&
                   memcmp(ref->str + firstLen, second, len - firstLen) == 0;
        for (unsigned int i = 0; i < len; ++i)
        {
            const char c = i < firstLen ? first[i] : second[i - firstLen];
            if (ref->str[i] != c)
                return false;
            if (!c && i + 1 < len)
                return false;
        }
        return true;
    }
    void CopyTo(char* out, unsigned int len) const
    {
        memcpy(out, first, firstLen);
        // The appended piece is mostly a literal of a few bytes.
        Com_CopyShortBytes(out + firstLen, second, len - firstLen);
    }
};
} // namespace

// ---- the free list ---------------------------------------------------------------------------------

static void SL_ReleaseEntry(HashEntry* table, unsigned int index)
{
    unsigned int first = Entry_Next(&table[0]);
    table[index].status_next = first;
    table[index].u.prev = 0;
    table[first].u.prev = index;
    Entry_SetNext(&table[0], index);
}

static unsigned int SL_TakeFirstFreeEntry(HashEntry* table)
{
    unsigned int index = Entry_Next(&table[0]);
    unsigned int after = Entry_Next(&table[index]);
    Entry_SetNext(&table[0], after);
    table[after].u.prev = 0;
    return index;
}

static void SL_UnlinkFreeEntry(HashEntry* table, unsigned int index)
{
    unsigned int prev = table[index].u.prev;
    unsigned int next = Entry_Next(&table[index]);
    Entry_SetNext(&table[prev], next);
    table[next].u.prev = prev;
}

[[noreturn]] static void SL_TableFull()
{
    Scr_DumpScriptThreads(SCRIPTINSTANCE_SERVER);
    Scr_DumpScriptVariablesDefault();
    Com_Error(ERR_DROP, PLAIN_TEXT "exceeded maximum number of script strings\n");
    throw ComErrorUnwind{-1}; // Com_Error returns only for notices, never for a drop
}

// ---- lifecycle -------------------------------------------------------------------------------------

void SL_Init(scriptInstance_t inst)
{
    MT_Init(inst);
    Sys_EnterCriticalSection(CRITSECT_SCRIPT_STRING);
    HashEntry* table = SL_Table(inst);
    // Every entry free, in index order: entry i links to i + 1 and back to i - 1, around through 0.
    for (unsigned int i = 0; i < HASH_ENTRY_COUNT; ++i)
    {
        table[i].status_next = (i + 1) % HASH_ENTRY_COUNT;
        table[i].u.prev = i ? i - 1 : HASH_ENTRY_COUNT - 1;
    }
    gScrStringGlob[inst].inited = true;
    Sys_LeaveCriticalSection(CRITSECT_SCRIPT_STRING);
    SL_ResetCanonicalStrings(inst);
}

void SL_Shutdown(scriptInstance_t inst)
{
    if (gScrStringGlob[inst].inited)
        gScrStringGlob[inst].inited = false;
}

// ---- lookup ----------------------------------------------------------------------------------------

// Finds the text in its bucket's chain and moves a match to the bucket, so a repeated lookup costs one
// comparison. Called inside the string section.
template <class Text>
static unsigned int SL_FindInChain(HashEntry* table, unsigned int hash, scriptInstance_t inst,
                                   const Text& str, unsigned int len)
{
    HashEntry* bucket = &table[hash];
    if (str.Matches(GetRefString(inst, bucket->u.str), len))
        return bucket->u.str;

    HashEntry* prev = bucket;
    for (unsigned int index = Entry_Next(bucket); index != hash; index = Entry_Next(prev = &table[index]))
    {
        HashEntry* entry = &table[index];
        if (!str.Matches(GetRefString(inst, entry->u.str), len))
            continue;
        Entry_SetNext(prev, Entry_Next(entry));
        Entry_SetNext(entry, Entry_Next(bucket));
        Entry_SetNext(bucket, index);
        uint32_t found = entry->u.str;
        entry->u.str = bucket->u.str;
        bucket->u.str = found;
        return found;
    }
    return 0;
}

unsigned int SL_FindStringOfSize(scriptInstance_t inst, const char* str, unsigned int len)
{
    unsigned int hash = GetHashCode(str, len);
    Sys_EnterCriticalSection(CRITSECT_SCRIPT_STRING);
    HashEntry* table = SL_Table(inst);
    unsigned int id = 0;
    if (Entry_Status(&table[hash]) == HASH_STAT_HEAD)
        id = SL_FindInChain(table, hash, inst, PlainText{str}, len);
    Sys_LeaveCriticalSection(CRITSECT_SCRIPT_STRING);
    return id;
}

unsigned int SL_FindString(const char* str, scriptInstance_t inst)
{
    return SL_FindStringOfSize(inst, str, static_cast<unsigned int>(strlen(str) + 1));
}

// ---- references and users --------------------------------------------------------------------------

static void SL_AddUserInternal(RefString* ref, unsigned int user)
{
    if (!(RefString_User(ref) & user))
    {
        ref->data |= (user & 0xFF) << 16;
        ref->data += 1;
    }
}

void SL_AddUser(unsigned int stringValue, unsigned int user, scriptInstance_t inst)
{
    SL_AddUserInternal(GetRefString(inst, stringValue), user);
}

void SL_TransferRefToUser(scriptInstance_t inst, unsigned int stringValue, unsigned int user)
{
    RefString* ref = GetRefString(inst, stringValue);
    if (RefString_User(ref) & user)
        ref->data -= 1;
    else
        ref->data |= (user & 0xFF) << 16;
}

// ---- creation --------------------------------------------------------------------------------------

template <class Text>
static void SL_StoreNewString(scriptInstance_t inst, unsigned int id, const Text& str, unsigned int user,
                              unsigned int len)
{
    RefString* ref = GetRefString(inst, id);
    str.CopyTo(ref->str, len);
    ref->data = ((len & 0xFF) << 24) | ((user & 0xFF) << 16) | 1;
}

// `polynomial` is TextPolynomialForBucket of the text.
template <class Text>
static unsigned int SL_GetStringOfSizeWithPolynomial(scriptInstance_t inst, const Text& str,
                                                     unsigned int user, unsigned int len, int type,
                                                     uint32_t polynomial)
{
    unsigned int hash = BucketOf(polynomial, len);
    Sys_EnterCriticalSection(CRITSECT_SCRIPT_STRING);
    HashEntry* table = SL_Table(inst);
    HashEntry* bucket = &table[hash];
    unsigned int id;

    switch (Entry_Status(bucket))
    {
    case HASH_STAT_HEAD:
    {
        id = SL_FindInChain(table, hash, inst, str, len);
        if (id)
        {
            SL_AddUserInternal(GetRefString(inst, id), user);
            Sys_LeaveCriticalSection(CRITSECT_SCRIPT_STRING);
            return id;
        }
        if (!Entry_Next(&table[0]))
        {
            Sys_LeaveCriticalSection(CRITSECT_SCRIPT_STRING);
            SL_TableFull();
        }
        id = MT_AllocIndex(inst, static_cast<int>(len + 4), type);
        unsigned int spare = SL_TakeFirstFreeEntry(table);
        table[spare].status_next = HASH_STAT_MOVABLE | Entry_Next(bucket);
        table[spare].u.str = bucket->u.str;
        Entry_SetNext(bucket, spare);
        bucket->u.str = id;
        break;
    }
    case HASH_STAT_FREE:
        id = MT_AllocIndex(inst, static_cast<int>(len + 4), type);
        SL_UnlinkFreeEntry(table, hash);
        bucket->status_next = HASH_STAT_HEAD | hash;
        bucket->u.str = id;
        break;
    default:
    {
        // The bucket lends its place to a string of another chain: move that string to a spare entry.
        unsigned int prev = Entry_Next(bucket);
        while (Entry_Next(&table[prev]) != hash)
            prev = Entry_Next(&table[prev]);
        if (!Entry_Next(&table[0]))
        {
            Sys_LeaveCriticalSection(CRITSECT_SCRIPT_STRING);
            SL_TableFull();
        }
        id = MT_AllocIndex(inst, static_cast<int>(len + 4), type);
        unsigned int spare = SL_TakeFirstFreeEntry(table);
        Entry_SetNext(&table[prev], spare);
        table[spare].status_next = HASH_STAT_MOVABLE | Entry_Next(bucket);
        table[spare].u.str = bucket->u.str;
        bucket->status_next = HASH_STAT_HEAD | hash;
        bucket->u.str = id;
        break;
    }
    }
    SL_StoreNewString(inst, id, str, user, len);
    Sys_LeaveCriticalSection(CRITSECT_SCRIPT_STRING);
    return id;
}

unsigned int SL_GetStringOfSize(scriptInstance_t inst, const char* str, unsigned int user, unsigned int len,
                                int type)
{
    return SL_GetStringOfSizeWithPolynomial(inst, PlainText{str}, user, len, type,
                                            TextPolynomialForBucket(str, len));
}

unsigned int SL_GetConcatenatedString(scriptInstance_t inst, unsigned int first, unsigned int firstLen,
                                      unsigned int second, unsigned int secondLen, unsigned int user,
                                      int type)
{
    const unsigned int len = firstLen + secondLen + 1;
    const char* firstText = GetRefString(inst, first)->str;
    const char* secondText = GetRefString(inst, second)->str;
    // The first text's polynomial shifted past the second text and its terminator, plus the second's
    // (with its terminator), is the joined text's: each part is read once, as the copy reads it.
    const uint32_t polynomial = len >= 256
                                    ? 0
                                    : TextPolynomial(firstText, firstLen) * kPowersOf31.p[secondLen + 1] +
                                          TextPolynomial(secondText, secondLen + 1);
    return SL_GetStringOfSizeWithPolynomial(inst, JoinedText{firstText, firstLen, secondText}, user, len,
                                            type, polynomial);
}

unsigned int SL_GetString_(scriptInstance_t inst, const char* str, unsigned int user, int type)
{
    return SL_GetStringOfSize(inst, str, user, static_cast<unsigned int>(strlen(str) + 1), type);
}

unsigned int SL_GetString(const char* str, unsigned int user, scriptInstance_t inst)
{
    return SL_GetString_(inst, str, user, 6);
}

unsigned int Scr_AllocString(const char* s, int sys, scriptInstance_t inst)
{
    return SL_GetString(s, 1, inst);
}

// ---- release ---------------------------------------------------------------------------------------

void SL_FreeString(scriptInstance_t inst, unsigned int stringValue, RefString* refStr, unsigned int len)
{
    // The text is still there: its bucket is found from it again.
    unsigned int hash = GetHashCode(refStr->str, len);
    Sys_EnterCriticalSection(CRITSECT_SCRIPT_STRING);
    if (RefString_RefCount(refStr))
    {
        Sys_LeaveCriticalSection(CRITSECT_SCRIPT_STRING);
        return; // a reference was taken meanwhile
    }
    MT_FreeIndex(inst, stringValue, static_cast<int>(len + 4));

    HashEntry* table = SL_Table(inst);
    HashEntry* bucket = &table[hash];
    if (bucket->u.str == stringValue)
    {
        unsigned int second = Entry_Next(bucket);
        if (second == hash)
            SL_ReleaseEntry(table, hash);
        else
        {
            bucket->u.str = table[second].u.str;
            Entry_SetNext(bucket, Entry_Next(&table[second]));
            SL_ReleaseEntry(table, second);
            gScrStringGlob[inst].nextFreeEntry = bucket;
        }
    }
    else
    {
        HashEntry* prev = bucket;
        unsigned int index = Entry_Next(bucket);
        while (table[index].u.str != stringValue)
        {
            prev = &table[index];
            index = Entry_Next(prev);
        }
        Entry_SetNext(prev, Entry_Next(&table[index]));
        SL_ReleaseEntry(table, index);
    }
    Sys_LeaveCriticalSection(CRITSECT_SCRIPT_STRING);
}

// The length is only needed by the last reference, to free the string. Out of line: inlined into the
// variable store's release paths it made them too large to be inlined in turn.
void SL_RemoveRefToString(scriptInstance_t inst, unsigned int stringValue)
{
    RefString* ref = GetRefString(inst, stringValue);
    ref->data -= 1;
    if (!RefString_RefCount(ref))
        SL_FreeString(inst, stringValue, ref, static_cast<unsigned int>(SL_GetRefStringLen(ref) + 1));
}

void SL_ShutdownSystem(scriptInstance_t inst, unsigned int user)
{
    Sys_EnterCriticalSection(CRITSECT_SCRIPT_STRING);
    HashEntry* table = SL_Table(inst);
    for (unsigned int hash = 1; hash < HASH_ENTRY_COUNT; ++hash)
    {
        for (;;)
        {
            HashEntry* entry = &table[hash];
            if (Entry_Status(entry) == HASH_STAT_FREE)
                break;
            RefString* ref = GetRefString(inst, entry->u.str);
            if (!(RefString_User(ref) & user))
                break;
            ref->data &= ~((user & 0xFF) << 16);
            gScrStringGlob[inst].nextFreeEntry = nullptr;
            SL_RemoveRefToStringOfSize(inst, entry->u.str,
                                       static_cast<unsigned int>(SL_GetRefStringLen(ref) + 1));
            if (!gScrStringGlob[inst].nextFreeEntry)
                break;
        }
    }
    Sys_LeaveCriticalSection(CRITSECT_SCRIPT_STRING);
}

void Scr_ShutdownGameStrings(scriptInstance_t inst)
{
    SL_ShutdownSystem(inst, 1);
}

void SL_TransferSystem(unsigned int from, unsigned int to, scriptInstance_t inst)
{
    Sys_EnterCriticalSection(CRITSECT_SCRIPT_STRING);
    HashEntry* table = SL_Table(inst);
    for (unsigned int hash = 1; hash < HASH_ENTRY_COUNT; ++hash)
    {
        if (Entry_Status(&table[hash]) == HASH_STAT_FREE)
            continue;
        RefString* ref = GetRefString(inst, table[hash].u.str);
        if (RefString_User(ref) & from)
        {
            unsigned int user = (RefString_User(ref) & ~from) | to;
            ref->data = (ref->data & 0xFF00FFFFu) | ((user & 0xFF) << 16);
        }
    }
    Sys_LeaveCriticalSection(CRITSECT_SCRIPT_STRING);
}

void Scr_SetString(uint16_t* to, unsigned int from, scriptInstance_t inst)
{
    if (from)
        SL_AddRefToString(from, inst);
    unsigned int previous = *to;
    *to = static_cast<uint16_t>(from);
    if (previous)
        SL_RemoveRefToString(inst, previous);
}

void Scr_SetStringFromCharString(uint16_t* to, const char* from, scriptInstance_t inst)
{
    if (*to)
        SL_RemoveRefToString(inst, *to);
    *to = static_cast<uint16_t>(SL_GetString(from, 0, inst));
}

// ---- lower case ------------------------------------------------------------------------------------

static void SL_LowercaseCopy(char* out, const char* str, unsigned int len)
{
    for (unsigned int i = 0; i < len; ++i)
    {
        unsigned char c = static_cast<unsigned char>(str[i]);
        out[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
}

unsigned int SL_FindLowercaseString(const char* str, scriptInstance_t inst)
{
    char lower[SL_MAX_LOWERCASE_LEN];
    auto len = static_cast<unsigned int>(strlen(str) + 1);
    if (len > SL_MAX_LOWERCASE_LEN)
        return 0;
    SL_LowercaseCopy(lower, str, len);
    return SL_FindStringOfSize(inst, lower, len);
}

unsigned int SL_GetLowercaseStringOfSize(scriptInstance_t inst, const char* str, unsigned int user,
                                         unsigned int len, int type)
{
    char lower[SL_MAX_LOWERCASE_LEN];
    if (len > SL_MAX_LOWERCASE_LEN)
        Com_Error(ERR_DROP, "max string length exceeded: \"%s\"", str);
    SL_LowercaseCopy(lower, str, len);
    return SL_GetStringOfSize(inst, lower, user, len, type);
}

unsigned int SL_GetLowercaseString_(const char* str, unsigned int user, int type, scriptInstance_t inst)
{
    return SL_GetLowercaseStringOfSize(inst, str, user, static_cast<unsigned int>(strlen(str) + 1), type);
}

unsigned int SL_GetLowercaseString(const char* str, unsigned int user, scriptInstance_t inst)
{
    return SL_GetLowercaseString_(str, user, 6, inst);
}

unsigned int SL_ConvertToLowercase(scriptInstance_t inst, unsigned int stringValue, unsigned int user,
                                   int type)
{
    char lower[SL_MAX_LOWERCASE_LEN];
    RefString* ref = GetRefString(inst, stringValue);
    auto len = static_cast<unsigned int>(SL_GetRefStringLen(ref) + 1);
    if (len > SL_MAX_LOWERCASE_LEN)
        return stringValue;
    SL_LowercaseCopy(lower, ref->str, len);
    unsigned int lowered = SL_GetStringOfSize(inst, lower, user, len, type);
    SL_RemoveRefToStringOfSize(inst, stringValue, len);
    return lowered;
}

// ---- file names and conversions --------------------------------------------------------------------

static bool SL_IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

void CreateCanonicalFilename(char* newFilename, const char* filename, int count)
{
    const char* in = filename;
    while (SL_IsSeparator(*in))
        ++in;
    int room = count;
    for (;;)
    {
        auto c = static_cast<unsigned char>(*in++);
        if (c == '\\')
            c = '/';
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<unsigned char>(c + ('a' - 'A'));
        if (c && c < 0x20)
        {
            while (SL_IsSeparator(*in))
                ++in;
            continue;
        }
        *newFilename++ = static_cast<char>(c);
        if (!c)
            return;
        if (--room == 0)
            Com_Error(ERR_DROP, PLAIN_TEXT "Filename '%s' exceeds maximum length of %d", filename, count);
        if (c == '/')
        {
            while (SL_IsSeparator(*in))
                ++in;
        }
    }
}

unsigned int Scr_CreateCanonicalFilename(scriptInstance_t inst, const char* filename)
{
    char canonical[1024];
    CreateCanonicalFilename(canonical, filename, sizeof(canonical));
    return SL_GetString_(inst, canonical, 0, 7);
}

unsigned int SL_GetStringForFloat(float f, scriptInstance_t inst)
{
    char text[128];
    snprintf(text, sizeof(text), "%g", f);
    return SL_GetString_(inst, text, 0, 15);
}

unsigned int SL_GetStringForInt(scriptInstance_t inst, int i)
{
    char text[128];
    snprintf(text, sizeof(text), "%i", i);
    return SL_GetString_(inst, text, 0, 15);
}

unsigned int SL_GetStringForVector(scriptInstance_t inst, const float* v)
{
    char text[128];
    snprintf(text, sizeof(text), "(%g, %g, %g)", v[0], v[1], v[2]);
    return SL_GetString_(inst, text, 0, 15);
}
