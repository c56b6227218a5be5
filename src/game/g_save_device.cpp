// The player's save file in flash memory: its name, its fixed big-endian layout, writing a save record
// into it and reading it back, and whether one exists.
#include "game/g_save_memory.h"

#include "client/client.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/profiles.h"
#include "host/os/os.h"
#include "platform/memcard.h"
#include "platform/nand_save.h"
#include "platform/sys_services.h"
#include "render/render.h"
#include "server/sv_game.h"

#include <cstddef>
#include <cstring>

// Moves a save record between memory and a file in flash, and converts its header between the
// native struct and a big-endian block. A write runs from SaveMemory_WriteSaveToDevice, which
// decides whether saving applies, through WriteSaveToDevice, which fills the static
// saveDeviceParams, to WriteSaveToDeviceInternal, which writes the header block, the server body
// and the client body in that order. A load reads them in the same order, checks the header before
// either body and commits the record at the end. That write state is shared, so only one write can
// be in progress at a time.
const char* CONSOLE_DEFAULT_SAVE_NAME = "savegame.svg";

// State of the write in progress. It is kept static so that the cleanup and the status queries can
// reach it from outside the call that does the writing.
struct SaveDeviceWriteGlobal
{
    // Borrowed from the caller for the length of one write; the cleanup sets it back to null and
    // frees nothing.
    SaveGame* save_data;
    // The name the file is opened under, copied from header.filename and cut to 63 characters and
    // a terminator.
    char username[64];
    bool internalSave;
    // Zero means no file is open, which is how the cleanup knows whether there is one to close.
    fileHandle_t fileHandle;
    // True from just before the file is opened until the cleanup, after success, failure and
    // exception alike.
    bool isWriting;
    // Cleared when a write starts and set only after the file has closed without error. The
    // cleanup leaves it alone, so it can be asked for afterwards.
    bool isSuccessful;
};

