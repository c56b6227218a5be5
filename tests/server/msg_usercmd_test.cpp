// Keyed coders and user commands: the bits of the small, unchanged and full forms, the key's reach, the
// base command, and random chains of commands read back against their model.
#include "server/msg.h"

#include "bgame/bg_public.h"
#include "core/dvar_fixture.h"

#include <cstring>
#include <random>
#include <vector>

namespace
{
using Bytes = std::vector<unsigned char>;

class MsgUsercmdTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        MSG_Init(&msg, buffer, sizeof(buffer));

        MarkConsole(); // past the print of the Huffman tree's first build
    }

    Bytes Written() const { return {buffer, buffer + msg.cursize}; }

    // The written bytes as a message for reading.
    msg_t Reader()
    {
        copy = Written();
        msg_t r;
        MSG_Init(&r, copy.data(), static_cast<int>(copy.size()));
        r.cursize = static_cast<int>(copy.size());
        return r;
    }

    usercmd_s RoundTrip(int key, const usercmd_s& from, const usercmd_s& to)
    {
        MSG_Init(&msg, buffer, sizeof(buffer));
        MSG_WriteDeltaUsercmdKey(&msg, key, &from, &to);
        msg_t r = Reader();
        usercmd_s out;
        memset(&out, 0xCD, sizeof(out));
        MSG_ReadDeltaUsercmdKey(&r, key, &from, &out);
        EXPECT_FALSE(r.overflowed);
        EXPECT_EQ(r.readcount, r.cursize);
        return out;
    }

    unsigned char buffer[4096];
    Bytes copy;
    msg_t msg;
};

usercmd_s Cmd(int serverTime)
{
    usercmd_s cmd;
    memset(&cmd, 0, sizeof(cmd));
    cmd.serverTime = serverTime;
    return cmd;
}

TEST_F(MsgUsercmdTest, KeyedCodersMaskEachValueWithTheKey)
{
    MSG_WriteKey(&msg, 0x0F0F, 0x00FF, 12);
    MSG_WriteDeltaKey(&msg, 0x3, 7, 7, 5);
    MSG_WriteDeltaKey(&msg, 0x3, 7, 9, 5);
    MSG_WriteDeltaKeyByte(&msg, 0x1FF, 0x101, 0x001); // equal in the low 8 bits
    MSG_WriteDeltaKeyByte(&msg, 0x11, 1, 2);
    MSG_WriteDeltaKeyShort(&msg, 0x1111, 0x10000, 0); // equal as 16-bit numbers
    MSG_WriteDeltaKeyShort(&msg, 0x1111, 0, -2);
    msg_t r = Reader();
    EXPECT_EQ(MSG_ReadKey(&r, 0x0F0F, 12), 0x00FF);
    EXPECT_EQ(MSG_ReadDeltaKey(&r, 0x3, 7, 5), 7);
    EXPECT_EQ(MSG_ReadDeltaKey(&r, 0x3, 7, 5), 9);
    EXPECT_EQ(MSG_ReadDeltaKeyByte(&r, 0x1FF, 0x101), 0x101);
    EXPECT_EQ(MSG_ReadDeltaKeyByte(&r, 0x11, 1), 2);
    EXPECT_EQ(MSG_ReadDeltaKeyShort(&r, 0x1111, 0x10000), 0x10000);
    EXPECT_EQ(MSG_ReadDeltaKeyShort(&r, 0x1111, 0), -2);
    EXPECT_FALSE(r.overflowed);

    // Readers other than the short do not sign-extend; the key reaches only the coder's own bits.
    MSG_Init(&msg, buffer, sizeof(buffer));
    MSG_WriteDeltaKeyByte(&msg, -1, 0, -3);
    MSG_WriteDeltaKey(&msg, -1, 0, -3, 7);
    r = Reader();
    EXPECT_EQ(MSG_ReadDeltaKeyByte(&r, -1, 0), 253);
    EXPECT_EQ(MSG_ReadDeltaKey(&r, -1, 0, 7), 125);
}

