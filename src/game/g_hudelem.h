// HUD elements of the server game: the pool whose slots are script objects of class 1, and their script
// fields and strings.
#pragma once

#include "bgame/bg_public.h" // hudelem_s

#include "game/g_spawn.h"        // fieldtype_t
#include "script/scr_variable.h" // scriptInstance_t
#include "script/scr_vm.h"       // scr_entref_t

constexpr int MAX_GAME_HUDELEMS = 1024;

struct game_hudelem_s
{
    hudelem_s elem;
    int clientNum; // the entity number of the only client that sees it; 1,023 for every client
    int team;
    int archived;
};

// A slot's script object number is its index.
extern game_hudelem_s g_hudelems[MAX_GAME_HUDELEMS];

void Scr_SetHudElemField(int hudelemIndex, int offset, scriptInstance_t inst);
void Scr_GetHudElemField(int hudelemIndex, int offset, scriptInstance_t inst);
void Scr_FreeHudElemConstStrings(game_hudelem_s* hud);

// The entity number of no entity and of no single client.
constexpr int HUDELEM_ALL_CLIENTS = 1023;

// One script field of an element: the member at ofs in game_hudelem_s, the bits mask << shift of it
// (mask -1 and shift 0 for a whole member), and the accessors that replace the generic field access.
struct game_hudelem_field_t
{
    const char* name;
    int ofs;
    int size;
    fieldtype_t type;
    int mask;
    int shift;
    void (*setter)(game_hudelem_s* hud, int offset);
    void (*getter)(game_hudelem_s* hud, int offset);
};

// The pool: the first free slot, with the defaults and the owner; null when every slot is used.
game_hudelem_s* HudElem_Alloc(int clientNum);
void HudElem_Free(game_hudelem_s* hud);
void HudElem_SetDefaults(game_hudelem_s* hud);
void HudElem_ClearTypeSettings(game_hudelem_s* hud);
void HudElem_DestroyAll();

// Script side: the creators, the field names of the HUD-element class and the methods.
void GScr_NewHudElem();
void GScr_NewClientHudElem();
void GScr_NewDebugHudElem();
void GScr_AddFieldsForHudElems();

struct scr_entref_t;
// The HUD elements' script method of that name, or null; on a match *pName points to the table's own
// name.
void (*HudElem_GetMethod(const char** pName))(scr_entref_t);
// The table's rows in their order (null past the end).
int HudElem_GetMethodCount();
const char* HudElem_GetMethodName(int index);
