// Animation trees of the scripts. A reference waits in a chain per animation name until its tree is
// loaded; the chain runs through a side table of the waiting slots, since a slot (a 4-byte operand in
// the program or a game record) cannot hold a native pointer.
#include "script/scr_animtree.h"

#include "anim/xanim.h"
#include "core/com_parse.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/hunk.h"
#include "core/q_shared.h"
#include "script/scr_compiler.h"
#include "script/scr_load.h"
#include "script/scr_parser.h"
#include "server/server.h"
#include "server/sv_world_data.h"

#include <cstring>
#include <unordered_map>

// Builds animation trees from the text files scripts name and fills in the script references that
// wait for them. Scr_BeginLoadAnimTrees opens a load, during which the using-tree and emit calls
// register trees and queue slots by animation name. Scr_PrecacheAnimTrees then parses each
// registered file into script variables, numbers the nodes, creates the XAnim_s and writes node
// and tree numbers into the waiting slots. Scr_EndLoadAnimTrees drops the name tables, after which
// trees are reached by index. State is kept per script instance, and trees by user: row 1 for the
// server, row 0 for the client.
scrAnimPub_t gScrAnimPub[SCRIPT_INSTANCE_MAX];
scrAnimGlob_t gScrAnimGlob[SCRIPT_INSTANCE_MAX];
// While true, Scr_CreateAnimationTree folds the shape of the tree into the script checksum;
// Scr_LoadAnimTreeAtIndex sets it for each build and puts it back to true afterwards.
bool g_bChangeCheckSum = true;

namespace
{
constexpr int SCR_ANIM_NAME_TYPE = 4;
// Holds "animtrees/" (10), ".atr" (4) and the terminator, which leaves 49 characters for the
// tree's name.
constexpr int SCR_ANIMTREE_PATH_LEN = 64;
// The top level is depth 0, so 1000 blocks may be open at once and the 1001st is an error.
constexpr int SCR_ANIMTREE_MAX_DEPTH = 1000;
// The server's tree names take 16 config strings from here on: 2987 to 3002.
constexpr int SCR_ANIMTREE_CONFIGSTRING = 2987;
constexpr int SCR_ANIMTREE_CONFIGSTRING_COUNT = 16;

constexpr unsigned int ANIM_FLAG_LOOPSYNC = 0x01;
constexpr unsigned int ANIM_FLAG_COMPLETE = 0x08;
constexpr unsigned int ANIM_FLAG_FORCELOAD = 0x20;

// The next (older) waiting slot of each waiting slot, null at the end of its chain.
std::unordered_map<const char*, const char*> g_animLinks[SCRIPT_INSTANCE_MAX];

bool Scr_ServerRunning()
{
    return com_sv_running && com_sv_running->current.enabled;
}

// Child names are string ids below nodeBase. The integer key 0, under which a block keeps its
// flags, fails this test, so walks over a node's children skip it.
bool IsStringName(scriptInstance_t inst, unsigned int name)
{
    return name && name < g_variableLayout[inst].nodeBase;
}

// Copied bytewise because a slot in the program is a plain char position with no alignment
// promised.
void WriteSlot(const char* slot, scr_anim_s value)
{
    std::memcpy(const_cast<char*>(slot), &value, sizeof(value));
}

// A block's property flags are element 0 of its array; a block without that element counts as
// having none.
unsigned int NodeFlags(scriptInstance_t inst, unsigned int arrayId)
{
    const unsigned int id = FindArrayVariable(inst, arrayId, 0);
    return id ? static_cast<unsigned int>(GetVariableValueAddress(inst, id)->intValue) : 0;
}

// A parse error: the position of the last token, reported once the parse session is closed.
struct AnimTreeParse
{
    scriptInstance_t inst;
    bool open = true;

    explicit AnimTreeParse(scriptInstance_t i) : inst(i) { Com_BeginParseSession("Scr_AnimTreeParse"); }
    ~AnimTreeParse()
    {
        // Error() closes the session itself and clears `open`, so unwinding after an error doesn't
        // end it twice.
        if (open)
            Com_EndParseSession();
    }
    AnimTreeParse(const AnimTreeParse&) = delete;
    AnimTreeParse& operator=(const AnimTreeParse&) = delete;

