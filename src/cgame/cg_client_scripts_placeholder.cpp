// The client script library's side of the script load, with the least behaviour until it is built: no
// class maps or fields, no constant strings, and no label is required.
#include "cgame/cg_scripts.h"

#include "cgame/cg_main_services.h"
#include "core/call_trace.h"
#include "game_script/game_script.h"

#include <iterator>

void CScr_PostLoadScripts()
{
    COM_TRACE_CALL();
}

// The handles go back into the record in load order, the level script last.
void CScr_SetClientScripts(ScriptFunctions* functions)
{
    COM_TRACE_CALL();
    static constexpr int cscr_data_t::*order[] = {
        &cscr_data_t::delete_,
        &cscr_data_t::initstructs,
        &cscr_data_t::createstruct,
        &cscr_data_t::clientsysstatechange,
        &cscr_data_t::maprestart,
        &cscr_data_t::localclientconnect,
        &cscr_data_t::localclientdisconnect,
        &cscr_data_t::entityspawned,
        &cscr_data_t::scriptmodelspawned,
        &cscr_data_t::footstep,
        &cscr_data_t::activateexploder,
        &cscr_data_t::deactivateexploder,
        &cscr_data_t::levelnotify,
        &cscr_data_t::levelscript,
    };
    static_assert(std::size(order) == CG_CLIENT_SCRIPT_FUNCTION_COUNT);
    for (int cscr_data_t::*field : order)
        cg_scr_data.*field =
            functions->count < functions->maxSize ? functions->address[functions->count++] : 0;
}
