// The socket stand-in: host TCP sockets, bound to and connecting to the loopback address only, with the
// library's result codes. The network configuration reports one local address, 127.0.0.1.
#include "host/so/so.h"
#include "host/so/so_control.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
// Held while g_portMap is read or changed and while sockets are added to or removed from g_open.
// It is not recursive, and Known and SetError take no lock, so they can be called with it held, as
// SOClose does.
std::mutex g_lock;
bool g_inited;
bool g_started;
int g_lastError;
int g_startupResult;
int g_startupCount;
bool g_linkUp = true;
// Counted down by NCDGetLinkStatus; at 0 or below the link state is reported at once.
int g_linkBusyPolls;
bool g_zeroAcceptAddress;
// Keys and values are in host byte order. SOBind and SOConnect both look here, so a client that
// asks for the mapped port reaches the server that bound it.
std::map<uint16_t, uint16_t> g_portMap;
std::map<int, bool> g_open; // host descriptors this library made, and whether each is non-blocking

// Records success as well as failure, so SOGetLastError tells of the latest call that set a
// result, not of the latest failure. Returning the code lets callers record and return in one
// statement.
int SetError(int result)
{
    g_lastError = result;
    return result;
}

// Takes errno as an argument so that callers read it straight after the failed call. A value
// without a case of its own becomes SO_EINVAL.
int FromErrno(int e)
{
    switch (e)
    {
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    // Where the two names share one value, as on Linux, a second case label would not compile.
    case EWOULDBLOCK:
#endif
        return SO_EAGAIN;
    case EINPROGRESS:
        return SO_EINPROGRESS;
    case EALREADY:
        return SO_EALREADY;
    case EISCONN:
        return SO_EISCONN;
    case EADDRINUSE:
        return SO_EADDRINUSE;
    case EADDRNOTAVAIL:
        return SO_EADDRNOTAVAIL;
    case ECONNREFUSED:
        return SO_ECONNREFUSED;
    case ECONNRESET:
    // A write after the peer has gone gives EPIPE, which is reported as a reset connection.
    case EPIPE:
        return SO_ECONNRESET;
    case EBADF:
        return SO_EBADF;
    case EMFILE:
    case ENFILE:
        return SO_EMFILE;
    case ENOTCONN:
        return SO_ENOTCONN;
    case ENETUNREACH:
        return SO_ENETUNREACH;
    default:
        return SO_EINVAL;
    }
}

// True only for descriptors made by SOSocket or SOAccept and not yet closed. It keeps callers from
// reaching the host's other descriptors, such as standard output, by number.
bool Known(int s)
{
    return g_open.count(s) != 0;
}

bool IsLoopback(uint32_t networkAddr)
{
    return (ntohl(networkAddr) >> 24) == 127;
}
} // namespace

// On a little-endian host the bytes swap, 0x1234 becoming 0x3412. The same swap undoes itself, so
// this serves both directions.
uint16_t SOHtoNs(uint16_t v)
{
    return htons(v);
}

uint32_t SOHtoNl(uint32_t v)
{
    return htonl(v);
}

void SOHostMapPort(uint16_t port, uint16_t hostPort)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_portMap[port] = hostPort;
}

