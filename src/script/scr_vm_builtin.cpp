// The builtin interface: reading a builtin's arguments, pushing results and the arguments of threads
// and notifies that native code starts, engine fields of entities, and the thread starters.
#include "script/scr_vm.h"

#include "anim/xanim.h"
#include "platform/sys_services.h"
#include "script/scr_animtree.h"
#include "script/scr_array.h"
#include "script/scr_error.h"
#include "script/scr_evaluate.h"

#include <cstdio>
#include <cstring>

// Carries values between engine code and script over the virtual machine's stack of each script
// instance. A builtin reads its arguments downward from the stack top, and its first push releases
// them, so whatever it still needs from them must be read or referenced before that. Pushed values
// are counted in inparamcount until a thread start, a notify or a container call takes them off.
// Engine fields of entities go through the handlers in this table, which use the same readers and
// pushes. With BRANDVELL_TEST_HOOKS, a recorder can take over some calls for the server instance.
ScrFieldHandlers g_scrFieldHandlers[SCRIPT_INSTANCE_MAX];

#ifdef BRANDVELL_TEST_HOOKS
namespace
{
constexpr int SCR_CAPTURE_STACK = 32;
// State of the recorder: values holds pushes that no call has taken yet, calls keeps the recorded
// calls in order, and functionHandle is what Scr_CaptureFunctionHandle hands out.
struct ScrCaptureState
{
    bool on;
    ScrCaptureParam values[SCR_CAPTURE_STACK];
    int count;
    ScrCaptureCall calls[SCR_CAPTURE_MAX_CALLS];
    int callCount;
    int functionHandle;
};
ScrCaptureState scr_capture;

bool Scr_Capturing(scriptInstance_t inst)
{
    return scr_capture.on && inst == SCRIPTINSTANCE_SERVER;
}

void Scr_CapturePush(bool isString, int value)
{
    if (scr_capture.count >= SCR_CAPTURE_STACK)
        Sys_Error("Internal script stack overflow");
    scr_capture.values[scr_capture.count++] = {isString, value};
}

// Takes the last paramcount pushed values and logs the call with them in push order. With 5 values
// pending and a paramcount of 2, first is 3, values 3 and 4 go to the call, and 3 values stay
// pending.
void Scr_CaptureTake(ScrCaptureCallKind kind, int entnum, int nameOrHandle, unsigned int paramcount)
{
    int count = static_cast<int>(paramcount);
    if (count > scr_capture.count)
        count = scr_capture.count;
    const int first = scr_capture.count - count;
    // A full log drops the record, but the parameters are still taken below, so later calls see
    // the right pending count.
    if (scr_capture.callCount < SCR_CAPTURE_MAX_CALLS)
    {
        ScrCaptureCall& call = scr_capture.calls[scr_capture.callCount++];
        call = {};
        call.kind = kind;
        call.inst = SCRIPTINSTANCE_SERVER;
        call.entnum = entnum;
        call.nameOrHandle = nameOrHandle;
        call.paramCount = count;
        for (int i = 0; i < count && i < SCR_CAPTURE_MAX_PARAMS; ++i)
            call.params[i] = scr_capture.values[first + i];
    }
    scr_capture.count = first;
}
} // namespace

// Clears the log, the pending values and the function handle before turning recording on, so a
// handle has to be set after this call.
void Scr_CaptureReset()
{
    scr_capture = {};
    scr_capture.on = true;
}

void Scr_CaptureStop()
{
    scr_capture = {};
}

int Scr_CaptureCallCount()
{
    return scr_capture.callCount;
}

const ScrCaptureCall* Scr_CaptureCall(int index)
{
    return index >= 0 && index < scr_capture.callCount ? &scr_capture.calls[index] : nullptr;
}

int Scr_CapturePendingParams()
{
    return scr_capture.count;
}

