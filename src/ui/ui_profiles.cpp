// The front end's view of the five player-profile slots (list, selection, create, rename, delete, load),
// the timing of the "saving" notice and the confirmation of a completed save, the selected save's picture
// and text, and the check of the language chosen in the options. The profiles themselves are the engine
// core's, the save writing the save device's.
#include "ui/ui_frontend.h"

#include "client/cl_scrplace.h"
#include "core/call_trace.h"
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/localization.h"
#include "core/profiles.h"
#include "core/q_shared.h"
#include "game/g_save_memory.h"
#include "platform/sys_services.h"
#include "render/r_material.h"
#include "ui/ui.h"
#include "ui/ui_draw.h"
#include "ui/ui_ownerdraw.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

// Keeps the menus' copy of the profile names in step with the engine core and passes the player's
// choices on to it. The dvar ui_playerProfileSelectedIndex carries the chosen slot between calls:
// selecting writes it, and create, rename, delete and load read it back, so a slot has to be
// selected first. The save notice runs on this shared record, which UI_UpdateSaveUI advances and
// whose pending command UI_SaveComplete runs and clears. Listed saves are found by file name
// through the display order, which maps screen positions to list indices.
SaveTimeGlob ui_saveTimeGlob;

namespace
{
constexpr int FEEDER_PLAYER_PROFILES = 24;
constexpr int PROFILE_NEW_NAME_SIZE = 32; // a typed name keeps its first 31 characters
constexpr int SAVE_SHOT_IMAGE_TRACK = 3;
constexpr const char* UNKNOWN_SAVE_MATERIAL = "unknownsave";
// Slot numbers and names pass straight between the menus and the engine core, so both sides must
// agree on the slot count and the name size.
static_assert(PROFILE_NEW_NAME_SIZE == PLAYER_PROFILE_NAME_SIZE &&
              MAX_PLAYER_PROFILES == PLAYER_PROFILE_COUNT);

// The engine core names a profile by its slot's folder, the digit of the slot.
struct ProfileDir
{
    char text[2];
};

// Slot 3 gives "3". One character holds the number, so this works for 0 to 9 only. The text is
// returned by value and lives as long as the caller's ProfileDir.
ProfileDir UI_PlayerProfileDir(int slot)
{
    return {{static_cast<char>('0' + slot), '\0'}};
}

// The unsigned cast lets one comparison refuse both ends: -1 becomes a huge number and fails like
// a slot that is too high.
bool UI_IsPlayerProfileSlot(int slot)
{
    return static_cast<unsigned>(slot) < static_cast<unsigned>(MAX_PLAYER_PROFILES);
}

// The profile list is kept in client 0's record, whichever client a profile is loaded for.
uiInfo_s* UI_Info()
{
    return UI_GetInfo(0);
}

void UI_CreateOrRenamePlayerProfile(bool rename)
{
    UiContext* dc = UI_FrontEndContext(0);
    const char* typed = Dvar_GetString("ui_playerProfileNameNew");
    if (!*typed)
    {
        Menus_OpenByName(dc, "profile_blank_popmenu");
        return;
    }
    char name[PROFILE_NEW_NAME_SIZE];
    I_strncpyz(name, typed, sizeof(name));
    // From here on only the copy is used, since emptying the dvar may change the text behind
    // typed. A failure further down therefore leaves the entry field empty.
    Dvar_SetStringByName("ui_playerProfileNameNew", "");

    const int slot = Dvar_GetInt("ui_playerProfileSelectedIndex");
    if (!UI_IsPlayerProfileSlot(slot))
        return;
    const ProfileDir dir = UI_PlayerProfileDir(slot);
    const bool done = rename ? Com_RenamePlayerProfile(dir.text, name) : Com_NewPlayerProfile(dir.text, name);
    if (!done)
    {
        Menus_OpenByName(dc, rename ? "profile_rename_fail_popmenu" : "profile_create_fail_popmenu");
        return;
    }
    // The name has to be stored before the selection below, because UI_SelectPlayerProfile copies
    // it from this table into ui_playerProfileSelected.
    UI_Info()->playerProfileName[slot] = String_Alloc(name);
    if (rename)
        Dvar_SetStringByName("com_playerProfile", name);
    UI_SelectPlayerProfileIndex(slot);
    UI_SelectPlayerProfile(slot);
    // Takes its slot from the index dvar that the selection just wrote, so it must come after it.
    UI_LoadPlayerProfile(0);
    if (rename)
    {
        Menus_CloseByName(dc, "profile_rename_popmenu");
        Menus_OpenByName(dc, "player_profile");
    }
    else
    {
        Menus_CloseByName(dc, "profile_create_popmenu");
        Menus_CloseByName(dc, "player_profile");
    }
}

void UI_ClearSaveExecOnSuccess()
{
    std::memset(ui_saveTimeGlob.execOnSuccess, 0, sizeof(ui_saveTimeGlob.execOnSuccess));
    ui_saveTimeGlob.hasExecOnSuccess = false;
}

// The listed save at a display position, or null for a position or list index outside the list.
const SavegameInfo* UI_ListedSavegame(const uiInfo_s* info, int position)
{
    // Only the list index is range-checked; position is used as it stands, so the caller must keep
    // it inside displaySavegames.
    const int listIndex = info->savegameStatus.displaySavegames[position];
    return listIndex >= 0 && listIndex < MAX_SAVEGAMES ? &info->savegameList[listIndex] : nullptr;
}

Material* UI_UnknownSaveMaterial()
{
    return Material_RegisterHandle(UNKNOWN_SAVE_MATERIAL, SAVE_SHOT_IMAGE_TRACK);
}

// The listed save's picture, registered once and kept until another save's image is asked for.
Material* UI_SaveGameShotMaterial(uiInfo_s* info, const SavegameInfo* save)
{
    const char* imageName = save->imageName ? save->imageName : "";
    // The picture is tested before the name because a zeroed record holds an empty name, which
    // would match a save without an image while no picture is held yet.
    if (info->sshotImage && !I_strnicmp(imageName, info->sshotImageName, sizeof(info->sshotImageName)))
        return info->sshotImage;
    Material* picture = *imageName ? Material_RegisterRawImage(imageName, SAVE_SHOT_IMAGE_TRACK) : nullptr;
    if (!picture)
        picture = UI_UnknownSaveMaterial();
    // The fallback picture is stored under the requested name too, so an image that could not be
    // registered is not tried again at the next draw of the same save.
    info->sshotImage = picture;
    I_strncpyz(info->sshotImageName, imageName, sizeof(info->sshotImageName));
    return picture;
}
} // namespace

