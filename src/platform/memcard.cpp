// Flash-memory file operations of the save code: synchronous files for the saved-game writer and
// reader, loads and background stores of the memory files' save buffers, and the error record.
//
// A write never goes to the file it replaces: the bytes go to a temporary file that is moved over the
// old one only once complete, so every failure, at any step, leaves the previous good file in place.
#include "platform/memcard.h"

#include "core/q_shared.h"
#include "platform/wii_nand_errors.h"

#include <cstring>

WiiMemoryCardGlob memoryCardGlob;

constexpr uint8_t MEMCARD_PERM = NAND_PERM_OWNER_READ | NAND_PERM_OWNER_WRITE;
constexpr fileHandle_t MEMCARD_HANDLE = FS_HANDLE_NAND; // the one open file, slot 0
constexpr char MEMCARD_CONTEXT_TEMP[] = "ctxsave.tmp";
// A store's temporary copy lies beside the file it replaces, so it takes room where that file does.
static const char* const s_storeTemps[MEMCARD_STORE_SLOTS] = {"store0.tmp", "store1.tmp"};

alignas(32) static uint8_t tempBuffer[MEMCARD_TEMP_BUFFER_SIZE];

static uint32_t MemCard_Round32(uint32_t size)
{
    return (size + 31) & ~31u;
}

void SetMemcardError(MemcardError* error, const char* string, int code)
{
    if (!error)
        return;
    if (WiiHandleNANDError(code))
        return;
    error->isError = true;
    error->errorCode = code;
    error->errorString = string;
}

// A count other than the one asked for, without a flash error: the flash handler would take a count of
// 0 for success, so the record is set directly.
static void MemCard_SetCountError(MemcardError* error, const char* string, int32_t count)
{
    if (count < 0)
    {
        SetMemcardError(error, string, count);
        return;
    }
    if (!error)
        return;
    error->isError = true;
    error->errorCode = count;
    error->errorString = string;
}

void ClearMemcardError(MemcardError* error)
{
    if (error)
        *error = MemcardError{};
}

MemcardError* Memcard_GetOpenError()
{
    return &memoryCardGlob.error;
}

MemcardError* Memcard_GetWriteError()
{
    return &memoryCardGlob.error;
}

void MemCard_SetUseDevDrive(bool use)
{
    memoryCardGlob.useDevDrive = use;
}

bool MemCard_IsUsingDevDrive()
{
    return memoryCardGlob.useDevDrive;
}

// ---- synchronous files -----------------------------------------------------------------------------

static void MemCard_SetAccessError(int code)
{
    SetMemcardError(&memoryCardGlob.error, GAME_SAVE_UNABLE_TO_ACCESS_DEVICE, code);
}

static SaveDataFileInfo* MemCard_OpenFile(fileHandle_t handle)
{
    if (handle != MEMCARD_HANDLE || !memoryCardGlob.fileInfo.isOpen)
        return nullptr;
    return &memoryCardGlob.fileInfo;
}

fileHandle_t OpenContextFile(const char* path, const char* unused, MemcardOperation operation, int unused2)
{
    SaveDataFileInfo* info = &memoryCardGlob.fileInfo;
    if (info->isOpen)
    {
        MemCard_SetAccessError(NAND_RESULT_MAXFD);
        return 0;
    }
    I_strncpyz(info->fileName, path, sizeof(info->fileName));
    info->writing = operation == MEMCARD_WRITE;
    info->writeFailed = false;
    const char* openPath = info->fileName;
    if (info->writing)
    {
        openPath = MEMCARD_CONTEXT_TEMP;
        int32_t result = NANDDelete(openPath);
        if (result != NAND_RESULT_OK && result != NAND_RESULT_NOEXISTS)
        {
            MemCard_SetAccessError(result);
            return 0;
        }
        result = NANDCreate(openPath, MEMCARD_PERM, 0);
        if (result != NAND_RESULT_OK && result != NAND_RESULT_EXISTS)
        {
            MemCard_SetAccessError(result);
            return 0;
        }
    }
    int32_t result =
        NANDOpen(openPath, &info->fileInfo, info->writing ? NAND_ACCESS_WRITE : NAND_ACCESS_READ);
    if (result != NAND_RESULT_OK)
    {
        if (info->writing)
            NANDDelete(openPath);
        MemCard_SetAccessError(result);
        return 0;
    }
    info->isOpen = true;
    ClearMemcardError(&memoryCardGlob.error);
    return MEMCARD_HANDLE;
}

