#include "effects/flame_local.h"

#include "core/call_trace.h"
#include "effects/fx_cgame.h"
#include "hud/cg_weapons_services.h"

void Flame_Class_Stream_Render_All(int localClientNum)
{
}

void Flame_Class_Stream_Render_Item(int localClientNum, flameStream_s* stream, Material* material, Material* material2, float (*verts)[3], bool isFire)
{
}

void Flame_Class_Stream_Light_Chunks(flameStream_s* stream)
{
}

void Flame_Class_Fire_Render_Local_List(int localClientNum, flameFire_t* head)
{
}

void Flame_Class_Drips_Render_Local_List(int localClientNum, flameDrips_t* head)
{
}

void Flame_Class_Smoke_Render_All(int localClientNum)
{
}

void Flame_Class_Smoke_Render_Item(int localClientNum, flameSmoke_t* smoke)
{
}

void Flame_Render_Sprite(cg_s* cgameGlob, Material* material, flameGeneric_s* item, float alpha, float frame, unsigned char brightness)
{
}

void Flame_Render_Sprites(cg_s* cgameGlob, Material* material, flameGeneric_s** list, int count)
{
}

void CG_Flame_Render(int localClientNum)
{
    COM_TRACE_CALL();
}

void Flame_Generate_Verts(int localClientNum)
{
    COM_TRACE_CALL();
}

void CG_Flame_Update_ViewModel(int localClientNum, centity_s* cent)
{
    COM_TRACE_CALL();
}
