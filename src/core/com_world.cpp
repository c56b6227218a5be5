// The world record and its in-use guard, the small animation trees of server entities, the ownership of the
// weapon definitions shared by the server and the client game, the locale's decimal separator of numbers
// shown in menus, and the edit field's reset.
#include "core/com_config.h"
#include "core/com_db.h"

#include "anim/xanim.h"
#include "bgame/bgame.h"
#include "client/client.h"
#include "core/call_trace.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "database/database.h"
#include "platform/sys_services.h"
#include "script/scr_memorytree.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

ComWorld comWorld;
int weaponInfoSource;

ComWorld* Com_LoadWorld(const char* name)
{
    return DB_FindXAssetHeader(ASSET_TYPE_COMWORLD, name, true, -1).comWorld;
}

void Com_UnloadWorld()
{
    if (comWorld.isInUse)
        Sys_Error("Cannot unload world while it is in use");
}

void Com_ShutdownWorld()
{
    COM_TRACE_CALL();
    comWorld.isInUse = 0;
}

// Memory-tree blocks are runs of 12-byte nodes, so every other one starts 4 bytes off an 8-byte
// boundary; a tree record holds a native pointer, so it is placed 4 bytes in when its block is.
constexpr int COM_ANIM_TREE_SLACK = 4;

void* MT_AllocAnimTree(int size)
{
    char* block = static_cast<char*>(MT_Alloc(size + COM_ANIM_TREE_SLACK, 5, SCRIPTINSTANCE_SERVER));
    return block + (reinterpret_cast<uintptr_t>(block) & COM_ANIM_TREE_SLACK);
}

// The block of a tree placed by MT_AllocAnimTree: blocks start on a whole node.
static void Com_FreeAnimTree(void* tree, int size, int inst)
{
    char* at = static_cast<char*>(tree);
    ptrdiff_t offset = at - gScrMemTreePub[SCRIPTINSTANCE_SERVER].mt_buffer;
    char* block = offset % ptrdiff_t(sizeof(MemoryNode)) == 0 ? at : at - COM_ANIM_TREE_SLACK;
    MT_Free(block, size + COM_ANIM_TREE_SLACK, scriptInstance_t(inst));
}

XAnimTree_s* Com_XAnimCreateSmallTree(XAnim_s* anims)
{
    return XAnimCreateTree(anims, MT_AllocAnimTree);
}

void Com_XAnimFreeSmallTree(XAnimTree_s* tree)
{
    XAnimFreeTree(tree, Com_FreeAnimTree, SCRIPTINSTANCE_SERVER);
}

void Com_SetWeaponInfoMemory(int source)
{
    weaponInfoSource = source;
}

// Only the side that loaded the definitions last releases them.
void Com_FreeWeaponInfoMemory(int source)
{
    if (source != weaponInfoSource)
        return;
    weaponInfoSource = 0;
    BG_ShutdownWeaponDefFiles();
}

char Com_GetDecimalDelimiter()
{
    switch (Dvar_GetInt("loc_language"))
    {
    case 1:  // french
    case 2:  // german
    case 3:  // italian
    case 4:  // spanish
    case 7:  // russian
    case 8:  // polish
    case 15: // czech
        return ',';
    default:
        return '.';
    }
}

void Com_LocalizedFloatToString(float f, char* buffer, unsigned int maxlen, unsigned int numDecimalPlaces)
{
    if (maxlen == 0)
        return;
    snprintf(buffer, maxlen, "%.*f", int(numDecimalPlaces), double(f));
    buffer[maxlen - 1] = 0;
    char delimiter = Com_GetDecimalDelimiter();
    if (delimiter == '.')
        return;
    if (char* point = static_cast<char*>(memchr(buffer, '.', strnlen(buffer, maxlen))))
        *point = delimiter;
}

void Field_Clear(field_t* edit)
{
    std::memset(edit->buffer, 0, sizeof(edit->buffer));
    edit->cursor = 0;
    edit->scroll = 0;
    edit->drawWidth = FIELD_BUFFER_SIZE;
}
