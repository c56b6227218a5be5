// What the server's services to the game reach of the client, with the least behaviour until the client
// loop is built: the buttons and weapons the game asks the next user commands to carry are kept for the
// command builder, and a local client is in the game once its connection is active.
#include "client/client.h"

namespace
{
struct UsercmdOverride
{
    int buttons;
    int weapon;
    int offHandIndex;
    int weaponBuddy;
};

UsercmdOverride cl_usercmdOverride[1];
} // namespace

void CL_SetUsercmdButtonsWeapons(int localClientNum, int buttons, int weapon, int offHandIndex)
{
    UsercmdOverride& next = cl_usercmdOverride[localClientNum];
    next.buttons = buttons;
    next.weapon = weapon;
    next.offHandIndex = offHandIndex;
}

void CL_SetUsercmdWeapon_Buddy(int localClientNum, int weapon)
{
    cl_usercmdOverride[localClientNum].weaponBuddy = weapon;
}

bool CL_IsLocalClientInGame(int localClientNum)
{
    return clientUIActives[localClientNum].connectionState == CA_ACTIVE;
}