int GetContextFileSize(fileHandle_t handle)
{
    SaveDataFileInfo* info = MemCard_OpenFile(handle);
    uint32_t length = 0;
    int32_t result = info ? NANDGetLength(&info->fileInfo, &length) : NAND_RESULT_INVALID;
    if (result != NAND_RESULT_OK)
    {
        MemCard_SetAccessError(result);
        return 0;
    }
    return int(length);
}

int ReadFromMemoryCard(fileHandle_t handle, void* buffer, int maxsize, MemcardError* error)
{
    SaveDataFileInfo* info = MemCard_OpenFile(handle);
    int32_t count = info && maxsize >= 0
                        ? NANDRead(&info->fileInfo, buffer, MemCard_Round32(uint32_t(maxsize)))
                        : NAND_RESULT_INVALID;
    if (count != maxsize)
        MemCard_SetCountError(error, GAME_SAVE_UNABLE_TO_ACCESS_DEVICE, count);
    else
        ClearMemcardError(error);
    return count;
}

int Memcard_Write(fileHandle_t handle, const void* data, int size)
{
    SaveDataFileInfo* info = MemCard_OpenFile(handle);
    int32_t count = info && size >= 0 ? NANDWrite(&info->fileInfo, data, MemCard_Round32(uint32_t(size)))
                                      : NAND_RESULT_INVALID;
    if (count != size)
    {
        if (info)
            info->writeFailed = true;
        MemCard_SetCountError(&memoryCardGlob.error, GAME_SAVE_UNABLE_TO_ACCESS_DEVICE, count);
    }
    else
        ClearMemcardError(&memoryCardGlob.error);
    return count;
}

int WriteToMemoryCardFile(fileHandle_t handle, const void* data, unsigned size)
{
    return Memcard_Write(handle, data, int(size));
}

// Writes count bytes of tempBuffer (a whole number of 32-byte units); false after a failed write.
static bool MemCard_WriteTemp(SaveDataFileInfo* info, uint32_t count)
{
    int32_t written = NANDWrite(&info->fileInfo, tempBuffer, count);
    if (written == int32_t(count))
        return true;
    info->writeFailed = true;
    MemCard_SetCountError(&memoryCardGlob.error, GAME_SAVE_UNABLE_TO_ACCESS_DEVICE, written);
    return false;
}

