// Canonical strings of the two script instances: reference-counted texts in each instance's memory
// tree, found through a fixed hash table and named by 16-bit ids (the memory-tree node of the text).
#pragma once

#include <cstddef>
#include <cstdint>

enum scriptInstance_t
{
    SCRIPTINSTANCE_SERVER = 0,
    SCRIPTINSTANCE_CLIENT = 1,
    SCRIPT_INSTANCE_MAX = 2,
};

// Buckets 1..24,999; entry 0 anchors the free list.
constexpr int HASH_ENTRY_COUNT = 25000;
constexpr int HASH_BUCKET_MODULUS = 24999;
constexpr uint32_t HASH_STAT_MASK = 0x30000;
constexpr uint32_t HASH_STAT_FREE = 0;
constexpr uint32_t HASH_STAT_MOVABLE = 0x10000; // holds a string of another bucket's chain
constexpr uint32_t HASH_STAT_HEAD = 0x20000;    // heads the chain of its own bucket
constexpr uint32_t HASH_NEXT_MASK = 0xFFFF;

// Longest text (with its terminator) that the lower-case forms handle.
constexpr int SL_MAX_LOWERCASE_LEN = 8192;

// A 32-bit header, then the text and its terminator. From the most significant end the header holds
// byteLen (length with terminator, low 8 bits), user (one bit per holder) and refCount (low half), so
// adding 1 to the whole word adds a reference.
struct RefString
{
    uint32_t data;
    char str[1];
};

inline unsigned int RefString_ByteLen(const RefString* ref)
{
    return ref->data >> 24;
}
inline unsigned int RefString_User(const RefString* ref)
{
    return (ref->data >> 16) & 0xFF;
}
inline unsigned int RefString_RefCount(const RefString* ref)
{
    return ref->data & 0xFFFF;
}

struct HashEntry
{
    uint32_t status_next; // bits 0-15 the next entry of this entry's list, bits 16-17 the status
    union
    {
        uint32_t prev; // a free entry: the previous free entry
        uint32_t str;  // a used entry: the string id
    } u;
};

struct scrStringGlob_t
{
    HashEntry hashTable[HASH_ENTRY_COUNT];
    bool inited;
    HashEntry* nextFreeEntry; // set by a removal that moved a string into its bucket
};

extern scrStringGlob_t* gScrStringGlob;

// ---- lifecycle -------------------------------------------------------------------------------------

// Static initialiser: takes both instances' hash tables from physical memory.
void SL_StaticInit();
void SL_Init(scriptInstance_t inst);
void SL_Shutdown(scriptInstance_t inst);

// ---- lookup and creation (len counts the terminator) -----------------------------------------------

unsigned int SL_FindString(const char* str, scriptInstance_t inst);
unsigned int SL_FindStringOfSize(scriptInstance_t inst, const char* str, unsigned int len);
unsigned int SL_FindLowercaseString(const char* str, scriptInstance_t inst);
unsigned int SL_GetStringOfSize(scriptInstance_t inst, const char* str, unsigned int user, unsigned int len,
                                int type);
// The text of `first` followed by that of `second` (lengths without terminators).
unsigned int SL_GetConcatenatedString(scriptInstance_t inst, unsigned int first, unsigned int firstLen,
                                      unsigned int second, unsigned int secondLen, unsigned int user,
                                      int type);
unsigned int SL_GetString_(scriptInstance_t inst, const char* str, unsigned int user, int type);
unsigned int SL_GetString(const char* str, unsigned int user, scriptInstance_t inst);
unsigned int SL_GetLowercaseStringOfSize(scriptInstance_t inst, const char* str, unsigned int user,
                                         unsigned int len, int type);
unsigned int SL_GetLowercaseString_(const char* str, unsigned int user, int type, scriptInstance_t inst);
unsigned int SL_GetLowercaseString(const char* str, unsigned int user, scriptInstance_t inst);
unsigned int SL_ConvertToLowercase(scriptInstance_t inst, unsigned int stringValue, unsigned int user,
                                   int type);
