// User command building: once a frame the input buttons, the sticks and the pointer become one user
// command in the ring of 128 (turns applied to the view first, so commands carry absolute angles), with
// pointer aim, nunchuk lean, the location-selection cursor and aim assist worked in; and the pointer
// event entry.
#include "client/cl_bindings.h"

#include "aim_assist/aim_assist.h"
#include "bgame/bg_player.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "cgame/cg_services.h"
#include "client/cl_console.h"
#include "client/cl_input.h"
#include "client/cl_main.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/q_math.h"
#include "hud/cg_action_slots.h"
#include "platform/gamer_profile.h"
#include "platform/gpad.h"
#include "platform/input.h"
#include "platform/wii_aim.h"
#include "platform/wii_zapper.h"
#include "ui/ui.h"

#include <cmath>
#include <cstring>

// Builds one user command a frame from buttons, sticks and pointer and stores it in the client's
// ring. CL_Input does this in play and CL_CreateCmdsDuringConnection before it; both end in
// CL_CreateCmd, which turns the view, then fills in buttons, key moves and gamepad input, and lets
// CL_FinishMove add time, angles and weapons. The stages share playersKb, the client state and the
// camera lock flags. Reading a button uses up its held time or its press, so the order matters and
// a stage must not run twice in a frame. During location selection a map cursor replaces the
// middle stages.
bool g_wiiGestureShiftOn;
bool g_wiiCameraLockedX;
bool g_wiiCameraLockedY;

