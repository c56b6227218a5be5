// Flash-memory save storage: the save area's files and sizes, its check at start-up, its creation and
// deletion as background state machines on the flash library's callbacks, and the banner.
//
// The callbacks run as interrupts: they touch only this file's state, the status dvars and the
// loader's reset permission.
#include "platform/nand_save.h"

#include "core/call_trace.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/files.h"
#include "core/hunk.h"
#include "core/pmem.h"
#include "core/profiles.h"
#include "core/q_shared.h"
#include "host/loader/loader.h"
#include "host/os/os.h"
#include "platform/memcard.h"
#include "platform/wii_nand_errors.h"
#include "render/render.h"

#include <cstring>

const dvar_s* wii_nandStatus;
const dvar_s* wii_nandProcessing;
const dvar_s* wii_nandHandlingError;
NANDBanner banner;
int missingCount;

constexpr uint8_t NAND_SAVE_PERM = NAND_PERM_OWNER_READ | NAND_PERM_OWNER_WRITE;
constexpr uint32_t NAND_SAVE_BLOCK = NAND_FSBLOCK_SIZE;
constexpr char NAND_SAVE_PHASE[] = "WiiCreateSave";
constexpr char NAND_BANNER_FILE[] = "banner.bin";

static bool s_bannerBuilt; // the creation writes the banner built here; a later module run builds it anew

// ---- the save area ---------------------------------------------------------------------------------

enum NandInitialData
{
    NAND_INITIAL_ZEROS,
    NAND_INITIAL_PROFILE_LIST,
    NAND_INITIAL_CHECKED_FILE,
};

struct NandSaveFile
{
    char name[NAND_MAX_PATH];
    uint32_t blocks;
    NandInitialData initialData;
};

static const char* const asyncDirs[NAND_SAVE_DIR_COUNT] = {"0", "1", "2", "3", "4"};

// A profile slot's files, in the order of the table.
static const struct
{
    const char* name;
    uint32_t blocks;
    NandInitialData initialData;
} s_slotFiles[] = {
    {"common.dat", 1, NAND_INITIAL_CHECKED_FILE},   {"configsp.dat", 1, NAND_INITIAL_CHECKED_FILE},
    {"configmp.dat", 2, NAND_INITIAL_CHECKED_FILE}, {"mpstats.dat", 1, NAND_INITIAL_CHECKED_FILE},
    {"savegame.svg", 94, NAND_INITIAL_ZEROS},
};
static_assert(1 + NAND_SAVE_DIR_COUNT * std::size(s_slotFiles) == NAND_SAVE_FILE_COUNT);
static_assert(94 * NAND_SAVE_BLOCK == uint32_t(MEMCARD_SAVE_FILE_SIZE));

static NandSaveFile NandSave_File(int index)
{
    NandSaveFile file{};
    if (index == 0)
    {
        I_strncpyz(file.name, "brvulv.dat", sizeof(file.name));
        file.blocks = 1;
        file.initialData = NAND_INITIAL_PROFILE_LIST;
        return file;
    }
    int slot = (index - 1) / int(std::size(s_slotFiles));
    const auto& entry = s_slotFiles[(index - 1) % int(std::size(s_slotFiles))];
    Com_sprintf(file.name, sizeof(file.name), "%d/%s", slot, entry.name);
    file.blocks = entry.blocks;
    file.initialData = entry.initialData;
    return file;
}

// What the creation and the deletion clear before anything else: the profile list, the profile
// folders with all they hold, and any temporary copy a cut write left, so that a re-created area has
// exactly the files and sizes of a new one.
static const char* const s_profileEntries[] = {
    "brvulv.dat", "0", "1", "2", "3", "4", "ctxsave.tmp", "store0.tmp", "store1.tmp", "brvulv.tmp"};

// The empty profile list: a checked file over 176 bytes holding no current slot and five empty names.
static void NandSave_EmptyProfileList(uint8_t* out)
{
    std::memset(out, 0, NAND_EMPTY_PROFILE_LIST_SIZE);
    std::memset(out + sizeof(CheckedFileHeader), 0xFF, 4);
    reinterpret_cast<CheckedFileHeader*>(out)->Init(NAND_EMPTY_PROFILE_LIST_SIZE);
}

