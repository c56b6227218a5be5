// Steps of the renderer's start-up, frame and shutdown that later parts of the renderer build, with the
// least behaviour until they do: the settings the engine reads early are registered, nothing is sorted,
// streamed, simulated or loaded, and colours convert to bytes as the 2-D commands store them.
#include "render/r_backend_data.h"
#include "render/r_fx_dvars.h"
#include "render/r_init.h"

#include "core/dvar.h"

#include <cmath>

const dvar_s* r_vsync;

void R_RegisterDvars()
{
    R_RegisterFullscreenFxDvars();
    r_vsync = Dvar_RegisterBool("r_vsync", true, 0, "Wait for the vertical blank before showing a frame");
}

void R_UpdateFrontEndDvarOptions() {}

void Material_Init() {}

void Material_Sort() {}

void Material_FinishLoading() {}

void R_InitImages() {}

void R_ImageList_f() {}

void R_InitLightDefs() {}

void R_ShutdownLightDefs() {}

void R_ClearSkyboxModel() {}

void R_SortWorldSurfaces() {}

void R_InitSceneBuffers() {}

void R_StreamInit() {}

void R_GeomStreamInit() {}

void R_SimpleWaterInit() {}

void R_CreateDynamicBuffers() {}

void R_CreateParticleCloudBuffer() {}

void R_Cinematic_Init() {}

void R_InitScene() {}

void R_ClearFogs() {}

void R_InitWaterSimulation() {}

void R_InitWater() {}

void R_VertexStream2_Shutdown() {}

void R_FoliageShutdown() {}

void R_ConvertColorToBytes(const float* color, unsigned char* out)
{
    for (int i = 0; i < 4; ++i)
    {
        const float c = color ? floorf(color[i] * 255.0f + 0.5f) : 255.0f;
        out[i] = static_cast<unsigned char>(c <= 0.0f ? 0 : c >= 255.0f ? 255 : c);
    }
}
