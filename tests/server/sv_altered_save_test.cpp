// The yard's checkpoint altered in a few bytes of its server body and loaded, variant after variant, in one
// process as the resume of a saved game loads it: every variant ends in a load or in a clean refusal, and
// the shutdown that follows frees what the load left behind, to the last script variable. The sanitizers of
// the build stop the program at the first bad access, so a variant that crashes the load or its clean-up
// fails the whole test.
#include "sv_yard_fixture.h"

#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "game/g_save_memory.h"
#include "host/os/os.h"
#include "host/os/os_control.h"
#include "script/scr_variable.h"
#include "server/server.h"
#include "server/sv_local.h"
#include "support/sv_real_client.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr int VARIANTS = 300; // altered saves of the main stream, loaded after the unaltered one
constexpr unsigned SEED = 81; // the main stream's
// Variants of other streams (seed, variant) that once crashed their load or its shutdown.
constexpr std::pair<unsigned, int> ONCE_FAILED[] = {{1, 557}, {81, 345}, {81, 523},
                                                    {1, 581}, {3, 595},  {2, 92}};
constexpr int FRAMES_AFTER = 4; // game frames a loaded variant runs before its shutdown
constexpr int MAX_PLAY_FRAMES = 240;

// The server instance's object and child ids in use: a load and its shutdown give back every one.
std::pair<unsigned int, unsigned int> UsedScriptVariables()
{
    std::pair<unsigned int, unsigned int> used;
    Scr_CountUsedVariables(SCRIPTINSTANCE_SERVER, &used.first, &used.second);
    return used;
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class SvAlteredSaveTest : public SvYardTest
{
  protected:
    // The player joins the yard, walks east through the door and the checkpoint, and the checkpoint is
    // committed; gives the save's name, or "" when none was committed.
    std::string PlayToTheCheckpoint()
    {
        OSHostAdvanceClock(static_cast<OSTime>(static_cast<uint32_t>(0x40000000u - uint32_t(OSGetTime()))));
        Spawn("sample_yard");
        DrainPackets();
        client_ = std::make_unique<SvRealClient>();
        SvRealClient::Forget();
        SvRealClient::SetUserinfo("Tester", 25000);
        client_->SendGetChallenge();
        Frame();
        client_->ReceiveAll();
        client_->SendConnect();
        Frame();
        client_->ReceiveAll();
        for (int frame = 0; frame < 40 && !SvRealClient::GameStateParsed(); ++frame)
            Step();
        for (int frame = 0; frame < 4 && svs.clients[0].header.state != CS_ACTIVE; ++frame)
        {
            usercmd_s cmd = {};
            cmd.serverTime = svs.time + FRAME;
            Step(&cmd, 1);
        }
        if (svs.clients[0].header.state != CS_ACTIVE)
            return "";
        const playerState_s ps = *G_GetPlayerState(0);
        for (int frame = 0; frame < MAX_PLAY_FRAMES; ++frame)
        {
            usercmd_s cmd = {};
            cmd.serverTime = svs.time + FRAME;
            cmd.forwardmove = frame < 16 || (frame >= 60 && frame < 84) ? 127 : 0;
            cmd.angles[1] = static_cast<int>(-ps.delta_angles[1] * 65536.0f / 360.0f) & 0xFFFF;
            cmd.weapon = static_cast<decltype(cmd.weapon)>(G_GetPlayerState(0)->weapon);
            Step(&cmd, 1);
            if (std::string(Dvar_GetString("sample_yard_events")).find("checkpoint committed") !=
                std::string::npos)
                return SaveMemory_GetLastCommittedSave()->header.filename;
        }
        return "";
    }

    // What one load of the save file ended in: "" a load that ran its frames, otherwise the error.
    std::string LoadAndShutDown(const std::string& saveName)
    {
        // Errors closer together than the error burst's span would count as a burst and end the program.
        OSHostAdvanceClock(OSTime(1000) * OS_TICKS_PER_MSEC);
        std::string error;
        const auto run = [&](const auto& fn)
        {
            try
            {
                ComErrorSite site;
                fn();
            }
            catch (const ComErrorUnwind&)
            {
                error = com_errorMessage;
            }
            // As the main loop's error site does: the clean-up shuts the level down.
            if (com_errorEntered)
                Com_ErrorCleanup();
            // Nobody plays the program's own client here: its connect requests would fill the loopback
            // queue, which drops the connection.
            DrainPackets();
        };
        I_strncpyz(sv_save_filename, saveName.c_str(), sizeof(sv_save_filename));
        run(
            []
            {
                if (SV_CheckLoadGame())
                    Execute("");
            });
        if (error.empty() && (!com_sv_running || !com_sv_running->current.enabled))
            error = "no level running after the load";
        for (int frame = 0; error.empty() && frame < FRAMES_AFTER; ++frame)
            run([] { G_RunFrame(level.time + FRAME); });
        SV_Shutdown("EXE_SERVERQUIT");
        sv_save_filename[0] = 0;
        return error;
    }
};

// The variant-th alteration of the stream of a seed: one to four bytes of the server body each set to
// another value, and where they are.
struct AlteredBody
{
    std::vector<uint8_t> bytes;
    std::string where;
};

AlteredBody Alter(const std::vector<uint8_t>& saved, int bodySize, unsigned seed, int variant)
{
    std::mt19937 random(seed);
    AlteredBody body{saved, ""};
    for (int v = 0; v <= variant; ++v)
    {
        const int changes = 1 + int(random() % 4);
        for (int i = 0; i < changes; ++i)
        {
            const size_t at = SAVE_HEADER_BLOCK_SIZE + random() % uint32_t(bodySize);
            const auto change = uint8_t(1 + random() % 255);
            if (v < variant)
                continue; // the stream's earlier variants only draw their numbers
            body.bytes[at] = uint8_t(body.bytes[at] ^ change);
            body.where += " " + std::to_string(at - SAVE_HEADER_BLOCK_SIZE);
        }
    }
    return body;
}

// The save file the last committed save was written to on the flash memory: the one file whose header
// names it.
std::filesystem::path FindSaveFile(const std::filesystem::path& root, const std::string& saveName)
{
    for (const auto& file : std::filesystem::recursive_directory_iterator(root))
    {
        if (!file.is_regular_file() || file.file_size() < size_t(SAVE_HEADER_BLOCK_SIZE))
            continue;
        const std::vector<uint8_t> bytes = ReadFile(file.path());
        SaveHeader header;
        SaveHeader_Read(bytes.data(), &header);
        if (header.saveVersion == SAVE_VERSION && saveName == header.filename)
            return file.path();
    }
    return {};
}

TEST_F(SvAlteredSaveTest, EveryAlteredCheckpointEndsInALoadOrACleanRefusal)
{
    const std::string saveName = PlayToTheCheckpoint();
    ASSERT_FALSE(saveName.empty()) << "no checkpoint committed";
    Execute("savegame_lastcommit\n");
    client_.reset();
    SV_Shutdown("EXE_SERVERQUIT");
    const std::filesystem::path file = FindSaveFile(FlashPath(""), saveName);
    ASSERT_FALSE(file.empty()) << "the checkpoint " << saveName << " is not on the flash memory";
    const std::vector<uint8_t> saved = ReadFile(file);
    SaveHeader header;
    SaveHeader_Read(saved.data(), &header);
    ASSERT_GT(header.server_bodySize, 0);
    ASSERT_GE(saved.size(), size_t(SAVE_HEADER_BLOCK_SIZE + header.server_bodySize));

    // The unaltered save loads and plays on.
    ASSERT_EQ(LoadAndShutDown(saveName), "");
    const std::pair<unsigned int, unsigned int> used = UsedScriptVariables();

    // A fixed stream of alterations: one to four bytes of the server body each set to another value; then
    // variants of other streams that once ended badly (an entity's sentient whose own entity was another,
    // an item's model byte past the item list; three whose level scripts ran out of variables in the middle
    // of a wait, a waittill or an endon after their streams' earlier refusals had left objects behind; an
    // actor's exposed time and span whose sum overflowed).
    std::map<std::string, int> endings;
    const auto load = [&](unsigned seed, int variant)
    {
        AlteredBody body = Alter(saved, header.server_bodySize, seed, variant);
        WriteFile(file, body.bytes);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", variant " + std::to_string(variant) +
                     ", server body bytes" + body.where);
        std::printf("seed %u, variant %d: server body bytes%s\n", seed, variant, body.where.c_str());
        std::fflush(stdout);
        const std::pair<unsigned int, unsigned int> usedBefore = UsedScriptVariables();
        const std::string ending = LoadAndShutDown(saveName);
        ++endings[ending.empty() ? "loaded" : ending];
        // A refusal after the script section was taken in still gives its objects back; left behind, they
        // fill the store over the variants until a level's scripts run out of variables.
        EXPECT_EQ(UsedScriptVariables(), usedBefore)
            << "script objects and children left behind by: " << ending;
    };
    for (int variant = 0; variant < VARIANTS; ++variant)
        load(SEED, variant);
    for (const auto& [seed, variant] : ONCE_FAILED)
        load(seed, variant);
    for (const auto& [ending, count] : endings)
        std::printf("%4d %s\n", count, ending.c_str());

    // After the variants, the unaltered save loads again as it did first.
    WriteFile(file, saved);
    EXPECT_EQ(LoadAndShutDown(saveName), "");
    EXPECT_EQ(UsedScriptVariables(), used);
}
} // namespace
