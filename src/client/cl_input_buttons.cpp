// The input buttons that "+" and "-" commands press and release, with their held time per frame, the
// requested stance with its tap-and-hold button, the toggled aim, and the second player's switches.
#include "client/cl_bindings.h"

#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "cgame/cg_services.h"
#include "client/cl_input.h"
#include "client/cl_main.h"
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "hud/cg_action_slots.h"
#include "platform/wii_aim.h"
#include "platform/wii_zapper.h"
#include "ui/ui.h"

#include <cstdlib>

// Turns console commands into the button, stance and aim state that command building reads each
// frame. CL_InitInput registers the table of handlers; button presses end in IN_KeyDown and
// releases in IN_KeyUp for one or more slots of playersKb, with the key number and event time
// taken from the command's arguments. CL_KeyState then turns a slot's times into a share of the
// frame and uses them up. The requested stance and the toggled aim live in the client state
// instead, and a held prone or down button blocks requests to change the stance.
kbutton_t playersKb[NUM_BUTTONS];
bool failedBuddyModeAttempt;

namespace
{
constexpr int EF_GRENADE_STANCE = 0x4000; // the stance button throws the primary grenade

// Indexes playersKb. cl_input.cpp uses the same slots as bare numbers, so a value changed here has
// to be changed there too; 28 and 31 have no name here but are used there.
enum ButtonSlot
{
    KB_LEFT = 0,
    KB_RIGHT = 1,
    KB_FORWARD = 2,
    KB_BACK = 3,
    KB_LOOKUP = 4,
    KB_LOOKDOWN = 5,
    KB_MOVELEFT = 6,
    KB_MOVERIGHT = 7,
    KB_STRAFE = 8,
    KB_SPEED = 9,
    KB_UP = 10,
    KB_DOWN = 11,
    KB_UP_ANY = 12,
    KB_MLOOK = 13,
    KB_TOGGLESPEC = 14,
    KB_SPECNEXT = 15,
    KB_SPECPREV = 16,
    KB_ATTACK = 17,
    KB_HOLDBREATH = 18,
    KB_FRAG = 19,
    KB_SMOKE = 20,
    KB_MELEE = 21,
    KB_ACTIVATE = 22,
    KB_RELOAD = 23,
    KB_USERELOAD = 24,
    KB_LEANLEFT = 25,
    KB_LEANRIGHT = 26,
    KB_PRONE = 27,
    KB_THROW = 29,
    KB_SPRINT = 30,
    KB_GAS = 32,
    KB_REVERSE = 33,
    KB_HANDBRAKE = 34,
    KB_CAMERALOCK = 35,
    KB_GESTURESHIFT = 36,
    KB_LOOKSPRING = 37,
    KB_ZAPPERMENU = 38,
    KB_ATTACK_BUDDY = 39,
    KB_USE_RELOAD_BUDDY = 40,
};

const dvar_s* cl_stanceHoldTime;

clientActive_t* Client()
{
    return clients;
}

bool Connected()
{
    return clientUIActives[0].connectionState >= CA_CONNECTED;
}

// A held stance button decides the stance while it is down.
bool StanceBlocked()
{
    return playersKb[KB_PRONE].active || playersKb[KB_DOWN].active;
}

bool PredictedHasFlag(int flag)
{
    const playerState_s* ps = CG_GetPredictedPlayerState(0);
    return ps && (ps->eFlags & flag);
}

void Down(int slot)
{
    IN_KeyDown(&playersKb[slot]);
}

void Up(int slot)
{
    IN_KeyUp(&playersKb[slot]);
}

// Gives the command table a plain function per slot. The form below presses several slots by
// recursion and ends in this one; each press reads the same command arguments, so one key holds
// all the slots.
template <int Slot> void DownCmd()
{
    Down(Slot);
}

template <int Slot> void UpCmd()
{
    Up(Slot);
}

template <int A, int B, int... More> void DownCmd()
{
    Down(A);
    DownCmd<B, More...>();
}

template <int A, int B, int... More> void UpCmd()
{
    Up(A);
    UpCmd<B, More...>();
}

// The forms of a press and a release typed at the console: key -1 from the start of the frame, and a
// release that frees both keys.
void PressTyped(kbutton_t* b)
{
    // A typed press is held as key -1, so typing it twice takes just one of the two places.
    if (b->down[0] == -1 || b->down[1] == -1)
        return;
    if (!b->down[0])
        b->down[0] = -1;
    else if (!b->down[1])
        b->down[1] = -1;
    else
        return;
    if (b->active)
        return;
    // With no press time CL_KeyState counts the whole clock as held, which makes the first frame a
    // full 1.0.
    b->downtime = 0;
    b->active = true;
    b->wasPressed = true;
}

// Leaves wasPressed and msec as they are, so a press released before the next command still counts
// once.
void ReleaseTyped(kbutton_t* b)
{
    b->down[0] = b->down[1] = 0;
    b->active = false;
}

void SetHint(SuccessfulCmdHintType hint)
{
    if (cgArray)
        CG_SetSuccessfulCmdHint(&cgArray[0], hint);
}

// Each press climbs one stance, and a jump needs a press made while standing: from prone the third
// press is the jump. KB_UP_ANY goes down before the checks, since some movement types read it
// whatever the stance.
void IN_UpDown()
{
    Down(KB_UP_ANY);
    if (StanceBlocked() || !Connected() || !Client())
        return;
    clientActive_t& cl = *Client();
    if (cl.stance == CL_STANCE_PRONE)
        cl.stance = CL_STANCE_CROUCH;
    else if (cl.stance == CL_STANCE_CROUCH)
        cl.stance = CL_STANCE_STAND;
    else
        Down(KB_UP);
}

void IN_UpUp()
{
    Up(KB_UP_ANY);
    Up(KB_UP);
}

void IN_GoStandDown()
{
    if (!Connected() || !Client())
        return;
    Down(KB_UP_ANY);
    if (Client()->stance != CL_STANCE_STAND)
        CL_SetStance(0, CL_STANCE_STAND);
    else
        Down(KB_UP);
}

void IN_GoStandUp()
{
    if (!Connected())
        return;
    Up(KB_UP_ANY);
    Up(KB_UP);
}

void IN_LowerStance()
{
    if (!Connected() || StanceBlocked() || !Client())
        return;
    clientActive_t& cl = *Client();
    if (cl.stance == CL_STANCE_STAND)
        cl.stance = CL_STANCE_CROUCH;
    else if (cl.stance == CL_STANCE_CROUCH)
        cl.stance = CL_STANCE_PRONE;
}

void IN_RaiseStance()
{
    if (!Connected() || StanceBlocked() || !Client())
        return;
    clientActive_t& cl = *Client();
    if (cl.stance == CL_STANCE_PRONE)
        cl.stance = CL_STANCE_CROUCH;
    else if (cl.stance == CL_STANCE_CROUCH)
        cl.stance = CL_STANCE_STAND;
}

void IN_ToggleCrouch()
{
    CL_ToggleStance(0, CL_STANCE_CROUCH);
}

void IN_ToggleProne()
{
    CL_ToggleStance(0, CL_STANCE_PRONE);
}

void IN_GoCrouch()
{
    CL_SetStance(0, CL_STANCE_CROUCH);
}

void IN_GoProne()
{
    CL_SetStance(0, CL_STANCE_PRONE);
}

// Starts a tap or a hold. The stance before the press is kept, because the outcome depends on it,
// and crouch is taken at once. A tap from standing or prone therefore ends crouched, while one
// from crouch is turned into standing by IN_StanceUp; a long hold is settled by
// CL_StanceButtonUpdate.
void IN_StanceDown()
{
    if (StanceBlocked() || !Connected() || !Client())
        return;
    clientActive_t& cl = *Client();
    cl.stanceHeld = true;
    cl.stancePosition = cl.stance;
    cl.stanceTime = com_frameTime;
    if (cl.stance != CL_STANCE_CROUCH)
        cl.stance = CL_STANCE_CROUCH;
    if (PredictedHasFlag(EF_GRENADE_STANCE))
        Down(KB_FRAG);
}

void IN_StanceUp()
{
    if (StanceBlocked() || !Connected() || !Client())
        return;
    clientActive_t& cl = *Client();
    // stanceHeld is already false if the hold time ran out, so the release after going prone does
    // not stand the player up.
    if (cl.stanceHeld && cl.stancePosition == CL_STANCE_CROUCH)
        cl.stance = CL_STANCE_STAND;
    cl.stanceHeld = false;
    if (PredictedHasFlag(EF_GRENADE_STANCE))
        Up(KB_FRAG);
}

void IN_ToggleADS()
{
    if (Connected() && Client())
        Client()->usingAds = !Client()->usingAds;
}

void IN_LeaveADS()
{
    if (Connected() && Client())
        Client()->usingAds = false;
}

void IN_ToggleADS_Throw_Down()
{
    IN_ToggleADS();
    Down(KB_THROW);
}

void IN_ToggleADS_Throw_Up()
{
    Up(KB_THROW);
}

// A twisted zapper blocks the press alone. The release needs no such test, as IN_KeyUp ignores a
// key the slot does not hold.
void IN_SpeedThrowDown()
{
    if (IsZapperTwistedPastThreshold())
        return;
    Down(KB_SPEED);
    Down(KB_THROW);
}

void IN_SpeedThrowUp()
{
    Up(KB_SPEED);
    Up(KB_THROW);
}

void IN_CenterView()
{
    // The player state's delta is added to the view angle, so its negative gives a pitch of zero.
    if (Connected() && Client())
        Client()->viewangles[0] = -Client()->snap.ps.delta_angles[0];
}

void IN_MLookDown()
{
    playersKb[KB_MLOOK].active = true;
}

void IN_MLookUp()
{
    if (!Connected())
        return;
    playersKb[KB_MLOOK].active = false;
    if (!Dvar_GetBool("cl_freelook"))
        IN_CenterView();
}

void IN_ToggleView()
{
    if (CL_IsRenderingSplitScreen())
        return;
    const dvar_s* thirdPerson = Dvar_FindVar("cg_thirdPerson");
    if (thirdPerson)
        Dvar_SetBool(thirdPerson, !thirdPerson->current.enabled);
}

void IN_AttackDown()
{
    if (UI_KeyDebounceActive())
        return;
    if (ZapperShouldFirePrimaryGrenade())
        Down(KB_FRAG);
    else if (ZapperShouldFireSecondaryGrenade())
        Down(KB_SMOKE);
    else
        Down(KB_ATTACK);
}

// Releases all three slots because the zapper's state may have changed since the press picked one;
// the slots that do not hold this key ignore it.
void IN_AttackUp()
{
    Up(KB_ATTACK);
    Up(KB_FRAG);
    Up(KB_SMOKE);
}

void IN_ToggleLookSpring()
{
    kbutton_t* b = &playersKb[KB_LOOKSPRING];
    if (b->active)
    {
        ReleaseTyped(b);
        SetHint(SUCCESSFUL_CMD_LOOKSPRING_OFF);
    }
    else
    {
        // The typed forms read no command arguments, so the button stays active with no real key
        // behind it until the next toggle.
        PressTyped(b);
        SetHint(SUCCESSFUL_CMD_LOOKSPRING_ON);
    }
}

bool ZapperMenuAvailable()
{
    return Wii_ZapperIsEnabled() && clientUIActives[0].cgameInitialized && cgArray;
}

void IN_ZapperMenuDown()
{
    if (!ZapperMenuAvailable())
        return;
    cgArray[0].zapperMenuActive = true;
    // The menu holds four more buttons along with its own; IN_ZapperMenuUp has to list the same
    // five, or one would stay held.
    DownCmd<KB_ZAPPERMENU, KB_CAMERALOCK, KB_GESTURESHIFT, KB_SPRINT, KB_HOLDBREATH>();
    if (PredictedHasFlag(EF_GRENADE_STANCE))
        Down(KB_FRAG);
}

void IN_ZapperMenuUp()
{
    if (!ZapperMenuAvailable())
        return;
    cgArray[0].zapperMenuActive = false;
    UpCmd<KB_ZAPPERMENU, KB_CAMERALOCK, KB_GESTURESHIFT, KB_SPRINT, KB_HOLDBREATH>();
    if (PredictedHasFlag(EF_GRENADE_STANCE))
        Up(KB_FRAG);
}

// The second player's buttons first switch the second player in; a refused switch is remembered for the
// HUD's message.
void BuddyButton(int slot, bool down)
{
    const dvar_s* buddyActive = Dvar_FindVar("wii_buddyActive");
    if (!buddyActive)
        return;
    // The press that switches the second player in does nothing else; its release then finds the
    // key missing from the slot and is ignored.
    if (!buddyActive->current.enabled)
    {
        if (Wii_IsBuddyModeAllowed())
            Dvar_SetBool(buddyActive, true);
        else
            failedBuddyModeAttempt = true;
        return;
    }
    // The mode can be withdrawn while it is on, so each press and release checks again, and a
    // refusal switches the second player off.
    if (!Wii_IsBuddyModeAllowed())
    {
        Dvar_SetBool(buddyActive, false);
        failedBuddyModeAttempt = true;
        return;
    }
    if (down)
        Down(slot);
    else
        Up(slot);
}

void IN_AttackBuddyDown()
{
    BuddyButton(KB_ATTACK_BUDDY, true);
}

void IN_AttackBuddyUp()
{
    BuddyButton(KB_ATTACK_BUDDY, false);
}

void IN_UseReloadBuddyDown()
{
    BuddyButton(KB_USE_RELOAD_BUDDY, true);
}

void IN_UseReloadBuddyUp()
{
    BuddyButton(KB_USE_RELOAD_BUDDY, false);
}

void IN_BuddyDropout()
{
    const dvar_s* buddyActive = Dvar_FindVar("wii_buddyActive");
    if (!buddyActive)
        return;
    if (buddyActive->current.enabled)
    {
        Dvar_SetBool(buddyActive, false);
    }
    else if (!Wii_IsBuddyModeAllowed())
    {
        Dvar_SetBool(buddyActive, false);
        failedBuddyModeAttempt = true;
    }
}

struct InputCommand
{
    const char* name;
    void (*function)();
};

// An entry that presses several slots needs a release entry naming the same ones. Adding an entry
// means raising INPUT_COMMAND_COUNT, or the static_assert stops the build.
const InputCommand inputCommands[] = {
    {"centerview", IN_CenterView},
    {"+moveup", IN_UpDown},
    {"-moveup", IN_UpUp},
    {"+movedown", DownCmd<KB_DOWN>},
    {"-movedown", UpCmd<KB_DOWN>},
    {"+left", DownCmd<KB_LEFT>},
    {"-left", UpCmd<KB_LEFT>},
    {"+right", DownCmd<KB_RIGHT>},
    {"-right", UpCmd<KB_RIGHT>},
    {"+forward", DownCmd<KB_FORWARD>},
    {"-forward", UpCmd<KB_FORWARD>},
    {"+back", DownCmd<KB_BACK>},
    {"-back", UpCmd<KB_BACK>},
    {"+lookup", DownCmd<KB_LOOKUP>},
    {"-lookup", UpCmd<KB_LOOKUP>},
    {"+lookdown", DownCmd<KB_LOOKDOWN>},
    {"-lookdown", UpCmd<KB_LOOKDOWN>},
    {"+strafe", DownCmd<KB_STRAFE>},
    {"-strafe", UpCmd<KB_STRAFE>},
    {"+moveleft", DownCmd<KB_MOVELEFT>},
    {"-moveleft", UpCmd<KB_MOVELEFT>},
    {"+moveright", DownCmd<KB_MOVERIGHT>},
    {"-moveright", UpCmd<KB_MOVERIGHT>},
    {"+speed", DownCmd<KB_SPEED>},
    {"-speed", UpCmd<KB_SPEED>},
    {"+attack", IN_AttackDown},
    {"-attack", IN_AttackUp},
    {"+melee", DownCmd<KB_MELEE>},
    {"-melee", UpCmd<KB_MELEE>},
    {"+holdbreath", DownCmd<KB_HOLDBREATH>},
    {"-holdbreath", UpCmd<KB_HOLDBREATH>},
    {"+melee_breath", DownCmd<KB_MELEE, KB_HOLDBREATH>},
    {"-melee_breath", UpCmd<KB_MELEE, KB_HOLDBREATH>},
    {"+frag", DownCmd<KB_FRAG>},
    {"-frag", UpCmd<KB_FRAG>},
    {"+smoke", DownCmd<KB_SMOKE>},
    {"-smoke", UpCmd<KB_SMOKE>},
    {"+breath_sprint", DownCmd<KB_HOLDBREATH, KB_SPRINT>},
    {"-breath_sprint", UpCmd<KB_HOLDBREATH, KB_SPRINT>},
    {"+activate", DownCmd<KB_ACTIVATE>},
    {"-activate", UpCmd<KB_ACTIVATE>},
    {"+reload", DownCmd<KB_RELOAD>},
    {"-reload", UpCmd<KB_RELOAD>},
    {"+usereload", DownCmd<KB_USERELOAD>},
    {"-usereload", UpCmd<KB_USERELOAD>},
    {"+leanleft", DownCmd<KB_LEANLEFT>},
    {"-leanleft", UpCmd<KB_LEANLEFT>},
    {"+leanright", DownCmd<KB_LEANRIGHT>},
    {"-leanright", UpCmd<KB_LEANRIGHT>},
    {"+prone", DownCmd<KB_PRONE>},
    {"-prone", UpCmd<KB_PRONE>},
    {"+stance", IN_StanceDown},
    {"-stance", IN_StanceUp},
    {"+mlook", IN_MLookDown},
    {"-mlook", IN_MLookUp},
    {"toggleads", IN_ToggleADS},
    {"leaveads", IN_LeaveADS},
    {"+throw", DownCmd<KB_THROW>},
    {"-throw", UpCmd<KB_THROW>},
    {"+speed_throw", IN_SpeedThrowDown},
    {"-speed_throw", IN_SpeedThrowUp},
    {"+toggleads_throw", IN_ToggleADS_Throw_Down},
    {"-toggleads_throw", IN_ToggleADS_Throw_Up},
    {"+gas", DownCmd<KB_GAS>},
    {"-gas", UpCmd<KB_GAS>},
    {"+reverse", DownCmd<KB_REVERSE>},
    {"-reverse", UpCmd<KB_REVERSE>},
    {"+handbrake", DownCmd<KB_HANDBRAKE>},
    {"-handbrake", UpCmd<KB_HANDBRAKE>},
    {"lowerstance", IN_LowerStance},
    {"raisestance", IN_RaiseStance},
    {"togglecrouch", IN_ToggleCrouch},
    {"toggleprone", IN_ToggleProne},
    {"goprone", IN_GoProne},
    {"gocrouch", IN_GoCrouch},
    {"+gostand", IN_GoStandDown},
    {"-gostand", IN_GoStandUp},
    {"+specNext", DownCmd<KB_SPECNEXT>},
    {"-specNext", UpCmd<KB_SPECNEXT>},
    {"+specPrev", DownCmd<KB_SPECPREV>},
    {"-specPrev", UpCmd<KB_SPECPREV>},
    {"+toggleSpec", DownCmd<KB_TOGGLESPEC>},
    {"-toggleSpec", UpCmd<KB_TOGGLESPEC>},
    {"toggleView", IN_ToggleView},
    {"+sprint", DownCmd<KB_SPRINT>},
    {"-sprint", UpCmd<KB_SPRINT>},
    {"+cameralock", DownCmd<KB_CAMERALOCK>},
    {"-cameralock", UpCmd<KB_CAMERALOCK>},
    {"+gestureshift", DownCmd<KB_GESTURESHIFT>},
    {"-gestureshift", UpCmd<KB_GESTURESHIFT>},
    {"+gestureshift_and_cameralock", DownCmd<KB_CAMERALOCK, KB_GESTURESHIFT>},
    {"-gestureshift_and_cameralock", UpCmd<KB_CAMERALOCK, KB_GESTURESHIFT>},
    {"+sprint_and_cameralock", DownCmd<KB_CAMERALOCK, KB_SPRINT, KB_HOLDBREATH>},
    {"-sprint_and_cameralock", UpCmd<KB_CAMERALOCK, KB_SPRINT, KB_HOLDBREATH>},
    {"togglelookspring", IN_ToggleLookSpring},
    {"+lookspring", DownCmd<KB_LOOKSPRING>},
    {"-lookspring", UpCmd<KB_LOOKSPRING>},
    {"+attack_buddy", IN_AttackBuddyDown},
    {"-attack_buddy", IN_AttackBuddyUp},
    {"+use_reload_buddy", IN_UseReloadBuddyDown},
    {"-use_reload_buddy", IN_UseReloadBuddyUp},
    {"buddy_dropout", IN_BuddyDropout},
    {"+zappermenu", IN_ZapperMenuDown},
    {"-zappermenu", IN_ZapperMenuUp},
};
constexpr int INPUT_COMMAND_COUNT = 104;
static_assert(std::size(inputCommands) == INPUT_COMMAND_COUNT);
cmd_function_s inputCommandRecords[INPUT_COMMAND_COUNT];
} // namespace

