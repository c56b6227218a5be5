// Keyed delta coders and the user commands the client sends, each a difference from the one before.
#include "server/msg.h"

#include "bgame/bg_public.h"
#include "core/com_print.h"

#include <cstring>

// Entry n has the n lowest bits set, so kbitmask[7] is 0x7F. The table also covers 32, where
// shifting a 32-bit 1 by the width would be undefined.
const unsigned int kbitmask[33] = {
    0x0,       0x1,       0x3,        0x7,        0xF,        0x1F,       0x3F,     0x7F,      0xFF,
    0x1FF,     0x3FF,     0x7FF,      0xFFF,      0x1FFF,     0x3FFF,     0x7FFF,   0xFFFF,    0x1FFFF,
    0x3FFFF,   0x7FFFF,   0xFFFFF,    0x1FFFFF,   0x3FFFFF,   0x7FFFFF,   0xFFFFFF, 0x1FFFFFF, 0x3FFFFFF,
    0x7FFFFFF, 0xFFFFFFF, 0x1FFFFFFF, 0x3FFFFFFF, 0x7FFFFFFF, 0xFFFFFFFF,
};

namespace
{
// Buttons whose presence brings further fields of a full command.
constexpr int BUTTON_MELEE_CHARGE = 0x4;
// Both flags are tested in to->buttons by writer and reader alike, so the reader has to know the
// new buttons before it reaches the fields that depend on them.
constexpr int BUTTON_LOCATION_SELECTED = 0x10000;

int KeyMask(int key, int bits)
{
    // Limits the key to the width of the value, so that undoing the XOR cannot set bits above it.
    // With key 0x1234 and 7 bits the result is 0x34.
    return static_cast<int>(static_cast<unsigned int>(key) & kbitmask[bits]);
}

// The buttons above bit 0, shifted down as the 29-bit field carries them.
int ButtonsHigh(int buttons)
{
    return buttons >> 1;
}

bool UsercmdIsSmall(const usercmd_s* from, const usercmd_s* to)
{
    // Bit 0 of the buttons is masked out of the comparison because the short form carries it. A
    // difference in any other field tested here forces the full form.
    return ((from->buttons ^ to->buttons) & ~1) == 0 && from->weapon == to->weapon &&
           from->offHandIndex == to->offHandIndex && from->angles[2] == to->angles[2] &&
           from->meleeChargeYaw == to->meleeChargeYaw && from->meleeChargeDist == to->meleeChargeDist &&
           from->weapon_buddy == to->weapon_buddy;
}

// pitchmove and yawmove are not part of the test: a change of them alone is not sent.
bool UsercmdIsUnchanged(const usercmd_s* from, const usercmd_s* to)
{
    return from->angles[0] == to->angles[0] && from->angles[1] == to->angles[1] &&
           ((from->buttons ^ to->buttons) & 1) == 0 && from->forwardmove == to->forwardmove &&
           from->rightmove == to->rightmove && from->wiimoteGunPitch == to->wiimoteGunPitch &&
           from->wiimoteGunYaw == to->wiimoteGunYaw;
}

// Writes eight deltas, each a single 0 bit when unchanged. ReadMoves must use the same order,
// widths and key.
void WriteMoves(msg_t* msg, int key, const usercmd_s* from, const usercmd_s* to)
{
    MSG_WriteDeltaKeyShort(msg, key, from->angles[0], to->angles[0]);
    MSG_WriteDeltaKeyShort(msg, key, from->angles[1], to->angles[1]);
    MSG_WriteDeltaKeyByte(msg, key, from->forwardmove, to->forwardmove);
    MSG_WriteDeltaKeyByte(msg, key, from->rightmove, to->rightmove);
    MSG_WriteDeltaKeyByte(msg, key, from->pitchmove, to->pitchmove);
    MSG_WriteDeltaKeyByte(msg, key, from->yawmove, to->yawmove);
    MSG_WriteDeltaKeyShort(msg, key, from->wiimoteGunPitch, to->wiimoteGunPitch);
    MSG_WriteDeltaKeyShort(msg, key, from->wiimoteGunYaw, to->wiimoteGunYaw);
}

void ReadMoves(msg_t* msg, int key, const usercmd_s* from, usercmd_s* to)
{
    // The short coder returns a signed value when the field was sent: 0x9000 comes back as -28672.
    // The mask turns it into 36864 again, the 0 to 65535 form.
    to->angles[0] = MSG_ReadDeltaKeyShort(msg, key, from->angles[0]) & 0xFFFF;
    to->angles[1] = MSG_ReadDeltaKeyShort(msg, key, from->angles[1]) & 0xFFFF;
    // The byte coder returns 0 to 255 for a sent value, and the cast restores the sign: 0xFF
    // becomes -1.
    to->forwardmove = static_cast<int8_t>(MSG_ReadDeltaKeyByte(msg, key, from->forwardmove));
    to->rightmove = static_cast<int8_t>(MSG_ReadDeltaKeyByte(msg, key, from->rightmove));
    to->pitchmove = static_cast<int8_t>(MSG_ReadDeltaKeyByte(msg, key, from->pitchmove));
    to->yawmove = static_cast<int8_t>(MSG_ReadDeltaKeyByte(msg, key, from->yawmove));
    to->wiimoteGunPitch = static_cast<int16_t>(MSG_ReadDeltaKeyShort(msg, key, from->wiimoteGunPitch));
    to->wiimoteGunYaw = static_cast<int16_t>(MSG_ReadDeltaKeyShort(msg, key, from->wiimoteGunYaw));
}
} // namespace

