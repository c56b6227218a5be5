// The console's socket library, network configuration and network start-up as the module sees them.
#pragma once

#include <cstdint>

// Results: 0 or a count when good, one of these when not.
enum
{
    SO_SUCCESS = 0,
    SO_EACCES = -1,
    SO_EADDRNOTAVAIL = -2,
    SO_EADDRINUSE = -3,
    SO_EAFNOSUPPORT = -4,
    SO_EBADF = -5,
    SO_EAGAIN = -6, // would block
    SO_EALREADY = -7,
    SO_ECONNREFUSED = -8,
    SO_ECONNRESET = -9,
    SO_EBUSY = -10, // the library is not ready yet
    SO_EINVAL = -11,
    SO_EMFILE = -12,
    SO_ENETDOWN = -13,
    SO_ENETUNREACH = -14,
    SO_ENOBUFS = -15,
    SO_ENOTCONN = -16,
    SO_EINPROGRESS = -26,
    SO_EISCONN = -30,
};
constexpr int32_t SO_EFATAL = static_cast<int32_t>(0x80000000);

constexpr int SO_PF_INET = 2;
constexpr int SO_SOCK_STREAM = 1;
constexpr int SO_F_GETFL = 3;
constexpr int SO_F_SETFL = 4;
constexpr int SO_O_NONBLOCK = 0x04;

// Interface options, at level SO_SOL_CONFIG.
constexpr int SO_SOL_CONFIG = 0xFFFE;
constexpr int SO_CONFIG_LINK_STATE = 0x1005;    // 4 bytes: 1 while the link is up
constexpr int SO_CONFIG_IP_ADDR_TABLE = 0x4003; // 12-byte entries, each led by an IPv4 address
constexpr int SO_IP_ADDR_TABLE_ENTRY = 12;

// Network configuration: the link is being brought up.
constexpr int32_t NCD_RESULT_INPROGRESS = -8;

struct SOInAddr
{
    uint32_t addr; // network byte order
};

struct SOSockAddrIn
{
    uint8_t len;
    uint8_t family;
    uint16_t port; // network byte order
    SOInAddr addr;
};

struct SOLibraryConfig
{
    void* (*alloc)(unsigned long name, long size);
    void (*free)(unsigned long name, void* ptr, long size);
};

uint16_t SOHtoNs(uint16_t v);
uint32_t SOHtoNl(uint32_t v);

int SOInit(const SOLibraryConfig* config);
int SOStartup();
int SOCleanup();
int SOFinish();
int SOSocket(int family, int type, int protocol);
int SOClose(int s);
int SOFcntl(int s, int cmd, int arg);
int SOBind(int s, const SOSockAddrIn* addr);
int SOListen(int s, int backlog);
int SOAccept(int s, SOSockAddrIn* addr);
int SOConnect(int s, const SOSockAddrIn* addr);
int SORead(int s, void* buf, int len);
int SOWrite(int s, const void* buf, int len);
int SOGetLastError();
int SOGetInterfaceOpt(void* reserved, int level, int optname, void* optval, int* optlen);

int32_t NCDGetLinkStatus();
int NETGetStartupErrorCode(int result);
