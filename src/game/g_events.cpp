// Entity events and temporary event entities.
#include "game/g_events.h"

#include "game/g_entity.h"

#include "bgame/bg_public.h"
#include "collision/sv_world.h"
#include "core/q_math.h"
#include "script/scr_stringlist.h"

// Records an event either in the small ring that a player state or entity state carries, where a
// sequence counter picks the slot, or as a temporary entity whose type is itself the event number
// added to ET_EVENTS. Both ways stamp r.eventTime with the level time.
void G_AddEvent(gentity_s* ent, int event, unsigned int eventParm)
{
    if (ent->client)
    {
        playerState_s& ps = ent->client->ps;
        // The low bits of the counter pick the ring slot, so a new event overwrites the oldest;
        // this needs MAX_PS_EVENTS to be a power of two. The counter wraps from 255 to 0.
        const int slot = ps.eventSequence & (MAX_PS_EVENTS - 1);
        ps.events[slot] = event & 0xFF;
        ps.eventParms[slot] = eventParm & 0xFFFF;
        ps.eventSequence = (ps.eventSequence + 1) & 0xFF;
    }
    else
    {
        entityState_s& s = ent->s;
        const int slot = s.eventSequence & (MAX_PS_EVENTS - 1);
        s.events[slot] = (uint8_t)event;
        s.eventParms[slot] = (uint16_t)eventParm;
        s.eventSequence = (s.eventSequence + 1) & 0xFF;
    }
    ent->r.eventTime = level.time;
}

void G_AddPredictableEvent(gentity_s* ent, int event, unsigned int eventParm)
{
    if (ent->client)
        BG_AddPredictableEventToPlayerstate(event, eventParm, &ent->client->ps);
}

gentity_s* G_TempEntity(const float* origin, int event)
{
    gentity_s* e = G_Spawn();
    e->s.eType = ET_EVENTS + event;
    const unsigned int name = SL_GetString("tempEntity", 0, SCRIPTINSTANCE_SERVER);
    Scr_SetString(&e->classname, name, SCRIPTINSTANCE_SERVER);
    SL_RemoveRefToString(SCRIPTINSTANCE_SERVER, name);
    e->r.eventType = 1;
    e->r.eventTime = level.time;
    // Whole units: what the snapshot sends of an event's place. A script may place one anywhere: past the
    // int range it stands at the range's end.
    const float snapped[3] = {(float)Q_ClampedInt(origin[0]), (float)Q_ClampedInt(origin[1]),
                              (float)Q_ClampedInt(origin[2])};
    G_SetOrigin(e, snapped);
    // Linked only after the origin is set, so the world files it at the snapped position.
    SV_LinkEntity(e);
    return e;
}

void G_BroadcastEntity(gentity_s* ent)
{
    ent->r.svFlags = 8;
}

void G_FreeEntityAfterEvent(gentity_s* ent)
{
    ent->r.eventType |= 1;
}
