// Model surfaces from collision boxes, for tests and the sample disc: every collision record of a model
// gets a box-shaped collision surface of its own (twelve outward-facing triangles in one rigid vertex
// list), so that the model traces have triangles.
#pragma once

#include "anim/xmodel.h"
#include "render/r_xsurface.h"

#include <vector>

struct XModelBoxSurfaces
{
    std::vector<XSurface> surfs;
    std::vector<Material*> materials;
    std::vector<std::vector<ColVert>> verts;
    std::vector<std::vector<uint16_t>> tris;
    std::vector<XRigidVertList> lists;
};

// Builds the surfaces of model's collision records (collSurfs, numCollSurfs) into storage and points
// the model's level 0 and collision source at them.
void XModelBuildBoxSurfaces(XModel* model, XModelBoxSurfaces* storage);