TEST_F(MsgUsercmdTest, TheFormsOfACommandOnTheWire)
{
    usercmd_s from = Cmd(100);
    usercmd_s turned = from;
    turned.serverTime = 116;
    turned.angles[1] = 0x1234;
    struct Case
    {
        const char* what;
        int key;
        usercmd_s to;
        Bytes expected;
        int usedBits;
    };
    usercmd_s jumped = from;
    jumped.serverTime = 356;
    usercmd_s back = from;
    back.serverTime = 99;
    usercmd_s pitched = from;
    pitched.serverTime = 101;
    pitched.pitchmove = 5;
    pitched.yawmove = -5;
    usercmd_s armed = from;
    armed.weapon = 3;
    const Case cases[] = {
        // [1], byte 16, [1][0], the button bit, [0] angles[0], [1] and the short, six [0]; with key 0
        // the second key is the server time, 116 = 0x74, which masks the button bit and the short.
        {"a turn, key 0", 0, turned, {0x23, 0x10, 0x12, 0x40, 0x00}, 36},
        // key2 = 3 ^ 116 = 0x77: the form bits, the button bit and the short are masked.
        {"a turn, keyed", 3, turned, {0x2D, 0x10, 0x12, 0x43, 0x00}, 36},
        {"a time jump of 256 ms", 0, jumped, {0x00, 0x00, 0x00, 0x01, 0x64}, 34},
        {"a time going back", 0, back, {0x00, 0x00, 0x00, 0x00, 0x63}, 34},
        // pitchmove and yawmove alone leave the command unchanged.
        {"pitch and yaw alone", 0, pitched, {0x01, 0x01}, 10},
        // [1] byte 0, [1][1], the button bit, 8 x [0]; then with key2 = 100: [0] angles[2], [0] buttons,
        // [1] and 7 bits of 3 ^ 100 for the weapon, [0] [0].
        {"a weapon change", 0, armed, {0x07, 0x00, 0xC0, 0x33}, 32},
    };
    for (const Case& c : cases)
    {
        MSG_Init(&msg, buffer, sizeof(buffer));
        MSG_WriteDeltaUsercmdKey(&msg, c.key, &from, &c.to);
        EXPECT_EQ(Written(), c.expected) << c.what;
        EXPECT_EQ(MSG_GetUsedBitCount(&msg), c.usedBits) << c.what;
    }

    usercmd_s out = RoundTrip(0, from, pitched);
    EXPECT_EQ(out.serverTime, 101);
    EXPECT_EQ(out.pitchmove, 0);
    EXPECT_EQ(out.yawmove, 0);
    out = RoundTrip(0, from, back);
    EXPECT_EQ(out.serverTime, 99);
    out = RoundTrip(0x5A5A5A5A, from, turned);
    EXPECT_EQ(out.angles[1], 0x1234);
}

TEST_F(MsgUsercmdTest, ACommandReadWithAnotherKeyDecodesOtherValues)
{
    usercmd_s from = Cmd(100);
    usercmd_s to = from;
    to.serverTime = 150;
    to.forwardmove = 100;
    to.angles[0] = 0x4000;
    MSG_WriteDeltaUsercmdKey(&msg, 0x1234, &from, &to);
    msg_t r = Reader();
    usercmd_s out;
    MSG_ReadDeltaUsercmdKey(&r, 0x4321, &from, &out);
    EXPECT_EQ(out.serverTime, 150); // the time is not masked
    EXPECT_TRUE(out.forwardmove != 100 || out.angles[0] != 0x4000);
}

