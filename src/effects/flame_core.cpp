#include "effects/flame_local.h"

#include "core/call_trace.h"
#include "effects/effects.h"
#include "effects/fx_cgame.h"
#include "effects/fx_server.h"

flameSide_t g_flameClient;
flameSide_t g_flameServer;
flamePool_t<flameSmoke_t> g_flameSmoke;
flamePool_t<flameFire_t> g_flameFire;
flameRender_s flameVarList[FLAME_RENDER_MAX];
int numFlameVars;
uint32_t flame_spawn_id;
uint32_t flame_freeze_id;
uint32_t flame_randomseed = 12345;

void Flame_StaticInit()
{
}

void Flame_Init_Classes()
{
}

void Flame_Init_Sources()
{
}

flameRender_s* Flame_Get_FlameRender(const char* name)
{
    return nullptr;
}

void Flame_List_Init(flameGeneric_s* array, int itemSize, int count)
{
}

void Flame_List_Move_Global(flameGeneric_s* item, flameGeneric_s** from, flameGeneric_s** to)
{
}

void Flame_List_Add_Local(flameGeneric_s* item, flameGeneric_s** head)
{
}

void Flame_List_Sub_Local(flameGeneric_s* item, flameGeneric_s** head)
{
}

void Flame_Item_Init(flameGeneric_s* item, int size)
{
}

float Flame_Random()
{
    return 0.0f;
}

float Flame_CRandom()
{
    return 0.0f;
}

float Flame_SwayRand(float a, float b, int time)
{
    return 0.0f;
}

float Flame_CalcTimeScale(int start, int end)
{
    return 0.0f;
}

float Flame_CalcInvStartSpeed(float a, float b)
{
    return 0.0f;
}

void Flame_Class_Stream_Init()
{
}

flameStream_s* Flame_Class_Stream_Alloc(bool is_server)
{
    return nullptr;
}

void Flame_Class_Stream_Free(bool is_server, flameStream_s* stream)
{
}

void Flame_Class_Chunk_Init()
{
}

flameChunk_s* Flame_Class_Chunk_Alloc(bool is_server)
{
    return nullptr;
}

void Flame_Class_Chunk_Free(bool is_server, flameChunk_s* chunk)
{
}

void Flame_Class_Fire_Init()
{
}

flameFire_t* Flame_Class_Fire_Alloc(bool is_server)
{
    return nullptr;
}

void Flame_Class_Fire_Free(bool is_server, flameFire_t* fire)
{
}

void Flame_Class_Smoke_Init()
{
}

flameSmoke_t* Flame_Class_Smoke_Alloc()
{
    return nullptr;
}

void Flame_Class_Smoke_Free(flameSmoke_t* smoke)
{
}

void Flame_Class_Drips_Init()
{
}

flameDrips_t* Flame_Class_Drips_Alloc(bool is_server)
{
    return nullptr;
}

void Flame_Class_Drips_Free(bool is_server, flameDrips_t* drips)
{
}

void Flame_Init()
{
}

void Flame_Init_DVars()
{
    COM_TRACE_CALL();
}

void SV_Flame_Age_All_Objects(int time)
{
}

void CG_Flame_Age_All_Objects(int serverTime)
{
    COM_TRACE_CALL();
}
