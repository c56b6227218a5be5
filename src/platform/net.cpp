// Network start-up glue: the socket library comes up on the start-up thread without blocking the game,
// is retried after a failure, and learns the console's local address; plus the online-service stubs that
// stand for a service this game does not use.
#include "platform/net_startup.h"

#include "client/client.h"
#include "core/call_trace.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/telemetry.h"
#include "core/threads.h"
#include "host/loader/loader.h"
#include "host/os/os.h"
#include "host/so/so.h"
#include "platform/gamer_profile.h"
#include "platform/rcons.h"
#include "platform/sys_services.h"
#include "server/server.h"

#include <cstdio>
#include <cstring>
#include <iterator>

volatile int AsyncSOStartupState;
volatile int AsyncSOStartupLastError;
volatile int AsyncSOStartupTime;
volatile int AsyncSOStartupLastEndTime;
volatile bool gCachedLinkStatus;
volatile bool networkConnected;
volatile int timeSinceLinkDown;
bool soInited;
uint32_t localIp;
char localIpString[16];

namespace
{
int s_lastReportedState = -1;

constexpr int ONLINE_USER_COUNT = 2;
struct OnlineUser
{
    char name[33];
};
OnlineUser s_onlineUsers[ONLINE_USER_COUNT];
} // namespace

void* MEM2AllocRedirect(unsigned long name, long size)
{
    return Sys_HeapAlloc(static_cast<size_t>(size));
}

void MEM2FreeRedirect(unsigned long name, void* ptr, long size)
{
    Sys_HeapFree(ptr);
}

bool Wii_LinkStatus(bool useCached)
{
    if (useCached || AsyncSOStartupLastError == SO_EBUSY)
        return gCachedLinkStatus;
    int32_t value = 0;
    int len = sizeof(value);
    int result = SOGetInterfaceOpt(nullptr, SO_SOL_CONFIG, SO_CONFIG_LINK_STATE, &value, &len);
    gCachedLinkStatus = result >= 0 && value == 1;
    return gCachedLinkStatus;
}

void AsyncSOStartupThreadFunc(unsigned int threadContext)
{
    for (;;)
    {
        bool linkUp = Wii_LinkStatus(false);
        if (AsyncSOStartupState == ASYNC_SO_REQUESTED)
        {
            AsyncSOStartupState = ASYNC_SO_STARTING;
            int start = Sys_Milliseconds();
            int result = SOStartup();
            AsyncSOStartupTime = Sys_Milliseconds() - start;
            if (result == 0 || result == SO_EALREADY)
            {
                AsyncSOStartupLastError = result;
                AsyncSOStartupState = ASYNC_SO_DONE;
            }
            else
            {
                AsyncSOStartupLastEndTime = Sys_Milliseconds();
                AsyncSOStartupLastError = NETGetStartupErrorCode(result);
                AsyncSOStartupState = ASYNC_SO_FAILED;
            }
        }
        else if (linkUp)
        {
            timeSinceLinkDown = 0;
            networkConnected = true;
        }
        else
        {
            timeSinceLinkDown = timeSinceLinkDown + 1;
            if (timeSinceLinkDown >= ASYNC_SO_LINK_DOWN_POLLS)
                networkConnected = false;
        }
        Sys_Sleep(ASYNC_SO_POLL_MS);
    }
}

bool AsyncSOStartupUpdate()
{
    int state = AsyncSOStartupState;
    if (state != s_lastReportedState)
    {
        OSReport("AsyncSOStartupUpdate(): State=%d (err=%d) [%dms]\n", state, AsyncSOStartupLastError,
                 AsyncSOStartupTime);
        s_lastReportedState = state;
    }
    switch (state)
    {
    case ASYNC_SO_NOT_STARTED:
        Sys_SpawnAsyncSOThread(AsyncSOStartupThreadFunc);
        Sys_Sleep(1);
        AsyncSOStartupState = ASYNC_SO_REQUESTED;
        return false;
    case ASYNC_SO_DONE:
        return true;
    case ASYNC_SO_FAILED:
        if (Sys_Milliseconds() - AsyncSOStartupLastEndTime > ASYNC_SO_RETRY_MS)
        {
            AsyncSOStartupState = ASYNC_SO_REQUESTED;
            s_lastReportedState = ASYNC_SO_REQUESTED;
        }
        return false;
    default:
        return false;
    }
}

bool zqPlatformInit(kvNetStartParams* params)
{
    if (!soInited)
    {
        while (NCDGetLinkStatus() == NCD_RESULT_INPROGRESS)
            Sys_Sleep(100);
        SOLibraryConfig config = {MEM2AllocRedirect, MEM2FreeRedirect};
        int result = SOInit(&config);
        if (result != 0 && result != SO_EALREADY)
        {
            Com_Printf(CON_CHANNEL_SYSTEM, "SOInit() failed.(%i)\n", result);
            return false;
        }
        soInited = true;
    }
    if (!AsyncSOStartupUpdate())
        return false;

    uint8_t table[NET_MAX_LOCAL_ADDRESSES * SO_IP_ADDR_TABLE_ENTRY];
    int len = sizeof(table);
    if (SOGetInterfaceOpt(nullptr, SO_SOL_CONFIG, SO_CONFIG_IP_ADDR_TABLE, table, &len) < 0 ||
        len < SO_IP_ADDR_TABLE_ENTRY)
        return false;
    unsigned count = static_cast<unsigned>(len) / SO_IP_ADDR_TABLE_ENTRY;
    if (count > NET_MAX_LOCAL_ADDRESSES)
        Com_Printf(CON_CHANNEL_SYSTEM, "Using %u of a total of %u local addresses.\n",
                   NET_MAX_LOCAL_ADDRESSES, count);
    for (unsigned i = 0; i < count && i < NET_MAX_LOCAL_ADDRESSES; ++i)
    {
        const uint8_t* a = table + i * SO_IP_ADDR_TABLE_ENTRY;
        char text[16];
        snprintf(text, sizeof(text), "%d.%d.%d.%d", a[0], a[1], a[2], a[3]);
        OSReport("Local Address: %s\n", text);
        if (i == 0)
        {
            localIp = static_cast<uint32_t>(a[0]) << 24 | a[1] << 16 | a[2] << 8 | a[3];
            memcpy(localIpString, text, sizeof(localIpString));
        }
    }
    Blackbox_Init();
    return true;
}

