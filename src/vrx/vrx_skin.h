// Skinning on the processor: the vertex and skin pools of a section, the quantisation registers the
// kernels convert through, the kernels themselves, and the check the model loader makes of every skin
// pool's command stream before a kernel may run it.
#pragma once

#include "vrx/vrx_mat43.h"
#include "vrx/vrx_pool.h"
#include "vrx/vrx_section.h"

#include <cstdint>

// The library's names of the pool records.
using vrxVertexPool = GfxVertexPool;
using vrxSkinPool = GfxSkinPool;
using vrxPool = GfxPool;

struct vrxVtxInfo
{
    uint16_t NPools;
    vrxPool* Pools;
};

constexpr bool vrxIsSkinPoolType(uint16_t type)
{
    return type >= 2 && type <= 7;
}

// ---- quantisation registers -------------------------------------------------------------------------

// Conversion types of a quantisation register's load and store halves.
constexpr uint8_t VRX_QUANT_F32 = 0;
constexpr uint8_t VRX_QUANT_U8 = 4;
constexpr uint8_t VRX_QUANT_U16 = 5;
constexpr uint8_t VRX_QUANT_S8 = 6;
constexpr uint8_t VRX_QUANT_S16 = 7;

// One direction of a register. A load gives the stored number times Factor (2^-scale); a store
// multiplies by Factor (2^scale), rounds to the nearest integer (ties to even) and saturates to the
// type's range, a NaN storing 0. Types 1 to 3 are reserved and convert as floats.
struct vrxQuantConv
{
    uint8_t Type;
    int8_t Scale; // 6-bit signed
    float Factor;
};

struct vrxGQR
{
    vrxQuantConv Load;
    vrxQuantConv Store;
};

// Registers 6 (weights) and 7 (the pool's PosGQR); the others are never used.
extern vrxGQR vrxGQRs[8];

// The register's word: load type in bits 16-18 and scale in bits 24-29, store type in bits 0-2 and scale
// in bits 8-13.
vrxGQR vrxGQRFromWord(uint32_t word);
void GQRSetup6(uint32_t ldScale, uint32_t ldType, uint32_t stScale, uint32_t stType);
void GQRSetup7(uint32_t word);

// Bytes of one element of a conversion type.
uint32_t vrxQuantBytes(uint8_t type);
float vrxQuantLoad(const vrxQuantConv& c, const uint8_t* p);
void vrxQuantStore(const vrxQuantConv& c, float v, uint8_t* p);

// ---- the kernels ------------------------------------------------------------------------------------

// Sets the three 4 KB buffers the fast kernels stream through, in the locked-cache window.
void vrxInitSkin();

// Skins the first skin pool of the section into render work and points the section's vertex definition
// (components 0 and 1) and the pool's destination vertex pool at the output.
void vrxSkinSection(vrxMeshSection* Section, int NBones, Mat43* Bones);

// Output vertex size and the offset of its second array, by pool type and PosGQR.
struct vrxSkinLayout
{
    uint32_t Size;
    uint32_t Offset;
};
vrxSkinLayout vrxSkinOutputLayout(uint16_t type, uint32_t posGQR);

// One vertex of 24-byte float vertices from count influences (bone indices in idx, weight bytes in
// weights); dst takes position then normal.
void C_SkinVert(const Mat43* Bones, int NBones, uint8_t* dst, const uint8_t* pos, const uint8_t* nrm,
                int count, const uint8_t* idx, const uint8_t* weights);
void Skin1Vecs32Norms32(const Mat43& M, uint8_t* dst, const uint8_t* src, int n);
void Skin2Vecs32Norms32(const Mat43& M0, const Mat43& M1, uint8_t* dst, const uint8_t* src,
                        const uint8_t* weights, int n);
void SkinNVecs32Norms32(const Mat43& M, uint8_t* dst, const uint8_t* src, const uint8_t* records, int n);

// The stream interpreters of the fast kernels, over dst (NVerts output vertices).
void FastSkinF32(const vrxSkinPool* pool, uint8_t* dst, int NBones, const Mat43* Bones);
void FastSkinF32N8(const vrxSkinPool* pool, uint8_t* dst, int NBones, const Mat43* Bones);
void FastSkinS16(const vrxSkinPool* pool, uint8_t* dst, int NBones, const Mat43* Bones);
void FastSkinNBTF32(const vrxSkinPool* pool, uint8_t* dst, int NBones, const Mat43* Bones);

// ---- the stream check -------------------------------------------------------------------------------

// What the loader knows of a skin pool's data: the bytes behind PosNorm and Weights and the words of
// CmdList.
struct vrxSkinPoolExtent
{
    uint32_t SourceBytes;
    uint32_t WeightBytes;
    uint32_t CmdWords;
};

// Walks the pool's command stream as its kernel would, against NBones bones, the extents of its data,
// its output and the 4 KB buffers, and the section's pools (info, null for none: DstPool must name one
// of its vertex pools, or be 255). Null for a pool its kernel may run; otherwise what is wrong with it.
const char* vrxSkinPoolFault(const vrxSkinPool* pool, int NBones, const vrxVtxInfo* info,
                             const vrxSkinPoolExtent& ext);
// The same, refusing a bad pool with the database's corrupt-zone error.
void vrxCheckSkinPool(const vrxSkinPool* pool, int NBones, const vrxVtxInfo* info,
                      const vrxSkinPoolExtent& ext);