// ---- buttons ----------------------------------------------------------------------------------------

void IN_KeyDown(kbutton_t* b)
{
    const char* c = Cmd_Argv(1);
    const int k = c[0] ? std::atoi(c) : -1;
    // Repeats of a held key stop here, so one key cannot take both places.
    if (k == b->down[0] || k == b->down[1])
        return;
    if (!b->down[0])
    {
        b->down[0] = k;
    }
    else if (!b->down[1])
    {
        b->down[1] = k;
    }
    else
    {
        // The third key is not recorded, so its release is ignored too and the button goes up with
        // the first two.
        Com_Printf(CON_CHANNEL_CLIENT, "Three keys down for a button!\n");
        return;
    }
    // A second key on an active button must not restart its time, or the part already held would
    // be lost.
    if (b->active)
        return;
    b->downtime = static_cast<unsigned int>(std::atoi(Cmd_Argv(2)));
    b->active = true;
    b->wasPressed = true;
}

void IN_KeyUp(kbutton_t* b)
{
    const char* c = Cmd_Argv(1);
    if (!c[0])
    {
        ReleaseTyped(b);
        return;
    }
    const int k = std::atoi(c);
    if (b->down[0] == k)
        b->down[0] = 0;
    else if (b->down[1] == k)
        b->down[1] = 0;
    else
        return;
    if (b->down[0] || b->down[1])
        return;
    b->active = false;
    const unsigned int uptime = static_cast<unsigned int>(std::atoi(Cmd_Argv(2)));
    // Adds the time since the press, or since CL_KeyState last read the held button: down at 1000
    // and up at 1006 adds 6. A release without a time is taken as half a frame.
    if (uptime)
        b->msec += uptime - b->downtime;
    else
        b->msec += static_cast<unsigned int>(frame_msec / 2);
}

