// Shadow cookies: a weighted choice of at most 16 animated objects near the camera casts along the sun.
// The weight horizon eases in and out so that the number of casters settles near the wanted count instead
// of jumping, and objects near the horizon fade in over its last part.
#include "render/r_shadow_cookie.h"

#include "anim/dobj.h"
#include "cgame/cg_pose.h"
#include "core/call_trace.h"
#include "core/dvar.h"
#include "render/r_backend_data.h"
#include "render/r_box_query.h"
#include "render/r_drawsurf.h"
#include "render/r_dvars.h"
#include "render/r_entity_surfs.h"
#include "render/r_model_pose.h"
#include "render/r_model_skin.h"
#include "render/r_scene.h"
#include "render/r_surfaces.h"
#include "render/r_world.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Chooses which animated objects cast a sun shadow this frame, gathers their draw surfaces and
// marks the world surfaces that receive the shadow. R_GenerateShadowCookies fills a fixed table of
// candidates, sorts it by weight and walks it up to weightCap. The walk appends surfaces to the
// scene's shadow stage list and grows a box in ShadowCookieInfo, and that box then selects the
// receivers. R_EmitShadowCookieSurfs turns the stage list into a range of the frame's output, so
// it has to run after the choice. Only weightCap and lastTime carry over from one frame to the
// next.
ShadowCookieGlob shadowCookieGlob = {10.0f, -1};

