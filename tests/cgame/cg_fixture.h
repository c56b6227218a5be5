// A client game with its records in place and the call log of the stand-ins it reaches.
#pragma once

#include "cgame/cg_local.h"
#include "core/call_trace.h"
#include "core/dvar_fixture.h"
#include "support/cg_arrays.h"

#include <algorithm>
#include <string>
#include <vector>

class CgTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        cgArray = arrays_.cg.get();
        Com_ClearCallTrace();
    }
    void TearDown() override
    {
        cgArray = nullptr;
        bgs = nullptr;
        DvarTest::TearDown();
    }

    static std::vector<std::string> Trace()
    {
        return std::vector<std::string>(com_callTrace, com_callTrace + com_callTraceCount);
    }
    static int Count(const std::vector<std::string>& trace, const char* name)
    {
        return static_cast<int>(std::count(trace.begin(), trace.end(), name));
    }
    // The calls of `names` as they appear in the trace, in its order.
    static std::vector<std::string> Only(const std::vector<std::string>& trace,
                                         std::vector<std::string> names)
    {
        std::vector<std::string> out;
        for (const std::string& call : trace)
            if (std::find(names.begin(), names.end(), call) != names.end())
                out.push_back(call);
        return out;
    }

    CgArrays arrays_;
    cg_s& cg() { return *arrays_.cg; }
};
