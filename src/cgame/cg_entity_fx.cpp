// Entities that exist to be heard or seen as effects: loop sounds on any entity, one-shot and looping
// effect entities, and the animated primary lights of the level.
#include "cgame/cg_entity_kinds.h"

#include "bgame/bg_public.h"
#include "cgame/cg_ents.h"
#include "client/cl_parse.h"
#include "client/client.h"
#include "core/com_config.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "effects/effects.h"
#include "game/g_configstring_index.h"
#include "render/r_refdef.h"

#include <cmath>

namespace
{
// Turns an entity's networked state into sounds, effects and light each time its handler is
// called. Loop sounds take their position from the pose and go to the fade-in calls, either by
// config string or by an alias picked once and kept. Effect entities keep a handle and a trigger
// time in the pose union, and those two values decide whether a call starts, repeats or leaves an
// effect. Primary lights are blended between the current and next states, then held within the
// limits the level stores for them.
constexpr int BRUSH_MODEL_SOLID = 0xFFFFFF;
constexpr int NO_MARK_ENTITY = 1023;

// Where an entity's loop sound comes from: the middle of a brush model, else the entity's origin.
void LoopSoundOrigin(const centity_s* cent, float* origin)
{
    origin[0] = cent->pose.origin[0];
    origin[1] = cent->pose.origin[1];
    origin[2] = cent->pose.origin[2];
    if (cent->nextState.solid != BRUSH_MODEL_SOLID)
        return;
    const GfxBrushModel* bmodel = R_GetBrushModel(cent->nextState.index.brushmodel);
    if (!bmodel)
        return;
    // Adds the midpoint of the model's bounds to the origin: with bounds from -10 to 30 on an
    // axis, the sound sits 10 units along it from the entity's origin.
    for (int i = 0; i < 3; ++i)
        origin[i] += (bmodel->bounds[0][i] + bmodel->bounds[1][i]) * 0.5f;
}

// A stored handle can outlast its effect, so being nonzero is not enough: the lookup must still
// find the effect.
bool EffectLive(int localClientNum, unsigned int handle)
{
    return handle && UniqueHandleToEffect(localClientNum, handle);
}
} // namespace

// ---- loop sounds -----------------------------------------------------------------------------------

void CG_EntityEffects(int localClientNum, centity_s* cent)
{
    // Alias 0 means the entity has no loop sound.
    if (cent->nextState.loopSound.soundAlias)
        CG_AddEntityLoopSound(localClientNum, cent);
}

void CG_AddEntityLoopSound(int localClientNum, const centity_s* cent)
{
    const LoopSound& loop = cent->nextState.loopSound;
    // Only the sound-alias config strings name a loop sound; another number names none.
    if (loop.soundAlias >= MAX_SOUND_ALIASES)
        return;
    float origin[3];
    LoopSoundOrigin(cent, origin);
    CG_FadeInSoundAliasByName(localClientNum, cent->nextState.number, origin, loop.fadeTime,
                              CL_GetConfigString(localClientNum, CS_SOUND_ALIASES + loop.soundAlias));
}

void CG_FakeEntityEffects(int localClientNum, centity_s* cent)
{
    // Client-only entities are numbered from CG_MAX_ENTITIES up, so that number maps to slot 0; a
    // networked entity gives a negative slot and is ignored.
    const int slot = cent->nextState.number - CG_MAX_ENTITIES;
    if (slot < 0 || slot >= CG_MAX_FAKE_ENTITIES)
        return;
    fake_centity_s& fake = cg_fakeEntitiesArray[localClientNum][slot];
    // The alias is picked once and the pointer kept, so later calls continue with the same pick. A
    // pick that yields null is tried again on the next call.
    if (fake.soundAlias[0] && !fake.soundAliasPtr)
        fake.soundAliasPtr = CL_PickSoundAlias(fake.soundAlias, cent->nextState.number);
    if (fake.soundAliasPtr)
        CG_AddFakeEntityLoopSound(localClientNum, cent, fake.soundAliasPtr);
}

void CG_AddFakeEntityLoopSound(int localClientNum, const centity_s* cent, snd_alias_t* alias)
{
    float origin[3];
    LoopSoundOrigin(cent, origin);
    CG_FadeInSoundAlias(localClientNum, cent->nextState.number, origin, cent->nextState.loopSound.fadeTime,
                        alias);
}