namespace
{
SaveDeviceWriteGlobal saveDeviceParams;

// The header's stored fields: each at its offset in the block, integers big-endian.
enum HeaderKind
{
    // One or more 32-bit integers; a size above four bytes is taken as an array and swapped
    // element by element.
    HK_INT,
    // One byte, written as 0 or 1; any non-zero byte reads as true.
    HK_BOOL,
    // Text in a fixed field, ended by a zero inside the field in both directions.
    HK_CHARS,
};

// One row drives both directions, so a field added to the table is written and read alike.
struct HeaderField
{
    // Serves as the offset in SaveHeader and in the stored block at once, which holds only while
    // the asserts below pin the native layout.
    int ofs;
    int size;
    HeaderKind kind;
};

// Offset and size come from the struct itself, so a row cannot disagree with the member it names.
// The kind is given by hand and must suit the member's type.
#define HEADER_FIELD(m, kind)                                                                                \
    {                                                                                                        \
        int(offsetof(SaveHeader, m)), int(sizeof(SaveHeader::m)), kind                                       \
    }
// A member left out of this table is stored as zero and reads back as zero, since both directions
// clear their target first and then copy only what has a row.
const HeaderField headerFields[] = {
    HEADER_FIELD(saveVersion, HK_INT),
    HEADER_FIELD(gameCheckSum, HK_INT),
    HEADER_FIELD(saveCheckSum, HK_INT),
    HEADER_FIELD(saveId, HK_INT),
    HEADER_FIELD(isUsingScriptChecksum, HK_BOOL),
    HEADER_FIELD(scrCheckSum, HK_INT),
    HEADER_FIELD(mapName, HK_CHARS),
    HEADER_FIELD(buildNumber, HK_CHARS),
    HEADER_FIELD(campaign, HK_CHARS),
    HEADER_FIELD(screenShotName, HK_CHARS),
    HEADER_FIELD(description, HK_CHARS),
    HEADER_FIELD(filename, HK_CHARS),
    HEADER_FIELD(health, HK_INT),
    HEADER_FIELD(skill, HK_INT),
    HEADER_FIELD(internalSave, HK_BOOL),
    HEADER_FIELD(time, HK_INT),
    HEADER_FIELD(server_bodySize, HK_INT),
    HEADER_FIELD(client_bodySize, HK_INT),
};
#undef HEADER_FIELD

// The native layout is the stored one; these are the offsets the file has always had.
static_assert(offsetof(SaveHeader, isUsingScriptChecksum) == 16 && offsetof(SaveHeader, scrCheckSum) == 20);
// A member added or resized ahead of these shifts an offset and stops the build, instead of making
// files that no longer match the existing ones.
static_assert(offsetof(SaveHeader, mapName) == 32 && offsetof(SaveHeader, filename) == 992);
static_assert(offsetof(SaveHeader, internalSave) == 1064 && offsetof(SaveHeader, time) == 1068);
static_assert(offsetof(SaveHeader, client_bodySize) == 1108 && sizeof(SaveHeader) == SAVE_HEADER_STORED_SIZE);
// The start-up check of the save area accepts every file this writer makes.
static_assert(SAVE_FILE_MIN_SIZE == MEMCARD_SAVE_FILE_SIZE &&
              SAVE_HEADER_BLOCK_SIZE + SAVE_BUFFER_SIZE + CLIENT_SAVE_BUFFER_SIZE ==
                  MEMCARD_SAVE_FILE_MAX_SIZE);

// Rounds a body size up to a multiple of 32, the unit in which the bodies lie in the file: 1 gives
// 32, 32 stays 32 and 33 gives 64.
int Align32(int size)
{
    return (size + 31) & ~31;
}

// Opens a bracket around a device call that ScreenUpdateEnd must close. The read path closes it
// before raising an error, so that the error cannot leave it open.
void ScreenUpdateBegin()
{
    R_BeginRemoteScreenUpdate();
}

void ScreenUpdateEnd()
{
    R_EndRemoteScreenUpdate();
}

// A null wii_nandStatus counts as saving switched on.
bool NandSavingOff()
{
    return wii_nandStatus && wii_nandStatus->current.integer == NAND_STATUS_NO_SAVING;
}

// A cleaned name stays inside the save folder: no empty, "." or ".." part, no leading or trailing slash.
bool SavePathStaysInFolder(const char* name)
{
    if (!name[0])
        return false;
    // Steps through the parts between slashes: "autosave/a" gives "autosave" and "a" and passes,
    // while "a//b", "/a" and "a/" each yield an empty part and fail.
    for (const char* part = name;;)
    {
        const char* end = std::strchr(part, '/');
        const size_t len = end ? size_t(end - part) : std::strlen(part);
        // Whole parts are compared, so a name that merely contains dots, such as "a.b" or "..a",
        // still passes.
        if (len == 0 || (len == 1 && part[0] == '.') || (len == 2 && part[0] == '.' && part[1] == '.'))
            return false;
        if (!end)
            return true;
        part = end + 1;
    }
}
} // namespace

// Fills a whole header block from the native struct. The block must hold SAVE_HEADER_BLOCK_SIZE
// bytes, as all of them are cleared before the rows are copied in.
void SaveHeader_Write(const SaveHeader* header, uint8_t* block)
{
    // The writer's block is static, so without this the gaps between fields and the unused ends of
    // texts would carry bytes of an earlier save into the file.
    std::memset(block, 0, SAVE_HEADER_BLOCK_SIZE);
    const auto* src = reinterpret_cast<const uint8_t*>(header);
    for (const HeaderField& f : headerFields)
    {
        if (f.kind == HK_CHARS)
        {
            // Cut to the field: the last byte stays zero.
            const size_t len = strnlen(reinterpret_cast<const char*>(src + f.ofs), size_t(f.size) - 1);
            std::memcpy(block + f.ofs, src + f.ofs, len);
        }
        else if (f.kind == HK_BOOL)
            block[f.ofs] = *reinterpret_cast<const bool*>(src + f.ofs) ? 1 : 0;
        else
            for (int i = 0; i < f.size; i += 4)
            {
                uint32_t v;
                // The copy makes no demand on alignment, and the shifts put the high byte first on
                // any host: 0x01020304 is stored as 01 02 03 04.
                std::memcpy(&v, src + f.ofs + i, 4);
                block[f.ofs + i] = uint8_t(v >> 24);
                block[f.ofs + i + 1] = uint8_t(v >> 16);
                block[f.ofs + i + 2] = uint8_t(v >> 8);
                block[f.ofs + i + 3] = uint8_t(v);
            }
    }
}