TEST_F(MsgUsercmdTest, MeleeChargeYawComesBackAsItsAngleCode)
{
    usercmd_s from = Cmd(0);
    from.meleeChargeYaw = -90.0f;
    from.buttons = 4;
    usercmd_s same = from;
    same.serverTime = 10;
    same.weapon = 1; // a full command
    usercmd_s out = RoundTrip(77, from, same);
    EXPECT_EQ(out.meleeChargeYaw, 270.0f); // the base's code, unsigned
    usercmd_s turned = same;
    turned.meleeChargeYaw = 200.0f;
    turned.meleeChargeDist = 40;
    out = RoundTrip(77, from, turned);
    EXPECT_EQ(out.meleeChargeYaw,
              static_cast<float>(static_cast<int16_t>(MSG_AngleToShort(200.0f))) * 0.0054931640625f);
    EXPECT_LT(out.meleeChargeYaw, 0.0f);
    EXPECT_EQ(out.meleeChargeDist, 40);

    // Without the flag neither the yaw nor the distance travels.
    usercmd_s noFlag = turned;
    noFlag.buttons = 0;
    out = RoundTrip(77, from, noFlag);
    EXPECT_EQ(out.meleeChargeYaw, -90.0f);
    EXPECT_EQ(out.meleeChargeDist, 0);
}

TEST_F(MsgUsercmdTest, OutOfRangeValuesOfAFullCommandKeepTheBase)
{
    usercmd_s from = Cmd(0);
    from.weapon = 200;
    from.offHandIndex = 130;
    from.weapon_buddy = 255;
    usercmd_s to = from;
    to.serverTime = 5;
    to.buttons = 2; // a full command
    usercmd_s out = RoundTrip(9, from, to);
    EXPECT_EQ(out.weapon, 200);
    EXPECT_EQ(out.offHandIndex, 130);
    EXPECT_EQ(out.weapon_buddy, 255);
    EXPECT_EQ(out.buttons, 2);
    EXPECT_EQ(ConsoleText(CON_CHANNEL_SERVER), "^1Error: client sent an invalid weapon number 200\n"
                                               "^1Error: client sent an invalid offhand index 130\n"
                                               "^1Error: client sent an invalid buddy weapon number 255\n");

    // Buttons at 2^30 and above are lost from the 29 bits on the wire, and a value whose base was out
    // of range prints and keeps the base.
    usercmd_s wide = Cmd(0);
    wide.buttons = 0x40000000;
    usercmd_s next = wide;
    next.serverTime = 1;
    next.weapon = 4;
    out = RoundTrip(0, wide, next);
    EXPECT_EQ(out.buttons, 0x40000000);
    EXPECT_EQ(ConsoleText(CON_CHANNEL_SERVER), "^1Error: client sent an invalid buttons value 1073741824\n");
}

TEST_F(MsgUsercmdTest, TheDefaultCommandFollowsThePlayerState)
{
    playerState_s ps{};
    ps.weapon = 0x105;
    ps.offHandIndex = 7;
    ps.weapon_buddy = 9;
    ps.viewangles[0] = 30.0f;
    ps.delta_angles[0] = 10.0f;
    ps.viewangles[1] = -45.0f;
    ps.viewangles[2] = 12.0f;
    ps.eFlags = EF_PRONE | EF_CROUCHING;
    ps.leanf = -0.5f;
    ps.fWeaponPosFrac = 0.25f;
    ps.pm_flags = 0x8000;
    usercmd_s cmd;
    memset(&cmd, 0xAA, sizeof(cmd));
    MSG_SetDefaultUserCmd(&ps, &cmd);
    EXPECT_EQ(cmd.weapon, 5);
    EXPECT_EQ(cmd.offHandIndex, 7);
    EXPECT_EQ(cmd.weapon_buddy, 9);
    EXPECT_EQ(cmd.angles[0], 3640); // trunc(20 x 182.0444)
    EXPECT_EQ(cmd.angles[1], 0xFFFF & -8192);
    EXPECT_EQ(cmd.angles[2], 0);
    EXPECT_EQ(cmd.buttons, 0); // the stance buttons only when the state says they are derived
    EXPECT_EQ(cmd.serverTime, 0);
    EXPECT_EQ(cmd.forwardmove, 0);

    struct Case
    {
        int eFlags;
        float leanf;
        float posFrac;
        int pmFlags;
        int buttons;
    };
    const Case cases[] = {
        {EF_PRONE | EF_CROUCHING, -0.5f, 0.25f, 0x8000, 0x100 | 0x40 | 0x800 | 2},
        {EF_CROUCHING, 0.5f, 0.0f, 0, 0x200 | 0x80},
        {0, 0.0f, 0.0f, 0x7FFF, 0},
    };
    for (const Case& c : cases)
    {
        ps.otherFlags = 4;
        ps.eFlags = c.eFlags;
        ps.leanf = c.leanf;
        ps.fWeaponPosFrac = c.posFrac;
        ps.pm_flags = c.pmFlags;
        MSG_SetDefaultUserCmd(&ps, &cmd);
        EXPECT_EQ(cmd.buttons, c.buttons) << c.eFlags;
    }
}

