// The flash stand-in: a writable host folder as the title's home directory. Every path is resolved
// component by component below the folder without following links, so no text can reach outside it.
#include "host/nand/nand.h"
#include "host/nand/nand_control.h"
#include "host/os/os_control.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

constexpr uint32_t NAND_DEFAULT_BLOCKS = 2048;
constexpr uint32_t NAND_DEFAULT_INODES = 1000;

struct NandOpenFile
{
    int fd; // -1 when the slot is free
    uint8_t accessType;
};

// A path's names, split in place in a copy of its text.
struct NandPath
{
    char text[NAND_MAX_PATH];
    const char* names[NAND_MAX_DEPTH + 1];
    int count;
};

// A queued asynchronous operation: what it does and its arguments, held by value (paths copied in), so
// that queueing one makes no heap allocation.
struct NandAsyncOp
{
    int32_t (*run)(const NandAsyncOp& op);
    char path[NAND_MAX_PATH + 1]; // the caller's path, cut after NAND_MAX_PATH bytes as it reads it
    char newPath[NAND_MAX_PATH + 1];
    NANDFileInfo* info;
    void* buf;
    uint32_t length;
    uint8_t accessType;
    uint32_t fsBlock;
    uint32_t inode;
    uint32_t* answer;
    NANDCallback callback;
    NANDCommandBlock* block;
    uint64_t work; // the host's ordered work its completion ends
};

std::recursive_mutex s_lock; // guards the folder, the open files, the limits and the faults
std::string s_flashFolder;
int s_rootFd = -1;
NandOpenFile s_files[NAND_MAX_OPEN_FILES] = {};
bool s_filesInit;
uint32_t s_capacityBlocks = NAND_DEFAULT_BLOCKS;
uint32_t s_capacityInodes = NAND_DEFAULT_INODES;
bool s_full;
std::string s_faultFunction;
int s_faultNth = -1;
int32_t s_faultResult;

std::mutex s_asyncLock;
// Never destroyed: the worker may still wait on it while the process ends.
std::condition_variable& AsyncWakeCv()
{
    static std::condition_variable* cv = new std::condition_variable;
    return *cv;
}
// The operations in issue order from s_asyncHead on; its storage is kept from one operation to the next.
// Room for this many is made with the first, more than a game ever has in flight (the memory card's
// steps follow one another), so that queueing one in a frame takes nothing from the heap.
constexpr size_t ASYNC_QUEUE_ROOM = 128;
std::vector<NandAsyncOp> s_asyncQueue;
size_t s_asyncHead;
std::thread* s_asyncWorker; // never destroyed: the process may end with it idle
bool s_asyncStop;
std::atomic<int> s_asyncPending;
// A drain parked until the operations have all completed waits on this (NANDHostDrain).
std::condition_variable& AsyncDoneCv()
{
    static std::condition_variable* cv = new std::condition_variable;
    return *cv;
}

void InitFilesLocked()
{
    if (s_filesInit)
        return;
    for (NandOpenFile& f : s_files)
        f.fd = -1;
    s_filesInit = true;
}

bool TakeFault(const char* function, int32_t* result)
{
    std::lock_guard<std::recursive_mutex> lock(s_lock);
    if (s_faultNth < 0 || s_faultFunction != function)
        return false;
    if (s_faultNth-- > 0)
        return false;
    *result = s_faultResult;
    return true;
}

// The characters a name may hold: printable ones but the backslash.
constexpr std::array<bool, 256> NAND_NAME_CHARS = []
{
    std::array<bool, 256> table{};
    for (int c = 0x20; c <= 0x7E; ++c)
        table[size_t(c)] = c != '\\';
    return table;
}();

bool ValidName(const char* name, size_t size)
{
    if (size == 0 || size > size_t(NAND_MAX_NAME) ||
        (name[0] == '.' && (size == 1 || (size == 2 && name[1] == '.'))))
        return false;
    bool valid = true;
    for (size_t i = 0; i < size; ++i)
        valid &= NAND_NAME_CHARS[static_cast<unsigned char>(name[i])];
    return valid;
}