// Passes the name on at each call instead of keeping a picked alias, and returns the playback id
// so the caller can follow the sound.
int CG_AddFakeEntityLoopSoundByName(int localClientNum, const centity_s* cent, const char* alias)
{
    float origin[3];
    LoopSoundOrigin(cent, origin);
    return CG_FadeInSoundAliasByName(localClientNum, cent->nextState.number, origin,
                                     cent->nextState.loopSound.fadeTime, alias);
}

// ---- effect entities -------------------------------------------------------------------------------

unsigned int CG_StartFx(int localClientNum, centity_s* cent, int msecBegin)
{
    float axis[3][3];
    // The orientation comes from the trajectory's base angles, not from the pose, while the
    // position below does come from the pose.
    AnglesToAxis(cent->nextState.lerp.apos.trBase, axis);
    const int fxId = cent->nextState.un1.fxId;
    // An effect number at or past the table's end gives a null definition instead of a read beyond
    // the table.
    const FxEffectDef* def = fxId < CG_MAX_FXS ? cgsArray[localClientNum].fxs[fxId] : nullptr;
    return FX_SpawnOrientedEffect(localClientNum, def, msecBegin, cent->pose.origin, axis, NO_MARK_ENTITY);
}

void CG_Fx(int localClientNum, centity_s* cent)
{
    CEntFx& fx = cent->pose.fx;
    const int triggerTime = cent->nextState.time2;
    // The server's time2 acts as the trigger: an effect starts when it differs from the time last
    // played, so repeated calls with the same value do nothing.
    if (fx.triggerTime == triggerTime)
        return;
    if (fx.effect)
    {
        if (FxEffect* effect = UniqueHandleToEffect(localClientNum, fx.effect))
            FX_ThroughWithEffect(localClientNum, effect, true);
    }
    // Cleared before the start and set again only if the effect is live, so a failed start leaves
    // a mismatch with a nonzero trigger and is retried on the next call.
    fx.triggerTime = 0;
    fx.effect = CG_StartFx(localClientNum, cent, triggerTime);
    if (EffectLive(localClientNum, fx.effect))
        fx.triggerTime = triggerTime;
}

void CG_LoopFx(int localClientNum, centity_s* cent)
{
    const cg_s& cgameGlob = cgArray[0];
    const LerpEntityStateLoopFx& loop = cent->nextState.lerp.u.loopFx;
    CEntFx& fx = cent->pose.fx;
    // A cull distance of 0 turns the test off. Otherwise squared distances are compared, and a
    // player exactly at the distance is already too far.
    if (loop.cullDist != 0.0f)
    {
        float dist2 = 0.0f;
        for (int i = 0; i < 3; ++i)
        {
            const float d = cgameGlob.predictedPlayerState.origin[i] - cent->pose.origin[i];
            dist2 += d * d;
        }
        if (dist2 >= loop.cullDist * loop.cullDist)
            return;
    }
    if (loop.period <= 0)
    {
        // Without a positive period there is nothing to repeat: the effect plays once.
        if (!fx.triggerTime && !EffectLive(localClientNum, fx.effect))
        {
            fx.effect = CG_StartFx(localClientNum, cent, cgameGlob.time);
            if (EffectLive(localClientNum, fx.effect))
                fx.triggerTime = cgameGlob.time;
        }
        return;
    }
    if (!EffectLive(localClientNum, fx.effect))
    {
        fx.effect = CG_StartFx(localClientNum, cent, cgameGlob.time);
        if (EffectLive(localClientNum, fx.effect))
            fx.triggerTime = cgameGlob.time + loop.period;
    }
    // Catches up on each repeat that fell due since the last call, passing the due time rather
    // than the current one so the rhythm does not drift. With a period of 300 and a trigger time
    // of 1300, a call at 1950 retriggers for 1300, 1600 and 1900 and leaves 2200.
    while (cgameGlob.time >= fx.triggerTime)
    {
        FxEffect* effect = fx.effect ? UniqueHandleToEffect(localClientNum, fx.effect) : nullptr;
        if (!effect)
            break;
        FX_RetriggerEffect(localClientNum, effect, fx.triggerTime);
        fx.triggerTime += loop.period;
    }
}

// ---- primary lights --------------------------------------------------------------------------------

