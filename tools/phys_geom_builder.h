// A model's physics geometry from a few numbers a shape, for the zone builder, tests and fuzz seeds:
// boxes, cylinders and capsules by their half lengths, and brushes as oriented boxes with their corners,
// sides and planes.
#pragma once

#include "collision/cm_types.h"

#include <deque>
#include <vector>

// The shape kinds a geometry entry takes (the entry's type).
enum PhysGeomBuiltType : int
{
    PHYS_GEOM_BUILT_BOX = 1,
    PHYS_GEOM_BUILT_BRUSH = 3,
    PHYS_GEOM_BUILT_CYLINDER = 4,
    PHYS_GEOM_BUILT_CAPSULE = 5,
};

// One shape of a model's frame. A box and a brush span halfLengths about offset along the rows of the
// orientation that angles give (pitch, yaw, roll in degrees); a cylinder and a capsule run
// halfLengths[0] each way along the first row and have the radius halfLengths[1].
struct PhysGeomEntry
{
    int type = PHYS_GEOM_BUILT_BOX;
    float halfLengths[3] = {};
    float offset[3] = {};
    float angles[3] = {};
};

// A brush and what it points to: its eight corners, and six sides each on a plane of its own.
struct BuiltPhysBrush
{
    BrushWrapper wrapper{};
    cplane_s planes[6] = {};
    cbrushside_t sides[6] = {};
    float verts[8][3] = {};
};

// A geometry list and everything it points to; it must stay where it is while it is written.
struct BuiltPhysGeomList
{
    PhysGeomList list{};
    std::vector<PhysGeomInfo> geoms;
    std::deque<BuiltPhysBrush> brushes;
};

// Fills out from the entries, in their order; the list's centre of mass is the model's origin.
void BuildPhysGeomList(BuiltPhysGeomList* out, const std::vector<PhysGeomEntry>& entries);

// The kind by its zone-source word ("box", "brush", "cylinder", "capsule"), 0 for any other.
int PhysGeomTypeByName(const char* name);
