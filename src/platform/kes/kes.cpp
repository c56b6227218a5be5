// The streaming file library: the request, stream and file pools in one block of work memory, the
// disc-address sweep that picks each driver's next transfer, and the update that reports completions.
#include "platform/kes/kes.h"
#include "platform/kes/ked.h"
#include "platform/kes/kes_internal.h"
#include "platform/kes/qx.h"

#include "core/q_shared.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

// Queues reads on open files, runs them through the drivers and reports the results by callback.
// kesInit returns how much work memory is needed and kesStart divides it into pools; before that,
// lookups return null. kezScheduleRequest picks a waiting request, kezExecuteRequest hands it to
// the driver and kezUpdateDriver takes in the outcome, sending the request round again when bytes
// are left. kesUpdate then runs the callbacks and frees finished slots. In multi-thread mode a
// thread of its own runs kezUpdate; otherwise kesUpdate does so at its end.
constexpr int KEZ_PATH_SIZE = 256;
constexpr uint32_t KEZ_NO_EXPIRATION = 0x7FFFFFFF;
constexpr uint32_t KEZ_UPDATE_THREAD_STACK_SIZE = 8192;

enum kezFileType
{
    KEZ_FILE_TYPE_NATIVE = 0,
};

// One queued read. It starts in WAITING, turns WORKING while a driver has it, and may go back to
// WAITING several times before it is done. The slot is freed by kesUpdate, after the callback for
// WORKDONE or CANCELED.
struct kezRequest
{
    uint32_t fileOffset;
    kesRequestType type;
    kesStreamID streamID; // as passed: 0 for the default stream
    kesFileID fileID;
    kesRequestCallback callback;
    void* callbackData;
    uint32_t queueTime; // milliseconds of qxTime
    uint32_t expirationTime;
    int32_t priority; // the stream's priority << 8 | the request's own
    void* buffer;
    uint32_t bufferSize;
    kezRequestState state;
    uint32_t lastWorkingTime;
    // Progress over all transfers so far; the next transfer starts this many bytes into both the
    // file range and the buffer.
    uint32_t bytesCompleted;
    // The pool works through this embedded entry: qxSlotPoolInit gets the address of the first one
    // and the record size as stride.
    qxSlotEntry slotEntry;
};

struct kezFile
{
    uint32_t size;
    uint32_t media; // the medium bit the file was bound on
    kedDriver* driver;
    unsigned flags;
    char path[KEZ_PATH_SIZE];
    qxSlotEntry slotEntry;
    kezFileType type;
};

struct kezStream
{
    qxSlotEntry slotEntry;
    kesPriority priority;
};

// A copy of what a callback needs, taken under the lock so that the callback itself can run
// without it.
struct kezRequestCB
{
    kesRequestState state;
    kesRequestCallback callback;
    kesRequestID requestID;
    void* callbackData;
    bool shouldDie; // free the request after the call
};

static const char* const kezRequestStateNames[] = {"WAITING",  "WORKING", "WORKDONE", "CANCELING",
                                                   "CANCELED", "TIMEOUT", "IO_ERROR", "IO_ERR_WT"};
// Checks the number of names, not their order; a state inserted in the middle of the enum needs
// its name at the same place.
static_assert(std::size(kezRequestStateNames) == KEZ_REQUEST_STATE_COUNT);

static const kesInitParams kez_defaultInitParams = {
    64, 16, 256, KES_BUFFER_MODE_ALL, KES_THREAD_MODE_SINGLE, nullptr};

static kesInitParams kez_initParams = kez_defaultInitParams;
static void* kez_mem;
static uint32_t kez_memUsed;
static uint32_t kez_memFree;
static qxSlotPool kez_requestsPool;
static qxSlotPool kez_streamsPool;
static qxSlotPool kez_filesPool;
static kezRequest* kez_requests;
static kezStream* kez_streams;
static kezFile* kez_files;
static kezRequestCB* kez_callRequests;
static uint32_t kez_callRequestsCount;
static uint8_t* kez_fileHandles;
static uint32_t kez_fileHandleSize; // stride of one driver file handle
static kesStreamID kez_defaultStreamID = KES_STREAM_ID_INVALID;
// Counts calls to kesAddRequest, refused ones included, since the last kesGetRequestDebug.
static int kez_numAddRequests;
// Disc address of the last pick, from which the sweep in kezScheduleRequest goes on; 0 restarts it
// at the lowest address.
static uint64_t kez_headPosition;
// Set while kesUpdate runs, so that a callback calling kesUpdate returns at once.
static bool kez_updating;
static bool kez_started;
static OSThread kez_updateThread;
static uint8_t kez_updateThreadStack[KEZ_UPDATE_THREAD_STACK_SIZE];
static OSMutex kez_mutex;

static kedDriver* const kez_drivers[] = {&ked_gc_dvd_driver};
constexpr uint32_t kez_driversCount = uint32_t(std::size(kez_drivers));

kesMediaID gKesMediaId = KES_MEDIA_ID_DISC;
uint32_t gKesAlignment;
bool readFileDone;