static void NandSave_SetStatus(int status)
{
    Dvar_SetInt(wii_nandStatus, status);
}

static int NandSave_Status()
{
    return wii_nandStatus ? wii_nandStatus->current.integer : NAND_STATUS_OK;
}

void Memcard_InitializeSystem()
{
    MemCard_ClearState();
    // The banner a run before built may hold pictures this run's materials do not: a creation before this
    // run's check would write it, and the check, which builds the banner anew, would find the area damaged.
    s_bannerBuilt = false;
    wii_nandStatus = Dvar_RegisterInt("wii_nandStatus", 0, -1, 4, 0, "Status.");
    wii_nandProcessing = Dvar_RegisterBool("wii_nandProcessing", false, 0, "Performing an async operation.");
    wii_nandHandlingError = Dvar_RegisterBool("wii_nandHandlingError", false, 0,
                                              "Trying to report an error - don't read or write yet.");
}

// ---- banner ----------------------------------------------------------------------------------------

// A picture whose image holds fewer pixels than the banner's (the default material standing in for a
// missing one) would be read past its end: the banner keeps its blank picture.
static void NandSave_CopyMaterialPixels(const char* name, uint8_t* out, int size)
{
    int bytes = 0;
    const uint8_t* pixels = Material_FirstImagePixels(Material_RegisterHandle(name, 3), &bytes);
    if (pixels && bytes >= size)
        std::memcpy(out, pixels, size_t(size));
}

void InitBanner()
{
    static const char16_t title[] = u"Brandvell: Ulvaren";
    static const char16_t subtitle[] = u"Profile Data";
    NANDInitBanner(&banner, 1, reinterpret_cast<const uint16_t*>(title),
                   reinterpret_cast<const uint16_t*>(subtitle));
    NandSave_CopyMaterialPixels("wii_nand_banner", banner.bannerTexture, NAND_BANNER_TEXTURE_SIZE);
    for (int i = 0; i < NAND_BANNER_ICON_MAX; ++i)
    {
        char name[32];
        Com_sprintf(name, sizeof(name), "wii_nand_icon%d", i);
        NandSave_CopyMaterialPixels(name, banner.iconTexture[i], NAND_BANNER_ICON_SIZE);
        NANDSetIconSpeed(&banner, i, 3);
    }
    s_bannerBuilt = true;
}

// ---- the check at start-up -------------------------------------------------------------------------

// Reads a whole file into a page block; the length, or -1 (a missing file only records its result).
static int My_ReadFile(const char* path, void** buffer)
{
    *buffer = nullptr;
    NANDFileInfo file;
    int32_t result = NANDOpen(path, &file, NAND_ACCESS_READ);
    if (result != NAND_RESULT_OK)
    {
        if (result == NAND_RESULT_NOEXISTS)
            gLastNANDError = result;
        else
            WiiHandleNANDError(result);
        return -1;
    }
    uint32_t length = 0;
    result = NANDGetLength(&file, &length);
    void* block = nullptr;
    if (result == NAND_RESULT_OK && length > 0)
    {
        uint32_t rounded = (length + 31) & ~31u;
        block = Z_VirtualAllocInternal(int(rounded));
        int32_t read = NANDRead(&file, block, rounded);
        if (read != int32_t(length))
            result = read < 0 ? read : NAND_RESULT_UNKNOWN;
    }
    NANDClose(&file);
    if (result != NAND_RESULT_OK)
    {
        if (block)
            Z_VirtualFreeInternal(block);
        WiiHandleNANDError(result);
        return -1;
    }
    *buffer = block;
    return int(length);
}

bool CheckFileBytes(const void* data, int length, const void* testBuffer, int testSize)
{
    if (testBuffer)
        return length == testSize && std::memcmp(data, testBuffer, size_t(testSize)) == 0;
    return FS_CheckedFileDataLength(data, length) >= 0;
}

