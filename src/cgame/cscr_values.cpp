// The client scripts' builtins that test and reshape values, print and assert, read and write console
// variables and the persistent profile values, and answer a few questions about the client's state.
// Script text is printed as text, never used as a format.
#include "cgame/cscr_builtins.h"

#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_server_dvar.h"
#include "cgame/cg_servercmd_services.h"
#include "client/client.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "platform/gamer_profile.h"
#include "platform/sys_services.h"
#include "script/scr_array.h"
#include "script/scr_error.h"
#include "script/scr_vm.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Passed with each VM call below so that parameters are read from, and results pushed to, the
// client scripts' instance.
constexpr scriptInstance_t CL = SCRIPTINSTANCE_CLIENT;

// Arguments are written back to back with nothing between them and no line end; println adds the
// line end itself.
void PrintArgs()
{
    const unsigned int count = Scr_GetNumParam(CL);
    for (unsigned int i = 0; i < count; ++i)
        Com_Printf(cg_level.scriptPrintChannel, "%s", Scr_GetDebugString(i, CL));
}

const char* DvarText(unsigned int index)
{
    return Dvar_GetVariantString(Scr_GetString(index, CL));
}

const char* DebugDvarText(unsigned int index)
{
    // An unregistered name makes Dvar_FindVar return null, so the pointer is tested before
    // Dvar_DisplayableValue uses it.
    const dvar_s* dvar = Dvar_FindVar(Scr_GetString(index, CL));
    return dvar ? Dvar_DisplayableValue(dvar) : "";
}
} // namespace