// What the server holds after one command: the model of the three forms. The writer compares with
// what the client sent before (cf), the reader keeps what the server holds (sf) for each field coded as
// unchanged; the two differ where an earlier command's field did not travel.
usercmd_s Expected(const usercmd_s& sf, const usercmd_s& cf, const usercmd_s& to)
{
    usercmd_s e = sf;
    e.serverTime = to.serverTime;
    bool small = ((cf.buttons ^ to.buttons) & ~1) == 0 && cf.weapon == to.weapon &&
                 cf.offHandIndex == to.offHandIndex && cf.angles[2] == to.angles[2] &&
                 cf.meleeChargeYaw == to.meleeChargeYaw && cf.meleeChargeDist == to.meleeChargeDist &&
                 cf.weapon_buddy == to.weapon_buddy;
    bool unchanged = small && cf.angles[0] == to.angles[0] && cf.angles[1] == to.angles[1] &&
                     ((cf.buttons ^ to.buttons) & 1) == 0 && cf.forwardmove == to.forwardmove &&
                     cf.rightmove == to.rightmove && cf.wiimoteGunPitch == to.wiimoteGunPitch &&
                     cf.wiimoteGunYaw == to.wiimoteGunYaw;
    if (unchanged)
        return e;
#define DELTA(field) e.field = cf.field == to.field ? sf.field : to.field
    e.buttons = (e.buttons & ~1) | (to.buttons & 1);
    DELTA(angles[0]);
    DELTA(angles[1]);
    DELTA(forwardmove);
    DELTA(rightmove);
    DELTA(pitchmove);
    DELTA(yawmove);
    DELTA(wiimoteGunPitch);
    DELTA(wiimoteGunYaw);
    if (small)
        return e;
    DELTA(angles[2]);
    int high = (cf.buttons >> 1) == (to.buttons >> 1) ? sf.buttons >> 1 : to.buttons >> 1;
    e.buttons = (e.buttons & 1) | (high << 1);
    DELTA(weapon);
    DELTA(offHandIndex);
    DELTA(weapon_buddy);
    if (e.buttons & 0x10000)
    {
        DELTA(selectedLocation[0]);
        DELTA(selectedLocation[1]);
    }
    if (e.buttons & 4)
    {
        int toCode = MSG_AngleToShort(to.meleeChargeYaw);
        int yaw = MSG_AngleToShort(cf.meleeChargeYaw) == toCode ? MSG_AngleToShort(sf.meleeChargeYaw)
                                                                : static_cast<int16_t>(toCode);
        e.meleeChargeYaw = static_cast<float>(yaw) * 0.0054931640625f;
        DELTA(meleeChargeDist);
    }
#undef DELTA
    return e;
}

