// The movie library stand-in. One movie is open at a time, as the module uses it. A disc movie's bytes
// stream through a ring of the read size: the movie's thread issues one disc read at a time, in file
// order, and the disc's completion interrupt publishes what arrived; a frame is decoded only once all its
// bytes are in the ring.
#include "host/movie/bink.h"

#include "host/dvd/dvd.h"
#include "host/movie/movie_control.h"
#include "host/movie/movie_format.h"
#include "host/os/os.h"

#include <zlib.h>

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace
{
// The largest disc read the background reader issues at once.
constexpr uint32_t READ_CHUNK = 0x10000;
// Frame buffers are padded to whole 16-sample blocks, as the pipe's tiles need.
constexpr uint32_t BUFFER_ALIGN = 16;
// A picture larger than this in either direction is refused.
constexpr uint32_t MAX_DIMENSION = 4096;

// Movie files store big-endian numbers. Reading byte by byte works at any address and on any host:
// 00 00 01 02 is 258.
uint32_t ReadBE32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

struct FrameEntry
{
    uint32_t offset;
    uint32_t size;
};

} // namespace

struct BinkMovie
{
    BINK pub;
    DVDFileInfo file; // a disc movie's file; its block identifies the movie in the read completion
    bool fromFile;
    const uint8_t* memory; // a memory movie's bytes
    uint32_t fileSize;
    bool alpha;
    uint32_t frameRate, frameRateDiv;
    FrameEntry* frames;

    // The byte at file offset o sits at ring[o % ringSize]. Null for a memory movie.
    uint8_t* ring;
    uint32_t ringSize;
    // File offsets: bytes before consumed are no longer needed; bytes before readEnd are in the ring.
    uint32_t consumed;
    // Advanced by ReadDone with release order and read with acquire, so a reader that sees the new
    // end also sees the bytes up to it. The movie's thread sets it only while no read is in
    // flight.
    std::atomic<uint32_t> readEnd;
    std::atomic<bool> readInFlight;
    std::atomic<bool> readFailed;
    // Set before a read starts and left alone until it ends, since ReadDone compares its result
    // with it.
    uint32_t inFlightLength;
    bool background;
    bool restartReading; // the movie went back to its first frame: read from there once idle

    z_stream zs;
    bool zsReady;
    BINKFRAMEBUFFERS* buffers; // the caller's, registered

    uint32_t nextSet;

    OSTime startTime; // when frame 0 of the play count was due
    OSTime pausedAt;
    bool paused;
    uint64_t playCount; // frames gone on from since the open, wraps included
    bool soundOn;
};

