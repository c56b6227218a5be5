// Fixtures every suite shares.
#include "support/test_support.h"

#include "anim/anim.h"
#include "cgame/cg_public.h"
#include "client/cl_local.h"

#include "client/cl_scrn.h"
#include "client/client.h"
#include "collision/cm_types.h"
#include "core/call_trace.h"
#include "core/cmd.h"
#include "core/common.h"
#include "core/kx_base.h"
#include "core/kx_glue.h"
#include "core/threads.h"
#include "effects/fx_dynent.h"
#include "host/dvd/dvd_control.h"
#include "host/loader/loader.h"
#include "host/loader/loader_control.h"
#include "host/movie/movie_control.h"
#include "platform/sys_services.h"
#include "support/disc_front_end.h"
#include "render/r_init.h"

#include <cstring>

namespace
{
struct HostStopUnwind
{
    OSHostStop stop;
    std::string text;
};

void ThrowingStopHandler(OSHostStop stop, const char* text)
{
    throw HostStopUnwind{stop, text ? text : ""};
}
} // namespace

void ResetComErrorState()
{
    com_errorEntered = 0;
    errorcode = ERR_FATAL;
    com_fixedConsolePosition = 0;
    lastErrorTime = 0;
    errorCount = 0;
    com_errorMessage[0] = 0;
}

CaughtComError CatchComError(const std::function<void()>& fn)
{
    CaughtComError caught;
    try
    {
        ComErrorSite site;
        fn();
    }
    catch (const ComErrorUnwind&)
    {
        caught.raised = true;
        caught.code = errorcode;
        caught.message = com_errorMessage;
        com_errorEntered = 0;
    }
    return caught;
}

CaughtHostStop CatchHostStop(const std::function<void()>& fn)
{
    CaughtHostStop caught;
    OSHostStopHandler previous = OSHostSetStopHandler(ThrowingStopHandler);
    try
    {
        fn();
    }
    catch (const HostStopUnwind& stop)
    {
        caught.stopped = true;
        caught.stop = stop.stop;
        caught.text = stop.text;
    }
    OSHostSetStopHandler(previous);
    return caught;
}

EngineTest::EngineTest()
{
    // A new process has no local clients' and client games' records: those an earlier test's start took
    // lay in memory its reset has handed out again, so code that asks whether they exist would take them
    // as live, and a client start would keep them.
    cl_maxLocalClients = 0;
    clients = nullptr;
    clientConnections = nullptr;
    CG_FreeClientMemory();
    cls = {};
    // The start-up's console lines point into the command line an earlier test parsed, a buffer of that
    // test's own that is gone with it.
    com_numConsoleLines = 0;
}

void EngineTest::SetUp()
{
    OSHostResetForTest();
    // A render thread the reset parked inside a frame never gives back the screen's claim; and a test
    // that started the client leaves the screen initialised, where the next one's keys would run frames.
    updateScreenCalled = 0;
    scr_initialized = 0;
    R_ResetForTest();
    MovieHostResetForTest();
    MovieHostRecordCalls(true);
    CG_ResetForTest();
    // A new process has no clip map and no props' trees: ones the last test left would hand this test's
    // level start the props of a level whose physics is gone.
    memset(&cm, 0, sizeof(cm));
    memset(dynEntCollWorlds, 0, sizeof(dynEntCollWorlds));
    // The graphics library allocates through the module's callbacks, as the module entry installs them.
    Sys_SetupKXCallbacks(0, 0);
    Sys_ResetCriticalSectionsForTest();
    Sys_InitMainThread();
    Sys_ResetServicesForTest();
    ResetComErrorState();
    // A system error a test raised (a flash result the player must see) would stand over the next
    // test's frames and flash requests.
    gCurrentError = 0;
    // Every test runs as the first module run since power-on, as a new process does: a start-up or a
    // module reload an earlier test ran leaves the loader saying the module has run before, and the
    // flash check at start-up is then skipped.
    Loader_PowerOn();
    // A new process has no menus: those an earlier test loaded came from zones it has since unloaded.
    FrontEnd_ClearRecord();
#ifdef BRANDVELL_TEST_HOOKS
    cl_consoleRecordCount = 0;
    cl_consoleFixCount = 0;
#endif
}

void EngineTest::TearDown()
{
    OSHostResetForTest();
    // A disc read the ended threads left in flight would complete into the next test, after its
    // start-up has freed the file the read belongs to: cancelled here, its completion runs now.
    DVDHostSettleForTest();
    // The host's reset ended every thread but this one; their stacks go back to the heap, which would
    // otherwise run out over a program's tests.
    Sys_ResetThreadsForTest();
    kxResetForTest();
    // A restart the test ran (an error's clean-up restarts the level) made the objects' empty parts in
    // this test's string table; the next test's fixture makes a new table, where the kept index would
    // name another string or a free block, and the next restart would release it there.
    DObjShutdown();
    ResetComErrorState();
    gCurrentError = 0;
}

std::vector<std::string> TracedCallArgs(const char* name)
{
    std::vector<std::string> args;
    for (int i = 0; i < com_callTraceCount && i < CALL_TRACE_MAX; ++i)
    {
        if (!std::strcmp(com_callTrace[i], name))
            args.emplace_back(com_callTraceArgs[i]);
    }
    return args;
}

std::string TakeQueuedCommandText()
{
    CmdText& text = cmd_textArray[0];
    std::string queued(reinterpret_cast<const char*>(text.data), static_cast<size_t>(text.cmdsize));
    text.cmdsize = 0;
    return queued;
}
