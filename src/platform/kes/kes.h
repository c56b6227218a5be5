// The streaming file library: files opened by name, read requests queued with a priority and a
// completion callback, scheduled so the disc's read head sweeps, and reported from kesUpdate.
#pragma once

#include <cstdint>

typedef uint32_t kesFileID;
typedef uint32_t kesRequestID;
typedef uint32_t kesStreamID;

constexpr kesFileID KES_FILE_ID_INVALID = 0xFFFFFFFF;
constexpr kesRequestID KES_REQUEST_ID_INVALID = 0xFFFFFFFF;
constexpr kesStreamID KES_STREAM_ID_INVALID = 0xFFFFFFFF;
constexpr kesStreamID KES_STREAM_ID_DEFAULT = 0;

// A bit mask of media.
typedef uint32_t kesMediaID;
constexpr kesMediaID KES_MEDIA_ID_DISC = 1;
constexpr kesMediaID KES_MEDIA_ID_HOST = 2;
constexpr kesMediaID KES_MEDIA_ID_LINK = 4;
constexpr kesMediaID KES_MEDIA_ID_DEFAULT = 3;
constexpr kesMediaID KES_MEDIA_ID_ALL = 0x7FFFFFFF;
constexpr kesMediaID KES_MEDIA_ID_INVALID = 0xFFFFFFFF;

enum kesPriority
{
    KES_PRIORITY_INVALID = -1,
    KES_PRIORITY_LOWEST = 0,
    KES_PRIORITY_LOW = 1,
    KES_PRIORITY_NORMAL = 2,
    KES_PRIORITY_HIGH = 3,
    KES_PRIORITY_HIGHEST = 4,
};

enum kesRequestType
{
    KES_REQUEST_TYPE_INVALID = -1,
    KES_REQUEST_TYPE_READ = 0,
    KES_REQUEST_TYPE_WRITE = 1,
};

// What a callback is told.
enum kesRequestState
{
    KES_REQUEST_STATE_INVALID = -1,
    KES_REQUEST_STATE_COMPLETED = 0,
    KES_REQUEST_STATE_CANCELED = 1,
    KES_REQUEST_STATE_TIMEOUT = 2,
    KES_REQUEST_STATE_ERROR = 3,
    KES_REQUEST_STATE_ACTIVE = 4,
};

// How drivers meet their alignment rules: NOBUFFER refuses misaligned transfers, UNALIGNED bounces only
// misaligned ones through the driver's buffer, ALL bounces every transfer, VM bounces misaligned ones
// (and, on the console, those into virtual memory).
enum kesBufferMode
{
    KES_BUFFER_MODE_KEEP = -1, // kesInitParams: leave each driver's own mode
    KES_BUFFER_MODE_DEFAULT = 0,
    KES_BUFFER_MODE_NOBUFFER = 1,
    KES_BUFFER_MODE_UNALIGNED = 2,
    KES_BUFFER_MODE_ALL = 3,
    KES_BUFFER_MODE_VM = 4,
};

enum kesThreadMode
{
    KES_THREAD_MODE_SINGLE = 0,
    KES_THREAD_MODE_MULTI = 1,
};

typedef void (*kesRequestCallback)(kesRequestState state, kesRequestID id, void* userData);

struct kesInitParams
{
    uint32_t maxFiles;
    uint32_t maxStreams;
    uint32_t maxRequests;
    kesBufferMode bufferMode;
    kesThreadMode threadMode;
    void (*idleCallback)();
};

struct kesStreamParams
{
    kesPriority priority;
};

struct kesRequestParams
{
    kesFileID fileID;
    kesStreamID streamID;
    kesRequestCallback callback;
    kesRequestType type;
    kesPriority priority;
    uint32_t fileOffset;
    void* buffer;
    uint32_t dataSize;
    uint32_t timeout; // milliseconds, 0 for none; not applied
    void* userData;
};

struct kesMediaAlignments
{
    uint32_t mediaAlignment;        // file offsets
    uint32_t memoryAlignment;       // buffer addresses
    uint32_t transferSizeAlignment; // transfer sizes
};

// Returns the size of the work memory that kesStart needs.
uint32_t kesInit(const kesInitParams* params);
void kesStart(void* mem);
void kesShutdown();
kesMediaAlignments* kesGetMediaAlignments(kesMediaID media, kesMediaAlignments* out);

kesStreamID kesCreateStream(const kesStreamParams* params);
void kesSetStreamPriority(kesStreamID stream, kesPriority priority);

kesFileID kesOpenFileEx(kesMediaID media, const char* name, unsigned* size);
void kesCloseFile(kesFileID file);
void kesCancelFileRequests(kesFileID file);
const char* kesGetFileName(kesFileID file);

kesRequestID kesAddRequest(const kesRequestParams* params);
kesRequestID kesReadFileAsyncWithCallBack(kesFileID file, unsigned offset, void* buffer, unsigned size,
                                          kesRequestCallback callback, void* userData);
kesRequestID kesReadFileAsyncWithPriorityWithCallBack(kesFileID file, unsigned offset, void* buffer,
                                                      unsigned size, kesPriority priority,
                                                      kesRequestCallback callback, void* userData);
void kesCancelRequest(kesRequestID request);
void kesUpdate();
const char* kesGetRequestDebug();
const char* kesGetDriverRequestDebug();

// The game's use of the library.
extern kesMediaID gKesMediaId;
extern uint32_t gKesAlignment;
extern bool readFileDone;

void Kes_Startup(const char* unused);
void Kes_Shutdown();
// Reads a whole file; the buffer comes from allocator(size rounded up to 32).
void* Kes_ReadFile(const char* path, void* (*allocator)(int size));
