// The disc stand-in: a read-only host folder laid out as a disc, read by one worker thread whose
// completions run as interrupts of the simulated processor. The drive takes its next command, the most
// urgent queued, when it falls idle: at the issue of a command to an idle drive or at the end of the
// interrupt that completed the one before, both points of the module's work, so that which command comes
// next does not hang on how far the worker has got.
#include "host/dvd/dvd.h"
#include "host/dvd/dvd_control.h"
#include "host/os/os_control.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace
{

struct DiscEntry
{
    std::string path;     // relative to the disc root, '/' separated
    std::string hostPath; // where the bytes are
    uint32_t address;     // disc byte address
    uint32_t length;
    int fd;               // opened at the first read, -1 before
    const uint8_t* bytes; // held by a test in place of the host file's (DVDHostSetFileBytesForTest)
};

enum DvdCommandKind
{
    DVD_COMMAND_READ,
    DVD_COMMAND_SEEK,
    DVD_COMMAND_CHECK,
    DVD_COMMAND_CANCEL_NOTICE, // only runs a cancel callback
};

struct DvdCommand
{
    DvdCommandKind kind;
    DVDCommandBlock* block;
    DVDFileInfo* file; // null for block commands
    void* addr;
    int32_t length;
    int32_t offset;
    int32_t prio;
    uint64_t seq;
    uint64_t work; // the host's ordered work of the drive's carrying it out, from the drive's taking it
    DVDCallback fileCallback;
    DVDCBCallback blockCallback;
    DVDCBCallback cancelCallback;
    OSSemaphore* wake; // blocking reads: signalled with the result in *resultOut
    int32_t* resultOut;
    int fd;
    const uint8_t* bytes; // the file's bytes when a test holds them, else read from fd
    uint32_t fileLength;
    bool canceled;
    bool failed;
    DvdCommand* nextFree; // in the list of finished commands kept for reuse
};

std::mutex s_lock; // guards everything below and the state word of blocks with commands
// Never destroyed: the worker may still wait on it while the process ends.
std::condition_variable& WakeCv()
{
    static std::condition_variable* cv = new std::condition_variable;
    return *cv;
}
// A draining thread parks on this while the drive's thread carries out its command.
std::condition_variable& DrainCv()
{
    static std::condition_variable* cv = new std::condition_variable;
    return *cv;
}
std::string s_discFolder;
std::vector<DiscEntry> s_entries;
std::unordered_map<std::string, int32_t> s_entryByPath; // lower-case path to entry
std::vector<DvdCommand*> s_queue; // in issue order, those the drive has not taken; it takes the most urgent
// Finished commands, kept for the next ones so that a read in a frame makes no heap allocation.
DvdCommand* s_freeCommands;
// Commands the first DVDInit puts in the free list.
constexpr int DVD_PREALLOCATED_COMMANDS = 16;
// The lower-case form of the path looked up last, its storage reused from one lookup to the next.
std::string s_lookupKey;
DvdCommand* s_inFlight; // the command the drive has taken, until its completion has run
bool s_inFlightCarried; // a host thread (the drive's, or an engine thread's drain) is carrying it out
bool s_completing;      // a completion runs: a command it issues waits for the drive's pick at its end
std::atomic<bool> s_readyToCarry; // s_inFlight && !s_inFlightCarried, read without the lock by the idle worker
std::thread* s_worker; // never destroyed: the process may end with the drive idle but alive
bool s_workerStop;
bool s_holdReads;
bool s_workerHolding;
bool s_discRemoved;
bool s_inline; // commands are carried out by the thread that issues them (DVDHostSetInlineForTest)
int s_failNth = -1;
uint64_t s_nextSeq;
int s_readCount;
DVDHostReadRecord s_lastRead;
std::atomic<int> s_pending; // commands queued and not yet completed with their interrupt
// A drain parked for a command the drive's thread had taken. The drive's thread then sleeps rather
// than watches for the next command, which the draining thread will carry out itself.
bool s_drainerParked;
bool s_drainerSeen;
// While a drain carries commands out itself, the drive's thread is not woken for each one queued: it
// glances at the queue at short intervals instead, for a while after the drain last ran one.
constexpr auto DRAIN_GLANCE_INTERVAL = std::chrono::microseconds(500);
constexpr auto DRAIN_GLANCE_PERIOD = std::chrono::milliseconds(2);
std::chrono::steady_clock::time_point s_lastDrainRun;
bool s_workerGlancing;

// The lookup key of a path into key: without its leading '/', in lower case.
void LowerPath(const char* path, std::string* key)
{
    while (*path == '/')
        ++path;
    key->assign(path);
    for (char& c : *key)
    {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
}

DvdCommand* FindCommandLocked(const DVDCommandBlock* block)
{
    if (s_inFlight && s_inFlight->block == block)
        return s_inFlight;
    for (DvdCommand* cmd : s_queue)
    {
        if (cmd->block == block)
            return cmd;
    }
    return nullptr;
}

// The next command for the drive: the best priority, first queued among equals.
DvdCommand* TakeNextLocked()
{
    auto best = s_queue.end();
    for (auto it = s_queue.begin(); it != s_queue.end(); ++it)
    {
        if (best == s_queue.end() || (*it)->prio < (*best)->prio)
            best = it;
    }
    if (best == s_queue.end())
        return nullptr;
    DvdCommand* cmd = *best;
    s_queue.erase(best);
    return cmd;
}

int32_t PerformCommand(const DvdCommand* cmd, bool removed)
{
    switch (cmd->kind)
    {
    case DVD_COMMAND_READ:
    {
        if (removed || cmd->failed)
            return DVD_RESULT_FATAL_ERROR;
        uint8_t* out = static_cast<uint8_t*>(cmd->addr);
        uint32_t inFile = 0;
        if (uint32_t(cmd->offset) < cmd->fileLength)
            inFile = std::min<uint32_t>(uint32_t(cmd->length), cmd->fileLength - uint32_t(cmd->offset));
        uint32_t done = 0;
        if (cmd->bytes)
        {
            std::memcpy(out, cmd->bytes + cmd->offset, inFile);
            done = inFile;
        }
        while (done < inFile)
        {
            ssize_t n = pread(cmd->fd, out + done, inFile - done, off_t(cmd->offset) + done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return DVD_RESULT_FATAL_ERROR; // the host file shrank or failed under us
            done += uint32_t(n);
        }
        // The disc's padding after a file's last byte reads as zero.
        std::memset(out + inFile, 0, size_t(uint32_t(cmd->length) - inFile));
        return cmd->length;
    }
    case DVD_COMMAND_SEEK:
        return removed ? DVD_RESULT_FATAL_ERROR : DVD_RESULT_GOOD;
    case DVD_COMMAND_CHECK:
        return removed ? 0 : 1;
    case DVD_COMMAND_CANCEL_NOTICE:
        return DVD_RESULT_GOOD;
    }
    return DVD_RESULT_FATAL_ERROR;
}

void TakeForDriveLocked();
void StartWorkerLocked();

// Carries a command taken off the queue out and completes it with its interrupt: on the drive's thread,
// or, for a command run inline, on the thread that issued it.
void CarryOut(DvdCommand* cmd, bool removed, bool inlineRun)
{
    int32_t result = cmd->canceled ? DVD_RESULT_CANCELED : PerformCommand(cmd, removed);

    {
        // A cancel that arrived during the transfer still wins: the caller was promised one.
        std::lock_guard<std::mutex> lock(s_lock);
        if (cmd->canceled)
            result = DVD_RESULT_CANCELED;
    }
    auto complete = [cmd, result]
    {
        DVDCommandBlock* block = cmd->block;
        {
            std::lock_guard<std::mutex> lock(s_lock);
            s_inFlight = nullptr;
            s_inFlightCarried = false;
            s_completing = true;
            if (cmd->kind != DVD_COMMAND_CANCEL_NOTICE)
            {
                block->state = result == DVD_RESULT_CANCELED      ? DVD_STATE_CANCELED
                               : result == DVD_RESULT_FATAL_ERROR ? DVD_STATE_FATAL_ERROR
                                                                  : DVD_STATE_END;
                if (cmd->kind == DVD_COMMAND_READ && result >= 0)
                    block->transferredSize = uint32_t(result);
            }
        }
        if (cmd->wake)
        {
            *cmd->resultOut = result;
            OSSignalSemaphore(cmd->wake);
        }
        else if (cmd->fileCallback)
            cmd->fileCallback(result, cmd->file);
        else if (cmd->blockCallback)
            cmd->blockCallback(result, block);
        if (cmd->cancelCallback)
            cmd->cancelCallback(DVD_RESULT_GOOD, block);
        std::lock_guard<std::mutex> lock(s_lock);
        s_completing = false;
        TakeForDriveLocked();
    };
    if (inlineRun && OSHostRunInterruptHere(complete))
        OSHostEndOrderedWork(cmd->work);
    else
        OSHostRunOrderedInterruptWhenIdle(cmd->work, complete);
    bool wakeDrainer;
    {
        std::lock_guard<std::mutex> lock(s_lock);
        cmd->nextFree = s_freeCommands;
        s_freeCommands = cmd;
        s_pending.fetch_sub(1);
        wakeDrainer = s_drainerParked;
    }
    if (wakeDrainer)
        DrainCv().notify_all();
}

// An idle drive takes its next command, if one is queued, and a host thread is woken to carry it out.
void TakeForDriveLocked()
{
    if (s_inFlight || s_completing)
        return;
    DvdCommand* cmd = TakeNextLocked();
    if (!cmd)
        return;
    s_inFlight = cmd;
    s_inFlightCarried = false;
    if (cmd->kind != DVD_COMMAND_CANCEL_NOTICE && !cmd->canceled)
        cmd->block->state = DVD_STATE_BUSY;
    cmd->work = OSHostBeginOrderedWork();
    s_readyToCarry.store(true, std::memory_order_release);
    if (s_inline)
        return; // the issuing call carries it out once it lets the lock go (RunInlineCommands)
    if (s_worker && s_workerGlancing)
        return; // it looks again shortly, and a drain may carry the command out first
    StartWorkerLocked();
}

// The command the drive has taken, for the calling host thread to carry out; null when there is none or
// another thread carries it out.
DvdCommand* CarryInFlightLocked()
{
    if (!s_inFlight || s_inFlightCarried)
        return nullptr;
    s_inFlightCarried = true;
    s_readyToCarry.store(false, std::memory_order_release);
    return s_inFlight;
}

void WorkerMain()
{
    for (;;)
    {
        DvdCommand* cmd;
        bool removed;
        {
            // A streaming reader queues its next transfer right after the last completion: wait for
            // it briefly before sleeping, which saves a wake-up per transfer. Not when a drain waited
            // for the last one: the draining thread carries the next out itself.
            bool watch;
            {
                std::lock_guard<std::mutex> lock(s_lock);
                watch = !s_drainerSeen;
                s_drainerSeen = false;
            }
            auto spinUntil = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
            while (watch && !s_readyToCarry.load(std::memory_order_acquire) &&
                   std::chrono::steady_clock::now() < spinUntil)
                __builtin_ia32_pause();
            std::unique_lock<std::mutex> lock(s_lock);
            while (!s_workerStop && !(s_inFlight && !s_inFlightCarried))
            {
                if (std::chrono::steady_clock::now() - s_lastDrainRun < DRAIN_GLANCE_PERIOD)
                {
                    s_workerGlancing = true;
                    WakeCv().wait_for(lock, DRAIN_GLANCE_INTERVAL);
                    s_workerGlancing = false;
                }
                else
                    WakeCv().wait(lock);
            }
            cmd = CarryInFlightLocked();
            if (!cmd)
                return;
            if (cmd->kind == DVD_COMMAND_READ)
            {
                s_workerHolding = true;
                if (s_holdReads && s_drainerParked)
                    DrainCv().notify_all();
                WakeCv().wait(lock, [cmd] { return !s_holdReads || cmd->canceled || s_workerStop; });
                s_workerHolding = false;
            }
            removed = s_discRemoved;
        }
        CarryOut(cmd, removed, false);
    }
}

void StartWorkerLocked()
{
    if (!s_worker)
    {
        s_workerStop = false;
        s_worker = new std::thread(WorkerMain);
    }
    WakeCv().notify_all();
}

void SubmitLocked(DvdCommand* cmd)
{
    cmd->seq = s_nextSeq++;
    if (cmd->kind != DVD_COMMAND_CANCEL_NOTICE)
        cmd->block->state = DVD_STATE_WAITING;
    s_pending.fetch_add(1);
    s_queue.push_back(cmd);
    TakeForDriveLocked();
}

// The calling engine thread carries out the queued commands the drive has not taken, unless reads are
// held or the thread cannot take the completion now; the drive's thread then gets the queue as usual.
// inlineOnly: only while commands run inline (the issuing call), else for a drain.
void RunCommandsHere(bool inlineOnly)
{
    for (;;)
    {
        DvdCommand* cmd;
        bool removed;
        {
            std::lock_guard<std::mutex> lock(s_lock);
            if ((inlineOnly && !s_inline) || !s_inFlight || s_inFlightCarried)
                return;
            if (s_holdReads || !OSHostCanRunInterruptHere())
            {
                StartWorkerLocked();
                return;
            }
            cmd = CarryInFlightLocked();
            removed = s_discRemoved;
            if (!inlineOnly)
                s_lastDrainRun = std::chrono::steady_clock::now();
        }
        CarryOut(cmd, removed, true);
    }
}

void RunInlineCommands()
{
    RunCommandsHere(true);
}

bool HeldInDriveLocked()
{
    return s_workerHolding && s_inFlight && !s_inFlight->canceled && s_holdReads;
}

// Called with s_lock held.
DvdCommand* NewCommand(DvdCommandKind kind, DVDCommandBlock* block)
{
    DvdCommand* cmd = s_freeCommands;
    if (cmd)
    {
        s_freeCommands = cmd->nextFree;
        *cmd = DvdCommand{};
    }
    else
        cmd = new DvdCommand{};
    cmd->kind = kind;
    cmd->block = block;
    cmd->fd = -1;
    cmd->prio = DVD_PRIO_NORMAL;
    return cmd;
}

// Checks and queues a read; false leaves nothing queued.
bool StartRead(DVDFileInfo* fileInfo, void* addr, int32_t length, int32_t offset, int32_t prio,
               DVDCallback callback, OSSemaphore* wake, int32_t* resultOut)
{
    if (!fileInfo || !addr || length < 0 || offset < 0)
        return false;
    std::lock_guard<std::mutex> lock(s_lock);
    if (fileInfo->entryNum < 0 || size_t(fileInfo->entryNum) >= s_entries.size())
        return false;
    if (FindCommandLocked(&fileInfo->cb))
        return false;
    DiscEntry& entry = s_entries[size_t(fileInfo->entryNum)];
    uint64_t paddedLength = (uint64_t(entry.length) + 31) & ~uint64_t(31);
    if (uint64_t(offset) + uint64_t(length) > paddedLength)
        return false;
    if (!entry.bytes && entry.fd < 0)
    {
        entry.fd = open(entry.hostPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (entry.fd < 0)
            return false;
    }
    DvdCommand* cmd = NewCommand(DVD_COMMAND_READ, &fileInfo->cb);
    cmd->file = fileInfo;
    cmd->addr = addr;
    cmd->length = length;
    cmd->offset = offset;
    cmd->prio = prio;
    cmd->fileCallback = callback;
    cmd->wake = wake;
    cmd->resultOut = resultOut;
    cmd->fd = entry.fd;
    cmd->bytes = entry.bytes;
    cmd->fileLength = entry.length;
    if (s_failNth == 0)
        cmd->failed = true;
    if (s_failNth >= 0)
        --s_failNth;
    fileInfo->cb.addr = addr;
    fileInfo->cb.length = uint32_t(length);
    fileInfo->cb.offset = fileInfo->startAddr * 4 + uint32_t(offset);
    fileInfo->cb.transferredSize = 0;
    fileInfo->callback = callback;
    ++s_readCount;
    s_lastRead = DVDHostReadRecord{fileInfo->cb.offset, uint32_t(length), prio};
    SubmitLocked(cmd);
    return true;
}

void CloseAllFilesLocked()
{
    for (DiscEntry& entry : s_entries)
    {
        if (entry.fd >= 0)
            close(entry.fd);
        entry.fd = -1;
    }
}

} // namespace

void DVDInit()
{
    // Commands are kept for reuse once finished, so the heap holds as many as were ever in flight at
    // once; taken here, the usual number never grows the heap while levels load beside a movie, at
    // whichever moment the reads of the two happen to meet.
    std::lock_guard<std::mutex> lock(s_lock);
    static bool pooled;
    if (pooled)
        return;
    pooled = true;
    s_queue.reserve(DVD_PREALLOCATED_COMMANDS);
    for (int i = 0; i < DVD_PREALLOCATED_COMMANDS; ++i)
    {
        DvdCommand* cmd = new DvdCommand{};
        cmd->nextFree = s_freeCommands;
        s_freeCommands = cmd;
    }
}

int32_t DVDConvertPathToEntrynum(const char* pathPtr)
{
    if (!pathPtr)
        return -1;
    std::lock_guard<std::mutex> lock(s_lock);
    LowerPath(pathPtr, &s_lookupKey);
    auto it = s_entryByPath.find(s_lookupKey);
    return it == s_entryByPath.end() ? -1 : it->second;
}

BOOL DVDFastOpen(int32_t entrynum, DVDFileInfo* fileInfo)
{
    if (!fileInfo)
        return FALSE;
    std::lock_guard<std::mutex> lock(s_lock);
    if (entrynum < 0 || size_t(entrynum) >= s_entries.size())
        return FALSE;
    const DiscEntry& entry = s_entries[size_t(entrynum)];
    *fileInfo = DVDFileInfo{};
    fileInfo->cb.state = DVD_STATE_END;
    fileInfo->startAddr = entry.address / 4;
    fileInfo->length = entry.length;
    fileInfo->entryNum = entrynum;
    return TRUE;
}

BOOL DVDOpen(const char* fileName, DVDFileInfo* fileInfo)
{
    int32_t entry = DVDConvertPathToEntrynum(fileName);
    return entry >= 0 && DVDFastOpen(entry, fileInfo);
}

BOOL DVDClose(DVDFileInfo* fileInfo)
{
    if (!fileInfo)
        return FALSE;
    DVDCancelAsync(&fileInfo->cb, nullptr);
    fileInfo->entryNum = -1;
    return TRUE;
}

BOOL DVDReadAsyncPrio(DVDFileInfo* fileInfo, void* addr, int32_t length, int32_t offset, DVDCallback callback,
                      int32_t prio)
{
    bool started = StartRead(fileInfo, addr, length, offset, prio, callback, nullptr, nullptr);
    RunInlineCommands();
    return started ? TRUE : FALSE;
}

int32_t DVDReadPrio(DVDFileInfo* fileInfo, void* addr, int32_t length, int32_t offset, int32_t prio)
{
    OSSemaphore done;
    OSInitSemaphore(&done, 0);
    int32_t result = DVD_RESULT_FATAL_ERROR;
    if (!StartRead(fileInfo, addr, length, offset, prio, nullptr, &done, &result))
        return DVD_RESULT_FATAL_ERROR;
    RunInlineCommands();
    OSWaitSemaphore(&done);
    return result;
}

static BOOL QueueSeekAsyncPrio(DVDFileInfo* fileInfo, int32_t offset, DVDCallback callback, int32_t prio)
{
    if (!fileInfo || offset < 0)
        return FALSE;
    std::lock_guard<std::mutex> lock(s_lock);
    if (fileInfo->entryNum < 0 || size_t(fileInfo->entryNum) >= s_entries.size() ||
        uint32_t(offset) > s_entries[size_t(fileInfo->entryNum)].length || FindCommandLocked(&fileInfo->cb))
        return FALSE;
    DvdCommand* cmd = NewCommand(DVD_COMMAND_SEEK, &fileInfo->cb);
    cmd->file = fileInfo;
    cmd->offset = offset;
    cmd->prio = prio;
    cmd->fileCallback = callback;
    fileInfo->callback = callback;
    SubmitLocked(cmd);
    return TRUE;
}

BOOL DVDSeekAsyncPrio(DVDFileInfo* fileInfo, int32_t offset, DVDCallback callback, int32_t prio)
{
    BOOL queued = QueueSeekAsyncPrio(fileInfo, offset, callback, prio);
    RunInlineCommands();
    return queued;
}

static BOOL QueueCancelAsync(DVDCommandBlock* block, DVDCBCallback callback)
{
    if (!block)
        return FALSE;
    std::lock_guard<std::mutex> lock(s_lock);
    DvdCommand* cmd = FindCommandLocked(block);
    if (cmd && !cmd->canceled)
    {
        cmd->canceled = true;
        cmd->cancelCallback = callback;
        block->state = DVD_STATE_CANCELED;
        WakeCv().notify_all();
        return TRUE;
    }
    if (callback)
    {
        DvdCommand* notice = NewCommand(DVD_COMMAND_CANCEL_NOTICE, block);
        notice->prio = DVD_PRIO_HIGHEST;
        notice->cancelCallback = callback;
        SubmitLocked(notice);
    }
    return TRUE;
}

BOOL DVDCancelAsync(DVDCommandBlock* block, DVDCBCallback callback)
{
    BOOL queued = QueueCancelAsync(block, callback);
    RunInlineCommands();
    return queued;
}

int32_t DVDGetCommandBlockStatus(const DVDCommandBlock* block)
{
    std::lock_guard<std::mutex> lock(s_lock);
    return block->state;
}

static BOOL QueueCheckDiskAsync(DVDCommandBlock* block, DVDCBCallback callback)
{
    if (!block)
        return FALSE;
    std::lock_guard<std::mutex> lock(s_lock);
    if (FindCommandLocked(block))
        return FALSE;
    DvdCommand* cmd = NewCommand(DVD_COMMAND_CHECK, block);
    cmd->prio = DVD_PRIO_HIGHEST;
    cmd->blockCallback = callback;
    block->callback = callback;
    SubmitLocked(cmd);
    return TRUE;
}

BOOL DVDCheckDiskAsync(DVDCommandBlock* block, DVDCBCallback callback)
{
    BOOL queued = QueueCheckDiskAsync(block, callback);
    RunInlineCommands();
    return queued;
}

int32_t DVDGetDriveStatus()
{
    std::lock_guard<std::mutex> lock(s_lock);
    if (s_discRemoved)
        return DVD_STATE_NO_DISK;
    return (s_inFlight || !s_queue.empty()) ? DVD_STATE_BUSY : DVD_STATE_END;
}

// ---- controls --------------------------------------------------------------------------------------

// Gives count files of lengthOf(i) bytes consecutive disc addresses in their order (place(i, address));
// the count of those that start within the 32-bit address range.
template <typename LengthOf, typename Place>
static size_t LayOutFiles(size_t count, LengthOf lengthOf, Place place)
{
    uint64_t address = DVD_HOST_FIRST_ADDRESS;
    for (size_t i = 0; i < count; ++i)
    {
        place(i, uint32_t(address));
        address += (uint64_t(lengthOf(i)) + DVD_HOST_FILE_ALIGN - 1) & ~uint64_t(DVD_HOST_FILE_ALIGN - 1);
        if (address > 0xFFFFFFFFull)
            return i + 1;
    }
    return count;
}

bool DVDHostSetDiscFolder(const char* dir)
{
    // The drive's wake-ups are made with the disc, so that no read or drain of a frame allocates them.
    WakeCv();
    DrainCv();
    namespace fs = std::filesystem;
    std::vector<DiscEntry> entries;
    std::error_code ec;
    fs::path root = fs::canonical(dir ? dir : "", ec);
    bool ok = !ec && fs::is_directory(root, ec);
    if (ok)
    {
        std::string rootText = root.string() + "/";
        for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec),
             end;
             !ec && it != end; it.increment(ec))
        {
            std::error_code fileEc;
            if (!it->is_regular_file(fileEc))
                continue;
            fs::path hostPath = it->path();
            if (it->is_symlink(fileEc))
            {
                // A link stays on the disc only when what it names does.
                fs::path target = fs::canonical(hostPath, fileEc);
                if (fileEc || target.string().compare(0, rootText.size(), rootText) != 0)
                    continue;
                hostPath = target;
            }
            uintmax_t size = fs::file_size(hostPath, fileEc);
            if (fileEc || size > 0xFFFFFFE0u)
                continue;
            std::string rel = it->path().lexically_relative(root).generic_string();
            entries.push_back(DiscEntry{rel, hostPath.string(), 0, uint32_t(size), -1, nullptr});
        }
        ok = !ec;
    }
    std::sort(entries.begin(), entries.end(),
              [](const DiscEntry& a, const DiscEntry& b) { return a.path < b.path; });
    // A disc address is 32 bits: what lies beyond is not on the disc.
    entries.resize(LayOutFiles(
        entries.size(), [&](size_t i) { return entries[i].length; },
        [&](size_t i, uint32_t address) { entries[i].address = address; }));
    std::unordered_map<std::string, int32_t> byPath;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        std::string key;
        LowerPath(entries[i].path.c_str(), &key);
        byPath.emplace(std::move(key), int32_t(i));
    }

    std::lock_guard<std::mutex> lock(s_lock);
    CloseAllFilesLocked();
    s_discFolder = ok ? root.string() : std::string();
    s_entries = std::move(entries);
    s_entryByPath = std::move(byPath);
    return ok;
}