bool zqInit()
{
    COM_TRACE_CALL();
    return zqPlatformInit(nullptr);
}

bool zqIsNetStartDone()
{
    return localIp != 0;
}

void SafeSOFinish()
{
    if (!soInited)
        return;
    bool alreadyOnLastTry = false;
    for (int left = 40; left > 0 && !alreadyOnLastTry; --left)
    {
        int result = SOFinish();
        if (result != SO_EBUSY && result != SO_EAGAIN && result != SO_EINPROGRESS)
            break;
        int cleanup = SOCleanup();
        alreadyOnLastTry = cleanup == SO_EALREADY;
        Sys_Sleep(100);
        char text[32];
        snprintf(text, sizeof(text), "SafeSOFinish(%d)", left - 1);
        SetLoadingProgressText(text);
    }
    soInited = false;
}

void NET_InitDebug()
{
    RConsInit();
}

void NET_Sleep(int msec)
{
    Sys_Sleep(msec);
}

bool Sys_IsLANAddress(netadr_t adr)
{
    return false;
}

void Live_Init()
{
    COM_TRACE_CALL();
    memset(s_onlineUsers, 0, sizeof(s_onlineUsers));
    Dvar_RegisterBool("live_loggedIn", false, 0, "User is logged into Wii live");
    Dvar_RegisterBool("live_voiceDebug", false, 0, "");
    Dvar_RegisterBool("live_voiceDegrade", false, 0, "");
    Dvar_RegisterInt("cl_voicePacketLimit", 100, 0, 0x7FFFFFFF, 0, "");
    Dvar_RegisterInt("sv_voicePacketLimit", 20, 0, 0x7FFFFFFF, 0, "");
    Dvar_RegisterBool("session_nonblocking", true, 0, "Non-blocking Session code");
    Dvar_RegisterString("inviteText", "", 0, "Text to display for the game invite");
    Dvar_RegisterBool("systemUiActive", false, 0, "Is the system UI active");
    Dvar_RegisterString("com_errorCode", "", 0, "Text to display Nintendo error codes");
}

bool Live_IsSystemUiActive()
{
    const dvar_s* active = Dvar_FindVar("systemUiActive");
    return active && active->current.enabled;
}

const char* Live_GetLocalClientNameByControllerIndex(int controllerIndex)
{
    return Dvar_FindVar("com_playerProfile") ? Dvar_GetString("com_playerProfile") : "";
}

void Live_Frame(int localClientNum, int msec) {}

void Content_Init() {}

bool Live_UserSignedInLocally(int controllerIndex, char** /*errorKey*/)
{
    Com_Printf(16, "Controller #%i signed in locally\n", controllerIndex);
    GamerProfile_LogInProfile(controllerIndex);
    return false;
}

bool Live_UserSignedOut(int controllerIndex, char** errorKey)
{
    GamerProfile_LogOutProfile(controllerIndex);
    if (controllerIndex >= 0 && controllerIndex < ONLINE_USER_COUNT)
        s_onlineUsers[controllerIndex].name[0] = 0;
    int localClientNum = CL_LocalClientNumFromControllerIndex(controllerIndex);
    if (localClientNum < 0 || localClientNum >= static_cast<int>(std::size(clientUIActives)) ||
        !CL_IsLocalClientActive(localClientNum))
        return false;
    clientUIActives[localClientNum].active = false;
    if (!CL_AllLocalClientsInactive())
        return false;
    Com_Printf(16, "Since the active profile signed out, we are going to send them back to the main menu\n");
    if (errorKey)
        *errorKey = const_cast<char*>("EXE_SIGNEDOUTOFSERVICE");
    return true;
}

void WII_InitSigninState()
{
    COM_TRACE_CALL();
    CL_ResetLastGamePadEventTime();
    GamerProfile_InitAllProfiles();
    for (int controllerIndex = 0; controllerIndex < GAMER_PROFILE_CONTROLLERS; ++controllerIndex)
    {
        Live_UserSignedInLocally(controllerIndex, nullptr);
        if (GamerProfile_IsProfileLoggedIn(controllerIndex) && GamerProfile_WasErrorOnRead(controllerIndex))
        {
            Com_Printf(16,
                       "Since we had an error reading their gamer profile, we're going to pretend that %s "
                       "signed out of controller %i\n",
                       Live_GetLocalClientNameByControllerIndex(controllerIndex), controllerIndex);
            Live_UserSignedOut(controllerIndex, nullptr);
        }
    }
}

#ifdef BRANDVELL_TEST_HOOKS
void Net_ResetForTest()
{
    AsyncSOStartupState = ASYNC_SO_NOT_STARTED;
    AsyncSOStartupLastError = 0;
    AsyncSOStartupTime = 0;
    AsyncSOStartupLastEndTime = 0;
    gCachedLinkStatus = false;
    networkConnected = false;
    timeSinceLinkDown = 0;
    soInited = false;
    localIp = 0;
    localIpString[0] = 0;
    s_lastReportedState = -1;
}
#endif
