// The game variable, string sets and the checksum triple.
#include "script/scr_gamevars.h"

#include "script/scr_array.h"
#include "script/scr_vm.h"

void Scr_AllocGameVariable(scriptInstance_t inst)
{
    scrVarPub_t& pub = gScrVarPub[inst];
    if (pub.gameId)
        return;
    pub.gameId = AllocValue(inst);
    SetEmptyArray(inst, pub.gameId);
}

bool Scr_MakeValuePrimitive(scriptInstance_t inst, unsigned int parentId)
{
    if (GetObjectType(inst, parentId) != VAR_ARRAY)
        return false;
    // Every removal may free objects and move entries, so the walk starts over after each.
    for (;;)
    {
        unsigned int id = FindFirstSibling(inst, parentId);
        for (; id; id = FindNextSibling(inst, id))
        {
            const int type = GetValueType(inst, id);
            if (type >= VAR_CODEPOS && type <= VAR_ANIMATION)
                break;
            if (type == VAR_OBJECT && !Scr_MakeValuePrimitive(inst, FindObject(inst, id)))
                break;
        }
        if (!id)
            return true;
        RemoveVariable(inst, parentId, GetVariableName(inst, id));
    }
}

void Scr_FreeGameVariable(scriptInstance_t inst, int bComplete)
{
    scrVarPub_t& pub = gScrVarPub[inst];
    if (!pub.gameId)
        return;
    if (bComplete)
    {
        FreeValue(inst, pub.gameId);
        pub.gameId = 0;
        return;
    }
    // The variable itself has no parent to remove it from: a value that cannot stay becomes an empty
    // array, which is what a fresh game variable holds.
    const int type = GetValueType(inst, pub.gameId);
    if (type == VAR_OBJECT)
    {
        if (!Scr_MakeValuePrimitive(inst, FindObject(inst, pub.gameId)))
            SetEmptyArray(inst, pub.gameId);
    }
    else if (type >= VAR_CODEPOS && type <= VAR_ANIMATION)
    {
        SetEmptyArray(inst, pub.gameId);
    }
}

// ---- string sets -----------------------------------------------------------------------------------

unsigned int Scr_InitStringSet(scriptInstance_t inst)
{
    return Scr_AllocArray(inst);
}

bool Scr_AddStringSet(scriptInstance_t inst, unsigned int setId, const char* text)
{
    const unsigned int name = SL_GetLowercaseString(text, 0, inst);
    if (FindVariable(inst, setId, name))
    {
        SL_RemoveRefToString(inst, name);
        return false;
    }
    const unsigned int id = GetVariable(inst, setId, name);
    SL_RemoveRefToString(inst, name);
    VariableValue value;
    value.type = VAR_INT;
    value.u.intValue = 0;
    SetVariableValue(inst, id, &value);
    return true;
}

void Scr_ShutdownStringSet(scriptInstance_t inst, unsigned int setId)
{
    RemoveRefToObject(inst, setId);
}

// ---- checksum --------------------------------------------------------------------------------------

void Scr_GetChecksum(int* checksum, scriptInstance_t inst)
{
    const scrVarPub_t& pub = gScrVarPub[inst];
    checksum[0] = static_cast<int>(pub.checksum);
    checksum[1] = gScrCompilePub[inst].programLen;
    checksum[2] = static_cast<int>(pub.endScriptBuffer - pub.programBuffer);
}
