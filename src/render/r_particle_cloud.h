// Two long-lived buffers: the one mesh of 1,024 jittered quads that every particle cloud is drawn with,
// and vertex stream 2, the world's zero-filled byte stream that the fire grid's scorch clears.
#pragma once

#include <cstdint>

constexpr int PARTICLE_CLOUD_PARTICLES = 1024;
constexpr uint32_t PARTICLE_CLOUD_LIST_BYTES = 24608;

// The mesh's arrays in its one block of physical memory; the GPU reads them big-endian.
struct ParticleCloudBuffer
{
    uint8_t* block;
    uint8_t* positions; // 1,024 x three signed 16-bit coordinates in 1/32768 units
    uint8_t* texCoords; // corners 0 to 3: (0, 0), (0, 1), (1, 0), (1, 1) as float pairs
    uint8_t* displayList;
};
extern ParticleCloudBuffer g_particleCloud;

void R_CreateParticleCloudBuffer();

void R_VertexStream2_Init(unsigned int stream2ByteSize);
void R_VertexStream2_Shutdown();
void* R_VertexStream2_Lock(unsigned int& size);
void R_VertexStream2_Unlock();
void R_VertexStream2_Clear();
bool AllocateVertexStream2Buffer(unsigned int size);
void FreeVertexStream2Buffer();
