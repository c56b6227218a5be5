/*
 * Turns a model's collision records into box surfaces the traces can hit, then into vertex pools
 * and display lists the Wii's graphics pipe can draw. XModelBuildBoxSurfaces comes first,
 * XModelAddDrawnBoxes may follow, and one of the geometry builders runs after both, since geometry
 * is held one entry per surface. XModelNameComponents and XModelStreamFinestLod work on that built
 * result. The model and its surfaces hold raw pointers into the caller's storage, so the storage
 * must outlive the model, and a step that grows a vector must point its users at it again.
 */
#include "tools/xmodel_builder.h"

#include "core/q_angles.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace
{
// The result must not share memory with a or b: out[0] is written before a[0] and b[0] are read
// for the other two components.
void Cross(const float* a, const float* b, float* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// Appends triangle (a, b, c), wound so that the model trace's normal (A - C) x (A - B) points along
// outward.
void AddTriangle(const std::vector<ColVert>& verts, std::vector<uint16_t>* tris, uint16_t a, uint16_t b,
                 uint16_t c, const float* outward)
{
    // Both edges start from corner a, so swapping b and c flips the sign of the normal and nothing
    // else.
    float ac[3], ab[3], n[3];
    for (int k = 0; k < 3; ++k)
    {
        ac[k] = verts[a].xyz[k] - verts[c].xyz[k];
        ab[k] = verts[a].xyz[k] - verts[b].xyz[k];
    }
    Cross(ac, ab, n);
    // Example: on a box's +x face, corners 1, 3, 7 give n = (-dy dz, 0, 0), which points against
    // outward, so the triangle is stored as 1, 7, 3. A triangle without area gives zero and keeps
    // its given order.
    if (n[0] * outward[0] + n[1] * outward[1] + n[2] * outward[2] < 0)
        std::swap(b, c);
    // The indices count from the start of verts, so a caller that collects several shapes in one
    // list must pass indices already offset.
    tris->insert(tris->end(), {a, b, c});
}

// A box's eight corners (bit k of a corner's number picks the maximum on axis k) and its twelve
// triangles, each face's two wound outward.
void AddBox(const float* mins, const float* maxs, std::vector<ColVert>* verts, std::vector<uint16_t>* tris)
{
    // Corner 5 is binary 101: greatest x, least y, greatest z. The face loop below builds its
    // indices from the same bits, so verts must be empty on entry for them to match.
    for (int corner = 0; corner < 8; ++corner)
        verts->push_back({{corner & 1 ? maxs[0] : mins[0], corner & 2 ? maxs[1] : mins[1],
                           corner & 4 ? maxs[2] : mins[2]},
                          0});
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side)
        {
            // The four corners on this face, in order around it.
            int bit = 1 << axis, u = 1 << ((axis + 1) % 3), v = 1 << ((axis + 2) % 3);
            // The face's own axis bit stays fixed over its four corners: set on the greatest side,
            // clear on the least.
            int base = side ? bit : 0;
            // Adding u, then v, then dropping u walks the edge of the face, so the diagonal from
            // c[0] to c[2] splits it into two triangles that do not overlap.
            uint16_t c[4] = {(uint16_t)base, (uint16_t)(base | u), (uint16_t)(base | u | v), (uint16_t)(base | v)};
            float outward[3] = {0, 0, 0};
            outward[axis] = side ? 1.0f : -1.0f;
            AddTriangle(*verts, tris, c[0], c[1], c[2], outward);
            AddTriangle(*verts, tris, c[0], c[2], c[3], outward);
        }
}

// Bone b of a 128-bit mask is word b / 32, the top bit shifted right by b mod 32.
void AddPartBit(int* partBits, int bone)
{
    // Bone 33 sets 0x40000000 in word 1. The shift is done unsigned so that the top bit is an
    // ordinary bit, and the OR keeps bones set before. The mask has four words, so bone must lie
    // in 0 to 127.
    partBits[bone >> 5] = (int)((uint32_t)partBits[bone >> 5] | (0x80000000u >> (bone & 31)));
}

// The level's bones are those of its surfaces: the renderer poses, bounds and skins only those.
void SetLodPartBits(XModel* model, const XModelBoxSurfaces* storage)
{
    // The mask is rebuilt from zero, so bones that the surfaces no longer use drop out. It must be
    // run again after any change to a surface's partBits.
    int* bits = model->lodInfo[0].partBits;
    std::memset(bits, 0, 4 * sizeof(int));
    for (const XSurface& surf : storage->surfs)
        for (int w = 0; w < 4; ++w)
            bits[w] |= surf.partBits[w];
}
} // namespace

