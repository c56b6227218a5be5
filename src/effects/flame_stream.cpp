#include "effects/flame_local.h"

void Flame_Class_Stream_Fire_Chunks(flameSource_t* source, flameWeaponConfig_t* config, int time, flameRender_s* rend)
{
}

void Flame_Class_Stream_Age(bool is_server, int time)
{
}

flameChunk_s* Flame_Class_Chunk_Spawn(bool is_server, flameChunkSpawnVars_t* vars, flameChunk_s** chunkList, float* velocityAdd, flameTable* table)
{
    return nullptr;
}

void Flame_Class_Chunk_Age(bool is_server, int time)
{
}

void Flame_Phys_Spawn_Items(bool is_server, int curTime, flameChunk_s* chunk)
{
}

void Flame_Cull_Stream_Chunks(bool is_server, flameStream_s* stream)
{
}

void Flame_Cull_Stream_Chunk(bool is_server, flameChunk_s* victim, flameChunk_s* keeper)
{
}
