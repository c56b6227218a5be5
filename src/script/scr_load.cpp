// Loading a level's scripts: the program memory, one file at a time read as a raw file, parsed and
// compiled (the compiler calls back here for every file a file names), function handles, and the end
// of a load and of a level.
#include "script/scr_load.h"

#include "core/com_print.h"
#include "core/hunk.h"
#include "core/pmem.h"
#include "core/q_shared.h"
#include "platform/wii_errors.h"
#include "script/scr_animtree.h"
#include "script/scr_error.h"
#include "script/scr_fields.h"
#include "script/scr_parser.h"
#include "script/scr_yacc.h"

#include <cctype>
#include <cstring>

#ifdef BRANDVELL_TEST_HOOKS
const char* (*g_scrLoadSourceHook)(scriptInstance_t inst, const char* extFilename);
#endif

namespace
{
// Scr_BeginLoadScripts points this at the program memory of the instance being loaded, so both
// instances share one pointer and the latest TempMemoryReset decides where the Temp functions
// allocate.
HunkUser* g_tempUser;

constexpr int SCR_SERVER_PROGRAM_SIZE = 832 * 1024;
constexpr int SCR_CLIENT_PROGRAM_SIZE = 192 * 1024;
// Room for a name of up to 59 characters, the four of ".gsc" or ".csc", and the ending 0.
constexpr int SCR_FILENAME_LEN = 64;

// Takes the address of the field so the id is zeroed along with the object; a second call on the
// same field then does nothing. The object is emptied first because RemoveRefToEmptyObject expects
// one without children.
void Scr_ReleaseLoadObject(scriptInstance_t inst, unsigned int* id)
{
    if (!*id)
        return;
    ClearObject(inst, *id);
    RemoveRefToEmptyObject(inst, *id);
    *id = 0;
}
} // namespace

// ---- temporary memory ------------------------------------------------------------------------------

void TempMemoryReset(HunkUser* user)
{
    g_tempUser = user;
}

// The load code calls this with size 0 to learn the current position in the hunk without taking
// any of it.
void* TempMalloc(int size)
{
    return Hunk_UserAlloc(g_tempUser, size, 1);
}

void* TempMallocAlign(int size)
{
    return Hunk_UserAllocAlign(g_tempUser, size);
}

void* TempMallocAlignStrict(int size)
{
    return Hunk_UserAllocAlignStrict(g_tempUser, size);
}

void TempMemorySetPos(void* pos)
{
    Hunk_UserSetPos(g_tempUser, pos);
}

// ---- canonical name indices ------------------------------------------------------------------------

void SL_BeginLoadScripts(scriptInstance_t inst)
{
    SL_ResetCanonicalStrings(inst);
}

void SL_EndLoadScripts() {}

// An empty token passes, since the loop finds nothing to refuse. The cast keeps bytes above 127
// from reaching the class test as negative values.
bool Scr_IsIdentifier(const char* token)
{
    for (; *token; ++token)
        if (!I_iscsym(static_cast<unsigned char>(*token)))
            return false;
    return true;
}

// ---- a load ----------------------------------------------------------------------------------------

void Scr_BeginLoadScripts(scriptInstance_t inst, int user)
{
    scrCompilePub_t& pub = gScrCompilePub[inst];
    scrVarPub_t& varPub = gScrVarPub[inst];
    // Stays set until Scr_EndLoadScripts; Scr_FreeScripts reads it to close a load that was left
    // open.
    pub.script_loading = true;
    Scr_InitOpcodeLookup(inst);
    // These five arrays live for one load: Scr_EndLoadScripts releases them and sets their ids
    // back to 0.
    pub.loadedscripts = Scr_AllocArray(inst);
    pub.scriptsPos = Scr_AllocArray(inst);
    pub.scriptsCount = Scr_AllocArray(inst);
    pub.builtinFunc = Scr_AllocArray(inst);
    pub.builtinMeth = Scr_AllocArray(inst);
    const bool server = inst == SCRIPTINSTANCE_SERVER;
    varPub.programHunkUser =
        Hunk_UserCreate(server ? SCR_SERVER_PROGRAM_SIZE : SCR_CLIENT_PROGRAM_SIZE,
                        server ? "Scr_BeginLoadScripts(server)" : "Scr_BeginLoadScripts(client)", true, false,
                        false, TRACK_SCRIPT);
    // Must come before the TempMalloc(0) below, which would otherwise give a position in the
    // previous user's memory. That position becomes the base from which function handles are
    // counted.
    TempMemoryReset(varPub.programHunkUser);
    varPub.programBuffer = static_cast<const char*>(TempMalloc(0));
    pub.programLen = 0;
    varPub.endScriptBuffer = nullptr;
    SL_BeginLoadScripts(inst);
    varPub.fieldBuffer = nullptr;
    pub.value_count = 0;
    Scr_ClearErrorMessage(inst);
    pub.func_table_size = 0;
    // Nothing of an earlier program remains to merge with or to collect into.
    pub.opcodePos = nullptr;
    pub.developer_statement = 0;
    gScrCompileGlob[inst] = scrCompileGlob_t{};
    gScrAnimPub[inst].animTreeNames = 0;
    Scr_SetLoadedImpureScript(false);
    Scr_BeginLoadAnimTrees(inst, user);
}

