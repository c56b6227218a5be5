// Which players are near the centre of view, which team-mates' heads can be seen, and the names drawn
// over them.
#include "hud/cg_player_names.h"

#include "cgame/cg_animscripted.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_shellshock.h"
#include "cgame/cg_world.h"
#include "client/cl_draw.h"
#include "client/cl_parse.h"
#include "client/cl_scrplace.h"
#include "client/cl_ui.h"
#include "collision/collision.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_math.h"
#include "core/q_shared.h"
#include "effects/effects.h"
#include "game_script/scr_const.h"
#include "hud/cg_draw_tools.h"
#include "render/r_draw2d.h"
#include "ui/ui.h"

#include <cmath>
#include <cstring>

// Finds which players stand near the centre of view, works out how strongly each name shows, and
// draws it with its rank at the head. CG_ScanForPlayersInView writes inView and its two times into
// playerDetails, and CG_DrawCrosshairNames draws from them. CG_DrawFriendlyNames takes the players
// whose inView is clear and keeps their sight times in overheadFade. Both passes turn times into
// an alpha with CG_FadeCrosshairNameAlpha and hand it to CG_DrawOverheadNames, which refreshes the
// cached names before drawing. The scan has to run before the two passes for them to work from the
// current view.
PlayerDetails playerDetails[CG_MAX_LOCAL_CLIENTS][MAX_ANIM_CLIENTINFO];
OverheadFade overheadFade[MAX_ANIM_CLIENTINFO];

