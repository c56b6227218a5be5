/*
 * Gives each test a new animation context, made current through the global bgs, and puts the
 * previous one back afterwards. SetAnimations has to fill the records before Parse, which resolves
 * the script's names against them. A script error comes back from Parse as its message.
 */
#include "bg_animation_fixture.h"

#include "core/com_parse.h"
#include "core/com_print.h"
#include "core/q_shared.h"

#include <cstring>

void AnimScriptTest::SetUp()
{
    EngineTest::SetUp();
    context_ = std::make_unique<bgs_t>();
    savedBgs_ = bgs;
    bgs = context_.get();
    Com_ResetParseSessions();
}

void AnimScriptTest::TearDown()
{
    Com_ResetParseSessions();
    // The global goes back before the context is freed, so bgs is not left pointing at freed
    // memory.
    bgs = savedBgs_;
    context_.reset();
    EngineTest::TearDown();
}

void AnimScriptTest::SetAnimations(const std::vector<std::string>& names)
{
    animScriptData_t& data = Data();
    // One more than the names, for the root: three names make records 0 to 3.
    data.numAnimations = (unsigned int)names.size() + 1;
    I_strncpyz(data.animations[0].name, "root", sizeof(data.animations[0].name));
    data.animations[0].flags = ANIMFL_UNUSED | ANIMFL_NOT_LEAF;
    for (size_t i = 0; i < names.size(); ++i)
    {
        animation_s& anim = data.animations[i + 1];
        I_strncpyz(anim.name, names[i].c_str(), sizeof(anim.name));
        anim.nameHash = BG_StringHashValue(anim.name);
        anim.duration = 1000;
        anim.moveSpeed = 100.0f;
        anim.initialLerp = -1;
    }
}

int AnimScriptTest::AnimIndex(const char* name) const
{
    const animScriptData_t& data = context_->animScriptData;
    for (unsigned int i = 0; i < data.numAnimations; ++i)
    {
        if (!I_stricmp(data.animations[i].name, name))
            return (int)i;
    }
    return -1;
}

std::string AnimScriptTest::Parse(const std::string& text, const char* levelName)
{
    const CaughtComError e = CatchComError(
        [&] { BG_AnimParseAnimScriptText(&Data(), nullptr, nullptr, levelName, text.c_str()); });
    // A raised error can leave a parse session open, which the next Parse must not inherit.
    Com_ResetParseSessions();
    if (e.raised)
    {
        EXPECT_EQ(e.code, ERR_DROP) << e.message;
    }
    return e.raised ? e.message : "";
}

std::string AnimScriptTest::ParseError(const std::string& message, int line)
{
    return PLAIN_TEXT + message + ": (mp/playeranim_wii_sp.script, line " + std::to_string(line) + ")";
}
