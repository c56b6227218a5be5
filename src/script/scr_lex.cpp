// The script scanner: longest-match tokens over a fixed buffer that is refilled a line at a time, with a
// normal and a block-comment mode.
#include "script/scr_parser.h"
#include "script/scr_yacc.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

scriptInstance_t gInst;
unsigned int g_parse_user;
unsigned int g_out_pos;
unsigned int g_sourcePos;
sval_u g_dummyVal;
sval_u yaccResult;
stype_t yylval;

static char ch_buf[SCR_CH_BUF_SIZE];
static int g_bufLen;      // bytes of text in ch_buf
static int g_tokenStart;  // where the token being matched begins
static bool g_inputEnded; // Scr_ScanFile has returned 0
static bool g_blockComment;

// Canonical strings of names and paths keep the type of every other parser string.
constexpr int SCR_PARSE_STRING_TYPE = 14;

void yy_restart()
{
    g_bufLen = 0;
    g_tokenStart = 0;
    g_inputEnded = false;
    g_blockComment = false;
    ch_buf[0] = 0;
}

int yywrap()
{
    return 1;
}

static bool Lex_IsStringToken()
{
    return ch_buf[g_tokenStart] == '"' || (ch_buf[g_tokenStart] == '&' && ch_buf[g_tokenStart + 1] == '"');
}

// A token that does not fit the buffer cannot be matched; it is refused where it starts.
static void Lex_TokenTooLong()
{
    ch_buf[g_bufLen] = 0;
    g_sourcePos = g_out_pos;
    if (Lex_IsStringToken())
    {
        const int skip = ch_buf[g_tokenStart] == '"' ? 1 : 2;
        CompileError(gInst, g_out_pos, "max string length exceeded: \"%s\"", ch_buf + g_tokenStart + skip);
    }
    CompileError(gInst, g_out_pos, "max token length exceeded");
}

static bool Lex_Refill()
{
    if (g_inputEnded)
        return false;
    if (g_tokenStart)
    {
        std::memmove(ch_buf, ch_buf + g_tokenStart, static_cast<size_t>(g_bufLen - g_tokenStart));
        g_bufLen -= g_tokenStart;
        g_tokenStart = 0;
        ch_buf[g_bufLen] = 0;
    }
    const int space = SCR_CH_BUF_TEXT - g_bufLen;
    if (space <= 0)
    {
        Lex_TokenTooLong();
        // Only an evaluation returns from the report: the token ends where the buffer does.
        g_inputEnded = true;
        return false;
    }
    const int n =
        Scr_ScanFile(gInst, ch_buf + g_bufLen, space < SCR_SCAN_READ_MAX ? space : SCR_SCAN_READ_MAX);
    if (n <= 0)
    {
        g_inputEnded = true;
        return false;
    }
    g_bufLen += n;
    // Text never holds a byte 0 (the reader stops at one): a 0 after the text ends every run of a byte
    // class, so a run is scanned without a bound check per byte.
    ch_buf[g_bufLen] = 0;
    return true;
}

static int PeekRefill(int i)
{
    while (g_tokenStart + i >= g_bufLen)
    {
        if (!Lex_Refill())
            return -1;
    }
    return static_cast<unsigned char>(ch_buf[g_tokenStart + i]);
}

// Byte i of the token being matched, or -1 past the end of the text.
static inline int Peek(int i)
{
    if (g_tokenStart + i < g_bufLen)
        return static_cast<unsigned char>(ch_buf[g_tokenStart + i]);
    return PeekRefill(i);
}

// Byte classes, read from a table indexed by a peeked byte plus one (-1 is the end of the text).
enum : uint8_t
{
    LEX_DIGIT = 1,
    LEX_NAME_START = 2,
    LEX_NAME = LEX_DIGIT | LEX_NAME_START,
    LEX_SPACE = 4,   // spaces, tabs and carriage returns
    LEX_COMMENT = 8, // every byte a line comment runs over
};

