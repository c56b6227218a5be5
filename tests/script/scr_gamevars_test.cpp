// The game variable across level changes, string sets, the checksum triple and the usage dump.
#include "scr_vm_fixture.h"

#include "script/scr_gamevars.h"

namespace
{

constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;

// Creates the element if the array has none under this name, then stores the value. A string,
// vector or object passed in u hands its reference to the element, so callers do not release it.
void SetElement(unsigned int array, unsigned int name, int type, VariableUnion u)
{
    VariableValue v;
    v.type = type;
    v.u = u;
    SetVariableValue(SV, GetVariable(SV, array, name), &v);
}

// Fills the game array with one element of each kind, shuts the level down twice with a different
// last argument, and checks what is left each time.
TEST_F(ScriptVmTest, TheGameVariableKeepsOnlyPlainValuesAcrossALevel)
{
    ScrAssembler a(SV);
    auto f = a.NewLabel();
    a.Bind(f).Params({}).Op(OP_End);
    a.Install();
    scrVarPub_t& pub = gScrVarPub[SV];
    Scr_AllocGameVariable(SV);
    // gameId names a variable that holds the array, not the array itself, so the object has to be
    // looked up through it.
    const unsigned int game = FindObject(SV, pub.gameId);
    ASSERT_EQ(GetObjectType(SV, game), static_cast<unsigned int>(VAR_ARRAY));
    auto name = [](const char* text) { return SL_GetString(text, 0, SV); };
    VariableUnion u{};
    u.intValue = 4;
    SetElement(game, name("int"), VAR_INT, u);
    u.stringValue = name("text");
    SetElement(game, name("string"), VAR_STRING, u);
    const float vec[3] = {1, 2, 3};
    u.vectorValue = Scr_AllocVector(SV, vec);
    SetElement(game, name("vector"), VAR_VECTOR, u);
    const unsigned int ints = Scr_AllocArray(SV);
    u.intValue = 9;
    SetElement(ints, GetInternalVariableIndex(SV, 0), VAR_INT, u);
    // A struct inside a nested array shows that the clean-up also goes into arrays: ints itself
    // stays, its element 1 goes and its element 0 remains.
    const unsigned int structInArray = AllocObject(SV);
    u.pointerValue = structInArray;
    SetElement(ints, GetInternalVariableIndex(SV, 1), VAR_OBJECT, u);
    u.pointerValue = ints;
    SetElement(game, name("ints"), VAR_OBJECT, u);
    u.pointerValue = AllocObject(SV);
    SetElement(game, name("struct"), VAR_OBJECT, u);
    const unsigned int ent = Scr_GetEntityId(SV, 3, 0, 0);
    // The element gets a reference of its own, since storing the value hands one over.
    AddRefToObject(SV, ent);
    u.pointerValue = ent;
    SetElement(game, name("entity"), VAR_OBJECT, u);
    // A function value is an address inside the program, which is why it may not outlive the
    // level.
    u.codePosValue = a.Program() + a.Handle(f);
    SetElement(game, name("function"), VAR_FUNCTION, u);
    u.intValue = 0x10002;
    SetElement(game, name("animation"), VAR_ANIMATION, u);

    // With 0 as the last argument the game variable is kept and only cleaned. The call near the
    // end passes 1, which frees it too.
    Scr_ShutdownSystem(SV, 1, 0);
    ASSERT_NE(pub.gameId, 0u);
    auto has = [&](unsigned int array, const char* text) { return FindVariable(SV, array, name(text)) != 0; };
    EXPECT_TRUE(has(game, "int"));
    EXPECT_TRUE(has(game, "string"));
    EXPECT_TRUE(has(game, "vector"));
    EXPECT_TRUE(has(game, "ints"));
    EXPECT_FALSE(has(game, "struct"));
    EXPECT_FALSE(has(game, "entity"));
    EXPECT_FALSE(has(game, "function"));
    EXPECT_FALSE(has(game, "animation"));
    EXPECT_EQ(GetArraySize(SV, ints), 1u) << "the array of ints loses its structure";
    EXPECT_NE(FindArrayVariable(SV, ints, 0), 0u);
    // The array held the only reference to this struct, so removing the element frees the object.
    EXPECT_TRUE(IsObjectFree(SV, structInArray));

    Scr_InitSystem(SV, 1);
    Scr_AllocGameVariable(SV);
    Scr_AllocGameVariable(SV);
    // The id is compared with the one read before the shutdown, so a newly made array in its place
    // would be noticed.
    EXPECT_EQ(FindObject(SV, pub.gameId), game) << "a second start keeps the game variable";
    EXPECT_TRUE(has(game, "int"));
    Scr_ShutdownSystem(SV, 1, 1);
    EXPECT_EQ(pub.gameId, 0u);
    EXPECT_TRUE(IsObjectFree(SV, game));
}

TEST_F(ScriptVmTest, StringSetsHoldEachLowerCaseNameOnce)
{
    const unsigned int set = Scr_InitStringSet(SV);
    EXPECT_TRUE(Scr_AddStringSet(SV, set, "Rifle"));
    EXPECT_FALSE(Scr_AddStringSet(SV, set, "rifle"));
    EXPECT_TRUE(Scr_AddStringSet(SV, set, "pistol"));
    EXPECT_EQ(GetArraySize(SV, set), 2u);
    // SL_FindString only looks the name up and takes no reference. Had SL_GetString been used, the
    // string would outlive the set and the check after the shutdown would fail.
    const unsigned int rifle = SL_FindString("rifle", SV);
    ASSERT_NE(rifle, 0u);
    // The elements all carry the value 0: membership is shown by the key being present, so callers
    // must test for the variable and not for its value.
    EXPECT_EQ(Scr_EvalVariable(SV, FindVariable(SV, set, rifle)).u.intValue, 0);
    Scr_ShutdownStringSet(SV, set);
    EXPECT_TRUE(IsObjectFree(SV, set));
    EXPECT_EQ(SL_FindString("rifle", SV), 0u) << "the set held the only reference";
    EXPECT_EQ(Scr_TestCheckStore(SV), "");
}

TEST_F(ScriptVmTest, TheChecksumTripleIsChecksumLengthAndBytesInUse)
{
    // Static, because gScrVarPub keeps pointing into this buffer after the test body has returned.
    static char program[64];
    scrVarPub_t& pub = gScrVarPub[SV];
    pub.checksum = 0xDEADBEEF;
    pub.programBuffer = program;
    pub.endScriptBuffer = program + 40;
    // Differs from the 40 bytes in use, which are endScriptBuffer minus programBuffer, so swapped
    // entries would be caught.
    gScrCompilePub[SV].programLen = 37;
    int checksum[3] = {};
    Scr_GetChecksum(checksum, SV);
    EXPECT_EQ(checksum[0], static_cast<int>(0xDEADBEEF));
    EXPECT_EQ(checksum[1], 37);
    EXPECT_EQ(checksum[2], 40);
}

TEST_F(ScriptVmTest, TheUsageDumpGroupsThreadsWaitingAtTheSamePlace)
{
    // w() { wait 1; }   g() { level endon("x"); wait 1; }   c() { x = []; x[0] = 1; y = x; g(); }
    ScrAssembler a(SV);
    auto w = a.NewLabel(), wAt = a.NewLabel(), g = a.NewLabel(), gAt = a.NewLabel(), c = a.NewLabel(),
         cAt = a.NewLabel();
    // The label is bound behind OP_Wait because a waiting thread is listed at the instruction
    // where it will go on.
    a.Bind(w).Params({}).Int(1).Op(OP_Wait).Bind(wAt).Op(OP_End);
    a.Bind(g).Params({}).String("x").Op(OP_Level).Op(OP_EndOn).Int(1).Op(OP_Wait).Bind(gAt).Op(OP_End);
    a.Bind(c).Params({}).Op(OP_CreateLocalVariable).U16(1).Op(OP_CreateLocalVariable).U16(2);
    // Cached locals are numbered from the newest: y, created last, is 0 and x is 1.
    a.Op(OP_EmptyArray).Op(OP_SetLocalVariableFieldCached).U8(1);
    a.Int(1).Op(OP_GetZero).Op(OP_EvalLocalArrayRefCached).U8(1).Op(OP_SetVariableField);
    // y receives the same array as x, not a copy, and this sharing is what splits its usage in the
    // count below.
    a.Op(OP_EvalLocalVariableCached1).Op(OP_SetLocalVariableFieldCached0);
    // g waits inside this call, so c stays on the stack and cAt, the return position, appears as
    // the caller.
    a.Call(OP_ScriptFunctionCallNoParams, g).Bind(cAt).Op(OP_DecTop).Op(OP_End);
    a.Install();

    ClearPrintHistory();
    Scr_DumpScriptThreads(SV);
    EXPECT_EQ(PrintHistory(), "") << "no waiting thread: nothing at all";

    Run(a, w);
    Run(a, w);
    // Run after the two w threads: they form one group of 2, while c and g are a single thread
    // with two positions. The totals are 2 + 6 = 8 entries.
    Run(a, c);
    // An entity with one field: two entries.
    const unsigned int ent = Scr_GetEntityId(SV, 3, 0, 0);
    VariableValue v;
    v.type = VAR_INT;
    v.u.intValue = 1;
    SetVariableValue(SV, GetVariable(SV, ent, 9), &v);
    ClearPrintHistory();
    Scr_DumpScriptThreads(SV);
    const std::string stars = "********************************\n";
    auto at = [&](ScrAssembler::Label l) { return "@ " + std::to_string(a.LabelOffset(l)) + "\n"; };
    // The two plain waits are one line; c's x and y share one array of one element, so each counts
    // half of its two entries: c's locals are 1 + 2 + 2, g's 1; g's endon list holds one record.
    EXPECT_EQ(PrintHistory(), stars + "count: 2, var usage: 2, endon usage: 0\n" + at(wAt) +
                                  "count: 1, var usage: 6, endon usage: 2\n" + at(gAt) + "called from:\n" +
                                  at(cAt) + stars + "var usage: 8, endon usage: 2\n\n" +
                                  "ent type 'entity'... count: 1, var usage: 2\n"
                                  "ent type 'hudelem'... count: 0, var usage: 0\n"
                                  "ent type 'pathnode'... count: 0, var usage: 0\n"
                                  "ent type 'vehiclenode'... count: 0, var usage: 0\n" +
                                  stars);
}

TEST(ThreadInfoCompareTest, OrdersByPositionsInnermostFirstThenByDepth)
{
    // All positions point into one array, so comparing the pointers is well defined and follows
    // the offsets.
    static const char code[8] = {};
    auto info = [](std::initializer_list<int> offsets)
    {
        ThreadDebugInfo t{};
        for (int o : offsets)
            t.pos[t.posSize++] = code + o;
        return t;
    };
    // The first offset is the innermost position. a and c agree on 1 and are decided by 5 < 6, a
    // comes before d because 1 < 2 although a is deeper, and e is the start of a and ends sooner.
    const ThreadDebugInfo a = info({1, 5}), b = info({1, 5}), c = info({1, 6}), d = info({2}), e = info({1});
    EXPECT_EQ(ThreadInfoCompare(&a, &b), 0);
    EXPECT_LT(ThreadInfoCompare(&a, &c), 0);
    EXPECT_GT(ThreadInfoCompare(&c, &a), 0);
    EXPECT_LT(ThreadInfoCompare(&a, &d), 0) << "the innermost position decides first";
    EXPECT_LT(ThreadInfoCompare(&e, &a), 0) << "a shorter stack of the same positions comes first";
}

} // namespace
