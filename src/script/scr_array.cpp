// Arrays, entity objects, the class map and field access on objects.
#include "script/scr_array.h"

#include "script/scr_error.h"
#include "script/scr_fields.h"
#include "script/scr_vm.h"

// A class number is the position in this table, so the order of the rows matters. Both ids start
// at 0, meaning no arrays yet, and Scr_SetClassMap fills them in.
scr_classStruct_t gServerClassMap[CLASS_NUM_COUNT] = {
    {0, 0, 'e', "entity"}, {0, 0, 'h', "hudelem"}, {0, 0, 'p', "pathnode"}, {0, 0, 'v', "vehiclenode"}};
scr_classStruct_t gClientClassMap[CLASS_NUM_COUNT] = {
    {0, 0, 'e', "entity"}, {0, 0, 'h', "hudelem"}, {0, 0, 'p', "pathnode"}, {0, 0, 'v', "vehiclenode"}};
// Indexed by instance, so the server's map must come first. Each instance has its own map because
// the array ids in it belong to that instance's variables.
scr_classStruct_t* const gScrClassMap[SCRIPT_INSTANCE_MAX] = {gServerClassMap, gClientClassMap};

// ---- arrays ----------------------------------------------------------------------------------------

void Scr_EvalArray(scriptInstance_t inst, VariableValue* value, VariableValue* index)
{
    // The result replaces the index in place, and the reference that value held on its container
    // is released on success. The type and range errors return early and leave both operands as
    // they were.
    switch (value->type)
    {
    case VAR_STRING:
    {
        if (index->type != VAR_INT)
        {
            Scr_ErrorF(inst, "%s is not a string index", var_typename[index->type]);
            return;
        }
        const char* text = SL_ConvertToString(value->u.stringValue, inst);
        const int key = index->u.intValue;
        // Valid keys run from 0 to length - 1: for "abc", 2 gives "c", while 3 and -1 are errors.
        if (key < 0 || key >= SL_GetStringLen(inst, value->u.stringValue))
        {
            Scr_ErrorF(inst, "string index %d out of range", key);
            return;
        }
        const char c[2] = {text[key], 0};
        index->type = VAR_STRING;
        // The size of 2 counts the terminator. The container is released after the character has
        // been copied out, since text points at the container's own characters.
        index->u.stringValue = SL_GetStringOfSize(inst, c, 0, 2, 15);
        SL_RemoveRefToString(inst, value->u.stringValue);
        return;
    }
    case VAR_VECTOR:
    {
        if (index->type != VAR_INT)
        {
            Scr_ErrorF(inst, "%s is not a vector index", var_typename[index->type]);
            return;
        }
        const unsigned int key = static_cast<unsigned int>(index->u.intValue);
        // The cast to unsigned lets one comparison reject both ends: -1 becomes 4294967295, which
        // is above 2 just as 3 is.
        if (key > 2)
        {
            Scr_ErrorF(inst, "vector index %d out of range", index->u.intValue);
            return;
        }
        index->type = VAR_FLOAT;
        // The component must be read before the vector's reference goes, as that release may free
        // it.
        index->u.floatValue = value->u.vectorValue[key];
        RemoveRefToVector(inst, value->u.vectorValue);
        return;
    }
    case VAR_OBJECT:
    {
        const unsigned int id = value->u.pointerValue;
        if (GetObjectType(inst, id) != VAR_ARRAY)
        {
            // error_index is set when the container is the wrong operand; the errors about a bad
            // index leave it alone.
            gScrVarPub[inst].error_index = 1;
            Scr_ErrorF(inst, "%s is not an array", var_typename[GetObjectType(inst, id)]);
            return;
        }
        const unsigned int element = Scr_FindArrayIndex(inst, id, index);
        // A missing element reads as undefined and raises no error. The value is fetched before
        // the array is released, because the array may be freed with that reference.
        if (element)
            *index = Scr_EvalVariable(inst, element);
        else
            index->type = VAR_UNDEFINED;
        RemoveRefToObject(inst, id);
        return;
    }
    default:
        gScrVarPub[inst].error_index = 1;
        Scr_ErrorF(inst, "%s is not an array, string, or vector", var_typename[value->type]);
        return;
    }
}

