// Arbitrary text through the 2-D text writers (string texts with their cursors and effects, console text
// from a ring pool of any size and start) and back through the draw log's reader, frame by frame.
#include "fuzz/fuzz_engine.h"

#include "render/r_backend_data.h"
#include "render/r_draw2d.h"
#include "render/r_init.h"
#include "render/r_material_query.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
struct Reader
{
    const uint8_t* data;
    size_t size;

    uint8_t Byte() { return size ? (--size, *data++) : 0; }
    int Int()
    {
        int v = 0;
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | Byte();
        return v;
    }
    // A text of up to 64 K bytes, its length from the input.
    std::string Text()
    {
        size_t n = (size_t(Byte()) << 8) | Byte();
        if (n > size)
            n = size;
        std::string text(reinterpret_cast<const char*>(data), n);
        data += n;
        size -= n;
        return text;
    }
};

void StartOnce()
{
    static bool started;
    if (started)
        return;
    Fuzz_StartEngineOnce();
    const GfxConfiguration config = {1, 2048, 1023, 1022, 7, 44};
    R_ConfigureRenderer(&config);
    R_KeepDrawLogInMemory(true);
    started = true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartOnce();
    R_ClearDrawLog();
    Reader in{data, size};
    Material* fx = const_cast<Material*>(R_DefaultMaterial());
    const float color[4] = {1.0f, 0.5f, 0.25f, 1.0f};
    const float glow[4] = {0.5f, 0.5f, 1.0f, 0.75f};
    while (in.size)
    {
        const uint8_t op = in.Byte();
        const int style = in.Byte();
        const int maxChars = in.Int();
        const std::string text = in.Text();
        switch (op % 8)
        {
        case 0:
            R_AddCmdDrawText(text.c_str(), maxChars, nullptr, 1, 2, 1, 1, float(maxChars), color, style);
            break;
        case 1:
            R_AddCmdDrawTextWithCursor(text.c_str(), maxChars, nullptr, 0, 0, 1, 1, 0, color, style, in.Int(),
                                       char(in.Byte()));
            break;
        case 2:
            R_AddCmdDrawTextWithEffects(text.c_str(), maxChars, nullptr, 0, 0, 1, 1, 0, color, style, glow, fx,
                                        op & 8 ? fx : nullptr, in.Int(), in.Int(), in.Int(), in.Int());
            break;
        case 3:
            R_AddCmdDrawTextSubtitle(text.c_str(), maxChars, nullptr, 0, 0, 1, 1, 0, color, style,
                                     op & 8 ? glow : nullptr, op & 16);
            break;
        case 4:
        case 5:
        case 6: {
            // The pool is the text itself; its size, start and count come from the input.
            const int poolSize = static_cast<int>(text.size());
            const int first = in.Int();
            const int count = maxChars;
            if (op % 8 == 4)
                R_AddCmdDrawConsoleText(text.data(), poolSize, first, count, nullptr, 0, 0, 1, 1, color, style);
            else if (op % 8 == 5)
                R_AddCmdDrawConsoleTextSubtitle(text.data(), poolSize, first, count, nullptr, 0, 0, 1, 1, color,
                                                style, glow);
            else
                R_AddCmdDrawConsoleTextPulseFX(text.data(), poolSize, first, count, nullptr, 0, 0, 1, 1, color,
                                               style, glow, in.Int(), in.Int(), in.Int(), in.Int(), fx, fx);
            break;
        }
        default:
            // A frame's end: what was queued is read, and the next frame starts on the other buffer.
            R_BeginSharedCmdList();
            R_DrawLogQueuedEnd(s_cmdList->usedTotal);
            R_DrawLogIssue(frontEndDataOut);
            R_ClearCmdList();
            R_ToggleSmpFrame();
            break;
        }
    }
    (void)R_DrawLog().size();
    return 0;
}
