// Shared helpers: the wildcard filter of console listings, the message string hash, the calendar time
// and the memory fill that zeroes large blocks a cache line at a time.
#include "core/q_shared.h"

#include "host/os/os.h"

#include <cctype>
#include <cstring>
#include <ctime>

// The default locale's folding, which leaves the bytes from 0x80 on alone.
static int Com_FilterFold(signed char c)
{
    // tolower is defined only for unsigned char values and EOF, so a negative byte must not reach
    // it.
    return (c >= 0) ? tolower(c) : c;
}

static bool Com_FilterCharEqual(signed char a, signed char b, int caseSensitive)
{
    return caseSensitive ? a == b : Com_FilterFold(a) == Com_FilterFold(b);
}

// Returns the start of the first occurrence of text in name, or null. An empty name gives null
// whatever the text is, because the outer loop never runs.
static const char* Com_FilterFind(const char* name, const char* text, int caseSensitive)
{
    size_t len = strlen(text);
    for (; *name; ++name)
    {
        size_t i = 0;
        while (i < len && name[i] &&
               Com_FilterCharEqual(static_cast<signed char>(name[i]), static_cast<signed char>(text[i]),
                                   caseSensitive))
            ++i;
        if (i == len)
            return name;
    }
    return nullptr;
}

// A ']' closes a set unless another ']' follows it.
static bool Com_FilterClosesSet(const char* p)
{
    return p[0] == ']' && p[1] != ']';
}

// Walks filter and name together and never goes back to try a later match. The match succeeds as
// soon as the filter runs out, even with name text left over: "map" accepts "map_restart".
int Com_Filter(const char* filter, const char* name, int caseSensitive)
{
    char buf[1024];
    while (*filter)
    {
        if (*filter == '*')
        {
            ++filter;
            int i = 0;
            // Only '*' and '?' end the literal run, so a '[' after a star is searched for as plain
            // text. A run longer than 1023 bytes is cut here and its rest is compared character by
            // character.
            while (*filter && *filter != '*' && *filter != '?' && i < static_cast<int>(sizeof(buf)) - 1)
                buf[i++] = *filter++;
            buf[i] = 0;
            // An empty run, as in "**" or a trailing star, leaves name where it is.
            if (i)
            {
                const char* found = Com_FilterFind(name, buf, caseSensitive);
                if (!found)
                    return false;
                name = found + i;
            }
        }
        else if (*filter == '?')
        {
            ++filter;
            // At the end of name a '?' still passes, so "ab?" accepts "ab".
            if (*name)
                ++name;
        }
        else if (filter[0] == '[' && filter[1] == '[')
        {
            ++filter;
        }
        else if (*filter == '[')
        {
            ++filter;
            bool found = false;
            auto c = static_cast<signed char>(*name);
            while (*filter && !found)
            {
                if (Com_FilterClosesSet(filter))
                    break;
                // A dash just before the closing bracket is an ordinary member: "[a-]" holds 'a'
                // and '-'. If a second ']' follows, the first one is the range's upper end.
                if (filter[1] == '-' && filter[2] && (filter[2] != ']' || filter[3] == ']'))
                {
                    auto lo = static_cast<signed char>(filter[0]);
                    auto hi = static_cast<signed char>(filter[2]);
                    if (caseSensitive)
                        found = c >= lo && c <= hi;
                    else
                        found = Com_FilterFold(c) >= Com_FilterFold(lo) &&
                                Com_FilterFold(c) <= Com_FilterFold(hi);
                    filter += 3;
                }
                else
                {
                    found = Com_FilterCharEqual(static_cast<signed char>(*filter), c, caseSensitive);
                    ++filter;
                }
            }
            if (!found)
                return false;
            // A hit can come before the set's end, so the unread members are skipped up to the
            // closing bracket.
            while (*filter && !Com_FilterClosesSet(filter))
                ++filter;
            if (*filter)
                ++filter;
            if (*name)
                ++name;
        }
        else
        {
            if (!Com_FilterCharEqual(static_cast<signed char>(*filter), static_cast<signed char>(*name),
                                     caseSensitive) ||
                !*name)
                return false;
            ++filter;
            ++name;
        }
    }
    return true;
}

// Weights each character by its position plus 119 and stops at the terminator or maxlen. For "ab",
// 97 * 119 + 98 * 120 = 23303, and folding in 23303 >> 10 = 22 gives 23313.
int Com_HashKey(const char* string, int maxlen)
{
    // Signed 32-bit arithmetic that wraps, as the console's does.
    uint32_t hash = 0;
    for (int i = 0; i < maxlen && string[i]; ++i)
        hash += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(string[i])) * (i + 119));
    auto h = static_cast<int32_t>(hash);
    // The shifts carry the sign, so a negative sum gives a negative hash.
    return h ^ (h >> 10) ^ (h >> 20);
}

// localtime_r need not read the time zone settings itself, so this has to run before Com_RealTime.
void Com_InitRealTime()
{
    tzset();
}

// Returns the seconds since the epoch in either case. qtime may be null, and it stays untouched if
// the conversion to local time fails.
int Com_RealTime(qtime_s* qtime)
{
    time_t t = time(nullptr);
    if (qtime)
    {
        struct tm local;
        if (localtime_r(&t, &local))
        {
            qtime->tm_sec = local.tm_sec;
            qtime->tm_min = local.tm_min;
            qtime->tm_hour = local.tm_hour;
            qtime->tm_mday = local.tm_mday;
            qtime->tm_mon = local.tm_mon;
            qtime->tm_year = local.tm_year;
            qtime->tm_wday = local.tm_wday;
            qtime->tm_yday = local.tm_yday;
            qtime->tm_isdst = local.tm_isdst;
        }
    }
    return static_cast<int>(t);
}

#ifdef BRANDVELL_TEST_HOOKS
// Bytes the last Com_Memset cleared by cache line, or 0 if it used plain memset throughout.
int com_memsetLineZeroBytes;
#endif

void Com_Memcpy(void* dest, const void* src, int count)
{
    memcpy(dest, src, static_cast<size_t>(count));
}

// Splits a large zero fill into an unaligned head, whole 32-byte lines and a tail. Address 0x1010
// with count 100 gives head 16, middle 64 and tail 20.
void Com_Memset(void* dest, int val, int count)
{
#ifdef BRANDVELL_TEST_HOOKS
    com_memsetLineZeroBytes = 0;
#endif
    if (val != 0 || count < 32)
    {
        memset(dest, val, static_cast<size_t>(count));
        return;
    }
    auto addr = reinterpret_cast<uintptr_t>(dest);
    int head = static_cast<int>(((addr + 31) & ~uintptr_t(31)) - addr);
    if (head > count)
        head = count;
    int middle = (count - head) & ~31;
    int tail = count - head - middle;
    // A block of 32 bytes or more may still hold no whole line: address 0x1001 with count 40 has
    // head 31 and only 9 bytes after it.
    if (middle == 0)
    {
        memset(dest, 0, static_cast<size_t>(count));
        return;
    }
    auto* p = static_cast<uint8_t*>(dest);
#ifdef BRANDVELL_TEST_HOOKS
    com_memsetLineZeroBytes = middle;
#endif
    // The range starts on a 32-byte boundary and is a multiple of 32 long, so clearing whole lines
    // cannot touch bytes outside the block.
    DCZeroRange(p + head, static_cast<uint32_t>(middle));
    memset(p, 0, static_cast<size_t>(head));
    memset(p + head + middle, 0, static_cast<size_t>(tail));
}
