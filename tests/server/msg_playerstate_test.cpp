// Player-state and HUD-element deltas over the net field tables: the blocks in their order, the capped
// arrays, the HUD list, malformed counts and indices, reliable command text, and random states.
#include "server/msg_delta.h"

#include "bgame/bg_public.h"
#include "client/cl_local.h"
#include "core/dvar_fixture.h"
#include "server/msg_test_values.h"

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<unsigned char>;

class MsgPlayerStateTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        memset(&svsHeader, 0, sizeof(svsHeader));
        buffer = std::make_unique<unsigned char[]>(MSG_DECOMPRESS_BUFFER_SIZE);
        from = std::make_unique<playerState_s>();
        to = std::make_unique<playerState_s>();
        out = std::make_unique<playerState_s>();
        from->viewlocked_entNum = 1023;
        to->viewlocked_entNum = 1023;

        // The first message of the program builds the Huffman tree and says so.
        if (!msgInit)
            MSG_InitHuffman();
        MarkConsole();
    }
    void TearDown() override
    {
        cl_shownet = nullptr;
        memset(&svsHeader, 0, sizeof(svsHeader));
        DvarTest::TearDown();
    }

    // Writes the delta of *to against base (null: zero) and reads it back into *out.
    msg_t RoundTrip(const playerState_s* base)
    {
        MSG_Init(&msg, buffer.get(), MSG_DECOMPRESS_BUFFER_SIZE);
        MSG_WriteDeltaPlayerstate(&snapInfo, &msg, time, base, to.get());
        EXPECT_FALSE(msg.overflowed);
        copy.assign(buffer.get(), buffer.get() + msg.cursize);
        msg_t r = Reader();
        memset(out.get(), 0xCD, sizeof(*out));
        MSG_ReadDeltaPlayerstate(0, &r, time, base, out.get(), true);
        EXPECT_FALSE(r.overflowed);
        EXPECT_EQ(MSG_GetUsedBitCount(&r), MSG_GetUsedBitCount(&msg));
        return r;
    }

    msg_t Reader()
    {
        msg_t r;
        MSG_Init(&r, copy.data(), static_cast<int>(copy.size()));
        r.cursize = static_cast<int>(copy.size());
        return r;
    }

    msg_t ReaderOver(const Bytes& bytes)
    {
        copy = bytes;
        return Reader();
    }

    static bool Same(const playerState_s& a, const playerState_s& b)
    {
        return memcmp(&a, &b, sizeof(a)) == 0;
    }

    const int time = 20000;
    SnapshotInfo_s snapInfo{};
    std::unique_ptr<unsigned char[]> buffer;
    Bytes copy;
    msg_t msg;
    std::unique_ptr<playerState_s> from, to, out;
};

TEST_F(MsgPlayerStateTest, OnlyTheOriginChanging)
{
    *to = *from;
    to->origin[0] = 1.5f;
    to->origin[2] = -7.0f;
    RoundTrip(from.get());
    EXPECT_TRUE(Same(*out, *to));
    // [1], the count 9, [0] for commandTime, three origins and three velocities as [1] and a long, bob
    // cycle and movement direction as [1][0], then ten [0] blocks.
    EXPECT_EQ(MSG_GetUsedBitCount(&msg), 1 + 8 + 1 + 6 * 33 + 2 * 2 + 10);
    ASSERT_GE(copy.size(), 6u);
    EXPECT_EQ(copy[1], 9);
    EXPECT_EQ(Bytes(copy.begin() + 2, copy.begin() + 6), (Bytes{0x3F, 0xC0, 0x00, 0x00}));
    EXPECT_EQ(copy[0] & 0x7, 0x5); // [1], [0] commandTime, [1] origin[0]

    // Nothing changing still sends the predicted rows.
    *to = *from;
    RoundTrip(from.get());
    EXPECT_EQ(MSG_GetUsedBitCount(&msg), 1 + 8 + 1 + 6 * 33 + 2 * 2 + 10);
}

