// Controls of the home-button menu stand-in: the button the player will pick and after how many frames,
// and what the menu went through, for tests.
#pragma once

// The next menu run picks `button` after `frames` frames (default: button 0 after one frame).
void HBMHostSelect(int button, int frames);

struct HBMHostStats
{
    int creates;
    int deletes;
    int frames; // HBMCalc calls
    int draws;
    int blackOuts;  // HBMStartBlackOut calls
    bool wide;      // the last adjust flag
    bool soundLive; // between HBMCreateSound and HBMDeleteSound
    int region;     // of the last creation
    int remotes;    // channels with a remote's status in the last HBMCalc
};
const HBMHostStats& HBMHostGetStats();
void HBMHostResetForTest();
