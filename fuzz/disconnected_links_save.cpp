// Arbitrary bytes as an entity's ring of disconnected path links in a save's server body: the first two
// bytes are the entity's first record (as its saved fields give it), the rest the records. On a small
// graph of linked nodes the read must refuse or restore without leaving the record array or a node's
// links; a restored ring is reconnected and saved again.
#include "ai/ai_level.h"
#include "ai/ai_path.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/hunk.h"
#include "core/memfile.h"
#include "fuzz/fuzz_engine.h"
#include "game/g_local.h"
#include "game/g_save_memory.h"
#include "tests/support/save_stream.h"
#include "tools/path_builder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
PB_Graph* g_graph;
std::vector<std::vector<pathlink_s>> g_pristineLinks;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started;
    if (!started)
    {
        Fuzz_StartEngineOnce();
        Dvar_Init();
        Com_InitHunkMemory();
        MemFile_AllocSaveBuffer(true);
        com_printsDroppedForTest = true;
        // Six nodes in a ring of 100 around the origin and one in the middle, linked by distance.
        std::vector<PB_Node> nodes(7);
        const float at[7][2] = {{0, 0}, {100, 0}, {50, 87}, {-50, 87}, {-100, 0}, {-50, -87}, {50, -87}};
        for (int i = 0; i < 7; ++i)
        {
            nodes[i].origin[0] = at[i][0];
            nodes[i].origin[1] = at[i][1];
        }
        auto clear = [](const float*, const float*) { return true; };
        g_graph = new PB_Graph();
        PB_Build(
            "fuzz", nodes, clear, clear, [](const std::string&) { return (uint16_t)0; }, g_graph);
        for (const std::vector<pathlink_s>& links : g_graph->links)
            g_pristineLinks.push_back(links);
        started = true;
    }
    if (size < 2)
        return 0;
    for (size_t i = 0; i < g_pristineLinks.size(); ++i)
        g_graph->links[i] = g_pristineLinks[i];
    gameWorldSp = g_graph->world;
    g_path = pathlocal_t();
    g_path.actualNodeCount = gameWorldSp.path.nodeCount;
    Path_PreSpawnInitPaths();
    Path_InitPaths();
    static gentity_s ent;
    ent = gentity_s();
    ent.disconnectedLinks = (uint16_t)(data[0] << 8 | data[1]);

    SaveGame* save = SaveStream_FeedCommittedSave(data + 2, size - 2);
    try
    {
        ComErrorSite site;
        ReadEntityDisconnectedLinks(&ent, save);
        MemFile_InitForWriting(&save->server_memFile, false, true, false);
        WriteEntityDisconnectedLinks(&ent, save);
        Path_ConnectPathsForEntity(&ent);
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    gameWorldSp = GameWorldSp();
    return 0;
}
