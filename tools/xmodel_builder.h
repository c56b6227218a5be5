// Model surfaces from collision boxes, for tests and the sample disc: every collision record of a model
// gets a box-shaped collision surface of its own (twelve outward-facing triangles in one rigid vertex
// list), so that the model traces have triangles; and the geometry the pipe draws them from, rigid (a
// vertex pool and a display list) or skinned (a skin pool whose stream fills the arrays).
#pragma once

#include "anim/xmodel.h"
#include "core/kx_base.h"
#include "render/r_xsurface.h"
#include "tools/skin_builder.h"
#include "vrx/vrx_vtx.h"

#include <deque>
#include <vector>

// What the pipe draws a surface from: its pools with their data, and the vertex definition of its
// display list. Positions and normals are three floats each, read through 16-bit indices.
struct XSurfaceGeometry
{
    std::vector<uint8_t> vertices; // a rigid surface's vertex pool: 24 bytes a vertex (32 textured), big-endian
    std::vector<uint8_t> normals, colors, texCoords; // a cloth's other pools
    std::vector<uint8_t> displayList;
    std::vector<vrxComponent> components;
    std::vector<GfxPool> pools;
    vrxVtxDef vtxDef{};
    // A skinned surface's pool data, as stored.
    std::vector<uint8_t> skinSource;
    std::vector<uint8_t> skinWeights;
    std::vector<uint16_t> skinCommands;
};

struct XModelBoxSurfaces
{
    std::vector<XSurface> surfs;
    std::vector<Material*> materials;
    std::vector<std::vector<ColVert>> verts;
    std::vector<std::vector<uint16_t>> tris;
    std::vector<XRigidVertList> lists;
    std::vector<XSurfaceGeometry> geometry;
    // The records of XModelAddCollisionTrees and XModelNameComponents.
    std::deque<XSurfaceCollisionTree> trees;
    std::deque<XSurfaceCollisionNode> treeNodes;
    std::deque<XSurfaceCollisionLeaf> treeLeaves;
    std::deque<std::vector<ozmString>> componentNames;
};

// A box drawn on a bone of a model: its corners in the model's frame of the base pose, so that it moves
// with the bone (a turret, a barrel, a wheel), in a material of its own (null: the model's).
struct XModelDrawnBox
{
    int bone;
    float mins[3], maxs[3];
    Material* material;
};
// Adds a rigid box surface to the model's one level for each box, after its solid's (XModelBuildBoxSurfaces
// first, geometry after): the boxes are drawn but not traced, as the traces keep to the solid's surfaces
// (the model's custom collision surfaces), and the collision records stay the solid's. Throws
// std::invalid_argument for a box on no bone of the model, more surfaces than a model holds, or a model of
// more than one level or whose geometry is built.
void XModelAddDrawnBoxes(XModel* model, XModelBoxSurfaces* storage, const std::vector<XModelDrawnBox>& boxes);

// Gives each rigid vertex list of the surfaces a box tree over its triangles: one node spanning the
// list's vertices (the tree's trans and scale quantise them over its box) and one leaf, the list's first
// triangle. Nothing of this game walks the trees; the file carries them.
void XModelAddCollisionTrees(XModelBoxSurfaces* storage);
// Names the components of each vertex pool of the surfaces' geometry ("position", "normal", "color",
// "texcoord" in their order), each name with its hash.
void XModelNameComponents(XModelBoxSurfaces* storage);

// Builds the surfaces of model's collision records (collSurfs, numCollSurfs) into storage and points
// the model's level 0 and collision source at them; each surface's bones are its record's bone, and the
// level's bones those of its surfaces.
void XModelBuildBoxSurfaces(XModel* model, XModelBoxSurfaces* storage);

// The rigid geometry of any triangles: one vertex pool of the positions with their normals and a display
// list of the triangles (three indices each), which wiiSurf is pointed at. World surfaces share it.
void XBuildRigidGeometry(const float (*positions)[3], const float (*normals)[3], int vertCount,
                         const uint16_t* triIndices, int triCount, XSurfaceGeometry* storage,
                         GfxWiiSurface* wiiSurf);
