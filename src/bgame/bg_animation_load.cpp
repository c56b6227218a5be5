// Loading the player animations of one side: the script is parsed once to collect the animation names,
// the tree "multiplayer" is built from them, the animation records are filled from the tree, and the
// script is parsed again to resolve every name to its tree index.
#include "bgame/bg_animation.h"
#include "bgame/bg_weapons_def.h"
#include "bgame/bgame.h"

#include "anim/xanim.h"
#include "anim/xanim_delta.h"
#include "core/com_print.h"
#include "core/hunk.h"
#include "core/q_shared.h"
#include "script/scr_animtree.h"
#include "script/scr_variable.h"

#include <cmath>
#include <cstring>

// While these two are set, a parse is the collecting pass: BG_AnimationIndexForString adds names
// to the array and returns positions in it. Once both are null, the same function searches the
// finished table in bgs and returns tree indexes. BG_AnimParseAnimScriptText sets them at the
// start of a parse, and they stay set between the two passes because BG_FinalizePlayerAnims still
// looks up collected names through them.
extern loadAnim_t* g_pLoadAnims;
extern unsigned int* g_piNumLoadAnims;

namespace
{
const char* const PLAYER_ANIM_TREE = "multiplayer";

// The collection array lives only as long as the load; nothing may reach it afterwards.
struct LoadAnimsScope
{
    ~LoadAnimsScope()
    {
        g_pLoadAnims = nullptr;
        g_piNumLoadAnims = nullptr;
    }
};
} // namespace

// The returned number changes meaning with the pass: a position in the collection array first, a
// tree index later. Indexes stored in commands by the first pass are therefore placeholders until
// the second pass writes them again.
int BG_AnimationIndexForString(const char* string)
{
    const int hash = BG_StringHashValue(string);
    if (g_pLoadAnims)
    {
        const unsigned int count = *g_piNumLoadAnims;
        for (unsigned int i = 0; i < count; ++i)
        {
            // The hash comparison rejects most entries cheaply; the string comparison, which
            // ignores case, settles hash collisions.
            if (g_pLoadAnims[i].iNameHash == hash && !I_stricmp(g_pLoadAnims[i].szAnimName, string))
                return (int)i;
        }
        // Tested before the write, so the last accepted name lands in slot MAX_LOAD_ANIMS - 1.
        if (count >= MAX_LOAD_ANIMS)
            BG_AnimParseError("BG_AnimationIndexForString: exceeded maximum player animations (%i)",
                              MAX_LOAD_ANIMS);
        loadAnim_t* record = &g_pLoadAnims[count];
        // The address of the record's own anim field is handed over. Its index is first read after
        // Scr_PrecacheAnimTrees, so the array must stay in place until then.
        Scr_FindAnim(SCRIPTINSTANCE_SERVER, PLAYER_ANIM_TREE, string, &record->anim, bgs->anim_user);
        I_strncpyz(record->szAnimName, string, sizeof(record->szAnimName));
        record->iNameHash = hash;
        *g_piNumLoadAnims = count + 1;
        return (int)count;
    }
    const animScriptData_t& data = bgs->animScriptData;
    for (unsigned int i = 0; i < data.numAnimations; ++i)
    {
        if (data.animations[i].nameHash == hash && !I_stricmp(data.animations[i].name, string))
            return (int)i;
    }
    // BG_AnimParseError does not come back, which is why no return value follows it.
    BG_AnimParseError("BG_AnimationIndexForString: unknown player animation '%s'", string);
}

// Searches by tree index, not by array position. A null result means the script named no such tree
// entry, or that no collection is active. numAnimations must already be set, since it bounds the
// index.
loadAnim_t* BG_LoadAnimForAnimIndex(int iAnimIndex)
{
    // The unsigned cast lets one comparison reject negative indexes too: -1 becomes 4294967295.
    if ((unsigned int)iAnimIndex >= bgs->animScriptData.numAnimations)
        Com_Error(ERR_DROP, PLAIN_TEXT "Player animation index %i out of 0 to %i range", iAnimIndex,
                  bgs->animScriptData.numAnimations);
    if (!g_pLoadAnims)
        return nullptr;
    for (unsigned int i = 0; i < *g_piNumLoadAnims; ++i)
    {
        if (g_pLoadAnims[i].anim.index == iAnimIndex)
            return &g_pLoadAnims[i];
    }
    return nullptr;
}

