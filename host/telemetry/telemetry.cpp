// The telemetry client stand-in: messages become text lines in a local sink file and, for tests, in
// memory. The host and user names are kept for the connection line of the local sink only.
#include "host/telemetry/telemetry.h"
#include "host/telemetry/telemetry_control.h"

#include "host/os/os.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace
{
std::mutex g_lock;
std::string g_sinkPath;
FILE* g_sink;
bool g_recording;
std::vector<std::string> g_recorded;
// Error text for the next BB_Connect, which clears it after use; empty means no forced failure.
std::string g_failConnect;
int g_failMessages;
// Shared by all contexts and by messages and attachments alike. Each begin call overwrites it, so
// one must be ended before the next is begun.
std::string g_line; // the message or attachment being built
std::string g_hostname, g_username;

// Takes no lock itself: callers already hold g_lock, which is not recursive. The flush puts each
// line in the sink at once, so a reader sees it without waiting for a full buffer.
void Emit(const std::string& line)
{
    if (g_sink)
    {
        fprintf(g_sink, "%s\n", line.c_str());
        fflush(g_sink);
    }
    if (g_recording)
        g_recorded.push_back(line);
}

// Field values are quoted so that a line reads back unambiguously; control bytes are escaped.
void AppendQuoted(std::string* out, const char* text)
{
    out->push_back('"');
    for (const char* p = text; *p; ++p)
    {
        // Without the cast, bytes from 0x80 up could be negative where char is signed and be taken
        // for control bytes. As it is, they pass unchanged, which keeps UTF-8 text whole.
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\')
        {
            out->push_back('\\');
            out->push_back(static_cast<char>(c));
        }
        else if (c < 0x20 || c == 0x7f)
        {
            // Each escape is four characters and a terminator. A newline becomes \x0a, so a value
            // cannot split its line in two.
            char hex[8];
            snprintf(hex, sizeof(hex), "\\x%02x", c);
            *out += hex;
        }
        else
            out->push_back(static_cast<char>(c));
    }
    out->push_back('"');
}

void SetError(BB_Context* context, const char* text)
{
    // Text longer than 127 characters is cut to fit, always with a terminator. The "%s" keeps
    // percent signs in the text from being read as formats.
    snprintf(context->error, sizeof(context->error), "%s", text);
}
} // namespace

// Closes the old sink but only notes the new path; the next BB_Connect opens it. Null leaves no
// sink.
void BB_HostSetSink(const char* path)
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_sink)
        fclose(g_sink);
    g_sink = nullptr;
    g_sinkPath = path ? path : "";
}

// Turning recording off keeps the lines gathered so far; BB_HostResetForTest clears them.
void BB_HostRecord(bool on)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_recording = on;
}

// Refers to the live list, which later lines extend, so iterators into it may not outlast the next
// line.
const std::vector<std::string>& BB_HostRecorded()
{
    return g_recorded;
}

void BB_HostFailConnect(const char* error)
{
    g_failConnect = error ? error : "";
}

// Each refused BB_MessageBegin uses up one; attachments are not affected.
void BB_HostFailMessages(int count)
{
    g_failMessages = count < 0 ? 0 : count;
}

void BB_HostResetForTest()
{
    // Called without g_lock held, because it takes that lock itself and would otherwise deadlock.
    BB_HostSetSink(nullptr);
    g_recording = false;
    g_recorded.clear();
    g_failConnect.clear();
    g_failMessages = 0;
    g_line.clear();
}

// Appears only on the connection line, so it must be set before BB_Connect.
void BB_SetHostname(BB_Context* context, const char* text)
{
    g_hostname = text ? text : "";
}

void BB_SetUsername(BB_Context* context, const char* text)
{
    g_username = text ? text : "";
}