// Loads and compiles a file once per load; the first file and the files it names share it.
static unsigned int Scr_LoadFile(scriptInstance_t inst, const char* filename, PrecacheEntry* entries,
                                 int entriesCount)
{
    scrCompilePub_t& pub = gScrCompilePub[inst];
    scrParserPub_t& parser = gScrParserPub[inst];
    WiiHandleErrors();
    const unsigned int name = Scr_CreateCanonicalFilename(inst, filename);
    // A file seen before may still be compiling further up the call chain. Its position object is
    // returned even if it is not filled yet; a file whose source was not found has no entry in
    // scriptsPos and gives 0 again without another read.
    if (FindVariable(inst, pub.loadedscripts, name))
    {
        SL_RemoveRefToString(inst, name);
        const unsigned int posId = FindVariable(inst, pub.scriptsPos, name);
        return posId ? FindObject(inst, posId) : 0;
    }
    // Entered before the file is read, so that two files naming each other end the recursion: A
    // loads B, B asks for A, and the lookup above answers.
    const unsigned int scriptId = GetNewVariable(inst, pub.loadedscripts, name);
    // Gives back the reference from Scr_CreateCanonicalFilename. The code below goes on using
    // name, relying on the loadedscripts entry to keep the string alive.
    SL_RemoveRefToString(inst, name);

    const char* nameText = SL_ConvertToString(name, inst);
    char extFilename[SCR_FILENAME_LEN];
    // The prefix is 13 characters long. On the client instance "clientscripts/fx" becomes
    // "clientscripts/fx.csc" while "maps/fx" becomes "maps/fx.gsc"; the server instance takes
    // ".gsc" for both.
    const bool client = inst == SCRIPTINSTANCE_CLIENT && !strncmp(nameText, "clientscripts", 13);
    Com_JoinText(extFilename, sizeof(extFilename), {nameText, client ? ".csc" : ".gsc"});

    // Compiling can re-enter this function for another file, so the parser state of the outer file
    // is kept in locals and put back at the end.
    const char* oldSourceBuf = parser.sourceBuf;
    const char* sourceBuffer;
#ifdef BRANDVELL_TEST_HOOKS
    if (g_scrLoadSourceHook)
        sourceBuffer = g_scrLoadSourceHook(inst, extFilename);
    else
#endif
        sourceBuffer =
            Scr_AddSourceBuffer(inst, nameText, extFilename, static_cast<const char*>(TempMalloc(0)), true);
    if (!sourceBuffer)
        return 0;
    const unsigned int oldAnimTreeNames = gScrAnimPub[inst].animTreeNames;
    gScrAnimPub[inst].animTreeNames = 0;
    pub.far_function_count = 0;
    Scr_InitAllocNode(inst);
    const char* oldFilename = parser.scriptfilename;
    // Points into this call's stack frame, so the old pointer has to be restored before returning.
    parser.scriptfilename = extFilename;
    pub.in_ptr = "+";
    pub.parseBuf = sourceBuffer;
    sval_u parseData;
    ScriptParse(inst, &parseData, 0);
    // Both objects are made before compiling, so a file that names this one in a cycle finds its
    // position object. They are also made when the parse yields no node, and such a file still
    // returns its object.
    const unsigned int filePosId = GetObject(inst, GetVariable(inst, pub.scriptsPos, name));
    const unsigned int fileCountId = GetObject(inst, GetVariable(inst, pub.scriptsCount, name));
    if (parseData.node)
        ScriptCompile(inst, parseData, filePosId, fileCountId, scriptId, entries, entriesCount);
    parser.scriptfilename = oldFilename;
    parser.sourceBuf = oldSourceBuf;
    gScrAnimPub[inst].animTreeNames = oldAnimTreeNames;
    return filePosId;
}

