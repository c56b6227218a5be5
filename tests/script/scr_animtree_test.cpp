// Animation trees: the ".atr" syntax and its errors, which animations are kept, how nodes are numbered,
// how references from scripts and game code are filled, and the trees published to clients.
#include "scr_compiler_fixture.h"

#include "anim/xanim.h"
#include "core/common.h"
#include "core/dvar.h"
#include "script/scr_main.h"
#include "server/server.h"
#include "server/sv_local.h"
#include "support/server_running.h"
#include "support/server_support.h"
#include "tools/xanim_encoder.h"

namespace
{
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;

class AnimTreeTest : public ScriptCompilerTest
{
  protected:
    void SetUp() override
    {
        ScriptCompilerTest::SetUp();
        // A local server runs: scripts choose their trees in row 1.
        ServerRunning_Set(true);
        // Animation checks start off, as in a new process: the test that turns them on leaves them so.
        SetAnimCheck(0, SV);
        // Animations the zones lack resolve to the default animation "void".
        XAnimEncode({}, 1, &void_);
        void_.parts.name = "void";
        XAnimEncode({}, 1, &voidLoop_);
        voidLoop_.parts.name = "void_loop";
        voidLoop_.parts.bLoop = true;
        FFZone zone;
        zone.assets = {{ASSET_TYPE_XANIMPARTS, {.parts = &void_.parts}},
                       {ASSET_TYPE_XANIMPARTS, {.parts = &voidLoop_.parts}}};
        FF_LoadZoneBytes(FF_WriteZone(zone), "anims", 1);
        DB_TakeWriteLock();
        DB_LinkQueuedEntries();
        DB_ReleaseWriteLock();
    }
    XAnimEncoded void_;
    XAnimEncoded voidLoop_;

    // Compiles the script "maps/test" and the tree "animtrees/t.atr", registers game references to the
    // named animations of tree t and loads the trees; returns the filled game references.
    std::vector<scr_anim_s> LoadTree(const std::string& script, const std::string& tree,
                                     const std::vector<std::string>& gameAnims = {})
    {
        AddFiles({{"maps/test.gsc", script}, {"animtrees/t.atr", tree}});
        std::vector<scr_anim_s> slots(gameAnims.size());
        Scr_BeginLoadScripts(SV, 1);
        Scr_LoadScript(SV, "maps/test");
        for (size_t i = 0; i < gameAnims.size(); ++i)
            Scr_FindAnim(SV, "t", gameAnims[i].c_str(), &slots[i], 1);
        EndLoad();
        return slots;
    }

    // LoadTree where no error is expected.
    std::vector<scr_anim_s> Load(const std::string& script, const std::string& tree,
                                 const std::vector<std::string>& gameAnims = {})
    {
        std::vector<scr_anim_s> slots;
        const CaughtComError e = CatchComError([&] { slots = LoadTree(script, tree, gameAnims); });
        EXPECT_FALSE(e.raised) << e.message;
        return slots;
    }

    CompileFailure FailTree(const std::string& tree, const std::string& script = "#using_animtree(\"t\");")
    {
        CompileFailure f;
        const CaughtComError e = CatchComError([&] { LoadTree(script, tree); });
        f.raised = e.raised;
        f.code = e.code;
        f.message = e.message;
        return f;
    }
};

TEST_F(AnimTreeTest, NodesAreNumberedNodeByNode)
{
    // Primitive a, primitive b, a complete block c holding d and e, a plain block f holding g.
    const std::vector<scr_anim_s> anims = Load("#using_animtree(\"t\");\nmain() { x = %a; y = %g; }",
                                               "a\nb\nc : complete\n{\n\td\n\te\n}\nf\n{\n\tg\n}\n",
                                               {"root", "f", "B", "a", "c", "g", "e", "d"});
    for (size_t i = 0; i < anims.size(); ++i)
    {
        EXPECT_EQ(anims[i].index, i) << i;
        EXPECT_EQ(anims[i].tree, 1) << i;
    }
    XAnim_s* set = Scr_GetAnims(1, SV);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->size, 8u);
    EXPECT_EQ(Scr_GetAnimsIndex(set, SV), 1u);
    EXPECT_EQ(XAnimGetNumChildren(set, 0), 4u);
    EXPECT_EQ(XAnimGetNumChildren(set, 4), 2u);
    // The parsed tree, the names and the tree objects are all released.
    EXPECT_EQ(Scr_TestCheckStore(SV), "");
}

