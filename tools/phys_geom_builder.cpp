/*
 * Turns plain shape entries into linked physics geometry records. BuildPhysGeomList fills one
 * record per entry, and for a brush entry hands that record to BuildBrush, which derives corners,
 * bounds and planes from it. Records and brushes point at storage inside the output object, so it
 * must outlive the use of its list.
 */
#include "tools/phys_geom_builder.h"

#include "core/q_angles.h"

#include <cstring>

namespace
{
void BuildBrush(BuiltPhysBrush* b, const PhysGeomInfo& geom)
{
    const float(*axis)[3] = geom.orientation;
    const float* h = geom.halfLengths;
    for (int c = 0; c < 8; ++c)
        for (int k = 0; k < 3; ++k)
        {
            // Bit a of the corner number picks the end of row a: corner 5 (binary 101) is offset +
            // row 0 - row 1 + row 2, each row scaled by its half length.
            float v = geom.offset[k];
            for (int a = 0; a < 3; ++a)
                v += ((c >> a) & 1 ? h[a] : -h[a]) * axis[a][k];
            b->verts[c][k] = v;
        }
    cbrush_t& brush = b->wrapper.brush;
    for (int k = 0; k < 3; ++k)
    {
        brush.mins[k] = b->verts[0][k];
        brush.maxs[k] = b->verts[0][k];
        for (int c = 1; c < 8; ++c)
        {
            brush.mins[k] = b->verts[c][k] < brush.mins[k] ? b->verts[c][k] : brush.mins[k];
            brush.maxs[k] = b->verts[c][k] > brush.maxs[k] ? b->verts[c][k] : brush.maxs[k];
        }
    }
    // Sides 2a and 2a + 1 face against and along row a.
    for (int s = 0; s < 6; ++s)
    {
        cplane_s& plane = b->planes[s];
        const float sign = s & 1 ? 1.0f : -1.0f;
        int axial = -1;
        // The plane distance is the half length plus normal . offset. With half length 4 and
        // offset 10 on an unrotated x axis, side 1 gets 14 and side 0 gets -6, which is x >= 6.
        float dist = h[s / 2];
        for (int k = 0; k < 3; ++k)
        {
            plane.normal[k] = sign * axis[s / 2][k] + 0.0f; // no negative zeros in the file
            dist += plane.normal[k] * geom.offset[k];
            if (plane.normal[k] < 0.0f)
                plane.signbits |= (uint8_t)(1 << k);
            // Exact compare: a normal even slightly off an axis gets type 3.
            if (plane.normal[k] == 1.0f || plane.normal[k] == -1.0f)
                axial = k;
        }
        plane.dist = dist;
        plane.type = axial >= 0 ? (uint8_t)axial : 3;
        b->sides[s].plane = &plane;
    }
    brush.contents = CONTENTS_SOLID;
    brush.numsides = 6;
    brush.sides = b->sides;
    brush.numverts = 8;
    brush.verts = b->verts;
    b->wrapper.planes = b->planes;
}
} // namespace

void BuildPhysGeomList(BuiltPhysGeomList* out, const std::vector<PhysGeomEntry>& entries)
{
    out->geoms.assign(entries.size(), PhysGeomInfo{});
    out->brushes.clear();
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const PhysGeomEntry& e = entries[i];
        PhysGeomInfo& geom = out->geoms[i];
        geom.type = e.type;
        AnglesToAxis(e.angles, geom.orientation);
        for (auto& row : geom.orientation)
            for (float& v : row)
                v += 0.0f; // no negative zeros in the file
        memcpy(geom.offset, e.offset, sizeof(geom.offset));
        memcpy(geom.halfLengths, e.halfLengths, sizeof(geom.halfLengths));
        if (e.type == PHYS_GEOM_BUILT_CYLINDER || e.type == PHYS_GEOM_BUILT_CAPSULE)
            geom.halfLengths[2] = geom.halfLengths[1];
        if (e.type == PHYS_GEOM_BUILT_BRUSH)
        {
            // A deque keeps its elements in place as it grows, so the brush pointers taken here
            // stay valid.
            out->brushes.emplace_back();
            BuildBrush(&out->brushes.back(), geom);
            geom.brush = &out->brushes.back().wrapper;
        }
    }
    out->list.count = (unsigned int)entries.size();
    out->list.geoms = out->geoms.empty() ? nullptr : out->geoms.data();
}

int PhysGeomTypeByName(const char* name)
{
    static const struct
    {
        const char* name;
        int type;
    } kinds[] = {{"box", PHYS_GEOM_BUILT_BOX},
                 {"brush", PHYS_GEOM_BUILT_BRUSH},
                 {"cylinder", PHYS_GEOM_BUILT_CYLINDER},
                 {"capsule", PHYS_GEOM_BUILT_CAPSULE}};
    for (const auto& k : kinds)
        if (strcmp(name, k.name) == 0)
            return k.type;
    return 0;
}