// Looks an element up without creating it and returns 0 when it is missing. A string key's
// reference is used up here whether or not the element exists, so the caller must not release it
// again.
unsigned int Scr_FindArrayIndex(scriptInstance_t inst, unsigned int parentId, VariableValue* index)
{
    if (index->type == VAR_INT)
    {
        if (IsValidArrayIndex(inst, index->u.intValue))
            return FindArrayVariable(inst, parentId, index->u.intValue);
        Scr_ErrorF(inst, "array index %d out of range", index->u.intValue);
    }
    else if (index->type == VAR_STRING)
    {
        const unsigned int id = FindVariable(inst, parentId, index->u.stringValue);
        SL_RemoveRefToString(inst, index->u.stringValue);
        return id;
    }
    else
        Scr_ErrorF(inst, "%s is not an array index", var_typename[index->type]);
    // Reached on a bad index. Scr_EvalArray drops one reference to the array after the lookup
    // whatever the result, and this extra one balances that, so the array's count ends unchanged.
    AddRefToObject(inst, parentId);
    return 0;
}

// The array held by variable id, made private first when it is shared; 0 with the error raised when id
// holds something that is no array.
static unsigned int Scr_UnsharedArrayOf(scriptInstance_t inst, unsigned int id, bool make)
{
    const int type = GetValueType(inst, id);
    if (type == VAR_UNDEFINED)
    {
        // Writing an element to an undefined variable turns it into an array, while removing an
        // element from one is an error; make tells the two callers apart.
        if (!make)
        {
            gScrVarPub[inst].error_index = 1;
            Scr_ErrorF(inst, "%s is not an array", var_typename[VAR_UNDEFINED]);
            return 0;
        }
        return GetArray(inst, id);
    }
    if (type == VAR_OBJECT)
    {
        const unsigned int arrayId = FindObject(inst, id);
        const unsigned int objectType = GetObjectType(inst, arrayId);
        if (objectType != VAR_ARRAY)
        {
            gScrVarPub[inst].error_index = 1;
            Scr_ErrorF(inst, "%s is not an array", var_typename[objectType]);
            return 0;
        }
        // The count holds the references beyond the first, so 0 means this variable is the sole
        // holder and the array can be changed in place.
        if (!GetRefCount(inst, arrayId))
            return arrayId;
        // With two variables on one array the count is 1. Dropping this variable's share brings it
        // to 0 and leaves the array alive for the other holder, so it can still be copied from
        // below.
        RemoveRefToObject(inst, arrayId);
        const unsigned int copyId = Scr_AllocArray(inst);
        // The id is written straight into the variable because its reference to the old array has
        // already been given up; a normal assignment would deal with the old value a second time.
        GetVariableValueAddress(inst, id)->pointerValue = copyId;
        CopyArray(inst, arrayId, copyId);
        return copyId;
    }
    gScrVarPub[inst].error_index = 1;
    if (type == VAR_STRING)
        Scr_Error(inst, "string characters cannot be individually changed", false);
    else if (type == VAR_VECTOR)
        Scr_Error(inst, "vector components cannot be individually changed", false);
    else
        Scr_ErrorF(inst, "%s is not an array", var_typename[type]);
    return 0;
}

// Finds the entry of an engine field in the field array of the entity's class, or 0 if the class
// has no array or the name is no engine field. The class number sits in the bits of w above
// VAR_NAME_BITS.
static unsigned int Scr_FieldClassFieldId(scriptInstance_t inst, unsigned int entId, unsigned int name)
{
    const unsigned int classnum = ScrVar_Object(inst, entId).w >> VAR_NAME_BITS;
    const unsigned int fieldArray = gScrClassMap[inst][classnum].id;
    if (!fieldArray)
        return 0;
    // The field array holds each field under two keys; this lookup uses the canonical name as an
    // integer key.
    return FindArrayVariable(inst, fieldArray, static_cast<int>(name));
}