void CG_PrimaryLight(int localClientNum, centity_s* cent)
{
    cg_s& cgameGlob = cgArray[0];
    const int index = cent->nextState.index.primaryLight;
    // A light the level does not have is not animated.
    if (index < 0 || index >= MAX_SCENE_PRIMARY_LIGHTS || !comWorld.primaryLights ||
        static_cast<unsigned int>(index) >= comWorld.primaryLightCount)
        return;
    const ComPrimaryLight& ref = comWorld.primaryLights[index];
    GfxLight& light = cgameGlob.refdef.primaryLights[index];
    const float f = cgameGlob.frameInterpolation;
    const LerpEntityStatePrimaryLight& cur = cent->currentState.u.primaryLight;
    const LerpEntityStatePrimaryLight& next = cent->nextState.lerp.u.primaryLight;
    for (int i = 0; i < 3; ++i)
    {
        // Colour is scaled by its own state's intensity before blending. Byte 255 at intensity 2
        // gives 2.0, byte 51 at intensity 1 gives 0.2, and halfway between them the light gets
        // 1.1.
        const float c = static_cast<float>(cur.colorAndExp[i]) / 255.0f * cur.intensity;
        const float n = static_cast<float>(next.colorAndExp[i]) / 255.0f * next.intensity;
        light.color[i] = c + f * (n - c);
    }
    // The limit is the cosine of the largest allowed turn: at 1 the light cannot turn and its
    // direction is left alone, and at -1 every direction is allowed, so no clamp is needed.
    if (ref.rotationLimit < 1.0f)
    {
        float angles[3];
        float forward[3];
        BG_EvaluateTrajectory(&cent->nextState.lerp.apos, cgameGlob.time, angles);
        AngleVectors(angles, forward, nullptr, nullptr);
        // The light's direction is stored opposite to the way the entity faces.
        light.dir[0] = -forward[0];
        light.dir[1] = -forward[1];
        light.dir[2] = -forward[2];
        if (ref.rotationLimit > -1.0f)
            CG_ClampPrimaryLightDir(&light, &ref);
    }
    if (ref.translationLimit > 0.0f)
    {
        BG_EvaluateTrajectory(&cent->nextState.lerp.pos, cgameGlob.time, light.origin);
        CG_ClampPrimaryLightOrigin(&light, &ref);
    }
    light.radius = cur.radius + f * (next.radius - cur.radius);
    light.cosHalfFovOuter = cur.cosHalfFovOuter + f * (next.cosHalfFovOuter - cur.cosHalfFovOuter);
    light.cosHalfFovInner = cur.cosHalfFovInner + f * (next.cosHalfFovInner - cur.cosHalfFovInner);
    // The blended step is cut toward zero: from 10 to 15 at 0.5, the step 2.5 becomes 2 and the
    // exponent is 12.
    light.exponent = cur.colorAndExp[3] +
                     static_cast<int>(f * static_cast<float>(next.colorAndExp[3] - cur.colorAndExp[3]));
}

// Expects unit vectors, so the dot product is the cosine between them. A direction outside the
// cone moves to its edge on the same side: with reference (0,0,1), limit 0.8 and direction
// (1,0,0), d is 0 and s is 0.6, giving (0.6,0,0.8), still of unit length.
void CG_ClampPrimaryLightDir(GfxLight* light, const ComPrimaryLight* ref)
{
    const float d = light->dir[0] * ref->dir[0] + light->dir[1] * ref->dir[1] + light->dir[2] * ref->dir[2];
    if (d >= ref->rotationLimit)
        return;
    float p[3];
    for (int i = 0; i < 3; ++i)
        p[i] = light->dir[i] - d * ref->dir[i];
    const float side2 = 1.0f - d * d;
    float s;
    if (side2 > 0.0f)
    {
        s = sqrtf((1.0f - ref->rotationLimit * ref->rotationLimit) / side2);
    }
    else
    {
        // Straight against the stored direction there is no side to keep (and the scale has no value):
        // any side will do.
        PerpendicularVector(ref->dir, p);
        s = sqrtf(1.0f - ref->rotationLimit * ref->rotationLimit);
    }
    for (int i = 0; i < 3; ++i)
        light->dir[i] = ref->rotationLimit * ref->dir[i] + s * p[i];
}

void CG_ClampPrimaryLightOrigin(GfxLight* light, const ComPrimaryLight* ref)
{
    float v[3];
    float len2 = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        v[i] = light->origin[i] - ref->origin[i];
        len2 += v[i] * v[i];
    }
    // The caller requires a positive limit, so past this test the length is above zero and the
    // division is valid. With limit 10 and offset (30,40,0), the length 50 gives scale 0.2 and
    // offset (6,8,0).
    if (len2 < ref->translationLimit * ref->translationLimit)
        return;
    const float scale = ref->translationLimit / sqrtf(len2);
    for (int i = 0; i < 3; ++i)
        light->origin[i] = ref->origin[i] + v[i] * scale;
}