// A rigid surface's geometry from its collision vertices and triangles: one vertex pool of the vertices
// with normals pointing away from their middle, and a display list of the triangles. The surface keeps
// its one rigid vertex list, so it moves with that bone.
void XSurfaceBuildRigidGeometry(XSurface* surf, XSurfaceGeometry* storage);
// A skinned surface's geometry: the pool (NVerts the surface's vertices, output vertex i drawn as
// vertex i, 24-byte output vertices) and a display list of the surface's triangles over the arrays
// skinning fills. The surface becomes deformed.
void XSurfaceBuildSkinnedGeometry(XSurface* surf, const SkinBuiltPool& pool, XSurfaceGeometry* storage);

// A cloth to wave as a flag: a grid of columns x rows vertices over the box's x-z face at its middle y,
// facing +y, its texture coordinates running 0 to 1 along x and up z and its freedom (colour alpha) 0 at
// mins x, where it hangs on its pole, rising to 255 at maxs x. Positions (6 fraction bits), normals (14)
// and texture coordinates (14) are signed 16-bit, colours RGBA8, each array a vertex pool of its own
// fetched by 16-bit index. Throws std::invalid_argument for a grid of fewer than two a side, or one the
// 16-bit positions or the display list do not hold.
void XBuildClothGeometry(const float* mins, const float* maxs, int columns, int rows,
                         XSurfaceGeometry* storage, GfxWiiSurface* wiiSurf);

// Every box surface of the model (XModelBuildBoxSurfaces first) gets its rigid geometry.
void XModelBuildBoxGeometry(XModel* model, XModelBoxSurfaces* storage);
// A box surface's geometry for a textured material: each face four corners of its own with the face's
// normal, so that the light shows the faces apart, and a texture coordinate that repeats every `repeat`
// units, laid from the box's least corner across each face and down it from the top (upright on the side
// faces). Positions, normals and coordinates are floats in one pool, each read by a 16-bit index; the
// surface's collision vertices and triangles stay as they are. Throws std::invalid_argument for a surface
// that is not a box's eight corners.
void XSurfaceBuildTexturedBoxGeometry(const XSurface& surf, float repeat, XSurfaceGeometry* storage,
                                      GfxWiiSurface* wiiSurf);
// Every box surface of the model gets that textured geometry.
void XModelBuildTexturedBoxGeometry(XModel* model, XModelBoxSurfaces* storage, float repeat);
// Every box surface of the model is skinned instead, through a pool of the given type: each face four
// corners of its own with the face's normal and the textured box's coordinates (repeating every `repeat`
// units), the skin pool's output vertex i being corner i, and the coordinates a float vertex pool of
// their own beside it, read by the same 16-bit index. A corner on the root's side of the box's middle
// height moves with the root bone; one above it is blended half and half from the root and the model's
// bone nearest to it (the root alone for a model of one bone). The surfaces' bones become those their
// vertices blend, and the level's bones those of its surfaces; their collision vertices and triangles stay
// as they are. Throws std::invalid_argument for a surface that is not a box's eight corners.
void XModelBuildSkinnedBoxGeometry(XModel* model, XModelBoxSurfaces* storage, uint16_t type, float repeat);

// Moves the geometry of the model's finest level to its stream file: the built level (one level, with
// its geometry) is kept as level 1, drawn from dist on, and a copy of its surfaces becomes level 0,
// drawn nearer than dist once its geometry has streamed in (the model flagged as streamed, one streamed
// level). The new level 0's surfaces keep their pool counts but no pools or vertex definition; their
// geometry is still storage->geometry's, the same as level 1's, for the stream file. Throws
// std::invalid_argument for a model of more than one level or more surfaces than its count holds.
void XModelStreamFinestLod(XModel* model, XModelBoxSurfaces* storage, float dist);
