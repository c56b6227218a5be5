// The disc driver of the streaming file library, over the disc library, with a short history of
// completed transfers for the debug display.
#include "core/q_shared.h"
#include "platform/kes/ked.h"
#include "platform/kes/qx.h"

#include <cstdio>
#include <cstring>

// Connects the streaming library to the GameCube disc library through tables of function pointers
// that kes.cpp calls. A file is bound to a disc path, opened by entry number and read
// asynchronously. ked_gc_dvd_IoExecute leaves the start time and disc address in the file record,
// and ked_gc_dvd_IoCompletionRoutine picks them up there, logs the transfer in a ring of five and
// passes the result to kedIoComplete. The driver pointer is one shared static, so the code relies
// on one transfer being in flight at a time.
struct ked_gc_dvd_Completed
{
    uint32_t bytes;
    float milliseconds;
    float rate; // bytes per millisecond
    char filename[KED_GC_DVD_FILENAME_SIZE];
    uint64_t address;
    bool listed;
};

constexpr int KED_GC_DVD_HISTORY = 5;

static ked_gc_dvd_Completed completedReqs[KED_GC_DVD_HISTORY];
// Counts completions without wrapping; the ring slot is this value modulo KED_GC_DVD_HISTORY, so
// completion 7 lands in slot 2.
static int currReq;
static kedDriver* ked_gc_dvd_currentDriver; // the driver of the transfer in flight, for the completion

kedInit ked_gc_dvd_init = {KES_BUFFER_MODE_UNALIGNED, ked_gc_dvd_Init, nullptr};
kedMedia ked_gc_dvd_media = {KES_MEDIA_ID_DISC, ked_gc_dvd_MediaBind, nullptr, nullptr, nullptr};
kedFile ked_gc_dvd_file = {sizeof(ked_gc_dvd_File), alignof(ked_gc_dvd_File), ked_gc_dvd_FileOpen,
                           ked_gc_dvd_FileClose,    ked_gc_dvd_FileStatus,    ked_gc_dvd_FileHandle};
kedIo ked_gc_dvd_io = {ked_gc_dvd_IoExecute, ked_gc_dvd_IoCancel, nullptr};
// The disc library wants buffers on 32-byte addresses, lengths in multiples of 32 and offsets in
// multiples of 4. The null address is filled in when kes.cpp carves up its work memory.
kedBuffer ked_gc_dvd_buffer = {32, 32, 4, KED_GC_DVD_TRANSFER_SIZE, nullptr};
kedDriver ked_gc_dvd_driver = {"GameCube(DVD)", &ked_gc_dvd_init,   &ked_gc_dvd_media, &ked_gc_dvd_file,
                               &ked_gc_dvd_io,  &ked_gc_dvd_buffer, kedWork{}};

kedError ked_gc_dvd_Init(kedDriver* driver)
{
    DVDInit();
    return KED_ERROR_NOERROR;
}

kedError ked_gc_dvd_MediaBind(uint32_t mediaBit, const char* name, char* out, int outSize)
{
    if (mediaBit != KES_MEDIA_ID_DISC)
        return KED_ERROR_INVALID_MEDIA;
    // Two bytes is the least that holds the leading slash and the terminator.
    if (outSize < 2)
        return KED_ERROR_INVALID_ARGUMENTS;
    out[0] = '/';
    I_strncpyz(out + 1, name, outSize - 1);
    qxPathFix(out, out, outSize);
    return KED_ERROR_NOERROR;
}

kedError ked_gc_dvd_FileOpen(void* handle, const char* path, unsigned flags, unsigned sizeHint)
{
    ked_gc_dvd_File* file = static_cast<ked_gc_dvd_File*>(handle);
    if (flags != KED_FILE_FLAGS_READ)
        return KED_ERROR_INVALID_FLAGS;
    // A negative entry number means that the path is not on the disc.
    int32_t entry = DVDConvertPathToEntrynum(path);
    if (entry < 0)
        return KED_ERROR_FAILURE;
    if (!DVDFastOpen(entry, &file->fileInfo))
        return KED_ERROR_FAILURE;
    I_strncpyz(file->filename, path, KED_GC_DVD_FILENAME_SIZE);
    return KED_ERROR_NOERROR;
}

kedError ked_gc_dvd_FileStatus(void* handle, kedFileInfo* info)
{
    info->location = 0;
    info->size = static_cast<ked_gc_dvd_File*>(handle)->fileInfo.length;
    return KED_ERROR_NOERROR;
}

kedError ked_gc_dvd_FileClose(void* handle)
{
    return DVDClose(&static_cast<ked_gc_dvd_File*>(handle)->fileInfo) ? KED_ERROR_NOERROR : KED_ERROR_FAILURE;
}