namespace
{
bool SetFileLengthLocked(const char* path, uint32_t length, size_t* index)
{
    LowerPath(path, &s_lookupKey);
    auto it = s_entryByPath.find(s_lookupKey);
    if (it == s_entryByPath.end() || length > 0xFFFFFFE0u)
        return false;
    size_t changed = size_t(it->second);
    auto lengthOf = [&](size_t i) { return i == changed ? length : s_entries[i].length; };
    if (LayOutFiles(s_entries.size(), lengthOf, [](size_t, uint32_t) {}) != s_entries.size())
        return false;
    LayOutFiles(s_entries.size(), lengthOf,
                [&](size_t i, uint32_t address) { s_entries[i].address = address; });
    s_entries[changed].length = length;
    *index = changed;
    return true;
}
} // namespace

bool DVDHostSetFileLengthForTest(const char* path, uint32_t length)
{
    std::lock_guard<std::mutex> lock(s_lock);
    size_t index;
    return SetFileLengthLocked(path, length, &index);
}

bool DVDHostSetFileBytesForTest(const char* path, const void* bytes, uint32_t length)
{
    std::lock_guard<std::mutex> lock(s_lock);
    size_t index;
    if (!SetFileLengthLocked(path, length, &index))
        return false;
    s_entries[index].bytes = static_cast<const uint8_t*>(bytes);
    return true;
}

