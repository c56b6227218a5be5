// The script parser: the grammar of a file, read by recursive descent with one token of lookahead, whose
// actions build the parse tree. Every syntax error is reported at the lookahead token, as a table-driven
// parser would.
#include "script/scr_yacc.h"

#include "script/scr_parser.h"
#include "script/scr_vm.h"

namespace
{
// Thrown only when a compile error returns (evaluation mode): the parse stops without a tree.
struct ScrParseAbort
{
};

// g_la and g_laValue keep their contents after a token is taken. Only g_haveLa says whether they
// are current, so code that wants the next token must go through La, Take or Expect.
int g_la;          // the lookahead token
stype_t g_laValue; // its value slot
bool g_haveLa;     // g_la has been scanned and not taken
int g_depth;       // level of the construct being read: how deep in the tree its node will sit
int g_deepest;     // the deepest level of any node of the construct being measured (see BeginMeasure)
constexpr int SCR_PARSE_STRING_TYPE = 14;

// A syntax error, reported at the lookahead token as a table-driven parser would (whatever it was
// about).
[[noreturn]] void SyntaxError()
{
    // g_haveLa is tested first because g_la may still hold a token that was already taken, or the
    // last one of an earlier parse.
    if (g_haveLa && g_la == TOKEN_EOF)
        CompileError(gInst, g_sourcePos, "unexpected end of file found");
    else
        CompileError(gInst, g_sourcePos, "bad syntax");
    // Reached when CompileError returns. The [[noreturn]] promise rests on this throw: ParseAtom
    // and ParseDeclaration end in a SyntaxError call with no return value after it.
    throw ScrParseAbort{};
}

// Scans only on demand, so the scanner is at most one token ahead of what the parser has taken,
// and repeated peeks see the same token.
int La()
{
    if (!g_haveLa)
    {
        g_la = yylex();
        // The value is copied out of yylval because the next yylex call may overwrite it.
        g_laValue = yylval;
        g_haveLa = true;
    }
    return g_la;
}

// Works with or without a peek before it, since La scans if nothing is waiting. The returned copy
// stays valid after later tokens replace g_laValue.
stype_t Take()
{
    La();
    g_haveLa = false;
    return g_laValue;
}

stype_t Expect(int token)
{
    // On a mismatch the wrong token is left untaken, so the error is reported at that token and
    // not at the one after it.
    if (La() != token)
        SyntaxError();
    return Take();
}

// A level of nesting is entered and left by hand: an error ends the whole parse, and each parse starts
// again from depth 0, so a level left open by an error needs no clean-up.
void EnterLevel()
{
    // The level is recorded in g_deepest on entry and is not taken back on leaving, so an
    // enclosing chain still knows how deep its finished operands went.
    if (++g_depth > g_deepest)
        g_deepest = g_depth;
    // A level equal to SCR_MAX_NESTING is accepted and the next one is an error. As unaries,
    // primitives and statements all enter through here, this also bounds the recursion of the
    // parser itself.
    if (g_depth > SCR_MAX_NESTING)
        SyntaxError();
}

// A chain of postfix forms or of binary operators is read in a loop, but each link becomes the parent of
// all that was read before it: those nodes sit one level deeper in the tree than when they were read.
// The chain is measured on its own (BeginMeasure, EndMeasure around it), so that each link lowers only
// the nodes of its own chain.
int BeginMeasure()
{
    // Measuring restarts from the current level, not from 0, so the new chain is still placed at
    // its true depth in the tree. The caller must keep the returned value and give it to the
    // matching EndMeasure; nested pairs stack up in the callers' locals.
    const int outer = g_deepest;
    g_deepest = g_depth;
    return outer;
}

void EndMeasure(int outer)
{
    // The larger of the two depths survives: a shallow chain must not hide a deeper one measured
    // earlier in the same enclosing construct.
    if (outer > g_deepest)
        g_deepest = outer;
}

void LowerChain()
{
    // Moves g_deepest and leaves g_depth alone, because the parser has not recursed. For the
    // expression a.b.c read at level 0, the unary is level 1 and the primitive level 2; ".b"
    // raises g_deepest to 3 and ".c" to 4, while g_depth stays 2.
    if (++g_deepest > SCR_MAX_NESTING)
        SyntaxError();
}

stype_t LeaveLevel(const stype_t& item)
{
    // Callers pass the parse call itself as the argument. It is evaluated before this line, so the
    // whole construct is read at the deeper level and the level drops only afterwards.
    --g_depth;
    return item;
}

stype_t Item(sval_u val, unsigned int pos)
{
    return stype_t{val, pos};
}

sval_u Pos(unsigned int pos)
{
    return node_pos(pos);
}

// Names go through here before they enter the tree, so Foo() and foo() give the same function
// name. String literals are stored without this step and keep their case.
sval_u LowerCase(sval_u stringValue)
{
    sval_u v;
    // Clears the pointer member first, so that no part of the value is left unset where
    // stringValue is the smaller member.
    v.node = nullptr;
    v.stringValue =
        SL_ConvertToLowercase(gInst, stringValue.stringValue, g_parse_user, SCR_PARSE_STRING_TYPE);
    return v;
}

// Start of a list that grows with append_node and keeps source order. Lists built with
// prepend_node start from a bare NOP node instead and come out reversed.
sval_u NewList()
{
    return linked_list_end(gInst, node0(gInst, NODE_NOP));
}

sval_u Pair(const stype_t& item)
{
    // An element of an argument or name list: the value with its source position. node2_ takes no
    // node kind, so a pair can't be told apart by a type field as other nodes can.
    return node2_(gInst, item.val, Pos(item.pos));
}

void CountFarFunction()
{
    // Counts occurrences, not distinct functions: naming the same far function twice adds two.
    // ParseRoot also adds one for each include.
    ++gScrCompilePub[gInst].far_function_count;
}

// What each token starts or is.
bool StartsPrimitive(int token)
{
    // Must agree with the cases of ParseAtom. A token missing here would make ParseArguments see
    // an empty list, or ParseItemList stop early, although ParseAtom could read it.
    switch (token)
    {
    case TOKEN_LEFT_PAREN:
    case TOKEN_INTEGER:
    case TOKEN_FLOAT:
    case TOKEN_MINUS:
    case TOKEN_STRING:
    case TOKEN_ISTRING:
    case TOKEN_NAME:
    case TOKEN_PATH:
    case TOKEN_UNDEFINED:
    case TOKEN_SELF:
    case TOKEN_LEVEL:
    case TOKEN_GAME:
    case TOKEN_ANIM:
    case TOKEN_LEFT_BRACKET:
    case TOKEN_MOD:
    case TOKEN_FALSE:
    case TOKEN_TRUE:
    case TOKEN_ANIMTREE:
    case TOKEN_THREAD:
    case TOKEN_DOUBLE_COLON:
    case TOKEN_OBJECT:
        return true;
    default:
        return false;
    }
}

bool StartsExpression(int token)
{
    // "!" and "~" are left out of StartsPrimitive because ParseUnary handles them. This is also
    // why a statement can't begin with them.
    return StartsPrimitive(token) || token == TOKEN_NOT || token == TOKEN_COMPLEMENT;
}

bool StartsBlockItem(int token)
{
    // Lists the tokens with which ParseBlockItem can begin, and is the only thing that keeps
    // ParseItemList going. A new statement keyword needs a case here as well as in the statement
    // parser.
    switch (token)
    {
    case TOKEN_SEMICOLON:
    case TOKEN_CASE:
    case TOKEN_DEFAULT:
    case TOKEN_LEFT_CURLY:
    case TOKEN_IF:
    case TOKEN_WHILE:
    case TOKEN_FOR:
    case TOKEN_SWITCH:
    case TOKEN_DEVELOPER_BEGIN:
    case TOKEN_RETURN:
    case TOKEN_WAIT:
    case TOKEN_WAITTILLFRAMEEND:
    case TOKEN_BREAK:
    case TOKEN_CONTINUE:
    case TOKEN_BREAKPOINT:
    case TOKEN_PROF_BEGIN:
    case TOKEN_PROF_END:
        return true;
    default:
        return StartsPrimitive(token);
    }
}

// Binding level of a binary operator (1 loosest .. 10 tightest), 0 for any other token, and its
// operator code (0 for the two boolean operators, which have nodes of their own).
int BinaryLevel(int token, int* code)
{
    *code = 0;
    // The levels follow C: "a & b == c" groups as a & (b == c), since 5 is looser than 6, and "a <
    // b == c" as (a < b) == c, since 7 is tighter than 6.
    switch (token)
    {
    case TOKEN_BOOL_OR:
        return 1;
    case TOKEN_BOOL_AND:
        return 2;
    case TOKEN_BIT_OR:
        *code = 102;
        return 3;
    case TOKEN_BIT_EX_OR:
        *code = 103;
        return 4;
    case TOKEN_BIT_AND:
        *code = 104;
        return 5;
    case TOKEN_EQUALITY:
        *code = 105;
        return 6;
    case TOKEN_INEQUALITY:
        *code = 106;
        return 6;
    case TOKEN_LESS:
        *code = 107;
        return 7;
    case TOKEN_GREATER:
        *code = 108;
        return 7;
    case TOKEN_LESS_EQUAL:
        *code = 109;
        return 7;
    case TOKEN_GREATER_EQUAL:
        *code = 110;
        return 7;
    case TOKEN_SHIFT_LEFT:
        *code = 111;
        return 8;
    case TOKEN_SHIFT_RIGHT:
        *code = 112;
        return 8;
    case TOKEN_PLUS:
        *code = 113;
        return 9;
    case TOKEN_MINUS:
        *code = 114;
        return 9;
    case TOKEN_MULTIPLY:
        *code = 115;
        return 10;
    case TOKEN_DIVIDE:
        *code = 116;
        return 10;
    case TOKEN_MOD:
        *code = 117;
        return 10;
    default:
        return 0;
    }
}

// The operator code of a compound assignment; 0 for any other token.
int AssignOpCode(int token)
{
    // The codes are those BinaryLevel gives to the plain operators, so "a += b" carries 113 just
    // as "a + b" does. The two tables must be changed together.
    switch (token)
    {
    case TOKEN_ASSIGN_BIT_OR:
        return 102;
    case TOKEN_ASSIGN_BIT_EX_OR:
        return 103;
    case TOKEN_ASSIGN_BIT_AND:
        return 104;
    case TOKEN_ASSIGN_SHIFT_LEFT:
        return 111;
    case TOKEN_ASSIGN_SHIFT_RIGHT:
        return 112;
    case TOKEN_ASSIGN_ADD:
        return 113;
    case TOKEN_ASSIGN_SUB:
        return 114;
    case TOKEN_ASSIGN_MULT:
        return 115;
    case TOKEN_ASSIGN_DIV:
        return 116;
    case TOKEN_ASSIGN_MOD:
        return 117;
    default:
        return 0;
    }
}

stype_t ParseExpression();
stype_t ParseUnary();
stype_t ParsePrimitive();
stype_t ParsePostfix(stype_t prim);
stype_t ParseBinaryRest(stype_t left, int minLevel);

// *Arguments* up to a closing token: an argument list, last argument first.
sval_u ParseArguments()
{
    sval_u list = node0(gInst, NODE_NOP);
    // An empty list is recognised by its first token and leaves the closing token for the caller
    // to check.
    if (!StartsExpression(La()))
        return list;
    for (;;)
    {
        // After a comma an expression is required, so "f(a,)" is a syntax error at the closing
        // parenthesis.
        const stype_t e = ParseExpression();
        // Each argument goes in front of the earlier ones: f(a, b, c) gives the list c, b, a,
        // ending in the NOP node.
        list = prepend_node(gInst, Pair(e), list);
        if (La() != TOKEN_COMMA)
            return list;
        Take();
    }
}

// *Call* once its target is read: "(" *Arguments* ")".
stype_t FinishCall(sval_u target)
{
    const stype_t open = Expect(TOKEN_LEFT_PAREN);
    const sval_u args = ParseArguments();
    Expect(TOKEN_RIGHT_PAREN);
    // The result takes the position of "(", not of the function name; the name's position is
    // already kept inside the target node.
    return Item(node3(gInst, NODE_Call, target, args, Pos(open.pos)), open.pos);
}

// Like FinishCall, but with the object the function is called on. The object was read before the
// target, so its position is stored as well as that of "(".
stype_t FinishMethod(const stype_t& object, sval_u target)
{
    const stype_t open = Expect(TOKEN_LEFT_PAREN);
    const sval_u args = ParseArguments();
    Expect(TOKEN_RIGHT_PAREN);
    return Item(node5(gInst, NODE_Method, object.val, target, args, Pos(object.pos), Pos(open.pos)),
                open.pos);
}

stype_t CallExpression(const stype_t& call)
{
    // This wrapper is what lets ParseSimpleOrCall recognise a primitive that may stand alone as a
    // statement.
    return Item(node1(gInst, NODE_CallExpression, call.val), call.pos);
}

stype_t VariableExpression(const stype_t& var)
{
    // Marks a primitive as something that can be assigned to. AsVariable accepts only this kind
    // and takes the inner node out again.
    return Item(node2(gInst, NODE_VariableExpression, var.val, Pos(var.pos)), var.pos);
}

// The rest of a *FileName* "::" NAME once the file name is read: a far function name node.
stype_t FarFunctionName(const stype_t& file)
{
    const stype_t name = Expect(TOKEN_NAME);
    CountFarFunction();
    return Item(node3(gInst, NODE_FarFunction, LowerCase(file.val), LowerCase(name.val), Pos(file.pos)),
                file.pos);
}

stype_t FunctionNode(const stype_t& name)
{
    return Item(node2(gInst, NODE_Function, name.val, Pos(name.pos)), name.pos);
}

// "[" "[" *Expression* "]" "]" once both brackets are read.
stype_t FinishFunctionPointer(unsigned int firstBracket)
{
    // An index inside the pointer expression takes its own "]", so in "[[ a[0] ]]" the two
    // brackets expected below are the outer ones.
    const stype_t e = ParseExpression();
    Expect(TOKEN_RIGHT_BRACKET);
    Expect(TOKEN_RIGHT_BRACKET);
    return Item(node2(gInst, NODE_FunctionPointer, e.val, Pos(e.pos)), firstBracket);
}

stype_t ParseCalledFunction()
{
    // Three forms are told apart by the first token, and a plain name by the one after it: "[[ f
    // ]]", "path::f", "file::f" and "f". Parentheses are not read here; FinishCall or FinishMethod
    // does that.
    if (La() == TOKEN_LEFT_BRACKET)
    {
        const stype_t open = Take();
        Expect(TOKEN_LEFT_BRACKET);
        return FinishFunctionPointer(open.pos);
    }
    if (La() == TOKEN_PATH)
    {
        const stype_t file = Take();
        Expect(TOKEN_DOUBLE_COLON);
        return FunctionNode(FarFunctionName(file));
    }
    const stype_t name = Expect(TOKEN_NAME);
    if (La() == TOKEN_DOUBLE_COLON)
    {
        Take();
        return FunctionNode(FarFunctionName(name));
    }
    return FunctionNode(Item(node2(gInst, NODE_LocalFunction, LowerCase(name.val), Pos(name.pos)), name.pos));
}

stype_t ScriptFunctionCall(const stype_t& called)
{
    return Item(node2(gInst, NODE_ScriptFunctionCall, called.val, Pos(called.pos)), called.pos);
}

stype_t ParseCallTarget()
{
    if (La() == TOKEN_THREAD)
    {
        const stype_t thread = Take();
        const stype_t called = ParseCalledFunction();
        // Both positions are stored because "thread" and the function are separate places in the
        // source; the item itself goes by the function's.
        return Item(node3(gInst, NODE_ScriptThreadCall, called.val, Pos(thread.pos), Pos(called.pos)),
                    called.pos);
    }
    return ScriptFunctionCall(ParseCalledFunction());
}

// A NAME or PATH already read as the start of a primitive: a call, a function reference or a local.
stype_t ParseNamePrimitive(const stype_t& name, bool path)
{
    // A path must be followed by "::". A plain name may be a file name, a function or a variable,
    // which the next token decides: "x::f" is far, "x(" is a local call, and anything else is a
    // variable.
    if (path || La() == TOKEN_DOUBLE_COLON)
    {
        const stype_t colons = Expect(TOKEN_DOUBLE_COLON);
        const stype_t far = FarFunctionName(name);
        if (La() == TOKEN_LEFT_PAREN)
            return CallExpression(FinishCall(ScriptFunctionCall(FunctionNode(far)).val));
        // Without "(" the far name is a function reference, not a call, and takes the position of
        // "::".
        return Item(node2(gInst, NODE_Function, far.val, Pos(colons.pos)), colons.pos);
    }
    if (La() == TOKEN_LEFT_PAREN)
    {
        const stype_t local =
            Item(node2(gInst, NODE_LocalFunction, LowerCase(name.val), Pos(name.pos)), name.pos);
        return CallExpression(FinishCall(ScriptFunctionCall(FunctionNode(local)).val));
    }
    return VariableExpression(
        Item(node2(gInst, NODE_LocalVariable, LowerCase(name.val), Pos(name.pos)), name.pos));
}

stype_t ParseAtom()
{
    const int token = La();
    switch (token)
    {
    case TOKEN_LEFT_PAREN:
    {
        const stype_t open = Take();
        // Any number of expressions is taken and kept as a list, last first: "(a)" gives a list of
        // one, "(x, y, z)" a list of three, and "()" an empty one.
        const sval_u args = ParseArguments();
        Expect(TOKEN_RIGHT_PAREN);
        return Item(node2(gInst, NODE_ExpressionList, args, Pos(open.pos)), open.pos);
    }
    case TOKEN_INTEGER:
    case TOKEN_FLOAT:
    {
        const stype_t t = Take();
        return Item(node2(gInst, token == TOKEN_INTEGER ? NODE_Integer : NODE_Float, t.val, Pos(t.pos)),
                    t.pos);
    }
    case TOKEN_MINUS:
    {
        const stype_t minus = Take();
        const int number = La();
        // Minus as a prefix belongs to a number literal only; "-x" is a syntax error at x. The
        // node kind carries the sign, and the literal's value is stored as scanned. In "a -1" the
        // minus comes after an operand, so ParseBinaryRest reads it as subtraction.
        if (number != TOKEN_INTEGER && number != TOKEN_FLOAT)
            SyntaxError();
        const stype_t t = Take();
        return Item(node2(gInst, number == TOKEN_INTEGER ? NODE_MinusInteger : NODE_MinusFloat, t.val,
                          Pos(minus.pos)),
                    minus.pos);
    }
    case TOKEN_STRING:
    case TOKEN_ISTRING:
    {
        const stype_t t = Take();
        return Item(node2(gInst, token == TOKEN_STRING ? NODE_String : NODE_IString, t.val, Pos(t.pos)),
                    t.pos);
    }
    case TOKEN_UNDEFINED:
    case TOKEN_SELF:
    case TOKEN_LEVEL:
    case TOKEN_GAME:
    case TOKEN_ANIM:
    case TOKEN_FALSE:
    case TOKEN_TRUE:
    case TOKEN_ANIMTREE:
    {
        static const struct
        {
            int token;
            scr_enum_t kind;
        } kinds[] = {{TOKEN_UNDEFINED, NODE_Undefined}, {TOKEN_SELF, NODE_Self},
                     {TOKEN_LEVEL, NODE_Level},         {TOKEN_GAME, NODE_Game},
                     {TOKEN_ANIM, NODE_Anim},           {TOKEN_FALSE, NODE_False},
                     {TOKEN_TRUE, NODE_True},           {TOKEN_ANIMTREE, NODE_AnimTree}};
        const stype_t t = Take();
        // The table has a row for each case label above, so the search finds a kind. A label added
        // without its row would quietly build a NOP node.
        scr_enum_t kind = NODE_NOP;
        for (const auto& k : kinds)
            if (k.token == token)
                kind = k.kind;
        return Item(node1(gInst, kind, Pos(t.pos)), t.pos);
    }
    case TOKEN_LEFT_BRACKET:
    {
        const stype_t open = Take();
        // One token after "[" separates the empty array "[]" from a call through a function
        // pointer, "[[ f ]]( ... )", for which the parentheses are required.
        if (La() == TOKEN_RIGHT_BRACKET)
        {
            Take();
            return Item(node1(gInst, NODE_EmptyArray, Pos(open.pos)), open.pos);
        }
        Expect(TOKEN_LEFT_BRACKET);
        const stype_t called = FinishFunctionPointer(open.pos);
        return CallExpression(FinishCall(ScriptFunctionCall(called).val));
    }
    case TOKEN_MOD:
    {
        // "%" gets here only where an operand is expected. After an operand the same token is the
        // modulo operator and is taken by ParseBinaryRest.
        const stype_t mod = Take();
        const stype_t name = Expect(TOKEN_NAME);
        return Item(node2(gInst, NODE_Animation, LowerCase(name.val), Pos(name.pos)), mod.pos);
    }
    case TOKEN_THREAD:
        return CallExpression(FinishCall(ParseCallTarget().val));
    case TOKEN_DOUBLE_COLON:
    {
        const stype_t colons = Take();
        const stype_t name = Expect(TOKEN_NAME);
        const sval_u local = node2(gInst, NODE_LocalFunction, LowerCase(name.val), Pos(colons.pos));
        return Item(node2(gInst, NODE_Function, local, Pos(colons.pos)), colons.pos);
    }
    case TOKEN_OBJECT:
    {
        const stype_t dollar = Take();
        const stype_t name = Expect(TOKEN_NAME);
        return VariableExpression(
            Item(node2(gInst, NODE_Object, LowerCase(name.val), Pos(dollar.pos)), dollar.pos));
    }
    case TOKEN_NAME:
    case TOKEN_PATH:
    {
        const stype_t name = Take();
        return ParseNamePrimitive(name, token == TOKEN_PATH);
    }
    default:
        SyntaxError();
    }
}

stype_t ParsePostfix(stype_t prim)
{
    for (;;)
    {
        const int token = La();
        // This list must match the cases of the switch below. The level is added before the link's
        // own index or arguments are read, so they are not lowered by their own link, only by
        // later ones.
        if (token == TOKEN_SIZE || token == TOKEN_DOT || token == TOKEN_LEFT_BRACKET || token == TOKEN_NAME ||
            token == TOKEN_PATH || token == TOKEN_THREAD || token == TOKEN_BREAKON)
            LowerChain();
        switch (token)
        {
        case TOKEN_SIZE:
        {
            const stype_t size = Take();
            prim = Item(node2(gInst, NODE_Size, prim.val, Pos(prim.pos)), size.pos);
            break;
        }
        case TOKEN_DOT:
        {
            Take();
            // "self" is a keyword token and not a NAME, so a field of that name needs its own
            // branch and node kind.
            if (La() == TOKEN_SELF)
            {
                const stype_t self = Take();
                prim =
                    VariableExpression(Item(node2(gInst, NODE_SelfField, prim.val, Pos(prim.pos)), self.pos));
                break;
            }
            const stype_t name = Expect(TOKEN_NAME);
            prim = VariableExpression(Item(
                node3(gInst, NODE_FieldVariable, prim.val, LowerCase(name.val), Pos(prim.pos)), name.pos));
            break;
        }
        case TOKEN_LEFT_BRACKET:
        {
            const stype_t open = Take();
            stype_t index;
            // Two brackets in a row have two readings: "obj [[ f ]]( ... )" is a method call
            // through a pointer, while "a[[].size]" is an index that begins with an empty array.
            // The token after the second bracket decides.
            if (La() == TOKEN_LEFT_BRACKET)
            {
                const stype_t second = Take();
                if (La() != TOKEN_RIGHT_BRACKET)
                {
                    const stype_t called = FinishFunctionPointer(open.pos);
                    prim = CallExpression(FinishMethod(prim, ScriptFunctionCall(called).val));
                    break;
                }
                // "[" "]" right after the index bracket: an index that starts with an empty array, at the
                // levels an expression's primitive has.
                Take();
                const int outer = BeginMeasure();
                // Two levels stand in for the ParseUnary and ParsePrimitive calls skipped here, as
                // the first tokens of the index are already taken. They are dropped by hand below,
                // before any binary operators are read.
                EnterLevel();
                EnterLevel();
                stype_t empty =
                    ParsePostfix(Item(node1(gInst, NODE_EmptyArray, Pos(second.pos)), second.pos));
                --g_depth;
                --g_depth;
                // Wraps the primitive as ParseUnary would and carries on from level 1 as
                // ParseExpression would, so "a[[].size + 1]" gets the same tree shape as any other
                // index.
                index = ParseBinaryRest(
                    Item(node2(gInst, NODE_PrimitiveExpression, empty.val, Pos(empty.pos)), empty.pos), 1);
                EndMeasure(outer);
            }
            else
            {
                index = ParseExpression();
            }
            Expect(TOKEN_RIGHT_BRACKET);
            prim = VariableExpression(
                Item(node4(gInst, NODE_ArrayVariable, prim.val, index.val, Pos(prim.pos), Pos(index.pos)),
                     open.pos));
            break;
        }
        case TOKEN_NAME:
        case TOKEN_PATH:
        case TOKEN_THREAD:
            // An operand followed directly by a name, a path or "thread" is a method call, as in
            // "self foo(1)". Two names side by side without "(" are therefore an error, raised in
            // FinishMethod.
            prim = CallExpression(FinishMethod(prim, ParseCallTarget().val));
            break;
        case TOKEN_BREAKON:
        {
            const stype_t breakon = Take();
            Expect(TOKEN_LEFT_PAREN);
            const stype_t e = ParseExpression();
            Expect(TOKEN_RIGHT_PAREN);
            prim = Item(node3(gInst, NODE_BreakOn, prim.val, e.val, Pos(breakon.pos)), prim.pos);
            break;
        }
        default:
            return prim;
        }
    }
}

// A *Primitive*: an atom and its postfix chain, a level of nesting of its own.
stype_t ParsePrimitive()
{
    EnterLevel();
    const int outer = BeginMeasure();
    // The measure covers the atom and its links, so each link lowers just this primitive and not
    // operands read before it.
    const stype_t prim = LeaveLevel(ParsePostfix(ParseAtom()));
    EndMeasure(outer);
    return prim;
}

// A *Unary*: "!" or "~" before a unary, or a primitive; a level of nesting of its own.
stype_t ParseUnary()
{
    EnterLevel();
    const int token = La();
    if (token == TOKEN_NOT || token == TOKEN_COMPLEMENT)
    {
        const stype_t op = Take();
        // The operand is another unary, not an expression: "!a == b" groups as (!a) == b, and
        // "!!a" costs one level for each "!".
        const stype_t e = ParseUnary();
        return LeaveLevel(
            Item(node2(gInst, token == TOKEN_NOT ? NODE_BoolNot : NODE_BoolComplement, e.val, Pos(e.pos)),
                 op.pos));
    }
    const stype_t prim = ParsePrimitive();
    return LeaveLevel(Item(node2(gInst, NODE_PrimitiveExpression, prim.val, Pos(prim.pos)), prim.pos));
}

stype_t ParseBinaryRest(stype_t left, int minLevel)
{
    // Each operator of a chain nests the tree one level deeper, and the compiler walks it recursively:
    // the chain counts against the nesting limit like any other nesting. The left operand is a part of
    // the chain being measured; the right one, with the chains of tighter operators that start at it, is
    // measured on its own one level down, as the operator's child.
    for (;;)
    {
        int code;
        const int level = BinaryLevel(La(), &code);
        // The operator stays as the lookahead, so the caller that handles looser operators, or the
        // closing token, finds it there.
        if (!level || level < minLevel)
            return left;
        // In "a + b + c" read at level 0, a reaches level 2. The first "+" raises g_deepest to 3
        // and the second to 4, because a ends up under both operator nodes.
        LowerChain();
        // Kept in a local because reading the right operand replaces g_la, and the node kind is
        // chosen from the operator only after that.
        const int token = La();
        const stype_t op = Take();
        ++g_depth;
        const int outer = BeginMeasure();
        stype_t right = ParseUnary();
        for (;;)
        {
            int nextCode;
            const int next = BinaryLevel(La(), &nextCode);
            // Equal levels stop here, which makes operators group to the left: "a - b - c" builds
            // (a - b) first and takes the second "-" in the outer loop. In "a + b * c", 10 is
            // above 9, so b is extended to b * c before the "+" node is built.
            if (!next || next <= level)
                break;
            right = ParseBinaryRest(right, level + 1);
        }
        EndMeasure(outer);
        --g_depth;
        if (token == TOKEN_BOOL_OR || token == TOKEN_BOOL_AND)
            left = Item(node5(gInst, token == TOKEN_BOOL_OR ? NODE_BoolOrExpression : NODE_BoolAndExpression,
                              left.val, right.val, Pos(left.pos), Pos(right.pos), Pos(op.pos)),
                        op.pos);
        else
            left = Item(
                node4(gInst, NODE_BinaryOperatorExpression, left.val, right.val, node1_(code), Pos(op.pos)),
                op.pos);
    }
}

stype_t ParseExpression()
{
    const int outer = BeginMeasure();
    // Starting from level 1 accepts every binary operator. The measure around it keeps this
    // expression's operators from lowering anything outside it.
    const stype_t e = ParseBinaryRest(ParseUnary(), 1);
    EndMeasure(outer);
    return e;
}

stype_t ParseStatement();

sval_u ParseItemList();

// The *Variable* of an assignment-like statement: the primitive must be one.
stype_t AsVariable(const stype_t& prim)
{
    // "a", "a.b" and "a[0]" pass. "f()", "a.size" and "(a)" have other kinds and fail. Callers
    // check before they take the operator, so the error is reported at the operator.
    if (prim.val.node[0].type != NODE_VariableExpression)
        SyntaxError();
    return Item(prim.val.node[1], prim.pos);
}

// Leaves the closing ";" to the caller, because the step of a "for" comes through here as well and
// ends at ")".
stype_t ParseSimpleOrCall()
{
    const int token = La();
    switch (token)
    {
    case TOKEN_RETURN:
    {
        const stype_t ret = Take();
        // Whether a value follows is decided by the next token alone: "return;" gives an
        // EndStatement node, "return x;" a ReturnStatement.
        if (!StartsExpression(La()))
            return Item(node1(gInst, NODE_EndStatement, Pos(ret.pos)), ret.pos);
        const stype_t e = ParseExpression();
        return Item(node2(gInst, NODE_ReturnStatement, e.val, Pos(ret.pos)), ret.pos);
    }
    case TOKEN_WAIT:
    {
        const stype_t wait = Take();
        const stype_t e = ParseExpression();
        return Item(node3(gInst, NODE_WaitStatement, e.val, Pos(e.pos), Pos(wait.pos)), wait.pos);
    }
    case TOKEN_WAITTILLFRAMEEND:
    case TOKEN_BREAK:
    case TOKEN_CONTINUE:
    case TOKEN_BREAKPOINT:
    {
        const stype_t t = Take();
        const scr_enum_t kind = token == TOKEN_WAITTILLFRAMEEND ? NODE_WaittillFrameEnd
                                : token == TOKEN_BREAK          ? NODE_BreakStatement
                                : token == TOKEN_CONTINUE       ? NODE_ContinueStatement
                                                                : NODE_BreakpointStatement;
        return Item(node1(gInst, kind, Pos(t.pos)), t.pos);
    }
    case TOKEN_PROF_BEGIN:
    case TOKEN_PROF_END:
    {
        const stype_t t = Take();
        Expect(TOKEN_LEFT_PAREN);
        const stype_t s = Expect(TOKEN_STRING);
        Expect(TOKEN_RIGHT_PAREN);
        return Item(node2(gInst, token == TOKEN_PROF_BEGIN ? NODE_ProfBeginStatement : NODE_ProfEndStatement,
                          s.val, Pos(t.pos)),
                    t.pos);
    }
    default:
        break;
    }
    if (!StartsPrimitive(token))
        SyntaxError();
    // Only a primitive is read, not an expression, so in "a + b;" the "+" ends up in the default
    // case below and is rejected.
    const stype_t prim = ParsePrimitive();
    const int next = La();
    switch (next)
    {
    case TOKEN_ASSIGN:
    {
        const stype_t var = AsVariable(prim);
        const stype_t op = Take();
        const stype_t e = ParseExpression();
        return Item(node4(gInst, NODE_AssignmentStatement, var.val, e.val, Pos(op.pos), Pos(e.pos)), var.pos);
    }
    case TOKEN_INC:
    case TOKEN_DEC:
    {
        const stype_t var = AsVariable(prim);
        Take();
        return Item(
            node2(gInst, next == TOKEN_INC ? NODE_IncStatement : NODE_DecStatement, var.val, Pos(var.pos)),
            var.pos);
    }
    case TOKEN_WAITTILL:
    case TOKEN_WAITTILLMATCH:
    {
        const stype_t word = Take();
        Expect(TOKEN_LEFT_PAREN);
        const stype_t first = ParseExpression();
        sval_u list = append_node(gInst, NewList(), Pair(first));
        while (La() == TOKEN_COMMA)
        {
            Take();
            // The first argument may be any expression for both words. After it, waittill takes
            // only plain names, stored in lower case, while waittillmatch takes further
            // expressions. The list keeps source order.
            if (next == TOKEN_WAITTILL)
            {
                const stype_t name = Expect(TOKEN_NAME);
                list = append_node(gInst, list, Pair(Item(LowerCase(name.val), name.pos)));
            }
            else
            {
                list = append_node(gInst, list, Pair(ParseExpression()));
            }
        }
        Expect(TOKEN_RIGHT_PAREN);
        return Item(node4(gInst,
                          next == TOKEN_WAITTILL ? NODE_WaittillStatement : NODE_WaittillmatchStatement,
                          prim.val, list, Pos(prim.pos), Pos(word.pos)),
                    prim.pos);
    }
    case TOKEN_NOTIFY:
    {
        const stype_t word = Take();
        Expect(TOKEN_LEFT_PAREN);
        sval_u list = node0(gInst, NODE_NOP);
        for (;;)
        {
            // At least one expression is required, and the list is reversed as for call arguments:
            // notify("x", a) stores a and then "x".
            list = prepend_node(gInst, Pair(ParseExpression()), list);
            if (La() != TOKEN_COMMA)
                break;
            Take();
        }
        Expect(TOKEN_RIGHT_PAREN);
        return Item(node4(gInst, NODE_NotifyStatement, prim.val, list, Pos(prim.pos), Pos(word.pos)),
                    prim.pos);
    }
    case TOKEN_ENDON:
    {
        Take();
        Expect(TOKEN_LEFT_PAREN);
        const stype_t e = ParseExpression();
        Expect(TOKEN_RIGHT_PAREN);
        return Item(node4(gInst, NODE_EndOnStatement, prim.val, e.val, Pos(prim.pos), Pos(e.pos)), prim.pos);
    }
    default:
    {
        const int code = AssignOpCode(next);
        if (code)
        {
            const stype_t var = AsVariable(prim);
            const stype_t op = Take();
            const stype_t e = ParseExpression();
            return Item(
                node4(gInst, NODE_BinaryEqualsOperatorExpression, var.val, e.val, node1_(code), Pos(op.pos)),
                var.pos);
        }
        // What is left must be a call. Its wrapper is removed and the inner node becomes the
        // statement, so "a;" is an error while "f();" and "obj f();" pass.
        if (prim.val.node[0].type != NODE_CallExpression)
            SyntaxError();
        return Item(node1(gInst, NODE_CallExpressionStatement, prim.val.node[1]), prim.pos);
    }
    }
}

stype_t ParseBlockItem()
{
    switch (La())
    {
    case TOKEN_SEMICOLON:
    {
        const stype_t t = Take();
        return Item(node0(gInst, NODE_NOP), t.pos);
    }
    case TOKEN_CASE:
    {
        const stype_t c = Take();
        // The label is a primitive, so "case -1:" works but "case 1 + 2:" fails at "+". Statements
        // after the label are not its children; they follow it as items of the same list.
        const stype_t label = ParsePrimitive();
        Expect(TOKEN_COLON);
        return Item(node3(gInst, NODE_CaseStatement, label.val, Pos(c.pos), g_dummyVal), c.pos);
    }
    case TOKEN_DEFAULT:
    {
        const stype_t d = Take();
        Expect(TOKEN_COLON);
        return Item(node2(gInst, NODE_DefaultStatement, Pos(d.pos), g_dummyVal), d.pos);
    }
    default:
        return ParseStatement();
    }
}

sval_u ParseItemList()
{
    sval_u list = NewList();
    // A token that can't start an item just ends the list. The caller then expects its own closing
    // token, and a stray token such as "else" is reported there.
    while (StartsBlockItem(La()))
        list = append_node(gInst, list, ParseBlockItem().val);
    return list;
}

stype_t ParseParenthesisedCondition()
{
    Expect(TOKEN_LEFT_PAREN);
    const stype_t e = ParseExpression();
    Expect(TOKEN_RIGHT_PAREN);
    return e;
}

stype_t ParseStatementLevel()
{
    switch (La())
    {
    case TOKEN_LEFT_CURLY:
    {
        const stype_t open = Take();
        const sval_u items = ParseItemList();
        const stype_t close = Expect(TOKEN_RIGHT_CURLY);
        return Item(node3(gInst, NODE_StatementList, items, Pos(open.pos), Pos(close.pos)), open.pos);
    }
    case TOKEN_IF:
    {
        const stype_t t = Take();
        const stype_t e = ParseParenthesisedCondition();
        const stype_t then = ParseStatement();
        // Looks one token past the first branch. The innermost "if" still open makes this check
        // first, so in "if (a) if (b) f(); else g();" the "else" belongs to the second "if".
        if (La() != TOKEN_ELSE)
            return Item(node4(gInst, NODE_IfStatement, e.val, then.val, Pos(e.pos), g_dummyVal), t.pos);
        const stype_t elseWord = Take();
        const stype_t otherwise = ParseStatement();
        return Item(node7(gInst, NODE_IfElseStatement, e.val, then.val, otherwise.val, Pos(e.pos),
                          Pos(elseWord.pos), g_dummyVal, g_dummyVal),
                    t.pos);
    }
    case TOKEN_WHILE:
    {
        const stype_t t = Take();
        const stype_t e = ParseParenthesisedCondition();
        const stype_t body = ParseStatement();
        return Item(node5(gInst, NODE_WhileStatement, e.val, body.val, Pos(e.pos), Pos(t.pos), g_dummyVal),
                    t.pos);
    }
    case TOKEN_FOR:
    {
        const stype_t t = Take();
        Expect(TOKEN_LEFT_PAREN);
        // The initialiser reads its own ";": an empty one is a lone semicolon and becomes a NOP
        // node. That is why no semicolon is expected between it and the condition.
        const stype_t init = ParseBlockItem();
        // An absent condition leaves its position unset; 0 stands for it.
        stype_t cond = Item(node0(gInst, NODE_NOP), 0);
        if (La() != TOKEN_SEMICOLON)
        {
            const stype_t e = ParseExpression();
            cond = Item(node1(gInst, NODE_Expression, e.val), e.pos);
        }
        Expect(TOKEN_SEMICOLON);
        // The step has no ";" of its own, so it goes through ParseSimpleOrCall and not
        // ParseStatement. An absent step is a NOP node.
        const stype_t step =
            La() == TOKEN_RIGHT_PAREN ? Item(node0(gInst, NODE_NOP), 0) : ParseSimpleOrCall();
        Expect(TOKEN_RIGHT_PAREN);
        const stype_t body = ParseStatement();
        return Item(node8(gInst, NODE_ForStatement, init.val, cond.val, step.val, body.val, Pos(cond.pos),
                          Pos(t.pos), g_dummyVal, g_dummyVal),
                    t.pos);
    }
    case TOKEN_SWITCH:
    {
        const stype_t t = Take();
        const stype_t e = ParseParenthesisedCondition();
        Expect(TOKEN_LEFT_CURLY);
        // The same list reader serves function bodies, blocks and switches, so the grammar accepts
        // case and default labels in all of them.
        const sval_u items = ParseItemList();
        Expect(TOKEN_RIGHT_CURLY);
        return Item(node3(gInst, NODE_SwitchStatement, e.val, items, Pos(e.pos)), t.pos);
    }
    case TOKEN_DEVELOPER_BEGIN:
    {
        const stype_t open = Take();
        const sval_u items = ParseItemList();
        Expect(TOKEN_DEVELOPER_END);
        return Item(node3(gInst, NODE_DeveloperStatementList, items, Pos(open.pos), g_dummyVal), open.pos);
    }
    default:
    {
        const stype_t s = ParseSimpleOrCall();
        Expect(TOKEN_SEMICOLON);
        return s;
    }
    }
}

stype_t ParseStatement()
{
    // A braced block is a statement too and costs a level. In "if (a) { f(); }" at the top of a
    // function, the "if" is level 1, the block 2, the call statement 3 and its primitive 4.
    EnterLevel();
    return LeaveLevel(ParseStatementLevel());
}

sval_u ParseParameters()
{
    sval_u list = NewList();
    if (La() != TOKEN_NAME)
        return list;
    for (;;)
    {
        const stype_t name = Take();
        list = append_node(gInst, list, Pair(Item(LowerCase(name.val), name.pos)));
        if (La() != TOKEN_COMMA)
            return list;
        Take();
        // Unlike an empty list, a comma must be followed by a name, so "f(a,)" is rejected at the
        // parenthesis.
        if (La() != TOKEN_NAME)
            SyntaxError();
    }
}

sval_u ParseDeclaration()
{
    switch (La())
    {
    case TOKEN_NAME:
    {
        const stype_t name = Take();
        Expect(TOKEN_LEFT_PAREN);
        const sval_u params = ParseParameters();
        Expect(TOKEN_RIGHT_PAREN);
        Expect(TOKEN_LEFT_CURLY);
        // The function's own braces are read here without ParseStatement, so they cost no level
        // and the items hang directly under the Thread node.
        const sval_u body = ParseItemList();
        const stype_t close = Expect(TOKEN_RIGHT_CURLY);
        return node6(gInst, NODE_Thread, LowerCase(name.val), params, body, Pos(name.pos), Pos(close.pos),
                     g_dummyVal);
    }
    case TOKEN_USING_ANIMTREE:
    {
        const stype_t t = Take();
        Expect(TOKEN_LEFT_PAREN);
        const stype_t s = Expect(TOKEN_STRING);
        Expect(TOKEN_RIGHT_PAREN);
        Expect(TOKEN_SEMICOLON);
        return node3(gInst, NODE_Usingtree, s.val, Pos(t.pos), Pos(s.pos));
    }
    // At file level the developer markers are separate entries in the declaration list, next to
    // the functions between them. Inside a function the same tokens enclose a nested block
    // instead.
    case TOKEN_DEVELOPER_BEGIN:
        return node1(gInst, NODE_BeginDeveloperThread, Pos(Take().pos));
    case TOKEN_DEVELOPER_END:
        return node1(gInst, NODE_EndDeveloperThread, Pos(Take().pos));
    default:
        SyntaxError();
    }
}

// *Includes* then *Declarations*, after the "+" the loader puts before every file.
void ParseRoot()
{
    Expect(TOKEN_PLUS);
    sval_u includes = NewList();
    // Includes are read only here, before the first declaration. A later one reaches
    // ParseDeclaration, which has no case for it, and is a syntax error.
    while (La() == TOKEN_INCLUDE)
    {
        const stype_t include = Take();
        const int token = La();
        if (token != TOKEN_NAME && token != TOKEN_PATH)
            SyntaxError();
        const sval_u file = LowerCase(Take().val);
        Expect(TOKEN_SEMICOLON);
        CountFarFunction();
        includes = append_node(gInst, includes, node2(gInst, NODE_Include, file, Pos(include.pos)));
    }
    sval_u declarations = NewList();
    while (La() != TOKEN_EOF)
        declarations = append_node(gInst, declarations, ParseDeclaration());
    // Set only once the whole file is read, so an aborted parse leaves the null that ScriptParse
    // stored.
    yaccResult = node2_(gInst, includes, declarations);
}
} // namespace

// Ends the parse like any other syntax error; the reported text comes from SyntaxError and not
// from the message.
void yyerror(const char* message)
{
    SyntaxError();
}

int yyparse()
{
    // Drops a lookahead token left by an earlier parse, which may have stopped at an error, and
    // starts the levels from 0 again.
    g_haveLa = false;
    g_depth = 0;
    g_deepest = 0;
    try
    {
        ParseRoot();
    }
    catch (const ScrParseAbort&)
    {
        return 1;
    }
    return 0;
}

// Parser and scanner keep their state in globals, so one parse has to finish before the next
// begins. The node builders and LowerCase read gInst and g_parse_user, which must be set before
// yyparse runs.
void ScriptParse(scriptInstance_t inst, sval_u* parseData, unsigned int user)
{
    g_out_pos = static_cast<unsigned int>(-1);
    g_sourcePos = 0;
    g_parse_user = user;
    g_dummyVal.node = nullptr;
    gInst = inst;
    // Cleared before parsing so that a parse stopped by an error hands the caller a null node. The
    // return value of yyparse is not passed on, so this null is the sign of failure.
    yaccResult.node = nullptr;
    yy_restart();
    yyparse();
    *parseData = yaccResult;
}
