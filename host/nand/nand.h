// The console's flash-memory library as the module sees it: files and directories below the title's
// home directory, with the console's result codes, units and limits.
#pragma once

#include <cstdint>

// Results: 0 or a byte count on success, one of these on failure.
constexpr int32_t NAND_RESULT_OK = 0;
constexpr int32_t NAND_RESULT_ACCESS = -1;
constexpr int32_t NAND_RESULT_ALLOC_FAILED = -2;
constexpr int32_t NAND_RESULT_BUSY = -3;
constexpr int32_t NAND_RESULT_CORRUPT = -4;
constexpr int32_t NAND_RESULT_ECC_CRIT = -5;
constexpr int32_t NAND_RESULT_EXISTS = -6;
constexpr int32_t NAND_RESULT_INVALID = -8;
constexpr int32_t NAND_RESULT_MAXBLOCKS = -9;
constexpr int32_t NAND_RESULT_MAXFD = -10;
constexpr int32_t NAND_RESULT_MAXFILES = -11;
constexpr int32_t NAND_RESULT_NOEXISTS = -12;
constexpr int32_t NAND_RESULT_NOTEMPTY = -13;
constexpr int32_t NAND_RESULT_OPENFD = -14;
constexpr int32_t NAND_RESULT_AUTHENTICATION = -15;
constexpr int32_t NAND_RESULT_MAXDEPTH = -16;
constexpr int32_t NAND_RESULT_UNKNOWN = -64;
constexpr int32_t NAND_RESULT_FATAL_ERROR = -128;

// Units and limits of the console's flash file system.
constexpr uint32_t NAND_FSBLOCK_SIZE = 16384; // the unit that space is counted in
constexpr int NAND_MAX_PATH = 64;             // a path's bytes with its terminating NUL
constexpr int NAND_MAX_NAME = 12;             // characters of one file or directory name
constexpr int NAND_MAX_DEPTH = 8;             // directories below the home directory
constexpr int NAND_MAX_OPEN_FILES = 32;

// Open modes.
constexpr uint8_t NAND_ACCESS_READ = 0x01;
constexpr uint8_t NAND_ACCESS_WRITE = 0x02;
constexpr uint8_t NAND_ACCESS_RW = 0x03;

// Permissions of a new file or directory; attributes are kept by the console and unused here.
constexpr uint8_t NAND_PERM_OWNER_READ = 0x10;
constexpr uint8_t NAND_PERM_OWNER_WRITE = 0x20;
constexpr uint8_t NAND_PERM_OWNER_MASK = 0x30;

constexpr int32_t NAND_SEEK_SET = 0;
constexpr int32_t NAND_SEEK_CUR = 1;
constexpr int32_t NAND_SEEK_END = 2;

// Answer bits of the free-space check.
constexpr uint32_t NAND_CHECK_HOME_NOSPACE = 0x1;
constexpr uint32_t NAND_CHECK_HOME_NOINODE = 0x2;
constexpr uint32_t NAND_CHECK_SYS_NOSPACE = 0x4; // too few free blocks
constexpr uint32_t NAND_CHECK_SYS_NOINODE = 0x8; // too few free file entries

// An open file. Paths are relative to the home directory; a leading '/' means the same directory.
struct NANDFileInfo
{
    int32_t slot; // the host's open file, -1 when closed
    uint8_t accessType;
    char path[NAND_MAX_PATH];
};

// The banner the system menu shows for the title's saved data: its stored layout, every field in its
// stored byte order (big-endian), so the record's bytes are the file's bytes.
constexpr int NAND_BANNER_TITLE_MAX = 32; // 16-bit characters of the title and of the subtitle
constexpr int NAND_BANNER_ICON_MAX = 8;
constexpr uint32_t NAND_BANNER_SIGNATURE = 0x5749424E; // "WIBN"
constexpr int NAND_BANNER_TEXTURE_SIZE = 192 * 64 * 2;
constexpr int NAND_BANNER_ICON_SIZE = 48 * 48 * 2;