// The engine field's value of the pending entity field, or undefined when it is no engine field.
static VariableValue Scr_PendingEngineField(scriptInstance_t inst, bool* isEngineField)
{
    scrVarPub_t& pub = gScrVarPub[inst];
    // The pending field is the entId and entFieldName pair that Scr_GetVariableFieldIndex leaves
    // behind when it returns 0 for an entity.
    const unsigned int fieldId = Scr_FieldClassFieldId(inst, pub.entId, pub.entFieldName);
    VariableValue value;
    value.type = VAR_UNDEFINED;
    *isEngineField = fieldId != 0;
    if (!fieldId)
        return value;
    const VariableValueInternal& ent = ScrVar_Object(inst, pub.entId);
    const unsigned int classnum = ent.w >> VAR_NAME_BITS;
    // The entity word packs the number in its low 14 bits and the client above them: 0x4005 is
    // entity 5 of client 1. The caller owns the returned value and must release it.
    return GetEntityFieldValue(inst, classnum, ent.u.o.u & 0x3FFF, ent.u.o.u >> 14,
                               GetVariableValueAddress(inst, fieldId)->intValue);
}

// Returns an array whose elements may be changed, creating one where nothing is held yet. An id of
// 0 stands for the pending entity field, so no other field lookup may come between that one and
// this call.
unsigned int Scr_EvalArrayRef(scriptInstance_t inst, unsigned int id)
{
    if (id)
        return Scr_UnsharedArrayOf(inst, id, true);
    scrVarPub_t& pub = gScrVarPub[inst];
    bool isEngineField;
    VariableValue value = Scr_PendingEngineField(inst, &isEngineField);
    // An engine field that reads undefined is handled like a name the engine does not know: both
    // get a script variable on the entity below.
    if (isEngineField && value.type != VAR_UNDEFINED)
    {
        // A count of 0 means the value just fetched holds the last reference, so releasing it ends
        // the object. This case returns without looking at the object again.
        if (value.type == VAR_OBJECT && !GetRefCount(inst, value.u.pointerValue))
        {
            RemoveRefToObject(inst, value.u.pointerValue);
            pub.error_index = 1;
            Scr_Error(inst, "read-only array cannot be changed", false);
            return 0;
        }
        // A game-served array that is still shared is refused rather than changed in a copy that the
        // game would never see.
        RemoveRefToValue(inst, value.type, value.u);
        // The object's type can still be read after the release above: a count of 0 has already
        // returned, so another holder keeps the object alive.
        pub.error_index = 1;
        if (value.type == VAR_STRING)
            Scr_Error(inst, "string characters cannot be individually changed", false);
        else if (value.type == VAR_VECTOR)
            Scr_Error(inst, "vector components cannot be individually changed", false);
        else if (value.type == VAR_OBJECT && GetObjectType(inst, value.u.pointerValue) == VAR_ARRAY)
            Scr_Error(inst, "read-only array cannot be changed", false);
        else
            Scr_ErrorF(inst, "%s is not an array",
                       var_typename[value.type == VAR_OBJECT ? GetObjectType(inst, value.u.pointerValue)
                                                             : static_cast<unsigned int>(value.type)]);
        return 0;
    }
    // A new variable can be added without a search, since the pending pair is set only after the
    // name was not found on the entity.
    const unsigned int fieldId = GetNewVariable(inst, pub.entId, pub.entFieldName);
    return GetArray(inst, fieldId);
}

