// The render-world builder: the render world of a level from the description its clip map is built
// from, and the level's cells and the openings between them. The brushes' faces are cut into the cells
// they face into and become the world's surfaces; each cell gets a box tree over them and its static
// models, and its large faces a cull group; a node stream of axial splits finds a point's cell.
#pragma once

#include "render/r_world.h"
#include "tools/cm_builder.h"
#include "tools/xmodel_builder.h"

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct GWB_Box
{
    float mins[3];
    float maxs[3];
};

// An opening between two cells: the rectangle on the plane where coordinate axis is at, from lo to hi
// on the axes (axis + 1) % 3 and (axis + 2) % 3. It becomes a portal each way.
struct GWB_Opening
{
    int cells[2];
    int axis;
    float at;
    float lo[2];
    float hi[2];
};

// A level's cells: boxes that do not overlap, inside the level's box, outside which a point is in no
// cell; with outerCell, the rest of the level's box is one more cell, after the boxes.
struct GWB_Layout
{
    GWB_Box bounds;
    std::vector<GWB_Box> cells;
    bool outerCell = false;
    // Cells that fill the level's box and reach past it: a point outside the box is in the cell it would
    // be in were it moved onto the box, and the node stream splits only inside the box.
    bool unbounded = false;
    std::vector<GWB_Opening> openings;

    int CellCount() const { return int(cells.size()) + (outerCell ? 1 : 0); }
};

// The box of the description's world brushes.
GWB_Box GWB_BrushBounds(const CMB_Description& d);
// The yard level's cells: the south room, the north room and the yard around them, with openings at the
// south room's door, the north room's window, the doorway between the rooms and over each room's walls.
GWB_Layout GWB_YardLayout(const CMB_Description& d);
// The level's box cut into four quarters on its middle x and y, with the whole boundary between each two
// neighbouring quarters open.
GWB_Layout GWB_QuartersLayout(const CMB_Description& d);
// The level's box as one cell.
GWB_Layout GWB_SingleCellLayout(const CMB_Description& d);

struct GWB_Options
{
    // The zone's material of a name, or null when it has none.
    std::function<Material*(const char* name)> findMaterial;
    unsigned int primaryLightCount = 1; // as the level's common world gives it
};

// The records of a built render world; world points into them, as a loaded world would, while they
// last.
struct GWB_World
{
    GfxWorld world{};
    std::string name;
    std::vector<cplane_s> planes;
    std::vector<uint16_t> nodes;
    std::vector<GfxCell> cells;
    std::vector<GfxPortal> portals;
    std::vector<float> portalVertices; // three a vertex
    std::vector<GfxAabbTree> trees;
    std::vector<uint16_t> treeSmodels;
    std::vector<int> cellCullGroups;
    std::vector<GfxCullGroup> cullGroups;
    std::vector<uint16_t> sortedSurfIndex;
    std::vector<GfxSurface> surfaces;
    std::deque<XSurfaceGeometry> geometry; // one per surface
    std::vector<GfxBrushModel> models;
    std::vector<GfxStaticModelInst> smodelInsts;
    std::vector<GfxStaticModelDrawInst> smodelDrawInsts;
    GfxLight sunLight{};
    // What the renderer writes while the world is current.
    std::vector<uint32_t> sceneEntCellBits;
    std::vector<uint32_t> cellCasterBits;
    std::vector<uint8_t> smodelVisData[3];
    std::vector<uint8_t> surfaceVisData[3];
    std::vector<uint32_t> lodData;
    std::vector<GfxDrawSurf> surfaceMaterials;
    std::vector<uint32_t> surfaceCastsSunShadow;
    std::vector<uint8_t> dlightSurfaceEffects;
    std::vector<uint8_t> dlightSModelEffects;
    std::vector<uint8_t> shadowedSurfBits;
};

// Throws std::invalid_argument when the layout's cells or openings do not fit the stored forms.
std::unique_ptr<GWB_World> GWB_Build(const CMB_Description& d, const GWB_Layout& layout,
                                     const GWB_Options& options);