void XModelBuildBoxSurfaces(XModel* model, XModelBoxSurfaces* storage)
{
    // The outer vectors get their full size here, before any address is taken. The loop then grows
    // just the inner vectors, so the pointers stored in the surfaces stay good.
    int count = model->numCollSurfs;
    storage->surfs.assign(count, XSurface{});
    storage->materials.assign(count, nullptr);
    storage->verts.assign(count, {});
    storage->tris.assign(count, {});
    storage->lists.assign(count, XRigidVertList{});
    for (int i = 0; i < count; ++i)
    {
        const XModelCollSurf_s& record = model->collSurfs[i];
        std::vector<ColVert>& verts = storage->verts[i];
        std::vector<uint16_t>& tris = storage->tris[i];
        AddBox(record.mins, record.maxs, &verts, &tris);
        // The list covers the whole box: 8 vertices and 12 triangles from triangle 0, with no
        // collision tree yet. The bone is stored times 64, so bone 3 becomes 192;
        // XModelAddDrawnBoxes divides by 64 to get it back.
        storage->lists[i] = {(uint16_t)(record.boneIdx * 64), 8, 0, 12, nullptr};
        XSurface& surf = storage->surfs[i];
        surf.vertCount = 8;
        surf.triCount = 12;
        // Taken after AddBox, because filling the vector can move its buffer.
        surf.triIndices = tris.data();
        surf.vertListCount = 1;
        surf.vertList = &storage->lists[i];
        surf.colVerts = verts.data();
        AddPartBit(surf.partBits, record.boneIdx);
    }
    model->surfs = storage->surfs.data();
    model->materialHandles = storage->materials.data();
    model->numsurfs = (uint8_t)count;
    // A distance this large keeps the single level in use however far the model is.
    // XModelStreamFinestLod copies it to level 1 and gives level 0 a nearer limit.
    model->lodInfo[0].dist = 1e9f;
    model->lodInfo[0].numsurfs = (uint16_t)count;
    model->lodInfo[0].surfIndex = 0;
    SetLodPartBits(model, storage);
    // A level count the caller has already set is kept.
    if (!model->numLods)
        model->numLods = 1;
    model->collModelSource = 0;
}

void XModelAddDrawnBoxes(XModel* model, XModelBoxSurfaces* storage, const std::vector<XModelDrawnBox>& boxes)
{
    if (boxes.empty())
        return;
    // The total must fit the model's 8-bit surface count: 250 surfaces and 6 boxes make 256 and
    // are refused. Geometry must not exist yet because it is sized to the surfaces and points into
    // them.
    if (model->numLods != 1 || storage->surfs.size() + boxes.size() > 255 || !storage->geometry.empty())
        throw std::invalid_argument("drawn boxes join a model of one level before its geometry is built");
    // The number of surfaces before the boxes join: the border between those that are traced and
    // those that are just drawn.
    const size_t solid = storage->surfs.size();
    for (const XModelDrawnBox& box : boxes)
    {
        if (box.bone < 0 || box.bone >= model->numBones)
            throw std::invalid_argument("a drawn box hangs on a bone of its model");
        AddBox(box.mins, box.maxs, &storage->verts.emplace_back(), &storage->tris.emplace_back());
        storage->lists.push_back({(uint16_t)(box.bone * 64), 8, 0, 12, nullptr});
        storage->surfs.push_back(XSurface{});
        // Surfaces, materials, lists, vertices and triangles are parallel arrays, so each box must
        // add one entry to every one of them.
        storage->materials.push_back(box.material);
    }
    // The vectors grew: every surface is pointed at its records again.
    for (size_t i = 0; i < storage->surfs.size(); ++i)
    {
        XSurface& surf = storage->surfs[i];
        surf.vertCount = 8;
        surf.triCount = 12;
        surf.triIndices = storage->tris[i].data();
        surf.vertListCount = 1;
        surf.vertList = &storage->lists[i];
        surf.colVerts = storage->verts[i].data();
        // The solid's surfaces got their bone bits when they were built. The new ones start with
        // an empty mask and take their bone from the list's offset.
        if (i >= solid)
            AddPartBit(surf.partBits, storage->lists[i].boneOffset / 64);
    }
    model->surfs = storage->surfs.data();
    model->materialHandles = storage->materials.data();
    model->numsurfs = uint8_t(storage->surfs.size());
    model->lodInfo[0].numsurfs = uint16_t(storage->surfs.size());
    SetLodPartBits(model, storage);
    // The traces keep to the solid's surfaces, one a collision record.
    model->collModelSource = XMODEL_MAX_LODS;
    // The custom range is the first `solid` surfaces. With 3 collision records and 2 drawn boxes,
    // surfaces 0 to 2 are traced and 3 and 4 are not.
    model->customCollSurfIndex = 0;
    model->numCustomCollSurfs = uint16_t(solid);
}

void XModelAddCollisionTrees(XModelBoxSurfaces* storage)
{
    for (XSurface& surf : storage->surfs)
    {
        // A deformed surface gets its positions from skinning, so a fixed box over its collision
        // vertices would not follow it.
        if (surf.deformed)
            continue;
        for (uint32_t j = 0; j < surf.vertListCount; ++j)
        {
            XRigidVertList& list = surf.vertList[j];
            float mins[3] = {0, 0, 0}, maxs[3] = {0, 0, 0};
            for (int v = 0; v < list.vertCount && v < surf.vertCount; ++v)
                for (int k = 0; k < 3; ++k)
                {
                    const float c = surf.colVerts[v].xyz[k];
                    // Vertex 0 seeds both bounds, so a box lying wholly above or below zero is not
                    // stretched to the origin. The initial zeros remain only for a list without
                    // vertices.
                    mins[k] = v == 0 || c < mins[k] ? c : mins[k];
                    maxs[k] = v == 0 || c > maxs[k] ? c : maxs[k];
                }
            XSurfaceCollisionTree tree{};
            for (int k = 0; k < 3; ++k)
            {
                // By q * scale + trans, 0 gives the least corner and 65535 the greatest. For x
                // from -10 to 20, the scale is 30 / 65535 and 65535 comes back as 20. A flat axis
                // has scale 0, so every q lands on its one value.
                tree.trans[k] = mins[k];
                tree.scale[k] = (maxs[k] - mins[k]) / 65535.0f;
            }
            // Nodes, leaves and trees are kept in deques because adding at the end of a deque
            // leaves earlier elements where they are. In a vector, the addresses taken below would
            // go stale as later lists add theirs.
            storage->treeNodes.push_back({{{0, 0, 0}, {65535, 65535, 65535}}, 0, 0});
            storage->treeLeaves.push_back({list.triOffset});
            tree.nodeCount = 1;
            tree.nodes = &storage->treeNodes.back();
            tree.leafCount = 1;
            tree.leafs = &storage->treeLeaves.back();
            storage->trees.push_back(tree);
            list.collisionTree = &storage->trees.back();
        }
    }
}