// Removes one element; value holds its key, not a new value. The array is unshared first, so other
// holders of the same array keep the element.
void ClearArray(scriptInstance_t inst, unsigned int id, VariableValue* value)
{
    unsigned int arrayId;
    if (id)
        arrayId = Scr_UnsharedArrayOf(inst, id, false);
    else
    {
        scrVarPub_t& pub = gScrVarPub[inst];
        // The entity may hold the field as a script variable, which is changed like any other.
        // Without one, the rest of the branch just picks the fitting error.
        const unsigned int field = FindVariable(inst, pub.entId, pub.entFieldName);
        if (field)
            arrayId = Scr_UnsharedArrayOf(inst, field, false);
        else
        {
            bool isEngineField;
            VariableValue engine = Scr_PendingEngineField(inst, &isEngineField);
            // The engine value was fetched to learn its type, so its reference is given back
            // before the error is raised.
            RemoveRefToValue(inst, engine.type, engine.u);
            pub.error_index = 1;
            if (engine.type == VAR_OBJECT)
                Scr_Error(inst, "read-only array cannot be changed", false);
            else
                Scr_ErrorF(inst, "%s is not an array", var_typename[engine.type]);
            return;
        }
    }
    if (!arrayId)
        return;
    if (value->type == VAR_INT)
    {
        if (!IsValidArrayIndex(inst, value->u.intValue))
        {
            Scr_ErrorF(inst, "array index %d out of range", value->u.intValue);
            return;
        }
        SafeRemoveArrayVariable(inst, arrayId, value->u.intValue);
    }
    else if (value->type == VAR_STRING)
    {
        // An element stored under a string holds its own reference to it, so the id still finds
        // that element after the key's reference is gone.
        SL_RemoveRefToString(inst, value->u.stringValue);
        SafeRemoveVariable(inst, arrayId, value->u.stringValue);
    }
    else
        Scr_ErrorF(inst, "%s is not an array index", var_typename[value->type]);
}

void SetEmptyArray(scriptInstance_t inst, unsigned int id)
{
    VariableValue value;
    value.type = VAR_OBJECT;
    value.u.pointerValue = Scr_AllocArray(inst);
    // The variable takes over the new array's reference, so nothing is released here.
    SetVariableValue(inst, id, &value);
}

// Copies the elements under the same keys into newParentId. Nested arrays are copied at every
// depth, while other objects are shared: copying [[1, 2], entity] gives a new outer and a new
// inner array, but the same entity.
void CopyArray(scriptInstance_t inst, unsigned int parentId, unsigned int newParentId)
{
    for (unsigned int id = FindFirstSibling(inst, parentId); id; id = FindNextSibling(inst, id))
    {
        VariableValue value = Scr_EvalVariable(inst, id);
        const unsigned int newId =
            Scr_GetVarId(inst, GetVariableIndexInternal(inst, newParentId, GetVariableName(inst, id)));
        if (value.type == VAR_OBJECT && GetObjectType(inst, value.u.pointerValue) == VAR_ARRAY)
        {
            const unsigned int inner = value.u.pointerValue;
            value.u.pointerValue = Scr_AllocArray(inst);
            CopyArray(inst, inner, value.u.pointerValue);
            // Scr_EvalVariable took a reference on the inner array. The value now carries the copy
            // instead, so that reference must be dropped or the original would stay counted as
            // shared.
            RemoveRefToObject(inst, inner);
        }
        SetVariableValue(inst, newId, &value);
    }
}

void Scr_AddArrayKeys(unsigned int parentId, scriptInstance_t inst)
{
    // Pushes an empty array, then pushes each key and appends it, so the result is a list of keys
    // in sibling order.
    Scr_MakeArray(inst);
    const VariableListLayout& l = g_variableLayout[inst];
    for (unsigned int id = FindFirstSibling(inst, parentId); id; id = FindNextSibling(inst, id))
    {
        const unsigned int name = GetVariableName(inst, id);
        // Names below nodeBase are string ids. Integer keys are stored with 0x800000 added, so the
        // name 0x800003 comes back as 3.
        if (name < l.nodeBase)
            Scr_AddConstString(name, inst);
        else
            Scr_AddInt(static_cast<int>(name) - 0x800000, inst);
        Scr_AddArray(inst);
    }
}