TEST_F(MsgPlayerStateTest, ArraysTravelCappedAndStatsByMask)
{
    *to = *from;
    to->ammo[3] = 2000;
    to->ammoclip[63] = -1;
    to->ammo_buddy[127] = 1024;
    to->ammoclip_buddy[0] = 127;
    to->heatpercent[7] = 55.9f;
    to->overheating[2] = true;
    to->stats[0] = -5;
    to->stats[3] = 300;
    RoundTrip(from.get());
    EXPECT_EQ(out->ammo[3], 1023);
    EXPECT_EQ(out->ammoclip[63], 127);
    EXPECT_EQ(out->ammo_buddy[127], 1023);
    EXPECT_EQ(out->ammoclip_buddy[0], 127);
    EXPECT_EQ(out->heatpercent[7], 55.0f);
    EXPECT_TRUE(out->overheating[2]);
    EXPECT_EQ(out->stats[0], -5);
    EXPECT_EQ(out->stats[3], 44); // a byte

    // stats[4] has a mask bit and no value: the client keeps its base.
    *to = *from;
    RoundTrip(from.get());
    int plain = MSG_GetUsedBitCount(&msg);
    to->stats[4] = 77;
    RoundTrip(from.get());
    EXPECT_EQ(MSG_GetUsedBitCount(&msg), plain + 5);
    EXPECT_EQ(out->stats[4], 0);
}

TEST_F(MsgPlayerStateTest, TheClientsTraceSettingTracesFieldsAndArrays)
{
    *to = *from;
    to->weapon = 5;
    to->ammo[1] = 3;
    to->stats[0] = 9;
    struct Case
    {
        int level;
        const char* text;
    };
    const Case cases[] = {
        {0, ""},
        {2, "  0: playerstate origin[0]:0.000000 origin[1]:0.000000 origin[2]:0.000000 velocity[1]:0.000000 "
            "velocity[0]:0.000000 velocity[2]:0.000000 weapon:5 "},
        {4, "  0: playerstate origin[0]:0.000000 origin[1]:0.000000 origin[2]:0.000000 velocity[1]:0.000000 "
            "velocity[0]:0.000000 velocity[2]:0.000000 weapon:5 PS_STATS PS_AMMO "},
    };
    const dvar_s* shownet = Dvar_RegisterInt("cl_shownet", 0, -2, 4, 0, "");
    cl_shownet = shownet;
    for (const Case& c : cases)
    {
        Dvar_SetInt(shownet, c.level);
        MarkConsole();
        RoundTrip(from.get());
        EXPECT_EQ(ConsoleText(CON_CHANNEL_SYSTEM), c.text) << c.level;
    }
}

TEST_F(MsgPlayerStateTest, ViewAnglesTravelOnlyWhenDue)
{
    struct Case
    {
        int otherFlags;
        int eFlags;
        int viewlockedEntNum;
        int pmType;
        bool sent;
    };
    const Case cases[] = {
        {0, 0, 1023, 0, false}, {2, 0, 1023, 0, true}, {0, 2, 1023, 0, true},
        {0, 0, 5, 0, true},     {0, 0, 1023, 5, true},
    };
    for (const Case& c : cases)
    {
        *to = *from;
        to->otherFlags = c.otherFlags;
        to->eFlags = c.eFlags;
        to->viewlocked_entNum = c.viewlockedEntNum;
        to->pm_type = c.pmType;
        to->viewangles[1] = 90.0f;
        RoundTrip(from.get());
        EXPECT_EQ(out->viewangles[1], c.sent ? 90.0f : 0.0f) << c.otherFlags << c.eFlags << c.pmType;
    }
}