namespace
{
struct LibraryState
{
    std::mutex lock; // the call log and the scripted faults, which tests set from their own thread
    BinkMemAlloc alloc = nullptr;
    BinkMemFree free = nullptr;
    uint32_t ioSize = 0x60000;
    char error[128] = "";
    std::atomic<bool> recording{false};
    std::vector<std::string> log;
    int64_t scriptedUsed = -1;
    int failOpens = 0;
    char failOpenError[128] = "";
    std::vector<uint32_t> skipFrames;
    uint32_t readErrorFrame = 0;
    BinkMovie* open = nullptr;
};

LibraryState& State()
{
    static LibraryState state;
    return state;
}

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Log(const char* format, ...)
{
    // Tested without the lock, hence the atomic flag. The lock is taken further down and is not
    // recursive, so Log must not be called while holding it.
    if (!State().recording)
        return;
    char line[320];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    std::lock_guard<std::mutex> guard(State().lock);
    State().log.emplace_back(line);
}

void SetError(const char* text)
{
    snprintf(State().error, sizeof(State().error), "%s", text);
}

bool AllocFailed(const void* block)
{
    return !block || block == reinterpret_cast<const void*>(~uintptr_t(0));
}

void* Alloc(uint32_t size)
{
    // Without an allocator every request fails, so BinkSetMemory has to come before BinkOpen.
    if (!State().alloc)
        return nullptr;
    void* block = State().alloc(size);
    return AllocFailed(block) ? nullptr : block;
}

voidpf ZAlloc(voidpf, uInt items, uInt size)
{
    // Multiplied in 64 bits because the product of two 32-bit numbers could wrap and pass for a
    // small request.
    uint64_t bytes = uint64_t(items) * size;
    if (bytes > UINT32_MAX)
        return Z_NULL;
    void* block = Alloc(uint32_t(bytes));
    return block ? block : Z_NULL;
}

void ZFree(voidpf, voidpf block)
{
    if (State().free)
        State().free(block);
}

// The offset just past a frame. Frame numbers start at 1, so frame 1 is frames[0].
uint32_t FrameEnd(const BinkMovie* movie, uint32_t frameNum)
{
    const FrameEntry& entry = movie->frames[frameNum - 1];
    return entry.offset + entry.size;
}

bool FrameInBuffer(const BinkMovie* movie, uint32_t frameNum)
{
    if (!movie->fromFile)
        return true;
    // Until the restart is carried out, readEnd still belongs to the pass just played and would
    // make frame 1 look present.
    if (movie->restartReading)
        return false;
    return FrameEnd(movie, frameNum) <= movie->readEnd.load(std::memory_order_acquire);
}

// The completion gets only the file block, so the movie is found by stepping back over the
// member's offset. This works because file is embedded in BinkMovie and not pointed to.
BinkMovie* MovieOfBlock(DVDFileInfo* file)
{
    return reinterpret_cast<BinkMovie*>(reinterpret_cast<uint8_t*>(file) - offsetof(BinkMovie, file));
}

// Runs as the disc's completion interrupt.
void ReadDone(int32_t result, DVDFileInfo* file)
{
    BinkMovie* movie = MovieOfBlock(file);
    // A short count is a failure like an error code. A cancelled read neither moves readEnd nor
    // counts as a failure.
    if (result == int32_t(movie->inFlightLength))
        movie->readEnd.store(movie->readEnd.load(std::memory_order_relaxed) + movie->inFlightLength,
                             std::memory_order_release);
    else if (result != DVD_RESULT_CANCELED)
        movie->readFailed.store(true, std::memory_order_release);
    // Must come last: once it is clear, the movie's thread may start another read or free the
    // movie.
    movie->readInFlight.store(false, std::memory_order_release);
}

// Starts the next background read when the reader is idle and the ring has room.
void Pump(BinkMovie* movie)
{
    // One read at a time keeps the bytes arriving in file order, so a single end offset tells what
    // has arrived.
    if (!movie->fromFile || movie->readInFlight.load(std::memory_order_acquire))
        return;
    // The failure is never cleared, so reading stops for good and ReadError is raised here, on the
    // movie's thread.
    if (movie->readFailed.load(std::memory_order_acquire))
    {
        movie->pub.ReadError = 1;
        return;
    }
    // Done only with no read in flight, as a late completion would add its length to the reset
    // readEnd.
    if (movie->restartReading)
    {
        movie->restartReading = false;
        movie->consumed = movie->frames[0].offset;
        movie->readEnd.store(movie->consumed, std::memory_order_relaxed);
    }
    if (!movie->background)
        return;
    // The length is the least of the free room, the distance to the ring's end, the rest of the
    // file and READ_CHUNK. With a 0x60000 ring, readEnd 0x5C000 and consumed 0x10000, room is
    // 0x14000 but toEnd is 0x4000, so at most 0x4000 bytes are read; the next read then begins at
    // the ring's start.
    uint32_t readEnd = movie->readEnd.load(std::memory_order_relaxed);
    uint32_t room = movie->ringSize - (readEnd - movie->consumed);
    uint32_t toEnd = movie->ringSize - readEnd % movie->ringSize;
    uint32_t length = movie->fileSize - readEnd;
    length = length < room ? length : room;
    length = length < toEnd ? length : toEnd;
    length = length < READ_CHUNK ? length : READ_CHUNK;
    if (length == 0)
        return;
    // Length and flag are set before the call because ReadDone may run before DVDReadAsyncPrio
    // returns.
    movie->inFlightLength = length;
    movie->readInFlight.store(true, std::memory_order_release);
    if (!DVDReadAsyncPrio(&movie->file, movie->ring + readEnd % movie->ringSize, int32_t(length),
                          int32_t(readEnd), ReadDone, DVD_PRIO_NORMAL))
    {
        // The read did not start, so the flag is taken back here; otherwise BinkClose would keep
        // waiting on it.
        movie->readInFlight.store(false, std::memory_order_release);
        movie->readFailed.store(true, std::memory_order_release);
        movie->pub.ReadError = 1;
    }
}

// Up to two pieces of the movie's bytes from a file offset (the ring may wrap inside them).
struct Span
{
    const uint8_t* data[2];
    uint32_t size[2];
};

// The caller makes sure the bytes are in the ring. With a 0x60000 ring, 0x300 bytes at 0x5FF00
// give 0x100 at the ring's end and 0x200 from its start; without a wrap the second size is 0.
Span BytesAt(const BinkMovie* movie, uint32_t offset, uint32_t size)
{
    Span span{};
    if (!movie->fromFile)
    {
        span.data[0] = movie->memory + offset;
        span.size[0] = size;
        return span;
    }
    uint32_t at = offset % movie->ringSize;
    uint32_t first = movie->ringSize - at < size ? movie->ringSize - at : size;
    span.data[0] = movie->ring + at;
    span.size[0] = first;
    span.data[1] = movie->ring;
    span.size[1] = size - first;
    return span;
}

void ReadBytes(const BinkMovie* movie, uint32_t offset, uint8_t* out, uint32_t size)
{
    Span span = BytesAt(movie, offset, size);
    memcpy(out, span.data[0], span.size[0]);
    if (span.size[1])
        memcpy(out + span.size[0], span.data[1], span.size[1]);
}

// Inflates one plane, row after row at the plane's pitch; false unless the stream holds exactly the
// plane.
bool InflatePlane(BinkMovie* movie, Span input, uint8_t* out, uint32_t pitch, uint32_t width, uint32_t height)
{
    z_stream& zs = movie->zs;
    // Each plane is a zlib stream of its own; the reset keeps the memory zlib has already taken
    // instead of allocating it again.
    if (inflateReset(&zs) != Z_OK)
        return false;
    // Rows that follow each other in memory are one run: inflate fills it in one call.
    if (pitch == width)
    {
        width *= height;
        height = 1;
    }
    int piece = 0;
    zs.next_in = const_cast<Bytef*>(input.data[0]);
    zs.avail_in = input.size[0];
    auto refill = [&] {
        if (zs.avail_in == 0 && piece == 0 && input.size[1])
        {
            piece = 1;
            zs.next_in = const_cast<Bytef*>(input.data[1]);
            zs.avail_in = input.size[1];
        }
    };
    int result = Z_OK;
    for (uint32_t row = 0; row < height && result != Z_STREAM_END; ++row)
    {
        zs.next_out = out + size_t(row) * pitch;
        zs.avail_out = width;
        while (zs.avail_out && result != Z_STREAM_END)
        {
            refill();
            // When the input has run out, inflate makes no progress and returns Z_BUF_ERROR, so a
            // cut-off stream ends here and cannot loop.
            result = inflate(&zs, Z_NO_FLUSH);
            if (result != Z_OK && result != Z_STREAM_END)
                return false;
        }
        if (zs.avail_out)
            return false;
    }
    // All of the plane is out; what is left of the stream is its end and check value.
    uint8_t spare = 0;
    while (result != Z_STREAM_END)
    {
        refill();
        zs.next_out = &spare;
        // With no output space, a stream that holds more than the plane cannot go on and fails,
        // while a right one reaches Z_STREAM_END.
        zs.avail_out = 0;
        result = inflate(&zs, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END)
            return false;
    }
    return zs.avail_in == 0 && (piece == 1 || input.size[1] == 0);
}

// Works on a half-built movie: zsReady and entryNum tell what there is to undo. The movie's own
// block goes last, because the zlib state, the file and both pointers are in it.
void FreeMovie(BinkMovie* movie)
{
    if (movie->zsReady)
        inflateEnd(&movie->zs);
    if (movie->fromFile && movie->file.entryNum >= 0)
        DVDClose(&movie->file);
    if (State().free)
    {
        State().free(movie->ring);
        State().free(movie->frames);
        State().free(movie);
    }
    State().open = nullptr;
}

// Frees the movie, so the caller must return at once and not touch it. The constant false lets a
// check fail in one statement.
bool Refuse(BinkMovie* movie, const char* error)
{
    SetError(error);
    FreeMovie(movie);
    return false;
}

// Checks the header and the frame table and takes what the movie needs.
bool SetUpMovie(BinkMovie* movie, const uint8_t* header)
{
    if (memcmp(header, MOVIE_MAGIC, 4) != 0)
        return Refuse(movie, "not a movie file");
    uint32_t fileSize = ReadBE32(header + 4);
    uint32_t width = ReadBE32(header + 8), height = ReadBE32(header + 12);
    uint32_t rate = ReadBE32(header + 16), rateDiv = ReadBE32(header + 20);
    uint32_t frameCount = ReadBE32(header + 24);
    uint32_t flags = ReadBE32(header + 28);
    if (movie->fromFile && fileSize != movie->fileSize)
        return Refuse(movie, "the movie's size does not match its file");
    if (width == 0 || height == 0 || width > MAX_DIMENSION || height > MAX_DIMENSION)
        return Refuse(movie, "the movie has no picture size");
    if (rate == 0 || rateDiv == 0)
        return Refuse(movie, "the movie has no frame rate");
    // Dividing instead of multiplying keeps a huge frame count from wrapping, and so tableSize
    // below cannot wrap either.
    if (frameCount == 0 || fileSize < MOVIE_HEADER_SIZE ||
        (fileSize - MOVIE_HEADER_SIZE) / MOVIE_FRAME_ENTRY_SIZE < frameCount)
        return Refuse(movie, "the movie's frames run past its end");
    movie->fileSize = fileSize;
    movie->alpha = (flags & MOVIE_FLAG_ALPHA) != 0;
    movie->frameRate = rate;
    movie->frameRateDiv = rateDiv;

    uint32_t tableSize = frameCount * MOVIE_FRAME_ENTRY_SIZE;
    auto* table = static_cast<uint8_t*>(Alloc(tableSize));
    movie->frames = reinterpret_cast<FrameEntry*>(table);
    if (!table)
        return Refuse(movie, "out of memory");
    if (movie->fromFile)
    {
        if (DVDReadPrio(&movie->file, table, int32_t(tableSize), int32_t(MOVIE_HEADER_SIZE), DVD_PRIO_NORMAL) !=
            int32_t(tableSize))
            return Refuse(movie, "the movie's frame table could not be read");
    }
    else
        memcpy(table, movie->memory + MOVIE_HEADER_SIZE, tableSize);
    uint32_t lastEnd = MOVIE_HEADER_SIZE + tableSize;
    for (uint32_t i = 0; i < frameCount; ++i)
    {
        // The entry is read out before its own 8 bytes are overwritten in host order below. The
        // offset is compared with fileSize first, which keeps fileSize - entry.offset from
        // wrapping.
        FrameEntry entry{ReadBE32(table + i * 8), ReadBE32(table + i * 8 + 4)};
        // Frames lie in order, so the background reader meets them as the movie plays.
        if (entry.offset < lastEnd || entry.size < MOVIE_FRAME_HEADER_SIZE || entry.offset > fileSize ||
            entry.size > fileSize - entry.offset)
            return Refuse(movie, "the movie's frames run past its end");
        // A frame must lie in the ring whole before it is decoded, so a larger one would never
        // become ready.
        if (movie->fromFile && entry.size > movie->ringSize)
            return Refuse(movie, "a frame of the movie is larger than the read buffer");
        lastEnd = entry.offset + entry.size;
        movie->frames[i] = entry;
    }

    movie->pub.Width = width;
    movie->pub.Height = height;
    movie->pub.Frames = frameCount;
    movie->pub.FrameNum = 1;
    movie->pub.FrameRate = rate;
    movie->pub.FrameRateDiv = rateDiv;
    movie->pub.ReadError = 0;
    movie->pub.movie = movie;

    // zlib reads these three fields in inflateInit, so they are set before it; the rest of zs is
    // zero from BinkMovie{}.
    movie->zs.zalloc = ZAlloc;
    movie->zs.zfree = ZFree;
    movie->zs.opaque = Z_NULL;
    if (inflateInit(&movie->zs) != Z_OK)
        return Refuse(movie, "out of memory");
    movie->zsReady = true;
    movie->consumed = movie->frames[0].offset;
    movie->readEnd.store(movie->consumed, std::memory_order_relaxed);
    movie->background = true;
    movie->startTime = OSGetTime();
    movie->soundOn = true;
    return true;
}

// Counted from the total number of frames, with the division last, so rounding does not build up.
// At 30000/1001, 30 frames last 30 * 1001 / 30000 = 1.001 seconds of ticks.
OSTime FrameTicks(const BinkMovie* movie, uint64_t count)
{
    return OSTime(count * uint64_t(movie->frameRateDiv) * uint64_t(OS_TIMER_CLOCK) / movie->frameRate);
}

uint32_t Align(uint32_t value, uint32_t to)
{
    return (value + to - 1) / to * to;
}

} // namespace