void XModelNameComponents(XModelBoxSurfaces* storage)
{
    // Static, so a pointer to a name stays good after the function returns. Nine characters hold
    // the longest name, "position", and its terminator.
    static char names[4][9] = {"position", "normal", "color", "texcoord"};
    for (XSurfaceGeometry& g : storage->geometry)
        for (GfxPool& pool : g.pools)
        {
            // Skin pools and vertex pools without components are passed over.
            if (pool.vertex.Type != GFX_POOL_TYPE_VERTEX || !pool.vertex.NComps)
                continue;
            // Each pool gets a list of its own in a deque, so the lists that earlier pools point
            // at do not move.
            std::vector<ozmString>& list = storage->componentNames.emplace_back();
            for (int c = 0; c < pool.vertex.NComps; ++c)
            {
                // The name goes by the component's place in its pool, and the remainder keeps the
                // index inside the table. The rigid pool's two components become "position" and
                // "normal".
                char* text = names[c % 4];
                uint32_t hash = 0;
                // Multiplication binds before the exclusive or. For "position", 'p' (112) gives
                // 112, then 'o' (111) gives 112 * 33 ^ 111 = 3615. The value wraps at 32 bits.
                for (const char* t = text; *t; ++t)
                    hash = hash * 33 ^ (uint8_t)*t;
                list.push_back({text, hash});
            }
            // Read after the last push_back, since growing the list can move its data.
            pool.vertex.CompNames = list.data();
        }
}

namespace
{
// Six 4-byte floats: the position at byte 0 and the normal at byte 12.
constexpr uint32_t VERTEX_BYTES = 24;
// Attribute formats of slot 0: positions three floats (count bit 0, type 4 in bits 1-3), normals three
// floats (type 4 in bits 10-12).
constexpr uint32_t VAT_A_FLOAT_POS_NRM = 0x9 | 4u << 10;
// Positions and normals by 16-bit index.
constexpr uint32_t VCD_LO_POS_NRM_INDEX16 = 3u << 9 | 3u << 11;
// The count of normals sits above the two bits that count colours.
constexpr uint32_t INVTXSPEC_ONE_NORMAL = 1u << 2;
constexpr uint8_t GX_VA_POS = 9;
constexpr uint8_t GX_VA_NRM = 10;

void PutFloat(std::vector<uint8_t>& out, float f)
{
    // The float's bits are copied into an integer and shifted out highest byte first, so the
    // result does not depend on the host's byte order: 1.0 becomes 3F 80 00 00.
    uint32_t v;
    memcpy(&v, &f, 4);
    for (int b = 0; b < 4; ++b)
        out.push_back(uint8_t(v >> (24 - 8 * b)));
}

// One triangle-list draw of the triangles, each corner's position and normal by its index, padded with
// no-operation bytes to whole 32-byte units.
void BuildDisplayList(const uint16_t* triIndices, int triCount, XSurfaceGeometry* g)
{
    const uint32_t count = 3u * uint32_t(triCount);
    // The draw command has 16 bits for its vertex count, which allows 21845 triangles.
    if (count > 0xFFFF)
        throw std::invalid_argument("a surface's draw holds at most 65535 vertices");
    std::vector<uint8_t>& dl = g->displayList;
    // 0x90 is the GX command for a triangle list with vertex format 0, the slot the VAT constants
    // describe. The vertex count follows, high byte first.
    dl = {0x90, uint8_t(count >> 8), uint8_t(count)};
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint16_t v = triIndices[i];
        // The same index is written twice because position and normal are separate attributes,
        // each fetching through an index of its own.
        dl.insert(dl.end(), {uint8_t(v >> 8), uint8_t(v), uint8_t(v >> 8), uint8_t(v)});
    }
    // A box has 36 corners of 4 bytes after the 3-byte header, 147 bytes in all, padded to 160.
    // The added bytes are zero, the pipe's no-operation.
    dl.resize((dl.size() + 31) / 32 * 32);
}

