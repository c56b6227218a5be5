// Processor exceptions: host signals stand for them (a bad access is a DSI or ISI, a bus error an
// alignment fault, an illegal instruction a program exception, a trap a breakpoint, an arithmetic fault an
// FPE), and reach the handler installed for their number with the faulting context.
#include "host/os/os.h"

#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <ucontext.h>

namespace
{
OSErrorHandler g_handlers[OS_ERROR_MAX];
bool g_installed[NSIG];
alignas(16) char g_altStack[64 * 1024];

OSError ErrorOfSignal(int sig, const siginfo_t* info, uintptr_t pc)
{
    switch (sig)
    {
    case SIGSEGV:
        return reinterpret_cast<uintptr_t>(info->si_addr) == pc ? OS_ERROR_ISI : OS_ERROR_DSI;
    case SIGBUS:
        return OS_ERROR_ALIGNMENT;
    case SIGILL:
        return OS_ERROR_PROGRAM;
    case SIGTRAP:
        return OS_ERROR_BREAKPOINT;
    default:
        return OS_ERROR_FPE;
    }
}

uintptr_t PcOf(void* ucontext)
{
#if defined(__x86_64__)
    return static_cast<uintptr_t>(static_cast<ucontext_t*>(ucontext)->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return static_cast<uintptr_t>(static_cast<ucontext_t*>(ucontext)->uc_mcontext.pc);
#else
    return 0;
#endif
}

uintptr_t SpOf(void* ucontext)
{
#if defined(__x86_64__)
    return static_cast<uintptr_t>(static_cast<ucontext_t*>(ucontext)->uc_mcontext.gregs[REG_RSP]);
#elif defined(__aarch64__)
    return static_cast<uintptr_t>(static_cast<ucontext_t*>(ucontext)->uc_mcontext.sp);
#else
    return 0;
#endif
}

void OnSignal(int sig, siginfo_t* info, void* ucontext)
{
    OSContext context{};
    context.pc = PcOf(ucontext);
    context.sp = SpOf(ucontext);
    OSError error = ErrorOfSignal(sig, info, context.pc);
    OSErrorHandler handler = error < OS_ERROR_MAX ? g_handlers[error] : nullptr;
    if (!handler)
    {
        signal(sig, SIG_DFL);
        raise(sig);
        return;
    }
    // The unwinder walks through the signal frame; the frames from the faulting instruction on are kept.
    void* raw[OS_CONTEXT_MAX_FRAMES];
    int n = backtrace(raw, OS_CONTEXT_MAX_FRAMES);
    int first = n;
    for (int i = 0; i < n; ++i)
        if (reinterpret_cast<uintptr_t>(raw[i]) == context.pc)
        {
            first = i;
            break;
        }
    context.frames[context.frameCount++] = context.pc;
    for (int i = first + 1; i < n && context.frameCount < OS_CONTEXT_MAX_FRAMES; ++i)
        context.frames[context.frameCount++] = reinterpret_cast<uintptr_t>(raw[i]);
    handler(error, &context, 0, reinterpret_cast<uintptr_t>(info->si_addr));
}

void InstallSignal(int sig)
{
    if (g_installed[sig])
        return;
    static bool altStackSet;
    if (!altStackSet)
    {
        stack_t ss{};
        ss.ss_sp = g_altStack;
        ss.ss_size = sizeof(g_altStack);
        sigaltstack(&ss, nullptr);
        altStackSet = true;
    }
    struct sigaction sa;
    memset(&sa, 0, sizeof(sa));
    sa.sa_sigaction = OnSignal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
    g_installed[sig] = true;
}

int SignalOfError(OSError error)
{
    switch (error)
    {
    case OS_ERROR_DSI:
    case OS_ERROR_ISI:
        return SIGSEGV;
    case OS_ERROR_ALIGNMENT:
        return SIGBUS;
    case OS_ERROR_PROGRAM:
        return SIGILL;
    case OS_ERROR_BREAKPOINT:
        return SIGTRAP;
    case OS_ERROR_FPE:
        return SIGFPE;
    default:
        return 0; // no host signal stands for it
    }
}
} // namespace

OSErrorHandler OSSetErrorHandler(OSError error, OSErrorHandler handler)
{
    if (error >= OS_ERROR_MAX)
        return nullptr;
    OSErrorHandler previous = g_handlers[error];
    g_handlers[error] = handler;
    if (int sig = SignalOfError(error); sig && handler)
        InstallSignal(sig);
    return previous;
}
