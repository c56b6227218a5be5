// Level-script builtins for bad places and corpses: they parse and check their parameters; the bad places
// themselves are the AI's.
#include "game_script/gscr_badplace.h"

#include "ai/ai_badplace.h"
#include "ai/ai_corpse.h"
#include "core/q_angles.h"
#include "game/g_scr_entity.h"
#include "game_script/gscr_general.h"
#include "script/scr_error.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"

#include <cmath>
#include <cstdint>

namespace
{
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
constexpr int ALL_TEAMS = 14;

void Error(const char* text)
{
    Scr_Error(SV, text, false);
}

// Seconds to whole milliseconds, rounded up; a duration past the int range lasts as long as an int can.
int DurationMsec(float seconds)
{
    // Rounding up keeps a tiny positive duration from becoming 0: 0.0001 seconds is 0.1 ms and
    // gives 1.
    const float msec = ceilf(seconds * 1000.0f);
    // Written as a negated comparison so that NaN enters this branch too, where it becomes 0; a
    // number at or below -2^31 becomes INT32_MIN.
    if (!(msec > -2147483648.0f))
        return msec != msec ? 0 : INT32_MIN;
    // INT32_MAX has no exact float, so the bound is 2^31 with a strict less-than, and the cast
    // only sees values that fit an int.
    return msec < 2147483648.0f ? static_cast<int>(msec) : INT32_MAX;
}

// Teams are optional trailing parameters and first is the index where they start:
// badplace_cylinder passes 5, so a call with exactly 5 parameters gets ALL_TEAMS.
int TeamFlags(unsigned int first, const char* caller)
{
    return Scr_GetNumParam(SV) > first ? Scr_GetTeamFlags(first, caller) : ALL_TEAMS;
}
} // namespace

void GScr_BadPlaceDelete()
{
    if (Scr_GetNumParam(SV) != 1)
    {
        Error("Incorrect number of parameters\n");
        return;
    }
    const unsigned int name = Scr_GetConstString(0, SV);
    if (!SL_ConvertToString(name, SV)[0])
    {
        Error("badplace_delete called with name \"\"");
        return;
    }
    Path_RemoveBadPlace(name);
}

void GScr_BadPlaceCylinder()
{
    if (Scr_GetNumParam(SV) < 5)
    {
        Error("Incorrect badplace_cylinder() call.\n");
        return;
    }
    const unsigned int name = Scr_GetConstString(0, SV);
    const int duration = DurationMsec(Scr_GetFloat(1, SV));
    badplace_arc_t arc{};
    Scr_GetVector(2, arc.origin, SV);
    arc.radius = Scr_GetFloat(3, SV);
    // Scripts pass the full height and the arc stores half: 128 becomes 64.
    arc.halfheight = Scr_GetFloat(4, SV) * 0.5f;
    arc.angle0 = 0.0f;
    arc.angle1 = 360.0f;
    Path_MakeArcBadPlace(name, duration, TeamFlags(5, "badplace_cylinder"), &arc);
}

void GScr_BadPlaceArc()
{
    if (Scr_GetNumParam(SV) < 8)
    {
        Error("Incorrect usage for badplace_arc()\n");
        return;
    }
    const unsigned int name = Scr_GetConstString(0, SV);
    const int duration = DurationMsec(Scr_GetFloat(1, SV));
    badplace_arc_t arc{};
    Scr_GetVector(2, arc.origin, SV);
    arc.radius = Scr_GetFloat(3, SV);
    const float height = Scr_GetFloat(4, SV);
    float direction[3];
    Scr_GetVector(5, direction, SV);
    const float yaw = vectoyaw(direction);
    arc.angle0 = yaw - Scr_GetFloat(6, SV);
    // A negative left angle puts angle0 past yaw: yaw 90 and left -10 give 100. This has to be
    // tested before the angles are wrapped, after which their order no longer tells.
    if (arc.angle0 > yaw)
    {
        Error("left angle < 0 in badplace_arc\n");
        return;
    }
    arc.angle1 = yaw + Scr_GetFloat(7, SV);
    if (arc.angle1 < yaw)
    {
        Error("right angle < 0 in badplace_arc\n");
        return;
    }
    // Decided on the unwrapped angles: yaw 90 with 200 on both sides spans -110 to 290, or 400
    // degrees, and is stored as a full circle. Wrapped first, a span of 360 would collapse to two
    // equal angles.
    if (arc.angle1 - arc.angle0 >= 360.0f)
    {
        arc.angle0 = 0.0f;
        arc.angle1 = 360.0f;
    }
    else
    {
        arc.angle0 = AngleNormalize360(arc.angle0);
        arc.angle1 = AngleNormalize360(arc.angle1);
    }
    arc.halfheight = height * 0.5f;
    Path_MakeArcBadPlace(name, duration, TeamFlags(8, "badplace_arc"), &arc);
}

void GScr_BadPlaceBrush()
{
    if (Scr_GetNumParam(SV) < 3)
    {
        Error("Incorrect usage for badplace_brush()\n");
        return;
    }
    const unsigned int name = Scr_GetConstString(0, SV);
    const int duration = DurationMsec(Scr_GetFloat(1, SV));
    gentity_s* brush = Scr_GetEntity(2);
    Path_MakeBrushBadPlace(name, duration, TeamFlags(3, "badplace_brush"), brush);
}

void GScr_ClearAllCorpses()
{
    G_RemoveAllActorCorpses();
}
