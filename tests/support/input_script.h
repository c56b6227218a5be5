// Writes scripts for the controller stand-in: timed states of the remotes, with helpers for button
// edges, stick ramps, pointer paths, and shakes and pushes shaped as two opposite lobes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class InputScript
{
  public:
    // One line at `ms` on `chan`; the fields are the stand-in's ("hold 800", "pos 0.5 0").
    InputScript& At(int ms, int chan, const std::string& fields);
    InputScript& Hold(int ms, int chan, uint32_t buttons);
    InputScript& Connect(int ms, int chan, bool connected);
    InputScript& Type(int ms, int chan, int type);
    // The pointer visible at (x, y), or lost.
    InputScript& Pointer(int ms, int chan, float x, float y, bool valid = true);
    // A straight ramp of the nunchuk stick from (x0, y0) to (x1, y1), one line every stepMs.
    InputScript& StickRamp(int ms0, int ms1, int chan, float x0, float y0, float x1, float y1,
                           int stepMs = 5);
    // A straight pointer path, valid all the way.
    InputScript& PointerPath(int ms0, int ms1, int chan, float x0, float y0, float x1, float y1,
                             int stepMs = 5);
    // A shake (axis 0 x, 1 y) or push (axis 2 z) of the remote or the nunchuk: a lobe of firstSamples
    // samples at firstSign * peak beyond rest, then one of secondSamples of the opposite sign, then rest
    // again. Returns the time after the gesture.
    int Gesture(int ms, int chan, bool nunchuk, int axis, int firstSign, int firstSamples, int secondSamples,
                float peak);

    // The lines in time order (lines of one time keep the order they were written in).
    std::string Text() const;
    // Hands the script to the stand-in; its time 0 is now.
    void Load() const;
    bool WriteFile(const std::string& path) const;

  private:
    struct Line
    {
        int ms;
        std::string text;
    };
    std::vector<Line> lines_;
};