static bool CheckFile(const char* path, const void* testBuffer, int testSize)
{
    void* data;
    int length = My_ReadFile(path, &data);
    if (length < 0)
    {
        if (gLastNANDError == NAND_RESULT_NOEXISTS)
            ++missingCount;
        else
            NandSave_SetStatus(NAND_STATUS_DAMAGED);
        return false;
    }
    bool good = CheckFileBytes(data, length, testBuffer, testSize);
    if (data)
        Z_VirtualFreeInternal(data);
    if (!good)
        NandSave_SetStatus(NAND_STATUS_DAMAGED);
    return good;
}

static bool CheckSaveFile(const char* path)
{
    NANDFileInfo file;
    int32_t result = NANDOpen(path, &file, NAND_ACCESS_READ);
    if (result != NAND_RESULT_OK)
    {
        if (result == NAND_RESULT_NOEXISTS)
        {
            gLastNANDError = result;
            ++missingCount;
        }
        else
            WiiHandleNANDError(result);
        return false;
    }
    uint32_t length = 0;
    result = NANDGetLength(&file, &length);
    NANDClose(&file);
    // Every length the save writer makes is sound: the area's size, or a longer save that was not cut.
    if (result != NAND_RESULT_OK || length < uint32_t(MEMCARD_SAVE_FILE_SIZE) ||
        length > uint32_t(MEMCARD_SAVE_FILE_MAX_SIZE) || length % 32 != 0)
    {
        NandSave_SetStatus(NAND_STATUS_DAMAGED);
        return false;
    }
    return true;
}

// What the check found, apart: the profile list, the settings files and the banner, which the profiles
// stand on, and the saved games, each of which only its own load needs.
struct NandAreaCheck
{
    bool profiles;
    bool saves;
};

static NandAreaCheck NandSave_CheckArea()
{
    missingCount = 0;
    NandAreaCheck check{CheckFile("brvulv.dat", nullptr, 0), true};
    for (int slot = 0; slot < NAND_SAVE_DIR_COUNT; ++slot)
    {
        char path[NAND_MAX_PATH];
        for (const char* name : {"common.dat", "configsp.dat", "configmp.dat"})
        {
            Com_sprintf(path, sizeof(path), "%d/%s", slot, name);
            check.profiles = CheckFile(path, nullptr, 0) && check.profiles;
        }
        Com_sprintf(path, sizeof(path), "%d/savegame.svg", slot);
        check.saves = CheckSaveFile(path) && check.saves;
    }
    check.profiles = CheckFile(NAND_BANNER_FILE, &banner, int(sizeof(banner))) && check.profiles;
    if (missingCount == NAND_SAVE_CHECKED_FILES)
        NandSave_SetStatus(NAND_STATUS_MISSING);
    else if (missingCount > 0)
        NandSave_SetStatus(NAND_STATUS_DAMAGED);
    return check;
}

bool CheckFiles()
{
    const NandAreaCheck check = NandSave_CheckArea();
    return check.profiles && check.saves;
}

// ---- free space ------------------------------------------------------------------------------------

static uint32_t asyncAnswer;
static NANDCommandBlock s_checkBlock;

static void NandSave_TakeSpaceAnswer(uint32_t answer)
{
    if (answer & NAND_CHECK_SYS_NOSPACE)
        NandSave_SetStatus(NAND_STATUS_NO_BLOCKS);
    else if (answer & NAND_CHECK_SYS_NOINODE)
        NandSave_SetStatus(NAND_STATUS_NO_INODES);
}

static void CheckHandler(int32_t result, NANDCommandBlock* block)
{
    if (result != NAND_RESULT_OK)
        WiiHandleNANDError(result);
    else
        NandSave_TakeSpaceAnswer(asyncAnswer);
}

