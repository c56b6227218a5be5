// Script instances: time wrapping, the first error message winning, where an error goes (interpreter,
// program stop, terminal while loading in developer mode), how a runtime error is reported, and shutdown
// from inside running script code.
#include "scr_vm_fixture.h"

#include "script/scr_main.h"

namespace
{

constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
constexpr scriptInstance_t CL = SCRIPTINSTANCE_CLIENT;

TEST_F(ScriptVmTest, TimeWrapsAtTwentyFourBits)
{
    // 16777215 is 2^24 - 1, the largest value the time can hold. One step up gives 2^24, which
    // doesn't fit in 24 bits and comes out as 0; one step down from 0 must come back to 16777215,
    // not to the 32-bit maximum.
    gScrVarPub[CL].time = 16777215;
    Scr_IncTime(CL);
    EXPECT_EQ(gScrVarPub[CL].time, 0u);
    Scr_DecTime(CL);
    EXPECT_EQ(gScrVarPub[CL].time, 16777215u);
}

TEST_F(ScriptVmTest, FirstMessageWinsUnlessADialogMessageReplacesIt)
{
    gScrVarPub[SV].evaluate = true; // errors return with the message pending
    Scr_Error(SV, "first", false);
    Scr_Error(SV, "second", false);
    EXPECT_STREQ(gScrVarPub[SV].error_message, "first");
    Scr_ErrorWithDialogMessage("third", "dialog", SV);
    EXPECT_STREQ(gScrVarPub[SV].error_message, "third");
    const std::string longText(2000, 'x');
    // Without this clear, "third" would still be pending and the plain error below would be
    // ignored as "second" was. The 2,000 characters are then cut to 1,023.
    Scr_ClearErrorMessage(SV);
    Scr_Error(SV, longText.c_str(), false);
    EXPECT_EQ(std::string(gScrVarPub[SV].error_message).size(), 1023u);
    EXPECT_TRUE(Scr_IsSystemActive(0, SV) == false) << "a pending message makes the system inactive";
}

TEST_F(ScriptVmTest, AnErrorWithNoScriptRunningStopsTheProgram)
{
    // No thread is running, so there is no script to blame: the error must end in a host stop that
    // carries the text, where the cases of RuntimeErrorReports expect a dropped game at worst.
    const CaughtHostStop stop = CatchHostStop([] { Scr_Error(SV, "no script here", false); });
    EXPECT_TRUE(stop.stopped);
    EXPECT_NE(stop.text.find("no script here"), std::string::npos) << stop.text;
}

void FailSv()
{
    Scr_Error(SV, "from a builtin", false);
}

void ShutdownSv()
{
    Scr_ShutdownSystem(SV, 0, 1);
}

TEST_F(ScriptVmTest, RuntimeErrorReports)
{
    struct Case
    {
        bool developer;
        bool loading;
        bool abortOnError;
        const char* printed; // what the report shows, "" for nothing
        bool dropped;        // the game is dropped
    };
    // Printing follows the developer flag alone. A drop needs developer plus either loading or
    // abortOnError: the third case sets abortOnError without developer and stays silent, the
    // fourth adds developer and drops.
    const Case cases[] = {
        {false, false, false, "", false},
        {true, false, false, "from a builtin", false},
        {false, false, true, "", false},
        {true, false, true, "from a builtin", true},
        {true, true, false, "from a builtin", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.developer) + std::to_string(c.loading) +
                     std::to_string(c.abortOnError));
        ScrAssembler a(SV);
        auto main = a.NewLabel();
        a.Bind(main).Params({}).Builtin(FailSv, 0).Op(OP_DecTop).Op(OP_End);
        a.Install();
        Scr_Settings(c.developer, 0, c.abortOnError, SV);
        Scr_SetLoading(c.loading, SV);
        // The history is shared by the cases, so text left by an earlier one would satisfy or
        // spoil the searches below.
        ClearPrintHistory();
        const CaughtComError caught = CatchComError([&] { Run(a, main); });
        EXPECT_EQ(caught.raised, c.dropped);
        if (c.dropped)
        {
            EXPECT_EQ(caught.code, ERR_DROP);
            EXPECT_EQ(caught.message, "\x15script runtime error\n(see console for details)\nfrom a builtin");
        }
        if (*c.printed)
            EXPECT_NE(PrintHistory().find(c.printed), std::string::npos);
        else
            EXPECT_EQ(PrintHistory().find("script runtime error"), std::string::npos);
        Scr_Init(SV); // a dropped game leaves the interpreter mid-run
        Scr_SetLoading(0, SV);
        ResetComErrorState();
    }
}

TEST_F(ScriptVmTest, ShutdownFromInsideAScriptReinitialises)
{
    ScrAssembler a(SV);
    auto main = a.NewLabel();
    a.Bind(main).Params({}).Builtin(ShutdownSv, 0).Op(OP_DecTop).Op(OP_End);
    a.Install();
    // The builtin shuts the system down while the interpreter is still inside this call. The
    // checks below show that it came back up empty: the stack is at its base slot, no function or
    // parameter count is left, and there is no time array.
    EXPECT_EQ(Scr_ExecThread(SV, a.Handle(main), 0), 0) << "the restarted system has no thread to give";
    EXPECT_TRUE(gScrVarPub[SV].bInited);
    EXPECT_EQ(gScrVmPub[SV].top, &gScrVmPub[SV].stack[0]);
    EXPECT_EQ(gScrVmPub[SV].inparamcount, 0u);
    EXPECT_EQ(gScrVmPub[SV].function_count, 0);
    EXPECT_EQ(gScrVarPub[SV].timeArrayId, 0u);
}

TEST_F(ScriptVmTest, ShutdownWithoutASystemOnlyFreesTheEntityList)
{
    Scr_ShutdownSystem(CL, 0, 1); // the running system
    Scr_ShutdownSystem(CL, 0, 1); // nothing left to shut down
    EXPECT_FALSE(Scr_IsSystemActive(0, CL));
}

} // namespace