// The geometry's vertex definition over its components and display list, and the surface drawing it
// from the geometry's pools.
void BuildVtxDef(uint32_t vatA, uint32_t invtxspec, uint32_t vcdLo, uint32_t vcdHi, int triCount,
                 XSurfaceGeometry* g, GfxWiiSurface* wiiSurf)
{
    // Must run last: it records the addresses of the components, display list and pools, and
    // growing any of them later would leave those stale. The surface also points at g's own
    // vtxDef, so g must stay where it is.
    vrxVtxDef& d = g->vtxDef;
    d = {};
    d.VatA = vatA;
    d.MaskA = d.MaskB = d.MaskC = 0xFFFFFFFFu;
    d.NComponents = uint16_t(g->components.size());
    d.invtxspec = invtxspec;
    d.Components = g->components.data();
    d.DisplayList = g->displayList.data();
    d.DLSize = uint32_t(g->displayList.size());
    d.VCD = {vcdLo, vcdHi};
    d.nTriangles = uint32_t(triCount);
    wiiSurf->numPools = int(g->pools.size());
    wiiSurf->pools = g->pools.data();
    wiiSurf->vtxDef = &d;
}
} // namespace

void XBuildRigidGeometry(const float (*positions)[3], const float (*normals)[3], int vertCount,
                         const uint16_t* triIndices, int triCount, XSurfaceGeometry* g,
                         GfxWiiSurface* wiiSurf)
{
    // Cleared first, so that building again replaces the old vertices instead of adding to them.
    g->vertices.clear();
    for (int i = 0; i < vertCount; ++i)
    {
        for (int k = 0; k < 3; ++k)
            PutFloat(g->vertices, positions[i][k]);
        for (int k = 0; k < 3; ++k)
            PutFloat(g->vertices, normals[i][k]);
    }
    BuildDisplayList(triIndices, triCount, g);
    g->pools.assign(1, GfxPool{});
    GfxVertexPool& pool = g->pools[0].vertex;
    pool.Type = GFX_POOL_TYPE_VERTEX;
    pool.NVerts = vertCount;
    pool.Stride = VERTEX_BYTES;
    pool.NComps = 2;
    pool.Base = g->vertices.data();
    // Both components walk the one pool with the same stride, the normal starting 12 bytes in.
    // Vertex 2's normal is at 2 * 24 + 12 = byte 60.
    g->components = {{GX_VA_POS, 0, VERTEX_BYTES, g->vertices.data()},
                     {GX_VA_NRM, 12, VERTEX_BYTES, g->vertices.data() + 12}};
    BuildVtxDef(VAT_A_FLOAT_POS_NRM, INVTXSPEC_ONE_NORMAL, VCD_LO_POS_NRM_INDEX16, 0, triCount, g, wiiSurf);
}

namespace
{
constexpr uint8_t GX_VA_CLR0 = 11;
constexpr uint8_t GX_VA_TEX0 = 13;
// Positions move in steps of 1/64, which limits them to -512 up to just under 512.
constexpr uint32_t CLOTH_POS_FRAC = 6;
constexpr uint32_t CLOTH_NRM_FRAC = 14;
constexpr uint32_t CLOTH_TEX_FRAC = 14;
// Slot 0: positions three signed 16-bit numbers, normals three, colour 0 RGBA8, texture coordinate 0 two
// signed 16-bit numbers; bytes dequantised.
constexpr uint32_t VAT_A_CLOTH = 1u | 3u << 1 | CLOTH_POS_FRAC << 4 | 3u << 10 | 1u << 13 | 5u << 14 |
                                 1u << 21 | 3u << 22 | CLOTH_TEX_FRAC << 25 | 1u << 30;
// Each attribute has a two-bit field here, and 3 selects a 16-bit index: position at bit 9, normal
// at 11, colour at 13.
constexpr uint32_t VCD_LO_CLOTH = 3u << 9 | 3u << 11 | 3u << 13;
constexpr uint32_t VCD_HI_CLOTH = 3u;
// A colour, a normal and a texture coordinate.
constexpr uint32_t INVTXSPEC_CLOTH = 1u | 1u << 2 | 1u << 4;

void PutS16(std::vector<uint8_t>& out, float value, uint32_t frac)
{
    // With 6 fraction bits, 10.5 becomes 672 and is stored as 02 A0. With 14, 1.0 becomes 16384
    // and the range ends just under 2.
    const float scaled = value * float(1u << frac);
    // Written as a negated range test so that a NaN, which fails every comparison, is refused too.
    if (!(scaled >= -32768.0f && scaled <= 32767.0f))
        throw std::invalid_argument("a cloth's vertex does not fit its 16-bit numbers");
    const auto v = uint16_t(int16_t(std::lround(scaled)));
    out.insert(out.end(), {uint8_t(v >> 8), uint8_t(v)});
}

// The pool keeps data's address, so the array must be full before this is called and must not grow
// after.
GfxPool VertexPool(std::vector<uint8_t>& data, int vertCount, uint8_t stride)
{
    GfxPool pool{};
    pool.vertex.Type = GFX_POOL_TYPE_VERTEX;
    pool.vertex.NVerts = uint16_t(vertCount);
    pool.vertex.Stride = stride;
    pool.vertex.NComps = 1;
    pool.vertex.Base = data.data();
    return pool;
}
} // namespace