namespace
{
constexpr int kPrintClient = 14;
// The scan accepts this hit number beside the player's own, as a line that met no entity.
constexpr int kEntNumNone = 1023;
constexpr int kNameTraceContents = 0x0280F001;
constexpr int kEntityFlagNoName = 0x20;
// Limits both the measuring and the drawing of a name, so that the centring fits the letters
// drawn.
constexpr int kNameMaxChars = 32;
constexpr int kRankMaxChars = 3;
constexpr float kTagNameHeight = 10.0f;       // above the head tag
constexpr float kOriginNameHeight = 82.0f;    // above the feet when there is no head tag
constexpr float kOriginVisibleHeight = 10.0f; // the visibility test's point above the feet
constexpr float kMinVisibility = 0.2f;

float Dot(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

bool IsPlayerClient(int clientNum)
{
    return clientNum >= 0 && clientNum < MAX_ANIM_CLIENTINFO;
}

// The player's head tag in the world; false (and the pose origin) without one.
bool HeadPosition(int localClientNum, const centity_s* cent, float* pos)
{
    DObj_s* obj = Com_GetClientDObj(cent->nextState.number, localClientNum);
    if (obj && CG_DObjGetWorldTagPos(&cent->pose, obj, scr_const.j_head, pos))
        return true;
    pos[0] = cent->pose.origin[0];
    pos[1] = cent->pose.origin[1];
    pos[2] = cent->pose.origin[2];
    return false;
}

// The first entity the line from the view origin to the point meets, the local player left out.
int TraceToHead(const cg_s* cg, const float* head, trace_t* trace)
{
    // Zero mins and maxs shrink the capsule to a line.
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    CG_TraceCapsule(trace, cg->refdef.vieworg, zero, zero, head, cg->predictedPlayerState.clientNum,
                    kNameTraceContents, nullptr, 0);
    return Trace_GetEntityHitId(trace);
}

int LocalTeam(const cg_s* cg)
{
    // An out-of-range client number counts as TEAM_FREE, which neither drawing pass treats as
    // having team-mates.
    return IsPlayerClient(cg->clientNum) ? cg->bgs.clientinfo[cg->clientNum].team : TEAM_FREE;
}

bool TeamIndicator()
{
    const dvar_s* var = Dvar_FindVar("team_indicator");
    return var && var->current.enabled;
}

// The first len letters of the full display name; no more than it holds.
void CutFullName(const PlayerDetails* details, int len, char* text, int size)
{
    I_strncpyz(text, details->fullDisplayName, size);
    if (len < 0)
        len = 0;
    // With a size of 38, a len of 6 leaves six letters, and a len of 40 leaves the bounded copy
    // whole. A len past the name's own end only writes behind its terminator.
    if (len < size)
        text[len] = '\0';
}

int MarqueeLetters(int elapsed, const PlayerDetails* details)
{
    // One whole letter per cg_marqueeTimeScale milliseconds: at 100, an elapsed 250 gives 2. The
    // dvar must not be zero. The clamps below keep the count between 0 and the gamer tag's length.
    int n = elapsed / cg_marqueeTimeScale->current.integer;
    if (n < 0)
        n = 0;
    if (n > static_cast<int>(details->gamerTagDisplayLength))
        n = static_cast<int>(details->gamerTagDisplayLength);
    return n;
}

// Falls in a straight line from 1 at the near distance to the far scale at the far distance. With
// near 200, far 1000 and far scale 0.5, a distance of 600 gives 1 + 0.5 * -0.5 = 0.75. The two
// early returns also keep the divisor above zero, even when the far distance is not beyond the
// near one.
float DistanceScale(float dist)
{
    const float nearDist = cg_overheadNamesNearDist->current.value;
    const float farDist = cg_overheadNamesFarDist->current.value;
    const float farScale = cg_overheadNamesFarScale->current.value;
    if (dist <= nearDist)
        return 1.0f;
    if (dist >= farDist)
        return farScale;
    return 1.0f + (dist - nearDist) / (farDist - nearDist) * (farScale - 1.0f);
}
} // namespace

void CG_ClearOverheadFade()
{
    memset(overheadFade, 0, sizeof(overheadFade));
}

void CG_ClearPlayerDetails()
{
    memset(playerDetails, 0, sizeof(playerDetails));
}

// Refreshes the names and their lengths but leaves inView and its times alone, so it can run at
// each draw without disturbing a fade. A failed lookup returns at once, and the fields after it
// keep their earlier values. Each length is taken right after its string because the marquee modes
// cut by these lengths.
void CG_InitPlayerDetails(int localClientNum, int targetClientNum)
{
    if (!IsPlayerClient(targetClientNum))
        return;
    PlayerDetails* details = &playerDetails[localClientNum][targetClientNum];
    if (!CL_GetClientName(localClientNum, targetClientNum, details->gamerTag, sizeof(details->gamerTag),
                          false))
    {
        Com_PrintError(kPrintClient, "Unable to get name for client num: %i\n", targetClientNum);
        return;
    }
    details->gamerTagDisplayLength = static_cast<unsigned int>(strlen(details->gamerTag));
    if (!CL_GetClientName(localClientNum, targetClientNum, details->fullDisplayName,
                          sizeof(details->fullDisplayName), true))
    {
        Com_PrintError(kPrintClient, "Unable to get name for client num: %i\n", targetClientNum);
        return;
    }
    details->fullDisplayNameLength = static_cast<unsigned int>(strlen(details->fullDisplayName));
    if (!CL_GetClientClanName(localClientNum, targetClientNum, details->clanDisplayName,
                              sizeof(details->clanDisplayName)))
    {
        Com_PrintError(kPrintClient, "Unable to get name for client num: %i\n", targetClientNum);
        return;
    }
    details->clanDisplayLength = static_cast<unsigned int>(strlen(details->clanDisplayName));
}

float CG_FadeCrosshairNameAlpha(int time, int startTime, int lastTime, int fadeIn, int fadeOut)
{
    // With fadeIn 250 and fadeOut 500, a name seen from 1000 to 1300 has at time 1400 an alpha of
    // (500 - 100) / 500 = 0.8. While the player is still seen, lastTime equals time and the alpha
    // is 1.
    const int since = time - lastTime;
    // A fadeOut of zero or less hides the name even while the player is seen, and keeps the
    // division below from a zero divisor.
    if (since >= fadeOut || fadeOut <= 0)
        return 0.0f;
    // The fade-in is a wait and not a ramp: a glimpse shorter than fadeIn never shows a name.
    if (lastTime - startTime < fadeIn)
        return 0.0f;
    return static_cast<float>(fadeOut - since) / static_cast<float>(fadeOut);
}

void CG_GetViewAxisProjections(const refdef_s* refdef, const float* worldPoint, float* projections)
{
    const float d[3] = {worldPoint[0] - refdef->vieworg[0], worldPoint[1] - refdef->vieworg[1],
                        worldPoint[2] - refdef->vieworg[2]};
    for (int i = 0; i < 3; ++i)
        projections[i] = Dot(d, refdef->viewaxis[i]);
}

int CG_CalcNamePosition(int localClientNum, const float* origin, float* xOut, float* yOut)
{
    const cg_s* cg = &cgArray[localClientNum];
    float p[3];
    CG_GetViewAxisProjections(&cg->refdef, origin, p);
    // A point in the view plane itself has no place on the screen either.
    if (p[0] <= 0.0f)
        return 0;
    // The second axis points left and the third up, while pixels grow right and down, hence the
    // subtraction from 1. For a 1280 pixel wide viewport, tanHalfFovX 1 and p = (100, 50, 0), x is
    // 640 * (1 - 0.5) = 320, left of the centre.
    const ScreenPlacement* place = &scrPlaceView[localClientNum];
    *xOut = 0.5f * place->realViewportSize[0] * (1.0f - (p[1] / cg->refdef.tanHalfFovX) / p[0]);
    *yOut = 0.5f * place->realViewportSize[1] * (1.0f - (p[2] / cg->refdef.tanHalfFovY) / p[0]);
    return 1;
}

int CG_TraceEntIsEntity(int hitEntNum, const centity_s* cent)
{
    if (hitEntNum == cent->nextState.clientNum)
        return 1;
    // A hit on the entity the player is linked to counts as the player, so that entity does not
    // hide the name. Without linkInfo only the player's own number matches.
    return cent->linkInfo && cent->linkInfo->linkEnt == hitEntNum ? 1 : 0;
}

void CG_ScanForPlayersInView(int localClientNum)
{
    // Leaving here keeps every inView flag but stops inViewLastTime from advancing, so crosshair
    // names fade out during a flash. CG_DrawFriendlyNames still passes over players whose flag
    // stayed set.
    if (CG_Flashbanged(localClientNum))
        return;
    const cg_s* cg = &cgArray[localClientNum];
    const float* forward = cg->refdef.viewaxis[0];
    const float* viewOrg = cg->refdef.vieworg;
    const float far[3] = {viewOrg[0] + 8192.0f * forward[0], viewOrg[1] + 8192.0f * forward[1],
                          viewOrg[2] + 8192.0f * forward[2]};
    // The reference runs from the far point back to the eye, the opposite of forward, because dir
    // below also runs from the head back to the eye. Their dot product is then the cosine of the
    // angle off the view's centre.
    const float back[3] = {viewOrg[0] - far[0], viewOrg[1] - far[1], viewOrg[2] - far[2]};
    float reference[3];
    Vec3NormalizeTo(back, reference);
    for (int clientNum = 0; clientNum < MAX_ANIM_CLIENTINFO; ++clientNum)
    {
        const centity_s* cent = &cg_entitiesArray[localClientNum][clientNum];
        if (!cent->nextValid)
            continue;
        PlayerDetails* details = &playerDetails[localClientNum][clientNum];
        float head[3];
        // Without a head tag the pose origin is used as it stands; no height is added as in
        // CG_CanSeeFriendlyHead.
        HeadPosition(localClientNum, cent, head);
        trace_t trace{};
        const int hit = TraceToHead(cg, head, &trace);
        // Another entity in the way ends the view at once, the one the player is linked to
        // included.
        if (hit != kEntNumNone && hit != clientNum)
        {
            details->inView = false;
            continue;
        }
        const float fromHead[3] = {viewOrg[0] - head[0], viewOrg[1] - head[1], viewOrg[2] - head[2]};
        float dir[3];
        Vec3NormalizeTo(fromHead, dir);
        // A minimum dot of 0.99, for example, admits heads within about 8 degrees of the centre.
        if (Dot(reference, dir) >= cg_playersInViewMinDot->current.value)
        {
            if (!details->inView)
            {
                // The start time is set only on entering the view, since both the fade-in wait and
                // the typed-out marquee count from it. Setting it on every scan would keep the
                // name from ever appearing.
                details->inView = true;
                details->inViewStartTime = cg->time;
            }
            details->inViewLastTime = cg->time;
        }
        else
        {
            details->inView = false;
        }
    }
}

// Runs the cheap tests first: facing, then distance, then the trace, then the effects' visibility.
// With cg_drawThroughWalls on, all of them are skipped, the distance limit included.
int CG_CanSeeFriendlyHead(int localClientNum, const centity_s* cent)
{
    if (cg_drawThroughWalls->current.enabled)
        return 1;
    const cg_s* cg = &cgArray[localClientNum];
    float head[3];
    if (!HeadPosition(localClientNum, cent, head))
        head[2] += kOriginVisibleHeight;
    const float* viewOrg = cg->refdef.vieworg;
    const float toHead[3] = {head[0] - viewOrg[0], head[1] - viewOrg[1], head[2] - viewOrg[2]};
    if (Dot(toHead, cg->refdef.viewaxis[0]) < 0.0f)
        return 0;
    const float maxDist = cg_overheadNamesMaxDist->current.value;
    // Compares squares to spare the root: a limit of 1000 is tested as 1,000,000.
    if (Dot(toHead, toHead) > maxDist * maxDist)
        return 0;
    trace_t trace{};
    if (!CG_TraceEntIsEntity(TraceToHead(cg, head, &trace), cent))
        return 0;
    // The visibility is measured only as far as the trace got, the point where it met the player
    // or the linked entity.
    const float stop[3] = {viewOrg[0] + trace.fraction * toHead[0], viewOrg[1] + trace.fraction * toHead[1],
                           viewOrg[2] + trace.fraction * toHead[2]};
    return FX_GetClientVisibility(localClientNum, viewOrg, stop) >= kMinVisibility ? 1 : 0;
}

void CG_DrawCrosshairNames(int localClientNum)
{
    if (!cg_drawCrosshairNames->current.enabled)
        return;
    const cg_s* cg = &cgArray[localClientNum];
    // The crosshair client only has to be valid for the pass to run; the loop then goes by each
    // player's own inView.
    if (cg->renderingThirdPerson || !IsPlayerClient(cg->crosshairClientNum) || !IsPlayerClient(cg->clientNum))
        return;
    if (!cg->bgs.clientinfo[cg->clientNum].infoValid || !cg->bgs.clientinfo[cg->crosshairClientNum].infoValid)
        return;
    const int myTeam = LocalTeam(cg);
    const int mode = TeamIndicator() ? OVERHEAD_MARQUEE_IN : OVERHEAD_FULL;
    for (int clientNum = 0; clientNum < MAX_ANIM_CLIENTINFO; ++clientNum)
    {
        const centity_s* cent = &cg_entitiesArray[localClientNum][clientNum];
        const PlayerDetails* details = &playerDetails[localClientNum][clientNum];
        if (!cent->nextValid || cent->nextState.eType != ET_PLAYER ||
            (cent->nextState.lerp.eFlags & kEntityFlagNoName) || !details->inView)
            continue;
        const int team = cg->bgs.clientinfo[clientNum].team;
        // Anyone not on the local player's team gets alpha 0, which makes CG_DrawOverheadNames
        // return at once. TEAM_FREE is shut out first, so two players without a team do not count
        // as team-mates.
        const float alpha =
            team != TEAM_FREE && team == myTeam
                ? CG_FadeCrosshairNameAlpha(cg->time, details->inViewStartTime, details->inViewLastTime,
                                            cg_friendlyNameFadeIn->current.integer,
                                            cg_friendlyNameFadeOut->current.integer)
                : 0.0f;
        CG_DrawOverheadNames(localClientNum, cent, alpha, mode);
    }
}

void CG_DrawFriendlyNames(int localClientNum)
{
    if (!cg_drawFriendlyNames->current.enabled)
        return;
    const cg_s* cg = &cgArray[localClientNum];
    const snapshot_s* snap = cg->nextSnap;
    if (!snap)
        return;
    const int myTeam = LocalTeam(cg);
    const bool flashed = CG_Flashbanged(localClientNum);
    const int mode = TeamIndicator() ? OVERHEAD_MARQUEE_OUT : OVERHEAD_FULL;
    for (int i = 0; i < snap->numEntities; ++i)
    {
        const entityState_s* es = CL_GetSnapshotEntity(snap, i);
        // The tables hold the player clients only.
        if (!es || es->eType != ET_PLAYER || (es->lerp.eFlags & kEntityFlagNoName) ||
            !IsPlayerClient(es->number))
            continue;
        const int num = es->number;
        // Players in view belong to CG_DrawCrosshairNames; drawing them here too would put two
        // names over one head.
        if (playerDetails[localClientNum][num].inView)
            continue;
        if ((snap->ps.otherFlags & 0x6) && num == snap->ps.clientNum && !cg->renderingThirdPerson)
            continue;
        if (myTeam == TEAM_FREE)
            continue;
        const centity_s* cent = &cg_entitiesArray[localClientNum][num];
        OverheadFade* fade = &overheadFade[num];
        // A flash counts as losing sight of the head, so lastTime stops and the name fades out
        // instead of vanishing.
        if (!flashed && CG_CanSeeFriendlyHead(localClientNum, cent))
        {
            // Coming back into sight restarts the fade-in wait, even if the old name had not
            // finished fading.
            if (!fade->visible)
            {
                fade->visible = true;
                fade->startTime = cg->time;
            }
            fade->lastTime = cg->time;
        }
        else
        {
            fade->visible = false;
        }
        const float alpha = CG_FadeCrosshairNameAlpha(cg->time, fade->startTime, fade->lastTime,
                                                      cg_friendlyNameFadeIn->current.integer,
                                                      cg_friendlyNameFadeOut->current.integer);
        CG_DrawOverheadNames(localClientNum, cent, alpha, mode);
    }
}

// Draws the name centred over the head, then the rank icon and number to its left. The alpha comes
// from the caller, and the mode only chooses the text.
void CG_DrawOverheadNames(int localClientNum, const centity_s* cent, float alpha, int mode)
{
    // Callers pass 0 for players whose name should not show, so this comes before the font and
    // name lookups.
    if (alpha <= 0.001f)
        return;
    const cg_s* cg = &cgArray[localClientNum];
    Font_s* font = UI_GetFontHandle(nullptr, cg_overheadNamesFont->current.integer, 1.0f);
    const int num = cent->nextState.number;
    if (!IsPlayerClient(num))
        return;
    // Has to come before the switch, which reads the strings and lengths it fills in.
    CG_InitPlayerDetails(localClientNum, num);
    // The scan does not leave out the local player, so his own name is dropped here.
    if (num == cg->clientNum)
        return;
    const PlayerDetails* details = &playerDetails[localClientNum][num];
    // Starts empty, so OVERHEAD_EMPTY and an unknown mode draw no name but still go on to the
    // rank.
    char text[sizeof(details->fullDisplayName)] = {};
    switch (mode)
    {
    case OVERHEAD_GAMERTAG:
        I_strncpyz(text, details->gamerTag, sizeof(text));
        break;
    case OVERHEAD_CLAN:
        I_strncpyz(text, details->clanDisplayName, sizeof(text));
        break;
    case OVERHEAD_FULL:
        I_strncpyz(text, details->fullDisplayName, sizeof(text));
        break;
    case OVERHEAD_MARQUEE_IN:
        // With a clan length of 4, a tag of 6 and 2 letters typed so far, the first 6 letters of
        // the full name show.
        CutFullName(details,
                    static_cast<int>(details->clanDisplayLength) +
                        MarqueeLetters(cg->time - details->inViewStartTime, details),
                    text, sizeof(text));
        break;
    case OVERHEAD_MARQUEE_OUT:
        // Counts from when the player was last in view: a full length of 10 after 3 letters' time
        // leaves 7. A tag of 6 limits the loss, so at least 4 remain.
        CutFullName(details,
                    static_cast<int>(details->fullDisplayNameLength) -
                        MarqueeLetters(cg->time - details->inViewLastTime, details),
                    text, sizeof(text));
        break;
    case OVERHEAD_EMPTY:
        break;
    default:
        Com_PrintError(kPrintClient, "Bad Overhead Display Mode for client num: %i\n", num);
        break;
    }
    float color[4] = {1.0f, 1.0f, 1.0f, alpha};
    CG_RelativeTeamColor(num, "g_TeamColor", color, localClientNum);
    float pos[3];
    pos[2] = 0.0f;
    const bool tag = HeadPosition(localClientNum, cent, pos);
    // The tag is already at the head, while the pose origin needs the greater lift to reach above
    // it.
    pos[2] += tag ? kTagNameHeight : kOriginNameHeight;
    float x = 0.0f;
    float y = 0.0f;
    if (!CG_CalcNamePosition(localClientNum, pos, &x, &y))
        return;
    const float* viewOrg = cg->refdef.vieworg;
    const float d[3] = {pos[0] - viewOrg[0], pos[1] - viewOrg[1], pos[2] - viewOrg[2]};
    const float s = DistanceScale(sqrtf(Dot(d, d)));
    const float scale = R_NormalizedTextScale(font, cg_overheadNamesSize->current.value * s);
    // Moves left by half the drawn width: a text 200 wide at scale 0.5 covers 100 pixels, so x
    // drops by 50.
    x -= 0.5f * scale * static_cast<float>(R_TextWidth(text, kNameMaxChars, font));
    // Rounds to whole pixels, 320.6 to 321.
    x = floorf(x + 0.5f);
    y = floorf(y + 0.5f);
    float glow[4];
    Dvar_GetUnpackedColor(cg_overheadNamesGlow, glow);
    // Fades the glow along with the letters; otherwise it would stay behind at full strength.
    glow[3] *= alpha;
    CL_DrawTextPhysicalWithEffects(text, kNameMaxChars, font, x, y, scale, scale, color, 3, glow, nullptr,
                                   nullptr, 0, 0, 0, 0);
    if (mode == OVERHEAD_GAMERTAG)
        return;
    const clientInfo_t* info = &cg->bgs.clientinfo[num];
    Material* icon = nullptr;
    CL_GetRankIcon(info->rank, info->prestige, &icon);
    // Without an icon the rank number is left out as well.
    if (!icon)
        return;
    const float textHeight = scale * static_cast<float>(R_TextHeight(font));
    const float iconSize = cg_overheadIconSize->current.value * textHeight;
    const float rankScale = R_NormalizedTextScale(font, cg_overheadRankSize->current.value * s);
    const char* rankText = CL_GetRankData(info->rank, MP_RANKTABLE_DISPLAYLEVEL);
    // Makes room for icon, number and a gap of 2 * s before the name. With an icon of 16, a number
    // 10 wide and s at 1, x moves 28 left: the icon takes 16, the number 10, and 2 remain.
    x -= iconSize + 2.0f * s + rankScale * static_cast<float>(R_TextWidth(rankText, 0, font));
    const float white[4] = {1.0f, 1.0f, 1.0f, alpha};
    // Centres the icon on the name's height, with the text standing on y. At y 100, text 12 and
    // icon 16, the icon runs from 86 to 102 and the text from 88 to 100, both centred on 94.
    CL_DrawStretchPicPhysical(x, y - 0.5f * (iconSize + textHeight), iconSize, iconSize, 0.0f, 0.0f, 1.0f,
                              1.0f, white, icon);
    x += iconSize;
    const float rankHeight = rankScale * static_cast<float>(R_TextHeight(font));
    CL_DrawTextPhysical(rankText, kRankMaxChars, font, x, y + 0.25f * rankHeight, rankScale, rankScale, white,
                        3);
}
