// The client script methods that make an entity the carrier of one of the map's primary lights and read
// and change its colour, intensity, radius, cone and exponent. The map's own values of the light are the
// limits of what a script may set.
#include "cgame/cg_entities.h"
#include "cgame/cscr_builtins.h"
#include "cgame/cscr_entity_methods.h"
#include "core/com_config.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "core/q_shared.h"
#include "script/scr_error.h"

#include <algorithm>
#include <cmath>

namespace
{
// CScrCmd_MakeLight turns an entity into a light by copying a map light's values into its state,
// and the other methods then read or change that copy, leaving the map light as it was. They go
// through LightEntity, which refuses an entity whose type is not yet ET_PRIMARY_LIGHT, so making
// the light has to come first. Only the radius and the cone setters look up the map light again,
// through MapLight, to hold the script to its limits.
constexpr scriptInstance_t CL = SCRIPTINSTANCE_CLIENT;
constexpr float DEG2RAD = 0.0174533f;

uint8_t ColorByte(float c)
{
    const float value = floorf(255.0f * c + 0.5f);
    if (!(value > 0.0f))
        return 0;
    return value >= 255.0f ? 255 : static_cast<uint8_t>(value);
}

// The light entity of the reference; null after raising the light check's error (with its full stop
// for the colour reader).
centity_s* LightEntity(scr_entref_t entref, bool fullStop = false)
{
    centity_s* cent = CScr_CheckedEntityForRef(entref);
    if (!cent)
        return nullptr;
    if (cent->nextState.eType != ET_PRIMARY_LIGHT)
    {
        Scr_Error(CL,
                  fullStop ? "Function can only be called on a 'light' entity."
                           : "Function can only be called on a 'light' entity",
                  false);
        return nullptr;
    }
    return cent;
}

// The map light behind a light entity; a number from the network that names none is a script error.
const ComPrimaryLight* MapLight(const centity_s* cent)
{
    const int index = cent->nextState.index.primaryLight;
    // The sign is tested first because a negative index cast to unsigned would become a huge
    // number.
    if (index < 0 || static_cast<unsigned int>(index) >= comWorld.primaryLightCount ||
        !comWorld.primaryLights)
    {
        Scr_Error(CL, va("primary light %d is not a light of the map", index), false);
        return nullptr;
    }
    return &comWorld.primaryLights[index];
}

LerpEntityStatePrimaryLight& NextLight(centity_s* cent)
{
    return cent->nextState.lerp.u.primaryLight;
}
} // namespace

void CScrCmd_MakeLight(scr_entref_t entref)
{
    // LightEntity cannot be used here, since the entity need not be a light yet.
    centity_s* cent = CScr_CheckedEntityForRef(entref);
    if (!cent)
        return;
    const int index = Scr_GetInt(0, CL);
    if (index < 0 || static_cast<unsigned int>(index) >= comWorld.primaryLightCount ||
        !comWorld.primaryLights)
    {
        Scr_ParamError(0, va("primary light %d is not a light of the map", index), CL);
        return;
    }
    const ComPrimaryLight& light = comWorld.primaryLights[index];
    cent->nextState.index.primaryLight = static_cast<int16_t>(index);
    float color[3];
    // Splits the map colour into a colour that fits the bytes and a magnitude kept as the float
    // intensity.
    const float intensity = ColorNormalize(light.color, color);
    LerpEntityStatePrimaryLight values;
    for (int i = 0; i < 3; ++i)
        values.colorAndExp[i] = ColorByte(color[i]);
    values.colorAndExp[3] = light.exponent;
    values.intensity = intensity;
    values.radius = light.radius;
    values.cosHalfFovOuter = light.cosHalfFovOuter;
    values.cosHalfFovInner = light.cosHalfFovInner;
    // Both states receive the same values, so there is no difference between them to blend. The
    // setters below write only nextState.
    NextLight(cent) = values;
    cent->currentState.u.primaryLight = values;
    // The entity faces against the map light's dir, so the vector is negated before it becomes
    // angles.
    const float back[3] = {-light.dir[0], -light.dir[1], -light.dir[2]};
    float angles[3];
    vectoangles(back, angles);
    CG_SetAngle(cent, angles);
    CG_SetOrigin(cent, light.origin);
    cent->nextState.eType = ET_PRIMARY_LIGHT;
    // Linking comes last, when origin, angles and type are all in place.
    CG_LinkEntity(entref.client, entref.entnum);
}

void CScr_GetLightColor(scr_entref_t entref)
{
    centity_s* cent = LightEntity(entref, true);
    if (!cent)
        return;
    const uint8_t* bytes = NextLight(cent).colorAndExp;
    // A byte of 128 reads back as about 0.502, so a script may not get exactly the value it set.
    const float color[3] = {bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f};
    Scr_AddVector(color, CL);
}

void CScr_SetLightColor(scr_entref_t entref)
{
    centity_s* cent = LightEntity(entref);
    if (!cent)
        return;
    float color[3];
    Scr_GetVector(0, color, CL);
    // Components outside 0 to 1 are clamped without an error: (2, 1, 0) is stored as 255, 255, 0.
    // Greater brightness has to come from the intensity.
    for (int i = 0; i < 3; ++i)
        NextLight(cent).colorAndExp[i] = ColorByte(color[i]);
}

