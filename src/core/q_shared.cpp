// Text utilities, byte order, per-thread data set-up and the orientation and lean helpers.
#include "core/q_shared.h"

#include "core/com_print.h"
#include "core/pmem.h"
#include "core/q_angles.h"
#include "core/threads.h"
#include "platform/sys_main.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

// ---- strings ---------------------------------------------------------------------------------------

void I_strncpyz(char* dest, const char* src, int destsize)
{
    // A size of zero or less leaves dest untouched, without even a terminator.
    if (destsize <= 0)
        return;
    // strncpy fills the unused part of its range with zeros, so the whole buffer is written
    // however short src is. It leaves no terminator when src is too long, hence the store below:
    // with destsize 4, "abcdef" becomes "abc".
    strncpy(dest, src, static_cast<size_t>(destsize) - 1);
    dest[destsize - 1] = 0;
}

// size is the full size of dest, not the room left. With size 8 and "abcde" already there,
// I_strncpyz gets 3 bytes and appends at most two characters; a longer src is cut silently.
void I_strncat(char* dest, int size, const char* src)
{
    int len = static_cast<int>(strlen(dest));
    // A dest that is already full is fatal even when src is empty.
    if (len >= size - 1)
        Com_Error(ERR_FATAL, PLAIN_TEXT "I_strncat: already overflowed");
    I_strncpyz(dest + len, src, size - len);
}

// Returns exactly -1, 0 or 1, and 0 when n is zero or less. Bytes compare as signed, so those from
// 0x80 up sort before ASCII, the reverse of the C library's strncmp.
int I_strncmp(const char* s1, const char* s2, int n)
{
    for (int i = 0; i < n; ++i)
    {
        signed char c1 = static_cast<signed char>(s1[i]);
        signed char c2 = static_cast<signed char>(s2[i]);
        if (c1 != c2)
            return c1 < c2 ? -1 : 1;
        if (!c1)
            break;
    }
    return 0;
}

int I_strcmp(const char* s1, const char* s2)
{
    return I_strncmp(s1, s2, INT_MAX);
}

// The C library's compare folds exactly the ASCII letters in the "C" locale this program never leaves,
// and costs a fraction of a folded byte loop: every command, dvar and token name goes through here.
int I_strnicmp(const char* s1, const char* s2, int n)
{
    // A negative n would turn into a huge size_t in the call below.
    if (n <= 0)
        return 0;
    int result = strncasecmp(s1, s2, static_cast<size_t>(n));
    // The library promises only the sign of its result; this reduces it to -1, 0 or 1.
    return (result > 0) - (result < 0);
}

int I_stricmp(const char* s1, const char* s2)
{
    int result = strcasecmp(s1, s2);
    return (result > 0) - (result < 0);
}

// Returns a pointer into s at the first match. An empty sub matches at the first character, but an
// empty s gives null whatever sub is, because it is tested first.
const char* I_stristr(const char* s, const char* sub)
{
    if (!*s)
        return nullptr;
    for (; *s; ++s)
    {
        int i = 0;
        // The runtime library's lower-casing in the "C" locale: the ASCII letters only.
        while (sub[i] && I_FoldAscii(static_cast<unsigned char>(s[i])) ==
                             I_FoldAscii(static_cast<unsigned char>(sub[i])))
            ++i;
        if (!sub[i])
            return s;
    }
    return nullptr;
}

// Returns 0 on a match, as a compare does. '*' stands for any run of characters, even none, and
// '?' for exactly one; letters match in either case.
int I_stricmpwild(const char* wild, const char* s)
{
    for (;;)
    {
        unsigned char w = static_cast<unsigned char>(*wild);
        unsigned char c = static_cast<unsigned char>(*s);
        if (w == '*')
        {
            if (!wild[1])
                return 0;
            // First let the star take one more character, by recursing with the pattern still on
            // it; only if that fails does the star match nothing and the loop move past it. For
            // "a*c" against "abc" the star takes 'b', then 'c' meets 'c'. The recursion can go as
            // deep as s is long.
            if (c && I_stricmpwild(wild, s + 1) == 0)
                return 0;
            ++wild;
            continue;
        }
        if (!w && !c)
            return 0;
        if (w == '?' && c)
        {
            ++wild;
            ++s;
            continue;
        }
        int lw = I_FoldAscii(w);
        int lc = I_FoldAscii(c);
        if (w != '?' && lw == lc && w)
        {
            ++wild;
            ++s;
            continue;
        }
        // A '?' at the end of s also lands here and gives 1. After a star the sign comes from the
        // attempt in which it matched nothing, so only zero or nonzero is meaningful then.
        return lw - lc < 0 ? -1 : 1;
    }
}