// ---- entity objects --------------------------------------------------------------------------------

static int Scr_EntityKey(scriptInstance_t inst, int entnum, int clientNum)
{
    // Client entities share one array, with 2048 keys to each client: entity 5 of client 1 gets
    // key 2053. Keys stay distinct as long as entnum is below 2048. The server ignores clientNum.
    return inst == SCRIPTINSTANCE_CLIENT && clientNum ? entnum + 2048 * clientNum : entnum;
}

// Returns the entity's object, creating it on first use. The entity array holds the reference, so
// a caller that keeps the id must add its own. Scr_SetClassMap must have run for the class.
unsigned int Scr_GetEntityId(scriptInstance_t inst, int entnum, unsigned int classnum, int clientNum)
{
    const unsigned int entArrayId = gScrClassMap[inst][classnum].entArrayId;
    const unsigned int id = GetArrayVariable(inst, entArrayId, Scr_EntityKey(inst, entnum, clientNum));
    // The lookup adds an empty slot when the key is new, so a slot without an object marks an
    // entity seen for the first time.
    if (GetValueType(inst, id) == VAR_OBJECT)
        return FindObject(inst, id);
    VariableValue value;
    value.type = VAR_OBJECT;
    value.u.pointerValue = AllocEntity(inst, classnum, static_cast<unsigned short>(entnum), clientNum);
    SetVariableValue(inst, id, &value);
    return value.u.pointerValue;
}

// Looks up without creating, and returns 0 for an unknown entity. The key is used as given, so for
// a client other than 0 it must already include the client's share, as Scr_EntityKey computes it.
unsigned int FindEntityId(scriptInstance_t inst, int entityKey, unsigned int classnum)
{
    const unsigned int entArrayId = gScrClassMap[inst][classnum].entArrayId;
    if (!entArrayId)
        return 0;
    const unsigned int id = FindArrayVariable(inst, entArrayId, entityKey);
    return id && GetValueType(inst, id) == VAR_OBJECT ? FindObject(inst, id) : 0;
}

scr_entref_t Scr_GetEntityIdRef(scriptInstance_t inst, unsigned int entId)
{
    const VariableValueInternal& e = ScrVar_Object(inst, entId);
    scr_entref_t ref;
    // Splits the packed word: 0x8007 gives entity 7 and client 2. The word becomes a list link
    // once the entity is freed, so this holds for live entities.
    ref.entnum = e.u.o.u & 0x3FFF;
    ref.classnum = static_cast<uint16_t>(e.w >> VAR_NAME_BITS);
    ref.client = static_cast<uint16_t>(e.u.o.u >> 14);
    return ref;
}

// Takes the entity out of its class's array and queues the object for Scr_FreeEntityList, which
// clears its fields later. An unknown entity, or a class without an array, is ignored.
void Scr_FreeEntityNum(int entnum, unsigned int classnum, scriptInstance_t inst)
{
    scrVarPub_t& pub = gScrVarPub[inst];
    if (!pub.bInited)
        return;
    const unsigned int entArrayId = gScrClassMap[inst][classnum].entArrayId;
    if (!entArrayId)
        return;
    const unsigned int id = FindArrayVariable(inst, entArrayId, entnum);
    if (!id)
        return;
    const unsigned int entId = FindObject(inst, id);
    VariableValueInternal& e = ScrVar_Object(inst, entId);
    // Only the type bits change; the class number above them stays. Scripts that still hold the
    // object now see a removed entity.
    e.w = (e.w & ~VAR_MASK) | VAR_REMOVED_ENTITY;
    // This reference belongs to the free list. Without it, removing the array element below could
    // free the object while it is still queued.
    AddRefToObject(inst, entId);
    // The word that held the entity number now links to the next queued object, with 0 ending the
    // list, so the number cannot be read back after this.
    e.u.o.u = static_cast<uint16_t>(pub.freeEntList);
    pub.freeEntList = entId;
    RemoveArrayVariable(inst, entArrayId, entnum);
}

