// Saving and restoring an instance's script state: numbering reachable objects breadth first, writing
// them in save-id order, and re-creating them in a later run whose ids and addresses differ.
//
// A restored section is outside data: every save id, value type, size and code position is checked
// before it is used, and a section that fails a check is undone whole before the error is raised.
#include "script/scr_saverestore.h"

#include "core/com_print.h"
#include "core/memfile.h"
#include "script/scr_array.h"
#include "script/scr_memorytree.h"
#include "script/scr_opcodes.h"
#include "script/scr_vm.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{

// ---- id history ------------------------------------------------------------------------------------

constexpr int ID_HISTORY_SIZE = 16;
// Ring of the last sixteen save ids written or read. One ring serves the writer, the reader and
// both kinds of call for any instance, so each section must start from Scr_ResetIdHistory and both
// sides must push the same ids in the same order, or a short code resolves to another object.
uint16_t g_idHistory[ID_HISTORY_SIZE];
// The slot the next id goes into. It moves downwards, so the newest entry sits at g_idHistoryIndex
// + 1 and older ones follow at rising positions, modulo the size.
int g_idHistoryIndex;

void PushIdHistory(unsigned int saveId)
{
    g_idHistory[g_idHistoryIndex] = static_cast<uint16_t>(saveId);
    // Adding the size less one steps back by one without going negative: from 0 the sum is 15,
    // from 5 it is 20, which wraps to 4.
    g_idHistoryIndex = (g_idHistoryIndex + ID_HISTORY_SIZE - 1) % ID_HISTORY_SIZE;
}

// The history code of saveId: 2k + 1 for one more than the k-th newest entry, 2k + 2 for equal to it;
// 0 when the id must be written in full.
unsigned int Scr_CheckIdHistory(unsigned int saveId)
{
    for (int k = 0; k < ID_HISTORY_SIZE; ++k)
    {
        // k = 0 is the newest entry. k = 15 wraps round to g_idHistoryIndex itself, the oldest
        // entry, which the next push overwrites.
        const unsigned int e = g_idHistory[(g_idHistoryIndex + 1 + k) % ID_HISTORY_SIZE];
        // The successor match makes first mentions cheap: after a reset the ring holds zeros, so
        // ids 1, 2, 3 written in turn each match the newest entry plus one and take code 1.
        if (saveId == e + 1)
            return 2 * k + 1;
        // The code shares a byte with a three-bit op, so 31 is its highest value. For k = 15 a
        // successor still gets 31, but an equal id would need 32, so it is written in full
        // instead.
        if (saveId == e)
            return 2 * k + 2 < 32 ? 2 * k + 2 : 0;
    }
    return 0;
}

