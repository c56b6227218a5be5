// The UI's cached materials and fonts: what the menus, the HUD and the console draw with, registered
// afresh at every start of the UI.
#include "ui/ui_assets.h"

#include "client/cl_ui.h"
#include "render/render.h"

#include <iterator>

sharedUiInfo_t sharedUiInfo;

namespace
{
// One cached asset: a material or a font of the record, its name and the image track it loads on.
struct CachedAssetDef
{
    Material* CachedAssets_t::*material;
    Font_s* CachedAssets_t::*font;
    const char* name;
    int imageTrack;
};

// In registration order.
const CachedAssetDef CACHED_ASSETS[] = {
    {&CachedAssets_t::whiteMaterial, nullptr, "white", 3},
    {&CachedAssets_t::diffIconRecruit, nullptr, "playlist_sp_recr", 3},
    {&CachedAssets_t::diffIconRegular, nullptr, "playlist_sp_reg", 3},
    {&CachedAssets_t::diffIconHardened, nullptr, "playlist_sp_hard", 3},
    {&CachedAssets_t::diffIconVeteran, nullptr, "playlist_sp_vet", 3},
    {&CachedAssets_t::scrollBar, nullptr, "ui_scrollbar", 3},
    {&CachedAssets_t::scrollBarArrowDown, nullptr, "ui_scrollbar_arrow_dwn_a", 3},
    {&CachedAssets_t::scrollBarArrowUp, nullptr, "ui_scrollbar_arrow_up_a", 3},
    {&CachedAssets_t::scrollBarArrowLeft, nullptr, "ui_scrollbar_arrow_left", 3},
    {&CachedAssets_t::scrollBarArrowRight, nullptr, "ui_scrollbar_arrow_right", 3},
    {&CachedAssets_t::scrollBarThumb, nullptr, "ui_scrollbar_thumb", 3},
    {&CachedAssets_t::sliderBar, nullptr, "ui_slider2", 3},
    {&CachedAssets_t::sliderThumb, nullptr, "ui_sliderbutt_1", 3},
    {&CachedAssets_t::cursor, nullptr, "ui_cursor", 0},
    {nullptr, &CachedAssets_t::bigFont, "fonts/bigfont", 0},
    {nullptr, &CachedAssets_t::smallFont, "fonts/smallfont", 0},
    {nullptr, &CachedAssets_t::consoleFont, "fonts/consolefont", 0},
    {nullptr, &CachedAssets_t::boldFont, "fonts/boldfont", 0},
    {nullptr, &CachedAssets_t::textFont, "fonts/normalfont", 0},
    {nullptr, &CachedAssets_t::extraBigFont, "fonts/extrabigfont", 0},
    {nullptr, &CachedAssets_t::objectiveFont, "fonts/objectivefont", 0},
    {&CachedAssets_t::gradientBar, nullptr, "wii_gradient", 0},
    {&CachedAssets_t::wii_calib_cursor, nullptr, "wii_calib_cursor", 0},
};
// Every pointer of the record is cached once.
static_assert(std::size(CACHED_ASSETS) * sizeof(void*) == sizeof(CachedAssets_t));
} // namespace

void UI_AssetCache()
{
    CachedAssets_t& assets = sharedUiInfo.assets;
    for (const CachedAssetDef& def : CACHED_ASSETS)
    {
        if (def.material)
            assets.*def.material = Material_RegisterHandle(def.name, def.imageTrack);
        else
            assets.*def.font = CL_RegisterFont(def.name, def.imageTrack);
    }
}