static bool kezMultiThread()
{
    return kez_initParams.threadMode == KES_THREAD_MODE_MULTI;
}

// Does nothing in single-thread mode, where kez_mutex is never initialised.
static void kezLock()
{
    if (kezMultiThread())
        OSLockMutex(&kez_mutex);
}

static void kezUnlock()
{
    if (kezMultiThread())
        OSUnlockMutex(&kez_mutex);
}

static kezRequest* kezGetRequest(kesRequestID id)
{
    if (!kez_started)
        return nullptr;
    int index = qxSlotIndex(&kez_requestsPool, id);
    return index < 0 ? nullptr : &kez_requests[index];
}

static kezFile* kezGetFile(kesFileID id, void** handle)
{
    if (!kez_started)
        return nullptr;
    int index = qxSlotIndex(&kez_filesPool, id);
    if (index < 0)
        return nullptr;
    // A file record and its driver handle share one index: with a stride of 96, index 3 has its
    // handle at byte 288. When the lookup fails, *handle is left unset.
    if (handle)
        *handle = kez_fileHandles + size_t(index) * kez_fileHandleSize;
    return &kez_files[index];
}

static kezStream* kezGetStream(kesStreamID id)
{
    if (!kez_started)
        return nullptr;
    int index = qxSlotIndex(&kez_streamsPool, id);
    return index < 0 ? nullptr : &kez_streams[index];
}

// Folds the internal states into those a callback may see: a cancel still in progress reads as
// cancelled, and an error reads the same before and after it is reported.
static kesRequestState kezCallbackState(kezRequestState state)
{
    switch (state)
    {
    case KEZ_REQUEST_STATE_WAITING:
    case KEZ_REQUEST_STATE_WORKING:
        return KES_REQUEST_STATE_ACTIVE;
    case KEZ_REQUEST_STATE_WORKDONE:
        return KES_REQUEST_STATE_COMPLETED;
    case KEZ_REQUEST_STATE_CANCELING:
    case KEZ_REQUEST_STATE_CANCELED:
        return KES_REQUEST_STATE_CANCELED;
    case KEZ_REQUEST_STATE_TIMEOUT:
        return KES_REQUEST_STATE_TIMEOUT;
    case KEZ_REQUEST_STATE_IO_ERROR:
    case KEZ_REQUEST_STATE_IO_ERROR_WAITING:
        return KES_REQUEST_STATE_ERROR;
    default:
        return KES_REQUEST_STATE_INVALID;
    }
}

// ---- work memory -----------------------------------------------------------------------------------

struct kezPiece
{
    void** out;
    size_t size;
    size_t alignment;
};

// With a null mem only adds the sizes up (each with its alignment slack); with memory carves the pieces
// in order, or assigns nothing when they do not fit.
static uint32_t kezPreAllocateWorkSpace(void* mem)
{
    // Room for one bounce buffer per driver plus five arrays: requests, callback records, streams,
    // files and file handles.
    kezPiece pieces[kez_driversCount + 5];
    int count = 0;
    for (kedDriver* driver : kez_drivers)
    {
        kesBufferMode mode = driver->init->bufferMode;
        bool bounces =
            mode == KES_BUFFER_MODE_UNALIGNED || mode == KES_BUFFER_MODE_ALL || mode == KES_BUFFER_MODE_VM;
        // A driver that already has a buffer is not counted. The sizing call assigns nothing, so
        // the later call with memory finds the same pieces and arrives at the same total.
        if (bounces && !driver->buffer->addr)
            pieces[count++] = {&driver->buffer->addr, driver->buffer->size,
                               std::max(driver->buffer->addrAlignment, driver->buffer->sizeAlignment)};
    }
    uint32_t handleSize = 0;
    uint32_t handleAlign = 1;
    for (kedDriver* driver : kez_drivers)
    {
        handleSize = std::max(handleSize, driver->file->handleSize);
        handleAlign = std::max(handleAlign, driver->file->handleAlign);
    }
    // Rounds the largest handle up to the strictest alignment so that each array element stays
    // aligned: size 100 with alignment 32 gives (100 + 31) / 32 * 32 = 128.
    uint32_t handleStride = (handleSize + handleAlign - 1) / handleAlign * handleAlign;
    const kesInitParams& p = kez_initParams;
    pieces[count++] = {reinterpret_cast<void**>(&kez_requests), p.maxRequests * sizeof(kezRequest), 64};
    // As many records as requests, because one kesUpdate pass adds at most one record per slot.
    pieces[count++] = {reinterpret_cast<void**>(&kez_callRequests), p.maxRequests * sizeof(kezRequestCB),
                       std::max<size_t>(4, alignof(kezRequestCB))};
    pieces[count++] = {reinterpret_cast<void**>(&kez_streams), p.maxStreams * sizeof(kezStream), 64};
    pieces[count++] = {reinterpret_cast<void**>(&kez_files), p.maxFiles * sizeof(kezFile), 64};
    pieces[count++] = {reinterpret_cast<void**>(&kez_fileHandles), size_t(p.maxFiles) * handleStride,
                       handleAlign};

    size_t total = 0;
    // Alignment minus one is the most that rounding up can waste, so the total is enough whatever
    // address the caller's block starts at.
    for (int i = 0; i < count; ++i)
        total += pieces[i].size + pieces[i].alignment - 1;
    if (!mem)
        return uint32_t(total);

    uintptr_t cursor = reinterpret_cast<uintptr_t>(mem);
    // The end comes from the computed total, not from the caller: the block must be at least as
    // large as the value kesInit returned.
    uintptr_t end = cursor + total;
    void* places[kez_driversCount + 5];
    for (int i = 0; i < count; ++i)
    {
        // Rounds up to the next multiple: cursor 1001 with alignment 64 becomes 1064 / 64 * 64 =
        // 1024.
        cursor = (cursor + pieces[i].alignment - 1) / pieces[i].alignment * pieces[i].alignment;
        if (cursor + pieces[i].size > end)
            return uint32_t(total);
        places[i] = reinterpret_cast<void*>(cursor);
        cursor += pieces[i].size;
    }
    // The pointers are written only after all pieces have been placed, so a failed fit leaves the
    // old ones untouched.
    for (int i = 0; i < count; ++i)
        *pieces[i].out = places[i];
    kez_fileHandleSize = handleStride;
    kez_mem = mem;
    // Includes the gaps skipped for alignment, not just the sizes of the pieces.
    kez_memUsed = uint32_t(cursor - reinterpret_cast<uintptr_t>(mem));
    kez_memFree = uint32_t(total) - kez_memUsed;
    return uint32_t(total);
}