void Scr_FreeEntityList(scriptInstance_t inst)
{
    scrVarPub_t& pub = gScrVarPub[inst];
    while (pub.freeEntList)
    {
        const unsigned int entId = pub.freeEntList;
        VariableValueInternal& e = ScrVar_Object(inst, entId);
        // The object is unlinked before any work on it, so an entity freed during the calls below
        // joins a whole list and is handled by a later pass of the loop.
        pub.freeEntList = e.u.o.u;
        e.u.o.u = 0;
        Scr_CancelNotifyList(inst, entId);
        if (ScrVar_Object(inst, entId).nextSibling)
            ClearObjectInternal(inst, entId);
        // Gives back the reference taken by Scr_FreeEntityNum. An object that a script still holds
        // lives on, emptied of its fields.
        RemoveRefToObject(inst, entId);
    }
}

// Copies script fields over those of the same name on the target and leaves its other fields
// alone. Unlike CopyArray, it shares arrays between the two; Scr_UnsharedArrayOf splits them when
// one side changes an element.
void CopyEntity(scriptInstance_t inst, unsigned int parentId, unsigned int newParentId)
{
    const unsigned int reserved = OBJECT_NOTIFY_LIST(inst);
    for (unsigned int id = FindFirstSibling(inst, parentId); id; id = FindNextSibling(inst, id))
    {
        const unsigned int name = GetVariableName(inst, id);
        // The notify list is kept as a child variable too and must be skipped, or both entities
        // would share one.
        if (name == reserved)
            continue;
        VariableValue value = Scr_EvalVariable(inst, id);
        const unsigned int newId = Scr_GetVarId(inst, GetVariableIndexInternal(inst, newParentId, name));
        SetVariableValue(inst, newId, &value);
    }
}

void Scr_CopyEntityNum(int fromEntnum, int toEntnum, unsigned int classnum, scriptInstance_t inst)
{
    const unsigned int from = FindEntityId(inst, fromEntnum, classnum);
    // Checking the source first means that no target object is created when there is nothing to
    // copy.
    if (!from || !FindFirstSibling(inst, from))
        return;
    CopyEntity(inst, from, Scr_GetEntityId(inst, toEntnum, classnum, 0));
}

// ---- class map -------------------------------------------------------------------------------------

void Scr_InitClassMap(scriptInstance_t inst)
{
    for (int i = 0; i < CLASS_NUM_COUNT; ++i)
    {
        // The ids are just set to 0, with no reference released; arrays still in use must go
        // through Scr_RemoveClassMap beforehand.
        gScrClassMap[inst][i].id = 0;
        gScrClassMap[inst][i].entArrayId = 0;
    }
}

void Scr_SetClassMap(scriptInstance_t inst, unsigned int classnum)
{
    // Any ids already in the entry are overwritten without a release, so the entry must be empty
    // here. Both arrays must exist before fields are added or entities requested.
    gScrClassMap[inst][classnum].entArrayId = static_cast<uint16_t>(Scr_AllocArray(inst));
    gScrClassMap[inst][classnum].id = static_cast<uint16_t>(Scr_AllocArray(inst));
}

void Scr_RemoveClassMap(scriptInstance_t inst, unsigned int classnum)
{
    if (!gScrVarPub[inst].bInited)
        return;
    scr_classStruct_t& c = gScrClassMap[inst][classnum];
    // Zeroing each id after its release makes a second call do nothing and lets lookups that test
    // for 0 see the class as gone.
    if (c.entArrayId)
    {
        RemoveRefToObject(inst, c.entArrayId);
        c.entArrayId = 0;
    }
    if (c.id)
    {
        RemoveRefToObject(inst, c.id);
        c.id = 0;
    }
}