namespace
{
// 65536 / 360: a full turn fills 16 bits, so 90 degrees becomes 16384.
constexpr float ANGLE_UNITS_PER_DEGREE = 182.04445f;
constexpr float DEGREES_PER_RADIAN = 57.2958f;
constexpr int SNAPSHOT_LEAD_MSEC = 5000; // a command runs at most this far ahead of the last snapshot
constexpr float PITCH_CHANGE_LIMIT = 90.0f;
constexpr int HOME_KEY = 182;

constexpr int BUTTON_ATTACK = 0x1;
constexpr int BUTTON_SPRINT = 0x2;
constexpr int BUTTON_LEANLEFT = 0x40;
constexpr int BUTTON_LEANRIGHT = 0x80;
constexpr int BUTTON_PRONE = 0x100;
constexpr int BUTTON_CROUCH = 0x200;
constexpr int BUTTON_UP = 0x400;
constexpr int BUTTON_ADS = 0x800;
constexpr int BUTTON_STANCE_HELD = 0x1000;
constexpr int BUTTON_LOCATION_CONFIRM = 0x10000;
constexpr int BUTTON_LOCATION_CANCEL = 0x20000;
constexpr int BUTTON_CAMERALOCK = 0x800000;
constexpr int BUTTON_GESTURESHIFT = 0x1000000;
constexpr int BUTTON_KEYCATCH = 0x20000000;

// Pairs an index into playersKb with the command bit it gives. The indices are the ButtonSlot
// values of cl_input_buttons.cpp, which are private to that file, so renumbering there means
// changing the numbers here by hand.
struct SlotBit
{
    int slot;
    int bit;
};

// The buttons that give bits while the controller is usable.
const SlotBit buttonBits[] = {
    {17, 0x1},       {18, 0x2000},    {19, 0x4000},    {20, 0x8000},    {21, 0x4},      {22, 0x8},
    {23, 0x10},      {24, 0x20},      {25, 0x40},      {26, 0x80},      {27, 0x100},    {28, 0x200},
    {10, 0x400},     {29, 0x400000},  {32, 0x80000},   {33, 0x100000},  {34, 0x200000}, {35, 0x800000},
    {36, 0x1000000}, {38, 0x8000000}, {39, 0x2000000}, {40, 0x4000000},
};

// The buttons released after the home key, so that nothing held while its menu was open goes on; the
// throw, camera lock and gesture shift keep their state.
const SlotBit homeCancelBits[] = {
    {17, 0x1},      {18, 0x2000},   {19, 0x4000},    {20, 0x8000},    {21, 0x4},
    {22, 0x8},      {23, 0x10},     {24, 0x20},      {25, 0x40},      {26, 0x80},
    {27, 0x100},    {28, 0x200},    {10, 0x400},     {31, 0x40000},   {32, 0x80000},
    {33, 0x100000}, {34, 0x200000}, {39, 0x2000000}, {40, 0x4000000}, {38, 0x8000000},
};

bool s_homeKeyWasPressed;

float DvarFloat(const char* name, float fallback)
{
    const dvar_s* dvar = Dvar_FindVar(name);
    return dvar ? dvar->current.value : fallback;
}

bool DvarBool(const char* name)
{
    const dvar_s* dvar = Dvar_FindVar(name);
    return dvar && dvar->current.enabled;
}

float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

// Returns the held share of the frame, 0 to 1, and uses it up: CL_KeyState zeroes the stored time,
// so a second read in the same frame finds nothing left.
float ButtonState(int slot)
{
    return CL_KeyState(&playersKb[slot]);
}

int KeyMoveUnits(int slot)
{
    return static_cast<int>(127.0f * ButtonState(slot));
}

// A press and release between two commands leaves active false but wasPressed true, so the tap
// still reaches one command. Clearing wasPressed keeps it out of the next.
void GiveBit(usercmd_s* cmd, const SlotBit& sb)
{
    kbutton_t& b = playersKb[sb.slot];
    if (b.active || b.wasPressed)
        cmd->buttons |= sb.bit;
    b.wasPressed = false;
}

// Turns the view by the keys in degrees per second: at 140 and a 16 ms frame a held key turns
// 0.016 * 140 = 2.24 degrees, or 3.36 with slot 9 held and a factor of 1.5.
void CL_AdjustAngles(clientActive_t& cl)
{
    float speed = 0.001f * static_cast<float>(cls.frametime);
    if (playersKb[9].active)
        speed *= DvarFloat("cl_anglespeedkey", 1.5f);
    const float yawSpeed = DvarFloat("cl_yawspeed", 140.0f);
    const float pitchSpeed = DvarFloat("cl_pitchspeed", 140.0f);
    // With slot 8 held the turn keys mean sideways movement. Their held time is left unread, since
    // CL_KeyMove reads slots 0 and 1 later in the same frame.
    if (!playersKb[8].active)
    {
        cl.viewangles[1] -= speed * yawSpeed * ButtonState(1);
        cl.viewangles[1] += speed * yawSpeed * ButtonState(0);
    }
    cl.viewangles[0] -= speed * pitchSpeed * ButtonState(4);
    cl.viewangles[0] += speed * pitchSpeed * ButtonState(5);
}

// Has three outcomes. While the home key is down no bits are given; on a usual frame each slot
// gives its bit; on the first frame after the home key, or on any frame with an unusable
// controller, the slots are released instead.
void CL_CmdButtons(int localClientNum, clientActive_t& cl, usercmd_s* cmd)
{
    const bool usable = Wii_IsControllerInValidState();
    if (Key_IsDown(localClientNum, HOME_KEY) && usable)
    {
        s_homeKeyWasPressed = true;
        return;
    }
    if (!s_homeKeyWasPressed && usable)
    {
        for (const SlotBit& sb : buttonBits)
            GiveBit(cmd, sb);
        if (clientUIActives[0].keyCatchers && !DvarBool("cl_bypassMouseInput"))
            cmd->buttons |= BUTTON_KEYCATCH;
        const int pmType = cl.snap.ps.pm_type;
        // Slot 12 goes down on an up press in any stance, whereas slot 10 needs the player to
        // stand. These movement types take slot 12, so up works there whatever the stance.
        if (clientUIActives[0].connectionState > CA_CONNECTED && pmType >= 2 && pmType <= 4)
            GiveBit(cmd, {12, BUTTON_UP});
        return;
    }
    for (const SlotBit& sb : homeCancelBits)
    {
        // The keys recorded in down[] are left alone, so IN_KeyDown ignores repeats of a key still
        // held and the button stays off until a fresh press.
        playersKb[sb.slot].active = false;
        playersKb[sb.slot].wasPressed = false;
        cmd->buttons &= ~sb.bit;
    }
    s_homeKeyWasPressed = false;
}

// Writes stance, aim and key movement over the bits CL_CmdButtons left, so it must run after it;
// it also sets the camera lock flags that CL_GamepadMove reads.
void CL_KeyMove(int localClientNum, clientActive_t& cl, usercmd_s* cmd)
{
    if (playersKb[27].active)
        cmd->buttons = ((cmd->buttons | BUTTON_PRONE) & ~BUTTON_CROUCH) | BUTTON_STANCE_HELD;
    else if (playersKb[11].active)
        cmd->buttons = ((cmd->buttons | BUTTON_CROUCH) & ~BUTTON_PRONE) | BUTTON_STANCE_HELD;
    else
    {
        CL_StanceButtonUpdate(localClientNum);
        CL_AddCurrentStanceToCmd(localClientNum, cmd);
    }
    // Slot 9 inverts the toggled aim: with the toggle on, holding the key clears the aim bit, and
    // with it off, holding the key sets it.
    if (playersKb[9].active != cl.usingAds)
        cmd->buttons |= BUTTON_ADS;
    else
        cmd->buttons &= ~BUTTON_ADS;

    int side = KeyMoveUnits(7) - KeyMoveUnits(6);
    const int forward = KeyMoveUnits(2) - KeyMoveUnits(3);
    if (playersKb[8].active && !(cmd->buttons & BUTTON_SPRINT))
    {
        side += KeyMoveUnits(1);
        side -= KeyMoveUnits(0);
    }
    cmd->forwardmove = ClampChar(forward);
    cmd->rightmove = ClampChar(side);

    const int controller = CL_ControllerIndexFromLocalClient(localClientNum);
    if (controller != -1 && GPad_IsDPD(controller))
    {
        // Without a pointing controller these flags keep their last values. Gesture shift drops
        // out when the weapon position fraction is exactly 1.
        g_wiiCameraLockedX = g_wiiCameraLockedY = (cmd->buttons & BUTTON_CAMERALOCK) != 0;
        g_wiiGestureShiftOn = (cmd->buttons & BUTTON_GESTURESHIFT) && cl.snap.ps.fWeaponPosFrac != 1.0f;
    }
}

// The pointer's aim as angles off the view centre; the vertical angle grows with the horizontal one.
void PointerAimAngles(const cg_s* cg, float x, float y, float* yaw, float* pitch)
{
    // A coordinate of 1 is the edge of the view: with a tangent of 1, x = 1 gives 45 degrees and x
    // = 0.5 gives 26.6. Without cg the tangents, and so both angles, are 0.
    const float tanX = cg ? cg->refdef.tanHalfFovX : 0.0f;
    const float tanY = cg ? cg->refdef.tanHalfFovY : 0.0f;
    *yaw = atanf(x * tanX) * DEGREES_PER_RADIAN;
    *pitch = atanf(y * tanY) * DEGREES_PER_RADIAN;
    const float fov = cg ? CG_GetViewFov(0) : 0.0f;
    // The zero test guards the division. With an adjustment of 1.2, a yaw of 30 and a field of
    // view of 60, pitch is multiplied by 1 + 0.2 * 30 / 60 = 1.1.
    if (fov != 0.0f)
        *pitch *= 1.0f + (DvarFloat("wii_magicalPitchAdjustment", 1.0f) - 1.0f) * fabsf(*yaw) / fov;
}

void CL_GamepadMove(int localClientNum, clientActive_t& cl, usercmd_s* cmd)
{
    const int controller = CL_ControllerIndexFromLocalClient(localClientNum);
    if ((cl.snap.ps.pm_flags & 0x800) || cl.snap.ps.weaponstate == 26 || controller == -1)
        return;
    const GamerSettingState* profile = GamerProfile_GetProfileSettings(controller);
    float pitch = CL_GamepadAxisValue(localClientNum, GPAD_VIRTAXIS_PITCH) *
                  (profile && profile->invertPitch ? 1.0f : -1.0f);
    float yaw = -CL_GamepadAxisValue(localClientNum, GPAD_VIRTAXIS_YAW);
    float buddyPitch = 0.0f;
    float buddyYaw = 0.0f;
    if (DvarBool("wii_buddyActive"))
    {
        buddyPitch = CL_GamepadAxisValue(localClientNum, GPAD_VIRTAXIS_PITCH_BUDDY);
        buddyYaw = -CL_GamepadAxisValue(localClientNum, GPAD_VIRTAXIS_YAW_BUDDY);
    }
    Wii_UpdateZapper();
    Wii_UpdateBuddyZapper();
    const float forward = CL_GamepadAxisValue(localClientNum, GPAD_VIRTAXIS_FORWARD);
    const float side = CL_GamepadAxisValue(localClientNum, GPAD_VIRTAXIS_SIDE);
    const float attack = CL_GamepadAxisValue(localClientNum, GPAD_VIRTAXIS_ATTACK);

    // A diagonal stick reaches the clamp on both moves.
    float moveScale = 127.0f;
    if (forward != 0.0f || side != 0.0f)
    {
        // Dividing the smaller by the larger keeps r within 1 and the divisor nonzero. A stick at
        // 0.707, 0.707 gives r = 1 and a scale of 179.6, so each move comes to about 127.
        const float r = fabsf(forward) > fabsf(side) ? side / forward : forward / side;
        moveScale = 127.0f * sqrtf(1.0f + r * r);
    }

    const playerState_s* predicted = CG_GetPredictedPlayerState(localClientNum);
    if (CG_ShouldUpdateCharacterPosition(localClientNum))
    {
        const int forwardMove = static_cast<int>(forward * moveScale);
        const int rightMove = static_cast<int>(side * moveScale);
        int pitchMove = static_cast<int>(pitch * moveScale);
        int yawMove = static_cast<int>(yaw * moveScale);
        const int predictedFlags = predicted ? predicted->pm_flags : 0;
        // A lock stops the turn in the command unless the predicted state carries flag 0x8000.
        // Without a predicted state flags and type count as 0, so the lock holds and the type test
        // below passes.
        if (g_wiiCameraLockedX && !(predictedFlags & 0x8000))
            yawMove = 0;
        if (g_wiiCameraLockedY && !(predictedFlags & 0x8000))
            pitchMove = 0;
        const int pmType = predicted ? predicted->pm_type : 0;
        if (pmType != 0 && pmType != 1 && pmType != 6)
            yawMove = pitchMove = 0;
        cmd->rightmove = ClampChar(cmd->rightmove + rightMove);
        cmd->forwardmove = ClampChar(cmd->forwardmove + forwardMove);
        cmd->pitchmove = ClampChar(cmd->pitchmove + pitchMove);
        cmd->yawmove = ClampChar(cmd->yawmove + yawMove);
    }

    if (GPad_IsDPD(controller))
    {
        const cg_s* cg = cgArray;
        // Stored before the aim scale further down changes yaw and pitch, so the pointer position
        // stays unscaled and the slowdown reaches just the axes given to aim assist.
        cl.wiimoteAimX = Clamp(yaw, -1.0f, 1.0f);
        cl.wiimoteAimY = Clamp(pitch, -1.0f, 1.0f);
        PointerAimAngles(cg, cl.wiimoteAimX, cl.wiimoteAimY, &cl.wiimoteAimYaw, &cl.wiimoteAimPitch);
        const float yawLimit = DvarFloat("wii_aimYawLimit", 30.0f);
        const float pitchLimit = DvarFloat("wii_aimPitchLimit", 25.0f);
        cl.wiimoteAimX_buddy = Clamp(DvarFloat("wii_aimYawScale", 1.0f) * buddyYaw, -yawLimit, yawLimit);
        cl.wiimoteAimY_buddy =
            Clamp(DvarFloat("wii_aimPitchScale", 1.25f) * buddyPitch, -pitchLimit, pitchLimit);
        PointerAimAngles(cg, cl.wiimoteAimX_buddy, cl.wiimoteAimY_buddy, &cl.wiimoteAimYaw_buddy,
                         &cl.wiimoteAimPitch_buddy);
        if (DvarBool("wii_lean_enabled"))
        {
            const float threshold = DvarFloat("wii_nunchukLeanThreshold", 0.0f);
            const float accX = GPad_GetNunchukAccXAxis(0);
            if (accX > threshold && CL_IsGestureShiftKeyPressed(localClientNum))
                cmd->buttons |= BUTTON_LEANLEFT;
            else if (accX < -threshold && CL_IsGestureShiftKeyPressed(localClientNum))
                cmd->buttons |= BUTTON_LEANRIGHT;
            const float posFrac = cl.snap.ps.fWeaponPosFrac;
            if (posFrac != 0.0f)
            {
                // Slows the turn in step with the weapon position fraction: at 0.75 a fraction of
                // 0.5 gives 0.875 and a fraction of 1 gives 0.75.
                const float scale = 1.0f - (1.0f - DvarFloat("wii_ADSScale", 0.75f)) * posFrac;
                yaw *= scale;
                pitch *= scale;
            }
        }
    }

    if (playersKb[9].active != cl.usingAds)
        cmd->buttons |= BUTTON_ADS;
    // Slot 30 is in neither bit table, so its press is used up here. While slot 3 is held the
    // block is passed over and a sprint tap stays waiting in wasPressed.
    if (!playersKb[3].active)
    {
        if (playersKb[30].active || playersKb[30].wasPressed)
        {
            cmd->buttons |= BUTTON_SPRINT;
            playersKb[30].wasPressed = false;
        }
        else
        {
            cmd->buttons &= ~BUTTON_SPRINT;
        }
    }
    // Comes on top of the bit from slot 17, so either the trigger or the attack button fires.
    if (attack >= DvarFloat("cl_analog_attack_threshold", 0.8f))
        cmd->buttons |= BUTTON_ATTACK;
    CG_UpdateWiiActionSlot(localClientNum);

    if (CG_ShouldUpdateViewAngles(localClientNum) && predicted)
    {
        // Aim assist starts from view angles the turn keys have already changed, and its output
        // replaces them. It comes last so that input.buttons holds the lean, aim, sprint and
        // attack bits set above.
        AimInput input{};
        input.deltaTime = 0.001f * static_cast<float>(cls.frametime);
        input.pitch = cl.viewangles[0];
        input.yaw = cl.viewangles[1];
        input.pitchAxis = pitch;
        input.yawAxis = yaw;
        input.pitchMax = cl.cgameMaxPitchSpeed;
        input.yawMax = cl.cgameMaxYawSpeed;
        input.forwardAxis = forward;
        input.rightAxis = side;
        input.buttons = cmd->buttons;
        input.localClientNum = localClientNum;
        input.ps = predicted;
        AimOutput output{};
        AimAssist_UpdateGamePadInput(&input, &output);
        cl.viewangles[0] = output.pitch;
        cl.viewangles[1] = output.yaw;
        cmd->meleeChargeYaw = output.meleeChargeYaw;
        cmd->meleeChargeDist = output.meleeChargeDist;
    }
}

// Maps 0 to 1 onto a signed byte: 0 gives -128, 0.5 gives floor(128) - 128 = 0, and 1 gives 127.
// The caller's clamp keeps the value in that range.
int8_t LocationByte(float value)
{
    return static_cast<int8_t>(static_cast<int>(floorf(0.5f + 255.0f * value)) - 128);
}

void CL_FinishMove(clientActive_t& cl, usercmd_s* cmd)
{
    cmd->weapon = static_cast<decltype(cmd->weapon)>(cl.cgameUserCmdWeapon);
    cmd->offHandIndex = static_cast<decltype(cmd->offHandIndex)>(cl.cgameUserCmdOffHandIndex);
    cmd->weapon_buddy = static_cast<decltype(cmd->weapon_buddy)>(cl.cgameUserCmdWeapon_buddy);
    cmd->serverTime = cl.serverTime;
    // With the snapshot at 10000 and the client at 16000 the command goes out with 15000.
    if (cmd->serverTime - cl.snap.serverTime > SNAPSHOT_LEAD_MSEC)
        cmd->serverTime = cl.snap.serverTime + SNAPSHOT_LEAD_MSEC;
    // The mask wraps any turn into 16 bits: -90 degrees is -16384, which becomes 49152. Kick is
    // added to the command alone, so it does not build up in the stored view angles.
    for (int i = 0; i < 3; ++i)
        cmd->angles[i] =
            static_cast<int>(ANGLE_UNITS_PER_DEGREE * (cl.viewangles[i] + cl.cgameKickAngles[i])) & 65535;
    cmd->wiimoteGunPitch = static_cast<decltype(cmd->wiimoteGunPitch)>(
        static_cast<int>(ANGLE_UNITS_PER_DEGREE * cl.cgameUserCmdGunPitch));
    cmd->wiimoteGunYaw = static_cast<decltype(cmd->wiimoteGunYaw)>(
        static_cast<int>(ANGLE_UNITS_PER_DEGREE * cl.cgameUserCmdGunYaw));
    cmd->buttons |= cl.cgameExtraButtons;
    cl.cgameExtraButtons = 0;
    // The forced values are used for one command and together, whichever setter raised the flag.
    // They replace the buttons outright, extra ones included, and are copied into cgArray so that
    // its weapon selection agrees with the command.
    if (cl.bCmdForceValues)
    {
        cmd->buttons = cl.iForceButtons;
        cmd->weapon = static_cast<decltype(cmd->weapon)>(cl.iForceWeapon);
        cmd->offHandIndex = static_cast<decltype(cmd->offHandIndex)>(cl.forceOffhand);
        cmd->weapon_buddy = static_cast<decltype(cmd->weapon_buddy)>(cl.iForceWeapon_buddy);
        if (cgArray)
        {
            cgArray[0].weaponSelect = static_cast<unsigned int>(cl.iForceWeapon);
            cgArray[0].weaponSelect_buddy = static_cast<unsigned int>(cl.iForceWeapon_buddy);
        }
        cl.bCmdForceValues = 0;
    }
}
} // namespace