    [[noreturn]] void Error(const char* message)
    {
        // The token position is read before the session is closed, and becomes an offset from the
        // start of the text. A position that is null or before the text gives offset 0.
        const char* last = Com_GetLastTokenPos();
        const scrAnimGlob_t& glob = gScrAnimGlob[inst];
        const unsigned int offset =
            last && last >= glob.start ? static_cast<unsigned int>(last - glob.start) : 0;
        Com_EndParseSession();
        open = false;
        CompileError(inst, offset, "%s", message);
        // An error that only records (evaluation mode) still ends this parse.
        Com_Error(ERR_DROP, "%s", message);
        __builtin_unreachable();
    }
};

// Matches without regard to case and returns 0 for an unknown word, which the caller reports.
// "forceload" carries two bits, 0x20 and the 0x08 of "complete"; the words of one line are ORed,
// so "loopsync complete" gives 0x09.
unsigned int PropertyFlags(const char* word)
{
    static const struct
    {
        const char* name;
        unsigned int flags;
    } properties[] = {{"loopsync", 0x01},
                      {"nonloopsync", 0x02},
                      {"complete", 0x08},
                      {"additive", 0x10},
                      {"forceload", 0x28}};
    for (const auto& p : properties)
        if (!I_stricmp(word, p.name))
            return p.flags;
    return 0;
}

// Checks that a brace token stands alone and ends its line.
void CheckBrace(AnimTreeParse& parse, const char* token, const char* brace, const char* afterMessage)
{
    // The whole token must be the brace: the caller has only looked at its first character.
    if (std::strcmp(token, brace))
        parse.Error("bad token");
    const char*& pos = gScrAnimGlob[parse.inst].pos;
    if (*Com_ParseOnLine(&pos))
        parse.Error(afterMessage);
}

// Parses the entries of one level; true when the text ended, false at its closing brace.
bool AnimTreeParseInternal(AnimTreeParse& parse, unsigned int parentNode, unsigned int names,
                           bool includeParent, bool loop, bool complete, int depth)
{
    const scriptInstance_t inst = parse.inst;
    // Blocks are parsed recursively; a file nesting them without end must not exhaust the stack.
    if (depth > SCR_ANIMTREE_MAX_DEPTH)
        parse.Error("anim tree nesting too deep");
    scrAnimGlob_t& glob = gScrAnimGlob[inst];
    unsigned int current = 0;    // the name of the last entry while it may still open a block
    bool currentIgnored = false; // that entry is a primitive nobody references
    // An unreferenced primitive can only be dropped once the next token shows that it opens no
    // block, so this runs at the next name and at the end of the level.
    const auto dropIgnored = [&]
    {
        if (current && currentIgnored)
            RemoveVariable(inst, parentNode, current);
        current = 0;
        currentIgnored = false;
    };
    const auto parseBlock = [&](unsigned int flags)
    {
        // Turns the entry into an array, parses the block into it and keeps it only if a child
        // remains.
        const unsigned int entry = FindVariable(inst, parentNode, current);
        const unsigned int array = GetArray(inst, entry);
        // Once on, completeness passes down to every nested level. "forceload" turns it on even
        // for an entry nobody references; "complete" alone does so only for a referenced one. An
        // unreferenced block marked "complete" therefore still loses its unreferenced primitives.
        const bool childComplete = complete || (flags & ANIM_FLAG_FORCELOAD)
                                       ? true
                                       : (!currentIgnored ? (flags & ANIM_FLAG_COMPLETE) != 0 : false);
        // A referenced block passes includeParent, so it receives a void child if its own are
        // dropped and thus survives. A true result means the text ended before the closing brace.
        if (AnimTreeParseInternal(parse, array, names, !currentIgnored, (flags & ANIM_FLAG_LOOPSYNC) != 0,
                                  childComplete, depth + 1))
            parse.Error("unexpected end of file");
        if (GetArraySize(inst, array))
        {
            VariableValue value;
            value.type = VAR_INT;
            value.u.intValue = static_cast<int>(flags);
            // Flags go in only after the children are parsed; stored earlier, they would make an
            // empty block look occupied to the size test above and to the void test in the nested
            // call.
            SetVariableValue(inst, GetArrayVariable(inst, array, 0), &value);
        }
        else
        {
            RemoveVariable(inst, parentNode, current);
        }
        // With no current entry, a second '{' after the block is an error, and dropIgnored can't
        // remove the block as if it were a primitive.
        current = 0;
        currentIgnored = false;
    };
    bool ended;
    for (;;)
    {
        const char* token = Com_Parse(&glob.pos);
        if (!glob.pos || !*token)
        {
            // The end of the text is normal at depth 0; deeper down, parseBlock turns this result
            // into an error.
            ended = true;
            break;
        }
        if (*token == '}')
        {
            if (!depth)
                parse.Error("bad token");
            CheckBrace(parse, token, "}", "token not allowed after '}'");
            ended = false;
            break;
        }
        if (*token == '{')
        {
            if (!current)
                parse.Error("no animation specified for this block");
            CheckBrace(parse, token, "{", "token not allowed after '{'");
            parseBlock(0);
            continue;
        }
        if (!Scr_IsIdentifier(token))
            parse.Error("bad token");
        // Names are lowercased here and in Scr_FindAnim, so a reference finds its entry whatever
        // case the tree file uses.
        const unsigned int name = SL_GetLowercaseString_(token, 2, SCR_ANIM_NAME_TYPE, inst);
        // A sibling of the same name is a duplicate even when it is about to be dropped.
        if (FindVariable(inst, parentNode, name))
            parse.Error("duplicate animation");
        dropIgnored();
        // User 2 holds the name until anim-tree loading ends; the array's key holds its own reference.
        GetNewVariable(inst, parentNode, name);
        current = name;
        // An entry is kept if its level is complete, if a script references its name, or if
        // bAnimCheck is set. Otherwise it is only provisional, since a block after it may still
        // hold referenced animations.
        currentIgnored = !complete && !FindVariable(inst, names, name) && !glob.bAnimCheck;
        const char* next = Com_ParseOnLine(&glob.pos);
        // The name stands alone on its line; `current` stays set because a '{' may follow on the
        // next line.
        if (!*next)
            continue;
        if (std::strcmp(next, ":"))
            parse.Error(Scr_IsIdentifier(next) ? "FIXME: aliases not yet implemented" : "bad token");
        unsigned int flags = 0;
        // Reads to the end of the line. A ':' with no words after it leaves the flags at 0 but
        // still requires a block.
        for (const char* word = Com_ParseOnLine(&glob.pos); *word; word = Com_ParseOnLine(&glob.pos))
        {
            const unsigned int f = PropertyFlags(word);
            if (!f)
                parse.Error("unknown anim property");
            flags |= f;
        }
        // Com_Parse may cross to the next line, which it has to: the loop above has used up this
        // one.
        const char* brace = Com_Parse(&glob.pos);
        if (!glob.pos || std::strcmp(brace, "{"))
            parse.Error("properties cannot be applied to primitive animations");
        CheckBrace(parse, brace, "{", "token not allowed after '{'");
        parseBlock(flags);
    }
    // The last entry of a level has no following name to trigger its removal.
    dropIgnored();
    // Keeps a wanted node from being childless. The top level is parsed with includeParent true,
    // so a text whose entries were all dropped still yields one "void" child.
    if (includeParent && !FindFirstSibling(inst, parentNode))
    {
        const unsigned int name = SL_GetString_(inst, loop ? "void_loop" : "void", 2, SCR_ANIM_NAME_TYPE);
        GetNewVariable(inst, parentNode, name);
    }
    return ended;
}

void ConnectScriptToAnim(scriptInstance_t inst, unsigned int names, unsigned int index, unsigned int filename,
                         unsigned int name, unsigned int treeIndex)
{
    // Names that no slot refers to have no entry, and the node needs no connecting.
    const unsigned int id = FindVariable(inst, names, name);
    if (!id)
        return;
    // A null slot means the name was already connected: the same name stands in two different
    // blocks. The parser only catches duplicates within one block.
    VariableUnion* value = GetVariableValueAddress(inst, id);
    if (!value->codePosValue)
        Com_Error(ERR_DROP, PLAIN_TEXT "duplicate animation '%s' in 'animtrees/%s.atr'",
                  SL_ConvertToString(name, inst), SL_ConvertToString(filename, inst));
    const scr_anim_s anim{static_cast<uint16_t>(index), static_cast<uint16_t>(treeIndex)};
    std::unordered_map<const char*, const char*>& links = g_animLinks[inst];
    // Walks from the newest slot to the oldest, giving each the same node and tree numbers and
    // removing its link on the way.
    for (const char* slot = value->codePosValue; slot;)
    {
        const auto link = links.find(slot);
        const char* next = link != links.end() ? link->second : nullptr;
        if (link != links.end())
            links.erase(link);
        WriteSlot(slot, anim);
        slot = next;
    }
    // Null marks the name as connected; Scr_CheckAnimsDefined and the duplicate test above rely on
    // it.
    value->codePosValue = nullptr;
}

// Numbers the children of one node consecutively from childIndex and puts deeper levels after
// them; returns the first unused index. With a primitive a and a block b of c and d under the
// root, a and b take 1 and 2, c and d take 3 and 4, and 5 is returned, which equals
// Scr_GetAnimTreeSize for that tree.
int Scr_CreateAnimationTree(scriptInstance_t inst, unsigned int parentNode, unsigned int names,
                            XAnim_s* anims, unsigned int childIndex, const char* parentName,
                            unsigned int parentIndex, unsigned int filename, unsigned int treeIndex,
                            unsigned int flags)
{
    unsigned int& checksum = gScrVarPub[inst].checksum;
    unsigned int n = 0;
    // The count must be known first, because the children's own blocks start behind the whole run
    // of siblings.
    for (unsigned int id = FindFirstSibling(inst, parentNode); id; id = FindNextSibling(inst, id))
        if (IsStringName(inst, GetVariableName(inst, id)))
            ++n;
    // The checksum takes in numbers only, not names, and depends on their order, so changing the
    // numbering or the walk changes it.
    if (g_bChangeCheckSum)
        for (unsigned int v : {parentIndex, childIndex, n, flags})
            checksum = checksum * 31 + v;
    XAnimBlend(anims, parentIndex, parentName, childIndex, n, flags);
    unsigned int nextIndex = childIndex + n;
    unsigned int index = childIndex;
    // The first pass numbers primitives and blocks without the complete flag, the second the
    // complete blocks. The latter thus take the highest sibling indices, and their subtrees come
    // last.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (unsigned int id = FindFirstSibling(inst, parentNode); id; id = FindNextSibling(inst, id))
        {
            const unsigned int name = GetVariableName(inst, id);
            if (!IsStringName(inst, name))
                continue;
            const unsigned int array = GetValueType(inst, id) == VAR_OBJECT ? FindObject(inst, id) : 0;
            const unsigned int childFlags = array ? NodeFlags(inst, array) : 0;
            const bool late = array && (childFlags & ANIM_FLAG_COMPLETE);
            if (late != (pass == 1))
                continue;
            if (array)
            {
                // `index` is this child's own number while its children start at nextIndex; the
                // returned end is where the next block's children begin.
                nextIndex = static_cast<unsigned int>(Scr_CreateAnimationTree(
                    inst, array, names, anims, nextIndex, SL_ConvertToString(name, inst), index, filename,
                    treeIndex, childFlags));
            }
            else
            {
                if (g_bChangeCheckSum)
                    checksum = checksum * 31 + index;
                XAnimCreate(anims, index, SL_ConvertToString(name, inst));
            }
            // Blocks are connected as well as primitives, so a script may refer to either. `index`
            // advances only for a child handled in this pass.
            ConnectScriptToAnim(inst, names, index, filename, name, treeIndex);
            ++index;
        }
    }
    return static_cast<int>(nextIndex);
}