int CopyFileToMemoryCardFile(int startLen, fileHandle_t& fileHandle, const char* src, bool pad)
{
    SaveDataFileInfo* info = MemCard_OpenFile(fileHandle);
    if (!info)
    {
        MemCard_SetAccessError(NAND_RESULT_INVALID);
        return 0;
    }
    // Until the copy is whole, the file being written is incomplete and must not replace the old one.
    bool failedBefore = info->writeFailed;
    info->writeFailed = true;
    NANDFileInfo source;
    int32_t result = NANDOpen(src, &source, NAND_ACCESS_READ);
    if (result != NAND_RESULT_OK)
    {
        MemCard_SetAccessError(result);
        return 0;
    }
    uint32_t length = 0;
    result = NANDGetLength(&source, &length);
    if (result != NAND_RESULT_OK)
    {
        NANDClose(&source);
        MemCard_SetAccessError(result);
        return 0;
    }
    uint32_t written = 0;
    for (uint32_t done = 0; done < length;)
    {
        uint32_t chunk = length - done < uint32_t(MEMCARD_TEMP_BUFFER_SIZE)
                             ? length - done
                             : uint32_t(MEMCARD_TEMP_BUFFER_SIZE);
        uint32_t rounded = MemCard_Round32(chunk);
        std::memset(tempBuffer + chunk, 0, rounded - chunk);
        int32_t count = NANDRead(&source, tempBuffer, rounded);
        if (count != int32_t(chunk))
        {
            NANDClose(&source);
            MemCard_SetCountError(&memoryCardGlob.error, GAME_SAVE_UNABLE_TO_ACCESS_DEVICE, count);
            return 0;
        }
        if (!MemCard_WriteTemp(info, rounded))
        {
            NANDClose(&source);
            return 0;
        }
        done += chunk;
        written += rounded;
    }
    NANDClose(&source);
    int total = startLen + int(length);
    if (pad)
    {
        std::memset(tempBuffer, 0, sizeof(tempBuffer));
        uint32_t reached = uint32_t(startLen) + written;
        while (reached < uint32_t(MEMCARD_SAVE_FILE_SIZE))
        {
            uint32_t chunk = uint32_t(MEMCARD_SAVE_FILE_SIZE) - reached;
            if (chunk > uint32_t(MEMCARD_TEMP_BUFFER_SIZE))
                chunk = MEMCARD_TEMP_BUFFER_SIZE;
            if (!MemCard_WriteTemp(info, MemCard_Round32(chunk)))
                return 0;
            reached += chunk;
        }
        total = MEMCARD_SAVE_FILE_SIZE;
    }
    info->writeFailed = failedBefore;
    ClearMemcardError(&memoryCardGlob.error);
    return total;
}

void CloseContextFile(fileHandle_t handle)
{
    SaveDataFileInfo* info = MemCard_OpenFile(handle);
    if (!info)
        return;
    info->isOpen = false;
    int32_t result = NANDClose(&info->fileInfo);
    if (result == NAND_RESULT_OK && info->writing && !info->writeFailed)
        result = NANDMove(MEMCARD_CONTEXT_TEMP, info->fileName);
    // A write that did not replace the old file leaves no copy behind to take the save area's room.
    if (info->writing && (result != NAND_RESULT_OK || info->writeFailed))
        NANDDelete(MEMCARD_CONTEXT_TEMP);
    if (result != NAND_RESULT_OK)
        MemCard_SetAccessError(result);
}

int MemCard_Load(const char* path, void* data, unsigned long size)
{
    NANDFileInfo file;
    int32_t result = NANDOpen(path, &file, NAND_ACCESS_READ);
    if (result != NAND_RESULT_OK)
    {
        MemCard_SetAccessError(result);
        return result;
    }
    uint32_t length = 0;
    result = NANDGetLength(&file, &length);
    if (result == NAND_RESULT_OK)
    {
        uint32_t count = size < length ? uint32_t(size) : length;
        uint32_t rounded = MemCard_Round32(count);
        int32_t read;
        if (rounded <= size)
            read = NANDRead(&file, data, rounded);
        else
        {
            // The caller's buffer ends inside the last 32-byte unit: that unit goes through a bounce.
            uint32_t whole = count & ~31u;
            read = whole ? NANDRead(&file, data, whole) : 0;
            if (read == int32_t(whole))
            {
                alignas(32) uint8_t last[32];
                int32_t tail = NANDRead(&file, last, 32);
                if (tail >= 0)
                {
                    std::memcpy(static_cast<uint8_t*>(data) + whole, last, count - whole);
                    read = int32_t(whole) + tail;
                }
                else
                    read = tail;
            }
        }
        if (read != int32_t(count))
            result = read < 0 ? read : NAND_RESULT_UNKNOWN;
    }
    int32_t closed = NANDClose(&file);
    if (result == NAND_RESULT_OK)
        result = closed;
    if (result != NAND_RESULT_OK)
        MemCard_SetAccessError(result);
    return result;
}

// ---- background stores -----------------------------------------------------------------------------

