// The remote debug console. It listens only when "rcons_enable" is set, on the loopback address, for one
// host at a time; console text reaches the host in batches from a ring buffer, text from the host runs as
// commands, and "upload " headers bring a file into the flash folder (never module code, and no name
// that leaves the folder). A host that stops reading or trickles an upload is dropped once it has held
// the game for its budget, and an upload replaces its target only when every byte has come.
#include "platform/rcons.h"

#include "core/call_trace.h"
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "core/threads.h"
#include "host/nand/nand.h"
#include "platform/net_startup.h"
#include "platform/sys_services.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>

RemoteConsoleGlobals_t g_rcons;
bool g_rconsInit;

namespace
{
OSMutex consoleMutex;
bool consoleMutexInitialized;
bool s_sending; // RConsSendText is running: prints it makes must not read the socket again

constexpr uint32_t RCONS_PING_TICKS = static_cast<uint32_t>(OS_TIMER_CLOCK);
constexpr uint32_t RCONS_BATCH_TICKS = static_cast<uint32_t>(OS_TIMER_CLOCK / 2);
constexpr uint32_t LOOPBACK_ADDR = 0x7F000001;
const char RCONS_WELCOME[] = "Welcome to Wii Console v1.00\n";
const char UPLOAD_DONE_MSG[] = "Upload Done";
constexpr int UPLOAD_DONE_LEN = sizeof(UPLOAD_DONE_MSG) - 1;

struct ConsoleLock
{
    ConsoleLock()
    {
        if (!consoleMutexInitialized)
        {
            OSInitMutex(&consoleMutex);
            consoleMutexInitialized = true;
        }
        OSLockMutex(&consoleMutex);
    }
    ~ConsoleLock() { OSUnlockMutex(&consoleMutex); }
    ConsoleLock(const ConsoleLock&) = delete;
    ConsoleLock& operator=(const ConsoleLock&) = delete;
};

struct SOErrorName
{
    int code;
    const char* text;
};
const SOErrorName s_soErrorNames[] = {
    {SO_EFATAL, "SO_EFATAL: (0x80000000)"},
    {SO_SUCCESS, "SO_SUCCESS (0)"},
    {SO_EACCES, "SO_EACCES (-1): Permission denied"},
    {SO_EADDRNOTAVAIL, "SO_EADDRNOTAVAIL (-2): Address is not available"},
    {SO_EADDRINUSE, "SO_EADDRINUSE (-3): Address is already in use"},
    {SO_EAFNOSUPPORT, "SO_EAFNOSUPPORT (-4): Address family is not supported"},
    {SO_EBADF, "SO_EBADF (-5): Bad socket descriptor"},
    {SO_EAGAIN, "SO_EAGAIN (-6): Operation would block"},
    {SO_EALREADY, "SO_EALREADY (-7): Operation already in progress"},
    {SO_ECONNREFUSED, "SO_ECONNREFUSED (-8): Connection refused"},
    {SO_ECONNRESET, "SO_ECONNRESET (-9): Connection reset"},
    {SO_EBUSY, "SO_EBUSY (-10)"},
    {SO_EINVAL, "SO_EINVAL (-11): Invalid argument"},
    {SO_EMFILE, "SO_EMFILE (-12): Too many sockets"},
    {SO_ENETDOWN, "SO_ENETDOWN (-13): Network is down"},
    {SO_ENETUNREACH, "SO_ENETUNREACH (-14): Network is unreachable"},
    {SO_ENOBUFS, "SO_ENOBUFS (-15): No buffer space"},
    {SO_ENOTCONN, "SO_ENOTCONN (-16): Socket is not connected"},
    {SO_EINPROGRESS, "SO_EINPROGRESS (-26): Operation now in progress"},
    {SO_EISCONN, "SO_EISCONN (-30): Socket is already connected"},
};

uint32_t TicksNow()
{
    return static_cast<uint32_t>(OSGetTime());
}

bool RemoteConsoleEnabled()
{
    const dvar_s* enable = Dvar_FindVar("rcons_enable");
    return enable && enable->current.enabled;
}

void CloseConnection()
{
    if (g_rcons.rconsSocket >= 0)
        SOClose(g_rcons.rconsSocket);
    g_rcons.rconsSocket = -1;
    g_rcons.remoteConsoleConnected = false;
}

bool MakeNonBlocking(int s)
{
    int flags = SOFcntl(s, SO_F_GETFL, 0);
    return flags >= 0 && SOFcntl(s, SO_F_SETFL, flags | SO_O_NONBLOCK) >= 0;
}

void SendText(const char* text)
{
    SendBuffer(text, static_cast<int>(strlen(text)));
}

// Reads exactly `size` bytes into `out` (or, without `out`, writes them to the flash file), polling a
// non-blocking socket; false on a time-out, a read error, a lost host or a failed flash write.
bool ReceiveUploadBytes(int size, char* out, NANDFileInfo* file, const char* name, int* received,
                        int uploadStart)
{
    alignas(32) static char chunk[RCONS_UPLOAD_CHUNK];
    int idleStart = Sys_Milliseconds();
    while (*received < size && g_rcons.remoteConsoleConnected)
    {
        // A host that trickles its bytes would otherwise hold the game for as long as it likes.
        if (Sys_Milliseconds() - uploadStart > RCONS_UPLOAD_BUDGET_MS)
        {
            OSReport("RCons_Upload took too long; recvBytes=%d\n", *received);
            return false;
        }
        int want = size - *received < RCONS_UPLOAD_CHUNK ? size - *received : RCONS_UPLOAD_CHUNK;
        int got = SORead(g_rcons.rconsSocket, out ? out + *received : chunk, want);
        if (got == SO_EAGAIN)
        {
            if (Sys_Milliseconds() - idleStart > RCONS_UPLOAD_TIMEOUT_MS)
            {
                OSReport("RCons_Upload timedout; recvBytes=%d\n", *received);
                return false;
            }
            NET_Sleep(1);
            continue;
        }
        if (got <= 0)
        {
            OSReport("SORead Failed ret=%d (socket=%d)\n", got, g_rcons.rconsSocket);
            return false;
        }
        if (!out)
        {
            int32_t wrote = NANDWrite(file, chunk, static_cast<uint32_t>(got));
            if (wrote != got)
            {
                OSReport("NANDWrite(%s) failed: '%d'\n", name, wrote);
                return false;
            }
        }
        *received += got;
        idleStart = Sys_Milliseconds();
    }
    return *received >= size;
}

// A file name that stays in the flash folder: plain printable characters, no separators, not "." or "..".
bool IsPlainFlashName(const char* name)
{
    if (!name[0] || name[0] == '.')
        return false;
    for (const char* p = name; *p; ++p)
    {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c <= ' ' || c >= 0x7f || c == '/' || c == '\\' || c == ':')
            return false;
    }
    return true;
}

