/*
 * Builds one static quad mesh in physical memory and keeps a separate zero-filled byte stream. The
 * mesh is laid out in a single block as vertex components, positions, texture coordinates and a
 * display list, each on a 32-byte boundary, and gfxBuf.particleCloudVtxDef then points into that
 * block. The stream has its own lifetime: init allocates it when the requested size changes, lock
 * hands out its address and size, and shutdown frees it by name. Its size variable doubles as the
 * sign that a buffer is live.
 */
#include "render/r_particle_cloud.h"

#include "core/call_trace.h"
#include "core/com_print.h"
#include "core/pmem.h"
#include "core/q_math.h"
#include "render/r_backend_data.h"
#include "render/r_codemesh.h"

#include <cstring>

ParticleCloudBuffer g_particleCloud;

namespace
{
constexpr uint32_t COMPONENT_BYTES = 2 * sizeof(vrxComponent);
constexpr uint32_t POSITION_BYTES = PARTICLE_CLOUD_PARTICLES * 6;
constexpr uint32_t TEX_COORD_BYTES = 32;

// Writes byte by byte, so the result is big-endian whatever the processor's order, and the address
// needs no alignment. The display list relies on that, since its indices start at odd offsets.
void PutBig16(uint8_t* at, uint16_t v)
{
    at[0] = (uint8_t)(v >> 8);
    at[1] = (uint8_t)v;
}

void PutBigFloat(uint8_t* at, float f)
{
    uint32_t v;
    memcpy(&v, &f, 4);
    at[0] = (uint8_t)(v >> 24);
    at[1] = (uint8_t)(v >> 16);
    at[2] = (uint8_t)(v >> 8);
    at[3] = (uint8_t)v;
}

// -1 + step x (cell + r), r a fresh jitter in [0, 1], in 1/32768 units truncated toward zero.
int16_t JitteredCoordinate(int cell, float step)
{
    // For cell 3, step 0.25 and r = 0.5 the value is -1 + 0.25 x 3.5 = -0.125, which scales to
    // -4095.875 and is stored as -4095.
    const float r = (float)Q_rand() / 32767.0f;
    const float value = (-1.0f + step * ((float)cell + r)) * 32767.0f;
    // The range is tested while the value is still a float, because converting one that does not
    // fit in 16 bits is undefined.
    if (value < -32768.0f)
        return -32768;
    if (value > 32767.0f)
        return 32767;
    return (int16_t)value;
}

uint32_t Align32(uint32_t n)
{
    // Rounds up to the next multiple of 32: 33 becomes 64, while 64 stays 64.
    return (n + 31) & ~31u;
}

uint8_t* s_stream2;
unsigned int stream2AllocatedSize;
GfxVertexBuffer stream2VertexBuffer;
} // namespace

// Built once: a later resource creation (a renderer restart) keeps the mesh and its jitter.
void R_CreateParticleCloudBuffer()
{
    // The early return also leaves gfxBuf.particleCloudVtxDef as it is, so that definition has to
    // survive for as long as the block does.
    if (g_particleCloud.block)
        return;
    const uint32_t componentsAt = 0;
    const uint32_t positionsAt = Align32(componentsAt + COMPONENT_BYTES);
    const uint32_t texCoordsAt = Align32(positionsAt + POSITION_BYTES);
    const uint32_t listAt = Align32(texCoordsAt + TEX_COORD_BYTES);
    auto* block =
        static_cast<uint8_t*>(PMem_AllocNamed(listAt + PARTICLE_CLOUD_LIST_BYTES, 32, PHYS_MEM2,
                                              PHYS_ALLOC_HIGH, "particle cloud", TRACK_RENDERER_GLOBALS));
    ParticleCloudBuffer& b = g_particleCloud;
    b.block = block;
    b.positions = block + positionsAt;
    b.texCoords = block + texCoordsAt;
    b.displayList = block + listAt;

    // Particle x * 128 + y * 16 + z sits in its own box of the unit cube, jittered x, then y, then z.
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y)
            for (int z = 0; z < 16; ++z)
            {
                uint8_t* at = b.positions + 6 * (x * 128 + y * 16 + z);
                // Three separate statements fix the order of the random draws; folding them into
                // one expression could change which axis gets which number.
                PutBig16(at, (uint16_t)JitteredCoordinate(x, 0.25f));
                PutBig16(at + 2, (uint16_t)JitteredCoordinate(y, 0.25f));
                PutBig16(at + 4, (uint16_t)JitteredCoordinate(z, 0.125f));
            }
    const float corners[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    for (int c = 0; c < 4; ++c)
    {
        PutBigFloat(b.texCoords + 8 * c, corners[c][0]);
        PutBigFloat(b.texCoords + 8 * c + 4, corners[c][1]);
    }

    // Six vertices a particle, corners 0, 1, 2, 2, 1, 3: the corner's position matrix, the particle's
    // position, the corner's texture coordinate.
    uint8_t* list = b.displayList;
    list[0] = 0x90;
    PutBig16(list + 1, PARTICLE_CLOUD_PARTICLES * 6);
    uint8_t* at = list + 3;
    const uint8_t order[6] = {0, 1, 2, 2, 1, 3};
    for (int p = 0; p < PARTICLE_CLOUD_PARTICLES; ++p)
        for (uint8_t corner : order)
        {
            // A position matrix takes three rows of matrix memory, so corners 0 to 3 select rows
            // 0, 3, 6 and 9. Corner 2 of particle 5 is written as the bytes 6, 0, 5, 2.
            at[0] = (uint8_t)(3 * corner);
            PutBig16(at + 1, (uint16_t)p);
            at[3] = corner;
            at += 4;
        }
    // The vertices end at 3 + 6,144 x 4 = 24,579 bytes. Zeros fill the other 29, which brings the
    // list to 24,608, a multiple of 32.
    memset(at, 0, PARTICLE_CLOUD_LIST_BYTES - (uint32_t)(at - list));

    auto* components = reinterpret_cast<vrxComponent*>(block + componentsAt);
    // Strides are in bytes and must match the arrays above: 6 for three 16-bit coordinates, 8 for
    // a pair of floats.
    components[0] = vrxComponent{(uint8_t)GX_VA_POS, 0, 6, b.positions};
    components[1] = vrxComponent{(uint8_t)GX_VA_TEX0, 0, 8, b.texCoords};
    vrxVtxDef& def = gfxBuf.particleCloudVtxDef;
    def = vrxVtxDef{};
    def.VatA = 0x412000F7; // position xyz S16 with 15 fraction bits; texture coordinate st F32
    def.MaskA = def.MaskB = def.MaskC = 0xFFFFFFFFu;
    def.NComponents = 2;
    def.invtxspec = 0x10;
    def.Components = components;
    def.DisplayList = list;
    def.DLSize = PARTICLE_CLOUD_LIST_BYTES;
    def.VCD = vrxVCDState{0x601, 2};
    def.nTriangles = PARTICLE_CLOUD_PARTICLES * 2;
}