// The value is XORed with the key and sent in the given width. With key 0x5A and value 3 in 7
// bits, 0x59 goes out, and MSG_ReadKey gets 0x59 ^ 0x5A = 3 back. Both ends must hold the same
// key, as a wrong one goes unnoticed here.
void MSG_WriteKey(msg_t* msg, int key, int newV, int bits)
{
    MSG_WriteBits(msg, newV ^ key, bits);
}

int MSG_ReadKey(msg_t* msg, int key, int bits)
{
    return MSG_ReadBits(msg, bits) ^ KeyMask(key, bits);
}

void MSG_WriteDeltaKey(msg_t* msg, int key, int oldV, int newV, int bits)
{
    // An unchanged value costs one bit that is not XORed with the key; the reader then returns its
    // own oldV, so both ends need the same earlier value.
    if (oldV == newV)
    {
        MSG_WriteBit0(msg);
        return;
    }
    MSG_WriteBit1(msg);
    MSG_WriteBits(msg, newV ^ key, bits);
}

int MSG_ReadDeltaKey(msg_t* msg, int key, int oldV, int bits)
{
    if (MSG_ReadBit(msg) != 1)
        return oldV;
    return MSG_ReadBits(msg, bits) ^ KeyMask(key, bits);
}

void MSG_WriteDeltaKeyByte(msg_t* msg, int key, int oldV, int newV)
{
    // Compares the low bytes only, so -1 and 255 count as equal; no more than that is sent.
    if (((oldV ^ newV) & 0xFF) == 0)
    {
        MSG_WriteBit0(msg);
        return;
    }
    MSG_WriteBit1(msg);
    MSG_WriteByte(msg, newV ^ key);
}

int MSG_ReadDeltaKeyByte(msg_t* msg, int key, int oldV)
{
    // The old value is returned as it was passed, possibly negative, while a sent one lies in 0 to
    // 255. Callers cast the result to bring both to one form.
    if (MSG_ReadBit(msg) != 1)
        return oldV;
    return (key ^ MSG_ReadByte(msg)) & 0xFF;
}

void MSG_WriteDeltaKeyShort(msg_t* msg, int key, int oldV, int newV)
{
    // Only the low 16 bits decide: 0x9000 and -28672 are the same short and produce just the 0
    // bit.
    if (static_cast<int16_t>(oldV) == static_cast<int16_t>(newV))
    {
        MSG_WriteBit0(msg);
        return;
    }
    MSG_WriteBit1(msg);
    MSG_WriteShort(msg, newV ^ key);
}

int MSG_ReadDeltaKeyShort(msg_t* msg, int key, int oldV)
{
    if (MSG_ReadBit(msg) != 1)
        return oldV;
    return static_cast<int16_t>(key ^ MSG_ReadShort(msg));
}