char* I_strlwr(char* s)
{
    for (char* p = s; *p; ++p)
        if (*p >= 'A' && *p <= 'Z')
            *p = static_cast<char>(*p - 'A' + 'a');
    return s;
}

char* I_strupr(char* s)
{
    for (char* p = s; *p; ++p)
        if (*p >= 'a' && *p <= 'z')
            *p = static_cast<char>(*p - 'a' + 'A');
    return s;
}

int I_islower(int c)
{
    return c >= 'a' && c <= 'z';
}
int I_isupper(int c)
{
    return c >= 'A' && c <= 'Z';
}
int I_isdigit(int c)
{
    return c >= '0' && c <= '9';
}
int I_iscsym(int c)
{
    return I_islower(c) || I_isupper(c) || I_isdigit(c) || c == '_';
}
int I_isforfilename(int c)
{
    return c != '/';
}

// Counts bytes outside colour codes; each code is two characters long and adds nothing.
int I_DrawStrlen(const char* str)
{
    int count = 0;
    while (*str)
    {
        if (Q_IsColorString(str))
        {
            str += 2;
            continue;
        }
        ++count;
        ++str;
    }
    return count;
}

// Works in place: d never gets ahead of s, so no character is overwritten before it is read.
// Colour codes and bytes outside 0x20 to 0x7E are dropped.
char* I_CleanStr(char* string)
{
    char* d = string;
    for (const char* s = string; *s;)
    {
        if (Q_IsColorString(s))
        {
            s += 2;
            continue;
        }
        unsigned char c = static_cast<unsigned char>(*s++);
        if (c >= 0x20 && c <= 0x7E)
            *d++ = static_cast<char>(c);
    }
    *d = 0;
    return string;
}

char I_CleanChar(char character)
{
    // 0x92 is the curly apostrophe of Windows-1252. Without the cast, a signed char would hold
    // -110 and never equal it.
    return static_cast<unsigned char>(character) == 0x92 ? '\'' : character;
}

// ---- formatting ------------------------------------------------------------------------------------

char* va_NextBuffer()
{
    // The ring belongs to the calling thread's slot, so no lock is needed, but Com_InitThreadData
    // must have set that slot. A returned buffer is reused after VA_BUFFER_COUNT further calls on
    // the same thread.
    auto* info = static_cast<va_info_t*>(Sys_GetValue(THREAD_VALUE_VA));
    int index = info->index;
    info->index = (index + 1) % VA_BUFFER_COUNT;
    return info->va_string[index];
}

char* va(const char* format, ...)
{
    char* buf = va_NextBuffer();
    va_list ap;
    va_start(ap, format);
    int len = vsnprintf(buf, VA_BUFFER_SIZE, format, ap);
    va_end(ap);
    buf[VA_BUFFER_SIZE - 1] = 0;
    // A length equal to the buffer size is already too long, since the terminator needs a byte.
    if (len < 0 || len >= VA_BUFFER_SIZE)
        Com_Error(ERR_DROP, PLAIN_TEXT "Attempted to overrun string in call to va()");
    return buf;
}

// size must be at least 1, as the last byte is always written. The result is the untruncated
// length, so it can exceed what dest holds.
int Com_sprintf(char* dest, int size, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int result = vsnprintf(dest, static_cast<size_t>(size), fmt, ap);
    va_end(ap);
    dest[size - 1] = 0;
    return result;
}

// Appends at *pos and advances it, so calls can be chained. With size 10 and *pos 6, "hello" has 4
// bytes of space: "hel" is stored, 5 is returned and *pos becomes 9. The next call then returns -1
// and writes nothing.
int Com_sprintfPos(char* dest, int size, int* pos, const char* fmt, ...)
{
    if (*pos >= size - 1)
        return -1;
    int space = size - *pos;
    va_list ap;
    va_start(ap, fmt);
    int result = vsnprintf(dest + *pos, static_cast<size_t>(space), fmt, ap);
    va_end(ap);
    dest[size - 1] = 0;
    // vsnprintf reports the untruncated length: anything that did not fit counts as cut.
    if (result < 0 || result >= space)
        *pos = size - 1;
    else
        *pos += result;
    return result;
}

// ---- paths -----------------------------------------------------------------------------------------

const char* Com_GetFilenameSubString(const char* pathname)
{
    // Without a separator the whole name is returned; after a trailing one, the empty string.
    const char* last = pathname;
    for (const char* p = pathname; *p; ++p)
        if (*p == '/' || *p == '\\')
            last = p + 1;
    return last;
}