// Stores the field number twice: under the integer canonicalName for access from scripts, and
// under the string for Scr_GetOffset. Both entries are added as new, so a name may be registered
// once per class.
void Scr_AddClassFieldInternal(scriptInstance_t inst, unsigned int classnum, unsigned int canonicalName,
                               unsigned int stringName, unsigned short offset)
{
    const unsigned int fieldArray = gScrClassMap[inst][classnum].id;
    VariableValue value;
    value.type = VAR_INT;
    value.u.intValue = offset;
    SetNewVariableValue(inst, GetNewArrayVariable(inst, fieldArray, static_cast<int>(canonicalName)), &value);
    SetNewVariableValue(inst, GetNewVariable(inst, fieldArray, stringName), &value);
}

void Scr_AddClassField(unsigned int classnum, const char* name, unsigned int offset, scriptInstance_t inst)
{
    const unsigned int canonicalName = SL_GetCanonicalString(inst, name);
    const unsigned int fieldArray = gScrClassMap[inst][classnum].id;
    VariableValue value;
    value.type = VAR_INT;
    // The upper bits are dropped: 0x10005 is stored as 5.
    value.u.intValue = static_cast<uint16_t>(offset);
    SetNewVariableValue(inst, GetNewArrayVariable(inst, fieldArray, static_cast<int>(canonicalName)), &value);
    // The element keyed by the name's string holds its own reference to it.
    const unsigned int stringName = SL_GetString_(inst, name, 0, 6);
    SetNewVariableValue(inst, GetNewVariable(inst, fieldArray, stringName), &value);
    SL_RemoveRefToString(inst, stringName);
}

int Scr_GetOffset(unsigned int classnum, const char* name, scriptInstance_t inst)
{
    const unsigned int fieldArray = gScrClassMap[inst][classnum].id;
    const unsigned int id = fieldArray ? FindVariable(inst, fieldArray, SL_ConvertFromString(inst, name)) : 0;
    // An unknown name or a class without fields gives -1, because 0 is a valid field number.
    return id ? GetVariableValueAddress(inst, id)->intValue : -1;
}

int Scr_GetClassnumForCharId(scriptInstance_t inst, char charId)
{
    // The position found is the class number: 'v' gives 3, and an unknown letter gives -1.
    for (int i = 0; i < CLASS_NUM_COUNT; ++i)
        if (gScrClassMap[inst][i].charId == charId)
            return i;
    return -1;
}

// ---- field access ----------------------------------------------------------------------------------

unsigned int Scr_GetVariableFieldIndex(scriptInstance_t inst, unsigned int objectId, unsigned int name)
{
    const unsigned int type = GetObjectType(inst, objectId);
    if (type <= VAR_STRUCT)
        return GetVariableIndexInternal(inst, objectId, name);
    if (type == VAR_ENTITY)
    {
        const unsigned int index = FindVariableIndexInternal(inst, objectId, name);
        if (index)
            return index;
        // The 0 returned here tells the caller to go on with this pair, through
        // SetVariableFieldValue, Scr_EvalVariableField, Scr_EvalArrayRef or ClearArray. There is
        // one pair per instance, so it must be used before the next such lookup replaces it.
        gScrVarPub[inst].entId = objectId;
        gScrVarPub[inst].entFieldName = name;
        return 0;
    }
    Scr_ErrorF(inst, "cannot set field of %s", var_typename[type]);
    return 0;
}

VariableValue Scr_FindVariableField(scriptInstance_t inst, unsigned int objectId, unsigned int name)
{
    // A script variable on the entity takes precedence over an engine field of the same name.
    // Reading creates nothing, and a missing field gives undefined.
    const unsigned int id = FindVariable(inst, objectId, name);
    if (id)
        return Scr_EvalVariable(inst, id);
    if (GetObjectType(inst, objectId) == VAR_ENTITY)
        return Scr_EvalVariableEntityField(inst, objectId, name);
    VariableValue value;
    value.type = VAR_UNDEFINED;
    return value;
}