// ---- start and stop --------------------------------------------------------------------------------

static bool kezUpdate();

static void* kezUpdateThread(void*)
{
    for (;;)
    {
        // Held for the whole update, except where kezExecuteRequest lets go of it around the
        // driver call.
        kezLock();
        bool busy = kezUpdate();
        kezUnlock();
        // A resume before the suspend cancels it: a busy driver sends the thread round again.
        if (busy)
            OSResumeThread(&kez_updateThread);
        OSSuspendThread(&kez_updateThread);
    }
    return nullptr;
}

static void kezResumeUpdateThread()
{
    if (kezMultiThread())
        OSResumeThread(&kez_updateThread);
}

uint32_t kesInit(const kesInitParams* params)
{
    // A null params keeps the current settings, which are the defaults on the first call.
    if (params)
        kez_initParams = *params;
    for (kedDriver* driver : kez_drivers)
    {
        // Has to come before the sizing below, which reserves a bounce buffer or not according to
        // this mode. KES_BUFFER_MODE_KEEP leaves each driver's own choice.
        if (kez_initParams.bufferMode != KES_BUFFER_MODE_KEEP)
            driver->init->bufferMode = kez_initParams.bufferMode;
        if (driver->init->fnInit)
            driver->init->fnInit(driver);
    }
    return kezPreAllocateWorkSpace(nullptr);
}

void kesStart(void* mem)
{
    // Without memory nothing starts: kez_started stays as it was, and on a first start the calls
    // that look up ids keep failing.
    if (!mem)
        return;
    kezPreAllocateWorkSpace(mem);
    const kesInitParams& p = kez_initParams;
    std::memset(static_cast<void*>(kez_requests), 0, p.maxRequests * sizeof(kezRequest));
    std::memset(static_cast<void*>(kez_callRequests), 0, p.maxRequests * sizeof(kezRequestCB));
    std::memset(static_cast<void*>(kez_streams), 0, p.maxStreams * sizeof(kezStream));
    std::memset(static_cast<void*>(kez_files), 0, p.maxFiles * sizeof(kezFile));
    std::memset(kez_fileHandles, 0, size_t(p.maxFiles) * kez_fileHandleSize);
    qxSlotPoolInit(&kez_requestsPool, &kez_requests[0].slotEntry, p.maxRequests, sizeof(kezRequest));
    qxSlotPoolInit(&kez_streamsPool, &kez_streams[0].slotEntry, p.maxStreams, sizeof(kezStream));
    qxSlotPoolInit(&kez_filesPool, &kez_files[0].slotEntry, p.maxFiles, sizeof(kezFile));
    kez_callRequestsCount = 0;
    kez_numAddRequests = 0;
    kez_headPosition = 0;
    // Set before the default stream is created, because kesCreateStream refuses to work until the
    // library has started. The mutex below is also needed first, as that call locks it.
    kez_started = true;
    if (kezMultiThread())
        OSInitMutex(&kez_mutex);
    kesStreamParams stream = {KES_PRIORITY_NORMAL};
    kez_defaultStreamID = kesCreateStream(&stream);
    if (kezMultiThread())
    {
        // The stack grows downwards, so the thread is given the end of the array. It is created
        // suspended and needs the resume that follows.
        OSCreateThread(&kez_updateThread, kezUpdateThread, nullptr,
                       kez_updateThreadStack + sizeof(kez_updateThreadStack), sizeof(kez_updateThreadStack),
                       16, OS_THREAD_ATTR_DETACH);
        OSResumeThread(&kez_updateThread);
    }
}