// FreeMovie uses whatever free function is set when it runs, so the pair must not change while a
// movie is open.
void BinkSetMemory(BinkMemAlloc alloc, BinkMemFree free)
{
    Log("BinkSetMemory %d %d", alloc != nullptr, free != nullptr);
    State().alloc = alloc;
    State().free = free;
}

int32_t BinkOpenAX(uintptr_t)
{
    return 1;
}

int32_t BinkSetSoundSystem(BinkSoundSystemOpen open, uintptr_t)
{
    Log("BinkSetSoundSystem %d", open != nullptr);
    return open != nullptr;
}

void BinkSetSoundTrack(uint32_t count, const uint32_t* tracks)
{
    Log("BinkSetSoundTrack %u %u", count, count && tracks ? tracks[0] : 0u);
}

// Takes effect at the next BinkOpen of a disc movie, as the size of its ring.
void BinkSetIOSize(uint32_t size)
{
    Log("BinkSetIOSize %u", size);
    State().ioSize = size;
}

HBINK BinkOpen(const char* name, uint32_t flags)
{
    LibraryState& state = State();
    bool fromMemory = (flags & BINK_OPEN_MEMORY) != 0;
    Log("BinkOpen %s 0x%08x", fromMemory ? "(memory)" : name, flags);
    {
        // The scripted failures are set from another thread. Each open they catch uses up one.
        std::lock_guard<std::mutex> guard(state.lock);
        if (state.failOpens > 0)
        {
            --state.failOpens;
            SetError(state.failOpenError);
            return nullptr;
        }
    }
    if (state.open)
    {
        SetError("a movie is already open");
        return nullptr;
    }
    if (!name)
    {
        SetError("no movie named");
        return nullptr;
    }
    auto* movie = static_cast<BinkMovie*>(Alloc(sizeof(BinkMovie)));
    if (!movie)
    {
        SetError("out of memory");
        return nullptr;
    }
    // The allocator returns raw memory; this zeroes the plain fields and constructs the atomics.
    new (movie) BinkMovie{};
    // Marks the file as not open, so that FreeMovie does not close it; 0 would count as open.
    movie->file.entryNum = -1;
    state.open = movie;

    uint8_t header[MOVIE_HEADER_SIZE];
    if (fromMemory)
    {
        // Planes are inflated straight from these bytes, so they must stay in place until
        // BinkClose.
        movie->memory = reinterpret_cast<const uint8_t*>(name);
        memcpy(header, movie->memory, sizeof(header));
        movie->fileSize = ReadBE32(header + 4);
    }
    else
    {
        movie->fromFile = true;
        if (!DVDOpen(name, &movie->file))
        {
            movie->file.entryNum = -1;
            return Refuse(movie, "the movie's file is not on the disc"), nullptr;
        }
        movie->fileSize = movie->file.length;
        if (movie->fileSize < MOVIE_HEADER_SIZE ||
            DVDReadPrio(&movie->file, header, int32_t(sizeof(header)), 0, DVD_PRIO_NORMAL) != int32_t(sizeof(header)))
            return Refuse(movie, "the movie's header could not be read"), nullptr;
        movie->ringSize = state.ioSize;
        movie->ring = static_cast<uint8_t*>(Alloc(movie->ringSize));
        if (!movie->ring || movie->ringSize == 0)
            return Refuse(movie, "out of memory"), nullptr;
    }
    if (!SetUpMovie(movie, header))
        return nullptr;
    Pump(movie);
    return &movie->pub;
}