// Runs after the tree is built: a name whose slot isn't null was never met in it. The slot at hand
// is the newest one waiting for that name.
void Scr_CheckAnimsDefined(scriptInstance_t inst, unsigned int names, unsigned int filename)
{
    for (unsigned int id = FindFirstSibling(inst, names); id; id = FindNextSibling(inst, id))
    {
        const char* slot = GetVariableValueAddress(inst, id)->codePosValue;
        if (!slot)
            continue;
        const char* animName = SL_ConvertToString(GetVariableName(inst, id), inst);
        const char* treeName = SL_ConvertToString(filename, inst);
        // Only a slot inside the program has a source position to report; one in a game record
        // gets the plain error.
        if (Scr_IsInOpcodeMemory(inst, slot))
            CompileError2(inst, slot, "animation '%s' not defined in anim tree '%s'", animName, treeName);
        Com_Error(ERR_DROP, PLAIN_TEXT "animation '%s' not defined in anim tree '%s'", animName, treeName);
    }
}

// What the parser reports against while an anim tree file is read.
struct ParserFileSwap
{
    scriptInstance_t inst;
    const char* filename;
    const char* sourceBuf;

    ParserFileSwap(scriptInstance_t i, const char* newName)
        : inst(i), filename(gScrParserPub[i].scriptfilename), sourceBuf(gScrParserPub[i].sourceBuf)
    {
        // The parser's state holds this pointer without copying the text, so newName has to
        // outlive the swap; the destructor puts the old name back even when a parse error unwinds.
        gScrParserPub[i].scriptfilename = newName;
    }
    ~ParserFileSwap()
    {
        gScrParserPub[inst].scriptfilename = filename;
        gScrParserPub[inst].sourceBuf = sourceBuf;
    }
    ParserFileSwap(const ParserFileSwap&) = delete;
    ParserFileSwap& operator=(const ParserFileSwap&) = delete;
};
} // namespace