bool IsModuleCode(const char* name)
{
    size_t len = strlen(name);
    return len >= 4 && !I_stricmp(name + len - 4, ".rel");
}

bool ParseUploadSize(const char* text, const char* comma, int* size)
{
    if (comma == text)
        return false;
    long long value = 0;
    for (const char* p = text; p < comma; ++p)
    {
        if (*p < '0' || *p > '9')
            return false;
        value = value * 10 + (*p - '0');
        if (value > RCONS_UPLOAD_MAX_BYTES)
            return false;
    }
    *size = static_cast<int>(value);
    return true;
}
} // namespace

const char* SOGetLastErrorString()
{
    int code = SOGetLastError();
    for (const SOErrorName& e : s_soErrorNames)
        if (e.code == code)
            return e.text;
    return "<unknown error>";
}

void RConsInit()
{
    if (g_rconsInit)
        return;
    memset(&g_rcons, 0, sizeof(g_rcons));
    if (!consoleMutexInitialized)
    {
        OSInitMutex(&consoleMutex);
        consoleMutexInitialized = true;
    }
    g_rcons.listenSocket = -1;
    g_rcons.rconsSocket = -1;
    g_rcons.hostSocket = -1;
    Dvar_RegisterBool("rcons_enable", false, 0, "Listen for a remote debug console on the loopback address");
    const char* address = Dvar_FindVar("wiiConsoleAddress") ? Dvar_GetString("wiiConsoleAddress") : "";
    if (address[0])
    {
        int a = 0, b = 0, c = 0, d = 0;
        sscanf(address, "%d.%d.%d.%d", &a, &b, &c, &d);
        uint32_t host =
            static_cast<uint32_t>((a & 0xff) << 24 | (b & 0xff) << 16 | (c & 0xff) << 8 | (d & 0xff));
        OSReport("com_WiiConsoleAddress=%s addr=%d.%d.%d.%d %08X\n", address, a, b, c, d, host);
        g_rcons.hostAddr.len = sizeof(SOSockAddrIn);
        g_rcons.hostAddr.family = SO_PF_INET;
        g_rcons.hostAddr.port = SOHtoNs(RCONS_PORT);
        g_rcons.hostAddr.addr.addr = SOHtoNl(host);
        g_rcons.connectToHost = true;
        g_rcons.hostSocket = -1;
    }
    g_rconsInit = true;
    g_rcons.remoteConsoleConnected = false;
    g_rcons.timeLastPing = 0;
    g_rcons.consoleBuffer.lastClearTime = 0;
    RConsPing();
}