// Inverse of SaveHeader_Write. It judges no values, so the caller has to test the version and the
// body sizes before relying on them.
void SaveHeader_Read(const uint8_t* block, SaveHeader* header)
{
    std::memset(static_cast<void*>(header), 0, sizeof(*header));
    auto* dst = reinterpret_cast<uint8_t*>(header);
    for (const HeaderField& f : headerFields)
    {
        if (f.kind == HK_CHARS)
        {
            std::memcpy(dst + f.ofs, block + f.ofs, size_t(f.size) - 1);
            // A text that fills its field in the file has no terminator of its own; this gives it
            // one inside the field.
            dst[f.ofs + f.size - 1] = 0;
        }
        else if (f.kind == HK_BOOL)
            *reinterpret_cast<bool*>(dst + f.ofs) = block[f.ofs] != 0;
        else
            for (int i = 0; i < f.size; i += 4)
            {
                const uint8_t* b = block + f.ofs + i;
                const uint32_t v = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
                std::memcpy(dst + f.ofs + i, &v, 4);
            }
    }
}

// Builds the path of a save and returns false, with a printed reason, for a name that is too long
// or leaves the folder. An autosave ignores filename and takes the default name. For the others a
// slash becomes "-" unless the save is internal or the slash directly follows a leading
// "autosave", and ".svg" is added: "a/b" becomes "a-b.svg".
bool BuildCleanSavePath(char* cleanSavePath, unsigned cleanSavePathSize, const char* filename,
                        SaveType saveType)
{
    if (saveType == SAVE_TYPE_AUTOSAVE)
    {
        // With saving switched off the bare default name is used, without the player profile's
        // folder.
        if (NandSavingOff())
            I_strncpyz(cleanSavePath, CONSOLE_DEFAULT_SAVE_NAME, int(cleanSavePathSize));
        else
            Com_BuildPlayerProfilePathNoPrefix(cleanSavePath, int(cleanSavePathSize), "%s",
                                               CONSOLE_DEFAULT_SAVE_NAME);
        return true;
    }
    const size_t len = std::strlen(filename);
    // The copy below includes the terminator and its buffer holds 64 bytes, so 63 characters is
    // the longest name that fits.
    if (len >= cleanSavePathSize || len >= 64)
    {
        Com_Printf(CON_CHANNEL_FILES, "filename '%s' is too long.\n", filename);
        return false;
    }
    char cleaned[64];
    const bool autosaveFolder = I_strnicmp(filename, "autosave", 8) == 0;
    for (size_t i = 0; i <= len; ++i)
    {
        char c = filename[i];
        // Index 8 is the character right after the eight letters of "autosave": "autosave\map"
        // becomes "autosave/map", whereas "autosaves/map" has its slash at 9 and becomes
        // "autosaves-map".
        if (c == '/' || c == '\\')
            c = saveType == SAVE_TYPE_INTERNAL || (i == 8 && autosaveFolder) ? '/' : '-';
        cleaned[i] = c;
    }
    // A name from a script or the console becomes a path: it may not leave the save folder.
    if (!SavePathStaysInFolder(cleaned))
    {
        Com_Printf(CON_CHANNEL_FILES, "filename '%s' is not a save name.\n", filename);
        return false;
    }
    // A path cut to fit would give two long names one file.
    if (Com_BuildPlayerProfilePathNoPrefix(cleanSavePath, int(cleanSavePathSize), "%s.svg", cleaned) >=
        int(cleanSavePathSize))
    {
        // Hands the caller an empty path instead of a cut one.
        cleanSavePath[0] = 0;
        Com_Printf(CON_CHANNEL_FILES, "filename '%s' is too long.\n", filename);
        return false;
    }
    return true;
}

// Closes the file if the write stopped before doing so itself, and returns the shared state to
// idle.
void WriteSaveToDeviceCleanup()
{
    if (saveDeviceParams.fileHandle)
        CloseContextFile(saveDeviceParams.fileHandle);
    saveDeviceParams.fileHandle = 0;
    saveDeviceParams.save_data = nullptr;
    saveDeviceParams.isWriting = false;
}