void kesShutdown()
{
    // Drivers are closed in the reverse of the order in which kesInit opened them.
    for (int i = int(kez_driversCount) - 1; i >= 0; --i)
    {
        if (kez_drivers[i]->init->fnDone)
            kez_drivers[i]->init->fnDone(kez_drivers[i]);
    }
}

kesMediaAlignments* kesGetMediaAlignments(kesMediaID media, kesMediaAlignments* out)
{
    for (kedDriver* driver : kez_drivers)
    {
        if (driver->media->registry & media)
        {
            out->mediaAlignment = driver->buffer->offsAlignment;
            out->memoryAlignment = driver->buffer->addrAlignment;
            out->transferSizeAlignment = driver->buffer->sizeAlignment;
            return out;
        }
    }
    // No driver serves this medium; out has not been written.
    return nullptr;
}

// ---- streams ---------------------------------------------------------------------------------------

kesStreamID kesCreateStream(const kesStreamParams* params)
{
    if (!kez_started)
        return KES_STREAM_ID_INVALID;
    kezLock();
    kesStreamID id = qxSlotNew(&kez_streamsPool);
    kezUnlock();
    if (id == QX_SLOT_INVALID)
        return KES_STREAM_ID_INVALID;
    // Called after the unlock, as it takes the lock itself. A null params means normal priority.
    kesSetStreamPriority(id, params ? params->priority : KES_PRIORITY_NORMAL);
    return id;
}

void kesSetStreamPriority(kesStreamID stream, kesPriority priority)
{
    kezStream* record = kezGetStream(stream == KES_STREAM_ID_DEFAULT ? kez_defaultStreamID : stream);
    if (!record)
        return;
    kezLock();
    record->priority = priority;
    for (uint32_t id = qxSlotFirst(&kez_requestsPool); id != QX_SLOT_INVALID;
         id = qxSlotNext(&kez_requestsPool, id))
    {
        kezRequest* request = kezGetRequest(id);
        // Requests keep the stream id as it was passed, so the comparison uses the argument and
        // not the resolved default id. The low byte, the request's own priority, survives: 0x203
        // under a new stream priority of 4 becomes 0x403.
        if (request->streamID == stream)
            request->priority = int32_t(uint32_t(priority) << 8 | (uint32_t(request->priority) & 0xFF));
    }
    kezUnlock();
}

// ---- files -----------------------------------------------------------------------------------------

static kesFileID kezOpenFile(kesMediaID media, const char* name, unsigned flags, unsigned* size)
{
    if (!kez_started || !name)
        return KES_FILE_ID_INVALID;
    // Tries the requested media from the lowest bit up and takes the first on which the file
    // opens. A medium without a driver, a failed bind or a failed open moves on to the next bit.
    for (uint32_t bit = 0; bit < 32; ++bit)
    {
        uint32_t mediaBit = 1u << bit;
        if (!(media & mediaBit))
            continue;
        kedDriver* driver = nullptr;
        for (kedDriver* candidate : kez_drivers)
        {
            if (candidate->media->registry & mediaBit)
            {
                driver = candidate;
                break;
            }
        }
        if (!driver)
            continue;
        char path[KEZ_PATH_SIZE];
        if (driver->media->fnBind(mediaBit, name, path, sizeof(path)) != KED_ERROR_NOERROR)
            continue;

        kezLock();
        kesFileID id = qxSlotNew(&kez_filesPool);
        // A full pool ends the search, since another medium would need a slot too.
        if (id == QX_SLOT_INVALID)
        {
            kezUnlock();
            return KES_FILE_ID_INVALID;
        }
        void* handle;
        // The id was just handed out, so the lookup finds it and the result needs no null check.
        kezFile* file = kezGetFile(id, &handle);
        file->type = KEZ_FILE_TYPE_NATIVE;
        file->media = mediaBit;
        file->driver = driver;
        file->flags = flags;
        I_strncpyz(file->path, path, KEZ_PATH_SIZE);
        // Clears the full stride, so nothing from the slot's previous file reaches the driver.
        std::memset(handle, 0, kez_fileHandleSize);
        kedFileInfo info = {};
        // The caller's *size goes in as a hint and is replaced by the real size on success. Status
        // is asked only once the open has worked.
        if (driver->file->fnOpen(handle, path, flags, size ? *size : 0) != KED_ERROR_NOERROR ||
            driver->file->fnStatus(handle, &info) != KED_ERROR_NOERROR)
        {
            kezUnlock();
            qxSlotFree(&kez_filesPool, id);
            continue;
        }
        file->size = info.size;
        if (size)
            *size = info.size;
        kezUnlock();
        return id;
    }
    return KES_FILE_ID_INVALID;
}