constexpr std::array<uint8_t, 257> MakeLexClasses()
{
    std::array<uint8_t, 257> classes{};
    for (int c = 0; c < 256; ++c)
    {
        uint8_t cls = 0;
        if (c >= '0' && c <= '9')
            cls |= LEX_DIGIT;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_')
            cls |= LEX_NAME_START;
        if (c == ' ' || c == '\t' || c == '\r')
            cls |= LEX_SPACE;
        if (c && c != '\n')
            cls |= LEX_COMMENT;
        classes[static_cast<size_t>(c) + 1] = cls;
    }
    return classes;
}

constexpr std::array<uint8_t, 257> g_lexClass = MakeLexClasses();

static bool IsClass(int c, uint8_t cls)
{
    return (g_lexClass[static_cast<size_t>(c + 1)] & cls) != 0;
}

static bool IsDigit(int c)
{
    return IsClass(c, LEX_DIGIT);
}

static bool IsNameStart(int c)
{
    return IsClass(c, LEX_NAME_START);
}

// The end of the run of bytes of a class that starts at byte i of the token, refilling the buffer as
// Peek would.
static int RunEnd(int i, uint8_t cls)
{
    for (;;)
    {
        const auto* start = reinterpret_cast<const unsigned char*>(ch_buf + g_tokenStart);
        const unsigned char* p = start + i;
        while (g_lexClass[static_cast<size_t>(*p) + 1] & cls)
            ++p;
        i = static_cast<int>(p - start);
        if (g_tokenStart + i < g_bufLen || !Lex_Refill())
            return i;
    }
}

// Length of a string from a double quote at i (rule of a quoted text), or 0 when it does not close on
// its line.
static int MatchString(int i)
{
    int n = i + 1;
    for (;;)
    {
        const int c = Peek(n);
        if (c < 0 || c == '\n')
            return 0;
        if (c == '"')
            return n + 1 - i;
        if (c == '\\')
        {
            const int e = Peek(n + 1);
            if (e < 0 || e == '\n')
                return 0;
            n += 2;
            continue;
        }
        ++n;
    }
}

// Length of an exponent ("E", an optional sign, digits) at i, or 0.
static int MatchExponent(int i)
{
    if (Peek(i) != 'E')
        return 0;
    int n = i + 1;
    if (Peek(n) == '+' || Peek(n) == '-')
        ++n;
    if (!IsDigit(Peek(n)))
        return 0;
    return RunEnd(n, LEX_DIGIT) - i;
}

static bool MatchText(int i, const char* text)
{
    for (int k = 0; text[k]; ++k)
        if (Peek(i + k) != static_cast<unsigned char>(text[k]))
            return false;
    return true;
}

struct Keyword
{
    std::string_view text;
    int token;
};

// In the order of their first letters, so that a name is compared only with the keywords it could be.
static constexpr Keyword g_keywords[] = {
    {"anim", TOKEN_ANIM},
    {"break", TOKEN_BREAK},
    {"breakpoint", TOKEN_BREAKPOINT},
    {"breakon", TOKEN_BREAKON},
    {"case", TOKEN_CASE},
    {"continue", TOKEN_CONTINUE},
    {"default", TOKEN_DEFAULT},
    {"else", TOKEN_ELSE},
    {"endon", TOKEN_ENDON},
    {"for", TOKEN_FOR},
    {"false", TOKEN_FALSE},
    {"game", TOKEN_GAME},
    {"if", TOKEN_IF},
    {"level", TOKEN_LEVEL},
    {"notify", TOKEN_NOTIFY},
    {"prof_begin", TOKEN_PROF_BEGIN},
    {"prof_end", TOKEN_PROF_END},
    {"return", TOKEN_RETURN},
    {"self", TOKEN_SELF},
    {"switch", TOKEN_SWITCH},
    {"thread", TOKEN_THREAD},
    {"true", TOKEN_TRUE},
    {"undefined", TOKEN_UNDEFINED},
    {"wait", TOKEN_WAIT},
    {"while", TOKEN_WHILE},
    {"waittill", TOKEN_WAITTILL},
    {"waittillmatch", TOKEN_WAITTILLMATCH},
    {"waittillframeend", TOKEN_WAITTILLFRAMEEND},
};

constexpr int KEYWORD_LETTERS = 26;

