// Controls of the disc stand-in that the console does not have: which host folder is the disc, and
// faults for tests. Tests and the loader use them; engine code never does.
#pragma once

#include <cstdint>

// Alignment of the files' disc addresses: each file starts at the next multiple after the one before.
constexpr uint32_t DVD_HOST_FILE_ALIGN = 0x8000;
// Disc address of the first file (the area before it holds the disc's own tables on the console).
constexpr uint32_t DVD_HOST_FIRST_ADDRESS = 0x00100000;

// Makes dir the disc and lays its files out: the regular files below it (links that point outside it
// left out), sorted by their path in byte order, get entry numbers 0, 1, ... and consecutive disc
// addresses. Open files and queued commands of the previous disc must be gone. False when dir is not a
// readable folder (the disc is then empty).
bool DVDHostSetDiscFolder(const char* dir);
const char* DVDHostGetDiscFolder();
// A disc file rewritten in place now has length bytes: the later files move as a new layout would place
// them, without reading the folder again. Open files stay open. False, changing nothing, when the path
// is not on the disc or the layout would not fit.
bool DVDHostSetFileLengthForTest(const char* path, uint32_t length);
// The same, with the file's bytes from now on the length bytes at bytes (kept by the caller until the
// next call or the next disc) instead of the host file's: reads go through the drive as before. Null goes
// back to the host file.
bool DVDHostSetFileBytesForTest(const char* path, const void* bytes, uint32_t length);
// Disc byte address of a file's first byte, or UINT32_MAX when the path is not on the disc.
uint32_t DVDHostGetDiscAddress(const char* path);

// Fails the read that starts nth from now (0: the next one) with DVD_RESULT_FATAL_ERROR; -1 clears it.
void DVDHostFailRead(int nth);
// While held, reads that reach the drive stay in flight (cancels still complete them); releasing lets
// them finish.
void DVDHostHoldReads(bool hold);
// The disc is out: reads fail, the drive reports DVD_STATE_NO_DISK, the disc check answers 0.
void DVDHostSetDiscRemoved(bool removed);

// Reads started since the last reset, and the disc address, length and priority of the latest one.
struct DVDHostReadRecord
{
    uint32_t address;
    uint32_t length;
    int32_t prio;
};
int DVDHostReadCount();
DVDHostReadRecord DVDHostLastRead();

// Lets interrupts in until every command has completed and its callback has run. Called from an
// engine thread; returns at once when reads are held and nothing else is pending.
void DVDHostDrain();
// While on, a command is carried out by the thread that issues it, and its completion runs there as an
// interrupt before the call returns, as if the drive had been idle and instant. When that thread cannot
// take an interrupt at that point, or reads are held, the drive's thread takes the command as usual.
void DVDHostSetInlineForTest(bool on);
// Test teardown: waits for the worker, forgets faults and counters, keeps the disc folder.
void DVDHostResetForTest();
// The same with the worker kept for the next command.
void DVDHostSettleForTest();