void RConsInitSockets()
{
    if (g_rcons.listenSocket < 0)
    {
        int s = SOSocket(SO_PF_INET, SO_SOCK_STREAM, 0);
        if (s < 0)
            OSReport("ERROR: RConsInitSockets: SOSocket: %s\n", SOGetLastErrorString());
        else
        {
            g_rcons.listenSocket = s;
            if (!MakeNonBlocking(s))
                OSReport("ERROR: RConsInitSockets: SOFcntl: %s\n", SOGetLastErrorString());
            SOSockAddrIn local{};
            local.len = sizeof(local);
            local.family = SO_PF_INET;
            local.port = SOHtoNs(RCONS_PORT);
            local.addr.addr = SOHtoNl(LOOPBACK_ADDR);
            if (SOBind(s, &local) < 0)
            {
                OSReport("ERROR: RConsInitSockets: SOBind: %s\n", SOGetLastErrorString());
                SOClose(s);
                g_rcons.listenSocket = -1;
            }
            else if (SOListen(s, 1) < 0)
            {
                OSReport("ERROR: RConsInitSockets: SOListen(): %s socket=%d\n", SOGetLastErrorString(), s);
                SOClose(s);
                g_rcons.listenSocket = -1;
            }
        }
    }
    if (g_rcons.connectToHost && g_rcons.hostSocket < 0)
    {
        int s = SOSocket(SO_PF_INET, SO_SOCK_STREAM, 0);
        if (s < 0)
            OSReport("ERROR: RConsInitSockets: SOSocket(hostSocket): %s\n", SOGetLastErrorString());
        else
        {
            g_rcons.hostSocket = s;
            if (!MakeNonBlocking(s))
                OSReport("ERROR: RConsInitSockets: SOFcntl(hostSocket): %s\n", SOGetLastErrorString());
        }
    }
}

void ConnectToHost()
{
    if (!g_rcons.connectToHost || g_rcons.hostSocket < 0)
        return;
    SOConnect(g_rcons.hostSocket, &g_rcons.hostAddr);
    int error = SOGetLastError();
    if (error == 0 || error == SO_EISCONN)
    {
        OSReport("Connected to host %d\n", error);
        SOClose(g_rcons.hostSocket);
        g_rcons.hostSocket = -1;
        g_rcons.connectToHost = false;
    }
    else if (error != SO_EINPROGRESS && error != SO_EALREADY)
        OSReport("ERROR: SOConnect(hostSocket): %s\n", SOGetLastErrorString());
}