void WiiCheckNANDSpace(bool async)
{
    asyncAnswer = 0xFFFFFFFF;
    if (async)
    {
        s_checkBlock = NANDCommandBlock{};
        int32_t result = NANDCheckAsync(NAND_SAVE_CHECK_BLOCKS, NAND_SAVE_CHECK_INODES, &asyncAnswer,
                                        CheckHandler, &s_checkBlock);
        if (result != NAND_RESULT_OK)
            WiiHandleNANDError(result);
        return;
    }
    int32_t result = NANDCheck(NAND_SAVE_CHECK_BLOCKS, NAND_SAVE_CHECK_INODES, &asyncAnswer);
    CheckHandler(result, nullptr);
}

// ---- creation and deletion -------------------------------------------------------------------------

enum CreateOp
{
    CREATE_DELETE_BANNER,
    CREATE_DELETE_PROFILES,
    CREATE_CREATE_DIR,
    CREATE_CREATE_FILE,
    CREATE_OPEN_FILE,
    CREATE_WRITE0_FILE,
    CREATE_WRITE_FILE,
    CREATE_CLOSE_FILE,
    CREATE_CREATE_BANNER,
    CREATE_OPEN_BANNER,
    CREATE_WRITE_BANNER,
    CREATE_CLOSE_BANNER,
    CREATE_END,
};

enum DeleteOp
{
    DELETE_BANNER,
    DELETE_PROFILES,
    DELETE_CHECK_SPACE,
    DELETE_CHECK_SPACE_END,
    DELETE_END,
};

// What a step's result may be for the step to count as done.
enum NandStepKind
{
    NAND_STEP_PLAIN,
    NAND_STEP_CREATE, // already existing is fine
    NAND_STEP_DELETE, // already missing is fine
    NAND_STEP_WRITE,  // the count asked for
};

static NANDCommandBlock s_block; // userData: the step
static int32_t asyncResult;
static const char* asyncLastFunc;
static uint8_t* asyncBuffer; // zeroes the pre-sized files; held from the start until the last file
static uint32_t asyncCount;
static bool asyncOpened;
static int asyncDirIndex;
static int asyncFileIndex;
static int s_deleteIndex; // the next entry of s_profileEntries
static NandStepKind s_stepKind;
static NANDFileInfo s_fileInfo;
alignas(32) static uint8_t tempBuffer[NAND_SAVE_BLOCK];
static uint8_t s_emptyProfileList[NAND_EMPTY_PROFILE_LIST_SIZE];
static uint8_t s_emptyCheckedFile[sizeof(CheckedFileHeader)];

static int NandSave_Step()
{
    return int(reinterpret_cast<intptr_t>(s_block.userData));
}

static void NandSave_SetStep(int step)
{
    s_block.userData = reinterpret_cast<void*>(intptr_t(step));
}

static bool NandSave_ResultAccepted(int32_t result)
{
    switch (s_stepKind)
    {
    case NAND_STEP_WRITE:
        return result == int32_t(asyncCount);
    case NAND_STEP_CREATE:
        return result == NAND_RESULT_OK || result == NAND_RESULT_EXISTS;
    case NAND_STEP_DELETE:
        return result == NAND_RESULT_OK || result == NAND_RESULT_NOEXISTS;
    default:
        return result == NAND_RESULT_OK;
    }
}

static void NandSave_FreeBuffer()
{
    if (!asyncBuffer)
        return;
    PMem_Free(NAND_SAVE_PHASE, PHYS_ALLOC_HIGH);
    asyncBuffer = nullptr;
}

static void NandSave_EndOperation()
{
    Dvar_SetBool(wii_nandProcessing, false);
    gOKToReset = true;
}

// Any result the step does not accept ends the operation; a short write leaves the status alone.
static void NandSave_Fail(int32_t result)
{
    asyncResult = result;
    NandSave_FreeBuffer();
    if (asyncOpened)
    {
        NANDClose(&s_fileInfo);
        asyncOpened = false;
    }
    if (result < 0 && !WiiHandleNANDError(result))
        NandSave_SetStatus(NAND_STATUS_DAMAGED);
    NandSave_EndOperation();
}

// Starts a flash call as the current step's; its start result (0 when it runs).
static int32_t NandSave_Start(NandStepKind kind, const char* function, int32_t started)
{
    s_stepKind = kind;
    asyncLastFunc = function;
    return started;
}

