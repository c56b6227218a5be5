// Parsing the controller script and looking a channel's state up by time.
#include "host/kpad/kpad_script.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
// Turns script text into per-channel lists of full states that can be searched by time. For each
// line, Split cuts the words, the time and channel are checked, and ApplyFields changes a copy of
// the channel's running state, which is then appended. As each entry holds the whole state and
// times never decrease, a lookup needs just one entry, found by binary search. Parsing is all or
// nothing: an error leaves the output empty.
constexpr size_t MAX_LINE = 1024;
constexpr int MAX_TOKENS = 64;

// The words point into the struct's own buffer, so a copy would still point into the original.
struct Tokens
{
    char buf[MAX_LINE + 1];
    const char* words[MAX_TOKENS];
    int count;
};

// Splits a line at blanks and tabs; false when it has more words than any line needs.
bool Split(const char* line, size_t length, Tokens* t)
{
    // The caller must have held length to MAX_LINE; the extra byte of the buffer is for the
    // terminator.
    memcpy(t->buf, line, length);
    t->buf[length] = 0;
    t->count = 0;
    char* p = t->buf;
    while (*p)
    {
        // Overwriting the blanks also ends the word before them.
        while (*p == ' ' || *p == '\t')
            *p++ = 0;
        if (!*p)
            break;
        // Tested only when another word starts, so exactly 64 words pass, even with blanks after
        // them.
        if (t->count == MAX_TOKENS)
            return false;
        t->words[t->count++] = p;
        while (*p && *p != ' ' && *p != '\t')
            ++p;
    }
    return true;
}

bool ParseInt(const char* word, int base, long long min, long long max, long long* out)
{
    // strtoll reports overflow through errno but does not clear it on success, so an old error
    // would refuse a good number.
    errno = 0;
    char* end = nullptr;
    long long v = strtoll(word, &end, base);
    // The whole word must be the number: "12ab" stops at "a" and fails. Both limits are inclusive.
    if (errno || end == word || *end || v < min || v > max)
        return false;
    *out = v;
    return true;
}

bool ParseFloat(const char* word, float* out)
{
    errno = 0;
    char* end = nullptr;
    float v = strtof(word, &end);
    // Refuses "nan" and "inf", which strtof accepts, and numbers too large for a float, which it
    // returns as infinity.
    if (end == word || *end || !std::isfinite(v))
        return false;
    *out = v;
    return true;
}

bool ParseFloats(const Tokens& t, int* i, int n, float* out)
{
    // Checked before any word is read; the index moves on only when all n numbers are good.
    if (*i + n > t.count)
        return false;
    for (int k = 0; k < n; ++k)
        if (!ParseFloat(t.words[*i + k], &out[k]))
            return false;
    *i += n;
    return true;
}

// Applies the fields of one line; null on success, else what is wrong.
const char* ApplyFields(const Tokens& t, KPADChannelState* s)
{
    // Words 0 and 1 are the time and the channel, which the parser reads itself.
    int i = 2;
    if (i == t.count)
        return "no field";
    // Fields apply from left to right, so when one is repeated on a line the last value stands.
    while (i < t.count)
    {
        const char* field = t.words[i++];
        long long v;
        float f[3] = {};
        if (!strcmp(field, "connect"))
        {
            if (i >= t.count || !ParseInt(t.words[i++], 10, 0, 1, &v))
                return "connect needs 0 or 1";
            s->connected = v != 0;
        }
        else if (!strcmp(field, "type"))
        {
            if (i >= t.count || !ParseInt(t.words[i++], 10, 0, 255, &v))
                return "type needs 0..255";
            s->type = static_cast<uint8_t>(v);
        }
        else if (!strcmp(field, "hold"))
        {
            if (i >= t.count || !ParseInt(t.words[i++], 16, 0, 0xffffffffLL, &v))
                return "hold needs a hexadecimal button word";
            s->hold = static_cast<uint32_t>(v);
        }
        else if (!strcmp(field, "valid"))
        {
            if (i >= t.count || !ParseInt(t.words[i++], 10, -128, 127, &v))
                return "valid needs -128..127";
            s->valid = static_cast<int8_t>(v);
        }
        else if (!strcmp(field, "pos") || !strcmp(field, "stick") || !strcmp(field, "lstick") ||
                 !strcmp(field, "rstick") || !strcmp(field, "horizon"))
        {
            if (!ParseFloats(t, &i, 2, f))
                return "needs two numbers";
            // The horizon is what remains when no other name matches, so a field added to the
            // condition above needs its own arm here.
            KPADVec2* target = !strcmp(field, "pos")      ? &s->pos
                               : !strcmp(field, "stick")  ? &s->stick
                               : !strcmp(field, "lstick") ? &s->lstick
                               : !strcmp(field, "rstick") ? &s->rstick
                                                          : &s->horizon;
            // The library reports sticks and the horizon within -1..1, and the pointer a little beyond
            // the screen at most.
            float limit = target == &s->pos ? 2.0f : 1.0f;
            // Numbers out of range are pulled in rather than refused: 2.5 becomes 2 for pos and 1
            // for a stick. The unused third component is 0 and stays so.
            for (float& component : f)
                component = std::clamp(component, -limit, limit);
            *target = {f[0], f[1]};
        }
        else if (!strcmp(field, "acc") || !strcmp(field, "nacc"))
        {
            // Accelerations are not clamped, only required to be finite.
            if (!ParseFloats(t, &i, 3, f))
                return "needs three numbers";
            (!strcmp(field, "acc") ? s->acc : s->nacc) = {f[0], f[1], f[2]};
        }
        else
            return "unknown field";
    }
    return nullptr;
}
} // namespace