bool SameCommand(const usercmd_s& a, const usercmd_s& b)
{
    return memcmp(&a, &b, sizeof(a)) == 0;
}

TEST_F(MsgUsercmdTest, RandomCommandChainsReadBackAsTheModelSays)
{
    std::mt19937 rng(4242);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    for (int packet = 0; packet < 300; ++packet)
    {
        int key = static_cast<int>(rng());
        playerState_s ps{};
        ps.weapon = rng() % 128;
        ps.viewangles[1] = static_cast<float>(pick(720) - 360);
        usercmd_s base;
        MSG_SetDefaultUserCmd(&ps, &base);
        std::vector<usercmd_s> cmds;
        usercmd_s cmd = base;
        MSG_Init(&msg, buffer, sizeof(buffer));
        usercmd_s prev = base;
        for (int i = 0; i < 1 + pick(6); ++i)
        {
            cmd.serverTime = static_cast<int>(static_cast<unsigned>(cmd.serverTime) +
                                              (pick(4) == 0 ? rng() : static_cast<unsigned>(pick(300))));
            // Each field changes now and then, within what the client sends.
            if (pick(3) == 0)
                cmd.buttons = static_cast<int>(rng() & 0x3FFFFFFF) & (pick(2) ? ~0 : 1);
            for (int a = 0; a < 3; ++a)
                if (pick(3) == 0)
                    cmd.angles[a] = pick(65536);
            if (pick(4) == 0)
                cmd.weapon = static_cast<uint8_t>(pick(128));
            if (pick(6) == 0)
                cmd.offHandIndex = static_cast<uint8_t>(pick(128));
            if (pick(6) == 0)
                cmd.weapon_buddy = static_cast<uint8_t>(pick(128));
            if (pick(2) == 0)
                cmd.forwardmove = static_cast<int8_t>(rng());
            if (pick(2) == 0)
                cmd.rightmove = static_cast<int8_t>(rng());
            if (pick(3) == 0)
                cmd.pitchmove = static_cast<int8_t>(rng());
            if (pick(3) == 0)
                cmd.yawmove = static_cast<int8_t>(rng());
            if (pick(3) == 0)
                cmd.wiimoteGunPitch = static_cast<int16_t>(rng());
            if (pick(3) == 0)
                cmd.wiimoteGunYaw = static_cast<int16_t>(rng());
            if (pick(4) == 0)
                cmd.meleeChargeYaw = static_cast<float>(pick(65536) - 32768) * 0.0054931640625f;
            if (pick(4) == 0)
                cmd.meleeChargeDist = static_cast<uint8_t>(rng());
            if (pick(4) == 0)
            {
                cmd.selectedLocation[0] = static_cast<int8_t>(rng());
                cmd.selectedLocation[1] = static_cast<int8_t>(rng());
            }
            // Fields that never travel.
            cmd.upmove = static_cast<int8_t>(rng());
            cmd.gunXOfs = static_cast<float>(pick(100));
            cmd.rollmove = static_cast<float>(pick(100));
            MSG_WriteDeltaUsercmdKey(&msg, key, &prev, &cmd);
            cmds.push_back(cmd);
            prev = cmd;
        }
        ASSERT_FALSE(msg.overflowed);

        msg_t r = Reader();
        usercmd_s serverPrev = base;
        usercmd_s sentPrev = base;
        for (const usercmd_s& sent : cmds)
        {
            usercmd_s got;
            MSG_ReadDeltaUsercmdKey(&r, key, &serverPrev, &got);
            usercmd_s want = Expected(serverPrev, sentPrev, sent);
            ASSERT_TRUE(SameCommand(got, want)) << "packet " << packet;
            serverPrev = got;
            sentPrev = sent;
        }
        EXPECT_FALSE(r.overflowed);
        EXPECT_EQ(r.readcount, r.cursize);
    }
    EXPECT_EQ(ConsoleText(CON_CHANNEL_SERVER), "");
}
} // namespace