TEST_F(MsgPlayerStateTest, TheTableRowsFrameTheCount)
{
    // Only the last row changing: every row up to it is written.
    *to = *from;
    to->weapFlags_buddy = 3;
    RoundTrip(from.get());
    EXPECT_EQ(copy[1], 170);
    EXPECT_TRUE(Same(*out, *to));

    // weaponstate_buddy at rows 165 and 168, each against the base.
    *to = *from;
    to->weaponstate_buddy = 9;
    RoundTrip(from.get());
    EXPECT_EQ(copy[1], 169);
    EXPECT_EQ(out->weaponstate_buddy, 9);
    EXPECT_TRUE(Same(*out, *to));
    int twice = MSG_GetUsedBitCount(&msg);
    to->weaponstate_buddy = 0;
    to->weaponShotCount_buddy = 1; // row 166
    RoundTrip(from.get());
    EXPECT_EQ(copy[1], 167);
    // Rows 165 and 168 with [1][1] and 5 bits cost 7 bits each, rows 166 and 167 their change bit; the
    // second state sends row 165 unchanged and row 166 as [1][1] and 3 bits.
    EXPECT_EQ(twice - MSG_GetUsedBitCount(&msg), (7 + 1 + 1 + 7) - (1 + 5));
}

TEST_F(MsgPlayerStateTest, HudElementsAreSentAsTheirLeadingUsedRun)
{
    for (int i = 0; i < 5; ++i)
    {
        from->hud[i].type = HE_TYPE_TEXT;
        from->hud[i].x = static_cast<float>(10 * i);
        from->hud[i].fromFontScale = 2.0f; // not in the table
    }
    *to = *from;
    to->hud[3] = hudelem_s{};
    to->hud[4] = hudelem_s{};
    to->hud[1].x = 320.5f;
    RoundTrip(from.get());
    EXPECT_EQ(out->hud[1].x, 321.0f);
    EXPECT_EQ(out->hud[1].fromFontScale, 2.0f);
    EXPECT_EQ(out->hud[2].type, HE_TYPE_TEXT);
    EXPECT_EQ(out->hud[3].type, HE_TYPE_FREE);
    EXPECT_EQ(out->hud[4].fromFontScale, 0.0f); // cleared whole

    // A change the table does not carry sets the HUD bit but writes no element.
    *to = *from;
    RoundTrip(from.get());
    int plain = MSG_GetUsedBitCount(&msg);
    to->hud[2].fontScaleTime = 500;
    RoundTrip(from.get());
    EXPECT_EQ(MSG_GetUsedBitCount(&msg), plain + 5 + 1);
    EXPECT_EQ(out->hud[2].fontScaleTime, 0);

    // Elements after the first free one are not sent.
    *to = *from;
    to->hud[2].type = HE_TYPE_FREE;
    to->hud[3].x = 99.0f;
    RoundTrip(from.get());
    EXPECT_EQ(out->hud[3].type, HE_TYPE_FREE);
    EXPECT_EQ(out->hud[3].x, 0.0f);
}

