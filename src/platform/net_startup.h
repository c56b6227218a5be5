// Network start-up glue (the socket library brought up on a thread of its own, the local address, the
// link watch and the safe shut-down) and the online-service stubs.
#pragma once

#include <cstdint>

struct netadr_t;
struct kvNetStartParams;

// Start-up states of the socket library.
enum
{
    ASYNC_SO_NOT_STARTED = 0,
    ASYNC_SO_REQUESTED = 1,
    ASYNC_SO_STARTING = 2,
    ASYNC_SO_DONE = 3,
    ASYNC_SO_FAILED = 4,
};
constexpr int ASYNC_SO_RETRY_MS = 10000;     // after a failed start-up
constexpr int ASYNC_SO_POLL_MS = 250;        // the start-up thread's period
constexpr int ASYNC_SO_LINK_DOWN_POLLS = 20; // polls of a down link before the network counts as gone
constexpr int NET_MAX_LOCAL_ADDRESSES = 4;

extern volatile int AsyncSOStartupState;
extern volatile int AsyncSOStartupLastError;
extern volatile int AsyncSOStartupTime;
extern volatile int AsyncSOStartupLastEndTime;
extern volatile bool gCachedLinkStatus;
extern volatile bool networkConnected;
extern volatile int timeSinceLinkDown;
extern bool soInited;
extern uint32_t localIp; // the first local address, its bytes in address order; 0 until known
extern char localIpString[16];

bool zqInit();
bool zqPlatformInit(kvNetStartParams* params);
bool zqIsNetStartDone();
bool AsyncSOStartupUpdate();
void AsyncSOStartupThreadFunc(unsigned int threadContext);
bool Wii_LinkStatus(bool useCached);
void* MEM2AllocRedirect(unsigned long name, long size);
void MEM2FreeRedirect(unsigned long name, void* ptr, long size);
void SafeSOFinish();
void NET_InitDebug();
void NET_Sleep(int msec);
bool Sys_IsLANAddress(netadr_t adr);

// Online-service stubs.
void Live_Init();
bool Live_IsSystemUiActive();
const char* Live_GetLocalClientNameByControllerIndex(int controllerIndex);
void Live_Frame(int localClientNum, int msec);
bool Live_UserSignedInLocally(int controllerIndex, char** errorKey);
// True when the signed-out controller was the last active local client; errorKey then names the message.
bool Live_UserSignedOut(int controllerIndex, char** errorKey);
void Content_Init();
void WII_InitSigninState();

#ifdef BRANDVELL_TEST_HOOKS
// Forgets the start-up state, the address and the socket library's life.
void Net_ResetForTest();
#endif