VariableValue Scr_EvalVariableField(scriptInstance_t inst, unsigned int id)
{
    if (id)
        return Scr_EvalVariable(inst, id);
    return Scr_EvalVariableEntityField(inst, gScrVarPub[inst].entId, gScrVarPub[inst].entFieldName);
}

VariableValue Scr_EvalVariableEntityField(scriptInstance_t inst, unsigned int entId, unsigned int name)
{
    VariableValue value;
    value.type = VAR_UNDEFINED;
    const unsigned int fieldId = Scr_FieldClassFieldId(inst, entId, name);
    if (!fieldId)
        return value;
    const VariableValueInternal& ent = ScrVar_Object(inst, entId);
    value = GetEntityFieldValue(inst, ent.w >> VAR_NAME_BITS, ent.u.o.u & 0x3FFF, ent.u.o.u >> 14,
                                GetVariableValueAddress(inst, fieldId)->intValue);
    // A nonzero count means someone besides this value still holds the array, so the script gets
    // its own copy and cannot change the other holder's. Scr_PendingEngineField skips this step,
    // which lets Scr_EvalArrayRef see the sharing.
    if (value.type == VAR_OBJECT && GetObjectType(inst, value.u.pointerValue) == VAR_ARRAY &&
        GetRefCount(inst, value.u.pointerValue))
    {
        const unsigned int shared = value.u.pointerValue;
        // The count was nonzero, so the other holder keeps the array alive while it is copied.
        RemoveRefToObject(inst, shared);
        value.u.pointerValue = Scr_AllocArray(inst);
        CopyArray(inst, shared, value.u.pointerValue);
    }
    return value;
}

void SetVariableFieldValue(scriptInstance_t inst, unsigned int id, VariableValue* value)
{
    // An id of 0 sends the value to the pending entity field.
    if (id)
        SetVariableValue(inst, id, value);
    else
        SetVariableEntityFieldValue(inst, gScrVarPub[inst].entId, gScrVarPub[inst].entFieldName, value);
}

void SetVariableEntityFieldValue(scriptInstance_t inst, unsigned int entId, unsigned int fieldName,
                                 VariableValue* value)
{
    const unsigned int fieldId = Scr_FieldClassFieldId(inst, entId, fieldName);
    if (fieldId)
    {
        const VariableValueInternal& ent = ScrVar_Object(inst, entId);
        // A true result means the engine took the value and no script variable is made. Otherwise
        // the value is kept on the entity as an ordinary field.
        if (SetEntityFieldValue(inst, ent.w >> VAR_NAME_BITS, ent.u.o.u & 0x3FFF, ent.u.o.u >> 14,
                                GetVariableValueAddress(inst, fieldId)->intValue, value))
            return;
    }
    // The name must not exist on the entity yet; a pending field meets this, as its lookup has
    // just failed.
    SetNewVariableValue(inst, GetNewVariable(inst, entId, fieldName), value);
}

void ClearVariableField(scriptInstance_t inst, unsigned int objectId, unsigned int name, VariableValue* value)
{
    // A script variable is removed and the engine field of that name, if there is one, is not
    // touched. On objects other than entities, clearing a missing field does nothing.
    if (FindVariableIndexInternal(inst, objectId, name))
    {
        RemoveVariable(inst, objectId, name);
        return;
    }
    if (GetObjectType(inst, objectId) != VAR_ENTITY)
        return;
    const unsigned int fieldId = Scr_FieldClassFieldId(inst, objectId, name);
    if (!fieldId)
        return;
    const VariableValueInternal& ent = ScrVar_Object(inst, objectId);
    // An engine field cannot be removed, so undefined is assigned to it. The slot after value
    // serves as scratch space: the caller must own at least two slots and expect the second to be
    // overwritten.
    value[1].type = VAR_UNDEFINED;
    SetEntityFieldValue(inst, ent.w >> VAR_NAME_BITS, ent.u.o.u & 0x3FFF, ent.u.o.u >> 14,
                        GetVariableValueAddress(inst, fieldId)->intValue, value + 1);
}