// ---- profiles ---------------------------------------------------------------------------------------

void UI_AddPlayerProfiles()
{
    COM_TRACE_CALL();
    uiInfo_s* info = UI_Info();
    for (int slot = 0; slot < MAX_PLAYER_PROFILES; ++slot)
    {
        const char* name = Com_GetPlayerProfile(0, slot);
        // A null entry marks an empty slot, and the search after a delete relies on it. The core's
        // name is read without a null test, so an unused slot must come back as an empty string.
        info->playerProfileName[slot] = *name ? String_Alloc(name) : nullptr;
    }
    UI_SelectPlayerProfileIndex(0);
}

// Moves the highlighted row in the visible open menus, from the top of the stack down. It writes
// no dvar itself; UI_SelectPlayerProfile does that, which is why callers often use both.
void UI_SelectPlayerProfileIndex(int slot)
{
    UiContext* dc = UI_FrontEndContext(0);
    for (int i = dc->openMenuCount - 1; i >= 0; --i)
    {
        menuDef_t* menu = dc->menuStack[i];
        if (Menu_IsVisible(dc, menu))
            Menu_SetFeederSelection(dc, menu, FEEDER_PLAYER_PROFILES, slot, nullptr);
    }
}

void UI_SelectPlayerProfile(int slot)
{
    if (!UI_IsPlayerProfileSlot(slot))
        return;
    // An empty slot can be selected, as creating a profile needs one. The index then moves while
    // ui_playerProfileSelected keeps its earlier text.
    if (const char* name = UI_Info()->playerProfileName[slot])
        Dvar_SetStringByName("ui_playerProfileSelected", name);
    Dvar_SetIntByName("ui_playerProfileSelectedIndex", slot);
}

