// Arbitrary text as the HUD layout file: the whole input is read as the layout's rows, and a layout that
// reads is painted once through the owner-draw entry with the client game not running.
#include "fuzz/fuzz_engine.h"

#include "core/com_print.h"
#include "render/r_draw2d.h"
#include "ui/ui_hud_layout.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started;
    static std::unique_ptr<HudLayout> layout;
    if (!started)
    {
        Fuzz_StartEngineOnce();
        com_printsDroppedForTest = true;
        layout = std::make_unique<HudLayout>();
        started = true;
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    try
    {
        ComErrorSite site;
        UI_ParseHudLayout("ui/hud.txt", text.c_str(), static_cast<int>(text.size()), layout.get());
        UI_PaintHudLayout(0, layout.get());
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    R_ClearDrawLog();
    return 0;
}
