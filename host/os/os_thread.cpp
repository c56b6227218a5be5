// Threads on one simulated processor.
//
// Engine threads are host threads, but only the one that holds the processor runs. The processor
// changes hands only at a switch point: a wait on a semaphore, mutex, condition or join, a sleep, a
// yield, a thread's creation, resumption, suspension, end or priority change. Whoever gives the
// processor away picks the next thread (lowest priority number first, then the one ready longest) and
// runs the switch hook between the two, so the engine's emulated thread-locals and its empty critical
// sections behave as on the console.
//
// Interrupts (completions raised by the host's own workers) run while no thread runs: at a switch
// point, at an interrupt poll of the running thread, or on an idle processor.
#include "host/os/os_control.h"
#include "host/os/os_internal.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

// A thread that yields this many times in a row with nobody else to run is spinning (see OSYieldThread).
constexpr int IDLE_YIELDS_BEFORE_THE_CLOCK_RUNS = 1000;
constexpr OSTime SPIN_SLEEP_TICKS = OS_TICKS_PER_MSEC;

enum HostWaitKind
{
    WAIT_NONE,
    WAIT_SEMAPHORE,
    WAIT_MUTEX,
    WAIT_COND,
    WAIT_JOIN,
    WAIT_SLEEP,
    WAIT_SUSPENDED, // runnable but held by its suspend count (not a wait of its own)
};

struct OSHostThread
{
    OSThread* rec = nullptr;
    std::condition_variable cv;
    HostWaitKind waitKind = WAIT_NONE;
    const void* waitObj = nullptr;
    OSTime wakeAt = 0;
    uint64_t readySeq = 0;
    OSThreadStartFunction func = nullptr;
    void* param = nullptr;
    bool cancelled = false; // forgotten by the scheduler; its host thread parks for good
    bool interruptsOff = false;
    int idleYields = 0; // yields in a row that found no other thread to run
};

// A host worker's wait for a time of the clock (OSHostWaitForClock).
struct OSHostClockWait
{
    std::condition_variable cv;
    OSTime at = 0;
    bool armed = false;      // the worker waits for `at`
    bool fired = false;      // the clock reached `at`: the wait returns
    bool holding = false;    // external work begun on the worker's behalf and not yet ended
    bool holdsReady = false; // fired by the virtual clock: ready threads wait until the work ends
    bool cancelled = false;
    // Fired by the virtual clock: the ordered work of the interrupt its worker raises for the firing
    // (OSHostRunClockInterrupt), 0 once that has run.
    uint64_t work = 0;
};

namespace
{
// An interrupt raised by a host worker. It runs on the worker's own thread when it finds the
// processor idle, or on the running thread's when that thread reaches an interrupt poll, which saves a
// round trip between the two host threads for every completion.
struct PendingInterrupt
{
    const std::function<void()>* fn;
    std::atomic<bool> done{false};
    bool leading = false; // raised by a worker of leading work (OSHostRunLeadingInterruptWhenIdle)
    uint64_t work = 0;    // the ordered work it completes (OSHostRunOrderedInterruptWhenIdle), 0 for none
    bool clock = false;   // a firing of the virtual clock's (OSHostRunClockInterrupt)
};

// Interrupts waiting for the processor, oldest first, in a ring whose storage is kept: a completion
// inside a frame makes no heap allocation (a deque takes a new block every few dozen).
class InterruptQueue
{
  public:
    // Room for more waiting interrupts than the host has workers: the ring never grows in a run, so
    // when the first burst of completions arrives makes no difference to the heap the run keeps.
    InterruptQueue() : slots_(256) {}
    bool empty() const { return count_ == 0; }
    size_t size() const { return count_; }
    PendingInterrupt* front() const { return slots_[head_]; }
    void push_back(PendingInterrupt* irq)
    {
        if (count_ == slots_.size())
            Grow();
        slots_[(head_ + count_) % slots_.size()] = irq;
        ++count_;
    }
    void pop_front()
    {
        head_ = (head_ + 1) % slots_.size();
        --count_;
    }

  private:
    void Grow()
    {
        std::vector<PendingInterrupt*> bigger(slots_.empty() ? 16 : slots_.size() * 2);
        for (size_t i = 0; i < count_; ++i)
            bigger[i] = slots_[(head_ + i) % slots_.size()];
        slots_.swap(bigger);
        head_ = 0;
    }

    std::vector<PendingInterrupt*> slots_;
    size_t head_ = 0;
    size_t count_ = 0;
};

struct Scheduler
{
    OSThread* running = nullptr;    // holds the processor
    OSThread* lastRun = nullptr;    // the thread the switch hook last switched to
    std::vector<OSThread*> threads; // every live thread known to the scheduler
    OSSwitchThreadCallback hook = nullptr;
    uint64_t seq = 0;

