// Campaign progress: the furthest mission reached, the difficulty each was completed on, and the unlocks.
#include "cgame/cg_dvar_services.h"
#include "client/client.h"
#include "core/dvar.h"
#include "platform/gamer_profile.h"
#include "ui/ui_settings.h"

#include <iterator>
#include <string>

const dvar_s* mis_01;
const dvar_s* mis_difficulty;
const dvar_s* mis_cheat;
const dvar_s* mis_01_unlock;
const dvar_s* unlock_all_missions;

namespace
{
// One digit per mission; the menus read single digits of it.
constexpr const char* NO_MISSION_COMPLETED = "00000000000000000000000000000000000000000000000000";
static_assert(std::char_traits<char>::length(NO_MISSION_COMPLETED) == 50);

// What the special button sequence unlocks: every mission of the campaign.
constexpr int UNLOCKED_MISSION = 20;

constexpr DvarTableRow s_campaignDvars[] = {
    Dvar_IntRow(&mis_01, "mis_01", 0, 0, 50, DVAR_ARCHIVE, "Mission 1"),
    Dvar_StringRow(&mis_difficulty, "mis_difficulty", NO_MISSION_COMPLETED, DVAR_ARCHIVE,
                   "Mission difficulty"),
    Dvar_BoolRow(&mis_cheat, "mis_cheat", false, 0, "Set when level unlock cheat is performed"),
    Dvar_IntRow(&mis_01_unlock, "mis_01_unlock", 15, 0, 50, DVAR_ARCHIVE,
                "Maxiumum value of mis_01 to unlock the various modes"),
    Dvar_BoolRow(&unlock_all_missions, "unlock_all_missions", false, DVAR_ARCHIVE,
                 "Set when level unlock cheat is performed"),
};
} // namespace

void Campaign_RegisterDvars()
{
    Dvar_RegisterTable(s_campaignDvars);
}

void Campaign_UnlockAll()
{
    Dvar_SetBoolByName("mis_cheat", true);
}

void UnlockLevels()
{
    Dvar_SetIntByName("mis_01", UNLOCKED_MISSION);
    GamerProfile_UpdateProfileFromDvars(CL_ControllerIndexFromLocalClient(0), PROFILE_WRITE_IF_CHANGED);
}