// Highlights the slot of the profile in use, and leaves the selection alone when that slot is out
// of range or has no name.
void UI_SelectActivePlayerProfile()
{
    COM_TRACE_CALL();
    const int slot = Dvar_GetInt("com_playerProfileSlot");
    if (!UI_IsPlayerProfileSlot(slot))
        return;
    const char* name = UI_Info()->playerProfileName[slot];
    if (name && *name)
        UI_SelectPlayerProfileIndex(slot);
}

bool UI_CheckNewPlayerProfileNameLen()
{
    return true;
}

void UI_CreatePlayerProfile()
{
    COM_TRACE_CALL();
    UI_CreateOrRenamePlayerProfile(false);
}

void UI_RenamePlayerProfile()
{
    COM_TRACE_CALL();
    UI_CreateOrRenamePlayerProfile(true);
}

void UI_DeletePlayerProfile()
{
    COM_TRACE_CALL();
    const int slot = Dvar_GetInt("ui_playerProfileSelectedIndex");
    if (!UI_IsPlayerProfileSlot(slot))
        return;
    if (!Com_DeletePlayerProfile(UI_PlayerProfileDir(slot).text))
    {
        Menus_OpenByName(UI_FrontEndContext(0), "profile_delete_fail_popmenu");
        return;
    }
    uiInfo_s* info = UI_Info();
    // Cleared only after the core has deleted the profile, so a failed delete leaves the slot
    // listed.
    info->playerProfileName[slot] = nullptr;
    // The selection moves on to the next listed slot, wrapping; with none left it stays.
    for (int step = 1; step < MAX_PLAYER_PROFILES; ++step)
    {
        // With five slots and slot 3 deleted this tries 4, 0, 1 and 2. The loop ends before a full
        // turn, which would lead back to slot 3.
        const int next = (slot + step) % MAX_PLAYER_PROFILES;
        if (info->playerProfileName[next])
        {
            UI_SelectPlayerProfile(next);
            UI_SelectPlayerProfileIndex(next);
            return;
        }
    }
}

void UI_LoadPlayerProfile(int localClientNum)
{
    COM_TRACE_CALL_ARGS("%d", localClientNum);
    const int slot = Dvar_GetInt("ui_playerProfileSelectedIndex");
    if (UI_IsPlayerProfileSlot(slot))
        Com_ChangePlayerProfile(localClientNum, UI_PlayerProfileDir(slot).text);
}

// ---- the save notice --------------------------------------------------------------------------------

void UI_UpdateSaveUI(int localClientNum)
{
    SaveTimeGlob& glob = ui_saveTimeGlob;
    if (!glob.hasfirstFrameShown)
    {
        Com_Printf(CON_CHANNEL_UI, "Save Message First Frame Shown: %i\n", Sys_Milliseconds());
        glob.hasfirstFrameShown = true;
    }
    // The commit is queued only once the notice is on screen, so that the player sees it while the
    // flash write holds the frame.
    if (glob.callWrite)
    {
        Cbuf_AddText(localClientNum, "savegame_lastcommit\n");
        // Cleared at once so that each request queues a single commit.
        glob.callWrite = false;
    }
    if (!glob.isSaving)
        return;
    // The setting is in seconds: 1.5 gives 1500 ms.
    const int minTime = static_cast<int>(1000.0f * Dvar_GetFloat("ui_saveMessageMinTime"));
    // Subtracting in 64 bits keeps the difference from overflowing an int.
    const int64_t shown = static_cast<int64_t>(Sys_Milliseconds()) - glob.saveTime;
    // Both conditions must be met before the notice closes. With a minimum of 1500 and a start at
    // 10000 it still stays at 11500; from 11501 it closes once the device is idle.
    if (shown <= minTime || SaveDevice_IsAccessingDevice())
        return;
    glob.saveTime = 0;
    // Later calls now return at the isSaving test, so the menu is closed once for each save.
    glob.isSaving = false;
    Dvar_SetBoolByName("ui_isSaving", false);
    if (glob.saveMenuName)
        Menus_CloseByName(UI_FrontEndContext(0), glob.saveMenuName);
    Com_Printf(CON_CHANNEL_UI, "Save Message Last Frame Shown: %i\n", Sys_Milliseconds());
}

