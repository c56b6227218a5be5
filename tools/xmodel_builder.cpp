#include "tools/xmodel_builder.h"

namespace
{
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
    float ac[3], ab[3], n[3];
    for (int k = 0; k < 3; ++k)
    {
        ac[k] = verts[a].xyz[k] - verts[c].xyz[k];
        ab[k] = verts[a].xyz[k] - verts[b].xyz[k];
    }
    Cross(ac, ab, n);
    if (n[0] * outward[0] + n[1] * outward[1] + n[2] * outward[2] < 0)
        std::swap(b, c);
    tris->insert(tris->end(), {a, b, c});
}
} // namespace

void XModelBuildBoxSurfaces(XModel* model, XModelBoxSurfaces* storage)
{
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
        for (int corner = 0; corner < 8; ++corner)
            verts.push_back(
                {{corner & 1 ? record.maxs[0] : record.mins[0], corner & 2 ? record.maxs[1] : record.mins[1],
                  corner & 4 ? record.maxs[2] : record.mins[2]},
                 0});
        std::vector<uint16_t>& tris = storage->tris[i];
        for (int axis = 0; axis < 3; ++axis)
            for (int side = 0; side < 2; ++side)
            {
                // The four corners on this face, in order around it.
                int bit = 1 << axis, u = 1 << ((axis + 1) % 3), v = 1 << ((axis + 2) % 3);
                int base = side ? bit : 0;
                uint16_t c[4] = {(uint16_t)base, (uint16_t)(base | u), (uint16_t)(base | u | v),
                                 (uint16_t)(base | v)};
                float outward[3] = {0, 0, 0};
                outward[axis] = side ? 1.0f : -1.0f;
                AddTriangle(verts, &tris, c[0], c[1], c[2], outward);
                AddTriangle(verts, &tris, c[0], c[2], c[3], outward);
            }
        storage->lists[i] = {(uint16_t)(record.boneIdx * 64), 8, 0, 12, nullptr};
        XSurface& surf = storage->surfs[i];
        surf.vertCount = 8;
        surf.triCount = 12;
        surf.triIndices = tris.data();
        surf.vertListCount = 1;
        surf.vertList = &storage->lists[i];
        surf.colVerts = verts.data();
    }
    model->surfs = storage->surfs.data();
    model->materialHandles = storage->materials.data();
    model->numsurfs = (uint8_t)count;
    model->lodInfo[0].dist = 1e9f;
    model->lodInfo[0].numsurfs = (uint16_t)count;
    model->lodInfo[0].surfIndex = 0;
    if (!model->numLods)
        model->numLods = 1;
    model->collModelSource = 0;
}