// ---- loading ---------------------------------------------------------------------------------------

void Scr_BeginLoadAnimTrees(scriptInstance_t inst, int user)
{
    // Only this user's row starts again at 0. Its entry 0 is cleared because index 0 stands for no
    // tree, so a lookup with it gives null.
    scrAnimPub_t& pub = gScrAnimPub[inst];
    pub.animtree_loading = true;
    pub.xanim_num[user] = 0;
    pub.xanim_lookup[user][0].anims = nullptr;
    pub.animtrees = Scr_AllocArray(inst);
    pub.animtree_node = 0;
    gScrCompilePub[inst].developer_statement = 0;
    // Most loads name no tree: an empty map's clear would still wipe its buckets.
    if (!g_animLinks[inst].empty())
        g_animLinks[inst].clear();
}

// Trees are numbered from 1, in the order in which Scr_UsingTreeInternal first saw them.
void Scr_PrecacheAnimTrees(scriptInstance_t inst, void* (*Alloc)(int), int user, int modChecksum)
{
    for (unsigned int i = 1; i <= gScrAnimPub[inst].xanim_num[user]; ++i)
        Scr_LoadAnimTreeAtIndex(inst, i, Alloc, user, modChecksum);
}

// Drops what only loading needs; the XAnim_s pointers in xanim_lookup stay, so lookups by index go
// on working while Scr_FindAnimTree returns null.
void Scr_EndLoadAnimTrees(scriptInstance_t inst)
{
    scrAnimPub_t& pub = gScrAnimPub[inst];
    scrVarPub_t& varPub = gScrVarPub[inst];
    if (pub.animtrees)
    {
        ClearObject(inst, pub.animtrees);
        RemoveRefToEmptyObject(inst, pub.animtrees);
        pub.animtrees = 0;
    }
    // Still set only if a tree's load was broken off, since Scr_LoadAnimTreeAtIndex clears it when
    // it finishes.
    if (pub.animtree_node)
    {
        RemoveRefToObject(inst, pub.animtree_node);
        pub.animtree_node = 0;
    }
    // Releases the names the parser took under string user 2.
    SL_ShutdownSystem(inst, 2);
    if (varPub.programHunkUser && !varPub.endScriptBuffer)
        varPub.endScriptBuffer = varPub.programBuffer + gScrCompilePub[inst].programLen;
    pub.animtree_loading = false;
}