// Returns true when it has filled the command itself. On false nothing has been written to cmd,
// which lets CL_CreateCmd go on with the normal stages in the same frame.
bool CG_HandleLocationSelectionInput(int localClientNum, usercmd_s* cmd)
{
    const playerState_s* ps = CG_GetPredictedPlayerState(localClientNum);
    if (!ps || !ps->locationSelectionInfo || !cgArray)
    {
        Key_RemoveCatcher(localClientNum, ~KEYCATCH_LOCATION_SELECTION);
        return false;
    }
    cg_s& cg = cgArray[0];
    CL_AddCurrentStanceToCmd(localClientNum, cmd);
    cmd->buttons |= BUTTON_KEYCATCH;
    const float frameTime = 0.001f * static_cast<float>(cg.frametime);
    // A map without a size leaves the cursor's vertical speed unscaled rather than infinite.
    const float mapAspect =
        cg.compassMapWorldSize[1] != 0.0f ? cg.compassMapWorldSize[0] / cg.compassMapWorldSize[1] : 1.0f;
    // Both sticks steer the cursor. Their sum is cut to length 1, so a diagonal moves it no
    // faster: 1, 1 becomes 0.707, 0.707.
    float up = CL_GamepadAxisValue(localClientNum, GPAD_VIRTAXIS_PITCH) +
               CL_GamepadAxisValue(localClientNum, GPAD_VIRTAXIS_FORWARD);
    float right = CL_GamepadAxisValue(localClientNum, GPAD_VIRTAXIS_YAW) +
                  CL_GamepadAxisValue(localClientNum, GPAD_VIRTAXIS_SIDE);
    const float lengthSq = up * up + right * right;
    if (lengthSq > 1.0f)
    {
        const float length = sqrtf(lengthSq);
        up /= length;
        right /= length;
    }
    const float speed = DvarFloat("cg_mapLocationSelectionCursorSpeed", 0.6f);
    cg.selectedLocation[0] = Clamp(cg.selectedLocation[0] + frameTime * right * speed, 0.0f, 1.0f);
    // Locations are fractions of the map, and y grows downwards. The aspect evens out the speed in
    // the world: on a map twice as wide as tall, up covers twice the fraction per second.
    cg.selectedLocation[1] = Clamp(cg.selectedLocation[1] - frameTime * speed * up * mapAspect, 0.0f, 1.0f);
    const LocSelInputState input = playerKeys[0].locSelInputState;
    if (input == LOC_SEL_INPUT_CONFIRM)
    {
        cmd->buttons |= BUTTON_LOCATION_CONFIRM;
        cmd->selectedLocation[0] = LocationByte(cg.selectedLocation[0]);
        cmd->selectedLocation[1] = LocationByte(cg.selectedLocation[1]);
    }
    else if (input == LOC_SEL_INPUT_CANCEL)
    {
        cmd->buttons |= BUTTON_LOCATION_CANCEL;
    }
    return true;
}

