// Text utilities, byte order, per-thread data set-up, orientation helpers and the shared small helpers
// (filters, string hash, calendar time, memory fill) that every subsystem uses.
#pragma once

#include <array>
#include <climits>
#include <cstdarg>
#include <cstddef>
#include <cstdint>

// ASCII case folding (only 'A'-'Z' change) as a table: every name compare and name hash folds each byte,
// and a lookup is cheaper than the two range tests.
inline constexpr std::array<unsigned char, 256> i_asciiFold = []
{
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return table;
}();

// c is a byte value (0-255).
inline int I_FoldAscii(int c)
{
    return i_asciiFold[c];
}

#define PRINTF_LIKE(fmt, first) __attribute__((format(printf, fmt, first)))

// Thread slots: one per engine thread.
constexpr int THREAD_CONTEXT_COUNT = 7;

// ---- strings ---------------------------------------------------------------------------------------

void I_strncpyz(char* dest, const char* src, int destsize);
void I_strncat(char* dest, int size, const char* src);
int I_strncmp(const char* s1, const char* s2, int n);
int I_strcmp(const char* s1, const char* s2);
int I_strnicmp(const char* s1, const char* s2, int n);
int I_stricmp(const char* s1, const char* s2);
const char* I_stristr(const char* s, const char* sub);
int I_stricmpwild(const char* wild, const char* s);
char* I_strlwr(char* s);
char* I_strupr(char* s);
int I_islower(int c);
int I_isupper(int c);
int I_isdigit(int c);
int I_iscsym(int c);
int I_isforfilename(int c);
int I_DrawStrlen(const char* str);
char* I_CleanStr(char* string);
char I_CleanChar(char character);

// Colour codes: '^' followed by a digit.
#define Q_COLOR_ESCAPE '^'
inline bool Q_IsColorString(const char* p)
{
    return p && p[0] == Q_COLOR_ESCAPE && p[1] >= '0' && p[1] <= '9';
}
inline int ColorIndex(char c)
{
    return (c >= '0' && c <= '9') ? c - '0' : 7;
}

// ---- formatting ------------------------------------------------------------------------------------

constexpr int VA_BUFFER_COUNT = 8;
constexpr int VA_BUFFER_SIZE = 1024;

// One thread slot's ring of formatting buffers (8,196 bytes: the index follows the buffers).
struct va_info_t
{
    char va_string[VA_BUFFER_COUNT][VA_BUFFER_SIZE];
    int index;
};
static_assert(sizeof(va_info_t) == 8196);

char* va(const char* format, ...) PRINTF_LIKE(1, 2);
// The thread's next formatting buffer, as va takes it, for a text made otherwise.
char* va_NextBuffer();
int Com_sprintf(char* dest, int size, const char* fmt, ...) PRINTF_LIKE(3, 4);
int Com_sprintfPos(char* dest, int size, int* pos, const char* fmt, ...) PRINTF_LIKE(4, 5);

// ---- paths -----------------------------------------------------------------------------------------

const char* Com_GetFilenameSubString(const char* pathname);
const char* Com_GetExtensionSubString(const char* filename);
void Com_StripExtension(const char* in, char* out);
void Com_DefaultExtension(char* path, int maxSize, const char* extension);
bool Com_IsLegacyXModelName(const char* name);

// ---- byte order ------------------------------------------------------------------------------------

void Swap_Init();
int16_t ShortSwap(int16_t l);
int16_t ShortNoSwap(int16_t l);
int32_t LongSwap(int32_t l);
int32_t LongNoSwap(int32_t l);
uint64_t Long64Swap(uint64_t ll);
uint64_t Long64NoSwap(uint64_t ll);
float FloatReadSwap(int32_t n);
float FloatReadNoSwap(int32_t n);
int32_t FloatWriteSwap(float f);
int32_t FloatWriteNoSwap(float f);

extern int16_t (*_BigShort)(int16_t);
extern int16_t (*_LittleShort)(int16_t);
extern int32_t (*_BigLong)(int32_t);
extern int32_t (*_LittleLong)(int32_t);
extern uint64_t (*_LittleLong64)(uint64_t);
extern float (*_LittleFloatRead)(int32_t);
extern int32_t (*_LittleFloatWrite)(float);

int16_t BigShort(int16_t s);
int32_t BigLong(int32_t l);
int16_t LittleShort(int16_t s);
int32_t LittleLong(int32_t l);

// ---- per-thread data -------------------------------------------------------------------------------

// Static initialiser: the va buffers of every thread slot, from physical memory.
void Com_InitVaBuffers();
void Com_InitThreadData(int threadContext);
// The collision trace record of a thread slot (what per-thread value 3 points to on that thread).
void* Com_GetTraceThreadInfoSlot(int threadContext);

// ---- orientation and lean --------------------------------------------------------------------------

struct orientation_t
{
    float origin[3];
    float axis[3][3];
};

void OrientationPosToWorldPos(const orientation_t* orient, const float* pos, float* out);
void OrientationDirToWorldDir(const orientation_t* orient, const float* dir, float* out);
void OrientationConcatenate(const orientation_t* orFirst, const orientation_t* orSecond, orientation_t* out);
void OrientationInvert(const orientation_t* in, orientation_t* out);
float GetLeanFraction(float fFrac);
float UnGetLeanFraction(float fFrac);
void AddLeanToPosition(float* position, float fViewYaw, float fLeanFrac, float fViewRoll, float fLeanDist);

// ---- shared helpers --------------------------------------------------------------------------------

struct qtime_s
{
    int tm_sec;
    int tm_min;
    int tm_hour;
    int tm_mday;
    int tm_mon;
    int tm_year;
    int tm_wday;
    int tm_yday;
    int tm_isdst;
};

int Com_Filter(const char* filter, const char* name, int caseSensitive);
int Com_HashKey(const char* string, int maxlen);
int Com_RealTime(qtime_s* qtime);
// Reads the host's time zone, which the C library otherwise reads (from the heap) the first time a local
// time is asked for: start-up calls it, so that a save's header or the script's date in a frame takes
// nothing from the heap.
void Com_InitRealTime();
void Com_Memcpy(void* dest, const void* src, int count);
void Com_Memset(void* dest, int val, int count);
#ifdef BRANDVELL_TEST_HOOKS
extern int com_memsetLineZeroBytes; // bytes the last Com_Memset zeroed by whole cache lines
#endif