// Returns the array of names waiting on this tree, registering the tree under its canonical name
// on first use. The index comes back as 0 if the tree is known but not in this user's row.
unsigned int Scr_UsingTreeInternal(scriptInstance_t inst, const char* filename, unsigned int* index, int user)
{
    scrAnimPub_t& pub = gScrAnimPub[inst];
    scrAnimGlob_t& glob = gScrAnimGlob[inst];
    const unsigned int file = Scr_CreateCanonicalFilename(inst, filename);
    unsigned int id = FindVariable(inst, pub.animtrees, file);
    unsigned int tree;
    if (!id)
    {
        // Index 0 of a row is never used, so a row ends at 127 trees.
        if (pub.xanim_num[user] + 1 >= SCR_ANIMTREE_ROW_SIZE)
            Com_Error(ERR_DROP, PLAIN_TEXT "too many anim trees");
        id = GetNewVariable(inst, pub.animtrees, file);
        tree = GetObject(inst, id);
        ++pub.xanim_num[user];
        // From this variable id Scr_LoadAnimTreeAtIndex gets back both the file name, as the
        // variable's key, and the tree's object.
        glob.using_xanim_lookup[user][pub.xanim_num[user]] = static_cast<uint16_t>(id);
        *index = pub.xanim_num[user];
    }
    else
    {
        tree = FindObject(inst, id);
        *index = 0;
        for (unsigned int i = 1; i <= pub.xanim_num[user]; ++i)
            if (glob.using_xanim_lookup[user][i] == id)
                *index = i;
    }
    // Element 0 of a tree's object is its name table, created here if absent; element 1 holds the
    // built XAnim_s once it is loaded.
    const unsigned int names = GetArray(inst, GetArrayVariable(inst, tree, 0));
    SL_RemoveRefToString(inst, file);
    return names;
}

