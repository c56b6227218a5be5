// Sample group files: surfaces of a triangle over a run of vertices, rigid or skinned, with update batches
// if asked, written by the group file writer. For tests, benchmarks, fuzz seeds and hand-made discs.
#pragma once

#include <cstdint>
#include <vector>

struct GeomStreamSampleSurface
{
    uint32_t surfIndex;
    int vertCount;        // at least 3: one triangle over the first three
    bool skinned = false; // a skin pool of type 4 (one bone) whose stream fills the arrays, not a vertex pool
    bool updates = false; // two update batches on its definition
    int singleUpdateBatches = 0; // more batches after those, of one update each
};

// The group file of these surfaces. Throws std::invalid_argument for a vertex count below 3 or past
// 65,535.
std::vector<uint8_t> GeomStreamSampleFile(const std::vector<GeomStreamSampleSurface>& surfaces);