TEST_F(AnimTreeTest, ScriptReferencesAreFilledInTheProgram)
{
    AddFiles({{"maps/test.gsc", "#using_animtree(\"t\");\nmain() { x = %b; y = %b; z = #animtree; }"},
              {"animtrees/t.atr", "a\nb\n"}});
    Scr_BeginLoadScripts(SV, 1);
    Scr_LoadScript(SV, "maps/test");
    EndLoad();
    // Both references to b hold {index 1 (b is the root's only child), tree 1}.
    const std::string code = Disassemble();
    EXPECT_NE(
        code.find("Animation 65537; CreateLocalVariable 1; SetLocalVariableFieldCached0; Animation 65537"),
        std::string::npos)
        << code;
    EXPECT_NE(code.find("GetByte 1"), std::string::npos) << code;
}

TEST_F(AnimTreeTest, UnreferencedAnimationsAreDropped)
{
    // Nothing referenced: the root keeps one primitive "void".
    Load("#using_animtree(\"t\");", "a\nb\nc\n{\n\td\n}\n");
    ASSERT_NE(Scr_GetAnims(1, SV), nullptr);
    EXPECT_EQ(Scr_GetAnims(1, SV)->size, 2u);
    Scr_FreeScripts(SV, 1);
    // A referenced loopsync block whose children were dropped gets "void_loop".
    Load("#using_animtree(\"t\");\nmain() { x = %a; }", "a : loopsync\n{\n\tb\n}\n");
    EXPECT_EQ(Scr_GetAnims(1, SV)->size, 3u);
    Scr_FreeScripts(SV, 1);
    // An unreferenced block whose children were dropped is removed.
    Load("#using_animtree(\"t\");\nmain() { x = %c; }", "a : loopsync\n{\n\tb\n}\nc\n");
    EXPECT_EQ(Scr_GetAnims(1, SV)->size, 2u);
    Scr_FreeScripts(SV, 1);
    // With animation checks on nothing is dropped.
    SetAnimCheck(1, SV);
    Load("#using_animtree(\"t\");", "a\nb\nc\n{\n\td\n}\n");
    EXPECT_EQ(Scr_GetAnims(1, SV)->size, 5u);
}

TEST_F(AnimTreeTest, SyntaxErrorsAreCompileErrors)
{
    const struct
    {
        const char* tree;
        const char* message;
    } cases[] = {
        {"a b\n", "FIXME: aliases not yet implemented"},
        {"a ;\n", "bad token"},
        {"a : loopsync complete\nb\n", "properties cannot be applied to primitive animations"},
        {"a\n{\n\tb\n} x\n", "token not allowed after '}'"},
        {"a\n{ b\n}\n", "token not allowed after '{'"},
        {"}\n", "bad token"},
        {"a\n{\n\tb\n", "unexpected end of file"},
        {"a\na\n", "duplicate animation"},
        {"{\n", "no animation specified for this block"},
        {"a : sideways\n{\n}\n", "unknown anim property"},
        {"a-b\n", "bad token"},
    };
    for (const auto& c : cases)
    {
        const CompileFailure f = FailTree(c.tree);
        EXPECT_TRUE(f.raised) << c.tree;
        EXPECT_EQ(f.message, ErrorText(c.message)) << c.tree;
        Scr_FreeScripts(SV, 1);
    }
    // Blocks nested past 1,000 levels are refused instead of exhausting the stack.
    std::string deep;
    for (int i = 0; i < 1002; ++i)
        deep += "a\n{\n";
    const CompileFailure tooDeep = FailTree(deep);
    EXPECT_EQ(tooDeep.message, ErrorText("anim tree nesting too deep"));
    Scr_FreeScripts(SV, 1);
    // The same line followed by its brace on the next line is fine.
    const CompileFailure ok = FailTree("a : loopsync complete\n{\n\tb\n}\n");
    EXPECT_FALSE(ok.raised) << ok.message;
}

TEST_F(AnimTreeTest, ReferenceErrors)
{
    // The same name in two blocks is accepted until something references it.
    const char* twice = "a\n{\n\tx\n}\nb\n{\n\tx\n}\n";
    EXPECT_FALSE(FailTree(twice).raised);
    Scr_FreeScripts(SV, 1);
    EXPECT_EQ(FailTree(twice, "#using_animtree(\"t\");\nmain() { y = %x; }").message,
              PLAIN_TEXT "duplicate animation 'x' in 'animtrees/t.atr'");
    Scr_FreeScripts(SV, 1);
    EXPECT_EQ(FailTree("a\n", "#using_animtree(\"t\");\nmain() { y = %zz; }").message,
              LinkErrorText("animation 'zz' not defined in anim tree 't'"));
    Scr_FreeScripts(SV, 1);
    EXPECT_EQ(FailTree("a\n", "#using_animtree(\"nofile\");").message, "unknown anim tree 'nofile'");
    Scr_FreeScripts(SV, 1);
    EXPECT_EQ(FailTree("a\n", "#using_animtree(\"a-b\");").message, ErrorText("bad anim tree name"));
    Scr_FreeScripts(SV, 1);
    EXPECT_EQ(FailTree("a\n", "main() { x = %a; }").message, ErrorText("#using_animtree was not specified"));
}