void XBuildClothGeometry(const float* mins, const float* maxs, int columns, int rows, XSurfaceGeometry* g,
                         GfxWiiSurface* wiiSurf)
{
    // Two a side is the least because the steps below divide by columns - 1 and rows - 1. The
    // upper limit keeps vertex numbers within 16 bits.
    if (columns < 2 || rows < 2 || columns * rows > 0xFFFF)
        throw std::invalid_argument("a cloth is a grid of at least two vertices a side");
    const int vertCount = columns * rows;
    const float y = 0.5f * (mins[1] + maxs[1]);
    g->vertices.clear();
    g->normals.clear();
    g->colors.clear();
    g->texCoords.clear();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
        {
            const float s = float(c) / float(columns - 1);
            const float t = float(r) / float(rows - 1);
            PutS16(g->vertices, mins[0] + s * (maxs[0] - mins[0]), CLOTH_POS_FRAC);
            PutS16(g->vertices, y, CLOTH_POS_FRAC);
            PutS16(g->vertices, mins[2] + t * (maxs[2] - mins[2]), CLOTH_POS_FRAC);
            PutS16(g->normals, 0.0f, CLOTH_NRM_FRAC);
            PutS16(g->normals, 1.0f, CLOTH_NRM_FRAC);
            PutS16(g->normals, 0.0f, CLOTH_NRM_FRAC);
            // Adding half the divisor rounds to the nearest whole number. Five columns give 0, 64,
            // 128, 191 and 255, so the first column is exactly 0 and the last exactly 255.
            const auto freedom = uint8_t((255 * c + (columns - 1) / 2) / (columns - 1));
            g->colors.insert(g->colors.end(), {255, 255, 255, freedom});
            PutS16(g->texCoords, s, CLOTH_TEX_FRAC);
            PutS16(g->texCoords, t, CLOTH_TEX_FRAC);
        }
    // Two triangles a square, (A - C) x (A - B) along +y as the pipe takes a front face.
    std::vector<uint16_t> tris;
    for (int r = 0; r + 1 < rows; ++r)
        for (int c = 0; c + 1 < columns; ++c)
        {
            // Vertices are numbered along a row first, matching the order in which the loops above
            // wrote them.
            const auto at = [columns](int cc, int rr) { return uint16_t(rr * columns + cc); };
            const uint16_t a = at(c, r), b = at(c + 1, r), d = at(c + 1, r + 1), e = at(c, r + 1);
            // (a - d) x (a - b) = (-dx, 0, -dz) x (-dx, 0, 0) = (0, dx dz, 0).
            tris.insert(tris.end(), {a, b, d, a, d, e});
        }
    const uint32_t count = uint32_t(tris.size());
    // Six corners a square allow at most 10922 squares, so a large grid can pass the vertex check
    // above and still be refused here.
    if (count > 0xFFFF)
        throw std::invalid_argument("a surface's draw holds at most 65535 vertices");
    std::vector<uint8_t>& dl = g->displayList;
    dl = {0x90, uint8_t(count >> 8), uint8_t(count)};
    // Each corner repeats its index four times, for position, normal, colour and texture
    // coordinate, making 8 bytes a corner.
    for (uint16_t v : tris)
        for (int k = 0; k < 4; ++k)
            dl.insert(dl.end(), {uint8_t(v >> 8), uint8_t(v)});
    dl.resize((dl.size() + 31) / 32 * 32);
    // The strides are three 2-byte numbers for positions and normals, four bytes for a colour and
    // two 2-byte numbers for a texture coordinate.
    g->pools = {VertexPool(g->vertices, vertCount, 6), VertexPool(g->normals, vertCount, 6),
                VertexPool(g->colors, vertCount, 4), VertexPool(g->texCoords, vertCount, 4)};
    g->components = {{GX_VA_POS, 0, 6, g->vertices.data()},
                     {GX_VA_NRM, 0, 6, g->normals.data()},
                     {GX_VA_CLR0, 0, 4, g->colors.data()},
                     {GX_VA_TEX0, 0, 4, g->texCoords.data()}};
    BuildVtxDef(VAT_A_CLOTH, INVTXSPEC_CLOTH, VCD_LO_CLOTH, VCD_HI_CLOTH, int(count / 3), g, wiiSurf);
}

void XSurfaceBuildRigidGeometry(XSurface* surf, XSurfaceGeometry* g)
{
    // The average of the vertices. Each normal below is the unit vector from this point to its
    // vertex, so a box's corners are lit as if rounded.
    float middle[3] = {0, 0, 0};
    for (int i = 0; i < surf->vertCount; ++i)
        for (int k = 0; k < 3; ++k)
            middle[k] += surf->colVerts[i].xyz[k] / float(surf->vertCount);
    std::vector<std::array<float, 3>> positions(surf->vertCount), normals(surf->vertCount);
    for (int i = 0; i < surf->vertCount; ++i)
    {
        float n[3], len2 = 0;
        for (int k = 0; k < 3; ++k)
        {
            positions[i][k] = surf->colVerts[i].xyz[k];
            n[k] = surf->colVerts[i].xyz[k] - middle[k];
            len2 += n[k] * n[k];
        }
        const float len = std::sqrt(len2);
        // A vertex exactly at the middle has no direction, so it gets +z instead of a division by
        // zero.
        for (int k = 0; k < 3; ++k)
            normals[i][k] = len > 0 ? n[k] / len : (k == 2 ? 1.0f : 0.0f);
    }
    // An array of three floats has the layout of float[3], so the vectors can be passed as they
    // are. Their contents are copied into g's byte pool, so they may go when this function
    // returns.
    XBuildRigidGeometry(reinterpret_cast<const float(*)[3]>(positions.data()),
                        reinterpret_cast<const float(*)[3]>(normals.data()), surf->vertCount,
                        surf->triIndices, surf->triCount, g, &surf->wiiSurf);
}