const char* DVDHostGetDiscFolder()
{
    std::lock_guard<std::mutex> lock(s_lock);
    return s_discFolder.c_str();
}

uint32_t DVDHostGetDiscAddress(const char* path)
{
    int32_t entry = DVDConvertPathToEntrynum(path);
    std::lock_guard<std::mutex> lock(s_lock);
    return entry < 0 ? UINT32_MAX : s_entries[size_t(entry)].address;
}

void DVDHostFailRead(int nth)
{
    std::lock_guard<std::mutex> lock(s_lock);
    s_failNth = nth;
}

void DVDHostSetInlineForTest(bool on)
{
    std::lock_guard<std::mutex> lock(s_lock);
    s_inline = on;
}

void DVDHostHoldReads(bool hold)
{
    std::lock_guard<std::mutex> lock(s_lock);
    s_holdReads = hold;
    WakeCv().notify_all();
}

void DVDHostSetDiscRemoved(bool removed)
{
    std::lock_guard<std::mutex> lock(s_lock);
    s_discRemoved = removed;
}

int DVDHostReadCount()
{
    std::lock_guard<std::mutex> lock(s_lock);
    return s_readCount;
}

DVDHostReadRecord DVDHostLastRead()
{
    std::lock_guard<std::mutex> lock(s_lock);
    return s_lastRead;
}