// Where the keywords of each first letter begin in g_keywords; entry 26 is the end of the table.
constexpr std::array<uint8_t, KEYWORD_LETTERS + 1> MakeKeywordStarts()
{
    std::array<uint8_t, KEYWORD_LETTERS + 1> starts{};
    size_t k = 0;
    for (int letter = 0; letter <= KEYWORD_LETTERS; ++letter)
    {
        while (k < std::size(g_keywords) && g_keywords[k].text[0] - 'a' < letter)
            ++k;
        starts[static_cast<size_t>(letter)] = static_cast<uint8_t>(k);
    }
    return starts;
}

constexpr std::array<uint8_t, KEYWORD_LETTERS + 1> g_keywordStarts = MakeKeywordStarts();

constexpr bool KeywordsInLetterOrder()
{
    for (size_t k = 1; k < std::size(g_keywords); ++k)
        if (g_keywords[k].text[0] < g_keywords[k - 1].text[0])
            return false;
    return true;
}
static_assert(KeywordsInLetterOrder());

static int KeywordToken(const char* text, int len)
{
    const unsigned int letter = static_cast<unsigned int>(static_cast<unsigned char>(text[0]) - 'a');
    if (letter >= KEYWORD_LETTERS)
        return 0;
    for (unsigned int k = g_keywordStarts[letter]; k < g_keywordStarts[letter + 1]; ++k)
        if (static_cast<int>(g_keywords[k].text.size()) == len &&
            !std::memcmp(g_keywords[k].text.data(), text, static_cast<size_t>(len)))
            return g_keywords[k].token;
    return 0;
}

// ---- token values ----------------------------------------------------------------------------------

static void TextValue(const char* text, int len)
{
    yylval.val.node = nullptr;
    yylval.val.stringValue =
        SL_GetStringOfSize(gInst, text, 0, static_cast<unsigned int>(len) + 1, SCR_PARSE_STRING_TYPE);
}

static void StringValue(const char* text, int len)
{
    if (len >= SCR_MAX_STRING_LEN)
    {
        CompileError(gInst, g_sourcePos, "max string length exceeded: \"%s\"", text);
        // Only an evaluation's report returns: the string is cut to the longest one kept.
        len = SCR_MAX_STRING_LEN - 1;
    }
    char buffer[SCR_MAX_STRING_LEN];
    int n = 0;
    for (int i = 0; i < len; ++i)
    {
        char c = text[i];
        if (c == '\\' && i + 1 < len)
        {
            c = text[++i];
            if (c == 'n')
                c = '\n';
            else if (c == 'r')
                c = '\r';
            else if (c == 't')
                c = '\t';
        }
        buffer[n++] = c;
    }
    buffer[n] = 0;
    yylval.val.node = nullptr;
    yylval.val.stringValue = SL_GetString_(gInst, buffer, g_parse_user, SCR_PARSE_STRING_TYPE);
}

static void IntegerValue(const char* text)
{
    // Digits only; out of range wraps as the 32-bit conversion does.
    uint32_t value = 0;
    for (; IsDigit(static_cast<unsigned char>(*text)); ++text)
        value = value * 10u + static_cast<uint32_t>(*text - '0');
    yylval.val.node = nullptr;
    yylval.val.intValue = static_cast<int>(value);
}

static void FloatValue(const char* text)
{
    yylval.val.node = nullptr;
    yylval.val.floatValue = std::strtof(text, nullptr);
}

// ---- matching --------------------------------------------------------------------------------------

// Operators and punctuation, found by table: a row per byte that starts one, giving for each next byte
// (plus one: -1 is the end of the text) the operator's token and length, two bytes or the first alone.
struct OperatorTables
{
    uint8_t row[256];       // 0: no operator starts with the byte
    int16_t token[32][257]; // per row and next byte; -1 for a byte that is no operator alone
    uint8_t length[32][257];
};