bool RConsPing()
{
    if (!g_rconsInit)
        return false;
    if (g_rcons.remoteConsoleConnected)
        return true;
    uint32_t now = TicksNow();
    if (g_rcons.timeLastPing && now - g_rcons.timeLastPing < RCONS_PING_TICKS)
        return false;
    if (!Sys_IsMainThread())
        return false;
    g_rcons.timeLastPing = now ? now : 1;
    if (!RemoteConsoleEnabled())
        return false;
    if (!zqIsNetStartDone() && !zqInit())
        return false;
    RConsInitSockets();
    int s = g_rcons.listenSocket < 0 ? SO_EBADF : SOAccept(g_rcons.listenSocket, &g_rcons.addr);
    if (s < 0)
    {
        if (s != SO_EAGAIN)
            OSReport("ERROR: SOAccept(): %s\n", SOGetLastErrorString());
        ConnectToHost();
        return false;
    }
    const uint8_t* a = reinterpret_cast<const uint8_t*>(&g_rcons.addr.addr.addr);
    OSReport("SOAccept(): socket=%d remote=%d.%d.%d.%d:%d\n", s, a[0], a[1], a[2], a[3],
             SOHtoNs(g_rcons.addr.port));
    // Only a peer on this machine may drive the console.
    if (a[0] != 127)
    {
        OSReport("Bad remote address. Disconnect\n");
        SOClose(s);
        return false;
    }
    g_rcons.rconsSocket = s;
    if (!MakeNonBlocking(s))
    {
        CloseConnection();
        return false;
    }
    g_rcons.remoteConsoleConnected = true;
    SendText(RCONS_WELCOME);
    return g_rcons.remoteConsoleConnected;
}

void SendBuffer(const void* data, int size)
{
    const char* p = static_cast<const char*>(data);
    int start = Sys_Milliseconds();
    while (size > 0 && g_rcons.rconsSocket >= 0)
    {
        int chunk = size < RCONS_SEND_CHUNK ? size : RCONS_SEND_CHUNK;
        int wrote = SOWrite(g_rcons.rconsSocket, p, chunk);
        if (wrote == SO_EAGAIN)
        {
            // A host that stops reading must not hold the game: it is dropped and may connect again.
            if (Sys_Milliseconds() - start > RCONS_SEND_BUDGET_MS)
            {
                OSReport("Remote console host is not reading; disconnecting (socket=%d)\n",
                         g_rcons.rconsSocket);
                CloseConnection();
                return;
            }
            NET_Sleep(1);
            continue;
        }
        if (wrote <= 0)
        {
            OSReport("SOWrite Failed %d (socket=%d)\n", wrote, g_rcons.rconsSocket);
            return;
        }
        p += wrote;
        size -= wrote;
    }
}

void RConsWriteTextToRemote(const char* text)
{
    if (!g_rconsInit)
        return;
    ConsoleLock lock;
    RConsBuffer_t& buf = g_rcons.consoleBuffer;
    size_t len = strlen(text);
    // Only the newest RCONS_BUFFER_SIZE bytes can survive; older ones would be overwritten in any case.
    if (len > RCONS_BUFFER_SIZE)
    {
        text += len - RCONS_BUFFER_SIZE;
        len = RCONS_BUFFER_SIZE;
    }
    size_t room = RCONS_BUFFER_SIZE - static_cast<size_t>(buf.pos);
    if (len < room)
    {
        memcpy(buf.data + buf.pos, text, len);
        buf.pos += static_cast<int>(len);
    }
    else
    {
        memcpy(buf.data + buf.pos, text, room);
        buf.data[RCONS_BUFFER_SIZE] = 0;
        memcpy(buf.data, text + room, len - room);
        buf.pos = static_cast<int>(len - room);
        buf.wrap = true;
    }
    buf.data[buf.pos] = 0;
    if (buf.wrap || buf.pos > RCONS_SEND_PENDING || TicksNow() - buf.lastClearTime > RCONS_BATCH_TICKS)
        RConsSendText();
}

