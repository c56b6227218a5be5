// Starting and stopping scripted animations from scripts. Every argument is read and checked before the
// animation, the actor's state or the record is touched.
#include "game_script/gscr_animscripted.h"

#include "game_script/gscr_anim.h"
#include "game_script/gscr_entity_ref.h"
#include "game_script/scr_const.h"
#include "game_script/scr_data.h"

#include "ai/ai_sentient.h"
#include "ai/ai_state.h"
#include "anim/xanim_goal.h"
#include "core/com_dobj.h"
#include "core/dvar.h"
#include "core/q_math.h"
#include "core/q_shared.h"
#include "game/g_animscripted.h"
#include "game/g_dobj.h"
#include "game/g_dvars.h"
#include "game/g_link.h"
#include "game/g_local.h"
#include "game/g_scr_entry.h"
#include "ai/sentient_local.h"
#include "script/scr_error.h"
#include "script/scr_memorytree.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"

namespace
{
// Starts a scripted animation on an entity and stops it again. ReadArgs collects the script
// parameters into one AnimScriptedArgs, which goes either to PlayAnimScripted for an immediate
// start or to DelayForActor, which hands the values to the actor's script thread.
// ScrCmd_animscriptedInternal chooses between the two, while Scr_AnimRelative starts at once even
// for an actor. The state shared between start and stop is the entity's scripted record, which
// G_StopAnimScripted frees.
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
constexpr float BLEND_TIME = 0.2f;
constexpr unsigned char MODE_NORMAL = 0;
constexpr unsigned char MODE_DEATHPLANT = 1;
constexpr unsigned int NO_ROOT = (unsigned int)-1;

// Carries the parsed call from ReadArgs to the code that acts on it. The mode and root values
// count only when their has-flag is set.
struct AnimScriptedArgs
{
    gentity_s* ent;
    DObj_s* obj;
    XAnimTree_s* tree;
    unsigned int notifyName;
    float origin[3];
    float angles[3];
    scr_anim_s anim;
    bool hasRoot;
    scr_anim_s root;
    bool hasMode;
    // A script string id, compared with scr_const; PlayAnimScripted turns it into one of the MODE
    // bytes.
    unsigned int mode;
};

// Steps shared by animscripted and animrelative: the count, the entity, every argument, a living actor.
AnimScriptedArgs ReadArgs(scr_entref_t entref, const char* countError)
{
    const unsigned int count = Scr_GetNumParam(SV);
    if (count > 6)
        Scr_Error("too many parameters", false);
    // Four parameters are required: notify name, origin, angles and animation. Mode and root may
    // follow as the fifth and sixth, so a root cannot be given without a mode.
    if (count < 4)
        Scr_Error(countError, false);
    // The empty braces zero the struct, which leaves hasMode and hasRoot false for a call with
    // four parameters.
    AnimScriptedArgs args{};
    args.ent = GetEntity(entref);
    args.obj = Com_GetServerDObj(args.ent->s.number);
    if (!args.obj)
        Scr_ObjectError("No model exists.", SV);
    args.tree = GScr_GetEntAnimTree(args.ent);
    if (count > 4)
    {
        args.hasMode = true;
        args.mode = Scr_GetConstString(4, SV);
        if (args.mode != scr_const.normal && args.mode != scr_const.deathplant)
            Scr_Error(va("Illegal mode %s for animScripted. Valid modes are normal and deathplant",
                         SL_ConvertToString(args.mode, SV)),
                      false);
    }
    if (count > 5)
    {
        args.hasRoot = true;
        args.root = Scr_GetAnim(5, args.tree, SV);
    }
    // Read against the entity's own tree, like the root above, so no separate comparison of the
    // two trees is needed.
    args.anim = Scr_GetAnim(3, args.tree, SV);
    Scr_GetVector(2, args.angles, SV);
    Scr_GetVector(1, args.origin, SV);
    args.notifyName = Scr_GetConstString(0, SV);

    const gentity_s* ent = args.ent;
    // Entities without an actor skip this test.
    if (ent->actor && !ent->actor->Physics.bIsAlive)
        Scr_Error(va("tried to play a scripted animation on a dead AI; entity %i team %s origin %g %g %g "
                     "targetname %s classname %s\n",
                     ent->s.number, Sentient_NameForTeam(ent->sentient ? ent->sentient->eTeam : TEAM_BAD),
                     ent->r.currentOrigin[0], ent->r.currentOrigin[1], ent->r.currentOrigin[2],
                     ent->targetname ? SL_ConvertToString(ent->targetname, SV) : "<undefined>",
                     SL_ConvertToString(ent->classname, SV)),
                  false);
    return args;
}

void PlayAnimScripted(const AnimScriptedArgs& args)
{
    // A missing mode and the normal mode give the same byte.
    const unsigned char mode =
        args.hasMode && args.mode == scr_const.deathplant ? MODE_DEATHPLANT : MODE_NORMAL;
    G_Animscripted(args.ent, args.origin, args.angles, args.anim.index, args.hasRoot ? args.root.index : 0,
                   args.notifyName, mode);
}

// The actor enters its scripted state; its scripted-init thread gets the arguments and starts the
// animation when it chooses.
void DelayForActor(const AnimScriptedArgs& args)
{
    gentity_s* ent = args.ent;
    actor_s* actor = ent->actor;
    Actor_PushState(actor, AIS_SCRIPTEDANIM);
    Actor_KillAnimScript(actor);
    if (ent->scripted && ent->scripted->anim)
    {
        if (g_dumpAnimsCommands->current.integer == ent->s.number)
            DumpAnimCommand("animscripted", args.tree, ent->scripted->anim, NO_ROOT, 1.0f, BLEND_TIME, 1.0f);
        // The animation already on record is brought to full weight over 0.2 seconds, with no
        // notify and no restart, while the actor waits for its thread.
        XAnimSetCompleteGoalWeight(args.obj, ent->scripted->anim, 1.0f, BLEND_TIME, 1.0f, 0, 0, false);
        G_FlagAnimForUpdate(ent);
    }
    // Without animation scripts there is no thread to hand the animation to.
    if (!g_scr_data.scripted_init)
        return;
    // The thread's first parameter is pushed last.
    if (args.hasRoot)
        Scr_AddAnim(args.root, SV);
    else
        Scr_AddUndefined(SV);
    // An absent mode or root is pushed as undefined to hold its place. The thread therefore gets
    // six parameters in the order of the script call: notify name, origin, angles, animation,
    // mode, root.
    if (args.hasMode)
        Scr_AddConstString(args.mode, SV);
    else
        Scr_AddUndefined(SV);
    Scr_AddAnim(args.anim, SV);
    Scr_AddVector(args.angles, SV);
    Scr_AddVector(args.origin, SV);
    Scr_AddConstString(args.notifyName, SV);
    Scr_FreeThread(Scr_ExecEntThread(ent, g_scr_data.scripted_init, 6), SV);
}
} // namespace