constexpr OperatorTables MakeOperatorTables()
{
    OperatorTables t{};
    const struct
    {
        char c;
        int token;
    } singles[] = {{'{', TOKEN_LEFT_CURLY},
                   {'}', TOKEN_RIGHT_CURLY},
                   {'(', TOKEN_LEFT_PAREN},
                   {')', TOKEN_RIGHT_PAREN},
                   {'[', TOKEN_LEFT_BRACKET},
                   {']', TOKEN_RIGHT_BRACKET},
                   {',', TOKEN_COMMA},
                   {';', TOKEN_SEMICOLON},
                   {'?', TOKEN_QMARK},
                   {'~', TOKEN_COMPLEMENT},
                   {'$', TOKEN_OBJECT},
                   {'/', TOKEN_DIVIDE},
                   {'&', TOKEN_BIT_AND},
                   {'|', TOKEN_BIT_OR},
                   {'^', TOKEN_BIT_EX_OR},
                   {'=', TOKEN_ASSIGN},
                   {'!', TOKEN_NOT},
                   {'<', TOKEN_LESS},
                   {'>', TOKEN_GREATER},
                   {'+', TOKEN_PLUS},
                   {'-', TOKEN_MINUS},
                   {'*', TOKEN_MULTIPLY},
                   {'%', TOKEN_MOD},
                   {':', TOKEN_COLON},
                   {'#', 0}};
    const struct
    {
        char c, c1;
        int token;
    } pairs[] = {{'/', '#', TOKEN_DEVELOPER_BEGIN},  {'/', '=', TOKEN_ASSIGN_DIV},
                 {'&', '&', TOKEN_BOOL_AND},         {'&', '=', TOKEN_ASSIGN_BIT_AND},
                 {'|', '|', TOKEN_BOOL_OR},          {'|', '=', TOKEN_ASSIGN_BIT_OR},
                 {'^', '=', TOKEN_ASSIGN_BIT_EX_OR}, {'=', '=', TOKEN_EQUALITY},
                 {'!', '=', TOKEN_INEQUALITY},       {'<', '<', TOKEN_SHIFT_LEFT},
                 {'<', '=', TOKEN_LESS_EQUAL},       {'>', '>', TOKEN_SHIFT_RIGHT},
                 {'>', '=', TOKEN_GREATER_EQUAL},    {'+', '+', TOKEN_INC},
                 {'+', '=', TOKEN_ASSIGN_ADD},       {'-', '-', TOKEN_DEC},
                 {'-', '=', TOKEN_ASSIGN_SUB},       {'*', '=', TOKEN_ASSIGN_MULT},
                 {'%', '=', TOKEN_ASSIGN_MOD},       {':', ':', TOKEN_DOUBLE_COLON},
                 {'#', '/', TOKEN_DEVELOPER_END}};
    static_assert(std::size(singles) < std::size(OperatorTables{}.token));
    int rows = 0;
    for (const auto& one : singles)
    {
        const int r = ++rows;
        t.row[static_cast<unsigned char>(one.c)] = static_cast<uint8_t>(r);
        for (int next = 0; next < 257; ++next)
        {
            t.token[r][next] = static_cast<int16_t>(one.token ? one.token : -1);
            t.length[r][next] = 1;
        }
    }
    for (const auto& two : pairs)
    {
        const int r = t.row[static_cast<unsigned char>(two.c)];
        t.token[r][static_cast<unsigned char>(two.c1) + 1] = static_cast<int16_t>(two.token);
        t.length[r][static_cast<unsigned char>(two.c1) + 1] = 2;
    }
    return t;
}

constexpr OperatorTables g_operators = MakeOperatorTables();

// The operator that starts with c, followed by c1 (-1 past the end of the text).
static int MatchOperator(int c, int c1, int* token)
{
    const unsigned int row = g_operators.row[c];
    *token = g_operators.token[row][c1 + 1];
    return g_operators.length[row][c1 + 1];
}