static void CreateHandler(int32_t result, NANDCommandBlock* block);
static void DeleteHandler(int32_t result, NANDCommandBlock* block);

// Deletes the next of the profile entries; false once all are gone.
static bool NandSave_DeleteNextProfileEntry(NANDCallback handler, int32_t* started)
{
    if (s_deleteIndex >= int(std::size(s_profileEntries)))
        return false;
    *started = NandSave_Start(NAND_STEP_DELETE, "NANDDeleteAsync",
                              NANDDeleteAsync(s_profileEntries[s_deleteIndex++], handler, &s_block));
    return true;
}

// Moves the creation past the step just done and starts the next call. True when a call was started
// (*started is its start result); false when the creation has ended.
static bool CreateStartNext(int32_t* started)
{
    for (;;)
    {
        int step = NandSave_Step();
        NandSaveFile file = NandSave_File(asyncFileIndex < 0 ? 0 : asyncFileIndex);
        switch (step)
        {
        case CREATE_DELETE_BANNER:
            *started = NandSave_Start(NAND_STEP_DELETE, "NANDDeleteAsync",
                                      NANDDeleteAsync(NAND_BANNER_FILE, CreateHandler, &s_block));
            NandSave_SetStep(CREATE_DELETE_PROFILES);
            return true;
        case CREATE_DELETE_PROFILES:
            if (NandSave_DeleteNextProfileEntry(CreateHandler, started))
                return true;
            NandSave_SetStep(CREATE_CREATE_DIR);
            continue;
        case CREATE_CREATE_DIR:
            if (++asyncDirIndex < NAND_SAVE_DIR_COUNT)
            {
                *started = NandSave_Start(
                    NAND_STEP_CREATE, "NANDCreateDirAsync",
                    NANDCreateDirAsync(asyncDirs[asyncDirIndex], NAND_SAVE_PERM, 0, CreateHandler, &s_block));
                return true;
            }
            NandSave_SetStep(CREATE_CREATE_FILE);
            continue;
        case CREATE_CREATE_FILE:
            if (++asyncFileIndex < NAND_SAVE_FILE_COUNT)
            {
                file = NandSave_File(asyncFileIndex);
                *started =
                    NandSave_Start(NAND_STEP_CREATE, "NANDCreateAsync",
                                   NANDCreateAsync(file.name, NAND_SAVE_PERM, 0, CreateHandler, &s_block));
                NandSave_SetStep(CREATE_OPEN_FILE);
                return true;
            }
            NandSave_FreeBuffer();
            NandSave_SetStep(CREATE_CREATE_BANNER);
            continue;
        case CREATE_OPEN_FILE:
            *started = NandSave_Start(
                NAND_STEP_PLAIN, "NANDOpenAsync",
                NANDOpenAsync(file.name, &s_fileInfo, NAND_ACCESS_WRITE, CreateHandler, &s_block));
            NandSave_SetStep(CREATE_WRITE0_FILE);
            return true;
        case CREATE_WRITE0_FILE:
        {
            asyncOpened = true;
            std::memset(tempBuffer, 0, sizeof(tempBuffer));
            if (file.initialData == NAND_INITIAL_PROFILE_LIST)
                std::memcpy(tempBuffer, s_emptyProfileList, sizeof(s_emptyProfileList));
            else if (file.initialData == NAND_INITIAL_CHECKED_FILE)
                std::memcpy(tempBuffer, s_emptyCheckedFile, sizeof(s_emptyCheckedFile));
            asyncCount = NAND_SAVE_BLOCK;
            *started =
                NandSave_Start(NAND_STEP_WRITE, "NANDWriteAsync",
                               NANDWriteAsync(&s_fileInfo, tempBuffer, asyncCount, CreateHandler, &s_block));
            NandSave_SetStep(CREATE_WRITE_FILE);
            return true;
        }
        case CREATE_WRITE_FILE:
            NandSave_SetStep(CREATE_CLOSE_FILE);
            if (file.blocks <= 1)
                continue;
            asyncCount = (file.blocks - 1) * NAND_SAVE_BLOCK;
            *started =
                NandSave_Start(NAND_STEP_WRITE, "NANDWriteAsync",
                               NANDWriteAsync(&s_fileInfo, asyncBuffer, asyncCount, CreateHandler, &s_block));
            return true;
        case CREATE_CLOSE_FILE:
            *started = NandSave_Start(NAND_STEP_PLAIN, "NANDCloseAsync",
                                      NANDCloseAsync(&s_fileInfo, CreateHandler, &s_block));
            asyncOpened = false;
            NandSave_SetStep(CREATE_CREATE_FILE);
            return true;
        case CREATE_CREATE_BANNER:
            *started =
                NandSave_Start(NAND_STEP_CREATE, "NANDCreateAsync",
                               NANDCreateAsync(NAND_BANNER_FILE, NAND_SAVE_PERM, 0, CreateHandler, &s_block));
            NandSave_SetStep(CREATE_OPEN_BANNER);
            return true;
        case CREATE_OPEN_BANNER:
            *started = NandSave_Start(
                NAND_STEP_PLAIN, "NANDOpenAsync",
                NANDOpenAsync(NAND_BANNER_FILE, &s_fileInfo, NAND_ACCESS_WRITE, CreateHandler, &s_block));
            NandSave_SetStep(CREATE_WRITE_BANNER);
            return true;
        case CREATE_WRITE_BANNER:
            asyncOpened = true;
            asyncCount = sizeof(banner);
            *started =
                NandSave_Start(NAND_STEP_WRITE, "NANDWriteAsync",
                               NANDWriteAsync(&s_fileInfo, &banner, asyncCount, CreateHandler, &s_block));
            NandSave_SetStep(CREATE_CLOSE_BANNER);
            return true;
        case CREATE_CLOSE_BANNER:
            *started = NandSave_Start(NAND_STEP_PLAIN, "NANDCloseAsync",
                                      NANDCloseAsync(&s_fileInfo, CreateHandler, &s_block));
            asyncOpened = false;
            NandSave_SetStep(CREATE_END);
            return true;
        default:
            NandSave_SetStatus(NAND_STATUS_OK);
            NandSave_EndOperation();
            return false;
        }
    }
}