void Scr_CaptureSetFunctionHandle(int handle)
{
    scr_capture.functionHandle = handle;
}
// Statements given here are pasted into the calling function, so a return among them leaves that
// function and skips the real work below it. The do-while wrapper makes the macro a single
// statement.
#define SCR_CAPTURE(inst, ...)                                                                               \
    do                                                                                                       \
    {                                                                                                        \
        if (Scr_Capturing(inst))                                                                             \
        {                                                                                                    \
            __VA_ARGS__;                                                                                     \
        }                                                                                                    \
    } while (0)
#else
#define SCR_CAPTURE(inst, ...)                                                                               \
    do                                                                                                       \
    {                                                                                                        \
    } while (0)
#endif

#ifdef BRANDVELL_TEST_HOOKS
bool Scr_CaptureFunctionHandle(scriptInstance_t inst, int* handle)
{
    if (!Scr_Capturing(inst))
        return false;
    *handle = scr_capture.functionHandle;
    return true;
}
#endif

// ---- reading arguments -----------------------------------------------------------------------------

static VariableValue* Scr_Param(unsigned int index, scriptInstance_t inst)
{
    scrVmPub_t& vm = gScrVmPub[inst];
    // Parameter 0 lies at the stack top and higher indexes lie below it. Without this check an
    // index past outparamcount would reach values that belong to the code beneath the builtin. The
    // message counts from 1, so index 2 is reported as parameter 3.
    if (index >= vm.outparamcount)
        Scr_ErrorF(inst, "parameter %d does not exist", index + 1);
    return vm.top - index;
}

static void Scr_ParamTypeError(unsigned int index, const char* fmt, const char* typeName,
                               scriptInstance_t inst)
{
    char text[128];
    std::snprintf(text, sizeof(text), fmt, typeName);
    Scr_ParamError(index, text, inst);
}

unsigned int Scr_GetNumParam(scriptInstance_t inst)
{
    return gScrVmPub[inst].outparamcount;
}

int Scr_GetInt(unsigned int index, scriptInstance_t inst)
{
    const VariableValue* value = Scr_Param(index, inst);
    if (value->type != VAR_INT)
        Scr_ParamTypeError(index, "type %s is not an int", var_typename[value->type], inst);
    return value->u.intValue;
}

float Scr_GetFloat(unsigned int index, scriptInstance_t inst)
{
    const VariableValue* value = Scr_Param(index, inst);
    if (value->type == VAR_FLOAT)
        return value->u.floatValue;
    if (value->type == VAR_INT)
        return static_cast<float>(value->u.intValue);
    Scr_ParamTypeError(index, "type %s is not a float", var_typename[value->type], inst);
    return 0.0f;
}

unsigned int Scr_GetConstString(unsigned int index, scriptInstance_t inst)
{
    VariableValue* value = Scr_Param(index, inst);
    // The cast works on the stack slot, so the parameter itself becomes the string and holds its
    // reference. The id returned is borrowed: a builtin that keeps it past its first push needs a
    // reference of its own.
    if (!Scr_CastString(inst, value))
    {
        gScrVarPub[inst].error_index = static_cast<int>(index) + 1;
        Scr_ErrorInternal(inst);
        return 0;
    }
    return value->u.stringValue;
}

const char* Scr_GetString(unsigned int index, scriptInstance_t inst)
{
    return SL_ConvertToString(Scr_GetConstString(index, inst), inst);
}

