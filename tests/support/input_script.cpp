// Writes scripts for the controller stand-in.
#include "support/input_script.h"

#include "host/kpad/kpad_control.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace
{
std::string Fmt(const char* fmt, double a, double b, double c = 0)
{
    char buf[128];
    snprintf(buf, sizeof(buf), fmt, a, b, c);
    return buf;
}
} // namespace

InputScript& InputScript::At(int ms, int chan, const std::string& fields)
{
    // At(100, 0, "hold 800") stores "100 0 hold 800" and a line end; the time is kept beside it so
    // that sorting compares numbers, not text.
    lines_.push_back({ms, std::to_string(ms) + " " + std::to_string(chan) + " " + fields + "\n"});
    return *this;
}

std::string InputScript::Text() const
{
    std::vector<Line> sorted = lines_;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Line& a, const Line& b) { return a.ms < b.ms; });
    std::string text;
    for (const Line& line : sorted)
        text += line.text;
    return text;
}

InputScript& InputScript::Hold(int ms, int chan, uint32_t buttons)
{
    char buf[32];
    // The mask is written in hexadecimal without a prefix: 0x800 gives "hold 800".
    snprintf(buf, sizeof(buf), "hold %x", buttons);
    return At(ms, chan, buf);
}

InputScript& InputScript::Connect(int ms, int chan, bool connected)
{
    return At(ms, chan, connected ? "connect 1" : "connect 0");
}

InputScript& InputScript::Type(int ms, int chan, int type)
{
    return At(ms, chan, "type " + std::to_string(type));
}

InputScript& InputScript::Pointer(int ms, int chan, float x, float y, bool valid)
{
    // Nine significant digits are enough for a float to be read back exactly.
    return At(ms, chan, Fmt("pos %.9g %.9g", x, y) + (valid ? " valid 1" : " valid 0"));
}

InputScript& InputScript::StickRamp(int ms0, int ms1, int chan, float x0, float y0, float x1, float y1,
                                    int stepMs)
{
    // stepMs must be above 0 or the loop does not end. From 0 to 20 in steps of 5 it writes five
    // lines, at t = 0, 0.25, 0.5, 0.75 and 1.
    for (int ms = ms0; ms <= ms1; ms += stepMs)
    {
        // Equal times would divide 0 by 0; they give a single line at the end point instead.
        float t = ms1 == ms0 ? 1.0f : static_cast<float>(ms - ms0) / static_cast<float>(ms1 - ms0);
        At(ms, chan, Fmt("stick %.9g %.9g", x0 + t * (x1 - x0), y0 + t * (y1 - y0)));
    }
    return *this;
}

InputScript& InputScript::PointerPath(int ms0, int ms1, int chan, float x0, float y0, float x1, float y1,
                                      int stepMs)
{
    for (int ms = ms0; ms <= ms1; ms += stepMs)
    {
        float t = ms1 == ms0 ? 1.0f : static_cast<float>(ms - ms0) / static_cast<float>(ms1 - ms0);
        Pointer(ms, chan, x0 + t * (x1 - x0), y0 + t * (y1 - y0));
    }
    return *this;
}

int InputScript::Gesture(int ms, int chan, bool nunchuk, int axis, int firstSign, int firstSamples,
                         int secondSamples, float peak)
{
    const char* field = nunchuk ? "nacc" : "acc";
    // At rest the accelerometers read -1 g along y.
    auto line = [&](int at, float offset)
    {
        float v[3] = {0.0f, -1.0f, 0.0f};
        // The offset is added to rest, so on y a peak of 2 with firstSign 1 writes 1, then -3,
        // then -1.
        v[axis] += offset;
        char buf[96];
        snprintf(buf, sizeof(buf), "%s %.9g %.9g %.9g", field, v[0], v[1], v[2]);
        At(at, chan, buf);
    };
    int period = KPAD_SAMPLE_PERIOD_MS;
    // Three lines make the gesture: with 3 and 4 samples they lie at ms, ms + 3 periods and ms + 7
    // periods.
    line(ms, static_cast<float>(firstSign) * peak);
    line(ms + firstSamples * period, -static_cast<float>(firstSign) * peak);
    int end = ms + (firstSamples + secondSamples) * period;
    line(end, 0.0f);
    return end;
}

void InputScript::Load() const
{
    std::string error;
    std::string text = Text();
    if (!KPADHostLoadScriptText(text.data(), text.size(), &error))
        throw std::runtime_error("input script: " + error);
}

bool InputScript::WriteFile(const std::string& path) const
{
    FILE* f = fopen(path.c_str(), "w");
    if (!f)
        return false;
    std::string text = Text();
    bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose comes first in the test so that the file is closed after a short write too, and an
    // error while flushing counts as a failure.
    return fclose(f) == 0 && ok;
}