// Returns the held share of the frame, 0 to 1. The time is used up as it is read: in a 16 ms frame
// a 6 ms tap gives 6 / 16 = 0.375, and the next read gives 0.
float CL_KeyState(kbutton_t* key)
{
    unsigned int msec = key->msec;
    key->msec = 0;
    if (key->active)
    {
        const unsigned int now = static_cast<unsigned int>(com_frameTime);
        if (!key->downtime)
            msec = now;
        else
            msec += now - key->downtime;
        key->downtime = now;
    }
    if (!msec)
        return 0.0f;
    // Caps the share at 1. A frame_msec of zero also returns here, which keeps the division below
    // from dividing by zero.
    if (msec >= static_cast<unsigned int>(frame_msec))
        return 1.0f;
    return static_cast<float>(msec) / static_cast<float>(frame_msec);
}

// ---- stance -----------------------------------------------------------------------------------------

void CL_SetStance(int localClientNum, StanceState stance)
{
    // The request is dropped, not delayed, while a prone or down button is held.
    if (!StanceBlocked() && Client())
        Client()->stance = stance;
}

void CL_ToggleStance(int localClientNum, StanceState stance)
{
    if (StanceBlocked() || !Client())
        return;
    clientActive_t& cl = *Client();
    // Asking for the current stance stands the player up: crouch toggled twice returns to
    // standing, but prone toggled from crouch goes prone.
    cl.stance = cl.stance == stance ? CL_STANCE_STAND : stance;
}

