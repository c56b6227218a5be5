#include "effects/flame_local.h"

#include "game_physics/game_physics.h"

cdl_proftimer sv_flame_proftimer;
cdl_proftimer cl_flame_proftimer;

void Flame_Phys_Update_Item_Stream(flameGeneric_s* item, int t, flameQueue_t& queue)
{
}

void Flame_Phys_Update_Item_Chunk(flameGeneric_s* item, int t, flameQueue_t& queue)
{
}

void Flame_Phys_Update_Item_Fire(flameGeneric_s* item, int t)
{
}

void Flame_Phys_Update_Item_Smoke(flameGeneric_s* item, int t)
{
}

void Flame_Phys_Update_Item_Drip(flameGeneric_s* item, int t, flameQueue_t& queue)
{
}

void Flame_Phys_Update_Items(bool is_server)
{
}

void Flame_Phys_Update_Items_PerStream(bool is_server, int nitems, flameGeneric_s** items)
{
}

void Flame_Phys_Collision(bool is_server, trace_t* trace, flameGeneric_s* item, col_prim_t* prims, int nprims, unsigned short (&dynEnts)[2][100], const int* dynEntsCount, int* ents, int entsCount, int* close_characters, int& close_characters_count, int* close_triggers, int& close_triggers_count)
{
}

void Flame_Phys_Collision_Response(bool is_server, trace_t* trace, flameGeneric_s* item)
{
}

void Flame_ClipVelocity(const float* in, const float* normal, float* out)
{
}

void trace_sphere(trace_t* trace, const float* start, const float* end, float radius, const col_prim_t* prims, int nprims)
{
}

void Flame_SortByStream(flameGeneric_s** items, int count)
{
}