// Builds a command that matches the player state, for use where there is no earlier one. The
// memset leaves roll, moves, time and unlisted buttons at zero.
void MSG_SetDefaultUserCmd(playerState_s* ps, usercmd_s* cmd)
{
    memset(cmd, 0, sizeof(*cmd));
    cmd->weapon = static_cast<uint8_t>(ps->weapon);
    cmd->offHandIndex = static_cast<uint8_t>(ps->offHandIndex);
    cmd->weapon_buddy = static_cast<uint8_t>(ps->weapon_buddy);
    // The command holds the view angle less delta_angles, for pitch and yaw only.
    for (int i = 0; i < 2; ++i)
        cmd->angles[i] = MSG_AngleToShort(ps->viewangles[i] - ps->delta_angles[i]);
    // Without this flag the buttons stay zero, and stance, lean and aim are not turned into
    // buttons.
    if (!(ps->otherFlags & 4))
        return;
    // Prone is tested first, so a state with both flags gives the prone button alone.
    if (ps->eFlags & EF_PRONE)
        cmd->buttons |= 0x100;
    else if (ps->eFlags & EF_CROUCHING)
        cmd->buttons |= 0x200;
    if (ps->leanf > 0.0f)
        cmd->buttons |= 0x80;
    else if (ps->leanf < 0.0f)
        cmd->buttons |= 0x40;
    if (ps->fWeaponPosFrac != 0.0f)
        cmd->buttons |= 0x800;
    if (ps->pm_flags & 0x8000)
        cmd->buttons |= 2;
}

// Sends the time first and without the key, because the reader needs it to form key2. Then come
// keyed flag bits that pick one of three forms: unchanged, short (moves and button bit 0) or full.
// MSG_ReadDeltaUsercmdKey follows the same branches.
void MSG_WriteDeltaUsercmdKey(msg_t* msg, int key, const usercmd_s* from, const usercmd_s* to)
{
    // Unsigned subtraction sends a time that went backwards down the long path: 1000 to 1050 gives
    // 50 and fits a byte, while 1000 to 990 gives 4294967286 and the full time is written.
    unsigned int timeDelta =
        static_cast<unsigned int>(to->serverTime) - static_cast<unsigned int>(from->serverTime);
    if (timeDelta < 256)
    {
        MSG_WriteBit1(msg);
        MSG_WriteByte(msg, static_cast<int>(timeDelta));
    }
    else
    {
        MSG_WriteBit0(msg);
        MSG_WriteLong(msg, to->serverTime);
    }

    bool small = UsercmdIsSmall(from, to);
    if (small && UsercmdIsUnchanged(from, to))
    {
        MSG_WriteKey(msg, key, 0, 1);
        return;
    }
    // Mixing in the time makes key2 differ between commands with different times, so equal values
    // need not produce equal bits.
    int key2 = key ^ to->serverTime;
    MSG_WriteKey(msg, key, 1, 1);
    if (small)
    {
        MSG_WriteKey(msg, key, 0, 1);
        MSG_WriteKey(msg, key2, to->buttons, 1);
        WriteMoves(msg, key2, from, to);
        return;
    }
    MSG_WriteKey(msg, key, 1, 1);
    // Bit 0 of the buttons and the moves use key here but key2 in the short form. The reader makes
    // the same distinction, and swapping them would garble every move.
    MSG_WriteKey(msg, key, to->buttons, 1);
    WriteMoves(msg, key, from, to);
    MSG_WriteDeltaKeyShort(msg, key2, from->angles[2], to->angles[2]);
    // Bits 1 to 29 travel here and bit 0 was sent above, 30 bits in all.
    MSG_WriteDeltaKey(msg, key2, ButtonsHigh(from->buttons), ButtonsHigh(to->buttons), 29);
    MSG_WriteDeltaKey(msg, key2, from->weapon, to->weapon, 7);
    MSG_WriteDeltaKey(msg, key2, from->offHandIndex, to->offHandIndex, 7);
    MSG_WriteDeltaKey(msg, key2, from->weapon_buddy, to->weapon_buddy, 7);
    // The location is sent only with its button, and the reader can decide the same because it has
    // rebuilt the buttons by this point.
    if (to->buttons & BUTTON_LOCATION_SELECTED)
    {
        MSG_WriteDeltaKeyByte(msg, key2, from->selectedLocation[0], to->selectedLocation[0]);
        MSG_WriteDeltaKeyByte(msg, key2, from->selectedLocation[1], to->selectedLocation[1]);
    }
    if (to->buttons & BUTTON_MELEE_CHARGE)
    {
        MSG_WriteDeltaKeyShort(msg, key2, MSG_AngleToShort(from->meleeChargeYaw),
                               MSG_AngleToShort(to->meleeChargeYaw));
        MSG_WriteDeltaKey(msg, key2, from->meleeChargeDist, to->meleeChargeDist, 8);
    }
}