struct NANDBanner
{
    uint8_t signature[4];
    uint8_t flag[4];
    uint8_t iconSpeed[2]; // two bits per icon, icon 0 in the lowest
    uint8_t reserved[22];
    uint8_t comment[2][NAND_BANNER_TITLE_MAX * 2]; // title and subtitle, NUL-terminated 16-bit text
    uint8_t bannerTexture[NAND_BANNER_TEXTURE_SIZE];
    uint8_t iconTexture[NAND_BANNER_ICON_MAX][NAND_BANNER_ICON_SIZE];
};
static_assert(sizeof(NANDBanner) == 61600);

// Clears the banner and sets its signature, flag, title and subtitle (cut to 31 characters).
void NANDInitBanner(NANDBanner* banner, uint32_t flag, const uint16_t* title, const uint16_t* comment);
// The animation speed of one icon, 0 to 3.
void NANDSetIconSpeed(NANDBanner* banner, int icon, int speed);

struct NANDCommandBlock;
typedef void (*NANDCallback)(int32_t result, NANDCommandBlock* block);

struct NANDCommandBlock
{
    void* userData; // the caller's own word
    NANDCallback callback;
    uint32_t* answer; // NANDCheckAsync's answer
};

int32_t NANDInit();

int32_t NANDCreate(const char* path, uint8_t perm, uint8_t attr);
int32_t NANDCreateDir(const char* path, uint8_t perm, uint8_t attr);
// Deletes a file, or a directory with everything in it.
int32_t NANDDelete(const char* path);
// Moves a file to newPath, replacing a file there in one step: either the old file or the new one is
// there afterwards, never neither.
int32_t NANDMove(const char* path, const char* newPath);
// A file keeps its bytes when opened for writing: writes overwrite from the position on.
int32_t NANDOpen(const char* path, NANDFileInfo* info, uint8_t accessType);
int32_t NANDClose(NANDFileInfo* info);
int32_t NANDRead(NANDFileInfo* info, void* buf, uint32_t length);
// A write that runs out of blocks writes what fits and fails with NAND_RESULT_MAXBLOCKS.
int32_t NANDWrite(NANDFileInfo* info, const void* buf, uint32_t length);
int32_t NANDSeek(NANDFileInfo* info, int32_t offset, int32_t whence);
int32_t NANDGetLength(NANDFileInfo* info, uint32_t* length);
// Whether fsBlock more blocks and inode more files fit: *answer gets the NAND_CHECK_ bits that fail.
int32_t NANDCheck(uint32_t fsBlock, uint32_t inode, uint32_t* answer);

// The same operations started asynchronously: the callback runs as an interrupt with the result. The
// start returns NAND_RESULT_OK, or an error when nothing was started.
int32_t NANDCreateAsync(const char* path, uint8_t perm, uint8_t attr, NANDCallback cb,
                        NANDCommandBlock* block);
int32_t NANDCreateDirAsync(const char* path, uint8_t perm, uint8_t attr, NANDCallback cb,
                           NANDCommandBlock* block);
int32_t NANDDeleteAsync(const char* path, NANDCallback cb, NANDCommandBlock* block);
int32_t NANDOpenAsync(const char* path, NANDFileInfo* info, uint8_t accessType, NANDCallback cb,
                      NANDCommandBlock* block);
int32_t NANDCloseAsync(NANDFileInfo* info, NANDCallback cb, NANDCommandBlock* block);
int32_t NANDReadAsync(NANDFileInfo* info, void* buf, uint32_t length, NANDCallback cb,
                      NANDCommandBlock* block);
int32_t NANDWriteAsync(NANDFileInfo* info, const void* buf, uint32_t length, NANDCallback cb,
                       NANDCommandBlock* block);
int32_t NANDMoveAsync(const char* path, const char* newPath, NANDCallback cb, NANDCommandBlock* block);
int32_t NANDCheckAsync(uint32_t fsBlock, uint32_t inode, uint32_t* answer, NANDCallback cb,
                       NANDCommandBlock* block);
