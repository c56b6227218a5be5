// Full-screen effects the server, scripts and the console switch on: the fade to and from black with its
// loading spinner, the burning effect, double vision, the blur record and timed changes of the time scale.
#pragma once

struct cg_s;

struct ScreenFade
{
    float alpha;        // target alpha 0..1
    float alphaCurrent; // drawn alpha; above 1 while a fade-in holds the screen black
    int startTime;      // client ms
    int duration;       // ms
};

struct ScreenBurn
{
    int startTime; // client ms
    int endTime;   // client ms; 0 = not burning
    int localClientNum;
};

enum BlurPriority
{
    BLUR_PRIORITY_NONE = 0,
    BLUR_PRIORITY_SCRIPT = 1,
    BLUR_PRIORITY_CODE = 2,
};

enum BlurTime
{
    BLUR_TIME_RELATIVE = 0,
    BLUR_TIME_ABSOLUTE = 1,
};

struct ScreenBlur
{
    BlurPriority priority;
    BlurTime time;
    int timeStart;
    int timeEnd;
    float start;
    float end;
    float radius;
};

extern ScreenFade s_screenFade[1];
extern ScreenBurn s_screenBurn[1];
extern ScreenBlur s_screenBlur[1];

// Fade toward alpha a / 255 of black; r, g and b are not used.
void CG_Fade(int localClientNum, int r, int g, int b, int a, int startTime, int duration);
// Black now, then a fade-in that starts after delay ms and lasts fadeTime ms.
void CG_FadeIn(int localClientNum, int delay, int fadeTime);
// Advances the fade by the real time since the last frame and draws it over the whole video area.
void CG_DrawFlashFade(int localClientNum);

void CG_Burn(int localClientNum, int durationMS);
void CG_ClearBurn(int localClientNum);
// Ends a burn whose time has run out; once a frame.
void CG_ScreenBurn(int localClientNum);

void CG_DoubleVision(int localClientNum, int duration, float target);

void CG_ClearBlur(int localClientNum);
float CG_GetBlurRadius(int localClientNum);

// Ramps the time scale from startScale to endScale over time ms of real time.
void CG_AlterTimescale(int localClientNum, int time, float startScale, float endScale);
// Once a frame, first step of the 2-D pass.
void CG_UpdateTimeScale(cg_s* cgameGlob);