kedError ked_gc_dvd_FileHandle(void* handle, void** out, uint32_t* outSize)
{
    *out = handle;
    *outSize = sizeof(DVDFileInfo);
    return KED_ERROR_NOERROR;
}

kedError ked_gc_dvd_IoExecute(kedDriver* driver, void* handle, kesRequestType type, uint32_t offset,
                              void* buffer, uint32_t size)
{
    if (type != KES_REQUEST_TYPE_READ)
        return KED_ERROR_FAILURE;
    ked_gc_dvd_File* file = static_cast<ked_gc_dvd_File*>(handle);
    // Everything the completion routine reads is stored before the read starts, because the
    // routine can run before DVDReadAsyncPrio returns.
    ked_gc_dvd_currentDriver = driver;
    file->readStartTime = OSGetTime();
    // Widened before the multiplication so that the high bits survive. A startAddr of 0x1000 with
    // offset 0x200 gives 0x4200.
    file->offset = uint64_t(file->fileInfo.startAddr) * 4 + offset;
    file->fileInfo.cb.userData = handle;
    if (!DVDReadAsyncPrio(&file->fileInfo, buffer, int32_t(size), int32_t(offset),
                          ked_gc_dvd_IoCompletionRoutine, DVD_PRIO_NORMAL))
        return KED_ERROR_FAILURE;
    return KED_ERROR_NOERROR;
}

kedError ked_gc_dvd_IoCancel(void* handle)
{
    // Does not wait: the end of the cancelled read still arrives through the completion routine.
    return DVDCancelAsync(&static_cast<ked_gc_dvd_File*>(handle)->fileInfo.cb, nullptr) ? KED_ERROR_NOERROR
                                                                                        : KED_ERROR_FAILURE;
}

void ked_gc_dvd_IoCompletionRoutine(int32_t result, DVDFileInfo* fileInfo)
{
    unsigned bytes = 0;
    int error = 0;
    // Tested before the general error check because the cancel code is itself negative; a
    // cancelled read is passed on as zero bytes without an error.
    if (result == DVD_RESULT_CANCELED)
        bytes = 0;
    else if (result < 0)
        error = 1;
    else
        bytes = unsigned(result);

    // The cast back from DVDFileInfo holds only while fileInfo is the first member of
    // ked_gc_dvd_File.
    const ked_gc_dvd_File* file = reinterpret_cast<const ked_gc_dvd_File*>(fileInfo);
    ked_gc_dvd_Completed* entry = &completedReqs[currReq % KED_GC_DVD_HISTORY];
    entry->bytes = bytes;
    entry->milliseconds = float(OSGetTime() - file->readStartTime) / float(OS_TICKS_PER_MSEC);
    // A transfer too short for the clock to measure gets rate 0 instead of a division by zero.
    entry->rate = entry->milliseconds > 0.0f ? float(bytes) / entry->milliseconds : 0.0f;
    entry->address = file->offset;
    entry->listed = false;
    I_strncpyz(entry->filename, file->filename, KED_GC_DVD_FILENAME_SIZE);
    ++currReq;

    if (ked_gc_dvd_currentDriver)
        kedIoComplete(ked_gc_dvd_currentDriver, bytes, error);
}

DVDFileInfo* kedGetDVDFileInfo(void* handle)
{
    return &static_cast<ked_gc_dvd_File*>(handle)->fileInfo;
}

const char* kesGetDriverRequestDebug()
{
    static char text[2048];
    int pos = 0;
    text[0] = 0;
    for (int i = 1; i <= KED_GC_DVD_HISTORY; ++i)
    {
        ked_gc_dvd_Completed* entry = &completedReqs[(currReq + i) % KED_GC_DVD_HISTORY];
        int n = snprintf(text + pos, sizeof(text) - size_t(pos), " %6d %7.2f %7.2fk %10u %s\n",
                         int(entry->bytes), double(entry->milliseconds), double(entry->rate),
                         unsigned(entry->address), entry->filename);
        // snprintf returns the length it wanted, so a cut line shows up here; ending the text at
        // pos drops it and keeps the whole lines before it.
        if (n < 0 || pos + n >= int(sizeof(text)))
        {
            text[pos] = 0;
            break;
        }
        pos += n;
        entry->listed = true;
    }
    return text;
}

#ifdef BRANDVELL_TEST_HOOKS
void ked_gc_dvd_ResetForTest()
{
    std::memset(completedReqs, 0, sizeof(completedReqs));
    currReq = 0;
    ked_gc_dvd_currentDriver = nullptr;
    ked_gc_dvd_driver.work = kedWork{};
    ked_gc_dvd_init.bufferMode = KES_BUFFER_MODE_UNALIGNED;
    // With an old address left here, the next kesInit would reserve no bounce buffer and the
    // driver would keep pointing into the previous work memory.
    ked_gc_dvd_buffer.addr = nullptr;
}
#endif