    InterruptQueue irqQueue;             // interrupts waiting for the processor, oldest first
    // Under the virtual clock, interrupts that wait for the processor to fall idle before they join
    // irqQueue (OSHostRunInterruptWhenIdle).
    InterruptQueue idleIrqQueue;
    std::atomic<size_t> irqQueueSize{0}; // the queue's length, read without the lock by polls
    bool irqActive = false;  // the idle processor is lent to the interrupt at the head of the queue
    bool irqRunning = false; // one interrupt handler is running now
    // The running thread is parked: interrupts run on their workers. Read without the lock by a worker
    // watching for a poll.
    std::atomic<bool> runningParked{false};
    std::condition_variable irqCv;

    int externalWork = 0;
    // Of that work, the leading work begun and not yet ended (OSHostBeginLeadingWork).
    int leadingWork = 0;
    // Of that work, the ordered work begun and not yet ended, oldest first (OSHostBeginOrderedWork); its
    // numbers count from 1 in the order it was begun.
    std::vector<uint64_t> orderedWork;
    uint64_t lastOrderedWork = 0;

    std::vector<OSHostClockWait*> clockWaits; // every record not yet destroyed
    int readyHolds = 0;                       // virtual firings whose work has not ended yet
    std::atomic<void (*)()> sleepHook{nullptr};
};

// Never destroyed: host threads may still be parked on its conditions when the process ends.
Scheduler& S()
{
    static Scheduler* s = new Scheduler;
    return *s;
}

uint64_t BeginOrderedWorkLocked()
{
    Scheduler& s = S();
    // Room for more than the devices ever have begun at once (the flash queues up to 128 operations),
    // taken once: a begin in a frame takes nothing from the heap.
    if (s.orderedWork.capacity() < 256)
        s.orderedWork.reserve(256);
    s.orderedWork.push_back(++s.lastOrderedWork);
    ++s.externalWork;
    return s.lastOrderedWork;
}

void EndOrderedWorkLocked(uint64_t work)
{
    Scheduler& s = S();
    auto it = std::find(s.orderedWork.begin(), s.orderedWork.end(), work);
    if (it == s.orderedWork.end())
        return;
    s.orderedWork.erase(it);
    if (s.externalWork > 0)
        --s.externalWork;
}

thread_local OSThread* tl_self = nullptr;
thread_local bool tl_inInterrupt = false;

bool Runnable(const OSThread* t)
{
    return t->state == OS_THREAD_STATE_READY && t->suspend <= 0 && !t->host->cancelled;
}

OSThread* PickReadyLocked()
{
    OSThread* best = nullptr;
    for (OSThread* t : S().threads)
    {
        if (!Runnable(t))
            continue;
        if (!best || t->priority < best->priority ||
            (t->priority == best->priority && t->host->readySeq < best->host->readySeq))
            best = t;
    }
    return best;
}

OSThread* EarliestSleeperLocked()
{
    OSThread* best = nullptr;
    for (OSThread* t : S().threads)
    {
        if (t->state == OS_THREAD_STATE_WAITING && t->host->waitKind == WAIT_SLEEP && !t->host->cancelled)
        {
            if (!best || t->host->wakeAt < best->host->wakeAt)
                best = t;
        }
    }
    return best;
}

OSHostClockWait* EarliestClockWaitLocked()
{
    OSHostClockWait* best = nullptr;
    for (OSHostClockWait* w : S().clockWaits)
        if (w->armed && !w->cancelled && (!best || w->at < best->at))
            best = w;
    return best;
}

// The clock has reached the armed waits due by now: each returns holding external work, and ready threads
// wait until that work ends, so the interrupt each raises comes before anything else at this time.
void FireDueClockWaitsLocked(OSTime now)
{
    Scheduler& s = S();
    for (OSHostClockWait* w : s.clockWaits)
    {
        if (!w->armed || w->cancelled || w->at > now)
            continue;
        w->armed = false;
        w->fired = true;
        w->holding = true;
        w->holdsReady = true;
        ++s.externalWork;
        ++s.readyHolds;
        // The records' order, which is the order they were made in, orders the interrupts of firings
        // that fall at one time: which worker woke first is the host's business.
        w->work = BeginOrderedWorkLocked();
        w->cv.notify_all();
    }
}

void MakeReadyLocked(OSThread* t)
{
    t->state = OS_THREAD_STATE_READY;
    t->host->waitKind = WAIT_NONE;
    t->host->waitObj = nullptr;
    t->host->readySeq = ++S().seq;
}

void WakeAllOnLocked(const void* obj)
{
    for (OSThread* t : S().threads)
    {
        if (t->state == OS_THREAD_STATE_WAITING && t->host->waitObj == obj && t->host->waitKind != WAIT_SLEEP)
            MakeReadyLocked(t);
    }
}

void GrantLocked(OSThread* next)
{
    Scheduler& s = S();
    s.running = next;
    next->state = OS_THREAD_STATE_RUNNING;
    if (s.lastRun != next)
    {
        if (s.hook && s.lastRun)
            s.hook(s.lastRun, next);
        s.lastRun = next;
    }
    next->host->cv.notify_all();
}

[[noreturn]] void DeadlockLocked()
{
    fprintf(stderr, "host OS: every thread is blocked and nothing can wake one:\n");
    for (OSThread* t : S().threads)
        fprintf(stderr, "  thread %p priority %d state %d wait %d\n", static_cast<void*>(t), t->priority,
                t->state, t->host->waitKind);
    fflush(stderr);
    abort();
}

bool OldestOrderedWorkLocked(const PendingInterrupt* irq)
{
    Scheduler& s = S();
    return !s.orderedWork.empty() && irq->work == s.orderedWork.front();
}

enum PromoteMode
{
    PROMOTE_ALL,   // a parked thread lets every one in
    PROMOTE_IDLE,  // the idle processor: while leading work is begun only that work's interrupts, and of
                   // the ordered work only the completion of the oldest begun
    PROMOTE_FIRED, // the virtual clock's firings hold the ready threads: only their interrupts, in order
};

bool MayTakeProcessorLocked(const PendingInterrupt* irq, PromoteMode mode)
{
    if (mode == PROMOTE_ALL)
        return true;
    if (mode == PROMOTE_FIRED)
        return irq->clock && OldestOrderedWorkLocked(irq);
    if (S().leadingWork > 0)
        return irq->leading;
    return !irq->work || OldestOrderedWorkLocked(irq);
}

// The interrupts that waited for an idle processor join the others, in the order they were raised, those
// that may take it now. Returns whether any joined.
bool PromoteIdleInterruptsLocked(PromoteMode mode)
{
    Scheduler& s = S();
    bool any = false;
    for (size_t n = s.idleIrqQueue.size(); n > 0; --n)
    {
        PendingInterrupt* irq = s.idleIrqQueue.front();
        s.idleIrqQueue.pop_front();
        if (MayTakeProcessorLocked(irq, mode))
        {
            s.irqQueue.push_back(irq);
            any = true;
        }
        else
            s.idleIrqQueue.push_back(irq); // the ones left keep their order
    }
    s.irqQueueSize.store(s.irqQueue.size(), std::memory_order_release);
    return any;
}

// Gives a free processor to an interrupt, to the best ready thread, or, under the virtual clock with
// nothing else to do, to the sleeper that wakes first.
void DispatchLocked()
{
    Scheduler& s = S();
    for (;;)
    {
        if (s.running || s.irqActive)
            return;
        if (!s.irqQueue.empty())
        {
            s.irqActive = true;
            s.irqCv.notify_all();
            return;
        }
        if (s.readyHolds > 0)
        {
            // A worker fired by the virtual clock raises its interrupt first; the interrupts of firings
            // at one time take the processor in their order.
            if (!s.idleIrqQueue.empty() && PromoteIdleInterruptsLocked(PROMOTE_FIRED))
                continue;
            return;
        }
        if (OSThread* next = PickReadyLocked())
        {
            GrantLocked(next);
            return;
        }
        if (!s.idleIrqQueue.empty())
        {
            if (PromoteIdleInterruptsLocked(PROMOTE_IDLE))
                continue;
            // Leading work is begun and its worker has not raised its interrupt yet, or the oldest ordered
            // work's worker has not: the others wait.
            return;
        }
        if (!os_internal::VirtualClockLocked() || s.externalWork > 0)
            return;
        OSThread* sleeper = EarliestSleeperLocked();
        OSHostClockWait* event = EarliestClockWaitLocked();
        if (event && (!sleeper || event->at <= sleeper->host->wakeAt))
        {
            if (event->at > os_internal::NowLocked())
                os_internal::SetVirtualNowLocked(event->at);
            FireDueClockWaitsLocked(os_internal::NowLocked());
            return;
        }
        if (!sleeper)
        {
            bool anyWaiting = std::any_of(
                s.threads.begin(), s.threads.end(),
                [](OSThread* t) { return t->state == OS_THREAD_STATE_WAITING && !t->host->cancelled; });
            if (anyWaiting)
                DeadlockLocked();
            return;
        }
        if (sleeper->host->wakeAt > os_internal::NowLocked())
            os_internal::SetVirtualNowLocked(sleeper->host->wakeAt);
        OSTime now = os_internal::NowLocked();
        for (OSThread* t : s.threads)
        {
            if (t->state == OS_THREAD_STATE_WAITING && t->host->waitKind == WAIT_SLEEP &&
                t->host->wakeAt <= now)
                MakeReadyLocked(t);
        }
    }
}

// Parks the calling host thread until the scheduler gives it the processor.
void WaitForProcessorLocked(std::unique_lock<std::mutex>& lk, OSThread* self, OSHostThread* h)
{
    while (S().running != self || h->cancelled)
    {
        if (!h->cancelled && self->state == OS_THREAD_STATE_WAITING && h->waitKind == WAIT_SLEEP &&
            !os_internal::VirtualClockLocked())
        {
            h->cv.wait_until(lk, os_internal::RealTimePointFor(h->wakeAt));
            if (!h->cancelled && self->state == OS_THREAD_STATE_WAITING && h->waitKind == WAIT_SLEEP &&
                os_internal::NowLocked() >= h->wakeAt)
            {
                MakeReadyLocked(self);
                DispatchLocked();
            }
        }
        else
        {
            h->cv.wait(lk);
        }
    }
}

// The running thread gives the processor away (it has already set its own state) and waits for it.
void SwitchAwayLocked(std::unique_lock<std::mutex>& lk, OSThread* self)
{
    S().running = nullptr;
    DispatchLocked();
    WaitForProcessorLocked(lk, self, self->host);
}

void BlockLocked(std::unique_lock<std::mutex>& lk, OSThread* self, HostWaitKind kind, const void* obj)
{
    self->host->idleYields = 0;
    self->state = OS_THREAD_STATE_WAITING;
    self->host->waitKind = kind;
    self->host->waitObj = obj;
    SwitchAwayLocked(lk, self);
}

// After the running thread made another thread ready: a higher-priority one takes over at once.
void PreemptCheckLocked(std::unique_lock<std::mutex>& lk, OSThread* self)
{
    if (!self || tl_inInterrupt || S().running != self)
        return;
    OSThread* best = PickReadyLocked();
    if (best && best->priority < self->priority)
    {
        MakeReadyLocked(self);
        SwitchAwayLocked(lk, self);
    }
}

OSThread* AdoptLocked(std::unique_lock<std::mutex>& lk)
{
    auto* rec = new OSThread{};
    rec->host = new OSHostThread;
    rec->host->rec = rec;
    rec->priority = 16;
    rec->attr = OS_THREAD_ATTR_DETACH;
    MakeReadyLocked(rec);
    S().threads.push_back(rec);
    tl_self = rec;
    DispatchLocked();
    WaitForProcessorLocked(lk, rec, rec->host);
    return rec;
}

// The calling engine thread, adopting a host thread that has never called in before.
OSThread* SelfLocked(std::unique_lock<std::mutex>& lk)
{
    if (tl_inInterrupt)
        return nullptr;
    if (tl_self)
        return tl_self;
    return AdoptLocked(lk);
}

void RemoveLocked(OSThread* t)
{
    auto& v = S().threads;
    v.erase(std::remove(v.begin(), v.end(), t), v.end());
}

// The host record is handed in rather than read from the thread record: a thread cancelled before it
// first ran has already lost its link to it.
void ThreadMain(OSThread* rec, OSHostThread* h)
{
    tl_self = rec;
    OSThreadStartFunction func;
    void* param;
    {
        std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
        WaitForProcessorLocked(lk, rec, h);
        func = h->func;
        param = h->param;
    }
    void* result = func(param);
    std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
    rec->val = result;
    rec->state = OS_THREAD_STATE_MORIBUND;
    rec->host = nullptr;
    RemoveLocked(rec);
    WakeAllOnLocked(rec);
    S().running = nullptr;
    DispatchLocked();
    delete h;
}

[[noreturn]] void ParkForeverLocked(std::unique_lock<std::mutex>& lk, OSHostThread* h)
{
    for (;;)
        h->cv.wait(lk);
}
} // namespace