kesFileID kesOpenFileEx(kesMediaID media, const char* name, unsigned* size)
{
    return kezOpenFile(media, name, KED_FILE_FLAGS_READ, size);
}

void kesCancelFileRequests(kesFileID file)
{
    if (!kez_started)
        return;
    uint32_t id = qxSlotFirst(&kez_requestsPool);
    while (id != QX_SLOT_INVALID)
    {
        // The successor is read before the cancel, so the walk does not depend on what happens to
        // the current slot.
        uint32_t next = qxSlotNext(&kez_requestsPool, id);
        if (kezGetRequest(id)->fileID == file)
            kesCancelRequest(id);
        id = next;
    }
}

void kesCloseFile(kesFileID fileID)
{
    void* handle;
    kezFile* file = kezGetFile(fileID, &handle);
    if (!file)
        return;
    // Requests are marked while the file id is still valid. They stay in their pool, and kesUpdate
    // reports and frees them later.
    kesCancelFileRequests(fileID);
    kezLock();
    file->driver->file->fnClose(handle);
    qxSlotFree(&kez_filesPool, fileID);
    kezUnlock();
}

const char* kesGetFileName(kesFileID fileID)
{
    kezFile* file = kezGetFile(fileID, nullptr);
    // This is the path after binding, so for the disc driver it starts with a slash and can differ
    // from the name given to kesOpenFileEx. It points into the file's slot, which may be reused
    // after kesCloseFile.
    return file ? file->path : nullptr;
}

// ---- requests --------------------------------------------------------------------------------------

kesRequestID kesAddRequest(const kesRequestParams* params)
{
    ++kez_numAddRequests;
    if (!kezGetFile(params->fileID, nullptr))
        return KES_REQUEST_ID_INVALID;
    kezStream* stream =
        kezGetStream(params->streamID == KES_STREAM_ID_DEFAULT ? kez_defaultStreamID : params->streamID);
    if (!stream)
        return KES_REQUEST_ID_INVALID;

    kezLock();
    kesRequestID id = qxSlotNew(&kez_requestsPool);
    if (id == QX_SLOT_INVALID)
    {
        kezUnlock();
        return KES_REQUEST_ID_INVALID;
    }
    kezRequest* request = kezGetRequest(id);
    request->type = params->type;
    request->fileID = params->fileID;
    request->streamID = params->streamID;
    // The stream priority sits above the request's own, so it decides first: stream 2 with request
    // 3 gives 2 * 256 + 3 = 515. The request priority has to stay within 0 to 255 or it would
    // spill into the stream's bits.
    request->priority = int32_t(uint32_t(stream->priority) << 8 | uint32_t(params->priority));
    request->callback = params->callback;
    request->callbackData = params->userData;
    request->queueTime = qxTime();
    request->lastWorkingTime = request->queueTime;
    // The timeout counts from now in milliseconds: queued at 5000 with a timeout of 2000 gives
    // 7000. Zero means no limit.
    request->expirationTime = params->timeout ? request->queueTime + params->timeout : KEZ_NO_EXPIRATION;
    request->state = KEZ_REQUEST_STATE_WAITING;
    request->buffer = params->buffer;
    request->bufferSize = params->dataSize;
    request->fileOffset = params->fileOffset;
    request->bytesCompleted = 0;
    kezUnlock();
    // Wakes the update thread to start the read. In single-thread mode this does nothing and the
    // read waits for the next kesUpdate.
    kezResumeUpdateThread();
    return id;
}

kesRequestID kesReadFileAsyncWithPriorityWithCallBack(kesFileID file, unsigned offset, void* buffer,
                                                      unsigned size, kesPriority priority,
                                                      kesRequestCallback callback, void* userData)
{
    kesRequestParams params = {};
    params.fileID = file;
    params.streamID = KES_STREAM_ID_DEFAULT;
    params.callback = callback;
    params.type = KES_REQUEST_TYPE_READ;
    params.priority = priority;
    params.fileOffset = offset;
    params.buffer = buffer;
    params.dataSize = size;
    params.timeout = 0;
    params.userData = userData;
    // When this returns KES_REQUEST_ID_INVALID nothing was queued, so the callback will not run.
    return kesAddRequest(&params);
}

kesRequestID kesReadFileAsyncWithCallBack(kesFileID file, unsigned offset, void* buffer, unsigned size,
                                          kesRequestCallback callback, void* userData)
{
    return kesReadFileAsyncWithPriorityWithCallBack(file, offset, buffer, size, KES_PRIORITY_NORMAL, callback,
                                                    userData);
}

void kesCancelRequest(kesRequestID id)
{
    kezRequest* request = kezGetRequest(id);
    if (!request)
        return;
    kezLock();
    // A request in transfer can only be asked to stop, since the driver still holds its buffer;
    // kezUpdateDriver passes the cancel on and settles the state later. Any other request becomes
    // CANCELED at once, even one that is done but not yet reported. This is also how a request
    // left in IO_ERROR_WAITING gets freed.
    if (request->state == KEZ_REQUEST_STATE_WORKING)
        request->state = KEZ_REQUEST_STATE_CANCELING;
    else if (request->state != KEZ_REQUEST_STATE_CANCELING)
        request->state = KEZ_REQUEST_STATE_CANCELED;
    kezUnlock();
}