// Runs one machine from a call's result: each accepted result starts the next call; a start that fails
// (or answers "exists" or "missing" at once) is taken as that call's result without waiting.
static void NandSave_Run(int32_t result, bool (*startNext)(int32_t*))
{
    for (;;)
    {
        if (!NandSave_ResultAccepted(result))
        {
            NandSave_Fail(result);
            return;
        }
        int32_t started;
        if (!startNext(&started))
            return;
        if (started == NAND_RESULT_OK)
            return;
        result = started;
    }
}

static void CreateHandler(int32_t result, NANDCommandBlock* block)
{
    NandSave_Run(result, CreateStartNext);
}

static void NandSave_BeginOperation(int firstStep)
{
    Com_ResetPlayerProfiles();
    s_block = NANDCommandBlock{};
    NandSave_SetStep(firstStep);
    asyncResult = 0;
    asyncOpened = false;
    s_deleteIndex = 0;
    s_stepKind = NAND_STEP_PLAIN;
    NandSave_SetStatus(NAND_STATUS_MISSING);
    Dvar_SetBool(wii_nandProcessing, true);
    gOKToReset = false;
}

void WiiCreateSave()
{
    if (!s_bannerBuilt)
        InitBanner();
    NandSave_EmptyProfileList(s_emptyProfileList);
    reinterpret_cast<CheckedFileHeader*>(s_emptyCheckedFile)->Init();
    if (!asyncBuffer)
    {
        PMem_BeginAlloc(NAND_SAVE_PHASE, PHYS_ALLOC_HIGH, TRACK_MISC);
        asyncBuffer = static_cast<uint8_t*>(PMem_AllocNamed(uint32_t(MEMCARD_SAVE_FILE_SIZE), 32, PHYS_MEM2,
                                                            PHYS_ALLOC_HIGH, "asyncBuffer", TRACK_MISC));
        PMem_EndAlloc(NAND_SAVE_PHASE, PHYS_ALLOC_HIGH);
        std::memset(asyncBuffer, 0, size_t(MEMCARD_SAVE_FILE_SIZE));
    }
    asyncDirIndex = -1;
    asyncFileIndex = -1;
    NandSave_BeginOperation(CREATE_DELETE_BANNER);
    CreateHandler(NAND_RESULT_OK, &s_block);
}

