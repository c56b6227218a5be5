// Path nodes as saves store them, with the least behaviour until navigation is built: a node is its
// index + 1; a number no node has is refused as a bad save.
#include "ai/ai_path.h"

#include "core/com_print.h"

int Path_SaveIndex(const pathnode_t* node)
{
    for (int i = 0; node && i < Path_NodeCount(); ++i)
        if (Path_ConvertIndexToNode(i) == node)
            return i + 1;
    return 0;
}

pathnode_t* Path_LoadNode(int index)
{
    if (!index)
        return nullptr;
    if (index < 0 || index > Path_NodeCount())
        Com_Error(ERR_DROP, "GAME_ERR_SAVEGAME_BAD");
    return Path_ConvertIndexToNode(index - 1);
}
