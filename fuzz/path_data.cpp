// A level's path data (the single-player world asset) as the whole inflated content of a zone: the
// loader and the graph check must refuse or accept without reading outside the records, and an accepted
// graph is walked the way the AI walks it (the node tree's cylinder searches, the visibility bits, link
// disconnections and their reconnection, bad-place counts over arcs), every index staying inside its
// arrays.
#include "ai/ai_path.h"
#include "core/com_print.h"
#include "database/db_local.h"
#include "fuzz/fuzz_engine.h"
#include "game/g_fire.h"
#include "tools/ff_writer.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
volatile int g_sink;

void UseGraph()
{
    const PathData& path = gameWorldSp.path;
    g_path.actualNodeCount = path.nodeCount;
    Path_InitNodesDynamic();
    Path_InitLinkCounts();
    const int n = (int)path.nodeCount;
    // A sample of the nodes, so that a large graph keeps its run short.
    const int step = n > 32 ? n / 32 : 1;
    int sum = 0;
    pathsort_t found[64];
    for (int i = 0; i < n; i += step)
    {
        pathnode_t* node = Path_ConvertIndexToNode(i);
        sum += Path_NodesInCylinder(node->constant.vOrigin, 400.0f, 100.0f, found, 64, -2);
        sum += Path_NodesInRadius(node->constant.vOrigin, 200.0f, found, 8, -1);
        for (int j = 0; j < n; j += step)
            sum += Path_NodesVisible(node, Path_ConvertIndexToNode(j)) +
                   Path_ExpandedNodeVisible(node, Path_ConvertIndexToNode(j));
        // Every link out and back in: the connected links stay first.
        for (int k = node->constant.totalLinkCount - 1; k >= 0; --k)
            Path_DisconnectPath(node, &node->constant.Links[k]);
        for (int k = 0; k < node->constant.totalLinkCount; ++k)
            sum += Path_IsBadPlaceLink((unsigned int)i, node->constant.Links[k].nodeNum, k & 3);
        while (node->dynamic.wLinkCount < node->constant.totalLinkCount)
            Path_ConnectPath(node, node->constant.Links[node->dynamic.wLinkCount].nodeNum);
    }
    if (n)
    {
        badplace_arc_t arc = {{0, 0, 0}, 300.0f, 64.0f, 350.0f, 10.0f};
        const float* o = Path_ConvertIndexToNode(0)->constant.vOrigin;
        arc.origin[0] = o[0];
        arc.origin[1] = o[1];
        arc.origin[2] = o[2];
        Path_UpdateArcBadPlaceCount(&arc, 0xF, 1);
        arc.angle0 = 0.0f;
        arc.angle1 = 360.0f;
        Path_UpdateArcBadPlaceCount(&arc, 0x6, 1);
        Path_UpdateArcBadPlaceCount(&arc, 0xF, -1);
    }
    g_sink = sum;
    g_path.actualNodeCount = 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool inited;
    static std::vector<uint8_t> file;
    if (!inited)
    {
        Fuzz_StartEngineOnce();
        // Nothing reads the prints of a run.
        com_printsDroppedForTest = true;
        inited = true;
    }
    DB_ResetDatabaseForTest();
    Fuzz_ResetServerStrings();
    DB_MemSetLimitForTest(4u << 20);
    gameWorldSp = GameWorldSp();
    // Stored (level 0) blocks: the whole input is the zone's content.
    FF_WrapFileInto(file, data, size, "ZYffu100", 411, 0);
    if (DB_LoadZoneBytesForTest(file.data(), file.size(), "fuzz", 1) && gameWorldSp.name)
        UseGraph();
    gameWorldSp = GameWorldSp();
    return 0;
}
