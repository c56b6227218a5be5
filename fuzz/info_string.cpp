// Reads arbitrary text as info strings of both kinds: lookups, pair walks, sets and removals within the
// buffers' limits, and records filled through a field table.
#include "core/info_string.h"
#include "core/com_print.h"
#include "core/threads.h"
#include "host/os/os.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

// One input becomes three strings, which the entry function cuts at zero bytes and hands to
// Exercise. Lookups, pair walk and table parse read the info text in place, while sets and
// removals edit heap copies, one per buffer kind, so each edit works on what the previous one
// left. Results are not compared with anything. An error raised on the way unwinds to the entry
// function and ends that run normally.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
struct Record
{
    char name[64];
    char text[256];
    char big[1024];
    int count;
    int enabled;
    float speed;
    int delay;
    char special[32];
};

const cspField_t g_fields[] = {
    {"name", offsetof(Record, name), CSF_STRING_64},
    {"text", offsetof(Record, text), CSF_STRING_256},
    {"big", offsetof(Record, big), CSF_STRING_1024},
    {"count", offsetof(Record, count), CSF_INT},
    {"enabled", offsetof(Record, enabled), CSF_BOOL},
    {"speed", offsetof(Record, speed), CSF_FLOAT},
    {"delay", offsetof(Record, delay), CSF_MILLISECONDS},
    {"special", offsetof(Record, special), CSF_NUM_FIELD_TYPES},
};

int SpecialField(unsigned char* record, const char* value, int type, int offset)
{
    // Stopping at 31 bytes leaves the field's last byte at the zero Exercise gave the record, so
    // long values stay terminated.
    strncpy(reinterpret_cast<char*>(record + offset), value, 31);
    return value[0] != '!';
}

// The text in a buffer of exactly the kind's size, cut to fit, with nothing after it to run into.
std::unique_ptr<char[]> InfoBuffer(const std::string& text, size_t size)
{
    std::unique_ptr<char[]> buffer(new char[size]);
    // A text of exactly size bytes loses its last one, which leaves room for the terminator.
    size_t len = text.size() < size ? text.size() : size - 1;
    memcpy(buffer.get(), text.data(), len);
    buffer[len] = 0;
    return buffer;
}

void Exercise(const std::string& info, const char* key, const char* value)
{
    Info_ValueForKey(info.c_str(), key);
    Info_Validate(info.c_str());
    const char* s = info.c_str();
    static char pairKey[BIG_INFO_KEY];
    static char pairValue[BIG_INFO_KEY];
    for (int i = 0; i < 4096; ++i)
    {
        const char* before = s;
        Info_NextPair(&s, pairKey, pairValue);
        // An empty key or an unmoved cursor ends the walk.
        if (!pairKey[0] || s == before)
            break;
    }
    Record record = {};
    ParseConfigStringToStruct(reinterpret_cast<unsigned char*>(&record), g_fields, (int)std::size(g_fields),
                              info.c_str(), CSF_NUM_FIELD_TYPES + 1, SpecialField, nullptr);
    auto normal = InfoBuffer(info, MAX_INFO_STRING);
    Info_SetValueForKey(normal.get(), key, value);
    Info_RemoveKey(normal.get(), value);
    // Key and value swap roles, so the value's text is also tried as a key.
    Info_SetValueForKey(normal.get(), value, key);
    auto big = InfoBuffer(info, BIG_INFO_STRING);
    Info_SetValueForKey_Big(big.get(), key, value);
    Info_RemoveKey_Big(big.get(), key);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started;
    if (!started)
    {
        OSInit();
        Sys_InitMainThread();
        started = true;
    }
    // Key and value follow the info text, each after a 0 byte.
    std::string bytes(reinterpret_cast<const char*>(data), size);
    size_t keyAt = bytes.find('\0');
    std::string info = bytes.substr(0, keyAt);
    std::string key = keyAt == std::string::npos ? "name" : bytes.substr(keyAt + 1);
    size_t valueAt = key.find('\0');
    // Must be taken before key is cut below: "ab\0k\0v" gives key "k\0v" here, then value "v" and
    // key "k".
    std::string value = valueAt == std::string::npos ? "v" : key.substr(valueAt + 1);
    key = key.substr(0, valueAt);
    value = value.substr(0, value.find('\0'));
    try
    {
        ComErrorSite site;
        Exercise(info, key.c_str(), value.c_str());
    }
    catch (const ComErrorUnwind&)
    {
        // Cleared so that the next input does not start with an error still marked as entered.
        com_errorEntered = 0;
    }
    return 0;
}