namespace
{
constexpr int SHADOW_CANDIDATES = 16;
constexpr int SHADOW_RECEIVERS = 128;
// Marks an empty slot and is also the limit at which a computed weight is rejected.
constexpr float NO_CANDIDATE_WEIGHT = 100000000.0f;
constexpr float SHADOW_MAX_DIST = 2000.0f;
constexpr float SHADOW_MAX_HEIGHT_ABOVE = 100.0f;

constexpr unsigned int RENDERFX_DEPTH_HACK = 0x2;
// The hint is a field of several bits, to be masked and compared as a whole: 0x600 contains the
// bits of both 0x200 and 0x400, so testing single bits would confuse high priority with never and
// low.
constexpr unsigned int SHADOW_HINT_MASK = 0xE00;
constexpr unsigned int SHADOW_HINT_NEVER = 0x200;
constexpr unsigned int SHADOW_HINT_LOW_PRIORITY = 0x400;
constexpr unsigned int SHADOW_HINT_HIGH_PRIORITY = 0x600;
constexpr unsigned int SHADOW_HINT_ALWAYS = 0x800;

struct ShadowCandidate
{
    int sceneEntIndex; // -1 for an empty slot
    float weight;      // lower is better
};

// ln 2 in two parts: the first has its low bits clear, so that n times it is exact for any exponent n.
constexpr double LN2_HI = 6.93147180369123816490e-01;
constexpr double LN2_LO = 1.90821492927058770002e-10;

// The natural logarithm of a positive finite x, from plain double arithmetic: x = m 2^e with m in
// [sqrt(1/2), sqrt(2)), and ln m = 2 atanh s, s = (m - 1) / (m + 1), |s| < 0.172, by its series.
double LogPositive(double x)
{
    // For x = 8, frexp gives m = 0.5 and e = 4. The step below makes that m = 1 and e = 3, so s is
    // 0 and the result is 3 ln 2.
    int e;
    double m = std::frexp(x, &e);
    if (m < 0.70710678118654752440)
    {
        m *= 2.0;
        --e;
    }
    const double s = (m - 1.0) / (m + 1.0);
    const double s2 = s * s;
    double series = 1.0 / 25.0;
    for (int k = 11; k >= 0; --k)
        series = series * s2 + 1.0 / double(2 * k + 1);
    // The small terms are summed first and the large one added last, which keeps their low bits.
    return double(e) * LN2_HI + (double(e) * LN2_LO + 2.0 * s * series);
}

// e^z for |z| well inside the double range: z = n ln 2 + r with |r| <= ln 2 / 2, e^r by its series.
double ExpOf(double z)
{
    // Rounds z / ln 2 to the nearest integer. For 100^1.2, z is about 5.526 and n is 8, r is about
    // -0.019, and e^r = 0.981 times 256 gives about 251.2.
    const double n = std::floor(z * 1.44269504088896340736 + 0.5);
    const double r = (z - n * LN2_HI) - n * LN2_LO;
    double series = 1.0;
    for (int k = 18; k >= 1; --k)
        series = 1.0 + series * r / double(k);
    return std::ldexp(series, int(n));
}

// x^y for x >= 0 in double precision. The C library's double pow gives other last bits on other
// processors, and the choice of casters must be the same on every machine.
double PowNonNegative(double x, double y)
{
    // Zero has no logarithm, so it is answered here; that is right for a positive y such as the
    // 1.2 used below.
    return x > 0.0 ? ExpOf(y * LogPositive(x)) : 0.0;
}

// Index 0 stands for no extra entity record. Such an object has no flags, hence no hint, and
// competes on its plain weight.
unsigned int RenderFxFlags(const GfxSceneEntity& ent)
{
    return ent.gfxEntIndex ? frontEndDataOut->gfxEnts[ent.gfxEntIndex].renderFxFlags : 0u;
}

// Each path through R_GenerateShadowCookies comes here, so marks from the previous frame do not
// linger when cookies are off or nothing casts.
void ClearReceiverBits()
{
    const GfxWorldDpvsStatic& dpvs = rgp.world->dpvs;
    if (dpvs.shadowedSurfBits)
        std::memset(dpvs.shadowedSurfBits, 0, dpvs.shadowedSurfByteCount);
}

// Equal weights keep scene order, so the choice does not depend on the sort.
bool R_ShadowCandidatePred(const ShadowCandidate& a, const ShadowCandidate& b)
{
    if (a.weight != b.weight)
        return a.weight < b.weight;
    // The unsigned compare turns the -1 of an empty slot into the largest index, so empty slots
    // sort behind real candidates of equal weight. R_AddCasters relies on this when it stops at
    // the first empty one.
    return unsigned(a.sceneEntIndex) < unsigned(b.sceneEntIndex);
}

// Keeps the lowest weights seen in an unsorted table. The variable worst always names the slot
// with the highest weight, which is the one the next better object replaces.
void R_PopulateCandidates(const GfxViewParms* viewParmsDraw, ShadowCandidate* candidates)
{
    for (int i = 0; i < SHADOW_CANDIDATES; ++i)
        candidates[i] = {-1, NO_CANDIDATE_WEIGHT};
    int worst = 0;
    for (int index = 0; index < scene->sceneDObjCount; ++index)
    {
        const GfxSceneEntity& ent = scene->sceneDObj[index];
        const unsigned int fx = RenderFxFlags(ent);
        const unsigned int hint = fx & SHADOW_HINT_MASK;
        if ((fx & RENDERFX_DEPTH_HACK) || hint == SHADOW_HINT_NEVER)
            continue;
        if (ent.cull.state == CULL_STATE_DONE)
            continue;
        float d[3];
        for (int k = 0; k < 3; ++k)
            d[k] = viewParmsDraw->origin[k] - ent.placement.base.origin[k];
        // The vector d runs from the object to the camera, so a negative d[2] means the object is
        // above the camera.
        if (d[2] < -SHADOW_MAX_HEIGHT_ABOVE || std::fabs(d[0]) > SHADOW_MAX_DIST ||
            std::fabs(d[1]) > SHADOW_MAX_DIST)
            continue;
        const float horizontalSq = d[0] * d[0] + d[1] * d[1];
        // Drops objects seen steeply overhead: one 50 units above the camera must be at least 200
        // away horizontally. For objects below the camera the right side is negative and the test
        // never drops them.
        if (std::sqrt(horizontalSq) < 4.0f * -d[2])
            continue;
        const float dist = std::sqrt(horizontalSq + d[2] * d[2]);
        if (dist > SHADOW_MAX_DIST)
            continue;
        const float size = 2.0f * DObjGetRadius(ent.obj);
        // The size is the divisor of the weight below, so zero must not get through.
        if (size == 0.0f)
            continue;
        // The float exponent 1.2, worked in double precision.
        float weight = float(PowNonNegative(double(dist), double(1.2f)) / double(size));
        if (weight >= NO_CANDIDATE_WEIGHT)
            continue;
        // At distance 100 and radius 32 the weight is about 251.2 / 64 = 3.9; high priority makes
        // it 0.98 and low priority 15.7. The always hint gives 0, which stays under any horizon,
        // but it does not bypass the position and distance tests above.
        if (hint == SHADOW_HINT_ALWAYS)
            weight = 0.0f;
        else if (hint == SHADOW_HINT_HIGH_PRIORITY)
            weight *= 0.25f;
        else if (hint == SHADOW_HINT_LOW_PRIORITY)
            weight *= 4.0f;
        if (weight > candidates[worst].weight)
            continue;
        candidates[worst] = {index, weight};
        // The replaced slot may no longer be the worst, so the table is searched again.
        worst = 0;
        for (int i = 1; i < SHADOW_CANDIDATES; ++i)
        {
            if (candidates[i].weight > candidates[worst].weight)
                worst = i;
        }
    }
}

void R_AddShadowCookie(int, const GfxViewParms*, int sceneEntIndex, float fade, ShadowCookieInfo* info)
{
    GfxSceneEntity* sceneEnt = &scene->sceneDObj[sceneEntIndex];
    GfxSceneEntity* localSceneEnt = nullptr;
    const DObj_s* obj = nullptr;
    if (!R_UpdateSceneEntBounds(sceneEnt, &localSceneEnt, &obj, 1))
    {
        if (localSceneEnt)
            CG_UsedDObjCalcPose(const_cast<cpose_t*>(localSceneEnt->info.pose));
        return;
    }
    // The box grows before the caster limit and the surface count are checked, so an object that
    // ends up adding no surfaces still widens it.
    for (int k = 0; k < 3; ++k)
    {
        info->mins[k] = std::min(info->mins[k], localSceneEnt->cull.mins[k]);
        info->maxs[k] = std::max(info->maxs[k], localSceneEnt->cull.maxs[k]);
    }
    if (info->casterCount > sc_debugCasterCount->current.integer)
        return;
    R_SkinSceneEnt(sceneEnt);
    GfxDrawSurf* const list = scene->drawSurfs[DRAWSURF_STAGE_SHADOW];
    GfxDrawSurf* const begin = list + scene->drawSurfCount[DRAWSURF_STAGE_SHADOW];
    GfxDrawSurf* const end = R_AddDObjSurfaces(sceneEnt, TECHNIQUE_SHADOWCOOKIE_CASTER, begin,
                                               list + scene->maxDrawSurfCount[DRAWSURF_STAGE_SHADOW]);
    if (end == begin)
        return;
    scene->drawSurfCount[DRAWSURF_STAGE_SHADOW] += int(end - begin);
    ++info->casterCount;
    // A fade of 0.4 becomes 102 and full strength 255. A fade too small for one step is raised to
    // 1, so no caster carries a zero.
    uint32_t fadeByte = uint32_t(int(255.0f * fade)) & 0xFF;
    if (!fadeByte)
        fadeByte = 1;
    for (GfxDrawSurf* surf = begin; surf != end; ++surf)
        *surf = R_DrawSurfSet(*surf, DRAWSURF_FADE, fadeByte);
}

void R_AddCasters(int localClientNum, const GfxViewParms* viewParmsDraw, const ShadowCandidate* candidates,
                  ShadowCookieInfo* info)
{
    float& weightCap = shadowCookieGlob.weightCap;
    const float fadeRange = sc_fadeRange->current.value;
    // With a fade range of 0.25 and a horizon of 10, fading starts at 7.5 and the scale is 0.4, so
    // a weight of 9 gets 0.4.
    const float fadePoint = (1.0f - fadeRange) * weightCap;
    const float fadeScale = 1.0f / (fadeRange * weightCap);
    // The box starts inside out, with the world's maxima as minima, so the first caster's bounds
    // replace both ends.
    std::memcpy(info->mins, g_worldMaxs, sizeof(info->mins));
    std::memcpy(info->maxs, g_worldMins, sizeof(info->maxs));
    info->casterCount = 0;
    const int wantCount = sc_wantCount->current.integer;
    const int margin = sc_wantCountMargin->current.integer;
    int move = 0;
    for (int i = 0;; ++i)
    {
        if (i == SHADOW_CANDIDATES)
        {
            // All the slots lie within the horizon, so it shrinks whatever the wanted count is.
            move = -1;
            break;
        }
        const ShadowCandidate& c = candidates[i];
        // Running out of candidates leaves move at 0: a wider horizon would find nobody else.
        if (c.sceneEntIndex < 0)
            break;
        if (c.weight > weightCap)
        {
            // Here i is the number of candidates within the horizon. Wanting 8 with a margin of 1,
            // 10 shrinks it, 6 widens it and 7 to 9 leave it alone, which stops it from hunting
            // back and forth.
            if (i > wantCount + margin)
                move = -1;
            else if (i < wantCount - margin)
                move = 1;
            break;
        }
        const float fade = c.weight > fadePoint && c.weight != 0.0f ? fadeScale * (weightCap - c.weight) : 1.0f;
        if (fade > 0.0f)
            R_AddShadowCookie(localClientNum, viewParmsDraw, c.sceneEntIndex, fade, info);
    }
    info->mins[0] -= 20.0f;
    info->mins[1] -= 20.0f;
    info->maxs[0] += 20.0f;
    info->maxs[1] += 20.0f;
    info->mins[2] -= 60.0f;
    R_SortDrawSurfs(scene->drawSurfs[DRAWSURF_STAGE_SHADOW], scene->drawSurfCount[DRAWSURF_STAGE_SHADOW]);

    const int time = scene->def.time;
    // Milliseconds become seconds, so the rates are weight units per second. The first frame has
    // no earlier time and moves nothing, and a clock that runs backwards counts as no time.
    float step = 0.0f;
    if (shadowCookieGlob.lastTime != -1)
        step = std::max(0.0f, 0.001f * float(time - shadowCookieGlob.lastTime));
    shadowCookieGlob.lastTime = time;
    if (move > 0)
        weightCap += sc_shadowOutRate->current.value * step;
    else if (move < 0)
        weightCap -= sc_shadowInRate->current.value * step;
    // Keeps the horizon above zero, as the next frame divides by it.
    weightCap = std::max(weightCap, 0.0001f);
}

void R_GenerateBspShadowReceivers(const ShadowCookieInfo* info)
{
    ClearReceiverBits();
    const GfxSurface* found[SHADOW_RECEIVERS];
    const GfxSurface** lists[1] = {found};
    const BoxSurfaceFilter filter = R_AllowBspShadowSurf;
    int count = 0;
    R_BoxSurfaces(info->mins, info->maxs, &filter, nullptr, lists, SHADOW_RECEIVERS, &count, 1);
    const GfxWorldDpvsStatic& dpvs = rgp.world->dpvs;
    for (int i = 0; i < count; ++i)
    {
        // The query returns pointers, and their distance from the surface array is the index.
        // Surface 21 sets bit 5 of byte 2.
        const unsigned int surf = unsigned(found[i] - dpvs.surfaces);
        dpvs.shadowedSurfBits[surf >> 3] |= uint8_t(1u << (surf & 7));
    }
}
} // namespace

