// The continuation of a looping sound: asked for again it is refreshed on its channel, faded out and back
// in there, moved, kept to its own entity, and found through any variant of its list.
#include "tests/sound/snd_lists_fixture.h"

#include "sound/snd_looping.h"
#include "sound/snd_update.h"

namespace
{
using namespace sndtest;

// Plays a loop, asks for it again and checks that the same channel and play id answer instead of a
// second voice starting. Requests go through the full play path or straight to
// SND_ContinueLoopingSound, which returns the running id or -1 when nothing matches. The results
// are read from the channel's record in g_snd, and Busy() shows that no further channel was taken.
class SndLooping : public SndListsTest
{
};

TEST_F(SndLooping, ALoopFadesOutAndBackInOnItsChannelAndStopsWhenSilent)
{
    int channel = -1;
    const int id = PlayReporting("hum", &channel);
    ASSERT_NE(id, -1);
    snd_fader& fade = g_snd.chaninfo[channel].fade;

    int again = -1;
    // A negative time fades out and a positive one fades in, in milliseconds: 500 ms becomes a
    // rate of 2 per second, so a 250 ms update moves the fader by 0.5.
    EXPECT_EQ(PlayReporting("hum", &again, -500), id);
    EXPECT_EQ(again, channel);
    EXPECT_EQ(fade.get_goal(), 0.0f);
    EXPECT_EQ(fade.rate, 2.0f);
    SND_UpdateAllChannels(250);
    EXPECT_FLOAT_EQ(fade.get_value(), 0.5f);

    EXPECT_EQ(PlayReporting("hum", &again, 500), id) << "back in before it is silent";
    EXPECT_EQ(again, channel);
    EXPECT_EQ(fade.get_goal(), 1.0f);
    EXPECT_EQ(fade.rate, 2.0f);
    SND_UpdateAllChannels(250);
    EXPECT_FLOAT_EQ(fade.get_value(), 1.0f);
    EXPECT_EQ(Busy(), 1);

    EXPECT_EQ(PlayReporting("hum", &again, -500), id);
    // The steps add up to 750 ms, past the 500 ms the fade needs, so the silent loop has been
    // stopped by then.
    for (int step = 0; step < 3; ++step)
        SND_UpdateAllChannels(250);
    EXPECT_FALSE(Playing(id));
    EXPECT_EQ(Busy(), 0);
}

TEST_F(SndLooping, TheContinuedLoopIsRefreshedAndMovedOnlyForItsOwnEntity)
{
    const int a = Play("hum3d", 1);
    ASSERT_NE(a, -1);
    const int channel = ChannelOf(a);
    // A recognisable stamp: a continued loop takes it over into its record, while a refused
    // request leaves the old one there.
    g_snd.looptime = 77;

    const float there[3] = {10.0f, 20.0f, 30.0f};
    const snd_alias_t* loop = A("hum3d");
    const SndEntHandle other = SND_MakeEntHandle(0, 2, false);
    EXPECT_EQ(SND_ContinueLoopingSound(loop, loop, 0.25f, 1.0f, other, there, nullptr, 0), -1)
        << "entity 2 does not continue entity 1's loop";
    EXPECT_NE(g_snd.chaninfo[channel].looptime, 77);

    int reported = -1;
    const SndEntHandle own = SND_MakeEntHandle(0, 1, false);
    EXPECT_EQ(SND_ContinueLoopingSound(loop, loop, 0.25f, 1.0f, own, there, &reported, 0), a);
    EXPECT_EQ(reported, channel);
    const snd_channel_info_t& info = g_snd.chaninfo[channel];
    EXPECT_EQ(info.looptime, 77);
    EXPECT_EQ(info.lerp, 0.25f);
    EXPECT_EQ(info.position[0], 10.0f);
    EXPECT_EQ(info.position[1], 20.0f);
    EXPECT_EQ(info.position[2], 30.0f);

    const snd_alias_t* oneShot = A("shot3d");
    // The alias and the entity both match here, so the missing loop flag is what makes the request
    // fail.
    ASSERT_NE(Play("shot3d", 3), -1);
    EXPECT_EQ(SND_ContinueLoopingSound(oneShot, oneShot, 0.0f, 1.0f, SND_MakeEntHandle(0, 3, false), there,
                                       nullptr, 0),
              -1)
        << "only a loop continues";
}

TEST_F(SndLooping, AnyVariantOfTheListContinuesTheLoopThoughEachHasItsOwnNameString)
{
    LoadLists("drones", {{"drone", 3}});
    snd_alias_list_t* list = List("drone");
    // The variants share a name hash but not a name pointer, so matching by pointer would start a
    // second channel for variants 1 and 2.
    ASSERT_NE(list->head[0].aliasName, list->head[1].aliasName) << "the variants' names are stored apart";
    int id = -1;
    const int channel = PlayVariant(&list->head[0], 4, &id);
    ASSERT_GE(channel, 0);
    int again = -1;
    for (int v = 1; v < 3; ++v)
    {
        EXPECT_EQ(PlayVariant(&list->head[v], 4, &again), channel) << "variant " << v;
        EXPECT_EQ(again, id);
    }
    EXPECT_EQ(Busy(), 1);
}
} // namespace