bool SaveDevice_IsAccessingDevice()
{
    return saveDeviceParams.isWriting;
}

bool SaveDevice_IsSaveSuccessful()
{
    return saveDeviceParams.isSuccessful;
}

// Returns 0 on success and 1 at the first failure, leaving an open handle in saveDeviceParams for
// the cleanup to close. The caller must have set save_data and username.
int WriteSaveToDeviceInternal()
{
    SaveDeviceWriteGlobal& params = saveDeviceParams;
    SaveGame* save = params.save_data;
    const int t0 = Sys_Milliseconds();
    params.fileHandle = OpenContextFile(params.username, "GAME_SAVE_DESCRIPTION", MEMCARD_WRITE,
                                        CL_ControllerIndexFromLocalClient(0));
    if (!params.fileHandle || Memcard_GetOpenError()->isError)
        return 1;

    // DCStoreRange works on whole 32-byte cache lines, so the block starts on one.
    alignas(32) static uint8_t block[SAVE_HEADER_BLOCK_SIZE];
    SaveHeader_Write(&save->header, block);
    const int t1 = Sys_Milliseconds();
    // Pushes the block out of the data cache to main memory, where the device takes it from; it
    // has to follow the encoding above.
    DCStoreRange(block, SAVE_HEADER_BLOCK_SIZE);
    // The counts are checked as well as the error record: a flash error that the system's error screen
    // takes over leaves the record clear.
    if (WriteToMemoryCardFile(params.fileHandle, block, SAVE_HEADER_BLOCK_SIZE) != SAVE_HEADER_BLOCK_SIZE ||
        Memcard_GetWriteError()->isError)
        return 1;

    const int t2 = Sys_Milliseconds();
    // The returned length is the offset at which the client body will start, so a value below the
    // header's size can only mean a failed copy.
    const int length = CopyFileToMemoryCardFile(SAVE_HEADER_BLOCK_SIZE, params.fileHandle,
                                                save->server_memFile.filename, false);
    if (length < SAVE_HEADER_BLOCK_SIZE || Memcard_GetWriteError()->isError)
        return 1;
    if (CopyFileToMemoryCardFile(length, params.fileHandle, save->client_memFile.filename, true) <
            SAVE_FILE_MIN_SIZE ||
        Memcard_GetWriteError()->isError)
        return 1;

    // The new file replaces the old one only when it is closed whole; a close that fails leaves the
    // old file, and this write has failed.
    fileHandle_t handle = params.fileHandle;
    // The handle leaves the shared state before the close, so the cleanup cannot close the same
    // file a second time.
    params.fileHandle = 0;
    CloseContextFile(handle);
    if (Memcard_GetWriteError()->isError)
        return 1;

    const int t3 = Sys_Milliseconds();
    const int t4 = Sys_Milliseconds();
    Com_Printf(CON_CHANNEL_FILES, "Open Start: %i ms\n", t0);
    Com_Printf(CON_CHANNEL_FILES, "write Header Start: %i ms\n", t1);
    Com_Printf(CON_CHANNEL_FILES, "write Body Start: %i ms\n", t2);
    Com_Printf(CON_CHANNEL_FILES, "write Script Start: %i ms\n", t3);
    Com_Printf(CON_CHANNEL_FILES, "write Script finish: %i ms\n", t4);
    Com_Printf(CON_CHANNEL_FILES, "time to open: %i ms\n", t1 - t0);
    Com_Printf(CON_CHANNEL_FILES, "time to write header: %i ms\n", t2 - t1);
    Com_Printf(CON_CHANNEL_FILES, "time to write body: %i ms\n", t3 - t2);
    Com_Printf(CON_CHANNEL_FILES, "time to write script: %i ms\n", t4 - t3);
    params.isSuccessful = true;
    // Reached only after a good close, so a failed write leaves the last save's name as it was.
    SV_SetLastSaveName(params.username);
    return 0;
}