void MSG_ReadDeltaUsercmdKey(msg_t* msg, int key, const usercmd_s* from, usercmd_s* to)
{
    // Everything the chosen form does not carry keeps its value from the earlier command.
    if (to != from)
        memcpy(to, from, sizeof(*to));
    if (MSG_ReadBit(msg) == 1)
        to->serverTime = static_cast<int>(static_cast<unsigned int>(from->serverTime) +
                                          static_cast<unsigned int>(MSG_ReadByte(msg)));
    else
        to->serverTime = MSG_ReadLong(msg);

    // An unchanged command ends here: the copy of the earlier one, with only the time replaced.
    if (MSG_ReadKey(msg, key, 1) == 0)
        return;
    int key2 = key ^ to->serverTime;
    // The earlier command's bit 0 must be cleared before the new one is ORed in, or it could never
    // go back to 0.
    to->buttons &= ~1;
    if (MSG_ReadKey(msg, key, 1) == 0)
    {
        to->buttons |= MSG_ReadKey(msg, key2, 1);
        ReadMoves(msg, key2, from, to);
        return;
    }
    to->buttons |= MSG_ReadKey(msg, key, 1);
    ReadMoves(msg, key, from, to);
    to->angles[2] = MSG_ReadDeltaKeyShort(msg, key2, from->angles[2]) & 0xFFFF;
    unsigned int high =
        static_cast<unsigned int>(MSG_ReadDeltaKey(msg, key2, ButtonsHigh(from->buttons), 29));
    // Joins the new bit 0 with the other bits shifted back up. If those were not sent, high comes
    // from the earlier buttons, so they survive unchanged.
    to->buttons = static_cast<int>((static_cast<unsigned int>(to->buttons) & 1) | (high << 1));
    to->weapon = static_cast<uint8_t>(MSG_ReadDeltaKey(msg, key2, from->weapon, 7));
    to->offHandIndex = static_cast<uint8_t>(MSG_ReadDeltaKey(msg, key2, from->offHandIndex, 7));
    to->weapon_buddy = static_cast<uint8_t>(MSG_ReadDeltaKey(msg, key2, from->weapon_buddy, 7));
    if (to->buttons & BUTTON_LOCATION_SELECTED)
    {
        to->selectedLocation[0] =
            static_cast<int8_t>(MSG_ReadDeltaKeyByte(msg, key2, from->selectedLocation[0]));
        to->selectedLocation[1] =
            static_cast<int8_t>(MSG_ReadDeltaKeyByte(msg, key2, from->selectedLocation[1]));
    }
    if (to->buttons & BUTTON_MELEE_CHARGE)
    {
        int yaw = MSG_ReadDeltaKeyShort(msg, key2, MSG_AngleToShort(from->meleeChargeYaw));
        // The factor is 360 / 65536, turning a 16-bit angle into degrees: 16384 gives 90.
        to->meleeChargeYaw = static_cast<float>(yaw) * 0.0054931640625f;
        to->meleeChargeDist = static_cast<uint8_t>(MSG_ReadDeltaKey(msg, key2, from->meleeChargeDist, 8));
    }

    if (to->buttons >= 0x40000000)
    {
        Com_PrintError(CON_CHANNEL_SERVER, "client sent an invalid buttons value %i\n", to->buttons);
        to->buttons = from->buttons;
    }
    if (to->weapon >= 128)
    {
        Com_PrintError(CON_CHANNEL_SERVER, "client sent an invalid weapon number %i\n", to->weapon);
        to->weapon = from->weapon;
    }
    if (to->offHandIndex >= 128)
    {
        Com_PrintError(CON_CHANNEL_SERVER, "client sent an invalid offhand index %i\n", to->offHandIndex);
        to->offHandIndex = from->offHandIndex;
    }
    if (to->weapon_buddy >= 128)
    {
        Com_PrintError(CON_CHANNEL_SERVER, "client sent an invalid buddy weapon number %i\n",
                       to->weapon_buddy);
        to->weapon_buddy = from->weapon_buddy;
    }
}