// Serves as the filter of the box query in R_GenerateBspShadowReceivers. It reads the frame's
// surface visibility, which must therefore be ready before the cookies are generated.
int R_AllowBspShadowSurf(int surfIndex, void*)
{
    const GfxWorldDpvsStatic& dpvs = rgp.world->dpvs;
    if (!dpvs.surfaceVisData[0][surfIndex] || (dpvs.surfaces[surfIndex].flags & 0x4))
        return 0;
    int fade = 0;
    return R_WorldLod_GetFadeForDrawSurf(surfIndex, fade, 0) ? 1 : 0;
}

void R_ResetShadowCookies()
{
    COM_TRACE_CALL();
    shadowCookieGlob.weightCap = 10.0f;
    // Makes the next frame leave the horizon at its starting value instead of moving it by the
    // time since the old world.
    shadowCookieGlob.lastTime = -1;
}

void R_GenerateShadowCookies(int localClientNum, const GfxViewParms*, const GfxViewParms* viewParmsDraw,
                             ShadowCookieInfo* info)
{
    COM_TRACE_CALL();
    if (!sc_enable->current.enabled)
    {
        // The bounds in info are left untouched here, so they mean nothing while the caster count
        // is zero.
        info->casterCount = 0;
        info->casterInfo.drawSurfCount = 0;
        ClearReceiverBits();
        return;
    }
    ShadowCandidate candidates[SHADOW_CANDIDATES];
    R_PopulateCandidates(viewParmsDraw, candidates);
    std::sort(candidates, candidates + SHADOW_CANDIDATES, R_ShadowCandidatePred);
    R_AddCasters(localClientNum, viewParmsDraw, candidates, info);
    if (!info->casterCount)
    {
        info->casterInfo.drawSurfCount = 0;
        ClearReceiverBits();
        return;
    }
    R_GenerateBspShadowReceivers(info);
}