// Returns a pointer to the last dot, or to the terminator when there is no extension, never null.
const char* Com_GetExtensionSubString(const char* filename)
{
    const char* dot = nullptr;
    const char* p = filename;
    for (; *p; ++p)
    {
        // A separator discards dots seen so far, so "a.b/c" has no extension.
        if (*p == '/' || *p == '\\')
            dot = nullptr;
        else if (*p == '.')
            dot = p;
    }
    return dot ? dot : p;
}

void Com_StripExtension(const char* in, char* out)
{
    // The end is found before copying starts, so out may be the same buffer as in.
    const char* ext = Com_GetExtensionSubString(in);
    while (in != ext)
        *out++ = *in++;
    *out = 0;
}

void Com_DefaultExtension(char* path, int maxSize, const char* extension)
{
    size_t len = strlen(path);
    if (len)
    {
        // Scans back from the end for a dot in the last path component. The first character is not
        // tested, so ".cfg" counts as having no extension.
        for (const char* src = path + len - 1; *src != '/' && src != path; --src)
        {
            if (*src == '.')
                return;
        }
    }
    // The copy is needed because path is both source and destination of the print, and overlapping
    // arguments are undefined there.
    char oldPath[64];
    I_strncpyz(oldPath, path, sizeof(oldPath));
    Com_sprintf(path, maxSize, "%s%s", oldPath, extension);
}

bool Com_IsLegacyXModelName(const char* name)
{
    // name[6] is read only after six characters matched, so a shorter name is never read past its
    // end.
    return I_strnicmp(name, "xmodel", 6) == 0 && name[6] == '/';
}

// ---- byte order ------------------------------------------------------------------------------------

int16_t (*_BigShort)(int16_t);
int16_t (*_LittleShort)(int16_t);
int32_t (*_BigLong)(int32_t);
int32_t (*_LittleLong)(int32_t);
uint64_t (*_LittleLong64)(uint64_t);
// Swapped floats travel as integers, since reversed bytes may form a signalling NaN that a float
// load can alter.
float (*_LittleFloatRead)(int32_t);
int32_t (*_LittleFloatWrite)(float);

int16_t ShortSwap(int16_t l)
{
    // Unsigned, so that the right shift brings in zeros rather than copies of the sign bit: 0x1234
    // becomes 0x3412.
    auto u = static_cast<uint16_t>(l);
    return static_cast<int16_t>(static_cast<uint16_t>((u >> 8) | (u << 8)));
}

int16_t ShortNoSwap(int16_t l)
{
    return l;
}

int32_t LongSwap(int32_t l)
{
    return static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(l)));
}

int32_t LongNoSwap(int32_t l)
{
    return l;
}

uint64_t Long64Swap(uint64_t ll)
{
    return __builtin_bswap64(ll);
}

uint64_t Long64NoSwap(uint64_t ll)
{
    return ll;
}

float FloatReadSwap(int32_t n)
{
    uint32_t u = __builtin_bswap32(static_cast<uint32_t>(n));
    float f;
    memcpy(&f, &u, sizeof(f));
    return f;
}

float FloatReadNoSwap(int32_t n)
{
    float f;
    memcpy(&f, &n, sizeof(f));
    return f;
}

int32_t FloatWriteSwap(float f)
{
    uint32_t u;
    memcpy(&u, &f, sizeof(u));
    return static_cast<int32_t>(__builtin_bswap32(u));
}

int32_t FloatWriteNoSwap(float f)
{
    int32_t n;
    memcpy(&n, &f, sizeof(n));
    return n;
}

// Must run before any of the byte order wrappers, which call through these pointers unchecked;
// until then they are null.
void Swap_Init()
{
    const uint16_t probe = 1;
    // The lowest-addressed byte of 1 is 1 on a little-endian host and 0 on a big-endian one.
    bool bigEndian = *reinterpret_cast<const uint8_t*>(&probe) == 0;
    if (bigEndian)
    {
        _BigShort = ShortNoSwap;
        _BigLong = LongNoSwap;
        _LittleShort = ShortSwap;
        _LittleLong = LongSwap;
        _LittleLong64 = Long64Swap;
        _LittleFloatRead = FloatReadSwap;
        _LittleFloatWrite = FloatWriteSwap;
    }
    else
    {
        _BigShort = ShortSwap;
        _BigLong = LongSwap;
        _LittleShort = ShortNoSwap;
        _LittleLong = LongNoSwap;
        _LittleLong64 = Long64NoSwap;
        _LittleFloatRead = FloatReadNoSwap;
        _LittleFloatWrite = FloatWriteNoSwap;
    }
}

