// Reports and the stops: the fatal screen, restart, return to menu and shutdown end the process with
// distinct exit codes, or reach a test's handler.
#include "host/os/os_control.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <unistd.h>

namespace
{
std::atomic<OSHostStopHandler> g_stopHandler{nullptr};
std::atomic<OSHostReportHook> g_reportHook{nullptr};

[[noreturn]] void Stop(OSHostStop stop, int exitCode, const char* text)
{
    if (OSHostStopHandler handler = g_stopHandler.load())
        handler(stop, text);
    fflush(stdout);
    fflush(stderr);
    // Other engine threads may be parked mid-frame: the process ends without running destructors.
    _exit(exitCode);
}
} // namespace

OSHostStopHandler OSHostSetStopHandler(OSHostStopHandler handler)
{
    return g_stopHandler.exchange(handler);
}

OSHostReportHook OSHostSetReportHook(OSHostReportHook hook)
{
    return g_reportHook.exchange(hook);
}

void OSReport(const char* fmt, ...)
{
    va_list ap, forHook;
    va_start(ap, fmt);
    va_copy(forHook, ap);
    vfprintf(stdout, fmt, ap);
    va_end(ap);
    fflush(stdout);
    if (OSHostReportHook hook = g_reportHook.load())
    {
        char text[OS_HOST_REPORT_MAX];
        vsnprintf(text, sizeof(text), fmt, forHook);
        hook(text);
    }
    va_end(forHook);
}

void OSFatal(GXColor fg, GXColor bg, const char* msg)
{
    fprintf(stderr, "%s\n", msg);
    Stop(OS_HOST_STOP_FATAL, OS_EXIT_FATAL, msg);
}

void OSRestart(uint32_t resetCode)
{
    fprintf(stderr, "OSRestart(%u)\n", resetCode);
    Stop(OS_HOST_STOP_RESTART, OS_EXIT_RESTART, "restart");
}

void OSReturnToMenu()
{
    fprintf(stderr, "OSReturnToMenu\n");
    Stop(OS_HOST_STOP_RETURN_TO_MENU, OS_EXIT_RETURN_TO_MENU, "return to menu");
}

void OSShutdownSystem()
{
    fprintf(stderr, "OSShutdownSystem\n");
    Stop(OS_HOST_STOP_SHUTDOWN, OS_EXIT_SHUTDOWN, "shutdown");
}