void RConsSendText()
{
    COM_TRACE_CALL();
    if (!g_rconsInit)
        return;
    ConsoleLock lock;
    if (s_sending)
        return;
    if (!g_rcons.remoteConsoleConnected && !RConsPing())
        return;
    s_sending = true;
    struct SendingGuard
    {
        ~SendingGuard() { s_sending = false; }
    } guard;

    RConsBuffer_t& buf = g_rcons.consoleBuffer;
    if (buf.wrap)
    {
        // The text after the terminator at pos is the older part; it runs to the end of the ring.
        if (buf.pos + 1 < RCONS_BUFFER_SIZE)
            SendBuffer(buf.data + buf.pos + 1, RCONS_BUFFER_SIZE - buf.pos - 1);
        SendBuffer(buf.data, buf.pos);
    }
    else if (buf.pos > 0)
        SendBuffer(buf.data, buf.pos);
    buf.pos = 0;
    buf.wrap = false;
    buf.data[0] = 0;
    buf.lastClearTime = TicksNow();

    if (g_rcons.rconsSocket < 0)
        return;
    char text[RCONS_READ_SIZE + 1];
    int got = SORead(g_rcons.rconsSocket, text, RCONS_READ_SIZE);
    if (got == SO_EAGAIN)
        return;
    if (got > 0)
    {
        OSReport("SORead ret=%d\n", got);
        text[got] = 0;
        if (got >= 7 && !strncmp(text, "upload ", 7))
        {
            if (!RCons_Upload(text + 7, got - 7))
                CloseConnection();
        }
        else
            Cbuf_InsertText(0, text);
        return;
    }
    OSReport("SORead Failed ret=%d (socket=%d)\n", got, g_rcons.rconsSocket);
    CloseConnection();
}