usercmd_s CL_CreateCmd(int localClientNum)
{
    clientActive_t& cl = clients[0];
    // Taken before the turn keys are applied, so the 90 degree limit below covers keys and
    // controller together.
    const float oldPitch = cl.viewangles[0];
    CL_AdjustAngles(cl);
    usercmd_s cmd;
    std::memset(&cmd, 0, sizeof(cmd));
    if (!Key_IsCatcherActive(localClientNum, KEYCATCH_LOCATION_SELECTION) ||
        !CG_HandleLocationSelectionInput(localClientNum, &cmd))
    {
        CL_CmdButtons(localClientNum, cl, &cmd);
        CL_KeyMove(localClientNum, cl, &cmd);
        const int controller = CL_ControllerIndexFromLocalClient(localClientNum);
        if (controller != -1 && GPad_IsActive(controller))
            CL_GamepadMove(localClientNum, cl, &cmd);
        if (cl.viewangles[0] - oldPitch > PITCH_CHANGE_LIMIT)
            cl.viewangles[0] = oldPitch + PITCH_CHANGE_LIMIT;
        else if (oldPitch - cl.viewangles[0] > PITCH_CHANGE_LIMIT)
            cl.viewangles[0] = oldPitch - PITCH_CHANGE_LIMIT;
    }
    CL_FinishMove(cl, &cmd);
    return cmd;
}