std::mutex& os_internal::SchedMutex()
{
    static std::mutex* m = new std::mutex;
    return *m;
}

void OSInit()
{
    std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
    SelfLocked(lk);
}

BOOL OSCreateThread(OSThread* thread, OSThreadStartFunction func, void* param, void* stackTop,
                    uint32_t stackSize, int32_t priority, uint16_t attr)
{
    if (!thread || !func || priority < OS_PRIORITY_MIN || priority > OS_PRIORITY_MAX)
        return FALSE;
    std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
    if (thread->host && thread->state != OS_THREAD_STATE_MORIBUND)
        return FALSE;
    SelfLocked(lk);
    *thread = OSThread{};
    thread->attr = attr;
    thread->priority = priority;
    thread->suspend = 1;
    thread->stackSize = stackSize;
    thread->stackTop = stackTop;
    thread->host = new OSHostThread;
    thread->host->rec = thread;
    thread->host->func = func;
    thread->host->param = param;
    MakeReadyLocked(thread);
    S().threads.push_back(thread);
    std::thread(ThreadMain, thread, thread->host).detach();
    return TRUE;
}

int32_t OSResumeThread(OSThread* thread)
{
    std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
    OSThread* self = SelfLocked(lk);
    int32_t prev = thread->suspend;
    if (thread->suspend > 0)
        --thread->suspend;
    if (thread->suspend == 0 && thread->host)
    {
        if (!S().running)
            DispatchLocked();
        PreemptCheckLocked(lk, self);
    }
    return prev;
}

