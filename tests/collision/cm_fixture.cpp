// The collision suites' fixture.
#include "tests/collision/cm_fixture.h"

#include "core/hunk.h"
#include "support/static_pools.h"

// Brackets each collision test with a fresh hunk and an empty clip map, and gives tests the means
// to fill that map. SetUp must run before Load, whose order is fixed: install, validate, make the
// thread data, then mark the map in use. TearDown undoes this in reverse, shutting the map down
// before the hunk is reset.
void CollisionTest::SetUp()
{
    EngineTest::SetUp();
    StaticPools_ResetPhysicalMemory();
    Hunk_ResetForTest();
    Com_InitHunkMemory();
}

void CollisionTest::TearDown()
{
    CM_Shutdown();
    Hunk_ResetForTest();
    StaticPools_ResetPhysicalMemory();
    EngineTest::TearDown();
}

void CollisionTest::Load(const CMB_Description& d)
{
    // The installed map reads map_'s own arrays, so map_ has to live as long as the map is loaded.
    map_ = CMB_Build(d);
    CMB_Install(map_.get());
    CM_ValidateMap();
    CM_InitAllThreadData();
    cm.isInUse = 1;
}

CMB_Description OneBox(float x0, float y0, float z0, float x1, float y1, float z1, int contents)
{
    CMB_Description d;
    d.materials.push_back({"metal", 13 << 20, contents});
    float mins[3] = {x0, y0, z0};
    float maxs[3] = {x1, y1, z1};
    CMB_AddBox(&d, mins, maxs, contents, 1);
    return d;
}

void AddTriangle(CMB_Description& d, int material, const std::vector<float>& corners)
{
    CMB_Mesh mesh;
    mesh.material = material;
    mesh.verts = corners;
    mesh.tris = {0, 1, 2};
    d.meshes.push_back(mesh);
}

void CollisionTest::GiveBrushesCorners()
{
    // Sized once before the loop, since brushes keep pointers into it.
    brushCorners_.assign(static_cast<size_t>(cm.numBrushes) * 8, {});
    for (int b = 0; b < cm.numBrushes; ++b)
    {
        cbrush_t& br = cm.brushes[b];
        // Bit k of c picks maxs on axis k: corner 5 (binary 101) is max x, min y, max z.
        for (int c = 0; c < 8; ++c)
            for (int k = 0; k < 3; ++k)
                brushCorners_[static_cast<size_t>(b) * 8 + static_cast<size_t>(c)][static_cast<size_t>(k)] =
                    (c >> k) & 1 ? br.maxs[k] : br.mins[k];
        br.verts = reinterpret_cast<float(*)[3]>(brushCorners_[static_cast<size_t>(b) * 8].data());
        br.numverts = 8;
    }
}
