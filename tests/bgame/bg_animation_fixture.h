// A side's animation context for the animation script suites: the context made current, a set of named
// animation records standing in for a built tree, and the script parsed in the second pass.
#pragma once

#include "bgame/bg_animation.h"
#include "support/test_support.h"

#include <memory>
#include <string>
#include <vector>

class AnimScriptTest : public EngineTest
{
  protected:
    void SetUp() override;
    void TearDown() override;

    // Records 1.. hold the names (entry 0 is the root); durations of 1,000 ms unless given.
    void SetAnimations(const std::vector<std::string>& names);
    int AnimIndex(const char* name) const;
    // The second pass over the text; the error message when one is raised, "" otherwise.
    std::string Parse(const std::string& text, const char* levelName = "sample_level");
    // The message a parse error of that text and line gives.
    static std::string ParseError(const std::string& message, int line);

    animScriptData_t& Data() { return context_->animScriptData; }

    std::unique_ptr<bgs_t> context_;
    bgs_t* savedBgs_ = nullptr;
};