const char* BinkGetError()
{
    return State().error;
}

void BinkClose(HBINK bink)
{
    Log("BinkClose");
    if (!bink)
        return;
    BinkMovie* movie = bink->movie;
    if (movie->readInFlight.load(std::memory_order_acquire))
    {
        DVDCancelAsync(&movie->file.cb, nullptr);
        // The ring is the caller's memory: the read must be over before it is handed back.
        while (movie->readInFlight.load(std::memory_order_acquire))
            OSSleepTicks(OSMillisecondsToTicks(1));
    }
    FreeMovie(movie);
}

int32_t BinkPause(HBINK bink, int32_t pause)
{
    Log("BinkPause %d", pause);
    BinkMovie* movie = bink->movie;
    bool on = pause != 0;
    // Repeating the current state changes nothing. A pause from tick 100 to tick 250 moves
    // startTime 150 later, so the due times shift by the length of the pause.
    if (on != movie->paused)
    {
        OSTime now = OSGetTime();
        if (on)
            movie->pausedAt = now;
        else
            movie->startTime += now - movie->pausedAt;
        movie->paused = on;
    }
    return movie->paused;
}

int32_t BinkWait(HBINK bink)
{
    BinkMovie* movie = bink->movie;
    // Pumped before the tests, so polling keeps the ring filling even while the movie is paused or
    // early.
    Pump(movie);
    if (movie->paused)
        return 1;
    // Frame 1 is due at once and the next after one frame time. A late frame does not move
    // startTime, so the ones after it are due on the original schedule.
    if (OSGetTime() - movie->startTime < FrameTicks(movie, movie->playCount))
        return 1;
    return FrameInBuffer(movie, bink->FrameNum) ? 0 : 1;
}

