// The ban list read from "ban.txt", the names an unban matches, what keeps a client from being banned,
// and the temporary ban slots.
#include "server/sv_client_fixture.h"

#include "core/files.h"
#include "support/disc_flash.h"

namespace
{
using ::testing::HasSubstr;

// The file system is reset before and after each test, so a disc mounted by one does not carry its
// ban list into the next.
class SvBanTest : public SvClientTest
{
  protected:
    void SetUp() override
    {
        SvClientTest::SetUp();
        FS_ResetFiles();
    }
    void TearDown() override
    {
        // A load stack back at 0 shows that what the ban code loaded was also given back.
        EXPECT_EQ(FS_LoadStack(), 0);
        FS_ResetFiles();
        SvClientTest::TearDown();
    }

    void WriteBans(const std::string& text)
    {
        folders.WriteDiscFile("ban.txt", text);
        folders.MountDisc();
    }

    DiscFlashFolders folders;
};

TEST_F(SvBanTest, GuidIsBannedWhenALineStartsWithIt)
{
    folders.MountDisc();
    EXPECT_FALSE(SV_IsBannedGuid(34)) << "no list";
    // The last line is a bare number without a line end and must still match; the empty line must
    // not count as GUID 0.
    WriteBans("12 Alice\r\n\r\n34 Bob\r\n56");
    EXPECT_TRUE(SV_IsBannedGuid(34));
    EXPECT_TRUE(SV_IsBannedGuid(56));
    EXPECT_FALSE(SV_IsBannedGuid(35));
    EXPECT_FALSE(SV_IsBannedGuid(0));
}

TEST_F(SvBanTest, UnbanMatchesWholeNamesInAnyCase)
{
    // Entries 1, 2 and 4 match: case and extra blanks do not matter, and the request's ^1 is
    // dropped. Bobby and Bob x merely begin with the name.
    WriteBans("1 Bob\r\n2 bob\r\n3 Bobby\r\n4   BOB\n5 Bob x\r\n6 Ann\r\n");
    SV_UnbanClient("^1Bob");
    SV_UnbanClient("Zed");
    std::string text = ConsoleText(CON_CHANNEL_SERVER);
    EXPECT_THAT(text, HasSubstr("unbanned 3 user(s) named Bob\n"));
    EXPECT_THAT(text, HasSubstr("no banned user has name Zed\n"));
}

TEST_F(SvBanTest, HostGuidlessAndBannedClientsAreNotBannedAgain)
{
    WriteBans("77 Bob\r\n");
    client_t* cl = Slot(CS_ACTIVE);
    SV_BanClient(cl); // the local host
    EXPECT_EQ(cl->header.state, CS_ACTIVE);

    // A remote address gets the slot past the host check; its GUID is still 0 from the clearing in
    // Slot.
    cl->header.netchan.remoteAddress = {NA_IP, {10, 0, 0, 2}, 0, 2};
    SV_BanClient(cl);
    EXPECT_THAT(ConsoleText(CON_CHANNEL_SERVER), HasSubstr("Can't ban user, GUID is 0\n"));
    cl->guid = 77;
    SV_BanClient(cl);
    EXPECT_THAT(ConsoleText(CON_CHANNEL_SERVER), HasSubstr("This GUID (77) is already banned\n"));
    // The list cannot be appended to on this system: nothing happens.
    cl->guid = 78;
    SV_BanClient(cl);
    EXPECT_EQ(cl->header.state, CS_ACTIVE);
    EXPECT_EQ(ConsoleText(CON_CHANNEL_SERVER), "");
}

TEST_F(SvBanTest, BriefBansFillFreeSlotsThenTheOldest)
{
    for (int i = 0; i < MAX_TEMPBANS; ++i)
    {
        EXPECT_EQ(SV_FindFreeTempBanSlot(), static_cast<unsigned>(i));
        // Ban i is stamped 20000 - i, but slot 5 gets 5000 and so is the oldest. Refilled at 30000
        // it is the newest, and slot 15, stamped 19985, comes next.
        svs.time = 20000 - (i == 5 ? 15000 : i);
        SV_BanGuidBriefly(100 + i);
    }
    EXPECT_EQ(svs.tempBans[5].guid, 105);
    EXPECT_EQ(SV_FindFreeTempBanSlot(), 5u);
    svs.time = 30000;
    SV_BanGuidBriefly(999);
    EXPECT_EQ(svs.tempBans[5].guid, 999);
    EXPECT_EQ(SV_FindFreeTempBanSlot(), 15u);
}
} // namespace