void UI_SaveComplete(int localClientNum)
{
    COM_TRACE_CALL_ARGS("%d", localClientNum);
    // A failed save keeps the text for a later completion or revert.
    if (!SaveDevice_IsSaveSuccessful())
        return;
    if (ui_saveTimeGlob.hasExecOnSuccess)
    {
        // One byte larger than the stored command, so that a command filling its buffer still has
        // room for the newline that ends it.
        char text[sizeof(ui_saveTimeGlob.execOnSuccess) + 1];
        std::snprintf(text, sizeof(text), "%s\n", ui_saveTimeGlob.execOnSuccess);
        Cbuf_AddText(localClientNum, text);
    }
    // Clearing after the command is queued keeps a second completion from running it again.
    UI_ClearSaveExecOnSuccess();
}

// Drops the pending command without running it, so it cannot fire on a later, unrelated save.
void UI_SaveRevert(int localClientNum)
{
    COM_TRACE_CALL_ARGS("%d", localClientNum);
    UI_ClearSaveExecOnSuccess();
}

// ---- language ---------------------------------------------------------------------------------------

void UI_VerifyLanguage()
{
    COM_TRACE_CALL();
    const int current = Dvar_GetInt("loc_language");
    const int chosen = Dvar_GetInt("ui_language");
    const int available = SEH_VerifyLanguageSelection(chosen);
    if (available != chosen)
        Dvar_SetIntByName("ui_language", available);
    Dvar_SetBoolByName("ui_languagechanged", chosen != current);
}

// ---- the listed saves -------------------------------------------------------------------------------

int UI_SavegameIndexFromFilename(int localClientNum, const char* fileName)
{
    const uiInfo_s* info = UI_GetInfo(localClientNum);
    // The display order holds fewer positions than the list holds saves.
    const int count = std::min(info->savegameCount, MAX_DISPLAY_SAVEGAMES);
    for (int position = 0; position < count; ++position)
    {
        const SavegameInfo* save = UI_ListedSavegame(info, position);
        // Names are compared without regard to case, and the first match in display order wins.
        // Positions without a valid list entry or file name are passed over.
        if (save && save->savegameFile && !I_stricmp(save->savegameFile, fileName))
            return position;
    }
    return -1;
}

// Turns the display position into an index into savegameList: if the file is at position 2 and
// displaySavegames[2] is 7, the result is 7. A result other than -1 has already passed the range
// check in UI_ListedSavegame.
int UI_SavegameIndexFromFilename2(int localClientNum, const char* fileName)
{
    const int position = UI_SavegameIndexFromFilename(localClientNum, fileName);
    return position < 0 ? -1 : UI_GetInfo(localClientNum)->savegameStatus.displaySavegames[position];
}

void UI_DrawSaveGameShot(int localClientNum, const rectDef_s* rect, float /*scale*/, const float* color)
{
    uiInfo_s* info = UI_GetInfo(localClientNum);
    const int index = UI_SavegameIndexFromFilename2(localClientNum, info->savegameName);
    // The index can be used directly here because the lookup returns either -1 or a checked one.
    // An unlisted save shows the unknown picture and leaves the kept one untouched.
    Material* picture =
        index < 0 ? UI_UnknownSaveMaterial() : UI_SaveGameShotMaterial(info, &info->savegameList[index]);
    UI_DrawHandlePic(&scrPlaceFull, rect->x, rect->y, rect->w, rect->h, rect->horzAlign, rect->vertAlign,
                     color, picture);
}

const char* UI_GetSavegameInfo(int localClientNum)
{
    const char* text = SEH_LocalizeTextMessage(UI_GetInfo(localClientNum)->savegameInfo,
                                               "Savegame Description Text", LOCMSG_SAFE);
    // The painter shows the text as the item's: never null.
    return text ? text : "";
}

// ---- the save device's reads ------------------------------------------------------------------------

void UI_ShowReadingSaveDevicePopup(int localClientNum) {}

void UI_HideReadingSaveDevicePopup(int localClientNum) {}
