// The world weapons, screen sprites and footsteps of players and actors with the least behaviour until
// the effects and the entity kinds provide them: each records its call and changes nothing.
#include "cgame/cg_players_services.h"

#include "cgame/cg_local.h"
#include "core/call_trace.h"

void FX_SpriteAdd(const FxSprite* sprite)
{
    COM_TRACE_CALL_ARGS("%g %g %g %g %d", sprite->pos[0], sprite->pos[1], sprite->pos[2], sprite->radius,
                        sprite->flags);
}