void XSurfaceBuildSkinnedGeometry(XSurface* surf, const SkinBuiltPool& built, XSurfaceGeometry* g)
{
    const vrxSkinLayout out = vrxSkinOutputLayout(built.Type, built.PosGQR);
    // The display list and vertex format below assume float positions and normals in 24 bytes, and
    // the surface's triangles index output vertices directly. A pool of another size or count
    // would be misread.
    if (out.Size != VERTEX_BYTES || built.NVerts != surf->vertCount)
        throw std::invalid_argument("a skinned surface takes 24-byte output vertices, one per vertex");
    BuildDisplayList(surf->triIndices, surf->triCount, g);
    g->pools.assign(1, GfxPool{});
    g->pools[0].skin = built.Stored(&g->skinSource, &g->skinWeights, &g->skinCommands);
    // Skinning points both arrays at its output.
    g->components = {{GX_VA_POS, 0, VERTEX_BYTES, nullptr},
                     {GX_VA_NRM, uint8_t(out.Offset), VERTEX_BYTES, nullptr}};
    BuildVtxDef(VAT_A_FLOAT_POS_NRM, INVTXSPEC_ONE_NORMAL, VCD_LO_POS_NRM_INDEX16, 0, surf->triCount, g,
                &surf->wiiSurf);
    // From here on XModelAddCollisionTrees skips the surface.
    surf->deformed = true;
}

void XModelBuildBoxGeometry(XModel* model, XModelBoxSurfaces* storage)
{
    // Sized for every surface before the loop, because each surface keeps pointers into its own
    // entry and a growing vector would move the entries.
    storage->geometry.assign(storage->surfs.size(), XSurfaceGeometry{});
    for (size_t i = 0; i < storage->surfs.size(); ++i)
        XSurfaceBuildRigidGeometry(&storage->surfs[i], &storage->geometry[i]);
}

namespace
{
// The 24 bytes of position and normal, then two floats of texture coordinate at byte 24.
constexpr uint32_t TEXTURED_VERTEX_BYTES = 32;
// Slot 0: positions and normals three floats, texture coordinate 0 two floats (st).
constexpr uint32_t VAT_A_FLOAT_POS_NRM_TEX0 = VAT_A_FLOAT_POS_NRM | 1u << 21 | 4u << 22;
constexpr uint32_t VCD_HI_TEX0_INDEX16 = 3u;
// One normal, one texture coordinate.
constexpr uint32_t INVTXSPEC_NORMAL_TEX0 = 1u << 2 | 1u << 4;
} // namespace

namespace
{
// One corner of a box face: the face's own, so that each face carries its normal and its texture.
struct FaceCorner
{
    // The fields stand in the order the textured pool stores them: position at byte 0, normal at
    // 12, texture coordinate at 24.
    float pos[3];
    float nrm[3];
    float st[2];
};

// The box's least and greatest corners over the surface's eight collision vertices.
void SurfaceBox(const XSurface& surf, float* mins, float* maxs)
{
    // Reads eight vertices without looking at the surface's count, so callers check that vertCount
    // is 8 first.
    for (int k = 0; k < 3; ++k)
    {
        mins[k] = maxs[k] = surf.colVerts[0].xyz[k];
        for (int v = 1; v < 8; ++v)
        {
            mins[k] = std::min(mins[k], surf.colVerts[v].xyz[k]);
            maxs[k] = std::max(maxs[k], surf.colVerts[v].xyz[k]);
        }
    }
}

// Each face's four corners in order round it, with the face's normal and its texture laid along the
// face's next two axes from the box's least corner, upright on the side faces; and the faces' triangles
// over them, wound outward.
void BoxFaces(const float* mins, const float* maxs, float repeat, std::vector<FaceCorner>* corners,
              std::vector<uint16_t>* tris)
{
    // A copy of the corners in the form AddTriangle reads. The triangle indices count from the
    // size of corners, so corners must be empty on entry for both lists to agree.
    std::vector<ColVert> wound;
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side)
        {
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            // The x faces take s along y, the y faces along x, both with z as up. The z faces take
            // s along x with y as up.
            const int across = axis == 2 ? 0 : (u == 2 ? v : u), up = axis == 2 ? 1 : 2;
            const uint16_t first = uint16_t(corners->size());
            for (int c = 0; c < 4; ++c)
            {
                FaceCorner fc{};
                fc.pos[axis] = side ? maxs[axis] : mins[axis];
                // Corners 0 to 3 run (least, least), (greatest, least), (greatest, greatest),
                // (least, greatest) in u and v, the same walk round the face as in AddBox.
                fc.pos[u] = (c == 1 || c == 2) ? maxs[u] : mins[u];
                fc.pos[v] = (c >= 2) ? maxs[v] : mins[v];
                fc.nrm[axis] = side ? 1.0f : -1.0f;
                fc.st[0] = (fc.pos[across] - mins[across]) / repeat;
                // Measured down from the top: a side face 64 units high with repeat 32 runs from 0
                // at its top edge to 2 at its bottom.
                fc.st[1] = (maxs[up] - fc.pos[up]) / repeat;
                corners->push_back(fc);
                wound.push_back({{fc.pos[0], fc.pos[1], fc.pos[2]}, 0});
            }
            // The last corner's normal serves the whole face, as its four corners share it. The
            // pointer stays good because AddTriangle grows the triangles, not the corners.
            AddTriangle(wound, tris, first, uint16_t(first + 1), uint16_t(first + 2), corners->back().nrm);
            AddTriangle(wound, tris, first, uint16_t(first + 2), uint16_t(first + 3), corners->back().nrm);
        }
}

