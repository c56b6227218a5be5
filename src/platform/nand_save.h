// Flash-memory save storage: the save area's fixed set of files, its check at start-up, its creation
// and deletion in the background, and the banner the system menu shows.
#pragma once

#include "host/nand/nand.h"

struct dvar_s;

constexpr int NAND_SAVE_FILE_COUNT = 26;         // the profile list, then five files per profile slot
constexpr int NAND_SAVE_DIR_COUNT = 5;           // "0" to "4"
constexpr int NAND_SAVE_CHECKED_FILES = 22;      // the files CheckFiles reads (the mpstats files are not)
constexpr uint32_t NAND_SAVE_SPACE_BLOCKS = 500; // the area's files, directories and banner
constexpr uint32_t NAND_SAVE_SPACE_INODES = 32;
// Room that writes need beside the area: a file is replaced by writing it whole to a temporary copy and
// moving that over the old one, so that a failed write keeps the old file. Room is kept for the saved
// game's copy ("ctxsave.tmp", 94 blocks) and, at the same time, one checked file's (a config or the
// profile list, at most 32 KB).
constexpr uint32_t NAND_SAVE_RESERVE_BLOCKS = 94 + 2;
constexpr uint32_t NAND_SAVE_RESERVE_INODES = 2;
// What the free-space check asks for before the area is made: the area and the room its writes need, so
// that every write to an area the check allowed fits.
constexpr uint32_t NAND_SAVE_CHECK_BLOCKS = NAND_SAVE_SPACE_BLOCKS + NAND_SAVE_RESERVE_BLOCKS;
constexpr uint32_t NAND_SAVE_CHECK_INODES = NAND_SAVE_SPACE_INODES + NAND_SAVE_RESERVE_INODES;
constexpr int NAND_EMPTY_PROFILE_LIST_SIZE = 176;

// wii_nandStatus values.
enum
{
    NAND_STATUS_NO_SAVING = -1, // the player chose to play without saving
    NAND_STATUS_OK = 0,
    NAND_STATUS_MISSING = 1, // no save area, or one being created or deleted
    NAND_STATUS_DAMAGED = 2,
    NAND_STATUS_NO_BLOCKS = 3,
    NAND_STATUS_NO_INODES = 4,
};

extern const dvar_s* wii_nandStatus;
extern const dvar_s* wii_nandProcessing;
extern const dvar_s* wii_nandHandlingError;
extern NANDBanner banner;
extern int missingCount;

void Memcard_InitializeSystem();
void WiiCheckNAND();
void WiiCheckNANDSpace(bool async);
bool CheckFiles();
// Whether a file's bytes are sound: equal to testBuffer when one is given, else a whole checked file.
bool CheckFileBytes(const void* data, int length, const void* testBuffer, int testSize);
void WiiCreateSave();
void WiiDeleteSave();
// Builds the banner from its texts and the banner and icon materials.
void InitBanner();