// Splits a path into its names; NAND_RESULT_OK or the reason it is refused.
int32_t SplitPath(const char* path, NandPath* split)
{
    if (!path)
        return NAND_RESULT_INVALID;
    size_t length = strnlen(path, NAND_MAX_PATH);
    if (length >= size_t(NAND_MAX_PATH))
        return NAND_RESULT_INVALID;
    if (*path == '/')
    {
        ++path;
        --length;
    }
    memcpy(split->text, path, length + 1);
    char* name = split->text;
    char* end = split->text + length;
    int count = 0;
    for (;;)
    {
        char* sep = static_cast<char*>(memchr(name, '/', size_t(end - name)));
        char* nameEnd = sep ? sep : end;
        if (!ValidName(name, size_t(nameEnd - name)))
            return NAND_RESULT_INVALID;
        *nameEnd = 0;
        if (count < NAND_MAX_DEPTH + 1)
            split->names[count] = name;
        ++count;
        if (!sep)
            break;
        name = sep + 1;
    }
    if (count > NAND_MAX_DEPTH + 1)
        return NAND_RESULT_MAXDEPTH;
    split->count = count;
    return NAND_RESULT_OK;
}

int32_t ResultFromErrno(int error)
{
    switch (error)
    {
    case ENOENT:
        return NAND_RESULT_NOEXISTS;
    case EEXIST:
        return NAND_RESULT_EXISTS;
    case ENOTDIR:
    case ELOOP:
    case EISDIR:
    case ENAMETOOLONG:
        return NAND_RESULT_INVALID;
    case ENOSPC:
    case EDQUOT:
        return NAND_RESULT_MAXBLOCKS;
    case EMFILE:
    case ENFILE:
        return NAND_RESULT_MAXFD;
    case ENOTEMPTY:
        return NAND_RESULT_NOTEMPTY;
    case EACCES:
    case EPERM:
    case EROFS:
        return NAND_RESULT_ACCESS;
    default:
        return NAND_RESULT_UNKNOWN;
    }
}

// The flash holds files and directories only: anything else the host folder shows under a name (a
// FIFO, a socket, a device) is a corrupt entry, never opened, since opening one may wait for ever.
bool IsFlashEntry(const struct stat& st)
{
    return S_ISREG(st.st_mode) || S_ISDIR(st.st_mode);
}

// The result for a name that could not be opened as asked: a corrupt entry when it is neither a file
// nor a directory, else `otherwise`.
int32_t EntryResult(int parentFd, const char* name, int32_t otherwise)
{
    struct stat st;
    if (fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISLNK(st.st_mode) && !IsFlashEntry(st))
        return NAND_RESULT_CORRUPT;
    return otherwise;
}