// An actor with bDelayForActor set gets the delayed start; other cases play at once. An actor
// started at once returns before the link update below.
void ScrCmd_animscriptedInternal(scr_entref_t entref, int bDelayForActor)
{
    const AnimScriptedArgs args = ReadArgs(entref, "Incorrect number of parameters for animscripted command");
    gentity_s* ent = args.ent;
    if (ent->actor && bDelayForActor)
        DelayForActor(args);
    else
        PlayAnimScripted(args);
    if (ent->actor && !bDelayForActor)
        return;
    if (ent->tagInfo)
    {
        float parentAxis[4][3];
        G_CalcTagParentAxis(ent, parentAxis);
        // For a linked entity the stored inverse is renewed from the parent's present axis, so
        // later link calculations start from the pose at this moment.
        MatrixInverseOrthogonal43(parentAxis, ent->tagInfo->parentInvAxis);
    }
}

void Scr_AnimRelative(scr_entref_t entref)
{
    const AnimScriptedArgs args =
        ReadArgs(entref, "Incorrect number of parameters for ScrCmd_animrelative command");
    PlayAnimScripted(args);
    if (actor_s* actor = args.ent->actor)
    {
        // Set after the start, so these values replace whatever mode the start left behind.
        actor->eScriptSetAnimMode = AI_ANIM_POINT_RELATIVE;
        actor->eAnimMode = AI_ANIM_POINT_RELATIVE;
    }
}

// Can be called when nothing is playing: the actor state and the mover field are still reset, and
// a missing record ends the call there. A second call finds the null pointer left by the first.
void G_StopAnimScripted(gentity_s* ent)
{
    if (actor_s* actor = ent->actor)
        if (actor->eSimulatedState[actor->simulatedStateLevel] == AIS_SCRIPTEDANIM)
            Actor_PopState(actor);
    if (ent->s.eType == ET_SCRIPTMOVER)
        ent->s.lerp.u.scriptMover.animScriptedAnim = 0;
    animscripted_s* scripted = ent->scripted;
    if (!scripted)
        return;
    if (scripted->anim)
    {
        XAnimTree_s* tree = G_GetEntAnimTree(ent);
        if (tree && g_dumpAnimsCommands->current.integer == ent->s.number)
            DumpAnimCommand("stopanimscripted", tree, scripted->anim, NO_ROOT, 0.0f, BLEND_TIME, 1.0f);
        // The blend to weight 0 is skipped for an entity without a DObj, but its record is still
        // freed.
        if (DObj_s* obj = Com_GetServerDObj(ent->s.number))
            XAnimSetCompleteGoalWeight(obj, scripted->anim, 0.0f, BLEND_TIME, 1.0f, 0, 0, false);
    }
    // The size must match that of the allocation, and the pointer is cleared afterwards so that
    // the record is not freed twice.
    MT_Free(scripted, sizeof(animscripted_s), SV);
    ent->scripted = nullptr;
}

void GScr_AnimScripted(scr_entref_t entref)
{
    ScrCmd_animscriptedInternal(entref, 1);
}

void GScr_AnimRelative(scr_entref_t entref)
{
    Scr_AnimRelative(entref);
}

void GScr_StopAnimScripted(scr_entref_t entref)
{
    G_StopAnimScripted(GetEntity(entref));
}