[[noreturn]] void LoadError(const char* fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// The exception that leaves here runs the Undo guard in Scr_LoadPre. Callers release nothing
// themselves, but whatever they hold a reference to must already be recorded in ScrLoad when they
// call this. Text beyond the buffer is cut off by vsnprintf.
void LoadError(const char* fmt, ...)
{
    char text[256];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    Com_Error(ERR_DROP, "Scr_LoadPre: %s", text);
    throw ComErrorUnwind{-1}; // a drop error never returns
}

// ---- primitive encodings ---------------------------------------------------------------------------

void WriteU8(MemoryFile* f, unsigned int v)
{
    // Keeps the low eight bits, which is how a negative array key gets through: -5 is stored as
    // 0xFB and Scr_DoLoadChildren widens it again through int8_t.
    const uint8_t b = static_cast<uint8_t>(v);
    MemFile_WriteData(f, 1, &b);
}

void WriteU16(MemoryFile* f, unsigned int v)
{
    // High byte first, whatever the host's byte order: 300 becomes 0x01 0x2C.
    const uint8_t b[2] = {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
    MemFile_WriteData(f, 2, b);
}

void WriteS32(MemoryFile* f, int32_t value)
{
    // Shifting the unsigned form keeps negative values well defined; -1 becomes four 0xFF bytes.
    const auto v = static_cast<uint32_t>(value);
    const uint8_t b[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
                          static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
    MemFile_WriteData(f, 4, b);
}

void WriteF32(MemoryFile* f, float value)
{
    int32_t bits;
    // The bit pattern is copied, not converted, so the float comes back exactly as it was.
    std::memcpy(&bits, &value, 4);
    WriteS32(f, bits);
}

void WriteString(MemoryFile* f, const char* text)
{
    // The terminator is written too, since the reader finds the end of the string by it.
    MemFile_WriteData(f, static_cast<int>(std::strlen(text)) + 1, text);
}

unsigned int ReadU8(MemoryFile* f)
{
    uint8_t b = 0;
    MemFile_ReadData(f, 1, &b);
    return b;
}

unsigned int ReadU16(MemoryFile* f)
{
    uint8_t b[2] = {};
    MemFile_ReadData(f, 2, b);
    return (static_cast<unsigned int>(b[0]) << 8) | b[1];
}

int32_t ReadS32(MemoryFile* f)
{
    uint8_t b[4] = {};
    MemFile_ReadData(f, 4, b);
    // Each byte is widened to uint32_t before it is shifted: a promoted int would run into its
    // sign bit for a first byte of 0x80 or more.
    return static_cast<int32_t>((static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
                                (static_cast<uint32_t>(b[2]) << 8) | b[3]);
}

// Takes the byte already read, because callers need its low three bits to tell what follows before
// they know it is a reference. The upper five bits are the history code; the result may be 0, the
// reference to no object, which callers must handle.
unsigned int Scr_ReadIdFromByte(MemoryFile* memFile, unsigned int first, unsigned int maxSaveId)
{
    const unsigned int code = first >> 3;
    unsigned int saveId;
    if (code)
    {
        // Inverts Scr_CheckIdHistory: codes 1 and 2 both select the newest entry, 3 and 4 the one
        // before it, and an odd code adds one. With 7 as the newest entry, code 1 gives 8 and code
        // 2 gives 7.
        const unsigned int e = g_idHistory[(g_idHistoryIndex + (code + 1) / 2) % ID_HISTORY_SIZE];
        saveId = e + (code % 2);
    }
    else
    {
        saveId = ReadU16(memFile);
    }
    // The check covers both forms, since a history entry equal to maxSaveId plus one would also
    // pass it. Later code indexes saveIdMapRev with the result unchecked.
    if (saveId > maxSaveId)
        LoadError("save id %u past the %u objects", saveId, maxSaveId);
    PushIdHistory(saveId);
    return saveId;
}

float Scr_ReadFloat(MemoryFile* f)
{
    const int32_t bits = ReadS32(f);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

// Code positions as offsets from the program buffer; the end position that ended functions resume at
// lies outside every program and has its own offset, as in compiled operands.
constexpr int32_t CODEPOS_NONE = -1;
constexpr int32_t CODEPOS_END = static_cast<int32_t>(SCR_CODEPOS_END);

// The end position has to be tested before the subtraction, as it is not a pointer into the
// program buffer and the difference would mean nothing.
void WriteCodepos(MemoryFile* f, scriptInstance_t inst, const char* pos)
{
    if (!pos)
        WriteS32(f, CODEPOS_NONE);
    else if (pos == g_EndPos)
        WriteS32(f, CODEPOS_END);
    else
        WriteS32(f, static_cast<int32_t>(pos - gScrVarPub[inst].programBuffer));
}

// ---- children oldest first -------------------------------------------------------------------------

unsigned int FindPrevSibling(scriptInstance_t inst, unsigned int parentId, unsigned int id)
{
    // The sibling link is kept in the hash entries, not in the child itself, so the child's index
    // is looked up by its name first. The link is an index as well and is turned into a variable
    // id; index 0 means there is no earlier sibling.
    const unsigned int index = FindVariableIndexInternal(inst, parentId, GetVariableName(inst, id));
    const unsigned int prev = ScrVar_Child(inst, index).hash.u;
    return prev ? ScrVar_Child(inst, prev).hash.id : 0;
}

unsigned int ChildCount(scriptInstance_t inst, unsigned int parentId)
{
    unsigned int count = 0;
    for (unsigned int id = FindFirstSibling(inst, parentId); id; id = FindNextSibling(inst, id))
        ++count;
    return count;
}

bool IsThreadType(unsigned int type)
{
    // Relies on the thread types being numbered without a gap; a type placed between the two
    // bounds would count as a thread here.
    return type >= VAR_THREAD && type <= VAR_CHILD_THREAD;
}

inline unsigned int ObjectName(scriptInstance_t inst, unsigned int id)
{
    // What the name part holds depends on the type: the notify string of a notify thread, the wait
    // time of a time thread, the parent of a child thread, the class number of an entity.
    return ScrVar_Object(inst, id).w >> VAR_NAME_BITS;
}

// Replaces type, name and info in one go and touches no reference counts. The caller must own the
// references it stores, and must have released or carried over those the old entry held.
inline void SetObjectEntry(scriptInstance_t inst, unsigned int id, unsigned int type, unsigned int name,
                           unsigned int info)
{
    VariableValueInternal& e = ScrVar_Object(inst, id);
    e.w = VAR_STAT_EXTERNAL | type | (name << VAR_NAME_BITS);
    e.u.o.u = static_cast<uint16_t>(info);
}

// ---- save-id maps ----------------------------------------------------------------------------------

// The highest save id entered in each instance's maps since they were last cleared; the maps start
// out unknown and are cleared whole once.
unsigned int g_saveIdHigh[SCRIPT_INSTANCE_MAX];
// False until the first clear, which has to wipe the maps whole because their earlier contents are
// unknown.
bool g_saveIdMapsClean[SCRIPT_INSTANCE_MAX];

// Keeps the two maps inverse to each other and raises the high mark, on which the next clear
// depends; an entry made any other way would survive that clear.
void Scr_EnterSaveId(scriptInstance_t inst, unsigned int id, unsigned int saveId)
{
    scrVarPub_t& pub = gScrVarPub[inst];
    pub.saveIdMap[id] = static_cast<uint16_t>(saveId);
    pub.saveIdMapRev[saveId] = static_cast<uint16_t>(id);
    if (saveId > g_saveIdHigh[inst])
        g_saveIdHigh[inst] = saveId;
}

// Clears both maps: only the entries made since the last clear can be set.
void Scr_ClearSaveIdMaps(scriptInstance_t inst)
{
    scrVarPub_t& pub = gScrVarPub[inst];
    if (!g_saveIdMapsClean[inst])
    {
        const size_t mapBytes = g_variableLayout[inst].parentSize * sizeof(uint16_t);
        std::memset(pub.saveIdMap, 0, mapBytes);
        std::memset(pub.saveIdMapRev, 0, mapBytes);
        g_saveIdMapsClean[inst] = true;
    }
    // Costs as much as the last save or load used, not the size of the tables. A load that failed
    // early can leave gaps below the high mark; a gap reads as 0 and only clears slot 0 of the
    // map, which belongs to no object.
    for (unsigned int s = 1; s <= g_saveIdHigh[inst]; ++s)
    {
        pub.saveIdMap[pub.saveIdMapRev[s]] = 0;
        pub.saveIdMapRev[s] = 0;
    }
    pub.saveIdMap[0] = 0;
    g_saveIdHigh[inst] = 0;
}

// ---- numbering -------------------------------------------------------------------------------------

void AddSaveObjectInternal(scriptInstance_t inst, unsigned int id)
{
    scrVarPub_t& pub = gScrVarPub[inst];
    // Save ids start at 1, so a zero in the map means not yet numbered. An object is marked when
    // it is first seen, before its children are visited, which is what ends the walk on objects
    // that refer to each other in a circle.
    if (!id || pub.saveIdMap[id])
        return;
    ++pub.savecount;
    Scr_EnterSaveId(inst, id, pub.savecount);
}

void AddSaveEntryInternal(scriptInstance_t inst, int type, VariableUnion u);

// Numbers what the stack refers to. The stack is not an object and gets no save id; WriteStack
// puts it inline as the value of the child that holds it.
void AddSaveStackInternal(scriptInstance_t inst, VariableStackBuffer* stack)
{
    AddSaveObjectInternal(inst, stack->localId);
    for (unsigned int i = 0; i < stack->size; ++i)
    {
        const VariableValue value = Scr_GetStackEntry(stack, i);
        AddSaveEntryInternal(inst, value.type, value.u);
    }
}

void AddSaveEntryInternal(scriptInstance_t inst, int type, VariableUnion u)
{
    if (type == VAR_OBJECT)
        AddSaveObjectInternal(inst, u.pointerValue);
    else if (type == VAR_STACK)
        AddSaveStackInternal(inst, u.stackValue);
}

// Must reach every object that DoSaveObjectInfo later writes a reference to: keys, values, self,
// parent and the next freed entity. An object missed here has no save id, and its reference would
// be written as 0.
void AddSaveObjectChildren(scriptInstance_t inst, unsigned int parentId)
{
    const VariableListLayout& l = g_variableLayout[inst];
    const unsigned int type = GetObjectType(inst, parentId);
    for (unsigned int id = FindLastSibling(inst, parentId); id; id = FindPrevSibling(inst, parentId, id))
    {
        if (type == VAR_ARRAY)
        {
            const unsigned int name = GetVariableName(inst, id);
            // Array names share one number range: strings lie below nodeBase, object keys in the
            // next parentSize names, integers above them. An object used as a key may be reachable
            // in no other way.
            if (name >= l.nodeBase && name < l.nodeBase + l.parentSize)
                AddSaveObjectInternal(inst, name - l.nodeBase);
        }
        AddSaveEntryInternal(inst, GetValueType(inst, id), *GetVariableValueAddress(inst, id));
    }
    switch (type)
    {
    case VAR_THREAD:
    case VAR_NOTIFY_THREAD:
    case VAR_TIME_THREAD:
        AddSaveObjectInternal(inst, Scr_GetSelf(inst, parentId));
        break;
    case VAR_CHILD_THREAD:
        AddSaveObjectInternal(inst, GetParentLocalId(inst, parentId));
        AddSaveObjectInternal(inst, Scr_GetSelf(inst, parentId));
        break;
    case VAR_REMOVED_ENTITY:
        // For a removed entity the info field holds the next object of the freed-entity list, so
        // the list is followed link by link.
        AddSaveObjectInternal(inst, ScrVar_Object(inst, parentId).u.o.u);
        break;
    default:
        break;
    }
}

// Visits, in save-id order, every object numbered from first on; the list grows while it is walked.
void AddSaveNumbered(scriptInstance_t inst, unsigned int first)
{
    const scrVarPub_t& pub = gScrVarPub[inst];
    // The reverse map doubles as the work queue: visiting an object may raise savecount, which the
    // condition reads afresh on each pass. If the root becomes 1 and has two new children, they
    // become 2 and 3 and are visited next.
    for (unsigned int s = first; s <= pub.savecount; ++s)
        AddSaveObjectChildren(inst, pub.saveIdMapRev[s]);
}

void AddSaveObject(scriptInstance_t inst, unsigned int id)
{
    // Everything numbered earlier has been walked already, so the walk starts behind it. If id is
    // 0 or already has a number, savecount stays put and the loop does not run.
    const unsigned int first = gScrVarPub[inst].savecount + 1u;
    AddSaveObjectInternal(inst, id);
    AddSaveNumbered(inst, first);
}

// For a variable that is a bare value and not an object: it takes no save id itself, only the
// objects its value leads to do.
void AddSaveEntry(scriptInstance_t inst, unsigned int id)
{
    const unsigned int first = gScrVarPub[inst].savecount + 1u;
    AddSaveEntryInternal(inst, GetValueType(inst, id), *GetVariableValueAddress(inst, id));
    AddSaveNumbered(inst, first);
}

// ---- writing ---------------------------------------------------------------------------------------

void WriteObjectId(scriptInstance_t inst, unsigned int id, unsigned int op, MemoryFile* f)
{
    WriteId(id ? gScrVarPub[inst].saveIdMap[id] : 0, op, f);
}

void DoSaveEntryInternal(scriptInstance_t inst, int type, VariableUnion u, MemoryFile* f);

// Scr_ReadStack takes the fields in this same order; size comes first so that the reader can size
// its block before it reads any value.
void WriteStack(scriptInstance_t inst, VariableStackBuffer* stack, MemoryFile* f)
{
    WriteU16(f, stack->size);
    WriteCodepos(f, inst, stack->pos);
    WriteObjectId(inst, stack->localId, 0, f);
    WriteU8(f, stack->time);
    for (unsigned int i = 0; i < stack->size; ++i)
    {
        const VariableValue value = Scr_GetStackEntry(stack, i);
        DoSaveEntryInternal(inst, value.type, value.u, f);
    }
}

void DoSaveEntryInternal(scriptInstance_t inst, int type, VariableUnion u, MemoryFile* f)
{
    // A reference has 1 in the low three bits of its first byte, any other value has 0 there and
    // its type above them. That is how the reader tells them apart, and why a type has to stay
    // below 32.
    if (type == VAR_OBJECT)
    {
        WriteObjectId(inst, u.pointerValue, 1, f);
        return;
    }
    WriteU8(f, static_cast<unsigned int>(type) * 8);
    switch (type)
    {
    case VAR_STRING:
    case VAR_LOCALIZED_STRING:
        WriteString(f, SL_ConvertToString(u.stringValue, inst));
        break;
    case VAR_VECTOR:
        WriteF32(f, u.vectorValue[0]);
        WriteF32(f, u.vectorValue[1]);
        WriteF32(f, u.vectorValue[2]);
        break;
    case VAR_FLOAT:
        WriteF32(f, u.floatValue);
        break;
    case VAR_INT:
    case VAR_ANIMATION:
        WriteS32(f, u.intValue);
        break;
    case VAR_CODEPOS:
    case VAR_FUNCTION:
        WriteCodepos(f, inst, u.codePosValue);
        break;
    case VAR_STACK:
        WriteStack(inst, u.stackValue, f);
        break;
    // Undefined values and call markers are complete with their type byte.
    default:
        break;
    }
}

// The child's name: raw for objects, as a key of its kind for arrays.
void DoSaveEntry(scriptInstance_t inst, unsigned int parentType, unsigned int id, MemoryFile* f)
{
    // The value goes before the name, the order in which Scr_DoLoadChildren reads them.
    DoSaveEntryInternal(inst, GetValueType(inst, id), *GetVariableValueAddress(inst, id), f);
    const unsigned int name = GetVariableName(inst, id);
    if (parentType != VAR_ARRAY)
    {
        // Three bytes, low byte first, unlike the other numbers in the section; the reader
        // assembles them the same way.
        const uint8_t b[3] = {static_cast<uint8_t>(name), static_cast<uint8_t>(name >> 8),
                              static_cast<uint8_t>(name >> 16)};
        MemFile_WriteData(f, 3, b);
        return;
    }
    const VariableListLayout& l = g_variableLayout[inst];
    if (name < l.nodeBase)
    {
        WriteU8(f, 4);
        WriteString(f, SL_ConvertToString(name, inst));
        return;
    }
    if (name < l.nodeBase + l.parentSize)
    {
        // Kind 5 carries a history code in its upper five bits. The kinds 0 to 4 are written bare,
        // and the reader refuses them with any upper bit set.
        WriteObjectId(inst, name - l.nodeBase, 5, f);
        return;
    }
    // Removes the bias that integer keys carry in their names, then picks the shortest form: 0
    // takes the kind byte alone, 100 one more byte, 300 two more and 70000 four more.
    const int key = static_cast<int>(name) - 0x800000;
    if (!key)
    {
        WriteU8(f, 0);
    }
    else if (key >= -128 && key <= 127)
    {
        WriteU8(f, 1);
        WriteU8(f, static_cast<unsigned int>(key));
    }
    else if (key >= -32768 && key <= 32767)
    {
        WriteU8(f, 2);
        WriteU16(f, static_cast<unsigned int>(key));
    }
    else
    {
        WriteU8(f, 3);
        WriteS32(f, key);
    }
}

// The first byte does double duty. For threads and removed entities its low bits, 1 to 5, give the
// kind, and the rest starts the reference to self or to the next freed entity; for other objects
// the low bits are 0 and the type sits above them. The typeOfOp table in Scr_DoLoadObjectInfo must
// match these numbers.
void DoSaveObjectInfo(scriptInstance_t inst, unsigned int parentId, MemoryFile* f)
{
    const unsigned int type = GetObjectType(inst, parentId);
    switch (type)
    {
    case VAR_THREAD:
        WriteObjectId(inst, Scr_GetSelf(inst, parentId), 1, f);
        break;
    case VAR_NOTIFY_THREAD:
    {
        WriteObjectId(inst, Scr_GetSelf(inst, parentId), 2, f);
        const unsigned int name = Scr_GetThreadNotifyName(inst, parentId);
        // A notify thread may have no notify name, so a flag byte tells the reader whether a
        // string follows.
        WriteU8(f, name ? 1 : 0);
        if (name)
            WriteString(f, SL_ConvertToString(name, inst));
        break;
    }
    case VAR_TIME_THREAD:
        WriteObjectId(inst, Scr_GetSelf(inst, parentId), 3, f);
        WriteS32(f, static_cast<int32_t>(Scr_GetThreadWaitTime(inst, parentId)));
        break;
    case VAR_CHILD_THREAD:
        WriteObjectId(inst, Scr_GetSelf(inst, parentId), 4, f);
        WriteObjectId(inst, GetParentLocalId(inst, parentId), 0, f);
        break;
    case VAR_REMOVED_ENTITY:
        WriteObjectId(inst, ScrVar_Object(inst, parentId).u.o.u, 5, f);
        break;
    case VAR_ENTITY:
        WriteU8(f, VAR_ENTITY * 8);
        WriteU16(f, ScrVar_Object(inst, parentId).u.o.u);
        WriteU16(f, ObjectName(inst, parentId));
        break;
    default:
        WriteU8(f, type * 8);
        break;
    }
    WriteU16(f, ChildCount(inst, parentId));
    // Starts at the last sibling and goes backwards, the same order as the numbering pass.
    // Re-creating the children in that order lets the load insert the oldest one first.
    for (unsigned int id = FindLastSibling(inst, parentId); id; id = FindPrevSibling(inst, parentId, id))
        DoSaveEntry(inst, type, id, f);
}

void WriteGameEntry(scriptInstance_t inst, MemoryFile* f)
{
    const unsigned int gameId = gScrVarPub[inst].gameId;
    if (!gameId)
    {
        // With no game variable an undefined value takes its place, so the reader finds exactly
        // one value here in either case.
        DoSaveEntryInternal(inst, VAR_UNDEFINED, VariableUnion{}, f);
        return;
    }
    DoSaveEntryInternal(inst, GetValueType(inst, gameId), *GetVariableValueAddress(inst, gameId), f);
}

// ---- loading ---------------------------------------------------------------------------------------

constexpr int ROOT_COUNT = 5 + CLASS_NUM_COUNT;
// A waiting thread's stack spans its own frames only: one below the interpreter's frame limit, less the
// frame that resumes it.
constexpr unsigned int LOAD_MAX_STACK_FRAMES = SCR_MAX_FRAMES - 2;
// The highest script time and wait time accepted, 24 bits. A wait time is stored in the name part
// of an object entry, which it shares with the type.
constexpr unsigned int LOAD_MAX_TIME = 0xFFFFFF;

// State of one load and the owner of what it has read so far. Each reference taken while reading
// is held either by a field here or by an object listed in created, so Scr_UndoLoad can find it
// after a failure at any point.
struct ScrLoad
{
    scriptInstance_t inst;
    MemoryFile* file;
    unsigned int count;            // N
    std::vector<uint16_t> created; // the objects made, in the order made
    // Set once the checks have passed; until then leaving Scr_LoadPre in any way undoes the load.
    bool committed;
    bool startsFound; // the program's instruction starts, found at the first code position
    // What has been read and holds references but is not yet stored anywhere the undo walks.
    VariableValue pending;
    VariableStackBuffer* pendingStack;
    // How many leading entries of pendingStack hold values. The rest of the block is uninitialised
    // and must not be released.
    unsigned int pendingStackFilled;
    unsigned int pendingKey; // a string key's own reference
    VariableValue game;
    // In written order: level, anim, time array, pause array, freed-entity list, then one entity
    // array per class from index 5. Each nonzero entry holds a reference.
    unsigned int roots[ROOT_COUNT];
    std::vector<unsigned int> stacks; // children that received a stack
};

// The object of a save id, made when first named: a section that claims more objects than it holds
// makes only those it reaches.
unsigned int Scr_LoadedObject(ScrLoad& ld, unsigned int saveId);

// Instruction starts of the instance's program, and the places a waiting thread can go on from, found by
// walking the opcode table once per load (a program may be rebuilt at the same place between loads).
constexpr uint8_t CODE_START = 1;
constexpr uint8_t CODE_RESUME = 2;   // a thread of the time array may go on here
constexpr uint8_t CODE_NOTIFIED = 4; // a thread of a notify list may go on here
// One byte of CODE_ flags for each byte of the program, indexed by offset.
std::vector<uint8_t> g_instructionStarts[SCRIPT_INSTANCE_MAX];

// Whether a thread can wait in the time array right after the instruction: at a wait, notified out of a
// waittill, or ended by an endon in a function it called (it goes on where that call returns).
bool IsResumeOpcode(unsigned int opcode)
{
    switch (opcode)
    {
    case OP_Wait:
    case OP_WaittillFrameEnd:
    case OP_Waittill:
    case OP_WaittillMatch:
    case OP_ScriptFunctionCallNoParams:
    case OP_ScriptFunctionCall:
    case OP_ScriptFunctionCallPointer:
    case OP_ScriptMethodCall:
    case OP_ScriptMethodCallPointer:
        return true;
    default:
        return false;
    }
}

// One linear pass over the program. With no program buffer the table stays empty, and
// Scr_ReadCodepos then refuses every offset.
void Scr_FindInstructionStarts(scriptInstance_t inst)
{
    std::vector<uint8_t>& starts = g_instructionStarts[inst];
    const char* base = gScrVarPub[inst].programBuffer;
    const int len = base ? gScrCompilePub[inst].programLen : 0;
    starts.assign(static_cast<size_t>(len > 0 ? len : 0), 0);
    for (int at = 0; at < len;)
    {
        const unsigned int opcode = static_cast<uint8_t>(base[at]);
        // A byte that is no opcode is stepped over without a mark, so no saved position can name
        // it.
        if (opcode >= OP_count)
        {
            ++at;
            continue;
        }
        starts[static_cast<size_t>(at)] |= CODE_START;
        const char* operands = base + at + 1;
        // A case table's count is read from the code: it must lie inside the program.
        if (opcode == OP_EndSwitch && Scr_AlignShort(operands, base) + 2 > base + len)
            break;
        const int next = static_cast<int>(Scr_SkipOperands(static_cast<int>(opcode), operands, base) - base);
        // The flag is set ahead of the walk, before CODE_START reaches the same byte, which is why
        // each mark is or-ed in and not assigned. An instruction that ends the program has no next
        // byte to mark.
        if (IsResumeOpcode(opcode) && next < len)
            starts[static_cast<size_t>(next)] |= CODE_RESUME;
        if (opcode == OP_Waittill && next < len)
            starts[static_cast<size_t>(next)] |= CODE_NOTIFIED;
        // A waiter of a waittillmatch waits at its count, which the notify reads.
        if (opcode == OP_WaittillMatch && at + 1 < len)
            starts[static_cast<size_t>(at + 1)] |= CODE_NOTIFIED;
        at = next;
    }
}

enum CodeposUse
{
    CODEPOS_FUNCTION, // a function value: an instruction start
    CODEPOS_RETURN,   // a caller's return position in a stack: an instruction start
    CODEPOS_WAIT,     // a waiting thread's position: also the operand of a waittillmatch, or none
};

// Turns a saved offset back into a pointer into this run's program. The two special offsets are
// taken only where the use allows them: none for a waiting thread, the end position for anything
// but a function value.
const char* Scr_ReadCodepos(ScrLoad& ld, CodeposUse use)
{
    const int32_t offset = ReadS32(ld.file);
    if (offset == CODEPOS_NONE && use == CODEPOS_WAIT)
        return nullptr;
    if (offset == CODEPOS_END && use != CODEPOS_FUNCTION)
        return g_EndPos;
    const char* base = gScrVarPub[ld.inst].programBuffer;
    if (!ld.startsFound)
    {
        Scr_FindInstructionStarts(ld.inst);
        ld.startsFound = true;
    }
    const std::vector<uint8_t>& starts = g_instructionStarts[ld.inst];
    if (offset < 0 || static_cast<size_t>(offset) >= starts.size())
        LoadError("code position %d is outside the program", offset);
    // Offset 0 is good only for a function value: a thread that waits or returns somewhere has an
    // instruction before that place.
    const bool atStart =
        (starts[static_cast<size_t>(offset)] & CODE_START) && (offset > 0 || use == CODEPOS_FUNCTION);
    // The notify code of a waittillmatch reads from the byte after the opcode, so a waiter is
    // parked there, inside the instruction. The test looks one byte back for the opcode, hence
    // offset above 0.
    const bool atMatchOperand = use == CODEPOS_WAIT && offset > 0 &&
                                (starts[static_cast<size_t>(offset - 1)] & CODE_START) &&
                                static_cast<uint8_t>(base[offset - 1]) == OP_WaittillMatch;
    if (!atStart && !atMatchOperand)
        LoadError("code position %d is not an instruction", offset);
    return base + offset;
}

// Whether a waiting thread's stack can go on at pos: with the values it holds there, from any other
// instruction it would pop what was never pushed.
bool Scr_CanResumeAt(ScrLoad& ld, const char* pos, uint8_t where)
{
    if (!ld.startsFound)
    {
        Scr_FindInstructionStarts(ld.inst);
        ld.startsFound = true;
    }
    const std::vector<uint8_t>& starts = g_instructionStarts[ld.inst];
    // Callers sort out a null position and the end position first, so pos points into the program
    // and the subtraction is meaningful. The where mask selects which kind of waiting place is
    // wanted.
    const ptrdiff_t offset = pos - gScrVarPub[ld.inst].programBuffer;
    return offset >= 0 && static_cast<size_t>(offset) < starts.size() &&
           (starts[static_cast<size_t>(offset)] & where);
}

// saveId must be between 1 and the object count. An object named before its own entry has been
// read is made here and filled in when Scr_LoadPre gets to it. The reference that comes with the
// new object belongs to the id map and keeps the id valid until Scr_UndoLoad or Scr_LoadShutdown
// drops it.
unsigned int Scr_LoadedObject(ScrLoad& ld, unsigned int saveId)
{
    scrVarPub_t& pub = gScrVarPub[ld.inst];
    if (const unsigned int id = pub.saveIdMapRev[saveId])
        return id;
    // A full table is a terminal error in the store: refuse the section before it gets there.
    if (!ScrVar_Object(ld.inst, 0).u.next)
        LoadError("too many objects");
    const unsigned int id = AllocObject(ld.inst);
    Scr_EnterSaveId(ld.inst, id, saveId);
    ld.created.push_back(static_cast<uint16_t>(id));
    return id;
}

// A save id read through the history, with one reference added to its object.
unsigned int Scr_ReadObjectId(ScrLoad& ld, unsigned int op, bool required)
{
    const unsigned int saveId = Scr_ReadId(ld.file, op, ld.count);
    if (!saveId)
    {
        if (required)
            LoadError("missing object");
        return 0;
    }
    // The reference is added for the caller, who must store the id at once where the undo finds
    // it, as in the roots or an object entry.
    const unsigned int id = Scr_LoadedObject(ld, saveId);
    AddRefToObject(ld.inst, id);
    return id;
}

// Whether the memory tree has a block for numBytes. A load asks first, since a failed allocation on the
// server thread is a terminal error, not the drop a bad section gets.
void Scr_NeedTreeBlock(ScrLoad& ld, int numBytes)
{
    const int bits = MT_NodeBits(ld.inst);
    if (numBytes < (1 << bits))
    {
        const scrMemTreeGlob_t& glob = gScrMemTreeGlob[ld.inst];
        // Starts at the size class that fits and goes on upwards, since a larger free block can be
        // split to serve the request.
        for (int k = MT_GetSize(ld.inst, numBytes); k <= bits; ++k)
            if (glob.head[k])
                return;
    }
    LoadError("no script memory for %d bytes", numBytes);
}

unsigned int Scr_ReadString(ScrLoad& ld)
{
    const char* text = MemFile_ReadCString(ld.file);
    // Asked before SL_GetString, which may need a new block for the text. The request is larger
    // than the bare text and its terminator.
    Scr_NeedTreeBlock(ld, static_cast<int>(std::strlen(text)) + 5);
    return SL_GetString(text, 0, ld.inst);
}

unsigned int Scr_ReadOptionalString(ScrLoad& ld)
{
    const unsigned int present = ReadU8(ld.file);
    if (present > 1)
        LoadError("bad optional string %u", present);
    return present ? Scr_ReadString(ld) : 0;
}

void Scr_ReadVec3(ScrLoad& ld, float* v)
{
    for (int i = 0; i < 3; ++i)
        v[i] = Scr_ReadFloat(ld.file);
}

void Scr_ReleaseLoadedValue(scriptInstance_t inst, const VariableValue& value);

// Also takes a stack that was only partly read: filled limits the values released, and localId is
// still 0 if the failure came before the local object was known.
void Scr_ReleaseStack(scriptInstance_t inst, VariableStackBuffer* stack, unsigned int filled)
{
    for (unsigned int i = 0; i < filled; ++i)
        Scr_ReleaseLoadedValue(inst, Scr_GetStackEntry(stack, i));
    if (stack->localId)
        RemoveRefToObject(inst, stack->localId);
    MT_Free(stack, stack->bufLen, inst);
}

void Scr_ReleaseLoadedValue(scriptInstance_t inst, const VariableValue& value)
{
    // Stacks are taken apart here and not by RemoveRefToValue, so that each value, the local
    // object and the block are released exactly as Scr_ReadStack acquired them.
    if (value.type == VAR_STACK)
        Scr_ReleaseStack(inst, value.u.stackValue, value.u.stackValue->size);
    else
        RemoveRefToValue(inst, value.type, value.u);
}

enum ValueUse
{
    VALUE_CHILD, // a variable: a stack may be its value
    VALUE_STACK, // an entry of an archived stack: code positions and call markers too
    VALUE_GAME,
};

VariableValue Scr_DoLoadEntryInternal(ScrLoad& ld, ValueUse use);

// Size, position and local save id are read and checked before the block is allocated, so a
// failure up to there has nothing to give back. From then on the stack is ld.pendingStack until it
// is complete. One such slot is enough, because a stack among a stack's values is refused.
VariableStackBuffer* Scr_ReadStack(ScrLoad& ld)
{
    const unsigned int size = ReadU16(ld.file);
    // No more than the interpreter's stack holds, in no more than the memory tree's largest block.
    const int len = SCR_STACK_HEADER_SIZE + static_cast<int>(size) * SCR_STACK_ENTRY_SIZE;
    // The size limit also keeps len within what bufLen can hold and what MT_Alloc can serve in one
    // block.
    if (size > SCR_STACK_SIZE || len >= (1 << MT_NodeBits(ld.inst)))
        LoadError("stack of %u values", size);
    const char* pos = Scr_ReadCodepos(ld, CODEPOS_WAIT);
    const unsigned int localSaveId = Scr_ReadId(ld.file, 0, ld.count);
    Scr_NeedTreeBlock(ld, len);
    auto* stack = static_cast<VariableStackBuffer*>(MT_Alloc(len, 1, ld.inst));
    stack->size = static_cast<uint16_t>(size);
    stack->bufLen = static_cast<uint16_t>(len);
    stack->pos = pos;
    // The header must be complete, with localId 0, before the stack becomes pending, since
    // Scr_ReleaseStack reads localId and bufLen.
    stack->localId = 0;
    ld.pendingStack = stack;
    ld.pendingStackFilled = 0;
    if (!localSaveId)
        LoadError("stack without local variables");
    // The stack owns its local object's reference from here on.
    const unsigned int localId = Scr_LoadedObject(ld, localSaveId);
    AddRefToObject(ld.inst, localId);
    stack->localId = static_cast<uint16_t>(localId);
    stack->time = static_cast<uint8_t>(ReadU8(ld.file));
    unsigned int frames = 0;
    for (unsigned int i = 0; i < size; ++i)
    {
        const VariableValue value = Scr_DoLoadEntryInternal(ld, VALUE_STACK);
        Scr_SetStackEntry(stack, i, value);
        // Counted as soon as it is stored and before the frame check, so that a failure on the
        // next line releases this value too.
        ld.pendingStackFilled = i + 1;
        // Each code position among the values is the return place of one calling frame, so
        // counting them gives the depth of the saved call.
        if (value.type == VAR_CODEPOS && ++frames > LOAD_MAX_STACK_FRAMES)
            LoadError("stack of %u frames", frames);
    }
    // Nothing can fail between here and the caller storing the stack as its pending value, so the
    // block has an owner again before the next check.
    ld.pendingStack = nullptr;
    return stack;
}

VariableValue Scr_DoLoadEntryInternal(ScrLoad& ld, ValueUse use)
{
    VariableValue value;
    value.u.intValue = 0;
    const unsigned int first = ReadU8(ld.file);
    // Low bits other than 0 mean a reference, and 1 is the only kind written for a value; the
    // other kinds belong to object entries and array keys.
    if (first & 7)
    {
        if ((first & 7) != 1)
            LoadError("bad reference kind %u", first & 7);
        // The first byte is the reference's own: hand it back to the history reader.
        const unsigned int saveId = Scr_ReadIdFromByte(ld.file, first, ld.count);
        if (!saveId)
            LoadError("missing object");
        value.type = VAR_OBJECT;
        value.u.pointerValue = Scr_LoadedObject(ld, saveId);
        AddRefToObject(ld.inst, value.u.pointerValue);
        return value;
    }
    value.type = static_cast<int>(first >> 3);
    switch (value.type)
    {
    case VAR_UNDEFINED:
        break;
    case VAR_STRING:
    case VAR_LOCALIZED_STRING:
        value.u.stringValue = Scr_ReadString(ld);
        break;
    case VAR_VECTOR:
    {
        float v[3];
        Scr_ReadVec3(ld, v);
        Scr_NeedTreeBlock(ld, 16);
        value.u.vectorValue = Scr_AllocVector(ld.inst, v);
        break;
    }
    case VAR_FLOAT:
        value.u.floatValue = Scr_ReadFloat(ld.file);
        break;
    case VAR_INT:
    case VAR_ANIMATION:
        value.u.intValue = ReadS32(ld.file);
        break;
    case VAR_FUNCTION:
        value.u.codePosValue = Scr_ReadCodepos(ld, CODEPOS_FUNCTION);
        break;
    case VAR_CODEPOS:
        if (use != VALUE_STACK)
            LoadError("code position outside a stack");
        value.u.codePosValue = Scr_ReadCodepos(ld, CODEPOS_RETURN);
        break;
    case VAR_PRECODEPOS:
        if (use != VALUE_STACK)
            LoadError("call marker outside a stack");
        break;
    case VAR_STACK:
        // Stacks are accepted only as the value of a variable. That leaves out a stack in the game
        // value as well as one inside another stack.
        if (use != VALUE_CHILD)
            LoadError("stack inside a stack");
        value.u.stackValue = Scr_ReadStack(ld);
        break;
    // Object values end up here too if they are given by type number, since they are only accepted
    // in reference form.
    default:
        LoadError("bad value type %d", value.type);
    }
    return value;
}

// Moves ld.pending into a new child of parentId. The duplicate test comes first, while the value
// is still pending and the undo can release it.
void Scr_StorePendingChild(ScrLoad& ld, unsigned int parentId, unsigned int name)
{
    const scriptInstance_t inst = ld.inst;
    if (FindVariable(inst, parentId, name))
        LoadError("variable %u saved twice", name);
    const unsigned int id = GetNewVariable(inst, parentId, name);
    SetNewVariableValue(inst, id, &ld.pending);
    if (ld.pending.type == VAR_STACK)
        ld.stacks.push_back(id);
    // The child owns the value now; leaving it pending would make a later undo release it twice.
    ld.pending.type = VAR_UNDEFINED;
}

// The child count's children, each a value and then its name or key.
void Scr_DoLoadChildren(ScrLoad& ld, unsigned int parentId, unsigned int type)
{
    const scriptInstance_t inst = ld.inst;
    const VariableListLayout& l = g_variableLayout[inst];
    const unsigned int count = ReadU16(ld.file);
    for (unsigned int i = 0; i < count; ++i)
    {
        ld.pending = Scr_DoLoadEntryInternal(ld, VALUE_CHILD);
        unsigned int name;
        if (type != VAR_ARRAY)
        {
            uint8_t b[3] = {};
            MemFile_ReadData(ld.file, 3, b);
            name = b[0] | (static_cast<unsigned int>(b[1]) << 8) | (static_cast<unsigned int>(b[2]) << 16);
        }
        else
        {
            const unsigned int kind = ReadU8(ld.file);
            int key = 0;
            switch (kind & 7)
            {
            case 5:
            {
                // The kind byte is also the first byte of the reference. No extra reference is
                // needed while the key is in hand, as the id map keeps the object alive.
                const unsigned int saveId = Scr_ReadIdFromByte(ld.file, kind, ld.count);
                if (!saveId)
                    LoadError("missing object");
                // Object ids differ from those of the saving run, so the name is rebuilt from the
                // new id. Had object 40 been the key and come back as 12, the name would be
                // nodeBase + 12.
                name = l.nodeBase + Scr_LoadedObject(ld, saveId);
                break;
            }
            case 0:
            case 1:
            case 2:
            case 3:
            case 4:
                // Kinds 0 to 4 have nothing in their upper bits. A byte of 9 has kind 1 in its low
                // bits but is refused here.
                if (kind > 4)
                    LoadError("bad array key kind %u", kind);
                if (kind == 4)
                {
                    ld.pendingKey = Scr_ReadString(ld);
                    name = ld.pendingKey;
                    break;
                }
                if (kind == 1)
                    key = static_cast<int8_t>(ReadU8(ld.file));
                else if (kind == 2)
                    key = static_cast<int16_t>(ReadU16(ld.file));
                else if (kind == 3)
                    key = ReadS32(ld.file);
                if (!IsValidArrayIndex(inst, key))
                    LoadError("bad array index %d", key);
                name = GetInternalVariableIndex(inst, key);
                break;
            default:
                LoadError("bad array key kind %u", kind);
            }
        }
        // Child entry 0 heads the free list. The test must precede Scr_StorePendingChild, which
        // takes a new entry without asking.
        if (!ScrVar_Child(inst, 0).u.next)
            LoadError("too many variables");
        Scr_StorePendingChild(ld, parentId, name);
        if (ld.pendingKey)
        {
            // The reference from Scr_ReadString only covered the time until the child was made; it
            // is dropped so that the string is not kept for good.
            SL_RemoveRefToString(inst, ld.pendingKey);
            ld.pendingKey = 0;
        }
    }
}

void Scr_DoLoadObjectInfo(ScrLoad& ld, unsigned int parentId)
{
    const scriptInstance_t inst = ld.inst;
    const unsigned int first = ReadU8(ld.file);
    unsigned int type = first >> 3;
    if (first & 7)
    {
        // Indexed by the op that DoSaveObjectInfo writes. Ops 6 and 7 have no object kind and stay
        // 0, which the next test refuses.
        static constexpr unsigned int typeOfOp[8] = {
            0, VAR_THREAD, VAR_NOTIFY_THREAD, VAR_TIME_THREAD, VAR_CHILD_THREAD, VAR_REMOVED_ENTITY, 0, 0};
        type = typeOfOp[first & 7];
        if (!type)
            LoadError("bad object kind %u", first & 7);
        const unsigned int saveId = Scr_ReadIdFromByte(ld.file, first, ld.count);
        const unsigned int id = saveId ? Scr_LoadedObject(ld, saveId) : 0;
        // Only a removed entity may have no link, which marks the last one of the freed list.
        if (!id && type != VAR_REMOVED_ENTITY)
            LoadError("thread without self");
        // The header's object reference is held by the entry from here on.
        if (id)
            AddRefToObject(inst, id);
        // Stored with an empty name before anything else is read: should the next read fail, the
        // undo already sees the type and the linked object and releases that reference.
        SetObjectEntry(inst, parentId, type, 0, id);
        if (type == VAR_NOTIFY_THREAD)
        {
            SetObjectEntry(inst, parentId, type, Scr_ReadOptionalString(ld), id);
        }
        else if (type == VAR_TIME_THREAD)
        {
            const int32_t time = ReadS32(ld.file);
            if (time < 0 || static_cast<uint32_t>(time) > LOAD_MAX_TIME)
                LoadError("bad wait time %d", time);
            SetObjectEntry(inst, parentId, type, static_cast<unsigned int>(time), id);
        }
        else if (type == VAR_CHILD_THREAD)
        {
            // The parent takes the place of the name, and its reference is owned by this entry
            // from here on.
            SetObjectEntry(inst, parentId, type, Scr_ReadObjectId(ld, 0, true), id);
        }
    }
    else if (type == VAR_ENTITY)
    {
        const unsigned int entnum = ReadU16(ld.file);
        const unsigned int classnum = ReadU16(ld.file);
        // The class number later indexes ld.roots, in Scr_CheckLoadedThreads, with no further
        // test.
        if (classnum >= CLASS_NUM_COUNT)
            LoadError("bad entity class %d", static_cast<int16_t>(classnum));
        SetObjectEntry(inst, parentId, type, classnum, entnum);
    }
    else if (type == VAR_STRUCT || type == VAR_ARRAY || type == VAR_REMOVED_THREAD)
    {
        SetObjectEntry(inst, parentId, type, 0, 0);
    }
    else
    {
        LoadError("bad object type %u", type);
    }
    // The header must be in place first: the type decides how the children's names are read, and
    // the undo needs it to release the object's links.
    Scr_DoLoadChildren(ld, parentId, type);
}

// Checks what the interpreter follows without looking: the frames of each stack are child threads
// back to its thread, every chain of child threads ends at a thread, and the freed-entity list ends.
void Scr_CheckLoadedThreads(ScrLoad& ld)
{
    const scriptInstance_t inst = ld.inst;
    const scrVarPub_t& pub = gScrVarPub[inst];
    for (unsigned int s = 1; s <= ld.count; ++s)
    {
        // Follows parents from every saved object. This can only run after all objects are read,
        // because a parent may have a higher save id than its child.
        unsigned int id = pub.saveIdMapRev[s];
        for (unsigned int depth = 0; GetObjectType(inst, id) == VAR_CHILD_THREAD; ++depth)
        {
            // The depth limit also ends a chain that runs in a circle, such as a child thread that
            // is its own parent.
            if (depth > LOAD_MAX_STACK_FRAMES)
                LoadError("child thread chain too long");
            id = GetParentLocalId(inst, id);
        }
        // If id has not moved, the object is no child thread and may be of any type. If it has
        // moved, the chain must have ended at a thread.
        if (!IsThreadType(GetObjectType(inst, id)) && id != pub.saveIdMapRev[s])
            LoadError("child thread of a %s", var_typename[GetObjectType(inst, id)]);
    }
    for (const unsigned int child : ld.stacks)
    {
        VariableStackBuffer* stack = GetVariableValueAddress(inst, child)->stackValue;
        unsigned int localId = stack->localId;
        if (!IsThreadType(GetObjectType(inst, localId)))
            LoadError("stack of a %s", var_typename[GetObjectType(inst, localId)]);
        // Each code position moves from one frame's locals to its caller's, so there must be a
        // child thread for each of them. A stack with two code positions needs a child thread
        // whose parent is a child thread as well.
        for (unsigned int i = 0; i < stack->size; ++i)
        {
            if (Scr_GetStackEntry(stack, i).type != VAR_CODEPOS)
                continue;
            if (GetObjectType(inst, localId) != VAR_CHILD_THREAD)
                LoadError("stack frames without local variables");
            localId = GetParentLocalId(inst, localId);
        }
    }
    // An entity and its class's entity array name each other: dropping an entity's last outside
    // reference removes it from there.
    const VariableListLayout& l = g_variableLayout[inst];
    for (unsigned int s = 1; s <= ld.count; ++s)
    {
        const unsigned int id = pub.saveIdMapRev[s];
        const unsigned int type = GetObjectType(inst, id);
        if (type == VAR_ENTITY)
        {
            const unsigned int entArrayId = ld.roots[5 + ObjectName(inst, id)];
            const unsigned int info = ScrVar_Object(inst, id).u.o.u;
            // The number's low 14 bits are the key; on the client the top two bits add steps of
            // 2048. An info of 0x4005 gives 5 on the server and 5 + 2048 = 2053 on the client.
            int key = static_cast<int>(info & 0x3FFF);
            if (inst == SCRIPTINSTANCE_CLIENT)
                key += 2048 * static_cast<int>(info >> 14);
            const unsigned int element = entArrayId ? FindArrayVariable(inst, entArrayId, key) : 0;
            if (!element || GetValueType(inst, element) != VAR_OBJECT || FindObject(inst, element) != id)
                LoadError("entity %d outside its class", key);
        }
    }
    for (int c = 0; c < CLASS_NUM_COUNT; ++c)
    {
        const unsigned int entArrayId = ld.roots[5 + c];
        if (!entArrayId)
            continue;
        for (unsigned int e = FindFirstSibling(inst, entArrayId); e; e = FindNextSibling(inst, e))
        {
            const unsigned int name = GetVariableName(inst, e);
            // The reverse direction: each element must have an integer key, which means a name
            // above the string and object ranges, and must hold an entity of this very class.
            if (GetValueType(inst, e) != VAR_OBJECT || name < l.nodeBase + l.parentSize ||
                GetObjectType(inst, FindObject(inst, e)) != VAR_ENTITY ||
                ObjectName(inst, FindObject(inst, e)) != static_cast<unsigned int>(c))
                LoadError("bad entity array");
        }
    }
    unsigned int length = 0;
    for (unsigned int id = ld.roots[4]; id; id = ScrVar_Object(inst, id).u.o.u)
    {
        // A list longer than the number of loaded objects must have met one of them twice, so the
        // count ends a circular list.
        if (GetObjectType(inst, id) != VAR_REMOVED_ENTITY || ++length > ld.count)
            LoadError("bad freed entity list");
    }
}

// The object a child holds, 0 unless it holds an object of the given type with children.
unsigned int HeldList(scriptInstance_t inst, unsigned int id, unsigned int type)
{
    if (!id || GetValueType(inst, id) != VAR_OBJECT)
        return 0;
    const unsigned int list = FindObject(inst, id);
    // An empty list counts as none: the callers treat 0 as an error, so a list left without
    // entries is refused as well.
    return GetObjectType(inst, list) == type && FindFirstSibling(inst, list) ? list : 0;
}

unsigned int KeyObject(scriptInstance_t inst, unsigned int id)
{
    const VariableListLayout& l = g_variableLayout[inst];
    const unsigned int name = GetVariableName(inst, id);
    // Gives 0 for a string or an integer key, which the callers refuse because these lists are
    // keyed by thread or by self.
    return name >= l.nodeBase && name < l.nodeBase + l.parentSize ? name - l.nodeBase : 0;
}

bool IsWaitPosition(scriptInstance_t inst, const char* pos)
{
    // A thread in a notify list must have a real place to continue; neither no position nor the
    // end position will do there, while the time array accepts the end position.
    return pos && pos != g_EndPos;
}

// The lists through which waiting threads are resumed, notified and ended, which the interpreter walks
// without checks: every entry in them names what the others expect, and every stack sits in one of them
// (or is parked on its thread).
void Scr_CheckLoadedWaits(ScrLoad& ld)
{
    const scriptInstance_t inst = ld.inst;
    const scrVarPub_t& pub = gScrVarPub[inst];
    const VariableListLayout& l = g_variableLayout[inst];
    const unsigned int timeArrayId = ld.roots[2];
    const unsigned int pauseArrayId = ld.roots[3];
    // Stacks met at the places where one may sit; compared at the end with the number that was
    // loaded.
    size_t stacks = 0;
    auto stackOf = [&](unsigned int id) -> VariableStackBuffer*
    { return GetValueType(inst, id) == VAR_STACK ? GetVariableValueAddress(inst, id)->stackValue : nullptr; };
    // The owner recorded for waiter w in the pause list of its self.
    auto pausedOwner = [&](unsigned int w) -> unsigned int
    {
        // The pause array is keyed by self, and each list in it is keyed by waiter with the owner
        // it waits on as the value. Any missing step gives 0, which matches no owner.
        const unsigned int selfVar =
            pauseArrayId ? FindObjectVariable(inst, pauseArrayId, Scr_GetSelf(inst, w)) : 0;
        const unsigned int pauseList = HeldList(inst, selfVar, VAR_ARRAY);
        const unsigned int ownerVar = pauseList ? FindObjectVariable(inst, pauseList, w) : 0;
        return ownerVar && GetValueType(inst, ownerVar) == VAR_OBJECT ? FindObject(inst, ownerVar) : 0;
    };
    if (timeArrayId)
    {
        for (unsigned int t = FindFirstSibling(inst, timeArrayId); t; t = FindNextSibling(inst, t))
        {
            const unsigned int timeList = HeldList(inst, t, VAR_ARRAY);
            if (!timeList)
                LoadError("bad time list");
            for (unsigned int e = FindFirstSibling(inst, timeList); e; e = FindNextSibling(inst, e))
            {
                const unsigned int w = KeyObject(inst, e);
                const VariableStackBuffer* stack = stackOf(e);
                // The thread's own wait time must equal the name of the list it sits in, and it
                // needs a stack that either ends or goes on at a place marked CODE_RESUME.
                if (!w || GetObjectType(inst, w) != VAR_TIME_THREAD ||
                    Scr_GetThreadWaitTime(inst, w) != GetVariableName(inst, t) || !stack || !stack->pos ||
                    (stack->pos != g_EndPos && !Scr_CanResumeAt(ld, stack->pos, CODE_RESUME)))
                    LoadError("bad time list");
                ++stacks;
            }
        }
    }
    for (unsigned int s = 1; s <= ld.count; ++s)
    {
        const unsigned int owner = pub.saveIdMapRev[s];
        const unsigned int type = GetObjectType(inst, owner);
        // Names in an array are its script keys, so looking up the stack or notify list there
        // could hit an ordinary element.
        if (type == VAR_ARRAY)
            continue;
        // A stack parked on its own thread is in no list, so it is counted here.
        if (IsThreadType(type) && stackOf(FindVariable(inst, owner, OBJECT_STACK(inst))))
            ++stacks;
        const unsigned int listVar = FindVariable(inst, owner, OBJECT_NOTIFY_LIST(inst));
        if (!listVar)
            continue;
        const unsigned int notifyList = HeldList(inst, listVar, VAR_ARRAY);
        if (!notifyList)
            LoadError("bad notify list");
        for (unsigned int n = FindFirstSibling(inst, notifyList); n; n = FindNextSibling(inst, n))
        {
            const unsigned int name = GetVariableName(inst, n);
            const unsigned int nameList = HeldList(inst, n, VAR_ARRAY);
            // Events are named by strings, so a name in the object or integer range is refused.
            if (name >= l.nodeBase || !nameList)
                LoadError("bad notify list");
            for (unsigned int e = FindFirstSibling(inst, nameList); e; e = FindNextSibling(inst, e))
            {
                const unsigned int w = KeyObject(inst, e);
                // Three records must agree: the list's name with the thread's own notify name, and
                // the list's owner with the one in the pause array.
                if (!w || GetObjectType(inst, w) != VAR_NOTIFY_THREAD ||
                    Scr_GetThreadNotifyName(inst, w) != name || pausedOwner(w) != owner)
                    LoadError("bad notify list");
                // An entry without a stack is accepted and not counted; only one that has a stack
                // needs a place to continue.
                if (const VariableStackBuffer* stack = stackOf(e))
                {
                    if (!IsWaitPosition(inst, stack->pos) || !Scr_CanResumeAt(ld, stack->pos, CODE_NOTIFIED))
                        LoadError("bad notify list");
                    ++stacks;
                }
            }
        }
    }
    // Any stack stored elsewhere makes the totals differ: with three loaded, two in the time array
    // and one in a plain variable, the count is 2 and the section is refused.
    if (stacks != ld.stacks.size())
        LoadError("stack outside a wait");
    // Without a pause array no waiter can have passed the notify-list check above, so there is
    // nothing left to compare.
    if (!pauseArrayId)
        return;
    for (unsigned int p = FindFirstSibling(inst, pauseArrayId); p; p = FindNextSibling(inst, p))
    {
        const unsigned int pauseList = HeldList(inst, p, VAR_ARRAY);
        if (!KeyObject(inst, p) || !pauseList)
            LoadError("bad pause list");
        for (unsigned int e = FindFirstSibling(inst, pauseList); e; e = FindNextSibling(inst, e))
        {
            // The owner's notify list names the waiter under its notify name.
            const unsigned int w = KeyObject(inst, e);
            if (!w || GetValueType(inst, e) != VAR_OBJECT || GetObjectType(inst, w) != VAR_NOTIFY_THREAD ||
                Scr_GetSelf(inst, w) != KeyObject(inst, p))
                LoadError("bad pause list");
            const unsigned int owner = FindObject(inst, e);
            // An owner that is an array has no notify list. The 0 runs through the lookups below
            // and ends in the error, like any other missing link.
            const unsigned int listVar = GetObjectType(inst, owner) == VAR_ARRAY
                                             ? 0
                                             : FindVariable(inst, owner, OBJECT_NOTIFY_LIST(inst));
            const unsigned int notifyList = HeldList(inst, listVar, VAR_ARRAY);
            const unsigned int nameVar =
                notifyList ? FindVariable(inst, notifyList, Scr_GetThreadNotifyName(inst, w)) : 0;
            const unsigned int nameList = HeldList(inst, nameVar, VAR_ARRAY);
            if (!nameList || !FindObjectVariable(inst, nameList, w))
                LoadError("bad pause list");
        }
    }
}

void Scr_CheckLoadedRoots(ScrLoad& ld)
{
    const scriptInstance_t inst = ld.inst;
    // Level, anim, time array and pause array exist together or not at all.
    const bool active = ld.roots[0] != 0;
    // The time array is a struct, since its children are named by raw wait times, while the pause
    // array is an array because its keys are objects.
    static constexpr unsigned int rootType[4] = {VAR_STRUCT, VAR_STRUCT, VAR_STRUCT, VAR_ARRAY};
    for (int r = 0; r < 4; ++r)
    {
        // Mixed states fail the first test: with a level but no pause array, active is true and
        // roots[3] is 0.
        if ((ld.roots[r] != 0) != active || (active && GetObjectType(inst, ld.roots[r]) != rootType[r]))
            LoadError("bad level objects");
    }
    for (int c = 0; c < CLASS_NUM_COUNT; ++c)
    {
        const unsigned int id = ld.roots[5 + c];
        if (id && GetObjectType(inst, id) != VAR_ARRAY)
            LoadError("bad entity array");
    }
}

// Undoes a load that has not been committed, or (commit true) a committed one: releases every reference
// the section's reads added, then the id map's own, so every object made goes away.
void Scr_UndoLoad(ScrLoad& ld)
{
    const scriptInstance_t inst = ld.inst;
    scrVarPub_t& pub = gScrVarPub[inst];
    // Entities first become plain objects, so that dropping references never reaches the class arrays.
    for (const unsigned int id : ld.created)
    {
        if (GetObjectType(inst, id) == VAR_ENTITY)
            SetObjectEntry(inst, id, VAR_STRUCT, 0, 0);
    }
    // Whatever was in hand when the load stopped goes first, then the game value and the roots;
    // each is empty if the load never got that far.
    if (ld.pendingStack)
        Scr_ReleaseStack(inst, ld.pendingStack, ld.pendingStackFilled);
    Scr_ReleaseLoadedValue(inst, ld.pending);
    if (ld.pendingKey)
        SL_RemoveRefToString(inst, ld.pendingKey);
    Scr_ReleaseLoadedValue(inst, ld.game);
    for (const unsigned int root : ld.roots)
        if (root)
            RemoveRefToObject(inst, root);
    for (const unsigned int id : ld.created)
    {
        for (unsigned int child = FindFirstSibling(inst, id); child; child = FindNextSibling(inst, child))
        {
            if (GetValueType(inst, child) != VAR_STACK)
                continue;
            VariableStackBuffer* stack = GetVariableValueAddress(inst, child)->stackValue;
            Scr_ReleaseStack(inst, stack, stack->size);
            // The block is already freed. Clearing the type bits keeps ClearObjectInternal below
            // from treating the child as a stack again.
            ScrVar_Child(inst, child).w &= ~VAR_MASK;
        }
        const unsigned int type = GetObjectType(inst, id);
        if (IsThreadType(type) || type == VAR_REMOVED_ENTITY)
        {
            // For a removed entity this field is the link to the next freed one, to which
            // Scr_DoLoadObjectInfo added a reference just as it does for self.
            if (const unsigned int other = Scr_GetSelf(inst, id))
                RemoveRefToObject(inst, other);
            if (type == VAR_CHILD_THREAD && GetParentLocalId(inst, id))
                RemoveRefToObject(inst, GetParentLocalId(inst, id));
            if (type == VAR_NOTIFY_THREAD && ObjectName(inst, id))
                SL_RemoveRefToString(inst, ObjectName(inst, id));
            // As a plain struct the object has no links left, so its later release does not drop
            // self, parent or notify name a second time.
            SetObjectEntry(inst, id, VAR_STRUCT, 0, 0);
        }
    }
    // All children are cleared before the map's references go. Objects may refer to each other in
    // any order or in circles, and until the next loop these references keep every id in the list
    // valid.
    for (const unsigned int id : ld.created)
        ClearObjectInternal(inst, id);
    for (const unsigned int id : ld.created)
        RemoveRefToObject(inst, id);
    // Leaves Scr_LoadShutdown nothing to release. The id maps keep their old entries until the
    // next Scr_ClearSaveIdMaps.
    pub.savecount = 0;
}

// The last committed load of each instance, null before a commit and after Scr_LoadShutdown.
ScrLoad* g_lastLoad[SCRIPT_INSTANCE_MAX];

} // namespace

// ---- id references ---------------------------------------------------------------------------------

void Scr_ResetIdHistory()
{
    // Saving and loading both call this before their first reference. A different starting state
    // would already change the first id: with zeros in the ring, code 1 means save id 1.
    std::memset(g_idHistory, 0, sizeof(g_idHistory));
    g_idHistoryIndex = 0;
}

// Takes one byte if the history knows the id, otherwise three. With 4 as the newest entry, id 5
// with op 1 becomes the byte 9; an unknown id becomes the byte 1 and two id bytes. op must be
// below 8.
void WriteId(unsigned int saveId, unsigned int op, MemoryFile* memFile)
{
    const unsigned int code = Scr_CheckIdHistory(saveId);
    WriteU8(memFile, op + 8 * code);
    if (!code)
        WriteU16(memFile, saveId);
    // Pushed only after the code is chosen, as the reader also resolves the code before it pushes.
    PushIdHistory(saveId);
}

unsigned int Scr_ReadId(MemoryFile* memFile, unsigned int op, unsigned int maxSaveId)
{
    const unsigned int first = ReadU8(memFile);
    if ((first & 7) != op)
        LoadError("bad reference kind %u", first & 7);
    return Scr_ReadIdFromByte(memFile, first, maxSaveId);
}

// ---- saving ----------------------------------------------------------------------------------------

void Scr_SavePre(scriptInstance_t inst, int sys)
{
    scrVarPub_t& pub = gScrVarPub[inst];
    // The numbering of an earlier save or load must go first, or its objects would count as
    // already numbered and be left out.
    Scr_ClearSaveIdMaps(inst);
    pub.savecount = 0;
    // Roots that are 0 take no number. Objects reached from several roots are numbered once, by
    // the first of them.
    for (const unsigned int id :
         {pub.levelId, pub.animId, pub.timeArrayId, pub.pauseArrayId, pub.freeEntList})
        AddSaveObject(inst, id);
    for (int c = 0; c < CLASS_NUM_COUNT; ++c)
        AddSaveObject(inst, gScrClassMap[inst][c].entArrayId);
    if (pub.gameId)
        AddSaveEntry(inst, pub.gameId);
}

// For thread handles kept outside the script state. It has to be called between Scr_SavePre and
// Scr_SavePost, as it may number further objects and Scr_SavePost writes the final count and list.
unsigned short Scr_ConvertThreadToSave(unsigned short handle, scriptInstance_t inst)
{
    if (!handle)
        return 0;
    AddSaveObject(inst, handle);
    return gScrVarPub[inst].saveIdMap[handle];
}

// Writes the time, the count, the objects by save id, the game value and the roots, in the order
// Scr_LoadPre reads them. The numbering must be complete, and script state must not change after
// it, since the objects are read again here.
void Scr_SavePost(MemoryFile* memFile, scriptInstance_t inst)
{
    const scrVarPub_t& pub = gScrVarPub[inst];
    Scr_ResetIdHistory();
    WriteS32(memFile, static_cast<int32_t>(pub.time));
    WriteU16(memFile, pub.savecount);
    for (unsigned int s = 1; s <= pub.savecount; ++s)
        DoSaveObjectInfo(inst, pub.saveIdMapRev[s], memFile);
    WriteGameEntry(inst, memFile);
    for (const unsigned int id :
         {pub.levelId, pub.animId, pub.timeArrayId, pub.pauseArrayId, pub.freeEntList})
        WriteObjectId(inst, id, 0, memFile);
    for (int c = 0; c < CLASS_NUM_COUNT; ++c)
        WriteObjectId(inst, gScrClassMap[inst][c].entArrayId, 0, memFile);
}

void Scr_SaveShutdown(scriptInstance_t inst, bool savegame) {}

void Scr_SaveSource(MemoryFile* memFile, scriptInstance_t inst)
{
    WriteU8(memFile, gScrVarPub[inst].developer ? 1 : 0);
    WriteU8(memFile, gScrVarPub[inst].developer_script ? 1 : 0);
}

// ---- loading ---------------------------------------------------------------------------------------

void Scr_LoadPre(scriptInstance_t inst, int sys, MemoryFile* memFile)
{
    scrVarPub_t& pub = gScrVarPub[inst];
    // A nonzero time array stands for a running script system, whose roots the commit below would
    // overwrite without releasing them.
    if (pub.timeArrayId)
        Com_Error(ERR_DROP, "Scr_LoadPre: script system is running");
    // Static because g_lastLoad keeps a pointer to it after this function returns. It still holds
    // the previous load's values, so the fields are reset before anything can fail.
    static ScrLoad loads[SCRIPT_INSTANCE_MAX];
    ScrLoad& ld = loads[inst];
    ld.inst = inst;
    ld.file = memFile;
    ld.count = 0;
    ld.created.clear();
    ld.committed = false;
    ld.startsFound = false;
    ld.pending.type = VAR_UNDEFINED;
    ld.pendingStack = nullptr;
    ld.pendingStackFilled = 0;
    ld.pendingKey = 0;
    ld.game.type = VAR_UNDEFINED;
    std::memset(ld.roots, 0, sizeof(ld.roots));
    ld.stacks.clear();
    g_lastLoad[inst] = nullptr;
    pub.savecount = 0;

    // Time and count are read and checked before the guard exists, as nothing has been made yet
    // that would need undoing.
    const int32_t time = ReadS32(memFile);
    const unsigned int count = ReadU16(memFile);
    if (time < 0 || static_cast<uint32_t>(time) > LOAD_MAX_TIME)
        LoadError("bad script time %d", time);
    // Save ids index the maps, which have one entry per object entry.
    if (count >= g_variableLayout[inst].parentSize)
        LoadError("bad object count %u", count);
    Scr_ClearSaveIdMaps(inst);
    Scr_ResetIdHistory();

    // Runs the undo when an exception passes through this function. It has to stand before the
    // first object is made.
    struct Undo
    {
        ScrLoad& ld;
        ~Undo()
        {
            if (!ld.committed)
                Scr_UndoLoad(ld);
        }
    } undo{ld};
    ld.count = count;
    pub.savecount = static_cast<uint16_t>(count);
    // Entries carry no id of their own; the n-th one describes save id n. The object may exist
    // already if an earlier entry referred to it.
    for (unsigned int s = 1; s <= count; ++s)
        Scr_DoLoadObjectInfo(ld, Scr_LoadedObject(ld, s));
    ld.game = Scr_DoLoadEntryInternal(ld, VALUE_GAME);
    for (unsigned int& root : ld.roots)
        root = Scr_ReadObjectId(ld, 0, false);
    // The order matters: the later checks use the roots as arrays and structs, and the check of
    // the waits relies on the types and chains confirmed before it.
    Scr_CheckLoadedRoots(ld);
    Scr_CheckLoadedThreads(ld);
    Scr_CheckLoadedWaits(ld);

    // Nothing below can fail: the section becomes the instance's state.
    ld.committed = true;
    pub.time = static_cast<unsigned int>(time);
    // The game variable can outlive a script shutdown, so an old one is freed before its
    // replacement is made.
    if (pub.gameId)
        FreeValue(inst, pub.gameId);
    pub.gameId = AllocValue(inst);
    SetNewVariableValue(inst, pub.gameId, &ld.game);
    ld.game.type = VAR_UNDEFINED;
    // The references held by ld.roots pass to the instance here without being counted again.
    pub.levelId = ld.roots[0];
    pub.animId = ld.roots[1];
    pub.timeArrayId = ld.roots[2];
    pub.pauseArrayId = ld.roots[3];
    pub.freeEntList = ld.roots[4];
    for (int c = 0; c < CLASS_NUM_COUNT; ++c)
    {
        scr_classStruct_t& cls = gScrClassMap[inst][c];
        // The class entry's own old array reference is dropped before the loaded one replaces it.
        if (cls.entArrayId)
            RemoveRefToObject(inst, cls.entArrayId);
        cls.entArrayId = static_cast<uint16_t>(ld.roots[5 + c]);
    }
    g_lastLoad[inst] = &ld;
}

// Turns a value from Scr_ConvertThreadToSave into this run's object id, with a reference the
// caller must release. It works only between Scr_LoadPre and Scr_LoadShutdown, which sets
// savecount to 0 and so makes every nonzero handle an error.
unsigned short Scr_ConvertThreadFromLoad(unsigned short handle, scriptInstance_t inst)
{
    if (!handle)
        return 0;
    if (handle > gScrVarPub[inst].savecount)
        Com_Error(ERR_DROP, "Scr_ConvertThreadFromLoad: save id %u past the %u objects", handle,
                  gScrVarPub[inst].savecount);
    const unsigned int id = gScrVarPub[inst].saveIdMapRev[handle];
    AddRefToObject(inst, id);
    return static_cast<unsigned short>(id);
}

// Drops the id map's references, so an object that nothing else refers to goes away now. Only for
// use after a load: numbering for a save adds no references, and this would take away ones that
// belong to others.
void Scr_LoadShutdown(scriptInstance_t inst)
{
    scrVarPub_t& pub = gScrVarPub[inst];
    for (unsigned int s = 1; s <= pub.savecount; ++s)
        RemoveRefToObject(inst, pub.saveIdMapRev[s]);
    pub.savecount = 0;
    g_lastLoad[inst] = nullptr;
}

#ifdef BRANDVELL_TEST_HOOKS
// Takes back a committed load and must run before Scr_LoadShutdown, which clears g_lastLoad and
// drops the map references that the undo releases itself.
void Scr_AbandonLoad(scriptInstance_t inst)
{
    ScrLoad* ld = g_lastLoad[inst];
    if (!ld)
        return;
    scrVarPub_t& pub = gScrVarPub[inst];
    // The committed roots go back into the load's hands, which the undo then releases.
    ld->game = Scr_EvalVariable(inst, pub.gameId);
    FreeValue(inst, pub.gameId);
    pub.gameId = 0;
    // Only the ids are zeroed: ld->roots still has the same objects, and Scr_UndoLoad releases
    // their references from there.
    pub.levelId = pub.animId = pub.timeArrayId = pub.pauseArrayId = pub.freeEntList = 0;
    for (int c = 0; c < CLASS_NUM_COUNT; ++c)
        gScrClassMap[inst][c].entArrayId = 0;
    Scr_UndoLoad(*ld);
    g_lastLoad[inst] = nullptr;
}
#endif