// The leading decimal digits of the text (0 when there are none); numbers past the int range hold its
// ends.
int CScr_LeadingInt(const char* text)
{
    // strtol skips leading blanks, takes a sign and stops at the first other character: "12abc"
    // gives 12 and "-7.9" gives -7. Where long is wider than int, the two tests below do the
    // clamping, so "99999999999" gives 2147483647. Where both are 32 bits wide, strtol saturates
    // by itself and the tests never fire.
    const long value = strtol(text, nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

// ---- value tests and arrays ----------------------------------------------------------------------------

void CScr_IsDefined()
{
    // An object reference can outlive what it pointed to. Kinds from VAR_REMOVED_THREAD upwards,
    // and a removed entity, therefore count as undefined although the parameter still holds an
    // object.
    if (Scr_GetType(0, CL) == VAR_OBJECT)
    {
        const unsigned int kind = Scr_GetPointerType(0, CL);
        Scr_AddInt(kind < VAR_REMOVED_THREAD && kind != VAR_REMOVED_ENTITY, CL);
        return;
    }
    Scr_AddInt(Scr_GetType(0, CL) != VAR_UNDEFINED, CL);
}

void CScr_IsString()
{
    Scr_AddInt(Scr_GetType(0, CL) == VAR_STRING, CL);
}

void CScr_IsArray()
{
    // The pointer type is asked for only once the parameter is known to be an object; the && order
    // keeps it that way.
    Scr_AddInt(Scr_GetType(0, CL) == VAR_OBJECT && Scr_GetPointerType(0, CL) == VAR_ARRAY, CL);
}

void CScr_GetArrayKeys()
{
    // The same test as CScr_IsArray, negated. The return after the error keeps Scr_GetObject from
    // being reached with a parameter that is no array.
    if (Scr_GetType(0, CL) != VAR_OBJECT || Scr_GetPointerType(0, CL) != VAR_ARRAY)
    {
        char text[128];
        snprintf(text, sizeof(text), "Parameter (%s) must be an array", Scr_GetTypeName(0, CL));
        Scr_ParamError(0, text, CL);
        return;
    }
    Scr_AddArrayKeys(Scr_GetObject(0, CL), CL);
}

void CScr_SplitArgs()
{
    char buffer[1024];
    // Works on a copy because the loop writes terminators into the text, which belongs to the VM.
    // Text past 1023 characters is cut off.
    snprintf(buffer, sizeof(buffer), "%s", Scr_GetString(0, CL));
    Scr_MakeArray(CL);
    char* rest = buffer;
    // Each blank ends one piece, so two blanks in a row yield an empty string between them: "a  b"
    // becomes "a", "" and "b".
    for (char* blank = strchr(rest, ' '); blank; blank = strchr(rest, ' '))
    {
        *blank = '\0';
        Scr_AddString(rest, CL);
        Scr_AddArray(CL);
        rest = blank + 1;
    }
    // The piece after the last blank has no blank to end it and is added here. Text without blanks
    // thus gives an array of one element.
    Scr_AddString(rest, CL);
    Scr_AddArray(CL);
}

// Each character k carries six values as bits: bit b of its code less 33 stands for 6k + b.
void CScr_UncrunchArray()
{
    const char* text = Scr_GetString(0, CL);
    Scr_MakeArray(CL);
    for (int k = 0; text[k]; ++k)
    {
        // For example '&' has code 38, which leaves 5, bits 0 and 2; as the second character (k =
        // 1) it adds 6 and 8. A '!' leaves 0 and adds nothing, but still moves the following
        // characters on by six values.
        const auto mask = static_cast<signed char>(static_cast<unsigned char>(text[k]) - 33);
        for (int b = 0; b < 6; ++b)
        {
            if (mask & (1 << b))
            {
                // Values are appended in rising order, since both k and b count upwards.
                Scr_AddInt(6 * k + b, CL);
                Scr_AddArray(CL);
            }
        }
    }
}

void CScr_AddStruct()
{
    Scr_AddStruct(CL);
}

void CScr_StructInfo()
{
    // The parameter is fetched and dropped; no result is pushed.
    Scr_GetObject(0, CL);
}

// ---- printing and assertions ------------------------------------------------------------------------------

void print()
{
    PrintArgs();
}

// The method form of print: the entity it is called on is ignored.
void CScr_Print(scr_entref_t)
{
    print();
}

void println()
{
    PrintArgs();
    Com_Printf(cg_level.scriptPrintChannel, "\n");
}

void CScr_IPrintLnBold()
{
    // Only the first parameter is shown, on local client 0; print and println take them all.
    CG_BoldGameMessage(0, Scr_GetDebugString(0, CL), 0);
}

void CScr_Print3D() {}

void CScr_line() {}

void CScr_WiiDebugPrint()
{
    WiiDebugPrint("%s", Scr_GetDebugString(0, CL));
}

void assertCmd()
{
    if (!Scr_GetInt(0, CL))
        Scr_Error(CL, "assert fail", true);
}

void assertexCmd()
{
    // The message is fetched only after the condition has failed, so a passing assertion never
    // looks at its second parameter.
    if (Scr_GetInt(0, CL))
        return;
    char text[1024];
    snprintf(text, sizeof(text), "assert fail: %s", Scr_GetString(1, CL));
    Scr_Error(CL, text, true);
}

void assertmsgCmd()
{
    char text[1024];
    snprintf(text, sizeof(text), "assert fail: %s", Scr_GetString(0, CL));
    Scr_Error(CL, text, true);
}

// ---- console variables and profile values -----------------------------------------------------------------

void CScr_GetDvar()
{
    Scr_AddString(DvarText(0), CL);
}

void CScr_GetDvarInt()
{
    // Parses the variable's text whatever its type, so "1.9" reads as 1 here and as 1.9 through
    // CScr_GetDvarFloat.
    Scr_AddInt(CScr_LeadingInt(DvarText(0)), CL);
}

void CScr_GetDvarFloat()
{
    Scr_AddFloat(strtof(DvarText(0), nullptr), CL);
}

void CScr_GetDebugDvar()
{
    Scr_AddString(DebugDvarText(0), CL);
}

void CScr_GetDebugDvarInt()
{
    Scr_AddInt(CScr_LeadingInt(DebugDvarText(0)), CL);
}

void CScr_GetDebugDvarFloat()
{
    Scr_AddFloat(strtof(DebugDvarText(0), nullptr), CL);
}

void CScr_SetClientDvar()
{
    const char* name = Scr_GetString(0, CL);
    // Name and value must both be non-empty before anything is set, so a script cannot blank a
    // variable through this builtin.
    if (!*name)
    {
        Scr_ParamError(0, "SetClientDvar: unknown dvar name", CL);
        return;
    }
    const char* value = Scr_GetString(1, CL);
    if (!*value)
    {
        Scr_ParamError(1, "SetClientDvar: unknown dvar value", CL);
        return;
    }
    CG_SetClientDvarFromServer(name, value);
}

void CScr_SetPersistentProfileVar()
{
    if (Scr_GetNumParam(CL) != 2)
    {
        Scr_Error(CL, "SetPersistentProfileVar() called with wrong params.\n", false);
        return;
    }
    // The casts to unsigned let one comparison refuse both ends of a range: -1 becomes 4294967295
    // and fails the same test as an index that is too large. Valid indices run from 0 to
    // MISSION_GLOBAL_MAX_DVARS - 1.
    const auto index = static_cast<unsigned int>(Scr_GetInt(0, CL));
    const auto value = static_cast<unsigned int>(Scr_GetInt(1, CL));
    if (index >= MISSION_GLOBAL_MAX_DVARS)
    {
        Scr_Error(CL,
                  "SetPersistentProfileVar() called with wrong param range. Index must be 0 to "
                  "MISSION_GLOBAL_MAX_DVARS.\n",
                  false);
        return;
    }
    if (value > 255)
    {
        Scr_Error(CL, "SetPersistentProfileVar() called with wrong param range. Value must be 0 to 255.\n",
                  false);
        return;
    }
    // A slot may have no variable behind it; the write is then dropped without an error, and
    // CScr_GetPersistentProfileVar reads 0 from it.
    if (missionGlobals[index])
        Dvar_SetInt(missionGlobals[index], static_cast<int>(value));
}

void CScr_GetPersistentProfileVar()
{
    if (Scr_GetNumParam(CL) != 1)
    {
        Scr_Error(CL, "GetPersistentProfileVar() called with wrong params.\n", false);
        return;
    }
    const auto index = static_cast<unsigned int>(Scr_GetInt(0, CL));
    if (index >= MISSION_GLOBAL_MAX_DVARS)
    {
        Scr_Error(CL,
                  "GetPersistentProfileVar() called with wrong param range. Index must be 0 to "
                  "MISSION_GLOBAL_MAX_DVARS.\n",
                  false);
        return;
    }
    Scr_AddInt(missionGlobals[index] ? missionGlobals[index]->current.integer : 0, CL);
}

void CScr_UpdateGamerProfile()
{
    const int localClientNum = Scr_GetInt(0, CL);
    // The profile is addressed by controller, not by local client, so the number is translated
    // first.
    GamerProfile_UpdateProfileFromDvars(CL_ControllerIndexFromLocalClient(localClientNum),
                                        PROFILE_WRITE_IF_CHANGED);
}

void CScr_GiveAchievement() {}

void CScr_SyncSystemStates() {}

// ---- small queries
// -------------------------------------------------------------------------------------------

void CScr_ClientHasSnapShot()
{
    // The client number is read but has no effect on the answer, which comes from client 0.
    Scr_GetInt(0, CL);
    // cgArray is tested first because it can be null; the result is 1 once a next snapshot is set,
    // otherwise 0.
    Scr_AddInt(cgArray && cgArray[0].nextSnap, CL);
}

void CScr_GetRealTime()
{
    // Milliseconds of the system clock, unrelated to the server time that CL_SetCGameTime keeps.
    Scr_AddInt(Sys_Milliseconds(), CL);
}
