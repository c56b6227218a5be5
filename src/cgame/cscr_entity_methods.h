// What the client script methods share: the client entity a method's object names, and the tag cache of
// "gettagorigin" and "gettagangles".
#pragma once

#include "cgame/cg_local.h"
#include "game/g_local.h" // cached_tag_mat_t
#include "script/scr_vm.h"

// The client entity of the reference (numbers 0-1023 network entities, 1024-2047 the local client's
// client-only ones). A number or local client that no builtin hands out raises "not an entity" and
// gives null.
centity_s* CScr_EntityForRef(scr_entref_t entref);
// The same after checking that the reference is of the entity class ("not an entity" otherwise).
centity_s* CScr_CheckedEntityForRef(scr_entref_t entref);

// The last tag matrix computed for a tag method: reused within one server frame for the same entity and
// tag.
extern cached_tag_mat_t cg_cachedTagMat;
// Brings the cache up to the entity's tag; false after raising the script error for an entity without a
// model or a tag its models lack.
bool CScr_UpdateTagInternal(centity_s* cent, unsigned int tagName, cached_tag_mat_t* cache);