int32_t BinkDoFrame(HBINK bink)
{
    Log("BinkDoFrame %u", bink->FrameNum);
    BinkMovie* movie = bink->movie;
    Pump(movie);
    if (!movie->buffers || !FrameInBuffer(movie, bink->FrameNum))
        return -1;
    const FrameEntry& entry = movie->frames[bink->FrameNum - 1];
    uint8_t sizesBytes[MOVIE_FRAME_HEADER_SIZE];
    ReadBytes(movie, entry.offset, sizesBytes, sizeof(sizesBytes));
    uint32_t at = entry.offset + MOVIE_FRAME_HEADER_SIZE;
    uint32_t left = entry.size - MOVIE_FRAME_HEADER_SIZE;
    BINKFRAMEPLANESET& set = movie->buffers->Frames[movie->nextSet];
    // The order must match the MOVIE_PLANE_ indices, which is also the order of the sizes and
    // streams in a frame.
    BINKPLANE* planes[MOVIE_PLANE_COUNT] = {&set.YPlane, &set.cRPlane, &set.cBPlane, &set.APlane};
    for (int plane = 0; plane < MOVIE_PLANE_COUNT; ++plane)
    {
        uint32_t size = ReadBE32(sizesBytes + plane * 4);
        if (size > left)
            return -1;
        uint32_t width = MoviePlaneWidth(bink->Width, plane), height = MoviePlaneHeight(bink->Height, plane);
        BINKPLANE& target = *planes[plane];
        // Rows wider than the pitch would overwrite each other.
        if (target.Buffer && target.BufferPitch < width)
            return -1;
        if (plane == MOVIE_PLANE_A && (!movie->alpha || size == 0))
        {
            // No alpha data means opaque: the plane is filled with 255.
            if (target.Buffer)
                for (uint32_t row = 0; row < height; ++row)
                    memset(static_cast<uint8_t*>(target.Buffer) + size_t(row) * target.BufferPitch, 255, width);
        }
        else if (target.Buffer &&
                 !InflatePlane(movie, BytesAt(movie, at, size), static_cast<uint8_t*>(target.Buffer),
                               target.BufferPitch, width, height))
            return -1;
        // Counted also for a plane without a buffer, so the next one starts in the right place.
        at += size;
        left -= size;
    }
    // Switched only after the planes have all come out, so a failed decode leaves FrameNum on the
    // last good set.
    movie->buffers->FrameNum = movie->nextSet;
    movie->nextSet ^= 1;
    return 0;
}