// Gives the real port after a bind to port 0, where the host picks a free one. A socket that is
// not bound yet also gives 0.
uint16_t SOHostBoundPort(int s)
{
    sockaddr_in sa{};
    socklen_t len = sizeof(sa);
    if (!Known(s) || getsockname(s, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
        return 0;
    return ntohs(sa.sin_port);
}

void SOHostSetStartupResult(int result)
{
    g_startupResult = result;
}

void SOHostSetLinkUp(bool up)
{
    g_linkUp = up;
}

void SOHostSetLinkBusyPolls(int count)
{
    g_linkBusyPolls = count;
}

void SOHostReportZeroAcceptAddress()
{
    g_zeroAcceptAddress = true;
}

int SOHostStartupCount()
{
    return g_startupCount;
}

void SOHostResetForTest()
{
    std::lock_guard<std::mutex> lock(g_lock);
    for (auto& entry : g_open)
        close(entry.first);
    g_open.clear();
    g_portMap.clear();
    g_inited = g_started = false;
    g_lastError = 0;
    g_startupResult = 0;
    g_startupCount = 0;
    g_linkUp = true;
    g_linkBusyPolls = 0;
    g_zeroAcceptAddress = false;
}

// Both callbacks must be present, but they are only checked here, not kept or called. A second
// call before SOFinish gives SO_EALREADY.
int SOInit(const SOLibraryConfig* config)
{
    if (!config || !config->alloc || !config->free)
        return SetError(SO_EINVAL);
    if (g_inited)
        return SetError(SO_EALREADY);
    g_inited = true;
    return SetError(SO_SUCCESS);
}

// Counted before the checks, so refused calls show in SOHostStartupCount too. A result set through
// SOHostSetStartupResult is not cleared here: it is given again until it is set back to 0.
int SOStartup()
{
    ++g_startupCount;
    if (!g_inited)
        return SetError(SO_ENETDOWN);
    if (g_started)
        return SetError(SO_EALREADY);
    if (g_startupResult != 0)
        return SetError(g_startupResult);
    g_started = true;
    return SetError(SO_SUCCESS);
}

// Closes the sockets that are still open, so their numbers become unknown to the other calls.
// g_inited stays set: SOStartup may follow directly, while SOFinish needs this call first or
// answers SO_EBUSY.
int SOCleanup()
{
    std::lock_guard<std::mutex> lock(g_lock);
    for (auto& entry : g_open)
        close(entry.first);
    g_open.clear();
    g_started = false;
    return SetError(SO_SUCCESS);
}

int SOFinish()
{
    if (!g_inited)
        return SetError(SO_EALREADY);
    if (g_started)
        return SetError(SO_EBUSY);
    g_inited = false;
    return SetError(SO_SUCCESS);
}

int SOSocket(int family, int type, int protocol)
{
    if (!g_started)
        return SetError(SO_ENETDOWN);
    if (family != SO_PF_INET || type != SO_SOCK_STREAM)
        return SetError(SO_EAFNOSUPPORT);
    // Close-on-exec keeps a program started by this process from inheriting the socket and holding
    // its port.
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return SetError(FromErrno(errno));
    // Lets a new run bind a port while old connections on it are still timing out.
    int one = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    std::lock_guard<std::mutex> lock(g_lock);
    g_open[s] = false;
    SetError(SO_SUCCESS);
    return s;
}

int SOClose(int s)
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (!Known(s))
        return SetError(SO_EBADF);
    close(s);
    g_open.erase(s);
    return SetError(SO_SUCCESS);
}

// The mode is kept twice: as the host flag, which accept and connect follow, and in g_open, which
// SORead and SOWrite consult. Both must change together. Bits of arg other than SO_O_NONBLOCK are
// ignored.
int SOFcntl(int s, int cmd, int arg)
{
    if (!Known(s))
        return SetError(SO_EBADF);
    if (cmd == SO_F_GETFL)
    {
        SetError(SO_SUCCESS);
        // On success the result is the flags themselves: 4 when non-blocking, 0 when blocking.
        return g_open[s] ? SO_O_NONBLOCK : 0;
    }
    if (cmd != SO_F_SETFL)
        return SetError(SO_EINVAL);
    // The present flags are read first so that only O_NONBLOCK changes.
    int flags = fcntl(s, F_GETFL, 0);
    bool nonBlocking = (arg & SO_O_NONBLOCK) != 0;
    fcntl(s, F_SETFL, nonBlocking ? flags | O_NONBLOCK : flags & ~O_NONBLOCK);
    g_open[s] = nonBlocking;
    return SetError(SO_SUCCESS);
}

int SOBind(int s, const SOSockAddrIn* addr)
{
    if (!Known(s) || !addr)
        return SetError(SO_EBADF);
    // Whatever address is asked for, only the loopback interface is ever listened on.
    uint16_t port = ntohs(addr->port);
    {
        // With port 8000 mapped to 0, a bind to 8000 asks the host for port 0 and gets a free one.
        // A port without a mapping is used as it is.
        std::lock_guard<std::mutex> lock(g_lock);
        auto it = g_portMap.find(port);
        if (it != g_portMap.end())
            port = it->second;
    }
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0)
        return SetError(FromErrno(errno));
    return SetError(SO_SUCCESS);
}

int SOListen(int s, int backlog)
{
    if (!Known(s))
        return SetError(SO_EBADF);
    if (listen(s, backlog) != 0)
        return SetError(FromErrno(errno));
    return SetError(SO_SUCCESS);
}