// ---- scheduling ------------------------------------------------------------------------------------

static void kezResetWork(kedDriver* driver)
{
    kedWork* work = &driver->work;
    // IDLE is what kezExecuteRequest demands before it starts another transfer.
    work->ioState = KED_IO_STATE_IDLE;
    work->ioCommand.buffer = nullptr;
    work->ioCommand.bufferSize = 0;
    work->ioCommand.fileHandle = nullptr;
    work->ioCommand.fileOffset = 0;
    work->ioCommand.requestID = KES_REQUEST_ID_INVALID;
    work->ioCommand.requestType = KES_REQUEST_TYPE_INVALID;
}

// Takes the driver's finished transfer into its request; true when the driver can take new work.
static bool kezUpdateDriver(kedDriver* driver)
{
    kedWork* work = &driver->work;
    if (work->ioState == KED_IO_STATE_IDLE)
        return true;
    // An optional polling hook; a true result means that the driver is still at work.
    if (driver->io->fnUpdate && driver->io->fnUpdate(driver))
        return false;
    kezRequest* request = kezGetRequest(work->ioCommand.requestID);
    if (request)
    {
        switch (work->ioState)
        {
        case KED_IO_STATE_WORKDONE:
            // A cancel wins over a transfer that finished in the meantime.
            if (request->state == KEZ_REQUEST_STATE_CANCELING)
                request->state = KEZ_REQUEST_STATE_CANCELED;
            else if (work->bytesCompleted)
            {
                // A transfer may deliver less than was asked. With 65536 of 100000 bytes the
                // request goes back to WAITING, and another 34464 complete it. A transfer of zero
                // bytes ends the request instead, as repeating it might never finish.
                request->bytesCompleted += work->bytesCompleted;
                request->state = request->bytesCompleted >= request->bufferSize ? KEZ_REQUEST_STATE_WORKDONE
                                                                                : KEZ_REQUEST_STATE_WAITING;
            }
            else
                request->state = KEZ_REQUEST_STATE_WORKDONE;
            break;
        case KED_IO_STATE_CANCELED:
            request->state = KEZ_REQUEST_STATE_CANCELED;
            break;
        case KED_IO_STATE_WORKING:
            // Once the driver accepts the cancel, ioState leaves WORKING, so it is not sent again.
            // If the driver refuses, the next update tries once more.
            if (request->state == KEZ_REQUEST_STATE_CANCELING &&
                driver->io->fnCancel(work->ioCommand.fileHandle) == KED_ERROR_NOERROR)
                work->ioState = KED_IO_STATE_CANCELING;
            return false;
        case KED_IO_STATE_ERROR:
            // Only the transfer's own request takes the error; one already cancelled stays cancelled so
            // that it is reported and freed, which frees the driver.
            if (request->state == KEZ_REQUEST_STATE_WORKING)
                request->state = KEZ_REQUEST_STATE_IO_ERROR;
            else if (request->state == KEZ_REQUEST_STATE_CANCELING)
                request->state = KEZ_REQUEST_STATE_CANCELED;
            return false;
        default:
            return false;
        }
        request->lastWorkingTime = qxTime();
    }
    // Also reached when the request no longer exists. That is how a driver held in the error state
    // gets free: the failed request is cancelled, kesUpdate frees it, and the next update resets
    // the work.
    kezResetWork(driver);
    return true;
}

static uint64_t kezRequestDiscAddress(const kezRequest* request, kedDriver** driver)
{
    void* handle;
    kezFile* file = kezGetFile(request->fileID, &handle);
    if (!file)
    {
        *driver = nullptr;
        // With a null driver the scheduler passes over a request whose file is gone.
        return 0;
    }
    *driver = file->driver;
    // Leaves out bytesCompleted, so a part-done request keeps the address at which it was picked.
    // As the head normally stands at that same address, the sweep goes on with it before moving
    // further.
    return uint64_t(kedGetDVDFileInfo(handle)->startAddr) * 4 + request->fileOffset;
}

