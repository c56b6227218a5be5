// Names over other players' heads: the player near the centre of view (crosshair names) and team-mates
// whose heads are visible (friendly names), fading in and out, shrinking with distance, with a rank icon
// and number and the marquee forms that type out or erase the gamer tag.
#pragma once

#include "bgame/bg_animation.h" // MAX_ANIM_CLIENTINFO
#include "cgame/cg_local.h"     // CG_MAX_LOCAL_CLIENTS

struct centity_s;
struct refdef_s;

struct PlayerDetails
{
    char fullDisplayName[38];
    char clanDisplayName[7];
    char gamerTag[32];
    unsigned int fullDisplayNameLength;
    unsigned int clanDisplayLength;
    unsigned int gamerTagDisplayLength;
    bool inView;
    int inViewStartTime; // client ms
    int inViewLastTime;  // client ms
};

struct OverheadFade
{
    int lastTime;  // client ms the head was last seen
    int startTime; // client ms it became visible
    bool visible;
};

// One per local client and player client; one per player client.
extern PlayerDetails playerDetails[CG_MAX_LOCAL_CLIENTS][MAX_ANIM_CLIENTINFO];
extern OverheadFade overheadFade[MAX_ANIM_CLIENTINFO];

// The display modes of CG_DrawOverheadNames.
enum OverheadDisplayMode
{
    OVERHEAD_GAMERTAG = 0,    // the gamer tag, no rank
    OVERHEAD_CLAN = 1,        // the clan name
    OVERHEAD_FULL = 2,        // the full display name
    OVERHEAD_MARQUEE_IN = 3,  // the clan name and a growing part of the gamer tag
    OVERHEAD_MARQUEE_OUT = 4, // the full display name losing letters from its end
    OVERHEAD_EMPTY = 5,
};

void CG_ClearOverheadFade();
void CG_ClearPlayerDetails();
void CG_InitPlayerDetails(int localClientNum, int targetClientNum);
void CG_ScanForPlayersInView(int localClientNum);
void CG_DrawCrosshairNames(int localClientNum);
void CG_DrawFriendlyNames(int localClientNum);
void CG_DrawOverheadNames(int localClientNum, const centity_s* cent, float alpha, int mode);
// 0 until the name has been seen fadeIn ms, then 1 falling to 0 over fadeOut ms after it was last seen.
float CG_FadeCrosshairNameAlpha(int time, int startTime, int lastTime, int fadeIn, int fadeOut);
int CG_CanSeeFriendlyHead(int localClientNum, const centity_s* cent);
int CG_TraceEntIsEntity(int hitEntNum, const centity_s* cent);
// The point relative to the view origin along the view's forward, left and up axes.
void CG_GetViewAxisProjections(const refdef_s* refdef, const float* worldPoint, float* projections);
// Physical pixels of the view placement; 0 when the point is not in front of the view.
int CG_CalcNamePosition(int localClientNum, const float* origin, float* xOut, float* yOut);