int32_t OSSuspendThread(OSThread* thread)
{
    std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
    OSThread* self = SelfLocked(lk);
    int32_t prev = thread->suspend++;
    if (thread == self && !tl_inInterrupt)
    {
        MakeReadyLocked(self);
        SwitchAwayLocked(lk, self);
    }
    return prev;
}

void OSCancelThread(OSThread* thread)
{
    std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
    OSThread* self = SelfLocked(lk);
    OSHostThread* h = thread->host;
    if (!h)
        return;
    h->cancelled = true;
    thread->state = OS_THREAD_STATE_MORIBUND;
    thread->host = nullptr;
    RemoveLocked(thread);
    WakeAllOnLocked(thread);
    if (thread == self)
    {
        S().running = nullptr;
        DispatchLocked();
        ParkForeverLocked(lk, h);
    }
    if (S().running == thread)
    {
        // Cancelled by an interrupt or an outside thread while it held the processor: its host thread
        // parks at its next switch point.
        S().running = nullptr;
        DispatchLocked();
    }
    PreemptCheckLocked(lk, self);
}

BOOL OSJoinThread(OSThread* thread, void** val)
{
    std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
    OSThread* self = SelfLocked(lk);
    if (thread->state == 0 || thread == self)
        return FALSE;
    while (thread->state != OS_THREAD_STATE_MORIBUND)
        BlockLocked(lk, self, WAIT_JOIN, thread);
    if (val)
        *val = thread->val;
    return TRUE;
}