void CL_CreateNewCommands(int localClientNum)
{
    if (clientUIActives[0].connectionState < CA_PRIMED)
        return;
    clientActive_t& cl = clients[0];
    // The number is raised first, so cmdNumber names the newest command. The mask reuses slots:
    // with 128 of them command 130 overwrites command 2.
    ++cl.cmdNumber;
    cl.cmds[cl.cmdNumber & CL_CMD_MASK] = CL_CreateCmd(localClientNum);
}

// Blocks input when the game is paused with the value 1 in split screen; a missing dvar allows it.
bool CL_AllowInput(int localClientNum)
{
    return !(cl_paused && cl_paused->current.integer == 1 && splitscreen && splitscreen->current.enabled);
}

void CL_Input(int localClientNum)
{
    if (clientUIActives[0].connectionState != CA_ACTIVE || !CL_AllowInput(localClientNum))
        return;
    IN_Frame();
    CL_CreateNewCommands(localClientNum);
}

void CL_CreateCmdsDuringConnection(int localClientNum)
{
    const connstate_t state = clientUIActives[0].connectionState;
    // CA_ACTIVE belongs to CL_Input, so one frame does not get two commands. A state below
    // CA_PRIMED that passes here is stopped in CL_CreateNewCommands.
    if (state < CA_CONNECTED || state == CA_ACTIVE)
        return;
    CL_CreateNewCommands(localClientNum);
}