// Requests the three inner nodes that the script itself need not name. It runs before the tree is
// built; BG_FindAnimTrees copies the resulting indexes afterwards.
void BG_FindAnims()
{
    Scr_FindAnim(SCRIPTINSTANCE_SERVER, PLAYER_ANIM_TREE, "torso", &bgs->generic_human.torso, bgs->anim_user);
    Scr_FindAnim(SCRIPTINSTANCE_SERVER, PLAYER_ANIM_TREE, "legs", &bgs->generic_human.legs, bgs->anim_user);
    Scr_FindAnim(SCRIPTINSTANCE_SERVER, PLAYER_ANIM_TREE, "turning", &bgs->generic_human.turning,
                 bgs->anim_user);
}

XAnim_s* BG_FindAnimTree(const char* filename, int bEnforceExists)
{
    XAnim_s* tree = Scr_FindAnimTree(SCRIPTINSTANCE_SERVER, filename);
    // With bEnforceExists zero a missing tree comes back as null, and the caller has to test for
    // it.
    if (!tree && bEnforceExists)
        Com_Error(ERR_DROP, PLAIN_TEXT "Could not find animation tree '%s'", filename);
    return tree;
}

void BG_FindAnimTrees()
{
    XAnim_s* tree = BG_FindAnimTree(PLAYER_ANIM_TREE, 1);
    bgs->generic_human.tree.anims = tree;
    animScriptData_t& data = bgs->animScriptData;
    data.animTree.anims = tree;
    // Valid only once the tree is built, because the indexes come from the fields that
    // BG_FindAnims passed to Scr_FindAnim.
    data.torsoAnim = bgs->generic_human.torso.index;
    data.legsAnim = bgs->generic_human.legs.index;
    data.turningAnim = bgs->generic_human.turning.index;
}

// Must follow the resolving parse: it uses animIndex from the reload commands as an index into the
// animation table.
void BG_SetupAnimNoteTypes(animScriptData_t* scriptData)
{
    for (animation_s& anim : scriptData->animations)
        anim.noteType = 0;
    // A context with a nonzero anim_user, such as the start-up one, keeps noteType 0 throughout.
    if (bgs->anim_user)
        return;
    const animScript_t& reload = scriptData->scriptEvents[ANIM_ET_RELOAD];
    for (int i = 0; i < reload.numItems; ++i)
    {
        const animScriptItem_t* item = reload.items[i];
        for (int c = 0; c < item->numCommands; ++c)
        {
            const animScriptCommand_t& command = item->commands[c];
            for (int part = 0; part < 2; ++part)
            {
                if (command.bodyPart[part] && (unsigned int)command.animIndex[part] < MAX_PLAYER_ANIMATIONS)
                    scriptData->animations[command.animIndex[part]].noteType = 1;
            }
        }
    }
}

void BG_FinalizePlayerAnims(const char* levelName)
{
    animScriptData_t& data = bgs->animScriptData;
    const XAnim_s* tree = data.animTree.anims;
    const unsigned int treeSize = XAnimGetAnimTreeSize(tree);
    // The loop below writes one record per tree entry into a fixed array, so the size is checked
    // before anything is stored.
    if (treeSize > MAX_PLAYER_ANIMATIONS)
        Com_Error(ERR_DROP, PLAIN_TEXT "Player animation tree '%s' has %i entries, max is %i",
                  PLAYER_ANIM_TREE, treeSize, MAX_PLAYER_ANIMATIONS);
    // Has to be set before the loop and the second parse, as both index lookups use it as their
    // bound.
    data.numAnimations = treeSize;

    animation_s& root = data.animations[0];
    root.flags |= ANIMFL_UNUSED | ANIMFL_NOT_LEAF;
    I_strncpyz(root.name, "root", sizeof(root.name));
    root.nameHash = 0;

    for (unsigned int i = 1; i < treeSize; ++i)
    {
        animation_s& anim = data.animations[i];
        const loadAnim_t* load = BG_LoadAnimForAnimIndex((int)i);
        // Tree entries the script did not name keep their slot, so that table index and tree index
        // stay equal.
        if (!load)
        {
            anim.flags |= ANIMFL_UNUSED;
            I_strncpyz(anim.name, "unused", sizeof(anim.name));
            anim.nameHash = 0;
            continue;
        }
        // Zero counts as not set. The second parse may still replace the -1 through a fire event
        // or a blendtime parameter.
        if (!anim.initialLerp)
            anim.initialLerp = -1;
        // An inner node has no length or movement of its own to measure, so it takes its name from
        // the script and zero for both values.
        if (!XAnimIsPrimitive(tree, i))
        {
            anim.flags |= ANIMFL_NOT_LEAF;
            I_strncpyz(anim.name, load->szAnimName, sizeof(anim.name));
            anim.nameHash = load->iNameHash;
            anim.duration = 0;
            anim.moveSpeed = 0.0f;
            continue;
        }
        I_strncpyz(anim.name, XAnimGetAnimName(tree, i), sizeof(anim.name));
        anim.nameHash = BG_StringHashValue(anim.name);
        const float length = XAnimGetLength(tree, i);
        // Handled apart because the length is the divisor for moveSpeed below.
        if (length == 0.0f)
        {
            anim.duration = 500;
            anim.moveSpeed = 0.0f;
        }
        else
        {
            anim.duration = (int)(length * 1000.0f);
            float rot[2];
            float trans[3];
            XAnimGetRelDelta(tree, i, rot, trans, 0.0f, 1.0f);
            // Distance covered per second. A length of 1.25 with a translation of (30, 40, 0)
            // gives 1250 ms and 50 / 1.25 = 40.
            anim.moveSpeed = sqrtf(trans[0] * trans[0] + trans[1] * trans[1] + trans[2] * trans[2]) / length;
            // The floor applies to the duration alone: a 0.2 second animation is stored as 500 ms,
            // while its moveSpeed was divided by 0.2.
            if (anim.duration < 500)
                anim.duration = 500;
        }
        if (XAnimIsLooped(tree, i))
            anim.flags |= ANIMFL_LOOPING;
    }

    // Null pointers make this the resolving pass. It needs the names and hashes filled above, and
    // it may then adjust flags, moveSpeed and initialLerp.
    BG_AnimParseAnimScript(&data, nullptr, nullptr, levelName);
    BG_SetupAnimNoteTypes(&data);
}