// Chooses the tree that later Scr_EmitAnimation calls refer to: in the server's row while a server
// runs, otherwise in the client's.
void Scr_UsingTree(scriptInstance_t inst, const char* filename, unsigned int sourcePos)
{
    if (!Scr_ServerRunning())
    {
        Scr_ClientUsingTree(inst, filename);
        return;
    }
    if (!Scr_IsIdentifier(filename))
    {
        CompileError(inst, sourcePos, "bad anim tree name");
        return;
    }
    scrAnimPub_t& pub = gScrAnimPub[inst];
    pub.animTreeNames = Scr_UsingTreeInternal(inst, filename, &pub.animTreeIndex, 1);
}

void Scr_ClientUsingTree(scriptInstance_t inst, const char* filename)
{
    // A bad name is ignored without an error here, and the tree chosen before stays in force.
    if (!Scr_IsIdentifier(filename))
        return;
    scrAnimPub_t& pub = gScrAnimPub[inst];
    pub.animTreeNames = Scr_UsingTreeInternal(inst, filename, &pub.animTreeIndex, 0);
}

// Puts the slot at the head of its name's chain. If A and then B wait for one name, the variable
// holds B and the side table holds B -> A. The slot has to stay at its address until the tree is
// loaded, because it is written through this pointer.
void Scr_EmitAnimationInternal(scriptInstance_t inst, char* pos, unsigned int animName, unsigned int names)
{
    unsigned int id = FindVariable(inst, names, animName);
    const char* previous = nullptr;
    if (!id)
    {
        id = GetNewVariable(inst, names, animName);
        VariableValue value;
        value.type = VAR_CODEPOS;
        value.u.codePosValue = nullptr;
        SetNewVariableValue(inst, id, &value);
    }
    else
    {
        // May be null when the name exists but has no waiting slot; the new slot then starts a
        // chain.
        previous = GetVariableValueAddress(inst, id)->codePosValue;
    }
    // Until the tree is loaded the slot reads as animation 0 of tree 0.
    std::memset(pos, 0, sizeof(scr_anim_s));
    // The oldest slot gets no link, and a missing link is how ConnectScriptToAnim recognises the
    // end.
    if (previous)
        g_animLinks[inst][pos] = previous;
    GetVariableValueAddress(inst, id)->codePosValue = pos;
}

void Scr_EmitAnimation(scriptInstance_t inst, char* pos, unsigned int animName, unsigned int sourcePos)
{
    const unsigned int names = gScrAnimPub[inst].animTreeNames;
    // Without a chosen tree the slot is left unwritten and only the error is recorded.
    if (!names)
    {
        CompileError(inst, sourcePos, "#using_animtree was not specified");
        return;
    }
    Scr_EmitAnimationInternal(inst, pos, animName, names);
}

// Queues a game record just like a program operand. The index from Scr_UsingTreeInternal isn't
// needed, since loading writes the tree's number into the record. The name's string reference is
// temporary and given back at the end.
void Scr_FindAnim(scriptInstance_t inst, const char* filename, const char* animName, scr_anim_s* anim,
                  int user)
{
    const unsigned int name = SL_GetLowercaseString_(animName, 0, SCR_ANIM_NAME_TYPE, inst);
    unsigned int index;
    const unsigned int names = Scr_UsingTreeInternal(inst, filename, &index, user);
    Scr_EmitAnimationInternal(inst, reinterpret_cast<char*>(anim), name, names);
    SL_RemoveRefToString(inst, name);
}