// One triangle-list draw of the triangles, each corner's position, normal and texture coordinate by the
// same 16-bit index, padded to whole 32-byte units.
void BuildTexturedDisplayList(const std::vector<uint16_t>& tris, XSurfaceGeometry* g)
{
    const uint32_t count = uint32_t(tris.size());
    if (count > 0xFFFF)
        throw std::invalid_argument("a surface's draw holds at most 65535 vertices");
    std::vector<uint8_t>& dl = g->displayList;
    dl = {0x90, uint8_t(count >> 8), uint8_t(count)};
    // Three indices a corner make 6 bytes. A box's 36 corners and the header take 219 bytes,
    // padded to 224.
    for (uint16_t i : tris)
        for (int k = 0; k < 3; ++k)
            dl.insert(dl.end(), {uint8_t(i >> 8), uint8_t(i)});
    dl.resize((dl.size() + 31) / 32 * 32);
}
} // namespace

void XSurfaceBuildTexturedBoxGeometry(const XSurface& surf, float repeat, XSurfaceGeometry* g,
                                      GfxWiiSurface* wiiSurf)
{
    // The negated test refuses a NaN repeat as well as zero and negative ones, before BoxFaces
    // divides by it.
    if (surf.vertCount != 8 || !(repeat > 0.0f))
        throw std::invalid_argument("a textured box is built from a box's eight corners");
    float mins[3], maxs[3];
    SurfaceBox(surf, mins, maxs);
    std::vector<FaceCorner> corners;
    std::vector<uint16_t> tris;
    BoxFaces(mins, maxs, repeat, &corners, &tris);
    g->vertices.clear();
    for (const FaceCorner& fc : corners)
    {
        for (float f : fc.pos)
            PutFloat(g->vertices, f);
        for (float f : fc.nrm)
            PutFloat(g->vertices, f);
        for (float f : fc.st)
            PutFloat(g->vertices, f);
    }
    BuildTexturedDisplayList(tris, g);
    g->pools.assign(1, GfxPool{});
    GfxVertexPool& pool = g->pools[0].vertex;
    pool.Type = GFX_POOL_TYPE_VERTEX;
    pool.NVerts = uint16_t(corners.size());
    pool.Stride = TEXTURED_VERTEX_BYTES;
    pool.NComps = 3;
    pool.Base = g->vertices.data();
    // Taken once the 24 corners are written, so the component addresses stay good.
    uint8_t* base = g->vertices.data();
    g->components = {{GX_VA_POS, 0, TEXTURED_VERTEX_BYTES, base},
                     {GX_VA_NRM, 12, TEXTURED_VERTEX_BYTES, base + 12},
                     {GX_VA_TEX0, 24, TEXTURED_VERTEX_BYTES, base + 24}};
    BuildVtxDef(VAT_A_FLOAT_POS_NRM_TEX0, INVTXSPEC_NORMAL_TEX0, VCD_LO_POS_NRM_INDEX16, VCD_HI_TEX0_INDEX16,
                int(tris.size() / 3), g, wiiSurf);
}

void XModelBuildTexturedBoxGeometry(XModel* model, XModelBoxSurfaces* storage, float repeat)
{
    (void)model;
    // Given its full size first, as in XModelBuildBoxGeometry, so that no entry moves once a
    // surface points at it.
    storage->geometry.assign(storage->surfs.size(), XSurfaceGeometry{});
    for (size_t i = 0; i < storage->surfs.size(); ++i)
        XSurfaceBuildTexturedBoxGeometry(storage->surfs[i], repeat, &storage->geometry[i],
                                         &storage->surfs[i].wiiSurf);
}

namespace
{
constexpr uint8_t SKINNED_TEX_BYTES = 8;

// A skinned box's geometry: the skin pool fills the positions and normals of its corners, as for any
// skinned surface, and a vertex pool of their own holds the texture coordinates, which do not move.
void BuildSkinnedBoxSurface(XSurface* surf, const SkinBuiltPool& built,
                            const std::vector<FaceCorner>& corners, const std::vector<uint16_t>& tris,
                            XSurfaceGeometry* g)
{
    const vrxSkinLayout out = vrxSkinOutputLayout(built.Type, built.PosGQR);
    // The triangles index face corners, so the skin pool must put out one vertex for each of them:
    // 24 for a box, not the surface's 8.
    if (out.Size != VERTEX_BYTES || built.NVerts != corners.size())
        throw std::invalid_argument("a skinned box takes 24-byte output vertices, one per face corner");
    g->texCoords.clear();
    for (const FaceCorner& fc : corners)
        for (float f : fc.st)
            PutFloat(g->texCoords, f);
    BuildTexturedDisplayList(tris, g);
    GfxPool skin{};
    skin.skin = built.Stored(&g->skinSource, &g->skinWeights, &g->skinCommands);
    // The texture pool is made after its coordinates are written, as it keeps their address.
    g->pools = {skin, VertexPool(g->texCoords, int(corners.size()), SKINNED_TEX_BYTES)};
    // Skinning points the first two arrays at its output.
    g->components = {{GX_VA_POS, 0, VERTEX_BYTES, nullptr},
                     {GX_VA_NRM, uint8_t(out.Offset), VERTEX_BYTES, nullptr},
                     {GX_VA_TEX0, 0, SKINNED_TEX_BYTES, g->texCoords.data()}};
    BuildVtxDef(VAT_A_FLOAT_POS_NRM_TEX0, INVTXSPEC_NORMAL_TEX0, VCD_LO_POS_NRM_INDEX16, VCD_HI_TEX0_INDEX16,
                int(tris.size() / 3), g, &surf->wiiSurf);
    surf->deformed = true;
}
} // namespace