// Swapping twice restores the value, so this and the wrappers below serve both reading and
// writing.
int16_t BigShort(int16_t s)
{
    return _BigShort(s);
}
int32_t BigLong(int32_t l)
{
    return _BigLong(l);
}
int16_t LittleShort(int16_t s)
{
    return _LittleShort(s);
}
int32_t LittleLong(int32_t l)
{
    return _LittleLong(l);
}

// ---- per-thread data -------------------------------------------------------------------------------

// One block of formatting buffers per thread slot.
static va_info_t* va_info;
ComJumpBuffer g_com_error[THREAD_CONTEXT_COUNT];
// One collision trace record per thread slot; the collision model owns what is inside.
alignas(16) static unsigned char g_traceThreadInfo[THREAD_CONTEXT_COUNT][256];

// Must come before Com_InitThreadData, which hands out addresses inside this block. Later calls
// keep the first allocation.
void Com_InitVaBuffers()
{
    if (!va_info)
        va_info = static_cast<va_info_t*>(PMem_AllocNamed(THREAD_CONTEXT_COUNT * sizeof(va_info_t), 32,
                                                          PHYS_MEM1, PHYS_ALLOC_HIGH, "va_info", TRACK_MISC));
}

// threadContext must be below THREAD_CONTEXT_COUNT and differ between threads; two threads on one
// slot would share format buffers, error jump buffer and trace record.
void Com_InitThreadData(int threadContext)
{
    Sys_SetValue(THREAD_VALUE_VA, &va_info[threadContext]);
    Sys_SetValue(THREAD_VALUE_COM_ERROR, &g_com_error[threadContext]);
    Sys_SetValue(THREAD_VALUE_TRACE, g_traceThreadInfo[threadContext]);
}

void* Com_GetTraceThreadInfoSlot(int threadContext)
{
    return g_traceThreadInfo[threadContext];
}

// ---- orientation and lean --------------------------------------------------------------------------

void OrientationPosToWorldPos(const orientation_t* orient, const float* pos, float* out)
{
    // out must not be pos: out[0] is written while pos[0] is still needed for the other two
    // components.
    for (int i = 0; i < 3; ++i)
        out[i] = orient->origin[i] + pos[0] * orient->axis[0][i] + pos[1] * orient->axis[1][i] +
                 pos[2] * orient->axis[2][i];
}

// Rotation only; a direction has no position, so the origin is left out.
void OrientationDirToWorldDir(const orientation_t* orient, const float* dir, float* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = dir[0] * orient->axis[0][i] + dir[1] * orient->axis[1][i] + dir[2] * orient->axis[2][i];
}

// The result applies orFirst, then orSecond. out must be separate from both, since its axis is
// written while theirs are still being read.
void OrientationConcatenate(const orientation_t* orFirst, const orientation_t* orSecond, orientation_t* out)
{
    for (int i = 0; i < 3; ++i)
        OrientationDirToWorldDir(orSecond, orFirst->axis[i], out->axis[i]);
    OrientationPosToWorldPos(orSecond, orFirst->origin, out->origin);
}

// The transpose is the inverse only for an orthonormal axis, so a scaled one does not invert. With
// forward (0,1,0), left (-1,0,0) and origin (10,0,0), the new origin is (0,10,0). out must not be
// in.
void OrientationInvert(const orientation_t* in, orientation_t* out)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out->axis[i][j] = in->axis[j][i];
    for (int i = 0; i < 3; ++i)
        out->origin[i] = -(in->origin[0] * in->axis[i][0] + in->origin[1] * in->axis[i][1] +
                           in->origin[2] * in->axis[i][2]);
}

// Eases out toward full lean and keeps the sign: 0.5 gives 0.75, -0.5 gives -0.75, 1 gives 1.
float GetLeanFraction(float fFrac)
{
    return fFrac * (2.0f - fabsf(fFrac));
}

// Undoes GetLeanFraction for fractions from 0 to 1: 0.75 gives 1 - sqrt(0.25) = 0.5. Above 1 the
// root has no real value.
float UnGetLeanFraction(float fFrac)
{
    if (fFrac == 1.0f)
        return 1.0f;
    return 1.0f - sqrtf(1.0f - fFrac);
}

void AddLeanToPosition(float* position, float fViewYaw, float fLeanFrac, float fViewRoll, float fLeanDist)
{
    if (fLeanFrac == 0.0f)
        return;
    float frac = GetLeanFraction(fLeanFrac);
    float angles[3] = {0.0f, fViewYaw, frac * fViewRoll};
    float right[3];
    AngleVectors(angles, nullptr, right, nullptr);
    float dist = frac * fLeanDist;
    for (int i = 0; i < 3; ++i)
        position[i] += dist * right[i];
}
