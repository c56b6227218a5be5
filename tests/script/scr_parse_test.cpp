// The script scanner and parser: tokens, the trees the grammar builds, positions and syntax errors.
#include "scr_nesting_cases.h"
#include "scr_vm_fixture.h"
#include "script/scr_parser.h"
#include "script/scr_yacc.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
// Parse leaves the finished tree allocated so that a test can walk it, and TearDown releases the
// nodes of both instances before the base class takes its own part down.
class ScriptParseTest : public ScriptVmTest
{
  protected:
    void TearDown() override
    {
        Scr_ShutdownAllocNode(SCRIPTINSTANCE_SERVER);
        Scr_ShutdownAllocNode(SCRIPTINSTANCE_CLIENT);
        ScriptVmTest::TearDown();
    }

    // The loader's way in: "+" first, then the file's text.
    static void SetInput(scriptInstance_t inst, const char* text)
    {
        gScrCompilePub[inst].in_ptr = "+";
        gScrCompilePub[inst].parseBuf = text;
        // Starts the count at zero so that a test can compare it with the includes and far calls
        // of its own text.
        gScrCompilePub[inst].far_function_count = 0;
    }

    static sval_u Parse(const std::string& text, scriptInstance_t inst = SCRIPTINSTANCE_SERVER)
    {
        // The scanner reads through the pointer handed over in SetInput, and callers pass
        // temporaries, so the text is held in a static. A second Parse overwrites it and, for the
        // same instance, also frees the tree the first one returned.
        static std::string keep;
        keep = text;
        SetInput(inst, keep.c_str());
        // Releases nodes left by the parse before, including one that ended in a recorded error,
        // before a new set begins.
        Scr_ShutdownAllocNode(inst);
        Scr_InitAllocNode(inst);
        sval_u root;
        root.node = nullptr;
        ScriptParse(inst, &root, 0);
        return root;
    }
};

// ---- tokens ----------------------------------------------------------------------------------------

std::string TokenText(int token, const stype_t& v)
{
    // Tokens that carry a value are rendered with it; the rest show as # and their number, the
    // same form Tok builds for the expected lists. The %g format shortens floats, so 1E5 reads
    // FLOAT:100000.
    switch (token)
    {
    case TOKEN_NAME:
        return std::string("NAME:") + SL_ConvertToString(v.val.stringValue, SCRIPTINSTANCE_SERVER);
    case TOKEN_PATH:
        return std::string("PATH:") + SL_ConvertToString(v.val.stringValue, SCRIPTINSTANCE_SERVER);
    case TOKEN_STRING:
        return std::string("STRING:") + SL_ConvertToString(v.val.stringValue, SCRIPTINSTANCE_SERVER);
    case TOKEN_ISTRING:
        return std::string("ISTRING:") + SL_ConvertToString(v.val.stringValue, SCRIPTINSTANCE_SERVER);
    case TOKEN_INTEGER:
        return "INT:" + std::to_string(v.val.intValue);
    case TOKEN_FLOAT:
    {
        char text[64];
        std::snprintf(text, sizeof(text), "FLOAT:%g", static_cast<double>(v.val.floatValue));
        return text;
    }
    default:
        return "#" + std::to_string(token);
    }
}

// Every token of the text after the leading "+", with its position.
std::vector<std::string> Scan(const std::string& text)
{
    static std::string keep;
    keep = text;
    gScrCompilePub[SCRIPTINSTANCE_SERVER].in_ptr = "+";
    gScrCompilePub[SCRIPTINSTANCE_SERVER].parseBuf = keep.c_str();
    // yylex is driven directly here, without ScriptParse, so the instance, the position counter
    // and the scanner's own state have to be set up by hand.
    gInst = SCRIPTINSTANCE_SERVER;
    // The counter starts one below zero so that the leading "+" takes up position -1 and the first
    // byte of the text is 0: scanning "a" gives NAME:a@0.
    g_out_pos = static_cast<unsigned int>(-1);
    g_parse_user = 0;
    // Drops what the scanner still buffers from the previous text, which could otherwise be read
    // ahead of this one.
    yy_restart();
    std::vector<std::string> tokens;
    bool first = true;
    for (int token = yylex(); token; token = yylex())
    {
        // The added "+" is skipped as the very first token only. A plus further on is part of the
        // text and stays in the list, like the one at position 46 in the first case of
        // ScansEveryTokenKind.
        if (first && token == TOKEN_PLUS)
        {
            first = false;
            continue;
        }
        first = false;
        tokens.push_back(TokenText(token, yylval) + "@" + std::to_string(static_cast<int>(yylval.pos)));
    }
    return tokens;
}

std::string Tok(int token, int pos)
{
    return "#" + std::to_string(token) + "@" + std::to_string(pos);
}

