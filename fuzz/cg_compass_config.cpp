// Reads arbitrary bytes as the compass's two config strings as the local client receives them: the north
// yaw up to the first zero byte, then the level map (material name and corners) up to the next. The
// client stores both and the client game's dispatch reads north and the map from them. Any bytes left
// place the player (x, y and view yaw as three floats), and every compass layer then paints what north
// and the map give, on the in-play compass and on the full map. Every run starts from cleared
// client-game records, an empty store and a fresh variable registry.
#include "fuzz/fuzz_hud.h"

#include "cgame/cg_servercmds.h"
#include "client/cl_draw.h"
#include "client/cl_parse.h"
#include "hud/cg_compass.h"
#include "hud/cg_hud_fade.h"
#include "hud/cg_ownerdraw.h"
#include "render/r_draw2d.h"
#include "render/r_font.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr int CS_NORTH_YAW_INDEX = 1428;
constexpr int CS_MINIMAP_INDEX = 1429;

// The text from at up to the next zero byte or the end; at moves past the zero.
void SetConfigStringFrom(int index, const uint8_t* data, size_t size, size_t* at)
{
    if (*at >= size)
    {
        CL_ConfigstringModifiedInternal(0, index, "", 0);
        return;
    }
    const uint8_t* end = static_cast<const uint8_t*>(std::memchr(data + *at, 0, size - *at));
    const size_t length = (end ? static_cast<size_t>(end - data) : size) - *at;
    CL_ConfigstringModifiedInternal(0, index, reinterpret_cast<const char*>(data + *at),
                                    static_cast<int>(length));
    *at += end ? length + 1 : length;
}

float TakeFloat(const uint8_t* data, size_t size, size_t* at)
{
    float value = 0.0f;
    if (*at + sizeof(value) <= size)
    {
        std::memcpy(&value, data + *at, sizeof(value));
        *at += sizeof(value);
    }
    return value;
}

// The owner draws of the layers that read north and the map: on the in-play compass, then the full map.
constexpr int kPartialLayers[] = {
    CG_PLAYER_COMPASS,           CG_PLAYER_COMPASS_BACK,           CG_PLAYER_COMPASS_MAP,
    CG_PLAYER_COMPASS_PLAYER,    CG_PLAYER_COMPASS_BATTLE_MARKERS, CG_PLAYER_COMPASS_NORTHCOORD,
    CG_PLAYER_COMPASS_EASTCOORD, CG_PLAYER_COMPASS_NCOORD_SCROLL,  CG_PLAYER_COMPASS_ECOORD_SCROLL,
};
constexpr int kFullMapLayers[] = {
    CG_PLAYER_FULLMAP_BACK,
    CG_PLAYER_FULLMAP_MAP,
    CG_PLAYER_FULLMAP_PLAYER,
    CG_PLAYER_FULLMAP_BATTLE_MARKERS,
    CG_PLAYER_FULLMAP_LOCATION_SELECTOR,
    CG_PLAYER_FULLMAP_BORDER,
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzCgRecords* r = FuzzHud_Start();
    cg_s* cg = r->arrays.cg.get();
    cg->time = 10000;
    cg->compassFadeTime = cg->time;
    // A marker on a point and one on the world entity, a location being chosen in the map's middle.
    cg->markers[0].state = MRKST_ACTIVE_VECTOR;
    cg->markers[0].scale = 1.0f;
    cg->markers[1].state = MRKST_ACTIVE_ENTITY;
    cg->markers[1].entityNum = 1022;
    cg->markers[1].scale = 1.0f;
    cg->predictedPlayerState.locationSelectionInfo = (32 << 2) | 1;
    cg->selectedLocation[0] = 0.5f;
    cg->selectedLocation[1] = 0.5f;
    try
    {
        ComErrorSite site;
        Font_s* font = R_RegisterFont("fonts/smallFont", 0);
        Material* material = Material_RegisterHandle("fuzz_compass", 7);
        size_t at = 0;
        SetConfigStringFrom(CS_NORTH_YAW_INDEX, data, size, &at);
        SetConfigStringFrom(CS_MINIMAP_INDEX, data, size, &at);
        CG_ConfigStringModifiedInternal(0, CS_NORTH_YAW_INDEX);
        cg->refdef.vieworg[0] = TakeFloat(data, size, &at);
        cg->refdef.vieworg[1] = TakeFloat(data, size, &at);
        cg->refdefViewAngles[1] = TakeFloat(data, size, &at);
        cg->markers[0].vector[0] = cg->refdef.vieworg[1];
        cg->markers[0].vector[1] = cg->refdef.vieworg[0];
        for (int id : kPartialLayers)
            FuzzHud_DrawLayer(id, 20.0f, 300.0f, 100.0f, 100.0f, font, material);
        for (int id : kFullMapLayers)
            FuzzHud_DrawLayer(id, 20.0f, 300.0f, 200.0f, 150.0f, font, material);
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    R_ClearDrawLog();
    return 0;
}