void OSDetachThread(OSThread* thread)
{
    std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
    thread->attr |= OS_THREAD_ATTR_DETACH;
}

BOOL OSIsThreadTerminated(OSThread* thread)
{
    std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
    return thread->state == OS_THREAD_STATE_MORIBUND || thread->state == 0;
}

BOOL OSIsThreadSuspended(OSThread* thread)
{
    std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
    return thread->suspend > 0;
}

BOOL OSSetThreadPriority(OSThread* thread, int32_t priority)
{
    if (priority < OS_PRIORITY_MIN || priority > OS_PRIORITY_MAX)
        return FALSE;
    std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
    OSThread* self = SelfLocked(lk);
    thread->priority = priority;
    PreemptCheckLocked(lk, self);
    return TRUE;
}

int32_t OSGetThreadPriority(OSThread* thread)
{
    std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
    return thread->priority;
}

OSThread* OSGetCurrentThread()
{
    std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
    if (tl_inInterrupt)
        return S().running;
    return SelfLocked(lk);
}

void OSYieldThread()
{
    std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
    OSThread* self = SelfLocked(lk);
    if (!self)
        return;
    OSThread* best = PickReadyLocked();
    if ((best && best->priority <= self->priority) || !S().irqQueue.empty())
    {
        self->host->idleYields = 0;
        MakeReadyLocked(self);
        SwitchAwayLocked(lk, self);
        return;
    }
    // On the hardware a thread spinning on yields burns real time, and the sleepers it waits for wake
    // meanwhile. The virtual clock only runs while every thread waits, so a long spin pays for itself:
    // it sleeps for a millisecond of the clock and lets the others run.
    if (os_internal::VirtualClockLocked() && ++self->host->idleYields >= IDLE_YIELDS_BEFORE_THE_CLOCK_RUNS)
    {
        self->host->wakeAt = os_internal::NowLocked() + SPIN_SLEEP_TICKS;
        BlockLocked(lk, self, WAIT_SLEEP, nullptr);
    }
}

void OSSleepTicks(OSTime ticks)
{
    if (void (*hook)() = S().sleepHook.load(std::memory_order_acquire); hook && !tl_inInterrupt)
        hook();
    std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
    OSThread* self = SelfLocked(lk);
    if (!self)
        return;
    if (ticks <= 0)
    {
        MakeReadyLocked(self);
        SwitchAwayLocked(lk, self);
        return;
    }
    self->host->wakeAt = os_internal::NowLocked() + ticks;
    BlockLocked(lk, self, WAIT_SLEEP, nullptr);
}

int32_t OSCheckActiveThreads()
{
    std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
    return static_cast<int32_t>(S().threads.size());
}

void OSSetThreadSpecific(int32_t index, void* ptr)
{
    std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
    OSThread* self = tl_inInterrupt ? S().running : SelfLocked(lk);
    if (self && index >= 0 && index < 2)
        self->specific[index] = ptr;
}

void* OSGetThreadSpecific(int32_t index)
{
    // A thread's own values change only while it holds the run lock (it sets them, or an interrupt does
    // while it waits), so the running thread reads them without the scheduler's lock: engine code asks
    // for them on every trace.
    if (!tl_inInterrupt && tl_self)
        return index >= 0 && index < 2 ? tl_self->specific[index] : nullptr;
    std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
    OSThread* self = tl_inInterrupt ? S().running : SelfLocked(lk);
    if (self && index >= 0 && index < 2)
        return self->specific[index];
    return nullptr;
}

OSSwitchThreadCallback OSSetSwitchThreadCallback(OSSwitchThreadCallback callback)
{
    std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
    OSSwitchThreadCallback prev = S().hook;
    S().hook = callback;
    return prev;
}

void OSCancelAlarms(OSThread* thread)
{
    // The host sets no alarms on a thread's behalf: sleeps are scheduler waits.
}

void OSInitSemaphore(OSSemaphore* sem, int32_t count)
{
    std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
    sem->count = count;
    sem->queue = {};
}

int32_t OSWaitSemaphore(OSSemaphore* sem)
{
    std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
    OSThread* self = SelfLocked(lk);
    while (sem->count <= 0)
    {
        if (!self)
        {
            fprintf(stderr, "host OS: an interrupt waited on a semaphore\n");
            abort();
        }
        BlockLocked(lk, self, WAIT_SEMAPHORE, sem);
    }
    return sem->count--;
}

