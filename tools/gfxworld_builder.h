// The render-world builder: the render world of a level from the description its clip map is built
// from, and the level's cells and the openings between them. The brushes' faces are cut into the cells
// they face into and become the world's surfaces; each cell gets a box tree over them and its static
// models, and its large faces a cull group; a node stream of axial splits finds a point's cell.
#pragma once

#include "database/xasset.h"
#include "render/r_scene.h"
#include "render/r_world.h"
#include "tools/cm_builder.h"
#include "tools/xmodel_builder.h"

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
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

// A detail object drawn at levels of detail that take over from each other with the distance from its
// origin: level k is drawn from dist on until the next level's dist, the last until lastDist.
struct GWB_LodLevel
{
    float dist;
    std::vector<GWB_Box> boxes; // drawn as the faces of solid boxes no brush hides
};

struct GWB_LodObject
{
    float origin[3];
    float lastDist;
    std::string material;
    std::vector<GWB_LodLevel> levels;
};

// A light of the 2-D light grid: the world's sun, with its direction of travel and colour (pos and color
// unused), or a point light at pos that reaches radius units and lights the points of one cell only (-1:
// every cell).
struct GWB_GridLight
{
    bool directional;
    float pos[3];
    float color[3];
    float radius;
    int cell;
};

// The 2-D light grid: per world cell, rows along y and points along x no farther apart than spacing,
// from edge to edge of the cell's box, each taken at sampleHeight. Light 0 is the sun, as the lightmap
// has it: it reaches a point wholly where the way from the point toward the sun meets nothing solid of
// the collision world, and not at all in a shadow. The point lights fall off with the square of what is
// left of their radius, and a point holds at most three lights (four points' references fit a lookup's
// twelve). Each point's ambient is the sun's ambient term, raised by the point lights that reach it.
struct GWB_LightGridDescription
{
    float spacing;
    float sampleHeight; // the height the light is taken at
    std::vector<GWB_GridLight> lights;
};

// The world's simple water: cells of the water's fixed 1,600-unit square from each origin, the ground
// under each of their vertices the highest top of a solid brush there that reaches below the sea. A
// cell's box, which it is seen, culled and animated by, reaches boxExtent along x and y from its origin.
struct GWB_WaterDescription
{
    std::string material;
    float seaLevel;
    float minAlpha, maxAlpha;
    float minAlphaDepth, maxAlphaDepth;
    float animFadeBegin, animFadeEnd;
    float cullDist;
    float minColor[3];
    float maxColor[3];
    float depthAmpReduceSlope;
    float depthAmpReduceIntercept;
    std::vector<std::array<float, 2>> cellOrigins;
    float boxExtent[2];
    std::vector<GfxSimpleWaterWaveGen> waveGens;
};

// A world stream group: the surfaces of one cell of the layout, whose geometry is kept in the group's
// own file rather than in the world, and is loaded while the view is inside the cell's box grown by
// margin on every side.
struct GWB_StreamGroupDescription
{
    std::string name; // its file's, without the extension
    int cell;
    float margin;
};

struct GWB_Options
{
    // The zone's material of a name, or null when it has none.
    std::function<Material*(const char* name)> findMaterial;
    unsigned int primaryLightCount = 1; // as the level's common world gives it
    // Models the world draws but nothing collides with, after the description's static models.
    std::vector<CMB_StaticModel> drawnModels;
    std::vector<GWB_LodObject> lodObjects;
    std::optional<GWB_LightGridDescription> lightGrid; // with it, every static model gets its cached lighting
    std::optional<GWB_WaterDescription> water;         // with it, the water brushes are drawn as its cells
    // The texture streamer's small and large slots; with any, the world gets its stream tree over every
    // surface and static model.
    int8_t textureStreamSlots[2] = {0, 0};
    std::vector<GWB_StreamGroupDescription> streamGroups;
    // The model stream buffer's size: room for the streamed models' files the level shows at once.
    int xmodelStreamBufSize = 0;
    // The clip map's props the world files into its cells: every model slot (placed and spare) and every
    // brush prop, by draw type.
    unsigned int dynEntCounts[DYNENT_DRAW_TYPES] = {0, 0};
};

// The yard's north room as a world stream group of its own, named "<map base name>_north", loaded
// within 64 units of the room.
void GWB_AddYardStreamGroup(GWB_Options* options, const std::string& mapBaseName);