void CScr_GetLightIntensity(scr_entref_t entref)
{
    if (centity_s* cent = LightEntity(entref))
        Scr_AddFloat(NextLight(cent).intensity, CL);
}

void CScr_SetLightIntensity(scr_entref_t entref)
{
    centity_s* cent = LightEntity(entref);
    if (!cent)
        return;
    const float intensity = Scr_GetFloat(0, CL);
    if (intensity < -0.001f)
    {
        Scr_ParamError(0, "intensity must be >= 0", CL);
        return;
    }
    // Values from -0.001 up to 0 pass the check as rounding noise and are stored as 0. There is no
    // upper limit from the map.
    NextLight(cent).intensity = std::max(intensity, 0.0f);
}

void CScr_GetLightRadius(scr_entref_t entref)
{
    if (centity_s* cent = LightEntity(entref))
        Scr_AddFloat(NextLight(cent).radius, CL);
}

void CScr_SetLightRadius(scr_entref_t entref)
{
    centity_s* cent = LightEntity(entref);
    if (!cent)
        return;
    const ComPrimaryLight* light = MapLight(cent);
    if (!light)
        return;
    const float radius = Scr_GetFloat(0, CL);
    if (radius < -0.001f)
    {
        Scr_ParamError(0, "radius must be >= 0", CL);
        return;
    }
    if (radius > light->radius + 0.001f)
    {
        Scr_ParamError(
            0, va("radius must be less than the bsp radius (%g)", static_cast<double>(light->radius)), CL);
        return;
    }
    // The checks allow 0.001 of slack and this removes it: with a map radius of 300, 300.0005 is
    // stored as 300, while 301 has already raised the error.
    NextLight(cent).radius = std::min(std::max(radius, 0.0f), light->radius);
}

void CScr_GetLightFovInner(scr_entref_t entref)
{
    if (centity_s* cent = LightEntity(entref))
        Scr_AddFloat(2.0f * acosf(NextLight(cent).cosHalfFovInner), CL);
}

void CScr_GetLightFovOuter(scr_entref_t entref)
{
    if (centity_s* cent = LightEntity(entref))
        Scr_AddFloat(2.0f * acosf(NextLight(cent).cosHalfFovOuter), CL);
}

void CScr_SetLightFovRange(scr_entref_t entref)
{
    centity_s* cent = LightEntity(entref);
    if (!cent)
        return;
    const ComPrimaryLight* light = MapLight(cent);
    if (!light)
        return;
    const float outer = Scr_GetFloat(0, CL);
    // Written as a negated range so that NaN, which fails every comparison, is refused too.
    if (!(outer >= 0.999f && outer < 120.001f))
    {
        Scr_ParamError(0, "outer fov must be in the range of 1 to 120", CL);
        return;
    }
    const float cosOuter = cosf(outer * DEG2RAD * 0.5f);
    // A wider cone has a smaller cosine, so the test looks reversed. With a map cone of 90 degrees
    // the limit is cos 45 = 0.707: 60 degrees gives cos 30 = 0.866 and passes, 100 gives cos 50 =
    // 0.643 and is refused.
    if (cosOuter < light->cosHalfFovOuter - 0.001f)
    {
        Scr_ParamError(0, "outer fov cannot be larger than the fov when the map was compiled", CL);
        return;
    }
    const float newOuter = std::max(light->cosHalfFovOuter, std::min(cosOuter, 1.0f));
    float newInner;
    if (Scr_GetNumParam(CL) > 1)
    {
        const float inner = Scr_GetFloat(1, CL);
        if (!(inner >= -0.001f && inner < outer + 0.001f))
        {
            Scr_ParamError(1, "inner fov must be in the range of 0 to outer fov", CL);
            return;
        }
        const float cosInner = cosf(inner * DEG2RAD * 0.5f);
        // The inner cosine is kept at least 0.001 above the outer one so the two cones never
        // coincide: 60 for both gives 0.866 outside and 0.867 inside.
        newInner = std::max(newOuter + 0.001f, std::min(cosInner, 1.0f));
    }
    else
    {
        newInner = std::min(light->cosHalfFovInner, newOuter + 0.001f);
    }
    NextLight(cent).cosHalfFovOuter = newOuter;
    NextLight(cent).cosHalfFovInner = newInner;
}

void CScr_GetLightExponent(scr_entref_t entref)
{
    if (centity_s* cent = LightEntity(entref))
        Scr_AddInt(NextLight(cent).colorAndExp[3], CL);
}

void CScr_SetLightExponent(scr_entref_t entref)
{
    centity_s* cent = LightEntity(entref);
    if (!cent)
        return;
    const int exponent = Scr_GetInt(0, CL);
    if (exponent < 0 || exponent > 100)
    {
        Scr_ParamError(0, "exponent must be in the range from 0 to 100", CL);
        return;
    }
    // The exponent shares the array with the colour as its fourth byte; the range check above
    // keeps the cast from wrapping.
    NextLight(cent).colorAndExp[3] = static_cast<uint8_t>(exponent);
}