enum StoreOp
{
    STORE_CREATE_DIR,
    STORE_DELETE_TEMP,
    STORE_CREATE_TEMP,
    STORE_OPEN_TEMP,
    STORE_WRITE,
    STORE_CLOSE,
    STORE_MOVE,
    STORE_END,
    STORE_DELETE_FAILED_TEMP, // after a failure: the temporary copy goes before the slot is freed
};

struct AsyncState
{
    NANDCommandBlock block;
    char asyncPathname[MEMCARD_PATH_SIZE]; // non-empty while the slot is busy
    char* dirEnd;                          // the path's last '/', cut while its directory is made
    char asyncTemp[MEMCARD_PATH_SIZE];     // the temporary copy, in the path's directory
    NANDFileInfo fileInfo;
    const void* asyncBuffer;
    uint32_t asyncCount; // the size rounded up to 32
    MemCardStoreCallback asyncCallback;
    void* asyncUserData;
    bool asyncOpened;
    int32_t asyncResult;
    const char* asyncLastFunc;
    StoreOp op;
};

static AsyncState s_storeSlots[MEMCARD_STORE_SLOTS];
static int s_nextStoreSlot;

void MemCard_ClearState()
{
    memoryCardGlob = WiiMemoryCardGlob{};
    for (AsyncState& slot : s_storeSlots)
        slot = AsyncState{};
    s_nextStoreSlot = 0;
}

bool MemCard_IsBusy()
{
    for (const AsyncState& slot : s_storeSlots)
    {
        if (slot.asyncPathname[0])
            return true;
    }
    return false;
}

static void NANDStoreHandler(int32_t result, NANDCommandBlock* block);

// Starts the flash call of the slot's step; its result comes to the store handler.
static int32_t MemCard_StartStoreStep(AsyncState* s)
{
    const char* temp = s->asyncTemp;
    switch (s->op)
    {
    case STORE_CREATE_DIR:
        s->asyncLastFunc = "NANDCreateDirAsync";
        return NANDCreateDirAsync(s->asyncPathname, MEMCARD_PERM, 0, NANDStoreHandler, &s->block);
    case STORE_DELETE_TEMP:
        s->asyncLastFunc = "NANDDeleteAsync";
        return NANDDeleteAsync(temp, NANDStoreHandler, &s->block);
    case STORE_CREATE_TEMP:
        s->asyncLastFunc = "NANDCreateAsync";
        return NANDCreateAsync(temp, MEMCARD_PERM, 0, NANDStoreHandler, &s->block);
    case STORE_OPEN_TEMP:
        s->asyncLastFunc = "NANDOpenAsync";
        return NANDOpenAsync(temp, &s->fileInfo, NAND_ACCESS_WRITE, NANDStoreHandler, &s->block);
    case STORE_WRITE:
        s->asyncOpened = true;
        s->asyncLastFunc = "NANDWriteAsync";
        return NANDWriteAsync(&s->fileInfo, s->asyncBuffer, s->asyncCount, NANDStoreHandler, &s->block);
    case STORE_CLOSE:
        s->asyncLastFunc = "NANDCloseAsync";
        return NANDCloseAsync(&s->fileInfo, NANDStoreHandler, &s->block);
    case STORE_MOVE:
        s->asyncOpened = false;
        s->asyncLastFunc = "NANDMoveAsync";
        return NANDMoveAsync(temp, s->asyncPathname, NANDStoreHandler, &s->block);
    case STORE_END:
    case STORE_DELETE_FAILED_TEMP:
        break;
    }
    return NAND_RESULT_OK;
}

static bool MemCard_StoreResultAccepted(const AsyncState* s, int32_t result)
{
    switch (s->op)
    {
    case STORE_CREATE_DIR:
    case STORE_CREATE_TEMP:
        return result == NAND_RESULT_OK || result == NAND_RESULT_EXISTS;
    case STORE_DELETE_TEMP:
        return result == NAND_RESULT_OK || result == NAND_RESULT_NOEXISTS;
    case STORE_WRITE:
        return result == int32_t(s->asyncCount);
    default:
        return result == NAND_RESULT_OK;
    }
}