int32_t OSTryWaitSemaphore(OSSemaphore* sem)
{
    std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
    SelfLocked(lk);
    int32_t prev = sem->count;
    if (prev > 0)
        --sem->count;
    return prev;
}

int32_t OSSignalSemaphore(OSSemaphore* sem)
{
    std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
    OSThread* self = SelfLocked(lk);
    int32_t prev = sem->count++;
    WakeAllOnLocked(sem);
    PreemptCheckLocked(lk, self);
    return prev;
}

int32_t OSGetSemaphoreCount(OSSemaphore* sem)
{
    std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
    return sem->count;
}

void OSInitMutex(OSMutex* mutex)
{
    std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
    mutex->thread = nullptr;
    mutex->count = 0;
    mutex->queue = {};
}

void OSLockMutex(OSMutex* mutex)
{
    std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
    OSThread* self = SelfLocked(lk);
    while (mutex->thread && mutex->thread != self)
        BlockLocked(lk, self, WAIT_MUTEX, mutex);
    if (mutex->thread == self)
    {
        ++mutex->count;
        return;
    }
    mutex->thread = self;
    mutex->count = 1;
}

void OSUnlockMutex(OSMutex* mutex)
{
    std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
    OSThread* self = SelfLocked(lk);
    if (mutex->thread != self)
        return;
    if (--mutex->count > 0)
        return;
    mutex->thread = nullptr;
    WakeAllOnLocked(mutex);
    PreemptCheckLocked(lk, self);
}

BOOL OSTryLockMutex(OSMutex* mutex)
{
    std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
    OSThread* self = SelfLocked(lk);
    if (mutex->thread && mutex->thread != self)
        return FALSE;
    if (mutex->thread == self)
        ++mutex->count;
    else
    {
        mutex->thread = self;
        mutex->count = 1;
    }
    return TRUE;
}

void OSInitCond(OSCond* cond)
{
    std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
    cond->queue = {};
}

void OSWaitCond(OSCond* cond, OSMutex* mutex)
{
    std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
    OSThread* self = SelfLocked(lk);
    int32_t count = 0;
    if (mutex->thread == self)
    {
        count = mutex->count;
        mutex->thread = nullptr;
        mutex->count = 0;
        WakeAllOnLocked(mutex);
    }
    BlockLocked(lk, self, WAIT_COND, cond);
    while (mutex->thread && mutex->thread != self)
        BlockLocked(lk, self, WAIT_MUTEX, mutex);
    mutex->thread = self;
    mutex->count = count > 0 ? count : 1;
}

void OSSignalCond(OSCond* cond)
{
    std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
    OSThread* self = SelfLocked(lk);
    WakeAllOnLocked(cond);
    PreemptCheckLocked(lk, self);
}

BOOL OSDisableInterrupts()
{
    std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
    OSThread* self = tl_inInterrupt ? nullptr : SelfLocked(lk);
    if (!self)
        return FALSE;
    BOOL was = self->host->interruptsOff ? FALSE : TRUE;
    self->host->interruptsOff = true;
    return was;
}

BOOL OSEnableInterrupts()
{
    BOOL was;
    {
        std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
        OSThread* self = tl_inInterrupt ? nullptr : SelfLocked(lk);
        if (!self)
            return FALSE;
        was = self->host->interruptsOff ? FALSE : TRUE;
        self->host->interruptsOff = false;
    }
    OSHostPollInterrupts();
    return was;
}

BOOL OSRestoreInterrupts(BOOL level)
{
    if (level)
        return OSEnableInterrupts();
    return OSDisableInterrupts();
}

// ---- host controls ---------------------------------------------------------------------------------

void OSHostBeginExternalWork()
{
    std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
    ++S().externalWork;
}

void OSHostEndExternalWork()
{
    std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
    if (S().externalWork > 0)
        --S().externalWork;
    DispatchLocked();
}

void OSHostBeginLeadingWork()
{
    std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
    ++S().externalWork;
    ++S().leadingWork;
}

void OSHostEndLeadingWork()
{
    std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
    if (S().externalWork > 0)
        --S().externalWork;
    if (S().leadingWork > 0)
        --S().leadingWork;
    // The interrupts held back for it may have the idle processor now.
    DispatchLocked();
}

uint64_t OSHostBeginOrderedWork()
{
    std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
    return BeginOrderedWorkLocked();
}

void OSHostEndOrderedWork(uint64_t work)
{
    std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
    EndOrderedWorkLocked(work);
    // The next oldest work's completion may have the idle processor now.
    DispatchLocked();
}

// Runs one interrupt handler with the processor marked as taken by it. Whatever the handler does, a
// throw included, the runner leaves the interrupt state as it found it and lets the next interrupt and
// any thread ending a parked wait go on; `finish` (called with the lock held) is the runner's own end.
namespace
{
template <typename Finish>
void RunHandlerLocked(std::unique_lock<std::mutex>& lk, const std::function<void()>& fn, Finish finish)
{
    struct Guard
    {
        std::unique_lock<std::mutex>& lk;
        Finish& finish;
        ~Guard()
        {
            tl_inInterrupt = false;
            if (!lk.owns_lock())
                lk.lock();
            S().irqRunning = false;
            finish();
            S().irqCv.notify_all();
        }
    } guard{lk, finish};
    S().irqRunning = true;
    lk.unlock();
    tl_inInterrupt = true;
    fn();
}
} // namespace