// Runs one write and clears the shared state again whatever the outcome. It returns 0 on success
// and also when saving is switched off, in which case nothing is sent to the clients; 1 is a
// failed write.
int WriteSaveToDevice(SaveGame* save, bool suppressPlayerNotify)
{
    if (NandSavingOff())
        return 0;
    saveDeviceParams.isSuccessful = false;
    if (!suppressPlayerNotify)
        SV_GameSendServerCommand(-1, SV_CMD_CAN_IGNORE, "gamesavestart");
    saveDeviceParams.save_data = save;
    I_strncpyz(saveDeviceParams.username, save->header.filename, sizeof(saveDeviceParams.username));
    saveDeviceParams.internalSave = save->header.internalSave;
    saveDeviceParams.isWriting = true;
    int error;
    // Without this an error thrown during the write would leave the file open and isWriting true.
    try
    {
        error = WriteSaveToDeviceInternal();
    }
    catch (...)
    {
        WriteSaveToDeviceCleanup();
        throw;
    }
    WriteSaveToDeviceCleanup();
    if (!suppressPlayerNotify)
        SV_GameSendServerCommand(-1, SV_CMD_CAN_IGNORE, "gamesaved");
    return error;
}

// Writes a record that awaits its commit or is committed, then finalizes the commit even when the
// write was skipped or failed. A null record or one in another state is refused and also returns
// 0, so 0 alone does not say that a file was written; isWrittenToDevice does.
int SaveMemory_WriteSaveToDevice(SaveGame* save)
{
    if (!save || (save->saveState != AWAITING_COMMIT && save->saveState != COMMITTED))
    {
        Com_Printf(CON_CHANNEL_FILES, "Attempting to write an invalid save buffer\n");
        return 0;
    }
    if (save->isWrittenToDevice)
        Com_Printf(
            CON_CHANNEL_FILES,
            "** Save was already written to a device; it is being saved again.  This is not an error.\n");
    const int start = Sys_Milliseconds();
    int error = 0;
    // With saving off (flash switched off, or a game of several players) nothing is written and that is
    // no error; but the record is not on the device, so a later write of it must not be skipped.
    const bool writes = !Dvar_GetBool("onlinegame") && !Dvar_GetBool("systemlink") &&
                        !Dvar_GetBool("splitscreen") && !NandSavingOff();
    if (writes)
        error = WriteSaveToDevice(save, save->suppressPlayerNotify);
    Com_Printf(CON_CHANNEL_FILES, "time to write: %i  ms\n", Sys_Milliseconds() - start);
    if (writes && !error)
    {
        save->isWrittenToDevice = true;
        ++save_runCounts.toFlash;
    }
    SaveMemory_FinalizeSaveCommit(save);
    return error;
}

// Opens a save for reading and returns its size in bytes, or -1 when it does not open. The caller
// owns the handle and gives it back through CloseDevice.
int OpenDevice(const char* name, fileHandle_t* handle)
{
    ScreenUpdateBegin();
    *handle =
        OpenContextFile(name, "GAME_SAVE_DESCRIPTION", MEMCARD_READ, CL_ControllerIndexFromLocalClient(0));
    const int size = *handle ? GetContextFileSize(*handle) : -1;
    ScreenUpdateEnd();
    return size;
}

// Returns the bytes read, which callers compare with what they asked for, as a short read is not
// an error here. A device error closes the file and drops the level.
int ReadFromDevice(void* buffer, int size, fileHandle_t& handle)
{
    MemcardError error{};
    ScreenUpdateBegin();
    const int count = ReadFromMemoryCard(handle, buffer, size, &error);
    ScreenUpdateEnd();
    if (error.isError)
    {
        // Comes before Com_Error, which leaves this function and would otherwise leave the file
        // open.
        CloseDevice(handle);
        Com_Error(ERR_DROP, "%s", error.errorString);
    }
    return count;
}

void CloseDevice(fileHandle_t& handle)
{
    ScreenUpdateBegin();
    CloseContextFile(handle);
    ScreenUpdateEnd();
    handle = 0;
}