TEST_F(MsgPlayerStateTest, MalformedCountsAndIndicesStopTheReader)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
        bool overflowed;
    };
    // The first byte holds the bit byte; the count follows as a whole byte.
    const Case cases[] = {
        {"a count beyond the table", {0x01, 171}, true},
        {"a count of 255", {0x01, 255}, true},
        {"an empty message", {}, true},
    };
    for (const Case& c : cases)
    {
        msg_t r = ReaderOver(c.bytes);
        MSG_ReadDeltaPlayerstate(0, &r, time, from.get(), out.get(), true);
        EXPECT_EQ(r.overflowed != 0, c.overflowed) << c.what;
        EXPECT_TRUE(Same(*out, *from)) << c.what;
    }

    // A HUD list naming element 31 or a last row above 39 stops there.
    hudelem_s base[MAX_HUDELEMS_TOTAL]{};
    hudelem_s got[MAX_HUDELEMS_TOTAL]{};
    struct HudCase
    {
        int index;
        int last;
        bool overflowed;
    };
    const HudCase hudCases[] = {{31, 0, true}, {3, 40, true}, {3, 63, true}, {30, 39, false}};
    unsigned char hudBuffer[64];
    for (const HudCase& c : hudCases)
    {
        MSG_Init(&msg, hudBuffer, sizeof(hudBuffer));
        MSG_WriteBits(&msg, 1, 5);
        MSG_WriteBit1(&msg);
        MSG_WriteBits(&msg, c.index, 5);
        MSG_WriteBits(&msg, c.last, 6);
        for (int i = 0; i < 41; ++i)
            MSG_WriteBit0(&msg);
        copy.assign(hudBuffer, hudBuffer + msg.cursize);
        msg_t r = Reader();
        MSG_ReadDeltaHudElems(&r, time, base, got, MAX_HUDELEMS_TOTAL);
        EXPECT_EQ(r.overflowed != 0, c.overflowed) << c.index << " " << c.last;
    }

    // An array index beyond its array is read and dropped.
    MSG_Init(&msg, buffer.get(), MSG_DECOMPRESS_BUFFER_SIZE);
    MSG_WriteBit1(&msg);
    MSG_WriteBits(&msg, 0, 8); // no table rows
    MSG_WriteBit0(&msg);       // stats
    MSG_WriteBit0(&msg);       // ammo
    MSG_WriteBit0(&msg);       // clips
    MSG_WriteBit0(&msg);       // buddy ammo
    MSG_WriteBit0(&msg);       // buddy clips
    MSG_WriteBit1(&msg);       // heat at index 100
    MSG_WriteBits(&msg, 100, 7);
    MSG_WriteBits(&msg, 50, 7);
    MSG_WriteBit0(&msg);
    MSG_WriteBit1(&msg); // overheating at index 8
    MSG_WriteBits(&msg, 8, 7);
    MSG_WriteBits(&msg, 1, 1);
    for (int i = 0; i < 4; ++i)
        MSG_WriteBit0(&msg);
    copy.assign(buffer.get(), buffer.get() + msg.cursize);
    msg_t r = Reader();
    MSG_ReadDeltaPlayerstate(0, &r, time, from.get(), out.get(), true);
    EXPECT_FALSE(r.overflowed);
    EXPECT_TRUE(Same(*out, *from));
}

TEST_F(MsgPlayerStateTest, ReliableCommandsFitTheirSlot)
{
    struct Case
    {
        std::string command;
        std::string stored;
        std::string printed;
    };
    const std::string full(512, 'c');
    const Case cases[] = {
        {full, full.substr(0, 511),
         "WARNING: Reliable command is too long (512/512) and will be truncated: '" + full.substr(0, 160)},
        {"", "", "WARNING: Empty reliable command\n"},
        {"print 50%", "print 50.", ""},
        {"it\x92s", "it's", ""},
    };
    for (const Case& c : cases)
    {
        char slot[512];
        memset(slot, 'z', sizeof(slot));
        MSG_WriteReliableCommandToBuffer(c.command.c_str(), slot, sizeof(slot));
        EXPECT_EQ(std::string(slot), c.stored);
        std::string printed = ConsoleText(CON_CHANNEL_SYSTEM);
        EXPECT_EQ(printed.substr(0, c.printed.size()), c.printed);
        EXPECT_EQ(printed.empty(), c.printed.empty());
    }
}