void BG_LoadAnim(const char* levelName)
{
    LargeLocal loadAnimsBuf(MAX_LOAD_ANIMS * (int)sizeof(loadAnim_t));
    loadAnim_t* loadAnims = static_cast<loadAnim_t*>(loadAnimsBuf.GetBuf());
    unsigned int numLoadAnims = 0;
    // Declared last, so it is destroyed first and clears the globals before the counter and buffer
    // they point to go away.
    LoadAnimsScope scope;

    // The order is fixed: names are requested, the tree is built from them, indexes are copied
    // out, and only then can the table be filled and the script resolved.
    BG_FindAnims();
    BG_AnimParseAnimScript(&bgs->animScriptData, loadAnims, &numLoadAnims, levelName);
    Scr_PrecacheAnimTrees(SCRIPTINSTANCE_SERVER, bgs->AllocXAnim, bgs->anim_user, bgs->anim_user != 0);
    BG_FindAnimTrees();
    Scr_EndLoadAnimTrees(SCRIPTINSTANCE_SERVER);
    BG_FinalizePlayerAnims(levelName);
}

namespace
{
// The server side's context until the server game owns one.
bgs_t s_startupContext;

void* BG_AllocStartupXAnim(int size)
{
    return Hunk_AllocAlignInternal(size, 16);
}

struct CurrentContextScope
{
    bgs_t* saved;
    ~CurrentContextScope() { bgs = saved; }
};

// The server's script checksum as it was, put back however the load ends.
struct ScriptChecksumScope
{
    // Captured when the scope object is constructed, so the object must exist before tree loading
    // begins.
    unsigned int saved = gScrVarPub[SCRIPTINSTANCE_SERVER].checksum;
    ~ScriptChecksumScope() { gScrVarPub[SCRIPTINSTANCE_SERVER].checksum = saved; }
};
} // namespace

void BG_LoadPlayerAnimsAtStartup()
{
    BG_LoadPlayerAnimTypes();
    CurrentContextScope restore{bgs};
    // The start-up trees belong to no level: what building them folds into the server's script checksum
    // is taken out again, or the process's first level would carry a checksum that no later spawn of the
    // same scripts, in this process or another, computes, and its saves would be refused as saved with
    // different script files.
    ScriptChecksumScope checksum;
    // The context has static storage, so clearing it keeps a repeated call from starting with old
    // counts and records.
    memset(&s_startupContext, 0, sizeof(s_startupContext));
    s_startupContext.anim_user = 1;
    s_startupContext.AllocXAnim = BG_AllocStartupXAnim;
    // Switched after the allocator and user number are in place, since the loading functions read
    // both through bgs.
    bgs = &s_startupContext;
    Scr_BeginLoadAnimTrees(SCRIPTINSTANCE_SERVER, 1);
    BG_LoadAnim("");
    Com_DPrintf(CON_CHANNEL_SYSTEM, "Player animations: %u tree entries, %i script items\n",
                s_startupContext.animScriptData.numAnimations,
                s_startupContext.animScriptData.numScriptItems);
}