unsigned int Scr_GetConstLowercaseString(unsigned int index, scriptInstance_t inst)
{
    const unsigned int stringValue = Scr_GetConstString(index, inst);
    const char* text = SL_ConvertToString(stringValue, inst);
    const size_t len = std::strlen(text);
    // A text too long for the work buffer stays as it is, as the canonical strings' own lower-casing does.
    if (len + 1 > SL_MAX_LOWERCASE_LEN)
        return stringValue;
    char lower[SL_MAX_LOWERCASE_LEN];
    for (size_t i = 0; i <= len; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Just the ASCII capitals change, whatever the locale: 'Q' is 81, and 81 - 65 + 97 gives
        // 113, 'q'. Bytes from 128 up pass through.
        lower[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    VariableValue* value = gScrVmPub[inst].top - index;
    // The lowered string takes over the parameter's slot, so it is released with the parameters.
    // The old reference is dropped after the new one is taken, so a text that was lower case
    // already keeps its string throughout.
    value->u.stringValue = SL_GetString(lower, 0, inst);
    SL_RemoveRefToString(inst, stringValue);
    return value->u.stringValue;
}

unsigned int Scr_GetConstStringIncludeNull(unsigned int index, scriptInstance_t inst)
{
    if (Scr_Param(index, inst)->type == VAR_UNDEFINED)
        return 0;
    return Scr_GetConstString(index, inst);
}

const char* Scr_GetDebugString(unsigned int index, scriptInstance_t inst)
{
    VariableValue* value = Scr_Param(index, inst);
    Scr_CastDebugString(inst, value);
    return SL_ConvertToString(value->u.stringValue, inst);
}

unsigned int Scr_GetConstIString(unsigned int index, scriptInstance_t inst)
{
    const VariableValue* value = Scr_Param(index, inst);
    if (value->type != VAR_LOCALIZED_STRING)
        Scr_ParamTypeError(index, "type %s is not a localized string", var_typename[value->type], inst);
    return value->u.stringValue;
}

const char* Scr_GetIString(unsigned int index, scriptInstance_t inst)
{
    return SL_ConvertToString(Scr_GetConstIString(index, inst), inst);
}

void Scr_GetVector(unsigned int index, float* vectorValue, scriptInstance_t inst)
{
    const VariableValue* value = Scr_Param(index, inst);
    if (value->type != VAR_VECTOR)
        Scr_ParamTypeError(index, "type %s is not a vector", var_typename[value->type], inst);
    // Copied out because the vector's storage belongs to the parameter, which is released at the
    // builtin's first push.
    vectorValue[0] = value->u.vectorValue[0];
    vectorValue[1] = value->u.vectorValue[1];
    vectorValue[2] = value->u.vectorValue[2];
}

int Scr_GetFunc(unsigned int index, scriptInstance_t inst)
{
    const VariableValue* value = Scr_Param(index, inst);
    if (value->type != VAR_FUNCTION)
        Scr_ParamTypeError(index, "type %s is not a function", var_typename[value->type], inst);
    // A function handle is the offset of its code from programBuffer: code at programBuffer + 4096
    // gives 4096, and Scr_StartThread adds the offset back.
    return static_cast<int>(value->u.codePosValue - gScrVarPub[inst].programBuffer);
}

scr_entref_t Scr_GetEntityRef(unsigned int index, scriptInstance_t inst)
{
    const VariableValue* value = Scr_Param(index, inst);
    if (value->type == VAR_OBJECT)
    {
        const unsigned int type = GetObjectType(inst, value->u.pointerValue);
        if (type == VAR_ENTITY)
            return Scr_GetEntityIdRef(inst, value->u.pointerValue);
        Scr_ParamTypeError(index, "type %s is not an entity", var_typename[type], inst);
    }
    Scr_ParamTypeError(index, "type %s is not an entity", var_typename[value->type], inst);
    return {};
}

unsigned int Scr_GetObject(unsigned int index, scriptInstance_t inst)
{
    const VariableValue* value = Scr_Param(index, inst);
    if (value->type != VAR_OBJECT)
        Scr_ParamTypeError(index, "type %s is not an object", var_typename[value->type], inst);
    return value->u.pointerValue;
}

unsigned int Scr_GetPointerType(unsigned int index, scriptInstance_t inst)
{
    const VariableValue* value = Scr_Param(index, inst);
    if (value->type != VAR_OBJECT)
        Scr_ErrorF(inst, "type %s is not an object", var_typename[value->type]);
    return GetObjectType(inst, value->u.pointerValue);
}

int Scr_GetType(unsigned int index, scriptInstance_t inst)
{
    return Scr_Param(index, inst)->type;
}

const char* Scr_GetTypeName(unsigned int index, scriptInstance_t inst)
{
    return var_typename[Scr_Param(index, inst)->type];
}

// The errors of the animation readers: the argument is released and left undefined, and the error points
// at it.
static void Scr_AnimParamError(unsigned int index, VariableValue* value, const char* text,
                               scriptInstance_t inst)
{
    Scr_SetErrorMessage(inst, text);
    RemoveRefToValue(inst, value->type, value->u);
    // Left undefined so that the later release of the builtin's parameters does not drop the same
    // reference again.
    value->type = VAR_UNDEFINED;
    gScrVarPub[inst].error_index = static_cast<int>(index) + 1;
    Scr_ErrorInternal(inst);
}

scr_anim_s Scr_GetAnim(unsigned int index, XAnimTree_s* tree, scriptInstance_t inst)
{
    VariableValue* value = Scr_Param(index, inst);
    char text[1024];
    if (value->type != VAR_ANIMATION)
    {
        std::snprintf(text, sizeof(text), "type %s is not an anim", var_typename[value->type]);
        Scr_AnimParamError(index, value, text, inst);
        return {};
    }
    scr_anim_s anim;
    // An animation value is stored as the bits of an int, so scr_anim_s has to keep exactly that
    // size for this copy and the one in Scr_AddAnim.
    static_assert(sizeof(anim) == sizeof(value->u.intValue));
    std::memcpy(&anim, &value->u.intValue, sizeof(anim));
    if (!tree)
        return anim;
    const XAnim_s* anims = Scr_GetAnims(anim.tree, inst);
    const XAnim_s* entityAnims = XAnimGetAnims(tree);
    if (anims == entityAnims)
        return anim;
    // A set may have no debug name, and an animation whose tree was never built has no names at all.
    auto treeName = [](const XAnim_s* set)
    {
        const char* name = set ? XAnimGetAnimTreeDebugName(set) : nullptr;
        return name ? name : "";
    };
    std::snprintf(
        text, sizeof(text), "anim '%s' in animtree '%s' does not belong to the entity's animtree '%s'",
        anims ? XAnimGetAnimDebugName(anims, anim.index) : "", treeName(anims), treeName(entityAnims));
    Scr_AnimParamError(index, value, text, inst);
    return {};
}

XAnim_s* Scr_GetAnimTree(unsigned int index, scriptInstance_t inst)
{
    VariableValue* value = Scr_Param(index, inst);
    if (value->type != VAR_INT)
    {
        char text[128];
        std::snprintf(text, sizeof(text), "type %s is not an animtree", var_typename[value->type]);
        Scr_AnimParamError(index, value, text, inst);
        return nullptr;
    }
    const scrAnimPub_t& pub = gScrAnimPub[inst];
    const int tree = value->u.intValue;
    // Valid ids run from 1 to xanim_num[1] inclusive, so a count of 3 admits 1, 2 and 3. The table
    // lookup comes last so that it is indexed with an id already in range; a slot without a set is
    // refused as well.
    if (tree <= 0 || static_cast<unsigned int>(tree) > pub.xanim_num[1] || tree >= SCR_ANIMTREE_ROW_SIZE ||
        !pub.xanim_lookup[1][tree].anims)
    {
        Scr_AnimParamError(index, value, "bad anim tree", inst);
        return nullptr;
    }
    return pub.xanim_lookup[1][tree].anims;
}

// ---- pushing ---------------------------------------------------------------------------------------

// The builtin's parameters are released here, at its first push. A value being pushed may be held by
// nothing but a parameter (an entity only the call's argument names, a string passed through): every
// push takes its reference before this call, so the release cannot free what it pushes.
static VariableValue* IncInParam(scriptInstance_t inst)
{
    scrVmPub_t& vm = gScrVmPub[inst];
    Scr_ClearOutParams(inst);
    // top points at the last used slot, so being equal to maxstack means no slot is left for the
    // increment below.
    if (vm.top == vm.maxstack)
        Sys_Error("Internal script stack overflow");
    ++vm.top;
    ++vm.inparamcount;
    return vm.top;
}

void Scr_AddBool(int value, scriptInstance_t inst)
{
    Scr_AddInt(value, inst);
}

void Scr_AddInt(int value, scriptInstance_t inst)
{
    SCR_CAPTURE(inst, Scr_CapturePush(false, value); return );
    VariableValue* top = IncInParam(inst);
    top->type = VAR_INT;
    top->u.intValue = value;
}

void Scr_AddFloat(float value, scriptInstance_t inst)
{
    VariableValue* top = IncInParam(inst);
    top->type = VAR_FLOAT;
    top->u.floatValue = value;
}

void Scr_AddAnim(scr_anim_s anim, scriptInstance_t inst)
{
    VariableValue* top = IncInParam(inst);
    top->type = VAR_ANIMATION;
    std::memcpy(&top->u.intValue, &anim, sizeof(anim));
}

void Scr_AddUndefined(scriptInstance_t inst)
{
    IncInParam(inst)->type = VAR_UNDEFINED;
}

void Scr_AddObject(unsigned int id, scriptInstance_t inst)
{
    AddRefToObject(inst, id);
    VariableValue* top = IncInParam(inst);
    top->type = VAR_OBJECT;
    top->u.pointerValue = id;
}

void Scr_AddEntityNum(int entnum, unsigned int classnum, scriptInstance_t inst, int clientNum)
{
    Scr_AddObject(Scr_GetEntityId(inst, entnum, classnum, clientNum), inst);
}

void Scr_AddStruct(scriptInstance_t inst)
{
    VariableValue* top = IncInParam(inst);
    top->type = VAR_OBJECT;
    top->u.pointerValue = AllocObject(inst);
}

void Scr_MakeArray(scriptInstance_t inst)
{
    VariableValue* top = IncInParam(inst);
    top->type = VAR_OBJECT;
    top->u.pointerValue = Scr_AllocArray(inst);
}

void Scr_AddString(const char* value, scriptInstance_t inst)
{
    const unsigned int stringValue = SL_GetString(value, 0, inst);
    VariableValue* top = IncInParam(inst);
    top->type = VAR_STRING;
    top->u.stringValue = stringValue;
}

void Scr_AddIString(const char* value, scriptInstance_t inst)
{
    const unsigned int stringValue = SL_GetString(value, 0, inst);
    VariableValue* top = IncInParam(inst);
    top->type = VAR_LOCALIZED_STRING;
    top->u.stringValue = stringValue;
}

void Scr_AddConstString(unsigned int value, scriptInstance_t inst)
{
    SCR_CAPTURE(inst, Scr_CapturePush(true, static_cast<int>(value)); return );
    SL_AddRefToString(value, inst);
    VariableValue* top = IncInParam(inst);
    top->type = VAR_STRING;
    top->u.stringValue = value;
}

void Scr_AddVector(const float* value, scriptInstance_t inst)
{
    const float* vectorValue = Scr_AllocVector(inst, value);
    VariableValue* top = IncInParam(inst);
    top->type = VAR_VECTOR;
    top->u.vectorValue = vectorValue;
}

// Moves the top value into the array in the slot below it, so the order is Scr_MakeArray, a push,
// Scr_AddArray, and the array stays as the pushed value.
void Scr_AddArray(scriptInstance_t inst)
{
    scrVmPub_t& vm = gScrVmPub[inst];
    --vm.top;
    --vm.inparamcount;
    const unsigned int arrayId = vm.top->u.pointerValue;
    // The current size is the new key, so an array of 2 elements gets key 2; this relies on keys
    // that run from 0 without gaps.
    const unsigned int id = GetNewArrayVariable(inst, arrayId, static_cast<int>(GetArraySize(inst, arrayId)));
    // Lowering top did not clear the slot: the value is still at top + 1, and its reference passes
    // to the variable without a release here.
    SetNewVariableValue(inst, id, vm.top + 1);
}

void Scr_AddArrayStringIndexed(unsigned int stringValue, scriptInstance_t inst)
{
    scrVmPub_t& vm = gScrVmPub[inst];
    --vm.top;
    --vm.inparamcount;
    const unsigned int id = GetNewVariable(inst, vm.top->u.pointerValue, stringValue);
    SetNewVariableValue(inst, id, vm.top + 1);
}

void Scr_SetStructField(unsigned int structId, unsigned int fieldName, scriptInstance_t inst)
{
    scrVmPub_t& vm = gScrVmPub[inst];
    const unsigned int id = Scr_GetVarId(inst, Scr_GetVariableFieldIndex(inst, structId, fieldName));
    // One pushed value is expected. It goes to the field and off the stack, and the count is set
    // to 0 rather than lowered by one, so nothing else may be pending at this call.
    vm.inparamcount = 0;
    SetVariableFieldValue(inst, id, vm.top);
    --vm.top;
}

void Scr_SetDynamicEntityField(int entnum, unsigned int classnum, unsigned int fieldName,
                               scriptInstance_t inst)
{
    Scr_SetStructField(Scr_GetEntityId(inst, entnum, classnum, 0), fieldName, inst);
}

// ---- engine fields ---------------------------------------------------------------------------------

bool SetEntityFieldValue(scriptInstance_t inst, unsigned int classnum, int entnum, int clientNum, int offset,
                         VariableValue* value)
{
    scrVmPub_t& vm = gScrVmPub[inst];
    // The value is presented as the sole parameter of a builtin, so the field handler reads it
    // with the usual calls at index 0.
    vm.outparamcount = 1;
    vm.top = value;
    const ScrFieldHandlers& handlers = g_scrFieldHandlers[inst];
    const int taken = handlers.setField ? handlers.setField(classnum, entnum, clientNum, offset, inst) : 0;
    // No handler, or one that declines: the value is not released and top still points at it,
    // which leaves both to the caller.
    if (!taken)
    {
        vm.outparamcount = 0;
        return false;
    }
    // The count is tested because a push inside the handler releases the parameter already; a
    // second release would drop a reference too many.
    if (vm.outparamcount)
    {
        RemoveRefToValue(inst, vm.top->type, vm.top->u);
        --vm.top;
        vm.outparamcount = 0;
    }
    return true;
}

VariableValue GetEntityFieldValue(scriptInstance_t inst, unsigned int classnum, int entnum, int clientNum,
                                  int offset)
{
    scrVmPub_t& vm = gScrVmPub[inst];
    scrVmGlob_t& glob = gScrVmGlob[inst];
    // The field is read in the middle of other work: the stack top and the builtin's arguments stay.
    VariableValue* savedTop = vm.top;
    const unsigned int savedOut = vm.outparamcount;
    // With the count at 0 a push by the handler finds no parameters to release, so the arguments
    // of the running builtin survive.
    vm.outparamcount = 0;
    // Pushing raises top first, so the handler's result lands in eval_stack[1]. That slot starts
    // as undefined, which is the answer when no handler is set or the handler pushes nothing.
    vm.top = &glob.eval_stack[0];
    glob.eval_stack[1].type = VAR_UNDEFINED;
    const ScrFieldHandlers& handlers = g_scrFieldHandlers[inst];
    if (handlers.getField)
        handlers.getField(classnum, entnum, clientNum, offset, inst);
    vm.inparamcount = 0;
    vm.top = savedTop;
    vm.outparamcount = savedOut;
    // The value comes with the reference its push took, which passes to the caller.
    return glob.eval_stack[1];
}

// ---- thread starters -------------------------------------------------------------------------------

static unsigned int Scr_StartThread(scriptInstance_t inst, unsigned int self, int handle,
                                    unsigned int paramcount)
{
    // A thread started from inside running script stays under the timeout already in use; a new
    // one begins when no function is active.
    if (!gScrVmPub[inst].function_count)
        Scr_ResetTimeout(inst);
    AddRefToObject(inst, self);
    const unsigned int localId = AllocThread(inst, self);
    return VM_Execute(inst, localId, gScrVarPub[inst].programBuffer + handle, paramcount);
}

// VM_Execute leaves one value on the stack; a caller with no use for it has to take it off, or the
// stack would grow with each start.
static void Scr_DropResult(scriptInstance_t inst)
{
    scrVmPub_t& vm = gScrVmPub[inst];
    RemoveRefToValue(inst, vm.top->type, vm.top->u);
    --vm.top;
    --vm.inparamcount;
}

unsigned short Scr_ExecThread(scriptInstance_t inst, int handle, unsigned int paramcount)
{
    const unsigned int id = Scr_StartThread(inst, gScrVarPub[inst].levelId, handle, paramcount);
    Scr_DropResult(inst);
    // The thread's reference goes with the returned id, and the holder gives it back through
    // Scr_FreeThread.
    return static_cast<unsigned short>(id);
}

unsigned short Scr_ExecEntThreadNum(scriptInstance_t inst, int entnum, unsigned int classnum, int handle,
                                    unsigned int paramcount, unsigned int client)
{
    SCR_CAPTURE(inst, Scr_CaptureTake(SCR_CAPTURE_EXEC_ENT_THREAD, entnum, handle, paramcount); return 0);
    const unsigned int self = Scr_GetEntityId(inst, entnum, classnum, static_cast<int>(client));
    const unsigned int id = Scr_StartThread(inst, self, handle, paramcount);
    Scr_DropResult(inst);
    return static_cast<unsigned short>(id);
}

void Scr_AddExecThread(scriptInstance_t inst, int handle, unsigned int paramcount)
{
    RemoveRefToObject(inst, Scr_StartThread(inst, gScrVarPub[inst].levelId, handle, paramcount));
    scrVmPub_t& vm = gScrVmPub[inst];
    // The result stops counting as a pushed value and becomes a parameter, so the native caller
    // can read it with the Scr_Get functions at index 0. The next push releases it.
    --vm.inparamcount;
    ++vm.outparamcount;
}

void Scr_FreeThread(unsigned short handle, scriptInstance_t inst)
{
    SCR_CAPTURE(inst, Scr_CaptureTake(SCR_CAPTURE_FREE_THREAD, -1, handle, 0); return );
    // 0 is no thread: the start was abandoned by a restart of the script system.
    if (handle)
        RemoveRefToObject(inst, handle);
}

void Scr_NotifyNum(scriptInstance_t inst, int entnum, unsigned int classnum, unsigned int stringValue,
                   unsigned int paramcount)
{
    SCR_CAPTURE(inst, Scr_CaptureTake(SCR_CAPTURE_NOTIFY, entnum, static_cast<int>(stringValue), paramcount);
                return );
    scrVmPub_t& vm = gScrVmPub[inst];
    // Values pushed through IncInParam have seen this release already; it matters for a paramcount
    // of 0, where startTop is the stack top itself and is marked below.
    Scr_ClearOutParams(inst);
    VariableValue* startTop = vm.top - paramcount;
    const unsigned int inparamcount = vm.inparamcount;
    // FindEntityId only looks the entity up. One without a script object has no waiters, so the
    // notify is skipped, but the parameters still come off the stack.
    const unsigned int id = FindEntityId(inst, entnum, classnum);
    if (id)
    {
        const int type = startTop->type;
        // VM_Notify counts arguments downward until it meets VAR_PRECODEPOS, so the slot just
        // under the arguments is marked for the call and gets its type back afterwards. With a
        // paramcount of 2 the mark is at top - 2 and two arguments are counted.
        startTop->type = VAR_PRECODEPOS;
        vm.inparamcount = 0;
        VM_Notify(inst, id, stringValue, vm.top);
        startTop->type = type;
    }
    while (vm.top != startTop)
    {
        RemoveRefToValue(inst, vm.top->type, vm.top->u);
        --vm.top;
    }
    // Values pushed below these arguments stay pending: with 3 counted and 2 taken, 1 is left.
    vm.inparamcount = inparamcount - paramcount;
}
