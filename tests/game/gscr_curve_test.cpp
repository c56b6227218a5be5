// The spline-curve builtins: the pool operation each one reaches and how it reads its parameters.
#include "gscr_call_fixture.h"

#include "core/curve_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Runs the curve builtins from script text and checks what they leave in cCurveManager::mCurves,
// the static pool of 32 curves, or what the script logs with record. Load compiles a test's
// statements as one level and Run(i) executes one of them. Run clears the log and console but not
// the pool, so a later run works on the curves an earlier one left; the pool is reset before and
// after each test.
class GScrCurveTest : public GScrCallTest
{
  protected:
    void SetUp() override
    {
        GScrCallTest::SetUp();
        cCurveManager::Reset();
    }

    void TearDown() override
    {
        cCurveManager::Reset();
        GScrCallTest::TearDown();
    }
};

TEST_F(GScrCurveTest, GetCurveHandsOutEveryCurveThenMinusOne)
{
    // One request more than the pool holds: 0 to 31 succeed and the 33rd yields -1. In the second
    // body curve 5 is the one free slot, so it must come back.
    Load({"for (i = 0; i < 33; i++) record(getcurve());", "freecurve(5); record(getcurve());"});
    Run(0);
    ASSERT_EQ(Scr_TestLog().size(), 33u);
    EXPECT_EQ(Scr_TestLog()[0], "0");
    EXPECT_EQ(Scr_TestLog()[31], "31");
    EXPECT_EQ(Scr_TestLog()[32], "-1");
    Run(1);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"5"});
}

TEST_F(GScrCurveTest, DrawCurveTakesAFlagOrAColour)
{
    struct Case
    {
        const char* call;
        bool draw;
        bool useColor;
    };
    // The second argument decides by type: a vector sets the colour and turns drawing on, while a
    // number is a flag, where 2 counts as true, and clears mUseColor.
    const Case cases[] = {
        {"drawcurve(3);", true, false},
        {"drawcurve(3, (1, 0, 0));", true, true},
        {"drawcurve(3, (1, 0, 0)); drawcurve(3, 2);", true, false},
        {"drawcurve(3); drawcurve(3, 0);", false, false},
    };
    std::vector<std::string> bodies;
    for (const Case& c : cases)
        bodies.push_back(c.call);
    Load(bodies);
    const cCurve& curve = cCurveManager::mCurves[3];
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.call);
        cCurveManager::Reset();
        Run(i);
        EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{}) << PrintHistory();
        EXPECT_EQ(curve.mDraw, c.draw);
        EXPECT_EQ(curve.mUseColor, c.useColor);
    }
    // The loop ended on a case without a colour, so the red one runs again; the script vector has
    // three components and the fourth is set to 1.
    Run(1);
    EXPECT_EQ(curve.mDrawColor[0], 1.0f);
    EXPECT_EQ(curve.mDrawColor[1], 0.0f);
    EXPECT_EQ(curve.mDrawColor[3], 1.0f);
}

TEST_F(GScrCurveTest, NotifiesGoToAnEntityOrTheLevelScript)
{
    // Has to be in the builtin table before Load, because the level's script calls it.
    GScrTest_Builtins().push_back({"newstruct", [] { Scr_AddStruct(SCRIPTINSTANCE_SERVER); }});
    Load({"setcurvenotifyent(2, self);", "setcurvenotifyent(2, level);",
          "s = newstruct(); setcurvenotifyent(2, s);", "a = []; a[0] = 1; setcurvenotifyent(2, a);",
          "setcurvenotifyent(2, 7);", "setcurvecameraent(2, self);"});
    const cCurve& curve = cCurveManager::mCurves[2];
    gentity_s* ent = Spawn("script_origin");
    Run(0, ent);
    EXPECT_EQ(curve.mNotifyEntNum, ent->s.number);
    EXPECT_FALSE(curve.mNotifyLevel);
    Run(1);
    EXPECT_TRUE(curve.mNotifyLevel);
    EXPECT_EQ(curve.mNotifyEntNum, CURVE_NO_ENTITY);
    Run(0, ent);
    Run(2);
    EXPECT_TRUE(curve.mNotifyLevel) << PrintHistory();
    Run(0, ent);
    // An array is passed over without an error and the previous target stays, whereas the int
    // below raises one.
    Run(3);
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{}) << PrintHistory();
    EXPECT_EQ(curve.mNotifyEntNum, ent->s.number);
    EXPECT_FALSE(curve.mNotifyLevel);
    Run(4);
    EXPECT_TRUE(RaisedOnce("type int is not an object")) << PrintHistory();
    Run(5, ent);
    EXPECT_EQ(curve.mCameraEntNum, ent->s.number);
}

TEST_F(GScrCurveTest, TravelOperationsReachTheirCurve)
{
    // The positions are read in the same run that starts the curve, so no time has passed and both
    // are still the first node.
    Load({"c = getcurve(); addnodetocurve(c, (0, 0, 0)); addnodetocurve(c, (100, 0, 0), 2); "
          "addnodetocurve(c, (200, 0, 0), 2); setcurvespeed(c, 50); buildcurve(c); startcurve(c); "
          "record(getcurveserverpos(c), getcurvecurpos(c)); stopcurve(c);",
          "resetcurve(0);", "setcurvebspline(1);", "freecurve(32);", "buildcurve(-1);"});
    Run(0);
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{}) << PrintHistory();
    const cCurve& curve = cCurveManager::mCurves[0];
    EXPECT_EQ(curve.mNumNodes, 3);
    EXPECT_EQ(curve.mSpeed, 50.0f);
    EXPECT_TRUE(curve.mPaused);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"(0, 0, 0) (0, 0, 0)"});
    Run(2);
    EXPECT_EQ(cCurveManager::mCurves[1].mCurveType, CURVE_BSPLINE);
    // An index outside the pool is the script's error, not the end of the level.
    Run(3);
    EXPECT_TRUE(RaisedOnce("curve index 32 is out of range (0 to 31)")) << PrintHistory();
    Run(4);
    EXPECT_TRUE(RaisedOnce("curve index -1 is out of range (0 to 31)")) << PrintHistory();
}
} // namespace