void XModelBuildSkinnedBoxGeometry(XModel* model, XModelBoxSurfaces* storage, uint16_t type, float repeat)
{
    if (!(repeat > 0.0f))
        throw std::invalid_argument("a skinned box's texture repeats over a length above zero");
    storage->geometry.assign(storage->surfs.size(), XSurfaceGeometry{});
    for (size_t i = 0; i < storage->surfs.size(); ++i)
    {
        XSurface& surf = storage->surfs[i];
        if (surf.vertCount != 8)
            throw std::invalid_argument("a skinned box is built from a box's eight corners");
        float mins[3], maxs[3];
        SurfaceBox(surf, mins, maxs);
        std::vector<FaceCorner> corners;
        std::vector<uint16_t> tris;
        BoxFaces(mins, maxs, repeat, &corners, &tris);
        // A box's corners lie at its least or greatest z, so this height parts the lower four
        // positions from the upper four.
        const float middle = 0.5f * (mins[2] + maxs[2]);
        std::vector<SkinVertex> verts(corners.size());
        for (size_t v = 0; v < corners.size(); ++v)
        {
            SkinVertex& sv = verts[v];
            sv = {};
            const float* p = corners[v].pos;
            for (int k = 0; k < 3; ++k)
            {
                sv.pos[k] = p[k];
                sv.nrm[k] = corners[v].nrm[k];
            }
            sv.nbones = 1;
            sv.bone[0] = 0;
            sv.weight[0] = 255;
            // A corner exactly at the middle stays with the root alone, so a box of no height does
            // not bend.
            if (p[2] <= middle || model->numBones < 2)
                continue;
            // The nearest bone below the root, by its base pose's origin: the same for every face's copy
            // of a corner, so that the faces stay joined however the bones move.
            int nearest = 1;
            float best = 1e30f;
            // Starts at 1 to leave out the root. Squared distances are enough to compare, and the
            // strict test below gives a tie to the lower-numbered bone.
            for (int b = 1; b < model->numBones; ++b)
            {
                float d2 = 0;
                for (int k = 0; k < 3; ++k)
                {
                    const float d = model->baseMat[b].trans[k] - p[k];
                    d2 += d * d;
                }
                if (d2 < best)
                    best = d2, nearest = b;
            }
            sv.nbones = 2;
            sv.bone[1] = uint8_t(nearest);
            sv.weight[0] = sv.weight[1] = 128;
        }
        // The surface hangs on every bone its vertices blend.
        std::memset(surf.partBits, 0, sizeof(surf.partBits));
        for (const SkinVertex& sv : verts)
            for (int b = 0; b < sv.nbones; ++b)
                AddPartBit(surf.partBits, sv.bone[b]);
        BuildSkinnedBoxSurface(&surf, BuildSkinPool(verts, type), corners, tris, &storage->geometry[i]);
    }
    // Run after the loop, when every surface has its final bone bits.
    SetLodPartBits(model, storage);
}

void XModelStreamFinestLod(XModel* model, XModelBoxSurfaces* storage, float dist)
{
    const size_t count = storage->surfs.size();
    // Doubling must fit the 8-bit surface count: 127 surfaces make 254, while 128 would make 256.
    if (model->numLods != 1 || 2 * count > 255 || count != model->numsurfs)
        throw std::invalid_argument("a streamed model is built of one level of at most 127 surfaces");
    // Level 1 is the surfaces as built; level 0 their copies, whose geometry the stream file holds.
    storage->surfs.insert(storage->surfs.begin(), storage->surfs.begin(), storage->surfs.end());
    storage->materials.insert(storage->materials.begin(), storage->materials.begin(),
                              storage->materials.end());
    // With 3 surfaces, 0 to 2 are level 0 and 3 to 5 are level 1. Only the first half loses its
    // geometry pointers; both halves still share the same triangles, vertex lists and collision
    // vertices.
    for (size_t i = 0; i < count; ++i)
    {
        storage->surfs[i].wiiSurf.pools = nullptr;
        storage->surfs[i].wiiSurf.vtxDef = nullptr;
    }
    // The arrays have grown and may have moved, so the model is pointed at them again.
    model->surfs = storage->surfs.data();
    model->materialHandles = storage->materials.data();
    model->numsurfs = uint8_t(2 * count);
    // Copied before level 0's distance is changed, so level 1 keeps the far limit, the surface
    // count and the bone mask of the built level.
    model->lodInfo[1] = model->lodInfo[0];
    model->lodInfo[1].surfIndex = uint16_t(count);
    model->lodInfo[0].dist = dist;
    model->numLods = 2;
    model->flags |= XMODEL_FLAG_STREAMED;
    model->streamInfo.numStreamedLods = 1;
}
