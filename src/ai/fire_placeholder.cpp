// The weapon code's calls into bad places and actors, with the least behaviour until each is built: a
// bad place is only recorded; an actor's shot leaves the world origin along +x.
#include "game/fire_placeholder.h"
#include "ai/ai_actor.h"
#include "ai/ai_turret.h"
#include "game/g_entity.h"
#include "game/g_fire.h"

#include "core/q_angles.h"

void Path_MakeLimitedDepthArcBadPlace(unsigned int name, int duration, int teamflags, badplace_arc_t* arc)
{
    ++g_firePlaceholder.arcCount;
    g_firePlaceholder.arc = *arc;
    g_firePlaceholder.arcDuration = duration;
    g_firePlaceholder.arcTeamFlags = teamflags;
}

void Actor_FillWeaponParms(actor_s* self, weaponParms* wp)
{
    (void)self;
    WeaponDef* def = wp->weapDef;
    *wp = {};
    wp->weapDef = def;
    wp->forward[0] = 1.0f;
    wp->right[1] = -1.0f;
    wp->up[2] = 1.0f;
    wp->gunForward[0] = 1.0f;
}
