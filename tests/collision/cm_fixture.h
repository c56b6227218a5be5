// A clip map built from a description and installed as the loaded map, with the hunk behind the
// threads' trace data.
#pragma once

#include "collision/collision.h"
#include "support/test_support.h"
#include "tools/cm_builder.h"

#include <array>
#include <memory>
#include <vector>

class CollisionTest : public EngineTest
{
  protected:
    void SetUp() override;
    void TearDown() override;
    // Builds, installs, validates and starts using the map; it stays loaded until the test ends.
    void Load(const CMB_Description& d);
    // The built map's brushes carry no vertices; the game physics' shapes are made of them. For maps
    // whose brushes are all boxes, each brush's eight corners become its vertices.
    void GiveBrushesCorners();
    std::unique_ptr<CMB_Map> map_;
    std::vector<std::array<float, 3>> brushCorners_;
};

// A description with one box.
CMB_Description OneBox(float x0, float y0, float z0, float x1, float y1, float z1,
                       int contents = CONTENTS_SOLID);
// Adds a mesh of one triangle (its three corners, x y z each) under the material.
void AddTriangle(CMB_Description& d, int material, const std::vector<float>& corners);