// Checks the file in stages: size, header, version, body sizes, level checksum, then the bodies. A
// failed stage leaves through fail. On success *save is the newly committed record, and the
// returned handle is still open for the caller to close.
fileHandle_t SaveMemory_ReadLoadFromDevice(const char* filename, int checksum, int unused, SaveGame** save)
{
    fileHandle_t handle = 0;
    // Any failure closes the file and ends the level; the committed save in memory is kept until the
    // file has been read and checked whole.
    auto fail = [&](SaveErrorType kind, const char* text)
    {
        // Still zero when the open itself failed.
        if (handle)
            CloseDevice(handle);
        G_SaveError(ERR_DROP, kind, "%s", text);
    };
    const int fileSize = OpenDevice(filename, &handle);
    if (fileSize < 0)
    {
        char text[160];
        Com_sprintf(text, sizeof(text), "\x15G_LoadGame: savegame '%s' not found", filename);
        fail(SAVE_ERROR_MISSING_DEVICE, text);
    }
    alignas(32) static uint8_t block[SAVE_HEADER_BLOCK_SIZE];
    if (ReadFromDevice(block, SAVE_HEADER_BLOCK_SIZE, handle) < SAVE_HEADER_BLOCK_SIZE)
        fail(SAVE_ERROR_MISSING_DEVICE, "\x15G_LoadGame: bad read\n");
    SaveHeader header;
    SaveHeader_Read(block, &header);
    // Tested before the other header fields are used, since a file of another version may lay them
    // out differently.
    if (header.saveVersion != SAVE_VERSION)
    {
        char text[512];
        Com_sprintf(text, sizeof(text),
                    "\x15G_LoadGame: savegame '%s' is wrong version (%i, should be %i)\n%s", header.filename,
                    header.saveVersion, SAVE_VERSION, header.buildNumber);
        fail(SAVE_ERROR_CORRUPT_SAVE, text);
    }
    // Bodies the save buffers cannot hold, or the file does not, are refused before any is read.
    const int serverSize = header.server_bodySize;
    const int clientSize = header.client_bodySize;
    // Each size is bounded on its own first, so the rounded sum cannot overflow. Bodies of 33 and
    // 10 bytes need the header block plus 64 plus 32 bytes of file.
    if (serverSize < 0 || serverSize > SAVE_BUFFER_SIZE || clientSize < 0 ||
        clientSize > CLIENT_SAVE_BUFFER_SIZE ||
        SAVE_HEADER_BLOCK_SIZE + Align32(serverSize) + Align32(clientSize) > fileSize || !saveBufferGlob ||
        !clientSaveBufferGlob)
        fail(SAVE_ERROR_CORRUPT_SAVE, "\x15G_LoadGame: bad read\n");
    // Printed before the checksum test, which comes before the bodies are read: a save of another level is
    // still told by the build that wrote it.
    Com_Printf(CON_CHANNEL_FILES, "Save game build number: %s\n", header.buildNumber);
    if (header.gameCheckSum != checksum)
    {
        char text[256];
        Com_sprintf(text, sizeof(text),
                    "\x15G_LoadGame: the bsp file has changed since the game was saved\n%s\n",
                    header.buildNumber);
        fail(SAVE_ERROR_CORRUPT_SAVE, text);
    }

    // The file is read into the record not committed; it becomes the committed one once whole.
    SaveGame* target = saveMemoryGlob.currentGameSave;
    SaveGame* committed = saveMemoryGlob.committedGameSave;
    if (!target || !committed || committed->server_memFile.buffer || committed->client_memFile.buffer)
    {
        // The committed save still holds the save buffers: nothing of it can be kept.
        SaveMemory_ResetGameBuffers();
        target = saveMemoryGlob.currentGameSave;
    }
    // The write path finds the bodies by these names, so they are carried across the clear and put
    // back.
    const char* serverName = target->server_memFile.filename;
    const char* clientName = target->client_memFile.filename;
    SaveMemory_ClearSaveGame(target, true);
    target->server_memFile.filename = serverName;
    target->client_memFile.filename = clientName;
    MemFile_InitForLoading(&target->server_memFile, false);
    // The padding is read along with the body, which leaves the file at the start of the client
    // body.
    if (ReadFromDevice(target->server_memFile.buffer, Align32(serverSize), handle) != Align32(serverSize))
        fail(SAVE_ERROR_MISSING_DEVICE, "\x15G_LoadGame: bad read\n");
    // The stream ends where the body does, not in what an earlier save left in the buffer.
    std::memset(target->server_memFile.buffer + serverSize, 0, size_t(SAVE_BUFFER_SIZE - serverSize));
    // The true size, without the up to 31 bytes of padding that were read with it.
    target->server_memFile.bufferSize = serverSize;
    MemFile_InitForLoading(&target->client_memFile, true);
    if (ReadFromDevice(target->client_memFile.buffer, Align32(clientSize), handle) != Align32(clientSize))
        fail(SAVE_ERROR_MISSING_DEVICE, "\x15G_LoadGame: bad read\n");
    std::memset(target->client_memFile.buffer + clientSize, 0, size_t(CLIENT_SAVE_BUFFER_SIZE - clientSize));
    target->client_memFile.bufferSize = clientSize;

    // Done once both bodies are in, so a refused file does not change the current campaign.
    const dvar_s* campaign = Dvar_RegisterString("ui_campaign", "american", 0x1000, "The current campaign");
    Dvar_SetString(campaign, header.campaign);
    target->isWrittenToDevice = false;
    target->header = header;
    // The two records swap roles. This line must come first, or the old committed record would be
    // lost.
    saveMemoryGlob.currentGameSave = saveMemoryGlob.committedGameSave;
    saveMemoryGlob.committedGameSave = target;
    g_saveId = SaveMemory_NextSaveId(header.saveId);
    *save = target;
    return handle;
}