unsigned int Scr_LoadScriptInternal(scriptInstance_t inst, const char* filename, PrecacheEntry* entries,
                                    int entriesCount)
{
    return Scr_LoadFile(inst, filename, entries, entriesCount);
}

unsigned int Scr_LoadScript(scriptInstance_t inst, const char* filename)
{
    // The outermost load starts with an empty precache list held on this frame; nested loads come
    // through Scr_LoadScriptInternal with the list and count of their caller.
    PrecacheEntry entries[SCR_MAX_PRECACHE_ENTRIES];
    return Scr_LoadFile(inst, filename, entries, 0);
}

void Scr_PostCompileScripts(scriptInstance_t inst) {}

int Scr_GetFunctionHandle(scriptInstance_t inst, const char* filename, const char* name)
{
#ifdef BRANDVELL_TEST_HOOKS
    int captured;
    if (Scr_CaptureFunctionHandle(inst, &captured))
        return captured;
#endif
    const scrCompilePub_t& pub = gScrCompilePub[inst];
    // Scr_EndLoadScripts zeroes scriptsPos, so handles must be fetched between the begin and the
    // end of a load; afterwards this returns 0.
    if (!pub.scriptsPos)
        return 0;
    const unsigned int file = Scr_CreateCanonicalFilename(inst, filename);
    const unsigned int id = FindVariable(inst, pub.scriptsPos, file);
    SL_RemoveRefToString(inst, file);
    if (!id)
        return 0;
    // A lookup that adds no string: a name absent from the string table cannot be a function of
    // the file.
    const unsigned int str = SL_FindLowercaseString(name, inst);
    if (!str)
        return 0;
    const unsigned int posId = FindVariable(inst, FindObject(inst, id), str);
    if (!posId)
        return 0;
    const VariableValue pos = Scr_EvalVariable(inst, posId);
    if (!Scr_IsInOpcodeMemory(inst, pos.u.codePosValue))
        return 0;
    // The handle is an offset, not a pointer: code at programBuffer + 288 gives 288. Callers read
    // 0 as not found.
    return static_cast<int>(pos.u.codePosValue - gScrVarPub[inst].programBuffer);
}

void Scr_EndLoadScripts(scriptInstance_t inst)
{
    scrCompilePub_t& pub = gScrCompilePub[inst];
    SL_EndLoadScripts();
    SL_ShutdownSystem(inst, 2);
    pub.script_loading = false;
    Scr_ReleaseLoadObject(inst, &pub.loadedscripts);
    Scr_ReleaseLoadObject(inst, &pub.scriptsPos);
    Scr_ReleaseLoadObject(inst, &pub.scriptsCount);
    Scr_ReleaseLoadObject(inst, &pub.builtinFunc);
    Scr_ReleaseLoadObject(inst, &pub.builtinMeth);
}

void Scr_FreeScripts(scriptInstance_t inst, unsigned char sys)
{
    scrCompilePub_t& pub = gScrCompilePub[inst];
    scrVarPub_t& varPub = gScrVarPub[inst];
    // An unfinished load is ended first, while its arrays and the program memory still exist.
    if (pub.script_loading)
    {
        pub.script_loading = false;
        Scr_EndLoadScripts(inst);
    }
    if (gScrAnimPub[inst].animtree_loading)
    {
        gScrAnimPub[inst].animtree_loading = false;
        Scr_EndLoadAnimTrees(inst);
    }
    SL_ShutdownSystem(inst, 1);
    Scr_ShutdownOpcodeLookup(inst);
    if (varPub.programHunkUser)
    {
        // The shared allocator is detached only if it points at this instance's memory; the other
        // instance may have set it since, and its user must stay.
        if (g_tempUser == varPub.programHunkUser)
            g_tempUser = nullptr;
        Hunk_UserDestroy(varPub.programHunkUser);
        varPub.programHunkUser = nullptr;
    }
    varPub.programBuffer = nullptr;
    pub.programLen = 0;
    varPub.endScriptBuffer = nullptr;
    varPub.checksum = 0;
    pub.opcodePos = nullptr;
}