// The yard's features: sandbags on the east cover wall as a detail object of a near and a far level, a
// light grid of the sun, a lamp over the yard and one in the south room, the pool as simple water, and,
// with its models, a pole by the south wall and a flag on it. A flag placed here is a static model, which
// is drawn rigid and never waves; the disc's yard gives none and has its flag as an entity of its map.
void GWB_AddYardFeatures(GWB_Options* options, XModel* flag, XModel* pole);
// Grass models on the walkable level's hill, on every other vertex of its terrain.
void GWB_AddHillGrass(const CMB_Description& d, XModel* grass, GWB_Options* options);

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
    std::vector<GfxSceneDynModel> sceneDynModel;
    std::vector<GfxSceneDynBrush> sceneDynBrush;
    std::vector<uint32_t> dynEntCellBits[DYNENT_DRAW_TYPES];
    std::vector<uint8_t> dynEntVisData[DYNENT_DRAW_TYPES][DPVS_VIEW_COUNT];
    std::vector<uint8_t> surfaceVisData[3];
    std::vector<uint32_t> lodData;
    std::vector<GfxDrawSurf> surfaceMaterials;
    std::vector<uint32_t> surfaceCastsSunShadow;
    std::vector<uint8_t> dlightSurfaceEffects;
    std::vector<uint8_t> dlightSModelEffects;
    std::vector<uint8_t> shadowedSurfBits;
    // The features of the options.
    std::vector<uint16_t> treeWater;
    std::vector<GfxSimpleWaterCell> waterCells;
    std::vector<GfxSimpleWaterWaveGen> waveGens;
    std::vector<uint8_t> waterVisData;
    std::vector<GfxWorldLodChain> lodChains;
    std::vector<GfxWorldLodInfo> lodInfos;
    std::vector<unsigned int> lodSurfaces;
    GfxLightGrid2d lightGrid{};
    std::vector<GfxLightGrid2dLight> gridLights;
    std::vector<GfxLightGrid2dIndex> gridIndices;
    std::vector<GfxLightGrid2dRow> gridRows;
    std::vector<GfxLightGrid2dPoint> gridPoints;
    std::vector<GfxLightGrid2dCell> gridCells;
    std::vector<GfxColor> gridAmbients;
    std::vector<GfxCachedLightSetting> cachedLightSettings;
    std::vector<GfxCachedLightEffect> cachedLightEffects;
    std::vector<GfxStreamingAabbTree> streamTrees;
    std::vector<int> streamLeafRefs;
    // The stream groups of the options, their tree (one leaf over them all) and their files' images.
    std::vector<GfxStreamingAabbTree> geomStreamTrees;
    std::vector<uint16_t> geomStreamGroupIndices;
    std::vector<GfxWorldGeomStreamGroup> geomStreamGroups;
    std::vector<GfxWorldGeomStreamVolume> geomStreamVolumes;
    std::deque<std::vector<uint16_t>> geomStreamSurfs;
    std::deque<std::string> geomStreamNames;
    std::vector<std::vector<uint8_t>> geomStreamFiles; // per group
    // The lightmap the builder bakes: the light of its texels (three floats each) while the faces are
    // laid into it, the shelf they are laid on (its left, its top, its height), and then the image, its
    // RGBA8 tiles of every level down to 1 x 1 and the list the world points at.
    std::vector<float> lightmapLight;
    int lightmapShelf[3] = {0, 0, 0};
    double lightmapTexel = 0.0; // the units a texel spans at the least, GWB_LIGHTMAP_TEXEL where that fits
    std::string lightmapName;
    std::vector<uint8_t> lightmapTexels;
    GfxImage lightmapImage{};
    std::vector<GfxImage*> lightmaps;
    std::vector<int> skyStartSurfs; // the sky's surfaces, the world's emissive run
};

// The side of the world's lightmap, in texels; a face gets a patch of at most GWB_LIGHTMAP_PATCH texels
// a side, a texel at most GWB_LIGHTMAP_TEXEL units across where that suffices. A world whose faces do not
// fit the lightmap so is baked with texels twice as large, and so on, as one that does fits at once.
constexpr int GWB_LIGHTMAP_SIZE = 512;
constexpr int GWB_LIGHTMAP_PATCH = 64;
constexpr float GWB_LIGHTMAP_TEXEL = 16.0f;

// The world stream buffer's size for groups of these file sizes: room for all of them at once, and for
// the block the collision model borrows for the map's entity text while the level loads.
int GWB_GeomStreamBufSize(const std::vector<unsigned int>& fileSizes);

// Throws std::invalid_argument when the layout's cells or openings do not fit the stored forms.
std::unique_ptr<GWB_World> GWB_Build(const CMB_Description& d, const GWB_Layout& layout,
                                     const GWB_Options& options);