int32_t BinkShouldSkip(HBINK bink)
{
    std::lock_guard<std::mutex> guard(State().lock);
    std::vector<uint32_t>& skips = State().skipFrames;
    for (size_t i = 0; i < skips.size(); ++i)
        if (skips[i] == bink->FrameNum)
        {
            // Used once: asking again about the same frame returns 0 unless it is listed twice.
            skips.erase(skips.begin() + ptrdiff_t(i));
            return 1;
        }
    return 0;
}

void BinkNextFrame(HBINK bink)
{
    Log("BinkNextFrame %u", bink->FrameNum);
    BinkMovie* movie = bink->movie;
    if (movie->fromFile && !movie->restartReading)
    {
        uint32_t end = FrameEnd(movie, bink->FrameNum);
        // Moving consumed past readEnd would make readEnd - consumed wrap in Pump. A frame left
        // before it arrived is therefore released later, with a following one.
        if (end <= movie->readEnd.load(std::memory_order_acquire))
            movie->consumed = end;
    }
    // Keeps counting over the wrap, so the second pass follows the first in time without a new
    // startTime.
    ++movie->playCount;
    if (bink->FrameNum >= bink->Frames)
    {
        bink->FrameNum = 1;
        // Only a request: Pump carries it out once no read is in flight. A memory movie has
        // nothing to read again.
        movie->restartReading = movie->fromFile;
    }
    else
        ++bink->FrameNum;
    {
        std::lock_guard<std::mutex> guard(State().lock);
        if (State().readErrorFrame && State().readErrorFrame == bink->FrameNum)
            bink->ReadError = 1;
    }
    Pump(movie);
}

