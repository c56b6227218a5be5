// Actors lying down and getting up: the timed prone transitions of the actor's prone record.
#pragma once

struct actor_s;

// Clears the whole prone record (at spawn).
void G_InitActorProneInfo(actor_s* actor);
// Lies down over iTransTime ms; a running transition of another length continues from its pose.
void G_ActorEnterProne(actor_s* actor, int iTransTime);
// Gets up over iTransTime ms; nothing when the actor is not prone.
void G_ActorExitProne(actor_s* actor, int iTransTime);