void Scr_AnimTreeParse(scriptInstance_t inst, const char* pos, unsigned int parentNode, unsigned int names)
{
    AnimTreeParse parse(inst);
    scrAnimGlob_t& glob = gScrAnimGlob[inst];
    // The fixed start lets AnimTreeParse::Error turn a token position into an offset, while `pos`
    // moves on with the parse.
    glob.start = pos;
    glob.pos = pos;
    // The result needs no check: at depth 0 a '}' is an error, so only the end of the text
    // returns.
    AnimTreeParseInternal(parse, parentNode, names, true, false, false, 0);
}

bool Scr_LoadAnimTreeInternal(scriptInstance_t inst, const char* filename, unsigned int parentNode,
                              unsigned int names)
{
    if (Scr_ServerRunning())
        Scr_SetServerAnimTree(filename);
    char extFilename[SCR_ANIMTREE_PATH_LEN];
    Com_sprintf(extFilename, sizeof(extFilename), "animtrees/%s.atr", filename);
    const dvar_s* hotJoining = Dvar_FindVar("cg_hotJoining");
    // Archiving is on unless cg_hotJoining exists and is enabled.
    const bool archive = !(hotJoining && hotJoining->current.enabled);
    const char* text = Scr_AddSourceBuffer(inst, nullptr, extFilename, nullptr, archive);
    if (!text)
        return false;
    {
        // The scope ends before extFilename does, so the parser never keeps a pointer to this
        // local buffer.
        ParserFileSwap swap(inst, extFilename);
        Scr_AnimTreeParse(inst, text, parentNode, names);
    }
    // The parse has turned the text into variables and strings, and nothing after this reads it.
    Hunk_ClearTempMemoryHigh();
    return GetArraySize(inst, parentNode) != 0;
}

// Counts a primitive as 1 and a block as its children plus itself; the outermost call's extra 1 is
// the root. A primitive beside a block of two gives 1 + (2 + 1) + 1 = 5. The result sizes the
// XAnim_s, so it must cover each index Scr_CreateAnimationTree hands out.
int Scr_GetAnimTreeSize(scriptInstance_t inst, unsigned int parentNode)
{
    int size = 0;
    for (unsigned int id = FindFirstSibling(inst, parentNode); id; id = FindNextSibling(inst, id))
    {
        if (!IsStringName(inst, GetVariableName(inst, id)))
            continue;
        size += GetValueType(inst, id) == VAR_OBJECT ? Scr_GetAnimTreeSize(inst, FindObject(inst, id)) : 1;
    }
    return size ? size + 1 : 0;
}

