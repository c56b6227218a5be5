// Arbitrary bytes as what a host connected to the remote console sends it, over a real loopback
// connection: the input is a run of pieces (a length byte, that many bytes, then a byte of frames to
// run), each sent on the host's end and followed by that many of the console's frames, which read at
// most a read's worth of text each, run it as commands or take it as an upload into a scratch flash
// folder (whose body and end mark come from the pieces sent before). Every run starts a fresh console
// listening on a free port, with a fresh host connected and welcomed, as a host connecting finds it.
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "fuzz/fuzz_engine.h"
#include "host/nand/nand_control.h"
#include "host/os/os_control.h"
#include "host/so/so.h"
#include "host/so/so_control.h"
#include "platform/net_startup.h"
#include "platform/rcons.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr int MAX_PIECES = 32;
constexpr int MAX_FRAMES_PER_PIECE = 3;
std::string g_flash;

void SetUpOnce()
{
    static bool done;
    if (done)
        return;
    Fuzz_StartEngineWithFreshCommands();
    // Each frame's text runs through the command buffer; nothing reads the prints it makes.
    com_printsDroppedForTest = true;
    // The uploads' waits pass on the virtual clock, as fast as the machine runs.
    OSHostSetVirtualClock(true);
    g_flash = Fuzz_MakeScratchFolder("rcons-incoming");
    if (!NANDHostSetFlashFolder(g_flash.c_str()))
        abort();
    done = true;
}

void NextPing()
{
    OSHostAdvanceClock(OSMillisecondsToTicks(1001));
}

// The host computer's end: a blocking connect, then non-blocking reads of what the console sends so
// that its sends never wait on a full window. Its close resets the connection, so that neither end is
// left waiting out a closed connection's time.
int ConnectHost(uint16_t port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        abort();
    const int buffer = 256 * 1024;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof(buffer));
    const linger reset = {1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0)
        abort();
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

void DrainHost(int fd)
{
    char buf[4096];
    while (recv(fd, buf, sizeof(buf), 0) > 0)
    {
    }
}

// The console as a host finds it once connected: started, listening on loopback, the host accepted.
int StartConsoleWithHost()
{
    Fuzz_ResetRegistry(nullptr);
    Cbuf_Init();
    cmd_wait = 0;
    SOHostResetForTest();
    RCons_ResetForTest();
    Net_ResetForTest();
    SOLibraryConfig config = {MEM2AllocRedirect, MEM2FreeRedirect};
    SOInit(&config);
    SOStartup();
    localIp = 0x7F000001;
    SOHostMapPort(RCONS_PORT, 0);
    RConsInit();
    Dvar_SetBoolByName("rcons_enable", true);
    NextPing();
    RConsPing();
    if (g_rcons.listenSocket < 0)
        abort();
    const int host = ConnectHost(SOHostBoundPort(g_rcons.listenSocket));
    NextPing();
    if (!RConsPing())
        abort();
    DrainHost(host);
    return host;
}

// The flash as the run found it: empty.
void EmptyFlash()
{
    static DIR* d = opendir(g_flash.c_str());
    if (!d)
        abort();
    rewinddir(d);
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.' || (e->d_name[1] && (e->d_name[1] != '.' || e->d_name[2])))
            unlinkat(dirfd(d), e->d_name, 0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetUpOnce();
    const int host = StartConsoleWithHost();
    size_t at = 0;
    for (int piece = 0; piece < MAX_PIECES && at < size; ++piece)
    {
        size_t length = data[at++];
        if (length > size - at)
            length = size - at;
        // A host gone (a failed upload drops it) leaves the rest of the pieces nowhere to go.
        if (length && send(host, data + at, length, MSG_NOSIGNAL) != ssize_t(length))
            break;
        at += length;
        const int frames = at < size ? data[at++] % (MAX_FRAMES_PER_PIECE + 1) : 1;
        for (int frame = 0; frame < frames; ++frame)
        {
            try
            {
                ComErrorSite site;
                RConsSendText();
                Cbuf_Execute(0, 0);
            }
            catch (const ComErrorUnwind&)
            {
                com_errorEntered = 0;
            }
            DrainHost(host);
            // A frame of the game passes between reads.
            OSHostAdvanceClock(OSMillisecondsToTicks(16));
        }
    }
    close(host);
    RCons_ResetForTest();
    SOHostResetForTest();
    NANDHostResetForTest();
    EmptyFlash();
    return 0;
}