bool RCons_Upload(const char* text, int length)
{
    const char* end = text + length;
    const char* comma = static_cast<const char*>(memchr(text, ',', static_cast<size_t>(length)));
    int size = 0;
    if (!comma)
    {
        OSReport("Invalid upload syntax: '%s'\n", text);
        return false;
    }
    if (!ParseUploadSize(text, comma, &size))
    {
        OSReport("Invalid upload size: '%.*s' (at most %d bytes)\n", static_cast<int>(comma - text), text,
                 RCONS_UPLOAD_MAX_BYTES);
        return false;
    }
    const char* nameStart = comma + 1;
    const char* nameEnd =
        static_cast<const char*>(memchr(nameStart, 0, static_cast<size_t>(end - nameStart)));
    if (!nameEnd)
        nameEnd = end;
    char name[64];
    I_strncpyz(name, nameStart,
               static_cast<int>(nameEnd - nameStart + 1 < 64 ? nameEnd - nameStart + 1 : 64));
    const char* data = nameEnd < end ? nameEnd + 1 : end;
    OSReport("Uploading: '%s' %d bytes\n", name, size);

    static const char* const renames[][2] = {{"brv5mp_revf_rel.rel", "mp_f.rel"},
                                             {"brv5mp_revr_rel.rel", "mp_r.rel"},
                                             {"brv5_revf_rel.rel", "sp_f.rel"},
                                             {"brv5_revr_rel.rel", "sp_r.rel"}};
    for (const auto& r : renames)
        if (!strcmp(name, r[0]))
            I_strncpyz(name, r[1], sizeof(name));
    if (strlen(name) > NAND_MAX_NAME)
    {
        name[NAND_MAX_NAME] = 0;
        OSReport("Truncating filename to 12 chars: %s\n", name);
    }
    if (!IsPlainFlashName(name) || IsModuleCode(name))
    {
        OSReport("Refusing upload of '%s'\n", name);
        return false;
    }

    if (!strcmp(name, RCONS_UPLOAD_TEMP))
    {
        OSReport("Refusing upload of '%s'\n", name);
        return false;
    }
    int uploadStart = Sys_Milliseconds();

    // The bytes go to a scratch file first, so that a cut upload leaves the old file as it was.
    int32_t result = NANDDelete(RCONS_UPLOAD_TEMP);
    if (result != NAND_RESULT_OK && result != NAND_RESULT_NOEXISTS)
    {
        OSReport("NANDDelete(%s) failed: '%d'\n", RCONS_UPLOAD_TEMP, result);
        return false;
    }
    result = NANDCreate(RCONS_UPLOAD_TEMP, NAND_PERM_OWNER_READ | NAND_PERM_OWNER_WRITE, 0);
    if (result != NAND_RESULT_OK)
    {
        OSReport("NANDCreate(%s) failed: '%d'\n", RCONS_UPLOAD_TEMP, result);
        return false;
    }
    struct TempGuard
    {
        bool keep = false;
        ~TempGuard()
        {
            if (!keep)
                NANDDelete(RCONS_UPLOAD_TEMP);
        }
    } tempGuard;
    NANDFileInfo file;
    result = NANDOpen(RCONS_UPLOAD_TEMP, &file, NAND_ACCESS_WRITE);
    if (result != NAND_RESULT_OK)
    {
        OSReport("NANDOpen(%s) failed: '%d'\n", RCONS_UPLOAD_TEMP, result);
        return false;
    }
    struct FileGuard
    {
        NANDFileInfo* file;
        bool open = true;
        int32_t Close()
        {
            open = false;
            return NANDClose(file);
        }
        ~FileGuard()
        {
            if (open)
                NANDClose(file);
        }
    } fileGuard{&file};

    // The header's read may already hold the file's first bytes and even the start of the end mark.
    int first = static_cast<int>(end - data);
    int firstFile = first < size ? first : size;
    if (firstFile > 0)
    {
        alignas(32) static char firstBuf[RCONS_UPLOAD_CHUNK];
        memcpy(firstBuf, data, static_cast<size_t>(firstFile));
        int32_t wrote = NANDWrite(&file, firstBuf, static_cast<uint32_t>(firstFile));
        if (wrote != firstFile)
        {
            OSReport("NANDWrite(%s) failed: '%d' bytes=%d\n", name, wrote, firstFile);
            return false;
        }
    }
    int received = firstFile;
    if (!ReceiveUploadBytes(size, nullptr, &file, name, &received, uploadStart))
        return false;

    char done[UPLOAD_DONE_LEN];
    int doneReceived = first - firstFile < UPLOAD_DONE_LEN ? first - firstFile : UPLOAD_DONE_LEN;
    memcpy(done, data + firstFile, static_cast<size_t>(doneReceived));
    if (!ReceiveUploadBytes(UPLOAD_DONE_LEN, done, nullptr, name, &doneReceived, uploadStart))
        return false;
    if (memcmp(done, UPLOAD_DONE_MSG, UPLOAD_DONE_LEN))
    {
        // The end mark is wrong: the bytes cannot be trusted and the old file stays.
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Didn't get UPLOAD_DONE_MSG, Upload failed\n");
        return true;
    }
    result = fileGuard.Close();
    if (result != NAND_RESULT_OK)
    {
        OSReport("NANDClose(%s) failed: '%d'\n", RCONS_UPLOAD_TEMP, result);
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Didn't get UPLOAD_DONE_MSG, Upload failed\n");
        return true;
    }
    result = NANDMove(RCONS_UPLOAD_TEMP, name);
    if (result != NAND_RESULT_OK)
    {
        OSReport("NANDMove(%s, %s) failed: '%d'\n", RCONS_UPLOAD_TEMP, name, result);
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Didn't get UPLOAD_DONE_MSG, Upload failed\n");
        return true;
    }
    tempGuard.keep = true;
    Com_Printf(CON_CHANNEL_DONT_FILTER, "Got UPLOAD_DONE_MSG, everything OK\n");
    return true;
}

#ifdef BRANDVELL_TEST_HOOKS
void RCons_ResetForTest()
{
    if (g_rconsInit)
    {
        CloseConnection();
        if (g_rcons.listenSocket >= 0)
            SOClose(g_rcons.listenSocket);
        if (g_rcons.hostSocket >= 0)
            SOClose(g_rcons.hostSocket);
    }
    memset(&g_rcons, 0, sizeof(g_rcons));
    g_rconsInit = false;
    s_sending = false;
    consoleMutexInitialized = false;
}
#endif