// Settles a held stance button once the hold time is over: from prone the player stands, otherwise
// goes prone. At 300 a press at 5000 takes effect from 5300. Client() is used without a null test,
// so the client must exist, as it does in CL_CreateCmd.
void CL_StanceButtonUpdate(int localClientNum)
{
    clientActive_t& cl = *Client();
    const int holdTime = cl_stanceHoldTime ? cl_stanceHoldTime->current.integer : 300;
    if (!cl.stanceHeld || com_frameTime - cl.stanceTime < holdTime)
        return;
    cl.stance = cl.stancePosition == CL_STANCE_PRONE ? CL_STANCE_STAND : CL_STANCE_PRONE;
    cl.stanceHeld = false;
}

// Keeps the prone and crouch bits exclusive and clears both for standing, replacing what slots 27
// and 28 gave. 0x1000 marks a stance held by a button, which this remembered stance is not.
void CL_AddCurrentStanceToCmd(int localClientNum, usercmd_s* cmd)
{
    switch (Client()->stance)
    {
    case CL_STANCE_CROUCH:
        cmd->buttons = (cmd->buttons | 0x200) & ~0x100;
        break;
    case CL_STANCE_PRONE:
        cmd->buttons = (cmd->buttons | 0x100) & ~0x200;
        break;
    default:
        cmd->buttons &= ~(0x100 | 0x200);
        break;
    }
    cmd->buttons &= ~0x1000;
}