// Random changes to every member that travels, within what its kind carries exactly.
void Randomise(std::mt19937& rng, playerState_s* ps, const float* centre, int time)
{
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    auto* bytes = reinterpret_cast<unsigned char*>(ps);
    int chance = 1 + pick(4);
    for (const NetField& f : playerStateFields)
    {
        if (pick(chance) != 0)
            continue;
        int v = RandomValue(rng, f.bits, time, centre);
        memcpy(bytes + f.offset, &v, sizeof(v));
    }
    for (int i = 0; i < 5; ++i)
        if (pick(3) == 0)
            ps->stats[i] = i < 3 ? pick(65536) - 32768 : pick(256);
    for (int i = 0; i < MAX_AMMO_INDEX; ++i)
    {
        if (pick(8) == 0)
            ps->ammo[i] = static_cast<int16_t>(pick(1024));
        if (pick(8) == 0)
            ps->ammoclip[i] = static_cast<int16_t>(pick(128));
    }
    for (int i = 0; i < MAX_BUDDY_AMMO; ++i)
    {
        if (pick(8) == 0)
            ps->ammo_buddy[i] = pick(1024);
        if (pick(8) == 0)
            ps->ammoclip_buddy[i] = pick(128);
    }
    for (int i = 0; i < MAX_HEAT_INDEX; ++i)
    {
        if (pick(3) == 0)
            ps->heatpercent[i] = static_cast<float>(pick(128));
        if (pick(3) == 0)
            ps->overheating[i] = pick(2) != 0;
    }
    if (pick(2) == 0)
    {
        for (objective_t& o : ps->objective)
        {
            if (pick(3) != 0)
                continue;
            o.state = static_cast<objectiveState_t>(pick(6));
            for (const NetField& f : objectiveFields)
            {
                int v = RandomValue(rng, f.bits, time, centre);
                memcpy(reinterpret_cast<unsigned char*>(&o) + f.offset, &v, sizeof(v));
            }
        }
    }
    if (pick(2) == 0)
    {
        int used = pick(MAX_HUDELEMS_TOTAL + 1);
        for (int i = 0; i < MAX_HUDELEMS_TOTAL; ++i)
        {
            hudelem_s& e = ps->hud[i];
            if (i >= used)
            {
                e = hudelem_s{};
                continue;
            }
            for (const NetField& f : hudElemFields)
            {
                if (pick(chance) != 0 && e.type != HE_TYPE_FREE)
                    continue;
                int v = RandomValue(rng, f.bits, time, centre);
                memcpy(reinterpret_cast<unsigned char*>(&e) + f.offset, &v, sizeof(v));
            }
            e.type = static_cast<he_type_t>(1 + pick(11));
        }
    }
    if (pick(3) == 0)
        ps->weaponmodels[pick(MAX_PLAYER_WEAPONS)] = static_cast<uint8_t>(rng());
}

TEST_F(MsgPlayerStateTest, RandomStatesRoundTripThroughEveryTable)
{
    svsHeader.mapCenter[0] = -500.2f;
    svsHeader.mapCenter[1] = 800.7f;
    svsHeader.mapCenter[2] = 20.0f;
    // The client reads against the centre its game state gave, the server's own.
    std::memcpy(cls.mapCenter, svsHeader.mapCenter, sizeof(cls.mapCenter));
    std::mt19937 rng(2026);
    auto base = std::make_unique<playerState_s>();
    for (int round = 0; round < 150; ++round)
    {
        // The base is an earlier state the client holds, or none.
        const bool zeroBase = round % 10 == 0;
        if (zeroBase)
            *from = playerState_s{};
        *to = *from;
        Randomise(rng, to.get(), svsHeader.mapCenter, time);
        auto want = std::make_unique<playerState_s>(*to);
        want->stats[4] = from->stats[4];
        bool anglesDue = (to->otherFlags & 2) || ((to->eFlags ^ from->eFlags) & 2) ||
                         to->viewlocked_entNum != 1023 || to->pm_type == 5;
        if (!anglesDue)
            memcpy(want->viewangles, from->viewangles, sizeof(want->viewangles));
        RoundTrip(zeroBase ? nullptr : from.get());
        ASSERT_TRUE(Same(*out, *want)) << "round " << round;
        *from = *out;
        // Now and then the view-angle rows are not due.
        if (round % 3 == 0)
        {
            from->viewlocked_entNum = 1023;
            from->pm_type = 0;
            from->otherFlags &= ~2;
        }
    }
}
} // namespace