// Opens the directory holding the path's last name; the caller gives *parentFd back with CloseParent.
// A name at the root is opened from the root's own descriptor. *name points into `split`.
int32_t ResolveParentLocked(const char* path, NandPath* split, int* parentFd, const char** name)
{
    if (s_rootFd < 0)
        return NAND_RESULT_FATAL_ERROR;
    int32_t result = SplitPath(path, split);
    if (result != NAND_RESULT_OK)
        return result;
    int fd = s_rootFd;
    for (int i = 0; i + 1 < split->count; ++i)
    {
        int next = openat(fd, split->names[i], O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        int error = errno;
        int32_t failed = next < 0 ? EntryResult(fd, split->names[i], ResultFromErrno(error)) : NAND_RESULT_OK;
        if (fd != s_rootFd)
            close(fd);
        if (next < 0)
            return failed;
        fd = next;
    }
    *parentFd = fd;
    *name = split->names[split->count - 1];
    return NAND_RESULT_OK;
}

void CloseParent(int parentFd)
{
    if (parentFd != s_rootFd)
        close(parentFd);
}

uint32_t BlocksFor(uint64_t bytes)
{
    return uint32_t((bytes + NAND_FSBLOCK_SIZE - 1) / NAND_FSBLOCK_SIZE);
}

// Adds up a directory's files and directories, never following a link. The entries are read into a
// fixed buffer, not through the C library's directory streams, which take theirs from the heap: the flash
// worker counts beside the frames that start its operations, and those make no heap allocation.
void CountUsage(int dirFd, uint64_t* blocks, uint64_t* inodes)
{
    // A descriptor of its own, read from the start whatever position dirFd has.
    int fd = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    alignas(dirent64) char entries[4096];
    for (;;)
    {
        const ssize_t got = getdents64(fd, entries, sizeof(entries));
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;)
        {
            const dirent64* ent = reinterpret_cast<const dirent64*>(entries + at);
            at += ent->d_reclen;
            if (!strcmp(ent->d_name, ".") || !strcmp(ent->d_name, ".."))
                continue;
            struct stat st;
            if (fstatat(fd, ent->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (S_ISREG(st.st_mode))
            {
                *blocks += BlocksFor(uint64_t(st.st_size));
                *inodes += 1;
            }
            else if (S_ISDIR(st.st_mode))
            {
                *inodes += 1;
                int sub = openat(fd, ent->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (sub >= 0)
                {
                    CountUsage(sub, blocks, inodes);
                    close(sub);
                }
            }
        }
    }
    close(fd);
}

void UsageLocked(uint64_t* blocks, uint64_t* inodes)
{
    *blocks = 0;
    *inodes = 0;
    if (s_rootFd >= 0)
        CountUsage(s_rootFd, blocks, inodes);
}

// Blocks that may still be taken.
uint64_t FreeBlocksLocked()
{
    uint64_t blocks, inodes;
    UsageLocked(&blocks, &inodes);
    return s_full || blocks >= s_capacityBlocks ? 0 : s_capacityBlocks - blocks;
}

bool InodeFitsLocked()
{
    uint64_t blocks, inodes;
    UsageLocked(&blocks, &inodes);
    return !s_full && inodes + 1 <= s_capacityInodes;
}

int RemoveTree(int parentFd, const char* name)
{
    int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    DIR* dir = fdopendir(fd);
    if (!dir)
    {
        close(fd);
        return -1;
    }
    std::vector<std::string> children;
    while (dirent* ent = readdir(dir))
    {
        if (strcmp(ent->d_name, ".") && strcmp(ent->d_name, ".."))
            children.emplace_back(ent->d_name);
    }
    for (const std::string& child : children)
    {
        struct stat st;
        if (fstatat(dirfd(dir), child.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            RemoveTree(dirfd(dir), child.c_str());
        else
            unlinkat(dirfd(dir), child.c_str(), 0);
    }
    closedir(dir);
    return unlinkat(parentFd, name, AT_REMOVEDIR);
}

NandOpenFile* FileLocked(const NANDFileInfo* info)
{
    InitFilesLocked();
    if (!info || info->slot < 0 || info->slot >= NAND_MAX_OPEN_FILES || s_files[info->slot].fd < 0)
        return nullptr;
    return &s_files[info->slot];
}

// ---- the operations, without fault injection ----

int32_t DoCreate(const char* path, bool directory)
{
    std::lock_guard<std::recursive_mutex> lock(s_lock);
    NandPath split;
    int parent;
    const char* name;
    int32_t result = ResolveParentLocked(path, &split, &parent, &name);
    if (result != NAND_RESULT_OK)
        return result;
    struct stat st;
    if (fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) == 0)
        result = NAND_RESULT_EXISTS;
    else if (!InodeFitsLocked())
        result = NAND_RESULT_MAXFILES;
    else if (directory)
        result = mkdirat(parent, name, 0700) == 0 ? NAND_RESULT_OK : ResultFromErrno(errno);
    else
    {
        int fd = openat(parent, name, O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
        result = fd >= 0 ? NAND_RESULT_OK : ResultFromErrno(errno);
        if (fd >= 0)
            close(fd);
    }
    CloseParent(parent);
    return result;
}

int32_t DoDelete(const char* path)
{
    std::lock_guard<std::recursive_mutex> lock(s_lock);
    NandPath split;
    int parent;
    const char* name;
    int32_t result = ResolveParentLocked(path, &split, &parent, &name);
    if (result != NAND_RESULT_OK)
        return result;
    struct stat st;
    if (fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        result = ResultFromErrno(errno);
    else if (S_ISDIR(st.st_mode))
        result = RemoveTree(parent, name) == 0 ? NAND_RESULT_OK : ResultFromErrno(errno);
    else
        result = unlinkat(parent, name, 0) == 0 ? NAND_RESULT_OK : ResultFromErrno(errno);
    CloseParent(parent);
    return result;
}

int32_t DoMove(const char* path, const char* newPath)
{
    std::lock_guard<std::recursive_mutex> lock(s_lock);
    NandPath fromSplit, toSplit;
    int fromParent, toParent;
    const char *fromName, *toName;
    int32_t result = ResolveParentLocked(path, &fromSplit, &fromParent, &fromName);
    if (result != NAND_RESULT_OK)
        return result;
    result = ResolveParentLocked(newPath, &toSplit, &toParent, &toName);
    if (result != NAND_RESULT_OK)
    {
        CloseParent(fromParent);
        return result;
    }
    struct stat st;
    if (fstatat(fromParent, fromName, &st, AT_SYMLINK_NOFOLLOW) != 0)
        result = ResultFromErrno(errno);
    else if (!S_ISREG(st.st_mode))
        result = IsFlashEntry(st) ? NAND_RESULT_INVALID : NAND_RESULT_CORRUPT;
    else if (fstatat(toParent, toName, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode))
        result = IsFlashEntry(st) ? NAND_RESULT_INVALID : NAND_RESULT_CORRUPT;
    else
        result =
            renameat(fromParent, fromName, toParent, toName) == 0 ? NAND_RESULT_OK : ResultFromErrno(errno);
    CloseParent(fromParent);
    CloseParent(toParent);
    return result;
}

int32_t DoOpen(const char* path, NANDFileInfo* info, uint8_t accessType)
{
    if (!info || accessType == 0 || (accessType & ~NAND_ACCESS_RW) != 0)
        return NAND_RESULT_INVALID;
    std::lock_guard<std::recursive_mutex> lock(s_lock);
    InitFilesLocked();
    int slot = 0;
    while (slot < NAND_MAX_OPEN_FILES && s_files[slot].fd >= 0)
        ++slot;
    if (slot == NAND_MAX_OPEN_FILES)
        return NAND_RESULT_MAXFD;
    NandPath split;
    int parent;
    const char* name;
    int32_t result = ResolveParentLocked(path, &split, &parent, &name);
    if (result != NAND_RESULT_OK)
        return result;
    int flags = accessType == NAND_ACCESS_READ    ? O_RDONLY
                : accessType == NAND_ACCESS_WRITE ? O_WRONLY
                                                  : O_RDWR;
    // Opened without waiting, so that a FIFO under the name cannot hold the open; a regular file then
    // reads and writes as it would have.
    int fd = openat(parent, name, flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
    {
        result = EntryResult(parent, name, ResultFromErrno(errno));
        CloseParent(parent);
        return result;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
    {
        result = fstat(fd, &st) == 0 && !IsFlashEntry(st) ? NAND_RESULT_CORRUPT : NAND_RESULT_INVALID;
        CloseParent(parent);
        close(fd);
        return result;
    }
    CloseParent(parent);
    s_files[slot] = NandOpenFile{fd, accessType};
    info->slot = slot;
    info->accessType = accessType;
    strncpy(info->path, path, NAND_MAX_PATH - 1);
    info->path[NAND_MAX_PATH - 1] = 0;
    return NAND_RESULT_OK;
}

int32_t DoClose(NANDFileInfo* info)
{
    std::lock_guard<std::recursive_mutex> lock(s_lock);
    NandOpenFile* file = FileLocked(info);
    if (!file)
        return NAND_RESULT_INVALID;
    close(file->fd);
    file->fd = -1;
    info->slot = -1;
    return NAND_RESULT_OK;
}

int32_t DoRead(NANDFileInfo* info, void* buf, uint32_t length)
{
    std::lock_guard<std::recursive_mutex> lock(s_lock);
    NandOpenFile* file = FileLocked(info);
    if (!file || (!buf && length))
        return NAND_RESULT_INVALID;
    if (!(file->accessType & NAND_ACCESS_READ))
        return NAND_RESULT_ACCESS;
    uint32_t done = 0;
    while (done < length)
    {
        ssize_t n = read(file->fd, static_cast<uint8_t*>(buf) + done, length - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return NAND_RESULT_ECC_CRIT;
        if (n == 0)
            break;
        done += uint32_t(n);
    }
    return int32_t(done);
}

int32_t DoWrite(NANDFileInfo* info, const void* buf, uint32_t length)
{
    std::lock_guard<std::recursive_mutex> lock(s_lock);
    NandOpenFile* file = FileLocked(info);
    if (!file || (!buf && length) || length > 0x7FFFFFFF)
        return NAND_RESULT_INVALID;
    if (!(file->accessType & NAND_ACCESS_WRITE))
        return NAND_RESULT_ACCESS;
    struct stat st;
    off_t pos = lseek(file->fd, 0, SEEK_CUR);
    if (pos < 0 || fstat(file->fd, &st) != 0)
        return NAND_RESULT_UNKNOWN;
    uint64_t newSize = std::max<uint64_t>(uint64_t(st.st_size), uint64_t(pos) + length);
    uint64_t extra = BlocksFor(newSize) - BlocksFor(uint64_t(st.st_size));
    // Out of blocks the write goes as far as the file's own blocks and the free ones reach, as on a full
    // disk: the bytes before that point are written, and the write fails.
    bool fits = extra == 0 || extra <= FreeBlocksLocked();
    if (!fits)
    {
        uint64_t reach = (BlocksFor(uint64_t(st.st_size)) + FreeBlocksLocked()) * NAND_FSBLOCK_SIZE;
        length = reach > uint64_t(pos) ? uint32_t(std::min<uint64_t>(reach - uint64_t(pos), length)) : 0;
    }
    uint32_t done = 0;
    while (done < length)
    {
        ssize_t n = write(file->fd, static_cast<const uint8_t*>(buf) + done, length - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return done ? int32_t(done) : ResultFromErrno(errno);
        done += uint32_t(n);
    }
    return fits ? int32_t(done) : NAND_RESULT_MAXBLOCKS;
}

int32_t DoCheck(uint32_t fsBlock, uint32_t inode, uint32_t* answer)
{
    if (!answer)
        return NAND_RESULT_INVALID;
    std::lock_guard<std::recursive_mutex> lock(s_lock);
    uint64_t blocks, inodes;
    UsageLocked(&blocks, &inodes);
    *answer = 0;
    if (s_full || blocks + fsBlock > s_capacityBlocks)
        *answer |= NAND_CHECK_HOME_NOSPACE | NAND_CHECK_SYS_NOSPACE;
    if (s_full || inodes + inode > s_capacityInodes)
        *answer |= NAND_CHECK_HOME_NOINODE | NAND_CHECK_SYS_NOINODE;
    return NAND_RESULT_OK;
}

// ---- asynchronous operations ----

void AsyncWorkerMain()
{
    for (;;)
    {
        NandAsyncOp op;
        {
            std::unique_lock<std::mutex> lock(s_asyncLock);
            AsyncWakeCv().wait(lock, [] { return s_asyncStop || s_asyncHead < s_asyncQueue.size(); });
            if (s_asyncHead == s_asyncQueue.size())
                return;
            op = s_asyncQueue[s_asyncHead++];
            // The taken operations go once the queue runs dry, or when they are most of it.
            if (s_asyncHead == s_asyncQueue.size())
            {
                s_asyncQueue.clear();
                s_asyncHead = 0;
            }
            else if (s_asyncHead >= 64 && s_asyncHead * 2 >= s_asyncQueue.size())
            {
                s_asyncQueue.erase(s_asyncQueue.begin(), s_asyncQueue.begin() + std::ptrdiff_t(s_asyncHead));
                s_asyncHead = 0;
            }
        }
        int32_t result = op.run(op);
        // Under the virtual clock the completion comes when the module's threads fall idle, after those of
        // the disc's and the flash's operations begun before it: at the same point of the module's work in
        // every run, however long the host's file system took.
        OSHostRunOrderedInterruptWhenIdle(op.work,
                                          [&op, result]
                                          {
                                              if (op.callback)
                                                  op.callback(result, op.block);
                                          });
        if (s_asyncPending.fetch_sub(1) == 1)
        {
            std::lock_guard<std::mutex> lock(s_asyncLock);
            AsyncDoneCv().notify_all();
        }
    }
}

int32_t StartAsync(const char* function, NandAsyncOp& op, NANDCallback cb, NANDCommandBlock* block)
{
    int32_t fault;
    if (TakeFault(function, &fault))
        return fault;
    if (block)
        block->callback = cb;
    std::lock_guard<std::mutex> lock(s_asyncLock);
    s_asyncPending.fetch_add(1);
    op.work = OSHostBeginOrderedWork();
    op.callback = cb;
    op.block = block;
    if (s_asyncQueue.capacity() < ASYNC_QUEUE_ROOM)
        s_asyncQueue.reserve(ASYNC_QUEUE_ROOM);
    s_asyncQueue.push_back(op);
    if (!s_asyncWorker)
    {
        s_asyncStop = false;
        s_asyncWorker = new std::thread(AsyncWorkerMain);
    }
    AsyncWakeCv().notify_all();
    return NAND_RESULT_OK;
}

void CopyPath(const char* path, char* out)
{
    const size_t n = path ? strnlen(path, NAND_MAX_PATH) : 0;
    std::memcpy(out, path ? path : "", n);
    out[n] = 0;
}

} // namespace

int32_t NANDInit()
{
    return NAND_RESULT_OK;
}

#define NAND_FAULT_POINT(name)                                                                               \
    do                                                                                                       \
    {                                                                                                        \
        int32_t fault_;                                                                                      \
        if (TakeFault(name, &fault_))                                                                        \
            return fault_;                                                                                   \
    } while (0)

int32_t NANDCreate(const char* path, uint8_t perm, uint8_t attr)
{
    NAND_FAULT_POINT("NANDCreate");
    return DoCreate(path, false);
}

int32_t NANDCreateDir(const char* path, uint8_t perm, uint8_t attr)
{
    NAND_FAULT_POINT("NANDCreateDir");
    return DoCreate(path, true);
}

int32_t NANDDelete(const char* path)
{
    NAND_FAULT_POINT("NANDDelete");
    return DoDelete(path);
}

int32_t NANDMove(const char* path, const char* newPath)
{
    NAND_FAULT_POINT("NANDMove");
    return DoMove(path, newPath);
}

int32_t NANDOpen(const char* path, NANDFileInfo* info, uint8_t accessType)
{
    NAND_FAULT_POINT("NANDOpen");
    return DoOpen(path, info, accessType);
}

int32_t NANDClose(NANDFileInfo* info)
{
    NAND_FAULT_POINT("NANDClose");
    return DoClose(info);
}

int32_t NANDRead(NANDFileInfo* info, void* buf, uint32_t length)
{
    NAND_FAULT_POINT("NANDRead");
    return DoRead(info, buf, length);
}

int32_t NANDWrite(NANDFileInfo* info, const void* buf, uint32_t length)
{
    NAND_FAULT_POINT("NANDWrite");
    return DoWrite(info, buf, length);
}

int32_t NANDSeek(NANDFileInfo* info, int32_t offset, int32_t whence)
{
    NAND_FAULT_POINT("NANDSeek");
    std::lock_guard<std::recursive_mutex> lock(s_lock);
    NandOpenFile* file = FileLocked(info);
    if (!file || whence < NAND_SEEK_SET || whence > NAND_SEEK_END)
        return NAND_RESULT_INVALID;
    int hostWhence = whence == NAND_SEEK_SET ? SEEK_SET : whence == NAND_SEEK_CUR ? SEEK_CUR : SEEK_END;
    off_t pos = lseek(file->fd, offset, hostWhence);
    if (pos < 0 || pos > 0x7FFFFFFF)
        return NAND_RESULT_INVALID;
    return int32_t(pos);
}

int32_t NANDGetLength(NANDFileInfo* info, uint32_t* length)
{
    NAND_FAULT_POINT("NANDGetLength");
    std::lock_guard<std::recursive_mutex> lock(s_lock);
    NandOpenFile* file = FileLocked(info);
    struct stat st;
    if (!file || !length)
        return NAND_RESULT_INVALID;
    if (fstat(file->fd, &st) != 0)
        return NAND_RESULT_UNKNOWN;
    *length = uint32_t(st.st_size);
    return NAND_RESULT_OK;
}

int32_t NANDCheck(uint32_t fsBlock, uint32_t inode, uint32_t* answer)
{
    NAND_FAULT_POINT("NANDCheck");
    return DoCheck(fsBlock, inode, answer);
}

int32_t NANDCreateAsync(const char* path, uint8_t perm, uint8_t attr, NANDCallback cb,
                        NANDCommandBlock* block)
{
    NandAsyncOp op{};
    op.run = [](const NandAsyncOp& o) { return DoCreate(o.path, false); };
    CopyPath(path, op.path);
    return StartAsync("NANDCreateAsync", op, cb, block);
}

int32_t NANDCreateDirAsync(const char* path, uint8_t perm, uint8_t attr, NANDCallback cb,
                           NANDCommandBlock* block)
{
    NandAsyncOp op{};
    op.run = [](const NandAsyncOp& o) { return DoCreate(o.path, true); };
    CopyPath(path, op.path);
    return StartAsync("NANDCreateDirAsync", op, cb, block);
}

int32_t NANDDeleteAsync(const char* path, NANDCallback cb, NANDCommandBlock* block)
{
    NandAsyncOp op{};
    op.run = [](const NandAsyncOp& o) { return DoDelete(o.path); };
    CopyPath(path, op.path);
    return StartAsync("NANDDeleteAsync", op, cb, block);
}

int32_t NANDOpenAsync(const char* path, NANDFileInfo* info, uint8_t accessType, NANDCallback cb,
                      NANDCommandBlock* block)
{
    NandAsyncOp op{};
    op.run = [](const NandAsyncOp& o) { return DoOpen(o.path, o.info, o.accessType); };
    CopyPath(path, op.path);
    op.info = info;
    op.accessType = accessType;
    return StartAsync("NANDOpenAsync", op, cb, block);
}

int32_t NANDCloseAsync(NANDFileInfo* info, NANDCallback cb, NANDCommandBlock* block)
{
    NandAsyncOp op{};
    op.run = [](const NandAsyncOp& o) { return DoClose(o.info); };
    op.info = info;
    return StartAsync("NANDCloseAsync", op, cb, block);
}

int32_t NANDReadAsync(NANDFileInfo* info, void* buf, uint32_t length, NANDCallback cb,
                      NANDCommandBlock* block)
{
    NandAsyncOp op{};
    op.run = [](const NandAsyncOp& o) { return DoRead(o.info, o.buf, o.length); };
    op.info = info;
    op.buf = buf;
    op.length = length;
    return StartAsync("NANDReadAsync", op, cb, block);
}

int32_t NANDWriteAsync(NANDFileInfo* info, const void* buf, uint32_t length, NANDCallback cb,
                       NANDCommandBlock* block)
{
    NandAsyncOp op{};
    op.run = [](const NandAsyncOp& o) { return DoWrite(o.info, o.buf, o.length); };
    op.info = info;
    op.buf = const_cast<void*>(buf);
    op.length = length;
    return StartAsync("NANDWriteAsync", op, cb, block);
}

int32_t NANDMoveAsync(const char* path, const char* newPath, NANDCallback cb, NANDCommandBlock* block)
{
    NandAsyncOp op{};
    op.run = [](const NandAsyncOp& o) { return DoMove(o.path, o.newPath); };
    CopyPath(path, op.path);
    CopyPath(newPath, op.newPath);
    return StartAsync("NANDMoveAsync", op, cb, block);
}

int32_t NANDCheckAsync(uint32_t fsBlock, uint32_t inode, uint32_t* answer, NANDCallback cb,
                       NANDCommandBlock* block)
{
    if (block)
        block->answer = answer;
    NandAsyncOp op{};
    op.run = [](const NandAsyncOp& o) { return DoCheck(o.fsBlock, o.inode, o.answer); };
    op.fsBlock = fsBlock;
    op.inode = inode;
    op.answer = answer;
    return StartAsync("NANDCheckAsync", op, cb, block);
}

// ---- banner ----------------------------------------------------------------------------------------

void NANDInitBanner(NANDBanner* banner, uint32_t flag, const uint16_t* title, const uint16_t* comment)
{
    std::memset(banner, 0, sizeof(*banner));
    auto put32 = [](uint8_t* out, uint32_t v)
    {
        out[0] = uint8_t(v >> 24);
        out[1] = uint8_t(v >> 16);
        out[2] = uint8_t(v >> 8);
        out[3] = uint8_t(v);
    };
    put32(banner->signature, NAND_BANNER_SIGNATURE);
    put32(banner->flag, flag);
    const uint16_t* texts[2] = {title, comment};
    for (int t = 0; t < 2; ++t)
    {
        for (int i = 0; texts[t] && i < NAND_BANNER_TITLE_MAX - 1 && texts[t][i]; ++i)
        {
            banner->comment[t][2 * i] = uint8_t(texts[t][i] >> 8);
            banner->comment[t][2 * i + 1] = uint8_t(texts[t][i]);
        }
    }
}

void NANDSetIconSpeed(NANDBanner* banner, int icon, int speed)
{
    if (icon < 0 || icon >= NAND_BANNER_ICON_MAX)
        return;
    unsigned value = unsigned(banner->iconSpeed[0]) << 8 | banner->iconSpeed[1];
    value = (value & ~(3u << (2 * icon))) | (unsigned(speed & 3) << (2 * icon));
    banner->iconSpeed[0] = uint8_t(value >> 8);
    banner->iconSpeed[1] = uint8_t(value);
}

// ---- controls --------------------------------------------------------------------------------------

bool NANDHostSetFlashFolder(const char* dir)
{
    std::lock_guard<std::recursive_mutex> lock(s_lock);
    InitFilesLocked();
    for (NandOpenFile& f : s_files)
    {
        if (f.fd >= 0)
            close(f.fd);
        f.fd = -1;
    }
    if (s_rootFd >= 0)
        close(s_rootFd);
    s_rootFd = -1;
    s_flashFolder.clear();
    if (!dir || !*dir)
        return false;
    mkdir(dir, 0700);
    s_rootFd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (s_rootFd < 0)
        return false;
    s_flashFolder = dir;
    return true;
}

const char* NANDHostGetFlashFolder()
{
    std::lock_guard<std::recursive_mutex> lock(s_lock);
    return s_flashFolder.c_str();
}

void NANDHostSetCapacity(uint32_t blocks, uint32_t inodes)
{
    std::lock_guard<std::recursive_mutex> lock(s_lock);
    s_capacityBlocks = blocks;
    s_capacityInodes = inodes;
}

void NANDHostFillFlash(bool full)
{
    std::lock_guard<std::recursive_mutex> lock(s_lock);
    s_full = full;
}

void NANDHostGetUsage(uint32_t* blocks, uint32_t* inodes)
{
    std::lock_guard<std::recursive_mutex> lock(s_lock);
    uint64_t b, i;
    UsageLocked(&b, &i);
    *blocks = uint32_t(b);
    *inodes = uint32_t(i);
}

void NANDHostFailCall(const char* function, int nth, int32_t result)
{
    std::lock_guard<std::recursive_mutex> lock(s_lock);
    s_faultFunction = function ? function : "";
    s_faultNth = function ? nth : -1;
    s_faultResult = result;
}

bool NANDHostFaultPending()
{
    std::lock_guard<std::recursive_mutex> lock(s_lock);
    return s_faultNth >= 0;
}

void NANDHostDrain()
{
    // Parked, the calling thread runs no engine code, so the completions run on the worker as it raises
    // them, under the virtual clock too (where they would otherwise wait for the threads to fall idle).
    if (s_asyncPending.load() != 0 && OSHostBeginParkedWait())
    {
        {
            std::unique_lock<std::mutex> lock(s_asyncLock);
            AsyncDoneCv().wait(lock, [] { return s_asyncPending.load() == 0; });
        }
        OSHostEndParkedWait();
    }
    // Interrupts are off here, or the caller is no engine thread: only a poll lets them in.
    while (s_asyncPending.load() != 0)
    {
        OSHostPollInterrupts();
        std::this_thread::yield();
    }
}

void NANDHostResetForTest()
{
    NANDHostDrain();
    {
        std::lock_guard<std::mutex> lock(s_asyncLock);
        s_asyncStop = true;
        AsyncWakeCv().notify_all();
    }
    if (s_asyncWorker)
    {
        s_asyncWorker->join();
        delete s_asyncWorker;
        s_asyncWorker = nullptr;
    }
    s_asyncStop = false;
    std::lock_guard<std::recursive_mutex> lock(s_lock);
    InitFilesLocked();
    for (NandOpenFile& f : s_files)
    {
        if (f.fd >= 0)
            close(f.fd);
        f.fd = -1;
    }
    s_capacityBlocks = NAND_DEFAULT_BLOCKS;
    s_capacityInodes = NAND_DEFAULT_INODES;
    s_full = false;
    s_faultNth = -1;
    s_faultFunction.clear();
}