void BinkGetRealtime(HBINK bink, BINKREALTIME* rt, uint32_t)
{
    BinkMovie* movie = bink->movie;
    Pump(movie);
    *rt = BINKREALTIME{};
    rt->FrameNum = bink->FrameNum;
    rt->FrameRate = movie->frameRate;
    rt->FrameRateDiv = movie->frameRateDiv;
    rt->Frames = 1;
    if (movie->fromFile)
    {
        const uint32_t readEnd = movie->readEnd.load(std::memory_order_acquire);
        rt->ReadBufferSize = movie->ringSize;
        // While a restart is pending the ring holds the old pass, so it counts as empty.
        rt->ReadBufferUsed = movie->restartReading ? 0 : readEnd - movie->consumed;
        // With the rest of the file in the buffer there is nothing left to read: the buffer counts as
        // full, so that a movie shorter than its buffer does not hold the disc to its end.
        if (!movie->restartReading && readEnd == movie->fileSize)
            rt->ReadBufferUsed = rt->ReadBufferSize;
    }
    else
        rt->ReadBufferSize = rt->ReadBufferUsed = movie->fileSize;
    std::lock_guard<std::mutex> guard(State().lock);
    if (State().scriptedUsed >= 0)
        rt->ReadBufferUsed = uint32_t(State().scriptedUsed);
}

uint32_t BinkControlBackgroundIO(HBINK bink, uint32_t control)
{
    Log("BinkControlBackgroundIO %u", control);
    BinkMovie* movie = bink->movie;
    // Stops new reads; one already in flight still completes and is counted.
    if (control == BINK_BACKGROUND_SUSPEND)
        movie->background = false;
    else if (control == BINK_BACKGROUND_RESUME)
    {
        movie->background = true;
        Pump(movie);
    }
    return 0;
}