// The next request of a circular sweep over disc addresses.
static kesRequestID kezScheduleRequest(kedDriver* driver)
{
    kesRequestID lowest = KES_REQUEST_ID_INVALID;
    uint64_t lowestAddress = 0;
    kesRequestID ahead = KES_REQUEST_ID_INVALID;
    uint64_t aheadAddress = 0;
    int32_t topPriority = 0;
    bool any = false;
    for (uint32_t id = qxSlotFirst(&kez_requestsPool); id != QX_SLOT_INVALID;
         id = qxSlotNext(&kez_requestsPool, id))
    {
        const kezRequest* request = kezGetRequest(id);
        if (request->state != KEZ_REQUEST_STATE_WAITING)
            continue;
        kedDriver* owner;
        uint64_t address = kezRequestDiscAddress(request, &owner);
        if (owner != driver)
            continue;
        if (lowest == KES_REQUEST_ID_INVALID || address < lowestAddress)
        {
            lowest = id;
            lowestAddress = address;
        }
        // Finds the nearest address at or past the head. With the head at 500 and requests at 100,
        // 600 and 900, the picks are 600, 900 and then, nothing being ahead, 100. On equal
        // addresses the first in pool order wins.
        if (address >= kez_headPosition && (ahead == KES_REQUEST_ID_INVALID || address < aheadAddress))
        {
            ahead = id;
            aheadAddress = address;
        }
        // The flag lets the first request set the maximum, so negative priorities count as well.
        if (!any || request->priority > topPriority)
            topPriority = request->priority;
        any = true;
    }
    kesRequestID pick = ahead != KES_REQUEST_ID_INVALID ? ahead : lowest;
    if (pick == KES_REQUEST_ID_INVALID)
    {
        kez_headPosition = 0;
        return KES_REQUEST_ID_INVALID;
    }
    kez_headPosition = ahead != KES_REQUEST_ID_INVALID ? aheadAddress : lowestAddress;
    // Priority does not choose the pick. When a waiting request outranks it, the head goes back to
    // 0, so the next sweep starts at the lowest address.
    if (topPriority > kezGetRequest(pick)->priority)
        kez_headPosition = 0;
    return pick;
}

static kedError kezExecuteRequest(kedDriver* driver, kesRequestID id)
{
    if (driver->work.ioState != KED_IO_STATE_IDLE)
        return KED_ERROR_INVALID_STATE;
    kezRequest* request = kezGetRequest(id);
    void* handle;
    kezFile* file = kezGetFile(request->fileID, &handle);
    kedIoCommand cmd;
    cmd.fileSize = file->size;
    // Goes on where the last transfer ended: offset 4096 with 65536 bytes done reads from 69632,
    // and the buffer pointer and the remaining size move by the same amount.
    cmd.fileOffset = request->fileOffset + request->bytesCompleted;
    cmd.fileHandle = handle;
    cmd.requestID = id;
    cmd.buffer = static_cast<uint8_t*>(request->buffer) + request->bytesCompleted;
    cmd.bufferSize = request->bufferSize - request->bytesCompleted;
    cmd.requestType = request->type;
    // Set before the lock is released, so that a cancel arriving during the driver call becomes
    // CANCELING and does not free the slot under the transfer.
    request->state = KEZ_REQUEST_STATE_WORKING;
    kezUnlock();
    kedError error = kedIoExecute(driver, &cmd);
    kezLock();
    // The state may have changed while the lock was open; a request cancelled meanwhile keeps its
    // CANCELING state. The request pointer is still good, because kesUpdate frees only WORKDONE
    // and CANCELED requests.
    if (error != KED_ERROR_NOERROR && request->state == KEZ_REQUEST_STATE_WORKING)
        request->state = KEZ_REQUEST_STATE_IO_ERROR;
    return error;
}

// True while some driver is still busy.
static bool kezUpdate()
{
    bool ready[kez_driversCount];
    kesRequestID picks[kez_driversCount];
    // Finished transfers are taken in first, so a driver that has just become free gets its next
    // request in the same call. In multi-thread mode the caller must hold the lock.
    for (uint32_t i = 0; i < kez_driversCount; ++i)
        ready[i] = kezUpdateDriver(kez_drivers[i]);
    for (uint32_t i = 0; i < kez_driversCount; ++i)
        picks[i] = ready[i] ? kezScheduleRequest(kez_drivers[i]) : KES_REQUEST_ID_INVALID;
    for (uint32_t i = 0; i < kez_driversCount; ++i)
    {
        if (picks[i] != KES_REQUEST_ID_INVALID)
            kezExecuteRequest(kez_drivers[i], picks[i]);
    }
    // Read after the new transfers have started, so those count as busy too.
    bool busy = false;
    for (kedDriver* driver : kez_drivers)
        busy |= driver->work.ioState != KED_IO_STATE_IDLE;
    return busy;
}