// Matches one rule at the token start, whose first byte is c: its length and its token (0 for a skipped
// match, -1 for a bad byte).
static int MatchNormal(int c, int* token)
{
    const int c1 = Peek(1);
    *token = 0;
    switch (c)
    {
    case '\n':
        return 1;
    case ' ':
    case '\t':
    case '\r':
        return RunEnd(1, LEX_SPACE);
    case '/':
        if (c1 == '/')
            return RunEnd(2, LEX_COMMENT);
        if (c1 == '*')
        {
            g_blockComment = true;
            return 2;
        }
        return MatchOperator(c, c1, token);
    case '"':
    {
        const int n = MatchString(0);
        if (!n)
            return *token = -1, 1;
        return *token = TOKEN_STRING, n;
    }
    case '&':
        if (c1 == '"')
        {
            const int n = MatchString(1);
            if (n)
                return *token = TOKEN_ISTRING, n + 1;
        }
        return MatchOperator(c, c1, token);
    case '<':
    case '>':
        // "<<=" and ">>=": the only three-byte operators.
        if (c1 == c && Peek(2) == '=')
            return *token = c == '<' ? TOKEN_ASSIGN_SHIFT_LEFT : TOKEN_ASSIGN_SHIFT_RIGHT, 3;
        return MatchOperator(c, c1, token);
    case '.':
        if (IsDigit(c1))
        {
            int n = RunEnd(2, LEX_DIGIT);
            n += MatchExponent(n);
            return *token = TOKEN_FLOAT, n;
        }
        if (MatchText(1, "size"))
            return *token = TOKEN_SIZE, 5;
        return *token = TOKEN_DOT, 1;
    case '#':
        // "#/" is the table's; none of these starts with '/', so each is refused at its first byte.
        if (MatchText(1, "using_animtree"))
            return *token = TOKEN_USING_ANIMTREE, 15;
        if (MatchText(1, "animtree"))
            return *token = TOKEN_ANIMTREE, 9;
        if (MatchText(1, "include"))
            return *token = TOKEN_INCLUDE, 8;
        return MatchOperator(c, c1, token);
    case '{':
    case '}':
    case '(':
    case ')':
    case '[':
    case ']':
    case ',':
    case ';':
    case '?':
    case '~':
    case '$':
    case '|':
    case '^':
    case '=':
    case '!':
    case '+':
    case '-':
    case '*':
    case '%':
    case ':':
        return MatchOperator(c, c1, token);
    default:
        break;
    }
    if (IsDigit(c))
    {
        int n = RunEnd(1, LEX_DIGIT);
        if (Peek(n) == '.' && IsDigit(Peek(n + 1)))
        {
            n = RunEnd(n + 2, LEX_DIGIT);
            n += MatchExponent(n);
            return *token = TOKEN_FLOAT, n;
        }
        const int e = MatchExponent(n);
        if (e)
            return *token = TOKEN_FLOAT, n + e;
        return *token = TOKEN_INTEGER, n;
    }
    if (IsNameStart(c))
    {
        int n = RunEnd(1, LEX_NAME);
        bool path = false;
        while (Peek(n) == '\\' && IsNameStart(Peek(n + 1)))
        {
            n = RunEnd(n + 2, LEX_NAME);
            path = true;
        }
        if (path)
            return *token = TOKEN_PATH, n;
        const int keyword = KeywordToken(ch_buf + g_tokenStart, n);
        return *token = keyword ? keyword : TOKEN_NAME, n;
    }
    return *token = -1, 1;
}

int yylex()
{
    for (;;)
    {
        const int c = Peek(0);
        const unsigned int pos = g_out_pos;
        if (c < 0)
            return TOKEN_EOF;
        int token = 0;
        int len;
        if (g_blockComment)
        {
            len = 1;
            if (c == '*' && Peek(1) == '/')
            {
                len = 2;
                g_blockComment = false;
            }
        }
        else
        {
            len = MatchNormal(c, &token);
        }
        // Peek may have moved the token to the front of the buffer.
        char* text = ch_buf + g_tokenStart;
        yylval.pos = pos;
        g_sourcePos = pos;
        g_out_pos += static_cast<unsigned int>(len);
        g_tokenStart += len;
        if (token < 0)
        {
            const char bad[2] = {text[0], 0};
            CompileError(gInst, pos, "bad token '%s'", bad);
        }
        if (!token)
            continue;
        // The byte after the token is kept in the buffer; terminate the text while its value is made.
        const char saved = text[len];
        text[len] = 0;
        switch (token)
        {
        case TOKEN_NAME:
        case TOKEN_PATH:
            TextValue(text, len);
            break;
        case TOKEN_STRING:
            StringValue(text + 1, len - 2);
            break;
        case TOKEN_ISTRING:
            StringValue(text + 2, len - 3);
            break;
        case TOKEN_INTEGER:
            IntegerValue(text);
            break;
        case TOKEN_FLOAT:
            FloatValue(text);
            break;
        default:
            yylval.val.node = nullptr;
            break;
        }
        text[len] = saved;
        return token;
    }
}