namespace
{
// Waits until the queued interrupt has run: on a polling thread, or here once the processor is lent to it.
void AwaitQueuedInterruptLocked(std::unique_lock<std::mutex>& lk, PendingInterrupt& irq,
                                const std::function<void()>& fn)
{
    Scheduler& s = S();
    for (;;)
    {
        if (irq.done.load(std::memory_order_acquire))
            return; // a polling thread ran it
        if ((s.irqActive || s.runningParked) && !s.irqRunning && !s.irqQueue.empty() &&
            s.irqQueue.front() == &irq)
            break;
        s.irqCv.wait(lk);
    }
    s.irqQueue.pop_front();
    s.irqQueueSize.store(s.irqQueue.size(), std::memory_order_release);
    RunHandlerLocked(lk, fn,
                     [&]
                     {
                         EndOrderedWorkLocked(irq.work);
                         irq.done.store(true, std::memory_order_release);
                         // The idle processor goes on to the next interrupt, or back to the threads.
                         if (s.irqQueue.empty())
                         {
                             s.irqActive = false;
                             DispatchLocked();
                         }
                     });
}
} // namespace

namespace
{
void RunWhenIdle(const std::function<void()>& fn, bool leading, uint64_t work, bool clock = false)
{
    Scheduler& s = S();
    PendingInterrupt irq{&fn};
    irq.leading = leading;
    irq.work = work;
    irq.clock = clock;
    std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
    if (!os_internal::VirtualClockLocked())
    {
        lk.unlock();
        OSHostRunInterrupt(fn);
        if (work)
            OSHostEndOrderedWork(work);
        return;
    }
    s.idleIrqQueue.push_back(&irq);
    // A parked thread runs no engine code: the processor is as good as idle.
    if (s.runningParked)
    {
        PromoteIdleInterruptsLocked(PROMOTE_ALL);
        s.irqCv.notify_all();
    }
    DispatchLocked();
    AwaitQueuedInterruptLocked(lk, irq, fn);
}
} // namespace

void OSHostRunInterruptWhenIdle(const std::function<void()>& fn)
{
    RunWhenIdle(fn, false, 0);
}

void OSHostRunLeadingInterruptWhenIdle(const std::function<void()>& fn)
{
    RunWhenIdle(fn, true, 0);
}

void OSHostRunOrderedInterruptWhenIdle(uint64_t work, const std::function<void()>& fn)
{
    RunWhenIdle(fn, false, work);
}

void OSHostRunInterrupt(const std::function<void()>& fn)
{
    Scheduler& s = S();
    PendingInterrupt irq{&fn};
    std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
    s.irqQueue.push_back(&irq);
    s.irqQueueSize.store(s.irqQueue.size(), std::memory_order_release);
    DispatchLocked();
    if (s.running && !s.runningParked)
    {
        // A running thread that polls takes the interrupt within microseconds; spinning on that
        // saves the worker a sleep and a wake for every completion of a streaming read.
        lk.unlock();
        auto spinUntil = std::chrono::steady_clock::now() + std::chrono::microseconds(100);
        while (!irq.done.load(std::memory_order_acquire) &&
               !s.runningParked.load(std::memory_order_acquire) &&
               std::chrono::steady_clock::now() < spinUntil)
            __builtin_ia32_pause();
        lk.lock();
    }
    AwaitQueuedInterruptLocked(lk, irq, fn);
}

bool OSHostBeginParkedWait()
{
    Scheduler& s = S();
    std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
    OSThread* self = SelfLocked(lk);
    if (!self || s.running != self || self->host->interruptsOff || s.irqRunning)
        return false;
    s.runningParked = true;
    PromoteIdleInterruptsLocked(PROMOTE_ALL);
    s.irqCv.notify_all();
    return true;
}

void OSHostEndParkedWait()
{
    Scheduler& s = S();
    std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
    s.runningParked = false;
    while (s.irqRunning)
        s.irqCv.wait(lk);
}

void OSHostPollInterrupts()
{
    Scheduler& s = S();
    if (tl_inInterrupt || s.irqQueueSize.load(std::memory_order_acquire) == 0)
        return;
    std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
    if (s.irqQueue.empty())
        return;
    OSThread* self = SelfLocked(lk);
    if (!self || s.running != self || self->host->interruptsOff)
        return;
    while (!s.irqQueue.empty() && !s.irqRunning)
    {
        PendingInterrupt* irq = s.irqQueue.front();
        s.irqQueue.pop_front();
        s.irqQueueSize.store(s.irqQueue.size(), std::memory_order_release);
        RunHandlerLocked(lk, *irq->fn,
                         [irq]
                         {
                             EndOrderedWorkLocked(irq->work);
                             irq->done.store(true, std::memory_order_release);
                         });
    }
}

