// HUD elements of the server game: the pool whose slots are script objects of class 1, and their script
// fields and strings.
#pragma once

#include "bgame/bg_public.h" // hudelem_s

#include "script/scr_variable.h" // scriptInstance_t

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

struct scr_entref_t;
// The HUD elements' script method of that name, or null; on a match *pName points to the table's own
// name.
void (*HudElem_GetMethod(const char** pName))(scr_entref_t);