TEST_F(ScriptParseTest, ScansEveryTokenKind)
{
    struct Case
    {
        const char* text;
        std::vector<std::string> tokens;
    };
    // Positions are byte offsets, so "||" at 12 is followed by "&&" at 15. The row of compound
    // operators begins with a blank because the leading "+" would otherwise join its "++". In the
    // first comment row CR and LF count as two bytes, which puts b at 18 and c at 22.
    const Case cases[] = {
        {"{ } ( ) [ ] || && | ^ & == != < > <= >= << >> + - * / % ! ~",
         {Tok(TOKEN_LEFT_CURLY, 0),   Tok(TOKEN_RIGHT_CURLY, 2),    Tok(TOKEN_LEFT_PAREN, 4),
          Tok(TOKEN_RIGHT_PAREN, 6),  Tok(TOKEN_LEFT_BRACKET, 8),   Tok(TOKEN_RIGHT_BRACKET, 10),
          Tok(TOKEN_BOOL_OR, 12),     Tok(TOKEN_BOOL_AND, 15),      Tok(TOKEN_BIT_OR, 18),
          Tok(TOKEN_BIT_EX_OR, 20),   Tok(TOKEN_BIT_AND, 22),       Tok(TOKEN_EQUALITY, 24),
          Tok(TOKEN_INEQUALITY, 27),  Tok(TOKEN_LESS, 30),          Tok(TOKEN_GREATER, 32),
          Tok(TOKEN_LESS_EQUAL, 34),  Tok(TOKEN_GREATER_EQUAL, 37), Tok(TOKEN_SHIFT_LEFT, 40),
          Tok(TOKEN_SHIFT_RIGHT, 43), Tok(TOKEN_PLUS, 46),          Tok(TOKEN_MINUS, 48),
          Tok(TOKEN_MULTIPLY, 50),    Tok(TOKEN_DIVIDE, 52),        Tok(TOKEN_MOD, 54),
          Tok(TOKEN_NOT, 56),         Tok(TOKEN_COMPLEMENT, 58)}},
        {", . : ; = ? :: $",
         {Tok(TOKEN_COMMA, 0), Tok(TOKEN_DOT, 2), Tok(TOKEN_COLON, 4), Tok(TOKEN_SEMICOLON, 6),
          Tok(TOKEN_ASSIGN, 8), Tok(TOKEN_QMARK, 10), Tok(TOKEN_DOUBLE_COLON, 12), Tok(TOKEN_OBJECT, 15)}},
        {" ++ -- |= ^= &= <<= >>= += -= *= /= %=",
         {Tok(TOKEN_INC, 1), Tok(TOKEN_DEC, 4), Tok(TOKEN_ASSIGN_BIT_OR, 7), Tok(TOKEN_ASSIGN_BIT_EX_OR, 10),
          Tok(TOKEN_ASSIGN_BIT_AND, 13), Tok(TOKEN_ASSIGN_SHIFT_LEFT, 16), Tok(TOKEN_ASSIGN_SHIFT_RIGHT, 20),
          Tok(TOKEN_ASSIGN_ADD, 24), Tok(TOKEN_ASSIGN_SUB, 27), Tok(TOKEN_ASSIGN_MULT, 30),
          Tok(TOKEN_ASSIGN_DIV, 33), Tok(TOKEN_ASSIGN_MOD, 36)}},
        {"#using_animtree #animtree #include /# #/ .size",
         {Tok(TOKEN_USING_ANIMTREE, 0), Tok(TOKEN_ANIMTREE, 16), Tok(TOKEN_INCLUDE, 26),
          Tok(TOKEN_DEVELOPER_BEGIN, 35), Tok(TOKEN_DEVELOPER_END, 38), Tok(TOKEN_SIZE, 41)}},
        {"return wait thread undefined self level game anim if else while for",
         {Tok(TOKEN_RETURN, 0), Tok(TOKEN_WAIT, 7), Tok(TOKEN_THREAD, 12), Tok(TOKEN_UNDEFINED, 19),
          Tok(TOKEN_SELF, 29), Tok(TOKEN_LEVEL, 34), Tok(TOKEN_GAME, 40), Tok(TOKEN_ANIM, 45),
          Tok(TOKEN_IF, 50), Tok(TOKEN_ELSE, 53), Tok(TOKEN_WHILE, 58), Tok(TOKEN_FOR, 64)}},
        {"waittill waittillmatch waittillframeend notify switch case default break continue endon",
         {Tok(TOKEN_WAITTILL, 0), Tok(TOKEN_WAITTILLMATCH, 9), Tok(TOKEN_WAITTILLFRAMEEND, 23),
          Tok(TOKEN_NOTIFY, 40), Tok(TOKEN_SWITCH, 47), Tok(TOKEN_CASE, 54), Tok(TOKEN_DEFAULT, 59),
          Tok(TOKEN_BREAK, 67), Tok(TOKEN_CONTINUE, 73), Tok(TOKEN_ENDON, 82)}},
        {"false true breakpoint prof_begin prof_end breakon",
         {Tok(TOKEN_FALSE, 0), Tok(TOKEN_TRUE, 6), Tok(TOKEN_BREAKPOINT, 11), Tok(TOKEN_PROF_BEGIN, 22),
          Tok(TOKEN_PROF_END, 33), Tok(TOKEN_BREAKON, 42)}},
        // Longest match: a keyword only when the whole word is one; names keep their case.
        {"waittillx iffy If _a9", {"NAME:waittillx@0", "NAME:iffy@10", "NAME:If@15", "NAME:_a9@18"}},
        {"maps\\Foo\\bar A_1\\b2", {"PATH:maps\\Foo\\bar@0", "PATH:A_1\\b2@13"}},
        // Numbers: only a capital E starts an exponent, leading zeros are decimal.
        {"1e5", {"INT:1@0", "NAME:e5@1"}},
        {"1E5 1.5E-3 .5 2.25", {"FLOAT:100000@0", "FLOAT:0.0015@4", "FLOAT:0.5@11", "FLOAT:2.25@14"}},
        {"0x10 010", {"INT:0@0", "NAME:x10@1", "INT:10@5"}},
        {"1.", {"INT:1@0", Tok(TOKEN_DOT, 1)}},
        {"1.5E", {"FLOAT:1.5@0", "NAME:E@3"}},
        // Directives and .size end where their spelling does.
        {"#animtrees a.sizes",
         {Tok(TOKEN_ANIMTREE, 0), "NAME:s@9", "NAME:a@11", Tok(TOKEN_SIZE, 12), "NAME:s@17"}},
        {"a. size", {"NAME:a@0", Tok(TOKEN_DOT, 1), "NAME:size@3"}},
        // Strings and localized strings with their escapes.
        {"\"a\\tb\\nc\\rd\\\"e\\\\f\\x\"", {"STRING:a\tb\nc\rd\"e\\fx@0"}},
        {"&\"MENU_X\" & \"y\"", {"ISTRING:MENU_X@0", Tok(TOKEN_BIT_AND, 10), "STRING:y@12"}},
        // Comments and white space are skipped but counted.
        {"a // c\n/* x\n * */ b\r\n\tc", {"NAME:a@0", "NAME:b@18", "NAME:c@22"}},
        {"a /* open to the end", {"NAME:a@0"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Scan(c.text), c.tokens) << c.text;
}

TEST_F(ScriptParseTest, TheLeadingPlusJoinsAFirstPlusOrEquals)
{
    EXPECT_EQ(Scan("a"), (std::vector<std::string>{"NAME:a@0"}));
    for (const char* text : {"+x", "=x"})
    {
        static std::string keep;
        keep = text;
        gScrCompilePub[SCRIPTINSTANCE_SERVER].in_ptr = "+";
        gScrCompilePub[SCRIPTINSTANCE_SERVER].parseBuf = keep.c_str();
        g_out_pos = static_cast<unsigned int>(-1);
        yy_restart();
        const int token = yylex();
        // The added "+" and the text's first byte run together into one token, "++" or "+=", which
        // begins at -1. In front of a file that starts with a name the "+" has nothing to join.
        EXPECT_EQ(token, text[0] == '+' ? TOKEN_INC : TOKEN_ASSIGN_ADD) << text;
        EXPECT_EQ(static_cast<int>(yylval.pos), -1);
    }
}

TEST_F(ScriptParseTest, BadTokensAreCompileErrorsAtTheirByte)
{
    struct Case
    {
        const char* text;
        const char* shown;
        int pos;
    };
    // The reported byte is the one where no token could start. A string broken by a newline or by
    // the end of the text is not a token, so its opening quote is the bad one: in the row with a
    // &"ab the "&" is scanned on its own and the quote at 13 fails. A backslash belongs to a path
    // only with a name after it.
    const Case cases[] = {
        {"f() { x = 'a'; }", "'", 10},
        {"f() { x = @; }", "@", 10},
        {"f() { `", "`", 6},
        {"#foo", "#", 0},
        {"a\\", "\\", 1},
        {"f() { x = \"ab\ncd\"; }", "\"", 10},
        {"x \"abc", "\"", 2},
        {"f() { x = a &\"ab", "\"", 13},
        {"\x01", "\x01", 0},
        {"ok\xC3", "\xC3", 2},
    };
    for (const Case& c : cases)
    {
        const std::string message = std::string(PLAIN_TEXT " Server script compile error\nbad token '") +
                                    c.shown + "'\n\n(see console for details)\n";
        EXPECT_COM_ERROR(ERR_DROP, message, Parse(c.text));
        EXPECT_EQ(static_cast<int>(g_sourcePos), c.pos) << c.text;
        // The node memory has been released by the time the error is caught, so a dropped compile
        // leaves no tree behind. In evaluation mode the nodes stay, as
        // InEvaluationModeAnErrorIsOnlyRecorded checks.
        EXPECT_EQ(g_allocNodeUser[SCRIPTINSTANCE_SERVER], nullptr);
    }
}

TEST_F(ScriptParseTest, StringsUpToTheLimitAreKept)
{
    // One character short of the limit is the longest string accepted; at the limit itself the
    // parse fails.
    const std::string fits(SCR_MAX_STRING_LEN - 1, 'a');
    const sval_u root = Parse("f() { x = \"" + fits + "\"; }");
    ASSERT_NE(root.node, nullptr);

    const std::string tooLong(SCR_MAX_STRING_LEN, 'b');
    const CaughtComError caught = CatchComError([&] { Parse("f() { x = \"" + tooLong + "\"; }"); });
    EXPECT_TRUE(caught.raised);
    EXPECT_EQ(caught.code, ERR_DROP);
    // The message quotes the start of the string, so just its beginning is compared: rfind with a
    // start of 0 can match nowhere but at index 0.
    EXPECT_EQ(
        caught.message.rfind(PLAIN_TEXT " Server script compile error\nmax string length exceeded: \"bbb", 0),
        0u);
    EXPECT_EQ(g_sourcePos, 10u);
}

TEST_F(ScriptParseTest, ATokenLongerThanTheBufferIsACompileError)
{
    struct Case
    {
        std::string text;
        const char* message;
        unsigned int pos;
    };
    // Longer than the scanner's text buffer by 100 bytes, so no single match can hold it. A
    // comment or a run of blanks is matched as one piece as well, which is why those rows fail
    // although they yield no token; their position is the start of the run, 0 and 1. A string has
    // its own message and is placed at its opening quote.
    const std::string huge(SCR_CH_BUF_TEXT + 100, 'n');
    const Case cases[] = {
        {"f() { " + huge + " = 1; }", "max token length exceeded", 6},
        {"// " + huge + "\nf() {}", "max token length exceeded", 0},
        {"x" + std::string(SCR_CH_BUF_TEXT * 2, ' ') + "y", "max token length exceeded", 1},
        {"f() { x = \"" + huge + "\"; }", "max string length exceeded: \"nnnn", 10},
    };
    for (const Case& c : cases)
    {
        const CaughtComError caught = CatchComError([&] { Parse(c.text); });
        EXPECT_TRUE(caught.raised);
        EXPECT_EQ(caught.code, ERR_DROP);
        const std::string head = std::string(PLAIN_TEXT " Server script compile error\n") + c.message;
        EXPECT_EQ(caught.message.substr(0, head.size()), head);
        EXPECT_EQ(g_sourcePos, c.pos);
    }
}

// ---- the tree --------------------------------------------------------------------------------------

// Slot layout of each kind: n node, p position, s string, i int, f float, b block slot, I item list of
// nodes, P item list of {name, pos}, W waittill list, E item list of {expr, pos}, A argument list.
struct KindShape
{
    // The name is what the printer writes for the node in the expected trees. Letter i of slots,
    // counted from 0, describes word i + 1 of the node, as word 0 holds the kind: "ip" for
    // NODE_Integer means that word 1 is the value and word 2 its position.
    const char* name;
    const char* slots;
};

const std::map<int, KindShape>& Shapes()
{
    // The strings must match the words the grammar stores for a kind, in number and order, because
    // the printer picks the union member by the letter. A pointer marked as a number would print a
    // meaningless value, and a number marked n would be followed as a pointer.
    static const std::map<int, KindShape> shapes = {
        {NODE_NOP, {"Nop", ""}},
        {NODE_AssignmentStatement, {"Assign", "nnpp"}},
        {NODE_LocalVariable, {"Local", "sp"}},
        {NODE_PrimitiveExpression, {"Prim", "np"}},
        {NODE_Integer, {"Int", "ip"}},
        {NODE_Float, {"Float", "fp"}},
        {NODE_MinusInteger, {"MinusInt", "ip"}},
        {NODE_MinusFloat, {"MinusFloat", "fp"}},
        {NODE_String, {"Str", "sp"}},
        {NODE_IString, {"IStr", "sp"}},
        {NODE_ArrayVariable, {"Array", "nnpp"}},
        {NODE_FieldVariable, {"Field", "nsp"}},
        {NODE_VariableExpression, {"Var", "np"}},
        {NODE_Function, {"Func", "np"}},
        {NODE_CallExpression, {"CallExpr", "n"}},
        {NODE_LocalFunction, {"LocalFunc", "sp"}},
        {NODE_FarFunction, {"FarFunc", "ssp"}},
        {NODE_FunctionPointer, {"FuncPtr", "np"}},
        {NODE_Call, {"Call", "nAp"}},
        {NODE_Method, {"Method", "nnApp"}},
        {NODE_CallExpressionStatement, {"CallStmt", "n"}},
        {NODE_ScriptFunctionCall, {"FnCall", "np"}},
        {NODE_ReturnStatement, {"Return", "np"}},
        {NODE_EndStatement, {"End", "p"}},
        {NODE_WaitStatement, {"Wait", "npp"}},
        {NODE_ScriptThreadCall, {"ThreadCall", "npp"}},
        {NODE_Undefined, {"Undefined", "p"}},
        {NODE_Self, {"Self", "p"}},
        {NODE_Level, {"Level", "p"}},
        {NODE_Game, {"Game", "p"}},
        {NODE_Anim, {"Anim", "p"}},
        {NODE_IfStatement, {"If", "nnpb"}},
        {NODE_IfElseStatement, {"IfElse", "nnnppbb"}},
        {NODE_WhileStatement, {"While", "nnppb"}},
        {NODE_ForStatement, {"For", "nnnnppbb"}},
        {NODE_IncStatement, {"Inc", "np"}},
        {NODE_DecStatement, {"Dec", "np"}},
        {NODE_BinaryEqualsOperatorExpression, {"OpAssign", "nnip"}},
        {NODE_StatementList, {"Block", "Ipp"}},
        {NODE_DeveloperStatementList, {"DevBlock", "Ipb"}},
        {NODE_ExpressionList, {"ExprList", "Ap"}},
        {NODE_BoolOrExpression, {"Or", "nnppp"}},
        {NODE_BoolAndExpression, {"And", "nnppp"}},
        {NODE_BinaryOperatorExpression, {"Bin", "nnip"}},
        {NODE_BoolNot, {"Not", "np"}},
        {NODE_BoolComplement, {"Compl", "np"}},
        {NODE_Size, {"Size", "np"}},
        {NODE_SelfField, {"SelfField", "np"}},
        {NODE_WaittillStatement, {"Waittill", "nWpp"}},
        {NODE_WaittillmatchStatement, {"Waittillmatch", "nEpp"}},
        {NODE_WaittillFrameEnd, {"FrameEnd", "p"}},
        {NODE_NotifyStatement, {"Notify", "nApp"}},
        {NODE_EndOnStatement, {"EndOn", "nnpp"}},
        {NODE_SwitchStatement, {"Switch", "nIp"}},
        {NODE_CaseStatement, {"Case", "npb"}},
        {NODE_DefaultStatement, {"Default", "pb"}},
        {NODE_BreakStatement, {"Break", "p"}},
        {NODE_ContinueStatement, {"Continue", "p"}},
        {NODE_Expression, {"Expr", "n"}},
        {NODE_EmptyArray, {"EmptyArray", "p"}},
        {NODE_Animation, {"Animation", "sp"}},
        {NODE_Thread, {"Thread", "sPIppb"}},
        {NODE_BeginDeveloperThread, {"BeginDev", "p"}},
        {NODE_EndDeveloperThread, {"EndDev", "p"}},
        {NODE_Usingtree, {"Usingtree", "spp"}},
        {NODE_False, {"False", "p"}},
        {NODE_True, {"True", "p"}},
        {NODE_AnimTree, {"AnimTree", "p"}},
        {NODE_BreakOn, {"BreakOn", "nnp"}},
        {NODE_BreakpointStatement, {"Breakpoint", "p"}},
        {NODE_ProfBeginStatement, {"ProfBegin", "sp"}},
        {NODE_ProfEndStatement, {"ProfEnd", "sp"}},
        {NODE_Object, {"Object", "sp"}},
        {NODE_Include, {"Include", "sp"}},
    };
    return shapes;
}

struct TreePrinter
{
    bool positions;

    std::string Pos(sval_u v) const
    {
        return positions ? "@" + std::to_string(static_cast<int>(v.sourcePosValue)) : "";
    }
    static std::string Str(sval_u v)
    {
        return std::string("'") + SL_ConvertToString(v.stringValue, SCRIPTINSTANCE_SERVER) + "'";
    }
    std::string PairOf(const sval_u* pair, bool name) const
    {
        // A pair is two words, the value and its position; name says whether the value is a string
        // or a node to print in full.
        return (name ? Str(pair[0]) : Node(pair[0])) + Pos(pair[1]);
    }
    // An item list: the sentinel must be a NOP; the real items follow it.
    std::string ItemList(sval_u list, char shape) const
    {
        // A list head points at its first element, and an element is two words: the item and the
        // link to the next. The first element is the sentinel, which is there even when the list
        // is empty, so the loop starts at its link.
        const sval_u* element = list.node[0].node;
        std::string text = "[";
        if (element[0].node[0].type != NODE_NOP)
            text += "!sentinel ";
        int index = 0;
        for (element = element[1].node; element; element = element[1].node, ++index)
        {
            if (index)
                text += " ";
            // A W list mixes its items: the first is an expression and those after it are variable
            // names, so waittill("x", A, b) prints (Prim (Str 'x')) 'a' 'b'. P holds names
            // throughout and E expressions throughout.
            if (shape == 'I')
                text += Node(element[0]);
            else
                text += PairOf(element[0].node, shape == 'P' || (shape == 'W' && index > 0));
        }
        return text + "]";
    }
    std::string ArgList(sval_u list) const
    {
        std::string text = "<";
        int index = 0;
        // An argument list has no sentinel, and its first word is null when there are no
        // arguments. The elements come in reverse, last argument first, so foo(a, b, c) prints c,
        // b, a.
        for (const sval_u* element = list.node[0].node; element; element = element[1].node, ++index)
            text += (index ? " " : "") + PairOf(element[0].node, false);
        return text + ">";
    }
    std::string Node(sval_u v) const
    {
        const int kind = v.node[0].type;
        const auto it = Shapes().find(kind);
        // A kind missing from the table prints as ? and its number, so a new node kind shows up as
        // a mismatch instead of being read with a wrong layout.
        if (it == Shapes().end())
            return "?" + std::to_string(kind);
        std::string text = "(" + std::string(it->second.name);
        const char* slots = it->second.slots;
        for (int i = 0; slots[i]; ++i)
        {
            const sval_u slot = v.node[i + 1];
            switch (slots[i])
            {
            case 'n':
                text += " " + Node(slot);
                break;
            case 'p':
                text += Pos(slot);
                break;
            case 's':
                text += " " + Str(slot);
                break;
            case 'i':
                text += " " + std::to_string(slot.intValue);
                break;
            case 'f':
            {
                char f[32];
                std::snprintf(f, sizeof(f), " %g", static_cast<double>(slot.floatValue));
                text += f;
                break;
            }
            case 'b':
                // The parser is expected to leave these words null. One that was set would print
                // !block and break the comparison with the expected tree.
                if (slot.node)
                    text += " !block";
                break;
            case 'A':
                text += " " + ArgList(slot);
                break;
            // The letters left are I, P, W and E, the item lists, and the letter itself tells
            // ItemList how to read the items.
            default:
                text += " " + ItemList(slot, slots[i]);
                break;
            }
        }
        return text + ")";
    }
    std::string Root(sval_u root) const
    {
        // The root has two lists: the includes, then the remaining file-level items. An empty file
        // therefore prints as [] [].
        return ItemList(root.node[0], 'I') + " " + ItemList(root.node[1], 'I');
    }
};

// The body items of the only function of a file.
std::string Body(sval_u root, bool positions = false)
{
    // Takes the second root list, steps over the sentinel and takes the item of the next element,
    // which has to be the function: with a #using_animtree line in front, this would pick that
    // node instead. In a Thread node word 1 is the name, word 2 the parameters and word 3 the
    // body.
    const sval_u thread = root.node[1].node[0].node[1].node[0];
    return TreePrinter{positions}.ItemList(thread.node[3], 'I');
}

TEST_F(ScriptParseTest, EmptyFilesGiveEmptyLists)
{
    for (const char* text : {"", "  \n// only a comment\n/* and a block */\t\r\n", "/* open"})
        EXPECT_EQ(TreePrinter{false}.Root(Parse(text)), "[] []") << text;
}

TEST_F(ScriptParseTest, BuildsTheFileLevelForms)
{
    // Paths and names come out in lower case (Common, Main and A become common, main and a), while
    // the quoted animtree name keeps its capital. The /# and #/ around the function appear as two
    // marker items, not as a node that contains it.
    const sval_u root = Parse("#include maps\\Common;\n#include Util;\n#using_animtree(\"Generic\");\n"
                              "/#\nMain(A, b)\n{\n}\n#/\nother() {}\n");
    EXPECT_EQ(TreePrinter{true}.Root(root),
              "[(Include 'maps\\common'@0) (Include 'util'@22)] "
              "[(Usingtree 'Generic'@37@53) (BeginDev@65) (Thread 'main' ['a'@73 'b'@76] []@68@81) "
              "(EndDev@83) (Thread 'other' [] []@86@95)]");
    // An #include adds one to the count; this file has two of them and no far call.
    EXPECT_EQ(gScrCompilePub[SCRIPTINSTANCE_SERVER].far_function_count, 2);
}

TEST_F(ScriptParseTest, BuildsEveryStatementForm)
{
    struct Case
    {
        const char* body;
        const char* tree;
    };
    // The number in an OpAssign is the one the plain operator gets in a Bin: += and + both show
    // 113. An else belongs to the nearest if. Case labels sit in one flat list with the statements
    // after them. "If" with a capital is a name and not the keyword, so If(x) is a call to a
    // function 'if'. Notify arguments come out reversed, waittill ones in order.
    const Case cases[] = {
        {";", "[(Nop)]"},
        {"x = 1;", "[(Assign (Local 'x') (Prim (Int 1)))]"},
        {"return;", "[(End)]"},
        {"return 1;", "[(Return (Prim (Int 1)))]"},
        {"wait 1;", "[(Wait (Prim (Int 1)))]"},
        {"wait (1);", "[(Wait (Prim (ExprList <(Prim (Int 1))>)))]"},
        {"x++; x--;", "[(Inc (Local 'x')) (Dec (Local 'x'))]"},
        {"a |= 1; a ^= 1; a &= 1; a <<= 1; a >>= 1; a += 1; a -= 1; a *= 1; a /= 1; a %= 1;",
         "[(OpAssign (Local 'a') (Prim (Int 1)) 102) (OpAssign (Local 'a') (Prim (Int 1)) 103) "
         "(OpAssign (Local 'a') (Prim (Int 1)) 104) (OpAssign (Local 'a') (Prim (Int 1)) 111) "
         "(OpAssign (Local 'a') (Prim (Int 1)) 112) (OpAssign (Local 'a') (Prim (Int 1)) 113) "
         "(OpAssign (Local 'a') (Prim (Int 1)) 114) (OpAssign (Local 'a') (Prim (Int 1)) 115) "
         "(OpAssign (Local 'a') (Prim (Int 1)) 116) (OpAssign (Local 'a') (Prim (Int 1)) 117)]"},
        {"self waittill(\"x\", A, b);", "[(Waittill (Self) [(Prim (Str 'x')) 'a' 'b'])]"},
        {"self waittillmatch(\"x\", 1);", "[(Waittillmatch (Self) [(Prim (Str 'x')) (Prim (Int 1))])]"},
        {"waittillframeend;", "[(FrameEnd)]"},
        {"level notify(\"a\", 1, 2);", "[(Notify (Level) <(Prim (Int 2)) (Prim (Int 1)) (Prim (Str 'a'))>)]"},
        {"self endon(\"death\");", "[(EndOn (Self) (Prim (Str 'death')))]"},
        {"while (1) break;", "[(While (Prim (Int 1)) (Break))]"},
        {"for (;;) continue;", "[(For (Nop) (Nop) (Nop) (Continue))]"},
        {"for (i = 0; i < n; i++) {}",
         "[(For (Assign (Local 'i') (Prim (Int 0))) (Expr (Bin (Prim (Var (Local 'i'))) (Prim (Var (Local "
         "'n'))) 107)) (Inc (Local 'i')) (Block []))]"},
        {"breakpoint; prof_begin(\"p\"); prof_end(\"p\");", "[(Breakpoint) (ProfBegin 'p') (ProfEnd 'p')]"},
        {"if (a) b(); else if (c) {} else {}", "[(IfElse (Prim (Var (Local 'a'))) (CallStmt (Call (FnCall "
                                               "(Func (LocalFunc 'b'))) <>)) (IfElse (Prim "
                                               "(Var (Local 'c'))) (Block []) (Block [])))]"},
        {"if (a) if (b) c(); else d();",
         "[(If (Prim (Var (Local 'a'))) (IfElse (Prim (Var (Local 'b'))) (CallStmt (Call (FnCall (Func "
         "(LocalFunc 'c'))) <>)) (CallStmt (Call (FnCall (Func (LocalFunc 'd'))) <>))))]"},
        {"switch (x) { case 1: case \"a\": case -2: break; default: }",
         "[(Switch (Prim (Var (Local 'x'))) [(Case (Int 1)) (Case (Str 'a')) (Case (MinusInt 2)) (Break) "
         "(Default)])]"},
        {"/# x = 1; #/", "[(DevBlock [(Assign (Local 'x') (Prim (Int 1)))])]"},
        {"If(x);", "[(CallStmt (Call (FnCall (Func (LocalFunc 'if'))) <(Prim (Var (Local 'x')))>))]"},
    };
    for (const Case& c : cases)
    {
        std::string got;
        // Caught here so that a case that fails to parse is reported with its text and the loop
        // goes on to the rest.
        const CaughtComError caught =
            CatchComError([&] { got = Body(Parse(std::string("f() { ") + c.body + " }")); });
        EXPECT_FALSE(caught.raised) << c.body << ": " << caught.message;
        EXPECT_EQ(got, c.tree) << c.body;
    }
}

// Some rows turn on the scanner. "a.size" and "a. size" differ because .size is a single token:
// with a blank inside, the dot and the name arrive separately and make an ordinary field. A %
// before a name makes an animation, but after an operand it is the remainder operator, so "a
// %anim" is a Bin with the anim object on its right.
TEST_F(ScriptParseTest, BuildsEveryExpressionForm)
{
    struct Case
    {
        const char* expr;
        const char* tree;
    };
    // The nesting shows the precedence: || is looser than &&, and | ^ & bind tighter in that
    // order. Operators of one level group to the left, so 2 * 3 / 4 % 5 is ((2 * 3) / 4) % 5. A
    // minus in front of a number becomes part of the literal, as in b - -1.
    const Case cases[] = {
        {"a || b && c",
         "(Or (Prim (Var (Local 'a'))) (And (Prim (Var (Local 'b'))) (Prim (Var (Local 'c')))))"},
        {"1 | 2 ^ 3 & 4",
         "(Bin (Prim (Int 1)) (Bin (Prim (Int 2)) (Bin (Prim (Int 3)) (Prim (Int 4)) 104) 103) 102)"},
        {"1 == 2 < 3", "(Bin (Prim (Int 1)) (Bin (Prim (Int 2)) (Prim (Int 3)) 107) 105)"},
        {"1 != 2 > 3 <= 4 >= 5", "(Bin (Prim (Int 1)) (Bin (Bin (Bin (Prim (Int 2)) (Prim (Int 3)) 108) "
                                 "(Prim (Int 4)) 109) (Prim (Int "
                                 "5)) 110) 106)"},
        {"1 << 2 + 3 >> 4",
         "(Bin (Bin (Prim (Int 1)) (Bin (Prim (Int 2)) (Prim (Int 3)) 113) 111) (Prim (Int 4)) 112)"},
        {"1 - 2 * 3 / 4 % 5", "(Bin (Prim (Int 1)) (Bin (Bin (Bin (Prim (Int 2)) (Prim (Int 3)) 115) (Prim "
                              "(Int 4)) 116) (Prim (Int "
                              "5)) 117) 114)"},
        {"!a + ~b", "(Bin (Not (Prim (Var (Local 'a')))) (Compl (Prim (Var (Local 'b')))) 113)"},
        {"b - -1", "(Bin (Prim (Var (Local 'b'))) (Prim (MinusInt 1)) 114)"},
        {"-1.5", "(Prim (MinusFloat 1.5))"},
        {"a %anim", "(Bin (Prim (Var (Local 'a'))) (Prim (Anim)) 117)"},
        {"%Idle", "(Prim (Animation 'idle'))"},
        {"(1, 2, 3)", "(Prim (ExprList <(Prim (Int 3)) (Prim (Int 2)) (Prim (Int 1))>))"},
        {"&\"S\"", "(Prim (IStr 'S'))"},
        {"undefined", "(Prim (Undefined))"},
        {"game[\"x\"]", "(Prim (Var (Array (Game) (Prim (Str 'x')))))"},
        {"[]", "(Prim (EmptyArray))"},
        {"false || true", "(Or (Prim (False)) (Prim (True)))"},
        {"#animtree", "(Prim (AnimTree))"},
        {"a.size", "(Prim (Size (Var (Local 'a'))))"},
        {"a. size", "(Prim (Var (Field (Var (Local 'a')) 'size')))"},
        {"a.B.self", "(Prim (Var (SelfField (Var (Field (Var (Local 'a')) 'b')))))"},
        {"::Foo", "(Prim (Func (LocalFunc 'foo')))"},
        {"maps\\A::Foo", "(Prim (Func (FarFunc 'maps\\a' 'foo')))"},
        {"u::f", "(Prim (Func (FarFunc 'u' 'f')))"},
        {"$Obj", "(Prim (Var (Object 'obj')))"},
        {"a breakon(b)", "(Prim (BreakOn (Var (Local 'a')) (Prim (Var (Local 'b')))))"},
        {"foo(a, b, c)", "(Prim (CallExpr (Call (FnCall (Func (LocalFunc 'foo'))) <(Prim (Var (Local 'c'))) "
                         "(Prim (Var (Local "
                         "'b'))) (Prim (Var (Local 'a')))>)))"},
        {"u::f()", "(Prim (CallExpr (Call (FnCall (Func (FarFunc 'u' 'f'))) <>)))"},
        {"thread f()", "(Prim (CallExpr (Call (ThreadCall (Func (LocalFunc 'f'))) <>)))"},
        {"[[f]](1)", "(Prim (CallExpr (Call (FnCall (FuncPtr (Prim (Var (Local 'f'))))) <(Prim (Int 1))>)))"},
        {"[ [ f ] ]()", "(Prim (CallExpr (Call (FnCall (FuncPtr (Prim (Var (Local 'f'))))) <>)))"},
        {"self thread a\\b::f()",
         "(Prim (CallExpr (Method (Self) (ThreadCall (Func (FarFunc 'a\\b' 'f'))) <>)))"},
        {"a [[b]](1)",
         "(Prim (CallExpr (Method (Var (Local 'a')) (FnCall (FuncPtr (Prim (Var (Local 'b'))))) <(Prim (Int "
         "1))>)))"},
        {"a[[]]", "(Prim (Var (Array (Var (Local 'a')) (Prim (EmptyArray)))))"},
        {"level.player bar()",
         "(Prim (CallExpr (Method (Var (Field (Level) 'player')) (FnCall (Func (LocalFunc 'bar'))) <>)))"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Body(Parse(std::string("f() { x = ") + c.expr + "; }")),
                  std::string("[(Assign (Local 'x') ") + c.tree + ")]")
            << c.expr;
}

TEST_F(ScriptParseTest, PositionsFollowTheGrammar)
{
    struct Case
    {
        const char* body; // after "f(){"; the body starts at position 4
        const char* tree;
    };
    // In x = a + b the Bin records 10, where the plus stands, and the assignment keeps 6 for "="
    // and 10 for its value. In a.b[1] the Field node records 8, where a starts, and the Var around
    // it 10, where b stands. A for loop without a condition has 0 as the condition's position,
    // followed by its keyword at 4.
    const Case cases[] = {
        {"x = a + b;",
         "[(Assign (Local 'x'@4) (Bin (Prim (Var (Local 'a'@8)@8)@8) (Prim (Var (Local 'b'@12)@12)@12) "
         "113@10)@6@10)]"},
        {"x = a.b[1].size;",
         "[(Assign (Local 'x'@4) (Prim (Size (Var (Array (Var (Field (Var (Local 'a'@8)@8) 'b'@8)@10) (Prim "
         "(Int 1@12)@12)@10@12)@11)@11)@14)@6@14)]"},
        {"self foo(1);", "[(CallStmt (Method (Self@4) (FnCall (Func (LocalFunc 'foo'@9)@9)@9) <(Prim (Int "
                         "1@13)@13)@13>@4@12))]"},
        {"if (!a || b) wait -1;", "[(If (Or (Not (Prim (Var (Local 'a'@9)@9)@9)@9) (Prim (Var (Local "
                                  "'b'@14)@14)@14)@8@14@11) (Wait (Prim "
                                  "(MinusInt 1@22)@22)@22@17)@11)]"},
        {"for (;;) {}", "[(For (Nop) (Nop) (Nop) (Block []@13@14)@0@4)]"},
        {"while (a) {}", "[(While (Prim (Var (Local 'a'@11)@11)@11) (Block []@14@15)@11@4)]"},
        {"u::f(); x = ::g;",
         "[(CallStmt (Call (FnCall (Func (FarFunc 'u' 'f'@4)@4)@4) <>@8)) (Assign (Local 'x'@12) (Prim (Func "
         "(LocalFunc 'g'@16)@16)@16)@14@16)]"},
        {"x = a\\b::c; y = %z;", "[(Assign (Local 'x'@4) (Prim (Func (FarFunc 'a\\b' 'c'@8)@11)@11)@6@11) "
                                 "(Assign (Local 'y'@16) (Prim "
                                 "(Animation 'z'@21)@20)@18@20)]"},
        {"thread f(); $e notify(\"a\");", "[(CallStmt (Call (ThreadCall (Func (LocalFunc 'f'@11)@11)@4@11) "
                                          "<>@12)) (Notify (Var (Object 'e'@16)@16) "
                                          "<(Prim (Str 'a'@26)@26)@26>@16@19)]"},
    };
    for (const Case& c : cases)
    {
        std::string got;
        const CaughtComError caught =
            CatchComError([&] { got = Body(Parse(std::string("f(){") + c.body + "}"), true); });
        EXPECT_FALSE(caught.raised) << c.body << ": " << caught.message;
        const std::string want = c.tree;
        EXPECT_EQ(got, want) << c.body;
    }
}

TEST_F(ScriptParseTest, SyntaxErrorsAreReportedAtTheOffendingToken)
{
    struct Case
    {
        const char* text;
        const char* message;
        int pos;
    };
    // The position is that of the token the grammar could not take, which may come after the slip
    // itself: a.sizes is scanned as .size and a name s, which could still begin a method call, so
    // the parser gives up at the ";" at 17. A text that ends early is placed at its last byte, 11
    // and 1 here. The two rows at -1 start with a byte that joins the added "+".
    const Case cases[] = {
        {"f() { x = a.sizes; }", "bad syntax", 17},
        {"f() { if (a) ; }", "bad syntax", 13},
        {"f() { x = %anim; }", "bad syntax", 11},
        {"f() { a = -b; }", "bad syntax", 11},
        {"f() { x = y = 1; }", "bad syntax", 12},
        {"f() { ++x; }", "bad syntax", 6},
        {"f() { a + b; }", "bad syntax", 8},
        {"f() { foo; }", "bad syntax", 9},
        {"f() { x = a ? b : c; }", "bad syntax", 12},
        {"f() { x = a.level; }", "bad syntax", 12},
        {"f() { (x) = 1; }", "bad syntax", 10},
        {"f() {}\n#include a;", "bad syntax", 7},
        {"f() { x = 1;", "unexpected end of file found", 11},
        {"f(", "unexpected end of file found", 1},
        {"f(a,) {}", "bad syntax", 4},
        {"+x() {}", "bad syntax", -1},
        {"=x() {}", "bad syntax", -1},
        {"f() { !x; }", "bad syntax", 6},
    };
    for (const Case& c : cases)
    {
        EXPECT_COM_ERROR(ERR_DROP,
                         std::string(PLAIN_TEXT " Server script compile error\n") + c.message +
                             "\n\n(see console for details)\n",
                         Parse(c.text));
        // The message names no place, so the position is read from g_sourcePos, cast to int
        // because the -1 rows are stored as an unsigned value.
        EXPECT_EQ(static_cast<int>(g_sourcePos), c.pos) << c.text;
    }
}

// Every way of nesting counts against the one limit: a file nested to it parses, and one nested a level
// deeper, or far deeper, is "bad syntax" rather than a stack overflow.
TEST_F(ScriptParseTest, DeepNestingIsBadSyntaxNotACrash)
{
    const std::string badSyntax =
        PLAIN_TEXT " Server script compile error\nbad syntax\n\n(see console for details)\n";
    for (const ScrNestingCase& c : ScrNestingCases())
    {
        SCOPED_TRACE(c.kind);
        // Both sides of the boundary are pinned, so a change in how many levels a construct costs
        // fails here whichever way it goes. The 20,000-fold file checks that the parser gives up
        // at the limit and doesn't recurse through the whole input first.
        EXPECT_NE(Parse(c.file(c.atLimit)).node, nullptr);
        EXPECT_COM_ERROR(ERR_DROP, badSyntax, Parse(c.file(c.atLimit + 1)));
        EXPECT_COM_ERROR(ERR_DROP, badSyntax, Parse(c.file(20000)));
    }
}

TEST_F(ScriptParseTest, ClientErrorsCarryTheClientBanner)
{
    // The history is emptied before each parse, so a banner found afterwards belongs to that parse
    // and not to the other instance's.
    ClearPrintHistory();
    EXPECT_COM_ERROR(ERR_DROP,
                     PLAIN_TEXT " Client script compile error\nbad syntax\n\n(see console for details)\n",
                     Parse("f() { ] }", SCRIPTINSTANCE_CLIENT));
    const std::string printed = PrintHistory();
    EXPECT_NE(printed.find("******* Client script compile error *******\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Error: bad syntax\n************************************\n"), std::string::npos)
        << printed;
    ClearPrintHistory();
    EXPECT_COM_ERROR(ERR_DROP,
                     PLAIN_TEXT " Server script compile error\nbad syntax\n\n(see console for details)\n",
                     Parse("f() { ] }", SCRIPTINSTANCE_SERVER));
    EXPECT_NE(PrintHistory().find("******* Server script compile error *******\n"), std::string::npos);
}

TEST_F(ScriptParseTest, InEvaluationModeAnErrorIsOnlyRecorded)
{
    gScrVarPub[SCRIPTINSTANCE_SERVER].evaluate = true;
    // A message still pending would win over the new one, so it is cleared first.
    gScrVarPub[SCRIPTINSTANCE_SERVER].error_message = nullptr;
    const CaughtComError caught = CatchComError([&] { Parse("f() { x = ; }"); });
    EXPECT_FALSE(caught.raised);
    ASSERT_NE(gScrVarPub[SCRIPTINSTANCE_SERVER].error_message, nullptr);
    EXPECT_STREQ(gScrVarPub[SCRIPTINSTANCE_SERVER].error_message, "bad syntax");
    // The first message stays.
    Parse("f() { @ }");
    EXPECT_STREQ(gScrVarPub[SCRIPTINSTANCE_SERVER].error_message, "bad syntax");
    // Unlike a raised compile error, a recorded one leaves the node memory in place; the next
    // Parse or TearDown releases it.
    EXPECT_NE(g_allocNodeUser[SCRIPTINSTANCE_SERVER], nullptr);
    gScrVarPub[SCRIPTINSTANCE_SERVER].evaluate = false;
}

TEST_F(ScriptParseTest, InEvaluationModeAStringOverTheLimitIsCutToIt)
{
    gScrVarPub[SCRIPTINSTANCE_SERVER].evaluate = true;
    gScrVarPub[SCRIPTINSTANCE_SERVER].error_message = nullptr;
    // This is 500 characters past the limit, so the value must come back cut to SCR_MAX_STRING_LEN
    // - 1 while the parse still yields a tree.
    const std::string tooLong(SCR_MAX_STRING_LEN + 500, 'c');
    const sval_u root = Parse("f() { x = \"" + tooLong + "\"; }");
    ASSERT_NE(gScrVarPub[SCRIPTINSTANCE_SERVER].error_message, nullptr);
    EXPECT_EQ(std::string(gScrVarPub[SCRIPTINSTANCE_SERVER].error_message)
                  .rfind("max string length exceeded: \"ccc", 0),
              0u);
    ASSERT_NE(root.node, nullptr);
    const sval_u thread = root.node[1].node[0].node[1].node[0];
    // Word 1 of a list head is its last element, which is the assignment because the body has one
    // statement. From there the path runs through word 2 of the Assign, its value, and word 1 of
    // the Prim to word 1 of the Str node, the string id.
    const sval_u assign = thread.node[3].node[1].node[0];
    const sval_u value = assign.node[2].node[1].node[1];
    EXPECT_EQ(std::string(SL_ConvertToString(value.stringValue, SCRIPTINSTANCE_SERVER)),
              std::string(SCR_MAX_STRING_LEN - 1, 'c'));
    gScrVarPub[SCRIPTINSTANCE_SERVER].evaluate = false;
}

TEST_F(ScriptParseTest, ListShapes)
{
    const sval_u root = Parse("f() { foo(); }");
    const sval_u thread = root.node[1].node[0].node[1].node[0];
    // No parameters: only the sentinel, which is both first and last.
    const sval_u params = thread.node[2];
    EXPECT_EQ(params.node[0].node, params.node[1].node);
    EXPECT_EQ(params.node[0].node[1].node, nullptr);
    // No arguments: a one-word head holding null.
    const sval_u call = thread.node[3].node[1].node[0].node[1];
    EXPECT_EQ(call.node[2].node[0].node, nullptr);
    // Node words are aligned for their pointers.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(call.node) % alignof(sval_u), 0u);
}
} // namespace

namespace
{
TEST_F(ScriptParseTest, ParsesARealisticScriptAcrossManyReads)
{
    // Long enough that the scanner refills its buffer many times, with tokens across line ends.
    std::string text = "#include maps\\_utility;\n#using_animtree(\"generic_human\");\n";
    // The text mixes CR LF and plain LF line ends, tabs, both kinds of comment and a far call in
    // each function; the number in the name keeps the functions distinct.
    for (int i = 0; i < 400; ++i)
        text += "func" + std::to_string(i) +
                "(a, b)\r\n{\n\tself endon(\"death\");\n\tfor (i = 0; i < a.size; i++)\n\t{\n"
                "\t\tif (isdefined(a[i]) && a[i].health > 0) // alive\n\t\t\ta[i] thread "
                "maps\\_utility::kill(b, \"MOD_\" + i);\n\t\telse\n\t\t\tcontinue;\n\t}\n"
                "\t/* wait a frame */ wait 0.05;\n\tlevel notify(\"done\", a, b);\n\treturn ::func0;\n}\n";
    const CaughtComError caught = CatchComError([&] { Parse(text); });
    ASSERT_FALSE(caught.raised) << caught.message;
    int count = 0;
    // The result of Parse is dropped in the lambda, so the tree is read from the parser's own
    // yaccResult. The walk starts at the link of the sentinel, which must not be counted.
    for (const sval_u* e = yaccResult.node[1].node[0].node[1].node; e; e = e[1].node)
        ++count;
    EXPECT_EQ(count, 401); // the using_animtree line and 400 functions
    // One include and one far call per function.
    EXPECT_EQ(gScrCompilePub[SCRIPTINSTANCE_SERVER].far_function_count, 401);
}
} // namespace