namespace
{
bool CanRunInterruptHereLocked(std::unique_lock<std::mutex>& lk)
{
    Scheduler& s = S();
    OSThread* self = SelfLocked(lk);
    return self && s.running == self && !self->host->interruptsOff && !s.irqRunning;
}
} // namespace

bool OSHostCanRunInterruptHere()
{
    std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
    return CanRunInterruptHereLocked(lk);
}

bool OSHostRunInterruptHere(const std::function<void()>& fn)
{
    std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
    if (!CanRunInterruptHereLocked(lk))
        return false;
    RunHandlerLocked(lk, fn, [] {});
    return true;
}

bool OSHostInInterrupt()
{
    return tl_inInterrupt;
}

size_t OSHostPendingInterrupts()
{
    std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
    return S().irqQueue.size() + S().idleIrqQueue.size();
}

void os_internal::WakeAllForClockChangeLocked()
{
    for (OSThread* t : S().threads)
        t->host->cv.notify_all();
    for (OSHostClockWait* w : S().clockWaits)
        w->cv.notify_all();
    DispatchLocked();
}

// ---- clock waits of host workers -------------------------------------------------------------------

namespace
{
// Ends the external work a record holds from its last firing. A virtual firing held ready threads back:
// the sleepers due by now become ready with them, as they would have had the clock stopped for them.
void ReleaseClockWaitLocked(OSHostClockWait* w)
{
    Scheduler& s = S();
    if (w->work)
    {
        // A firing whose interrupt was never raised (the record was cancelled first).
        EndOrderedWorkLocked(w->work);
        w->work = 0;
    }
    if (!w->holding)
        return;
    w->holding = false;
    if (w->holdsReady)
    {
        w->holdsReady = false;
        --s.readyHolds;
        if (os_internal::VirtualClockLocked())
        {
            OSTime now = os_internal::NowLocked();
            for (OSThread* t : s.threads)
                if (t->state == OS_THREAD_STATE_WAITING && t->host->waitKind == WAIT_SLEEP &&
                    !t->host->cancelled && t->host->wakeAt <= now)
                    MakeReadyLocked(t);
        }
    }
    if (s.externalWork > 0)
        --s.externalWork;
    DispatchLocked();
}
} // namespace

OSHostClockWait* OSHostCreateClockWait(OSTime firstAt)
{
    auto* w = new OSHostClockWait;
    w->at = firstAt;
    w->armed = true;
    std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
    S().clockWaits.push_back(w);
    return w;
}

bool OSHostWaitForClock(OSHostClockWait* w, OSTime at)
{
    Scheduler& s = S();
    std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
    if (w->cancelled)
        return false;
    // Armed before the last firing's work ends, so the clock cannot pass this time meanwhile.
    w->at = at;
    w->armed = true;
    w->fired = false;
    ReleaseClockWaitLocked(w);
    for (;;)
    {
        if (w->cancelled)
        {
            w->armed = false;
            return false;
        }
        if (w->fired)
            return true;
        if (os_internal::VirtualClockLocked())
        {
            DispatchLocked(); // an idle processor may reach this time at once
            if (!w->fired && !w->cancelled)
                w->cv.wait(lk);
            continue;
        }
        if (os_internal::NowLocked() >= w->at)
        {
            w->armed = false;
            w->fired = true;
            w->holding = true;
            ++s.externalWork;
            return true;
        }
        w->cv.wait_until(lk, os_internal::RealTimePointFor(w->at));
    }
}

void OSHostRunClockInterrupt(OSHostClockWait* w, const std::function<void()>& fn)
{
    uint64_t work;
    {
        std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
        work = w->work;
    }
    if (!work)
    {
        OSHostRunInterrupt(fn);
        return;
    }
    RunWhenIdle(fn, false, work, true);
    std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
    if (w->work == work)
        w->work = 0;
}

void OSHostCancelClockWait(OSHostClockWait* w)
{
    std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
    w->cancelled = true;
    w->armed = false;
    ReleaseClockWaitLocked(w);
    w->cv.notify_all();
}

void OSHostDestroyClockWait(OSHostClockWait* w)
{
    {
        std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
        auto& v = S().clockWaits;
        v.erase(std::remove(v.begin(), v.end(), w), v.end());
    }
    delete w;
}

OSTime OSHostReadClock()
{
    std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
    return os_internal::NowLocked();
}

void OSHostSetSleepHook(void (*hook)())
{
    S().sleepHook.store(hook, std::memory_order_release);
}

void OSHostResetForTest()
{
    {
        std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
        OSThread* self = SelfLocked(lk);
        std::vector<OSThread*> others;
        for (OSThread* t : S().threads)
            if (t != self)
                others.push_back(t);
        for (OSThread* t : others)
        {
            t->host->cancelled = true;
            t->state = OS_THREAD_STATE_MORIBUND;
            t->host = nullptr;
            RemoveLocked(t);
        }
        S().hook = nullptr;
        S().lastRun = self;
        S().runningParked = false;
        if (self)
            self->host->interruptsOff = false;
    }
    OSHostSetVirtualClock(false);
    os_internal::ResetArenasForTest();
}