// Waits on a blocking listener, so the lock is taken only after accept4 returns; holding it
// earlier would stop other threads from opening or closing sockets meanwhile.
int SOAccept(int s, SOSockAddrIn* addr)
{
    if (!Known(s))
        return SetError(SO_EBADF);
    sockaddr_in sa{};
    socklen_t len = sizeof(sa);
    int c = accept4(s, reinterpret_cast<sockaddr*>(&sa), &len, SOCK_CLOEXEC);
    if (c < 0)
        return SetError(FromErrno(errno));
    std::lock_guard<std::mutex> lock(g_lock);
    // The new socket starts out blocking even when the listener is not, because Linux does not
    // pass O_NONBLOCK on through accept4.
    g_open[c] = false;
    if (addr)
    {
        addr->len = sizeof(*addr);
        addr->family = SO_PF_INET;
        // Port and address are already in network byte order, as SOSockAddrIn wants them, so they
        // are copied unswapped.
        addr->port = sa.sin_port;
        addr->addr.addr = g_zeroAcceptAddress ? 0 : sa.sin_addr.s_addr;
    }
    // Serves one accepted connection only, and is used up even when the caller passed no address
    // to fill. A failed accept leaves it set.
    g_zeroAcceptAddress = false;
    SetError(SO_SUCCESS);
    return c;
}

// Addresses outside 127.x.x.x are refused before the host is asked. On a non-blocking socket a
// connection still under way comes back as SO_EINPROGRESS.
int SOConnect(int s, const SOSockAddrIn* addr)
{
    if (!Known(s) || !addr)
        return SetError(SO_EBADF);
    if (!IsLoopback(addr->addr.addr))
        return SetError(SO_ENETUNREACH);
    uint16_t port = ntohs(addr->port);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        auto it = g_portMap.find(port);
        if (it != g_portMap.end())
            port = it->second;
    }
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = addr->addr.addr;
    if (connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0)
        return SetError(FromErrno(errno));
    return SetError(SO_SUCCESS);
}

// A result of 0 for a non-zero len means the peer has closed its side. On a non-blocking socket
// with nothing to read the result is SO_EAGAIN.
int SORead(int s, void* buf, int len)
{
    if (!Known(s))
        return SetError(SO_EBADF);
    ssize_t n = recv(s, buf, static_cast<size_t>(len), g_open[s] ? MSG_DONTWAIT : 0);
    if (n < 0)
        return SetError(FromErrno(errno));
    SetError(SO_SUCCESS);
    return static_cast<int>(n);
}

int SOWrite(int s, const void* buf, int len)
{
    if (!Known(s))
        return SetError(SO_EBADF);
    // MSG_NOSIGNAL turns a write to a closed connection into an error result; otherwise SIGPIPE
    // would by default end the process. Fewer bytes than len may be taken, so callers must go by
    // the result.
    ssize_t n = send(s, buf, static_cast<size_t>(len), MSG_NOSIGNAL | (g_open[s] ? MSG_DONTWAIT : 0));
    if (n < 0)
        return SetError(FromErrno(errno));
    SetError(SO_SUCCESS);
    return static_cast<int>(n);
}

int SOGetLastError()
{
    return g_lastError;
}

// On entry optlen holds the room in optval, on success the bytes written. The link state can be
// asked for at any time, the address table only after SOStartup.
int SOGetInterfaceOpt(void* reserved, int level, int optname, void* optval, int* optlen)
{
    if (level != SO_SOL_CONFIG || !optval || !optlen)
        return SetError(SO_EINVAL);
    if (optname == SO_CONFIG_LINK_STATE)
    {
        if (*optlen < 4)
            return SetError(SO_EINVAL);
        int32_t up = g_linkUp ? 1 : 0;
        memcpy(optval, &up, 4);
        *optlen = 4;
        return SetError(SO_SUCCESS);
    }
    if (optname == SO_CONFIG_IP_ADDR_TABLE)
    {
        if (!g_started)
            return SetError(SO_ENETDOWN);
        if (*optlen < SO_IP_ADDR_TABLE_ENTRY)
            return SetError(SO_EINVAL);
        uint8_t entry[SO_IP_ADDR_TABLE_ENTRY] = {127, 0, 0, 1, 255, 0, 0, 0, 127, 0, 0, 1};
        memcpy(optval, entry, sizeof(entry));
        *optlen = SO_IP_ADDR_TABLE_ENTRY;
        return SetError(SO_SUCCESS);
    }
    return SetError(SO_EINVAL);
}

// With a count of 2, two calls answer NCD_RESULT_INPROGRESS and the third gives the link state.
int32_t NCDGetLinkStatus()
{
    if (g_linkBusyPolls > 0)
    {
        --g_linkBusyPolls;
        return NCD_RESULT_INPROGRESS;
    }
    return g_linkUp ? 1 : 0;
}

// The start-up error as the number shown to the player; the library's codes are negative.
int NETGetStartupErrorCode(int result)
{
    // A result of -13 becomes 50013; 0 and positive values pass unchanged.
    return result < 0 ? 50000 - result : result;
}