unsigned int Scr_AllocString(const char* s, int sys, scriptInstance_t inst);
unsigned int SL_GetStringForFloat(float f, scriptInstance_t inst);
unsigned int SL_GetStringForInt(scriptInstance_t inst, int i);
unsigned int SL_GetStringForVector(scriptInstance_t inst, const float* v);
unsigned int Scr_CreateCanonicalFilename(scriptInstance_t inst, const char* filename);

// ---- references and users --------------------------------------------------------------------------

inline void SL_AddRefToString(unsigned int stringValue, scriptInstance_t inst);
void SL_RemoveRefToString(scriptInstance_t inst, unsigned int stringValue);
inline void SL_RemoveRefToStringOfSize(scriptInstance_t inst, unsigned int stringValue, unsigned int len);
// Frees a string whose last reference went (len counts the terminator); a reference taken meanwhile
// keeps it.
void SL_FreeString(scriptInstance_t inst, unsigned int stringValue, RefString* refStr, unsigned int len);
void SL_AddUser(unsigned int stringValue, unsigned int user, scriptInstance_t inst);
void SL_TransferRefToUser(scriptInstance_t inst, unsigned int stringValue, unsigned int user);
void SL_ShutdownSystem(scriptInstance_t inst, unsigned int user);
void Scr_ShutdownGameStrings(scriptInstance_t inst);
void SL_TransferSystem(unsigned int from, unsigned int to, scriptInstance_t inst);
void Scr_SetString(uint16_t* to, unsigned int from, scriptInstance_t inst);
void Scr_SetStringFromCharString(uint16_t* to, const char* from, scriptInstance_t inst);

// ---- access ----------------------------------------------------------------------------------------

const char* SL_ConvertToString(unsigned int stringValue, scriptInstance_t inst);
const char* SL_ConvertToStringSafe(unsigned int stringValue, scriptInstance_t inst);
unsigned int SL_ConvertFromRefString(scriptInstance_t inst, const RefString* refString);
unsigned int SL_ConvertFromString(scriptInstance_t inst, const char* str);
unsigned int Scr_GetHashCode(const char* str, unsigned int len);
void CreateCanonicalFilename(char* newFilename, const char* filename, int count);

// ---- the hot accessors, inline: every value copy and release of a string goes through them -------

// The node buffer of each instance's memory tree seen as bytes: string ids are offsets into it in nodes.
struct scrMemTreePub_t
{
    char* mt_buffer;
};

extern scrMemTreePub_t gScrMemTreePub[SCRIPT_INSTANCE_MAX];

inline RefString* GetRefString(scriptInstance_t inst, unsigned int stringValue)
{
    return reinterpret_cast<RefString*>(gScrMemTreePub[inst].mt_buffer + 12 * stringValue);
}

inline RefString* GetRefString(scriptInstance_t inst, const char* str)
{
    return reinterpret_cast<RefString*>(const_cast<char*>(str) - offsetof(RefString, str));
}

// The length byte holds the low 8 bits of length plus terminator; longer texts are found by stepping
// 256 bytes at a time to the terminator.
inline int SL_GetRefStringLen(const RefString* refString)
{
    int len = static_cast<int>((RefString_ByteLen(refString) - 1) & 0xFF);
    while (refString->str[len])
        len += 256;
    return len;
}

inline int SL_GetStringLen(scriptInstance_t inst, unsigned int stringValue)
{
    return SL_GetRefStringLen(GetRefString(inst, stringValue));
}

inline void SL_AddRefToString(unsigned int stringValue, scriptInstance_t inst)
{
    GetRefString(inst, stringValue)->data += 1;
}

inline void SL_RemoveRefToStringOfSize(scriptInstance_t inst, unsigned int stringValue, unsigned int len)
{
    RefString* ref = GetRefString(inst, stringValue);
    ref->data -= 1;
    if (!RefString_RefCount(ref))
        SL_FreeString(inst, stringValue, ref, len);
}