// Opens the file and reads its header: true needs a file that opens and carries SAVE_VERSION. The
// bodies are not looked at, so a load can still refuse a save for which this returned true.
bool SaveExists(int controllerIndex, const char* savename)
{
    if (NandSavingOff())
        return false;
    if (!savename[0])
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "SaveExists(\"%s\"): returning false, !savename[0]\n", savename);
        return false;
    }
    ScreenUpdateBegin();
    fileHandle_t handle = OpenContextFile(savename, "GAME_SAVE_DESCRIPTION", MEMCARD_READ,
                                          CL_ControllerIndexFromLocalClient(0));
    ScreenUpdateEnd();
    const MemcardError* openError = Memcard_GetOpenError();
    if (!handle || openError->isError)
    {
        CloseContextFile(handle);
        Com_Printf(CON_CHANNEL_DONT_FILTER,
                   "SaveExists(\"%s\"): returning false, Memcard_GetOpenError()->isError\n", savename);
        Com_Printf(CON_CHANNEL_DONT_FILTER, "  errorCode: %x\n", openError->errorCode);
        Com_Printf(CON_CHANNEL_DONT_FILTER, "  errorString: \"%s\"\n",
                   openError->errorString ? openError->errorString : "");
        return false;
    }
    alignas(32) static uint8_t block[SAVE_HEADER_BLOCK_SIZE];
    MemcardError error{};
    ScreenUpdateBegin();
    ReadFromMemoryCard(handle, block, SAVE_HEADER_BLOCK_SIZE, &error);
    CloseContextFile(handle);
    ScreenUpdateEnd();
    if (error.isError)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "SaveExists(\"%s\"): returning false, error.isError\n", savename);
        return false;
    }
    SaveHeader header;
    SaveHeader_Read(block, &header);
    if (header.saveVersion == SAVE_VERSION)
        return true;
    if (!header.saveVersion)
        Com_Printf(CON_CHANNEL_DONT_FILTER,
                   "SaveExists(\"%s\"): returning false, header.saveVersion == 0, likely doesn't exist\n",
                   savename);
    else
        Com_Printf(CON_CHANNEL_DONT_FILTER,
                   "SaveExists(\"%s\"): returning false, header.saveVersion %i != SAVE_VERSION (%i)\n",
                   savename, header.saveVersion, SAVE_VERSION);
    return false;
}

void SV_DisplaySaveErrorUI()
{
    Dvar_SetBoolByName("cl_paused", false);
    Com_PrintError(CON_CHANNEL_FILES, "Game save Error\n");
    SV_GameSendServerCommand(-1, SV_CMD_CAN_IGNORE, "O");
}
