#include "effects/flame_local.h"

#include "effects/fx_server.h"

void Flame_Server_Trace(trace_t* trace, flameGeneric_s* item, const float* start, const float* mins, const float* maxs, const float* end, col_prim_t* prims, int nprims, unsigned short (&dynEnts)[2][100], const int* dynEntsCount, int* ents, int entsCount, int* close_characters, int& close_characters_count, int* close_triggers, int& close_triggers_count)
{
}

void Flame_Client_Trace(trace_t* trace, flameGeneric_s* item, const float* start, const float* mins, const float* maxs, const float* end, col_prim_t* prims, int nprims, unsigned short (&dynEnts)[2][100], const int* dynEntsCount, int* ents, int entsCount, int* close_characters, int& close_characters_count)
{
}

void Flame_Impact_Process(bool is_server, flameGeneric_s* item, trace_t* trace, int* models, int models_count)
{
}

void SV_Flame_Apply_Damage(gentity_s* ent)
{
}