// Frees the slot before the callback, which may start the next store in it.
static void MemCard_EndStore(AsyncState* s, int32_t result)
{
    s->asyncResult = result;
    s->asyncPathname[0] = 0;
    MemCardStoreCallback callback = s->asyncCallback;
    void* userData = s->asyncUserData;
    if (callback)
        callback(result, userData);
}

static void NANDStoreCleanupHandler(int32_t result, NANDCommandBlock* block)
{
    AsyncState* s = static_cast<AsyncState*>(block->userData);
    MemCard_EndStore(s, s->asyncResult);
}

static void MemCard_FailStore(AsyncState* s, int32_t result)
{
    if (s->asyncOpened)
    {
        NANDClose(&s->fileInfo);
        s->asyncOpened = false;
    }
    MemCard_SetCountError(&memoryCardGlob.error, s->asyncLastFunc, result);
    // A short write counts as a failure for the caller too, who must not take a count for success.
    s->asyncResult = result < 0 ? result : NAND_RESULT_UNKNOWN;
    if (s->op > STORE_DELETE_TEMP && s->op < STORE_END)
    {
        s->op = STORE_DELETE_FAILED_TEMP;
        if (NANDDeleteAsync(s->asyncTemp, NANDStoreCleanupHandler, &s->block) == NAND_RESULT_OK)
            return;
    }
    MemCard_EndStore(s, s->asyncResult);
}

static void NANDStoreHandler(int32_t result, NANDCommandBlock* block)
{
    AsyncState* s = static_cast<AsyncState*>(block->userData);
    for (;;)
    {
        if (!MemCard_StoreResultAccepted(s, result))
        {
            MemCard_FailStore(s, result);
            return;
        }
        if (s->op == STORE_CREATE_DIR)
            *s->dirEnd = '/';
        s->op = StoreOp(s->op + 1);
        if (s->op == STORE_END)
        {
            MemCard_EndStore(s, NAND_RESULT_OK);
            return;
        }
        result = MemCard_StartStoreStep(s);
        // A start that already answers "exists" or "missing" goes on at once; any other answer is the
        // step's own result, and a started call continues in its callback.
        if (result == NAND_RESULT_OK)
            return;
    }
}

int MemCard_StoreAsync(const char* path, void* data, unsigned long size, MemCardStoreCallback callback,
                       void* userData)
{
    if (!path || !path[0])
        return NAND_RESULT_INVALID;
    AsyncState* s = &s_storeSlots[s_nextStoreSlot];
    if (s->asyncPathname[0])
        return NAND_RESULT_BUSY;
    s->block = NANDCommandBlock{};
    s->block.userData = s;
    s->asyncBuffer = data;
    s->asyncCount = MemCard_Round32(uint32_t(size));
    s->asyncCallback = callback;
    s->asyncUserData = userData;
    s->asyncOpened = false;
    s->asyncResult = 0;
    I_strncpyz(s->asyncPathname, path, sizeof(s->asyncPathname));
    s->dirEnd = strrchr(s->asyncPathname, '/');
    const char* tempName = s_storeTemps[s - s_storeSlots];
    int dirLength = s->dirEnd ? int(s->dirEnd - s->asyncPathname) + 1 : 0;
    if (dirLength + int(strlen(tempName)) >= MEMCARD_PATH_SIZE)
    {
        s->asyncPathname[0] = 0;
        return NAND_RESULT_INVALID;
    }
    std::memcpy(s->asyncTemp, s->asyncPathname, size_t(dirLength));
    I_strncpyz(s->asyncTemp + dirLength, tempName, MEMCARD_PATH_SIZE - dirLength);
    s_nextStoreSlot ^= 1;
    ClearMemcardError(&memoryCardGlob.error);
    s->op = s->dirEnd ? STORE_CREATE_DIR : STORE_DELETE_TEMP;
    if (s->dirEnd)
        *s->dirEnd = 0;
    int32_t result = MemCard_StartStoreStep(s);
    if (result != NAND_RESULT_OK)
        NANDStoreHandler(result, &s->block);
    return 0;
}
