// Reads arbitrary bytes as the objective and battle-marker config strings a level's scripts publish: each
// record is one byte choosing a slot (16 objectives, then 8 markers) and an info string up to the next
// zero byte. Each text is stored in the client's config strings and parsed into its record; then the
// records are drawn as the HUD draws them: the objectives list and header, the compass pointers with
// their rings, the tickertape and the goal distance, on both kinds of compass. Every run starts from
// cleared client-game records, an empty store and a fresh variable registry.
#include "fuzz/fuzz_hud.h"

#include "cgame/cg_servercmd_services.h"
#include "client/cl_draw.h"
#include "client/cl_parse.h"
#include "client/cl_scrplace.h"
#include "game/g_configstring_index.h"
#include "hud/cg_hud_fade.h"
#include "hud/cg_ownerdraw.h"
#include "render/r_draw2d.h"
#include "render/r_font.h"
#include "render/render.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr int MAX_RECORDS = 48;
constexpr int SLOT_COUNT = MAX_CS_OBJECTIVES + MAX_CS_BATTLEMAP_MARKERS;

void DrawObjectives(int time)
{
    cg_s* cg = &cgArray[0];
    cg->time = time;
    cg->showScores = 1;
    cg->compassFadeTime = time;
    cg->compassMapWorldSize[0] = 1000.0f;
    cg->compassMapWorldSize[1] = 1000.0f;
    cg->nextSnap = &cg->activeSnapshots[1];
    Font_s* font = R_RegisterFont("fonts/smallFont", 0);
    Material* material = Material_RegisterHandle("fuzz_material", 7);
    const int ids[] = {CG_OBJECTIVE_HEADER,
                       CG_OBJECTIVE_LIST,
                       CG_PLAYER_COMPASS_POINTERS,
                       CG_PLAYER_COMPASS_TICKERTAPE,
                       CG_PLAYER_COMPASS_GOAL_DISTANCE,
                       CG_PLAYER_FULLMAP_POINTERS};
    for (int id : ids)
        FuzzHud_DrawLayer(id, 100.0f, 100.0f, 100.0f, 20.0f, font, material);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzHud_Start();
    R_ClearDrawLog();
    try
    {
        ComErrorSite site;
        size_t at = 0;
        int time = 1000;
        for (int record = 0; record < MAX_RECORDS && at < size; ++record)
        {
            const int slot = data[at++] % SLOT_COUNT;
            const int index = slot < MAX_CS_OBJECTIVES ? CS_OBJECTIVES + slot
                                                       : CS_BATTLEMAP_MARKERS + slot - MAX_CS_OBJECTIVES;
            const uint8_t* end = static_cast<const uint8_t*>(std::memchr(data + at, 0, size - at));
            const size_t length = (end ? static_cast<size_t>(end - data) : size) - at;
            CL_ConfigstringModifiedInternal(0, index, reinterpret_cast<const char*>(data + at),
                                            static_cast<int>(length));
            cgArray[0].time = time;
            if (slot < MAX_CS_OBJECTIVES)
                CG_ParseObjectiveChange(0, index);
            else
                CG_ParseAddMarker(0, index);
            at += length + 1;
            time += 250;
        }
        DrawObjectives(time);
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    R_ClearDrawLog();
    return 0;
}