KPADChannelState KPADScript_DefaultState(int chan)
{
    KPADChannelState s{};
    s.connected = chan == 0;
    s.type = chan == 0 ? KPAD_DEV_NUNCHUK : KPAD_DEV_NOT_FOUND;
    s.valid = chan == 0 ? 1 : 0;
    // At rest the accelerometers read gravity, -1 g along y.
    s.acc = {0.0f, -1.0f, 0.0f};
    s.nacc = {0.0f, -1.0f, 0.0f};
    return s;
}

void KPADScript_Clear(KPADScript* script)
{
    for (auto& entries : script->channels)
        entries.clear();
}

bool KPADScript_Parse(const char* text, size_t length, KPADScript* out, std::string* error)
{
    KPADScript_Clear(out);
    // Running state of each channel, so that a line needs to name only what it changes.
    KPADChannelState current[KPAD_HOST_CHANNELS];
    for (int chan = 0; chan < KPAD_HOST_CHANNELS; ++chan)
        current[chan] = KPADScript_DefaultState(chan);
    // One time for the whole script: a line for one channel may not be earlier than the last line
    // of another.
    long long lastTime = 0;
    size_t entries = 0;
    int lineNumber = 0;
    size_t pos = 0;
    // Captures by reference, so it names the line being read at the time of the call, and returns
    // false for the caller to pass on.
    auto fail = [&](const char* what)
    {
        *error = "input line " + std::to_string(lineNumber) + ": " + what;
        KPADScript_Clear(out);
        return false;
    };
    while (pos < length)
    {
        ++lineNumber;
        const char* line = text + pos;
        const void* nl = memchr(line, '\n', length - pos);
        size_t lineLength = nl ? static_cast<const char*>(nl) - line : length - pos;
        // Moves past the line before anything can skip it, so blank and comment lines still
        // advance the loop.
        pos += lineLength + (nl ? 1 : 0);
        if (lineLength && line[lineLength - 1] == '\r')
            --lineLength;
        if (lineLength > MAX_LINE)
            return fail("line too long");
        // Split stops at a NUL and would silently lose the rest of the line.
        if (memchr(line, 0, lineLength))
            return fail("NUL byte");
        Tokens t;
        if (!Split(line, lineLength, &t))
            return fail("too many words");
        if (!t.count || t.words[0][0] == '#')
            continue;
        long long time, chan;
        if (!ParseInt(t.words[0], 10, 0, 0x7fffffff, &time))
            return fail("needs a time in milliseconds");
        if (time < lastTime)
            return fail("time goes backwards");
        if (t.count < 2 || !ParseInt(t.words[1], 10, 0, KPAD_HOST_CHANNELS - 1, &chan))
            return fail("needs a channel 0..3");
        // ApplyFields may fail after changing some fields, so it works on a copy that is stored
        // only when the whole line is good.
        KPADChannelState next = current[chan];
        if (const char* what = ApplyFields(t, &next))
            return fail(what);
        // Counts the entries of all channels together.
        if (++entries > KPAD_SCRIPT_MAX_ENTRIES)
            return fail("too many lines");
        lastTime = time;
        current[chan] = next;
        out->channels[chan].push_back({time, next});
    }
    return true;
}

namespace
{
const KPADScriptEntry* EntryAt(const KPADScript& script, int chan, int64_t timeMs)
{
    const auto& entries = script.channels[chan];
    // Finds the first entry later than the time; the one before it is in force. With entries at
    // 100, 200 and 200, time 150 gives the first, 200 the last of the equal pair, and 99 none.
    auto it = std::upper_bound(entries.begin(), entries.end(), timeMs,
                               [](int64_t t, const KPADScriptEntry& e) { return t < e.timeMs; });
    return it == entries.begin() ? nullptr : &*(it - 1);
}
} // namespace

KPADChannelState KPADScript_StateAt(const KPADScript& script, int chan, int64_t timeMs)
{
    const KPADScriptEntry* e = EntryAt(script, chan, timeMs);
    return e ? e->state : KPADScript_DefaultState(chan);
}

int64_t KPADScript_LastChangeAt(const KPADScript& script, int chan, int64_t timeMs)
{
    const KPADScriptEntry* e = EntryAt(script, chan, timeMs);
    return e ? e->timeMs : -1;
}
