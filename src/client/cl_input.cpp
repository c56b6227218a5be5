// User command building, in the least form that lets the server take the client into the world: each
// command is idle (no buttons or moves), holds the view, carries the client's server time and the
// values the client game and the server game asked for. Stands in for the input buttons, gamepad moves
// and pointer aim until the input is built.
#include "client/cl_main.h"

#include <cstring>

namespace
{
constexpr float ANGLE_UNITS_PER_DEGREE = 182.04445f;
constexpr int SNAPSHOT_LEAD_MSEC = 5000; // a command runs at most this far ahead of the last snapshot

void CL_FinishMove(clientActive_t& cl, usercmd_s* cmd)
{
    cmd->weapon = static_cast<decltype(cmd->weapon)>(cl.cgameUserCmdWeapon);
    cmd->offHandIndex = static_cast<decltype(cmd->offHandIndex)>(cl.cgameUserCmdOffHandIndex);
    cmd->weapon_buddy = static_cast<decltype(cmd->weapon_buddy)>(cl.cgameUserCmdWeapon_buddy);
    cmd->serverTime = cl.serverTime;
    if (cmd->serverTime - cl.snap.serverTime > SNAPSHOT_LEAD_MSEC)
        cmd->serverTime = cl.snap.serverTime + SNAPSHOT_LEAD_MSEC;
    for (int i = 0; i < 3; ++i)
        cmd->angles[i] =
            static_cast<int>(ANGLE_UNITS_PER_DEGREE * (cl.viewangles[i] + cl.cgameKickAngles[i])) & 65535;
    cmd->wiimoteGunPitch = static_cast<decltype(cmd->wiimoteGunPitch)>(
        static_cast<int>(ANGLE_UNITS_PER_DEGREE * cl.cgameUserCmdGunPitch));
    cmd->wiimoteGunYaw = static_cast<decltype(cmd->wiimoteGunYaw)>(
        static_cast<int>(ANGLE_UNITS_PER_DEGREE * cl.cgameUserCmdGunYaw));
    cmd->buttons |= cl.cgameExtraButtons;
    cl.cgameExtraButtons = 0;
    if (cl.bCmdForceValues)
    {
        cmd->buttons = cl.iForceButtons;
        cmd->weapon = static_cast<decltype(cmd->weapon)>(cl.iForceWeapon);
        cmd->offHandIndex = static_cast<decltype(cmd->offHandIndex)>(cl.forceOffhand);
        cmd->weapon_buddy = static_cast<decltype(cmd->weapon_buddy)>(cl.iForceWeapon_buddy);
        cl.bCmdForceValues = 0;
    }
}

void CL_CreateNewCommands(int localClientNum)
{
    if (clientUIActives[0].connectionState < CA_PRIMED)
        return;
    clientActive_t& cl = clients[0];
    ++cl.cmdNumber;
    CL_CreateCmd(localClientNum);
}
} // namespace

void CL_InitInput() {}

void CL_ShutdownInput() {}

void CL_CreateCmd(int localClientNum)
{
    clientActive_t& cl = clients[0];
    usercmd_s* cmd = &cl.cmds[cl.cmdNumber & CL_CMD_MASK];
    memset(cmd, 0, sizeof(*cmd));
    CL_FinishMove(cl, cmd);
}

void CL_CreateCmdsDuringConnection(int localClientNum)
{
    const connstate_t state = clientUIActives[0].connectionState;
    if (state < CA_CONNECTED || state == CA_ACTIVE)
        return;
    CL_CreateNewCommands(localClientNum);
}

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