void kesUpdate()
{
    // A nested call from a callback would reset the record list that the outer call is still
    // walking.
    if (kez_updating || !kez_started)
        return;
    kez_updating = true;
    kez_callRequestsCount = 0;
    kezLock();
    for (uint32_t id = qxSlotFirst(&kez_requestsPool); id != QX_SLOT_INVALID;
         id = qxSlotNext(&kez_requestsPool, id))
    {
        kezRequest* request = kezGetRequest(id);
        switch (request->state)
        {
        case KEZ_REQUEST_STATE_WORKING:
            // Called once per request in transfer, with the lock held in multi-thread mode.
            if (kez_initParams.idleCallback)
                kez_initParams.idleCallback();
            break;
        case KEZ_REQUEST_STATE_WORKDONE:
        case KEZ_REQUEST_STATE_CANCELED:
            // Recorded even without a callback, because the record is also what frees the slot
            // further down.
            kez_callRequests[kez_callRequestsCount++] = {kezCallbackState(request->state), request->callback,
                                                         id, request->callbackData, true};
            break;
        case KEZ_REQUEST_STATE_IO_ERROR:
            // The change of state makes sure that an error is reported once. The slot stays taken
            // until kesCancelRequest is called on it, after which the callback runs a second time
            // with the cancelled state.
            request->state = KEZ_REQUEST_STATE_IO_ERROR_WAITING;
            if (request->callback)
                kez_callRequests[kez_callRequestsCount++] = {KES_REQUEST_STATE_ERROR, request->callback, id,
                                                             request->callbackData, false};
            break;
        default:
            break;
        }
    }
    if (kez_callRequestsCount)
    {
        // Callbacks run unlocked, so they can add and cancel requests or close files without
        // holding up the update thread.
        kezUnlock();
        for (uint32_t i = 0; i < kez_callRequestsCount; ++i)
        {
            const kezRequestCB& record = kez_callRequests[i];
            if (record.callback)
                record.callback(record.state, record.requestID, record.callbackData);
        }
        kezLock();
    }
    // Slots are freed after the last callback, so each id is still valid while its callback runs.
    // A callback that adds a request therefore cannot get one of these slots yet.
    for (uint32_t i = 0; i < kez_callRequestsCount; ++i)
    {
        if (kez_callRequests[i].shouldDie)
            qxSlotFree(&kez_requestsPool, kez_callRequests[i].requestID);
    }
    kez_callRequestsCount = 0;
    kezUnlock();
    // In single-thread mode this is where transfers finish and start, so kesUpdate has to be
    // called regularly. A read that ends here is reported by the next call.
    if (!kezMultiThread())
        kezUpdate();
    kez_updating = false;
}

const char* kesGetRequestDebug()
{
    static char text[2048];
    int pos = snprintf(text, sizeof(text), "AddRequests=%d\n", kez_numAddRequests);
    // Each report covers the calls since the previous one.
    kez_numAddRequests = 0;
    if (!kez_started)
        return text;
    for (uint32_t id = qxSlotFirst(&kez_requestsPool); id != QX_SLOT_INVALID;
         id = qxSlotNext(&kez_requestsPool, id))
    {
        const kezRequest* request = kezGetRequest(id);
        const kezFile* file = kezGetFile(request->fileID, nullptr);
        const char* name =
            unsigned(request->state) < KEZ_REQUEST_STATE_COUNT ? kezRequestStateNames[request->state] : "?";
        // Large enough for the longest line: a 9-character state, a priority of up to 11
        // characters, a path of 255 and the separators.
        char line[KEZ_PATH_SIZE + 64];
        int n = snprintf(line, sizeof(line), "%-9s %d %s\n", name, request->priority, file ? file->path : "");
        // A line that does not fit is left out, but the walk goes on, as a shorter one may still
        // fit.
        if (n < 0 || pos + n >= int(sizeof(text)))
            continue;
        // Copies the terminator too, so the text is complete after each line; the next line
        // overwrites it.
        std::memcpy(text + pos, line, size_t(n) + 1);
        pos += n;
    }
    return text;
}

// ---- test access -----------------------------------------------------------------------------------

#ifdef BRANDVELL_TEST_HOOKS
kezRequestState kezGetRequestStateForTest(kesRequestID id)
{
    const kezRequest* request = kezGetRequest(id);
    return request ? request->state : KEZ_REQUEST_STATE_INVALID;
}

uint32_t kezGetRequestBytesCompletedForTest(kesRequestID id)
{
    const kezRequest* request = kezGetRequest(id);
    return request ? request->bytesCompleted : 0;
}

int32_t kezGetRequestPriorityForTest(kesRequestID id)
{
    const kezRequest* request = kezGetRequest(id);
    // Returns -1 for an unknown id.
    return request ? request->priority : -1;
}

uint64_t kezGetHeadPositionForTest()
{
    return kez_headPosition;
}

void kezSetHeadPositionForTest(uint64_t position)
{
    kez_headPosition = position;
}

kesStreamID kezGetDefaultStreamForTest()
{
    return kez_defaultStreamID;
}

void kesResetForTest()
{
    kez_initParams = kez_defaultInitParams;
    // From here on the id lookups return null, so nothing reaches the pools until the next
    // kesStart.
    kez_started = false;
    kez_updating = false;
    kez_mem = nullptr;
    kez_memUsed = kez_memFree = 0;
    kez_requests = nullptr;
    kez_streams = nullptr;
    kez_files = nullptr;
    kez_callRequests = nullptr;
    kez_fileHandles = nullptr;
    kez_defaultStreamID = KES_STREAM_ID_INVALID;
    kez_numAddRequests = 0;
    kez_headPosition = 0;
    gKesAlignment = 0;
    readFileDone = false;
    // The driver holds state of its own, such as its bounce buffer address and current work, which
    // has to be cleared along with the pools.
    ked_gc_dvd_ResetForTest();
}
#endif