void Scr_LoadAnimTreeAtIndex(scriptInstance_t inst, unsigned int index, void* (*Alloc)(int), int user,
                             int modChecksum)
{
    scrAnimPub_t& pub = gScrAnimPub[inst];
    const unsigned int entry = gScrAnimGlob[inst].using_xanim_lookup[user][index];
    const unsigned int filename = GetVariableName(inst, entry);
    const unsigned int tree = FindObject(inst, entry);
    // Element 1 exists once the tree is built, so a repeated call does nothing.
    if (FindArrayVariable(inst, tree, 1))
        return;
    const unsigned int namesId = FindArrayVariable(inst, tree, 0);
    if (!namesId)
    {
        pub.xanim_lookup[user][index].anims = nullptr;
        return;
    }
    const unsigned int names = FindObject(inst, namesId);
    const char* name = SL_ConvertToString(filename, inst);
    // Kept in `pub` rather than in a local so that Scr_EndLoadAnimTrees can release it if the load
    // is broken off.
    pub.animtree_node = Scr_AllocArray(inst);
    if (!Scr_LoadAnimTreeInternal(inst, name, pub.animtree_node, names))
        Com_Error(ERR_DROP, "unknown anim tree '%s'", name);
    const int size = Scr_GetAnimTreeSize(inst, pub.animtree_node);
    XAnim_s* anims = XAnimCreateAnims(name, size, Alloc);
    // SL_FindString only looks the name up: if no such string exists, no slot can be waiting for
    // "root". The root is animation 0 of its tree.
    const unsigned int root = SL_FindString("root", inst);
    if (root)
        ConnectScriptToAnim(inst, names, 0, filename, root, index);
    {
        // A tree that fails to build (nested additives) unwinds from here: the rule is back on for every
        // later tree, or the process's next levels would leave their trees out of the script checksum and
        // refuse the saves of a fresh process.
        struct ChecksumRuleScope
        {
            ~ChecksumRuleScope() { g_bChangeCheckSum = true; }
        } checksumRule;
        // The shape counts toward the checksum only if the caller asks for it and the server isn't
        // already in SS_GAME.
        g_bChangeCheckSum = modChecksum && sv.state != SS_GAME;
        // The root has index 0, so its children start at 1.
        Scr_CreateAnimationTree(inst, pub.animtree_node, names, anims, 1, "root", 0, filename, index, 0);
    }
    // Must come before the name table is removed, as it reads the slots still waiting there.
    Scr_CheckAnimsDefined(inst, names, filename);
    RemoveArrayVariable(inst, tree, 0);
    RemoveRefToObject(inst, pub.animtree_node);
    pub.animtree_node = 0;
    VariableValue value;
    value.type = VAR_CODEPOS;
    value.u.codePosValue = reinterpret_cast<const char*>(anims);
    // The XAnim_s pointer is stored as a code position; Scr_FindAnimTree casts it back.
    SetVariableValue(inst, GetArrayVariable(inst, tree, 1), &value);
    // Runs once every node of the tree exists, and before the tree is published in the lookup row.
    XAnimSetupSyncNodes(anims);
    pub.xanim_lookup[user][index].anims = anims;
}

// Stores the name in the first empty config string, or does nothing if it is already listed. With
// the 16 strings taken by other names, nothing is stored.
void Scr_SetServerAnimTree(const char* filename)
{
    char current[SCR_ANIMTREE_PATH_LEN];
    for (int i = 0; i < SCR_ANIMTREE_CONFIGSTRING_COUNT; ++i)
    {
        SV_GetConfigstring(SCR_ANIMTREE_CONFIGSTRING + i, current, sizeof(current));
        if (!std::strcmp(current, filename))
            return;
        if (!current[0])
        {
            SV_SetConfigstring(SCR_ANIMTREE_CONFIGSTRING + i, filename);
            return;
        }
    }
}

// ---- lookups ---------------------------------------------------------------------------------------

XAnim_s* Scr_FindAnimTree(scriptInstance_t inst, const char* filename)
{
    const scrAnimPub_t& pub = gScrAnimPub[inst];
    if (!pub.animtrees)
        return nullptr;
    const unsigned int file = Scr_CreateCanonicalFilename(inst, filename);
    const unsigned int id = FindVariable(inst, pub.animtrees, file);
    SL_RemoveRefToString(inst, file);
    if (!id)
        return nullptr;
    const unsigned int loaded = FindArrayVariable(inst, FindObject(inst, id), 1);
    if (!loaded)
        return nullptr;
    return reinterpret_cast<XAnim_s*>(const_cast<char*>(GetVariableValueAddress(inst, loaded)->codePosValue));
}

// Reads the server's row; an index past the row, like an unloaded tree, gives null.
XAnim_s* Scr_GetAnims(unsigned int index, scriptInstance_t inst)
{
    return index < SCR_ANIMTREE_ROW_SIZE ? gScrAnimPub[inst].xanim_lookup[1][index].anims : nullptr;
}

// The same lookup in the client's row, whose indices are separate from the server's.
XAnim_s* Scr_GetClientAnims(unsigned int index, scriptInstance_t inst)
{
    return index < SCR_ANIMTREE_ROW_SIZE ? gScrAnimPub[inst].xanim_lookup[0][index].anims : nullptr;
}

// Searches the server's row only, from the newest tree down to 1, and returns 0, which is no
// tree's index, when nothing matches.
unsigned int Scr_GetAnimsIndex(const XAnim_s* anims, scriptInstance_t inst)
{
    const scrAnimPub_t& pub = gScrAnimPub[inst];
    for (unsigned int i = pub.xanim_num[1]; i; --i)
        if (pub.xanim_lookup[1][i].anims == anims)
            return i;
    return 0;
}