static bool DeleteStartNext(int32_t* started)
{
    for (;;)
    {
        switch (NandSave_Step())
        {
        case DELETE_BANNER:
            *started = NandSave_Start(NAND_STEP_DELETE, "NANDDeleteAsync",
                                      NANDDeleteAsync(NAND_BANNER_FILE, DeleteHandler, &s_block));
            NandSave_SetStep(DELETE_PROFILES);
            return true;
        case DELETE_PROFILES:
            if (NandSave_DeleteNextProfileEntry(DeleteHandler, started))
                return true;
            NandSave_SetStep(DELETE_CHECK_SPACE);
            continue;
        case DELETE_CHECK_SPACE:
            asyncAnswer = 0xFFFFFFFF;
            *started = NandSave_Start(NAND_STEP_PLAIN, "NANDCheckAsync",
                                      NANDCheckAsync(NAND_SAVE_CHECK_BLOCKS, NAND_SAVE_CHECK_INODES,
                                                     &asyncAnswer, DeleteHandler, &s_block));
            NandSave_SetStep(DELETE_CHECK_SPACE_END);
            return true;
        case DELETE_CHECK_SPACE_END:
            NandSave_TakeSpaceAnswer(asyncAnswer);
            NandSave_SetStep(DELETE_END);
            continue;
        default:
            NandSave_EndOperation();
            return false;
        }
    }
}

static void DeleteHandler(int32_t result, NANDCommandBlock* block)
{
    NandSave_Run(result, DeleteStartNext);
}

void WiiDeleteSave()
{
    NandSave_BeginOperation(DELETE_BANNER);
    DeleteHandler(NAND_RESULT_OK, &s_block);
}

// ---- start-up --------------------------------------------------------------------------------------

// Runs the start-up configs without a profile; an error in them is cleaned up and start-up goes on.
static void NandSave_ExecStartupConfigsAlone()
{
    try
    {
        ComErrorSite site;
        Com_ExecStartupConfigs(0, nullptr);
    }
    catch (const ComErrorUnwind&)
    {
    }
    if (com_errorEntered)
        Com_ErrorCleanup();
}

void WiiCheckNAND()
{
    COM_TRACE_CALL();
    bool ok = true;
    if (IsFirstInvocation())
    {
        if (NandSave_Status() == NAND_STATUS_OK)
        {
            InitBanner();
            DCStoreRange(&banner, sizeof(banner));
            const NandAreaCheck check = NandSave_CheckArea();
            // A bad saved game leaves the area damaged, but costs only that save: the profile and its
            // settings load, and the save's own load refuses it.
            ok = check.profiles;
            if (!check.profiles || !check.saves)
            {
                if (NandSave_Status() == NAND_STATUS_MISSING)
                    WiiCheckNANDSpace(false);
            }
        }
        else
            ok = false;
    }
    if (NandSave_Status() == NAND_STATUS_NO_SAVING)
    {
        Dvar_SetStringByName("com_playerProfile", "player");
        Dvar_SetIntByName("ui_playerProfileAlreadyChosen", 1);
        Dvar_SetStringByName("name", "player");
        ok = false;
    }
    if (ok)
    {
        try
        {
            ComErrorSite site;
            if (Com_SetInitialPlayerProfile(0))
                return;
        }
        catch (const ComErrorUnwind&)
        {
            if (gLastNANDError == NAND_RESULT_ECC_CRIT || gLastNANDError == NAND_RESULT_AUTHENTICATION)
                NandSave_SetStatus(NAND_STATUS_DAMAGED);
            if (com_errorEntered)
                Com_ErrorCleanup();
        }
    }
    NandSave_ExecStartupConfigsAlone();
}