void BinkGetFrameBuffersInfo(HBINK bink, BINKFRAMEBUFFERS* buffers)
{
    *buffers = BINKFRAMEBUFFERS{};
    buffers->TotalFrames = 2;
    buffers->YABufferWidth = Align(bink->Width, BUFFER_ALIGN);
    buffers->YABufferHeight = Align(bink->Height, BUFFER_ALIGN);
    buffers->cRcBBufferWidth = buffers->YABufferWidth / 2;
    buffers->cRcBBufferHeight = buffers->YABufferHeight / 2;
    for (BINKFRAMEPLANESET& set : buffers->Frames)
    {
        set.YPlane = {1, nullptr, buffers->YABufferWidth};
        set.APlane = {bink->movie->alpha ? 1 : 0, nullptr, buffers->YABufferWidth};
        set.cRPlane = {1, nullptr, buffers->cRcBBufferWidth};
        set.cBPlane = {1, nullptr, buffers->cRcBBufferWidth};
    }
}

void BinkRegisterFrameBuffers(HBINK bink, BINKFRAMEBUFFERS* buffers)
{
    Log("BinkRegisterFrameBuffers %u %u %u %u", buffers->YABufferWidth, buffers->YABufferHeight,
        buffers->cRcBBufferWidth, buffers->cRcBBufferHeight);
    BinkMovie* movie = bink->movie;
    for (BINKFRAMEPLANESET& set : buffers->Frames)
    {
        BINKPLANE* planes[MOVIE_PLANE_COUNT] = {&set.YPlane, &set.cRPlane, &set.cBPlane, &set.APlane};
        for (int plane = 0; plane < MOVIE_PLANE_COUNT; ++plane)
        {
            BINKPLANE& target = *planes[plane];
            // A buffer the caller supplied is kept. Those made here are not freed by BinkClose;
            // the caller finds them in its own structure.
            if (target.Allocate && !target.Buffer)
            {
                uint32_t height = plane == MOVIE_PLANE_CR || plane == MOVIE_PLANE_CB ? buffers->cRcBBufferHeight
                                                                                        : buffers->YABufferHeight;
                target.Buffer = Alloc(target.BufferPitch * height);
            }
        }
    }
    // Only the pointer is kept, so the structure must outlive the decoding.
    movie->buffers = buffers;
    movie->nextSet = 0;
}

int32_t BinkSetSoundOnOff(HBINK bink, int32_t on)
{
    Log("BinkSetSoundOnOff %d", on);
    bink->movie->soundOn = on != 0;
    return on;
}

void MovieHostSetReadBufferUsed(int64_t used)
{
    std::lock_guard<std::mutex> guard(State().lock);
    State().scriptedUsed = used;
}

void MovieHostFailOpens(int count, const char* error)
{
    std::lock_guard<std::mutex> guard(State().lock);
    State().failOpens = count;
    snprintf(State().failOpenError, sizeof(State().failOpenError), "%s", error ? error : "");
}

void MovieHostSkipFrames(const std::vector<uint32_t>& frames)
{
    std::lock_guard<std::mutex> guard(State().lock);
    State().skipFrames = frames;
}

void MovieHostReadErrorAtFrame(uint32_t frame)
{
    std::lock_guard<std::mutex> guard(State().lock);
    State().readErrorFrame = frame;
}

void MovieHostRecordCalls(bool on)
{
    std::lock_guard<std::mutex> guard(State().lock);
    State().recording = on;
}

std::vector<std::string> MovieHostCallLog()
{
    std::lock_guard<std::mutex> guard(State().lock);
    // Returns a copy, so it can be read after the lock is gone.
    return State().log;
}

void MovieHostClearCallLog()
{
    std::lock_guard<std::mutex> guard(State().lock);
    State().log.clear();
}

void MovieHostResetForTest()
{
    std::lock_guard<std::mutex> guard(State().lock);
    State().recording = false;
    State().log.clear();
    State().scriptedUsed = -1;
    State().failOpens = 0;
    State().skipFrames.clear();
    State().readErrorFrame = 0;
    State().ioSize = 0x60000;
    State().error[0] = '\0';
}
