// The skin-pool builder: pools of types 2 to 7 from vertices with up to four weighted bones, with the
// command streams their kernels run — the simple streams of ops 1 to 4, the per-vertex commands of type
// 3, and the fast streams that move vertices through the three 4 KB buffers by DMA (loads two buffers
// ahead, a wait before each buffer is worked, a store after it).
//
// A vertex with one bone takes that bone's whole transform; with two to four, the sum of each bone's
// transform times its weight byte / 256. Output vertex i is input vertex i.
#pragma once

#include "vrx/vrx_skin.h"

#include <cstdint>
#include <vector>

struct SkinVertex
{
    float pos[3];
    float nrm[3];
    float binormal[3]; // type 5 only
    float tangent[3];  // type 5 only
    int nbones;        // 1 to 4
    uint8_t bone[4];
    uint8_t weight[4];
};

struct SkinBuiltPool
{
    uint16_t Type = 0;
    uint16_t NVerts = 0;
    uint32_t PosGQR = 0;
    uint8_t DstPool = 255;
    std::vector<uint8_t> Source; // the source vertices, big-endian, in whole 32-byte blocks
    std::vector<uint8_t> Weights;
    std::vector<uint16_t> Commands;

    // The pool record over this data, with its source vertices where the caller placed a copy of Source
    // (32-byte aligned, and GPU-visible for the fast kernels).
    vrxSkinPool Bind(uint8_t* source);
    vrxSkinPoolExtent Extent() const;

    // The pool as a zone stores it, over copies of its data that the holders keep: the source padded to
    // TotalVerts whole vertices of the kernel's size, the commands padded with zeros to whole 64-byte
    // blocks, whose number the stored DstPool gives (the loader then sets it to 255).
    vrxSkinPool Stored(std::vector<uint8_t>* source, std::vector<uint8_t>* weights,
                       std::vector<uint16_t>* commands) const;
};

// posGQR: 0 for floats; for type 4 a store type of 6 gives signed-byte normals, and for type 6 it gives
// the 16-bit conversions (load and store); the source is quantised by its load half.
SkinBuiltPool BuildSkinPool(const std::vector<SkinVertex>& verts, uint16_t type, uint32_t posGQR = 0,
                            uint8_t dstPool = 255);

// The input of the skin-pool fuzz target for this pool checked against nbones bones: type, nbones,
// PosGQR (4 bytes), NVerts (2), DstPool, the source and weight byte counts (2 each), the source, the
// weights, then the command words; numbers big-endian.
std::vector<uint8_t> SkinFuzzInput(const SkinBuiltPool& pool, uint8_t nbones);

// Whether a pool of this type and quantisation runs through the fast kernels.
bool SkinPoolIsFast(uint16_t type, uint32_t posGQR);

// A quantisation word with the same type and scale for loads and stores.
uint32_t SkinGQRWord(uint8_t type, int scale);