void R_EmitShadowCookieSurfs(GfxViewInfo* viewInfo)
{
    COM_TRACE_CALL();
    if (!sc_enable->current.enabled)
        return;
    GfxDrawSurfListInfo& caster = viewInfo->shadowCookieInfo.casterInfo;
    R_InitDrawSurfListInfo(&caster);
    caster.baseTechType = TECHNIQUE_SHADOWCOOKIE_CASTER;
    caster.viewInfo = viewInfo;
    std::memcpy(caster.viewOrigin, frontEndDataOut->sunLight.dir, sizeof(float) * 3);
    // A fourth component of 0 marks the sun vector as a direction, not a point.
    caster.viewOrigin[3] = 0.0f;
    // The emit appends to the frame's shared array, so the count before it is where this list
    // begins: growing from 500 to 530 gives 30 surfaces starting at 500.
    const int first = frontEndDataOut->drawSurfCount;
    R_EmitDrawSurfList(scene->drawSurfs[DRAWSURF_STAGE_SHADOW], unsigned(scene->drawSurfCount[DRAWSURF_STAGE_SHADOW]),
                       &caster);
    caster.drawSurfs = &frontEndDataOut->drawSurfs[first];
    caster.drawSurfCount = unsigned(frontEndDataOut->drawSurfCount - first);
}