// The draining thread has nothing else to do, so it carries the queued commands out itself: no hand-off
// to the drive's thread and back for each. For a command the drive's thread already has, it parks, and
// the completion runs on the drive's thread while it waits.
void DVDHostDrain()
{
    for (;;)
    {
        if (s_pending.load() == 0)
            return;
        RunCommandsHere(false);
        if (s_pending.load() == 0)
            return;
        {
            std::lock_guard<std::mutex> lock(s_lock);
            if (HeldInDriveLocked())
                return;
        }
        if (!OSHostBeginParkedWait())
        {
            // Interrupts are off here: only a poll lets the completion in once they are on again.
            OSHostPollInterrupts();
            std::this_thread::yield();
            continue;
        }
        {
            std::unique_lock<std::mutex> lock(s_lock);
            s_drainerParked = true;
            s_drainerSeen = true;
            DrainCv().wait(lock, [] { return s_pending.load() == 0 || HeldInDriveLocked(); });
            s_drainerParked = false;
        }
        OSHostEndParkedWait();
        OSHostPollInterrupts();
    }
}

void DVDHostSettleForTest()
{
    {
        std::lock_guard<std::mutex> lock(s_lock);
        s_holdReads = false;
        for (DvdCommand* cmd : s_queue)
            cmd->canceled = true;
        if (s_inFlight)
            s_inFlight->canceled = true;
        WakeCv().notify_all();
    }
    DVDHostDrain();
    std::lock_guard<std::mutex> lock(s_lock);
    s_discRemoved = false;
    s_failNth = -1;
    s_readCount = 0;
    s_lastRead = DVDHostReadRecord{};
}

void DVDHostResetForTest()
{
    DVDHostSettleForTest();
    {
        std::lock_guard<std::mutex> lock(s_lock);
        s_workerStop = true;
        WakeCv().notify_all();
    }
    if (s_worker)
    {
        s_worker->join();
        delete s_worker;
        s_worker = nullptr;
    }
    std::lock_guard<std::mutex> lock(s_lock);
    s_workerStop = false;
    s_inline = false;
}