bool BB_Connect(BB_Context* context, const char* application, const char* buildName, const char* changelist,
                const char* buildMachine)
{
    std::lock_guard<std::mutex> lock(g_lock);
    // Cleared first, so every early return below leaves the context disconnected.
    context->connected = false;
    if (!g_failConnect.empty())
    {
        SetError(context, g_failConnect.c_str());
        g_failConnect.clear();
        return false;
    }
    // Recording alone is enough to connect, which lets tests run without a file.
    if (g_sinkPath.empty() && !g_recording)
    {
        SetError(context, "no telemetry sink is set");
        return false;
    }
    // The sink outlives BB_Disconnect, so a later connection goes on in the same open file.
    if (!g_sinkPath.empty() && !g_sink)
    {
        // Opened without waiting: a FIFO that nobody reads is refused instead of holding start-up. Writes
        // wait as usual once it is open.
        int fd = open(g_sinkPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
        if (fd >= 0 && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0)
            g_sink = fdopen(fd, "a");
        // fdopen takes over the descriptor only when it succeeds. If it or the mode change failed,
        // the descriptor is still ours to close.
        if (!g_sink && fd >= 0)
            close(fd);
        if (!g_sink)
        {
            SetError(context, "cannot open the telemetry sink");
            return false;
        }
    }
    std::string line = "connect application=";
    AppendQuoted(&line, application);
    line += " build=";
    AppendQuoted(&line, buildName);
    line += " changelist=";
    AppendQuoted(&line, changelist);
    line += " machine=";
    AppendQuoted(&line, buildMachine);
    line += " host=";
    AppendQuoted(&line, g_hostname.c_str());
    line += " user=";
    AppendQuoted(&line, g_username.c_str());
    Emit(line);
    context->connected = true;
    context->error[0] = 0;
    return true;
}

const char* BB_GetError(BB_Context* context)
{
    return context->error;
}

// A message or attachment still being built is dropped without a line. A second call writes
// nothing, since connected is already false.
void BB_Disconnect(BB_Context* context)
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (context->connected)
        Emit("disconnect");
    context->connected = false;
    context->inMessage = context->inAttachment = false;
}

uint64_t BB_GetTimeMS()
{
    // Follows the time base of OSGetTime, so under the virtual clock it moves only when that clock
    // is advanced.
    return static_cast<uint64_t>(OSTicksToMilliseconds(OSGetTime()));
}

// Nothing is held back to flush: Emit writes finished lines at once.
void BB_FlushDelayBuffer(BB_Context* context) {}

bool BB_MessageBegin(BB_Context* context, const char* kind)
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (!context->connected)
    {
        SetError(context, "not connected");
        return false;
    }
    // Checked after the connection, so a call on a disconnected context does not use up a forced
    // failure.
    if (g_failMessages > 0)
    {
        --g_failMessages;
        SetError(context, "message queue full");
        return false;
    }
    context->inMessage = true;
    g_line = kind;
    return true;
}

// Ignored unless a message is open, so callers may carry on after a refused BB_MessageBegin. Only
// the value is quoted: field "name" with text a"b adds name="a\"b" after a space.
void BB_MessageString(BB_Context* context, const char* field, const char* text)
{
    if (!context->inMessage)
        return;
    g_line += std::string(" ") + field + "=";
    AppendQuoted(&g_line, text);
}

void BB_MessageInt(BB_Context* context, const char* field, int value)
{
    if (context->inMessage)
        g_line += std::string(" ") + field + "=" + std::to_string(value);
}

void BB_MessageUint(BB_Context* context, const char* field, unsigned value)
{
    if (context->inMessage)
        g_line += std::string(" ") + field + "=" + std::to_string(value);
}

// The line goes out only here, in one piece; until then its fields exist only in g_line.
void BB_MessageEnd(BB_Context* context)
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (!context->inMessage)
        return;
    context->inMessage = false;
    Emit(g_line);
}

// A refusal leaves the context's error text as it was, unlike BB_MessageBegin.
bool BB_AttachmentBegin(BB_Context* context, const char* fileName, uint32_t totalBytes)
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (!context->connected)
        return false;
    context->inAttachment = true;
    context->attachmentLeft = totalBytes;
    g_line = "attachment name=";
    AppendQuoted(&g_line, fileName);
    g_line += " size=" + std::to_string(totalBytes) + " data=";
    return true;
}

void BB_AttachmentSend(BB_Context* context, uint32_t length, const void* bytes)
{
    if (!context->inAttachment)
        return;
    // Takes no more than was announced: with 10 bytes announced, two sends of 6 add 6 and then 4.
    // This also keeps the unsigned attachmentLeft from wrapping below zero.
    uint32_t take = length < context->attachmentLeft ? length : context->attachmentLeft;
    context->attachmentLeft -= take;
    std::string chunk(static_cast<const char*>(bytes), take);
    g_line += chunk;
}

// An attachment that got fewer bytes than announced is still written, and its size field keeps the
// announced total.
void BB_AttachmentEnd(BB_Context* context)
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (!context->inAttachment)
        return;
    context->inAttachment = false;
    // The data is escaped as one quoted field once it is whole.
    std::string::size_type at = g_line.find(" data=");
    std::string data = g_line.substr(at + 6);
    g_line.erase(at + 6);
    AppendQuoted(&g_line, data.c_str());
    Emit(g_line);
}
