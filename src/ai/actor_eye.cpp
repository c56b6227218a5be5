// The actor's cached eye: the local matrix of its eye bone, taken once per level time.
#include "ai/actor_local.h"
#include "ai/ai_actor.h"
#include "anim/dobj.h"
#include "anim/xmodel_trace.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "game/g_dobj.h"
#include "game_script/scr_const.h"

#include <cstring>

namespace
{
// Units above the entity's origin at which the eye is put when the model has no eye tag.
constexpr float EYE_FALLBACK_HEIGHT = 64.0f;
}

void Actor_UpdateEyeInformation(actor_s* self)
{
    ActorCachedInfo& eye = self->eyeInfo;
    // The stamp is set before the lookup, so a model without the tag is searched for, and
    // reported, once per level time and not on each request.
    if (eye.time == level.time)
        return;
    eye.time = level.time;
    gentity_s* ent = self->ent;
    const DObjAnimMat* mat = G_DObjGetLocalTagMatrix(ent, scr_const.tag_eye);
    if (mat)
    {
        eye.mat = *mat;
        eye.transformTime = level.time - 1; // the next read transforms it
        return;
    }
    const DObj_s* obj = Com_GetServerDObj(ent->s.number);
    const XModel* model = obj ? DObjGetModel(obj, 0) : nullptr;
    Com_Printf(CON_CHANNEL_AI, "Actor_UpdateEyeInformation: Actor dobj doesn't have TAG_EYE.(%s)\n",
               model ? XModelGetName(model) : "nodobj");
    // No bone matrix exists here, so it is zeroed and the eye is written directly: the origin
    // raised by the fallback height, looking along vLookForward.
    std::memset(&eye.mat, 0, sizeof(eye.mat));
    for (int i = 0; i < 3; ++i)
    {
        eye.pos[i] = ent->r.currentOrigin[i];
        eye.dir[i] = self->vLookForward[i];
    }
    eye.pos[2] += EYE_FALLBACK_HEIGHT;
}