// The values wait in the client until CL_FinishMove puts them into the next command; a second call
// before that replaces the first.
void CL_SetUsercmdButtonsWeapons(int localClientNum, int buttons, int weapon, int offHandIndex)
{
    if (!clientUIActives[0].isRunning || !clients)
        return;
    clients[0].iForceButtons = buttons;
    clients[0].iForceWeapon = weapon;
    clients[0].forceOffhand = offHandIndex;
    clients[0].bCmdForceValues = 1;
}

void CL_SetUsercmdWeapon_Buddy(int localClientNum, int weapon)
{
    if (!clientUIActives[0].isRunning || !clients)
        return;
    clients[0].iForceWeapon_buddy = weapon;
    clients[0].bCmdForceValues = 1;
}

void CL_ShowSystemCursor(int show)
{
    IN_ShowSystemCursor(show);
}

bool CL_MouseEvent(int x, int y, int dx, int dy)
{
#ifdef BRANDVELL_TEST_HOOKS
    cl_inputRecords[cl_inputRecordCount % CL_INPUT_RECORD_COUNT] = {CL_INPUT_MOUSE, 0, x, y, dx, dy};
    ++cl_inputRecordCount;
#endif
    if (Key_IsCatcherActive(0, KEYCATCH_UI) && !DvarBool("cl_bypassMouseInput"))
    {
        UI_MouseEvent(0, x, y);
        return false;
    }
    // Outside the UI the position is measured from the centre of a 640 by 480 screen, so 320, 240
    // becomes 0, 0.
    UI_MouseEvent(0, x - 320, y - 240);
    CL_ShowSystemCursor(0);
    if (clients)
    {
        clientActive_t& cl = clients[0];
        cl.mouseDx[cl.mouseIndex & 1] += dx;
        cl.mouseDy[cl.mouseIndex & 1] += dy;
    }
    return true;
}

#ifdef BRANDVELL_TEST_HOOKS
// Leaves clients null, so a test has to set it again before it builds commands.
void CL_ResetInputForTest()
{
    CL_ResetGamepadForTest();
    for (kbutton_t& b : playersKb)
        b = {};
    failedBuddyModeAttempt = false;
    s_homeKeyWasPressed = false;
    clients = nullptr;
    g_wiiGestureShiftOn = false;
    frame_msec = 0;
    g_wiiCameraLockedX = g_wiiCameraLockedY = false;
    for (KeyState& key : playerKeys[0].keys)
    {
        key.down = 0;
        key.repeats = 0;
    }
    playerKeys[0].anyKeyDown = 0;
    playerKeys[0].locSelInputState = LOC_SEL_INPUT_NONE;
}
#endif