// ---- vertex stream 2
// ----------------------------------------------------------------------------------------

bool AllocateVertexStream2Buffer(unsigned int size)
{
    // The name and the low end given here must match those in FreeVertexStream2Buffer, which
    // releases by name. The size is not recorded here; R_VertexStream2_Init does that once the
    // allocation has succeeded.
    PMem_BeginAlloc("vertexStream2", PHYS_ALLOC_LOW, TRACK_MISC);
    s_stream2 = static_cast<uint8_t*>(
        PMem_AllocNamed(size, 4, PHYS_MEM2, PHYS_ALLOC_LOW, "vertexStream2", TRACK_RENDERER_GLOBALS));
    PMem_EndAlloc("vertexStream2", PHYS_ALLOC_LOW);
    return s_stream2 != nullptr;
}

void FreeVertexStream2Buffer()
{
    PMem_Free("vertexStream2", PHYS_ALLOC_LOW);
    s_stream2 = nullptr;
}

void R_VertexStream2_Init(unsigned int stream2ByteSize)
{
    COM_TRACE_CALL();
    Com_Printf(CON_CHANNEL_GFX, "vertex stream 2: --------------------------\n");
    Com_Printf(CON_CHANNEL_GFX, "vertex stream 2: needs %u bytes\n", stream2ByteSize);
    // A repeated request for the same size keeps the buffer with its contents; zeroing happens
    // only after a new allocation.
    if (stream2AllocatedSize == stream2ByteSize)
    {
        Com_Printf(CON_CHANNEL_GFX, "vertex stream 2: already allocated %u bytes\n", stream2ByteSize);
    }
    else if (stream2ByteSize != 0)
    {
        // The old buffer goes first, so a failed allocation leaves size 0 and null pointers, and a
        // later lock then reports no stream.
        R_VertexStream2_Shutdown();
        if (AllocateVertexStream2Buffer(stream2ByteSize))
        {
            Com_Printf(CON_CHANNEL_GFX, "vertex stream 2: vertex buffer allocate ok\n");
            memset(s_stream2, 0, stream2ByteSize);
            stream2AllocatedSize = stream2ByteSize;
            stream2VertexBuffer.data = s_stream2;
        }
        else
        {
            Com_Printf(CON_CHANNEL_GFX, "vertex stream 2: vertex buffer allocate failed\n");
        }
    }
    Com_Printf(CON_CHANNEL_GFX, "vertex stream 2: --------------------------\n");
}

void R_VertexStream2_Shutdown()
{
    // The size must be tested before it is zeroed. A second shutdown finds 0 and frees nothing.
    if (stream2AllocatedSize != 0)
        FreeVertexStream2Buffer();
    stream2AllocatedSize = 0;
    stream2VertexBuffer.data = nullptr;
}

void* R_VertexStream2_Lock(unsigned int& size)
{
    // Nothing is actually locked. Without a buffer the caller gets null and size 0, so it must
    // check the pointer before writing.
    size = s_stream2 ? stream2AllocatedSize : 0;
    return s_stream2;
}

void R_VertexStream2_Unlock() {}

void R_VertexStream2_Clear()
{
    unsigned int size;
    void* stream = R_VertexStream2_Lock(size);
    if (stream)
        memset(stream, 0, size);
    R_VertexStream2_Unlock();
}