// Builtins reading animations: check logs its animation argument read against the entity tree g_entityTree
// ("index tree"), any reads it against no tree, back pushes it back, and tree logs the index of the tree
// set its argument names.
XAnimTree_s* g_entityTree;

void AnimLog(scr_anim_s anim)
{
    Scr_TestLog().push_back(std::to_string(anim.index) + " " + std::to_string(anim.tree));
}

BuiltinFunction AnimTestGetFunction(scriptInstance_t inst, const char** pName, int* type)
{
    static const struct
    {
        const char* name;
        BuiltinFunction f;
    } table[] = {
        {"check", [] { AnimLog(Scr_GetAnim(0, g_entityTree, SV)); }},
        {"any", [] { AnimLog(Scr_GetAnim(0, nullptr, SV)); }},
        {"back", [] { Scr_AddAnim(Scr_GetAnim(0, nullptr, SV), SV); }},
        {"tree",
         [] { Scr_TestLog().push_back(std::to_string(Scr_GetAnimsIndex(Scr_GetAnimTree(0, SV), SV))); }},
    };
    for (const auto& e : table)
        if (!strcmp(*pName, e.name))
            return e.f;
    return ScrTest_GetFunction(inst, pName, type);
}

TEST_F(AnimTreeTest, BuiltinsReadAnimationsOfTheirTreeAndTreesByIndex)
{
    g_scrTestGetFunction = AnimTestGetFunction;
    AddFiles({{"maps/test.gsc", "#using_animtree(\"t\");\nta() { return %b; }\n"
                                "#using_animtree(\"u\");\n"
                                "main() {\n"
                                "  check(ta()); any(%y); check(back(ta())); any(back(%y));\n"
                                "  check(%y); check(1); any(\"b\");\n"
                                "  tree(#animtree); tree(0); tree(3); tree(\"t\"); tree(%y);\n"
                                "  print(\"end\");\n"
                                "}\n"},
              {"animtrees/t.atr", "a\nb\n"},
              {"animtrees/u.atr", "x\ny\n"}});
    const int main = LoadHandles({"maps/test"}, {{"maps/test", "main"}})[0];
    g_entityTree = XAnimCreateTree(Scr_GetAnims(1, SV), ScrTest_Alloc);
    gScrVarPub[SV].developer = true;
    Run(main);
    g_entityTree = nullptr;
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>({"1 1", "1 2", "1 1", "1 2", "2", "end"}));
    const std::string printed = PrintHistory();
    for (const char* message : {// The sets carry no debug names.
                                "anim 'y' in animtree '' does not belong to the entity's animtree ''",
                                "type int is not an anim", "type string is not an anim", "bad anim tree",
                                "type string is not an animtree", "type animation is not an animtree"})
        EXPECT_NE(printed.find(std::string("script runtime error *******\n") + message), std::string::npos)
            << message << "\n"
            << printed;
    const size_t badTree = printed.find("bad anim tree");
    EXPECT_NE(printed.find("bad anim tree", badTree + 1), std::string::npos)
        << "tree(0) and tree(3) are refused";
    EXPECT_EQ(Scr_TestCheckStore(SV), "");
}

TEST_F(AnimTreeTest, ServerTreesArePublishedInSixteenConfigStrings)
{
    ServerConfigstringsInUse store;
    for (int i = 0; i < 17; ++i)
        Scr_SetServerAnimTree(("tree" + std::to_string(i)).c_str());
    Scr_SetServerAnimTree("tree3");
    char text[64];
    for (int i = 0; i < 16; ++i)
    {
        SV_GetConfigstring(2987 + i, text, sizeof(text));
        EXPECT_EQ(std::string(text), "tree" + std::to_string(i));
    }
    SV_GetConfigstring(3003, text, sizeof(text));
    EXPECT_STREQ(text, "");
    EXPECT_EQ(Scr_GetAnimsIndex(nullptr, SV), 0u);
}
} // namespace

namespace
{
// A tree that fails while it is built leaves the checksum rule as it was: later trees fold their layout
// into the script checksum again, so the process's next levels compute the checksum a fresh one does.
TEST_F(AnimTreeTest, ATreeThatFailsToBuildLeavesLaterTreesInTheChecksum)
{
    const int state = sv.state;
    sv.state = SS_GAME; // a tree loaded while the game runs leaves the checksum alone
    const CompileFailure f = FailTree("a : additive\n{\n\tb : additive\n\t{\n\t\tc\n\t}\n}\n",
                                      "#using_animtree(\"t\");\nmain() { x = %c; }");
    sv.state = state;
    EXPECT_TRUE(f.raised);
    EXPECT_EQ(f.code, ERR_DROP);
    EXPECT_EQ(f.message, "\x15"
                         "Do not nest additives");
    EXPECT_TRUE(g_bChangeCheckSum);
}
} // namespace