// Reads the button itself rather than g_wiiGestureShiftOn, so leaning still works at full aim,
// where that flag is off.
bool CL_IsGestureShiftKeyPressed(int localClientNum)
{
    return playersKb[KB_GESTURESHIFT].active;
}

// ReleaseTyped frees both keys, so a toggle also ends a lock held through +cameralock.
void IN_CameraLockToggle()
{
    kbutton_t* b = &playersKb[KB_CAMERALOCK];
    if (b->active)
    {
        ReleaseTyped(b);
        SetHint(SUCCESSFUL_CMD_CAMLOCK_OFF);
    }
    else
    {
        PressTyped(b);
        SetHint(SUCCESSFUL_CMD_CAMLOCK_ON);
    }
}

// ---- start-up ---------------------------------------------------------------------------------------

void CL_InitInput()
{
    for (int i = 0; i < INPUT_COMMAND_COUNT; ++i)
        Cmd_AddCommandInternal(inputCommands[i].name, inputCommands[i].function, &inputCommandRecords[i]);
    // The minimum above 0 keeps an untouched trigger from counting as an attack in CL_GamepadMove.
    Dvar_RegisterFloat("cl_analog_attack_threshold", 0.8f, 0.0001f, 1.0f, 0, "The threshold before firing");
    cl_stanceHoldTime = Dvar_RegisterInt("cl_stanceHoldTime", 300, 0, 1000, 0,
                                         "The time to hold the stance button before the player goes prone");
    Dvar_RegisterBool("cl_nodelta", false, 0, "The server does not send snapshot deltas");
    Dvar_RegisterInt("cl_freemove", 0, 0, 3, 0, "Fly about the level");
    Dvar_RegisterFloat("cl_freemoveScale", 1.0f, 0.0f, 5.0f, 0x80,
                       "Scale how fast you move in cl_freemove mode");
    Dvar_RegisterBool("wii_gestureDebug", false, 0, "Displays gesture-related debug info.");
}

// Removes the commands by name; the dvars registered above are left in place, and
// cl_stanceHoldTime keeps its pointer.
void CL_ShutdownInput()
{
    for (const InputCommand& command : inputCommands)
        Cmd_RemoveCommand(command.name);
}
