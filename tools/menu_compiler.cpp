// The menu compiler: menu source text into the native menu records (menus, items, their type records, key
// handlers and expression token lists).
//
// The source format (plain text, '#' or "//" outside quotes starts a comment to the end of the line):
//
//   menulist { <menu name>... }     the menu list: the menus of this source it holds, in order. Without
//                                   one the list holds every menu of the source in source order.
//   menu { <field>... }             a menu; "itemDef { <field>... }" inside it adds an item (drawing order
//                                   is source order)
//
// A field is its record's native field name (case ignored) and its value. Values by kind:
//   text          a word, or a quoted text with \" and \\ escapes (event scripts are quoted texts)
//   number        an integer, checked against the field's width; a float field takes any number
//   rect          "x y w h [horz vert]" on one line: four numbers and the two alignment codes (0 without
//                 them); on an item "rect" sets both rect and rectClient, "rectClient" only the latter
//   colour        four numbers 0 to 1 on one line (red, green, blue, alpha), each stored as the byte of
//                 255 x value + 0.5
//   flags         the rest of the line: numbers and flag names, or-ed together
//   material      a material's name ("-" for none), sound an alias list's name
//   expression    the rest of the line: infix text (below)
// ("The rest of the line" ends at a brace outside quotes, so "itemDef { rect 0 0 1 1 }" is one line.)
//   onKey         "onKey <key number> <script>", once per handler (at most 128), kept in source order
//
// Window fields (menus and items): name, group, rect, rectClient, style, border, ownerDraw, ownerDrawFlags,
// borderSize, staticFlags (flags: decoration horizontal autowrapped popup outofboundsclick
// legacysplitscreenscale hiddenduringflash hiddenduringscope hiddenduringui), dynamicFlags (flags: visible
// shown; "visible" is how a menu starts shown), nextTime, foreColor, backColor, borderColor, outlineColor,
// background.
// Menu fields: font, fullScreen, fontIndex, fadeCycle, fadeClamp, fadeAmount, fadeInAmount, blurRadius,
// onOpen, onFocus, onClose, onESC, onKey, visibleExp, allowedBinding, soundName, imageTrack, focusColor,
// disableColor, rectXExp, rectYExp.
// Item fields: type, dataType (the type when not given), alignment, fontEnum, textAlignMode, textalignx,
// textaligny, textscale, textStyle, gameMsgWindowIndex, gameMsgWindowMode, text, itemFlags,
// mouseEnterText, mouseExitText, mouseEnter, mouseExit, action, onAccept, onFocus, leaveFocus, dvar,
// dvarTest, onListboxSelectionChange, onKey, enableDvar, dvarFlags (flags: enable disable show hide
// focus), focusSound, special, imageTrack, visibleExp, textExp, materialExp, rectXExp, rectYExp, rectWExp,
// rectHExp, forecolorAExp, and the type record chosen by dataType:
//   listBox { <field>... }          dataType 6: mousePos, elementWidth, elementHeight, elementStyle,
//                                   "column <pos> <width> <maxChars> <alignment>" once per column,
//                                   doubleClick, notselectable, noScrollBars, usePaging, selectBorder,
//                                   disableColor, focusColor, selectIcon, backgroundItemListbox,
//                                   highlightTexture
//   editField { <field>... }        dataType 0, 4, 9, 10, 11, 14, 16, 17 or 18: minVal, maxVal, defVal,
//                                   range, maxChars, maxCharsGotoNext, maxPaintChars, paintOffset
//   multi { <entry>... }            dataType 12: each entry a display text and its value, a number or a
//                                   text (all entries alike: texts make the values texts, strDef 1)
//   enumDvarName <text>             dataType 13: the enumeration variable
// An item of type 12 or 13 has that dataType.
// A type that carries a record gets an empty one when the source gives none; dataType 13 needs its name.
//
// Expressions: operands are integers (no point or exponent), floats and quoted texts; operators are
// written as the evaluator names them (* / % + - ! < <= > >= == != && || ( , & | ~ << >> and ")"); a
// function is its name as written in menus (case ignored, "dvarint", "localvarstring", "ifthenelse" ...)
// followed by its parenthesised arguments. The token list keeps source order (the evaluator resolves
// precedence): a parenthesised group is OP_LEFTPAREN, its content, OP_RIGHTPAREN; a call is the function's
// operator (which opens the group: no OP_LEFTPAREN follows it), the arguments separated by OP_COMMA, and
// OP_RIGHTPAREN. A minus is always the operator (a minus with nothing before it negates), never part of a
// number.
#include "tools/menu_compiler.h"

#include "core/q_shared.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
// Folds the ASCII capitals alone, so the result does not depend on the locale and other bytes pass
// through unchanged. Field names, flag names and the words menu and menulist go through here
// before they are compared, which is why the literals they are compared with are written in lower
// case.
std::string Lower(const std::string& s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// TOKEN_WORD and TOKEN_TEXT are kept apart because quoting carries meaning: a field name or
// keyword must be a bare word, and in a multi entry the quotes decide whether the value is a text
// or a number.
enum TokenKind
{
    TOKEN_END,
    TOKEN_WORD,
    TOKEN_TEXT, // quoted
    TOKEN_OPEN,
    TOKEN_CLOSE,
};

struct Token
{
    // For TOKEN_END the text is empty, and for a brace it is the brace itself. Number parsing
    // relies on this: it refuses both without looking at the kind.
    TokenKind kind;
    std::string text;
    // The line the token starts on. A token cannot span lines, so it is also the line it ends on.
    int line;
};

// A cursor over the source text with two ways of reading. Next() takes one token and crosses
// newlines to find it; RestOfLine() and LineWords() take what remains of the current line and stop
// before the newline or an unquoted brace. Both move the same position, so they can be mixed
// freely: a field name is read with Next() and its value with whichever its kind needs.
class Source
{
  public:
    Source(const std::string& file, const std::string& text) : m_file(file), m_text(text) {}

    // Leaves by exception, so callers need no error path of their own; the attribute lets them use
    // a value after a failed check without a return in between.
    [[noreturn]] void Fail(int line, const std::string& message) const
    {
        throw MenuCompileError(m_file, line, message);
    }
    const std::string& File() const { return m_file; }
    // The line the cursor stands on. Right after a token has been read this is still that token's
    // line, so the methods that save it on entry get the line of the field name even when the
    // value follows on a later one.
    int Line() const { return m_line; }

    // At the end of the text this returns TOKEN_END, again on each further call, so a loop that
    // waits for a closing brace has to test for it or it would not finish.
    Token Next()
    {
        SkipBlank(true);
        Token t{TOKEN_END, {}, m_line};
        if (m_at >= m_text.size())
            return t;
        const char c = m_text[m_at];
        if (c == '{' || c == '}')
        {
            ++m_at;
            t.kind = c == '{' ? TOKEN_OPEN : TOKEN_CLOSE;
            t.text = std::string(1, c);
            return t;
        }
        if (c == '"')
        {
            t.kind = TOKEN_TEXT;
            t.text = Quoted();
            return t;
        }
        t.kind = TOKEN_WORD;
        // A word ends at a blank, a brace, a quote or a comment, so name"a b" gives two tokens and
        // ab#c gives ab. A name that contains one of these has to be quoted. The first character
        // is none of them, since blanks and comments are skipped and braces and quotes handled
        // above, so a word has at least one character and the cursor always advances.
        while (m_at < m_text.size() && !IsBlank(m_text[m_at]) && m_text[m_at] != '{' && m_text[m_at] != '}' &&
               m_text[m_at] != '"' && !CommentAt(m_at))
            t.text += m_text[m_at++];
        return t;
    }

    // The rest of the current line up to a brace outside quotes, comments cut and blanks trimmed.
    std::string RestOfLine()
    {
        // The text is kept raw, with its quotes and escapes, because the expression parser needs
        // them to tell a text from a function name and undoes the escapes itself.
        std::string out;
        bool quoted = false;
        // The newline is left unread so that SkipBlank() counts it. Consuming it here would make
        // the line numbers of all later messages too small.
        while (m_at < m_text.size() && m_text[m_at] != '\n')
        {
            const char c = m_text[m_at];
            // The brace stays unread as well, and the next call of Next() returns it. In "itemDef
            // { rect 0 0 1 1 }" the rect gets "0 0 1 1" and the item's loop then sees its closing
            // brace.
            if (!quoted && (c == '{' || c == '}'))
                break;
            if (!quoted && CommentAt(m_at))
            {
                while (m_at < m_text.size() && m_text[m_at] != '\n')
                    ++m_at;
                break;
            }
            // Inside quotes a backslash is copied together with the character after it. An escaped
            // quote therefore does not end the quoted stretch, and a brace or # behind it still
            // belongs to the text.
            if (c == '"')
                quoted = !quoted;
            else if (quoted && c == '\\' && m_at + 1 < m_text.size() && m_text[m_at + 1] != '\n')
                out += m_text[m_at++];
            out += c;
            ++m_at;
        }
        const size_t first = out.find_first_not_of(" \t\r");
        const size_t last = out.find_last_not_of(" \t\r");
        return first == std::string::npos ? std::string() : out.substr(first, last - first + 1);
    }

    // Words of the rest of the line.
    std::vector<std::string> LineWords()
    {
        // Splits at blanks without regard to quotes, which suits the numbers and flag names it is
        // used for. An empty rest of the line gives an empty vector; the callers turn that into
        // their own message.
        std::vector<std::string> words;
        const std::string rest = RestOfLine();
        size_t at = 0;
        while (at < rest.size())
        {
            while (at < rest.size() && IsBlank(rest[at]))
                ++at;
            const size_t start = at;
            while (at < rest.size() && !IsBlank(rest[at]))
                ++at;
            if (at > start)
                words.push_back(rest.substr(start, at - start));
        }
        return words;
    }

  private:
    static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    bool CommentAt(size_t at) const
    {
        return m_text[at] == '#' || (m_text[at] == '/' && at + 1 < m_text.size() && m_text[at + 1] == '/');
    }
    // The one place where m_line advances. The other readers stop at a newline, so each newline
    // has to pass through here exactly once.
    void SkipBlank(bool newlines)
    {
        while (m_at < m_text.size())
        {
            const char c = m_text[m_at];
            if (c == '\n' && newlines)
                ++m_line;
            else if (CommentAt(m_at))
            {
                // Stops on the newline instead of after it, so the next round of the loop counts
                // the line.
                while (m_at < m_text.size() && m_text[m_at] != '\n')
                    ++m_at;
                continue;
            }
            else if (!IsBlank(c) || c == '\n')
                return;
            ++m_at;
        }
    }
    // Called with the cursor on the opening quote; returns the unescaped content and leaves the
    // cursor after the closing quote. It may be empty.
    std::string Quoted()
    {
        const int line = m_line;
        std::string out;
        ++m_at;
        for (;;)
        {
            // A text has to close on its own line. That keeps the line count right without
            // counting here, and a forgotten quote is reported where it was opened instead of
            // swallowing the source that follows.
            if (m_at >= m_text.size() || m_text[m_at] == '\n')
                Fail(line, "unterminated text");
            char c = m_text[m_at++];
            if (c == '"')
                return out;
            if (c == '\\' && m_at < m_text.size() && (m_text[m_at] == '"' || m_text[m_at] == '\\'))
                c = m_text[m_at++];
            out += c;
        }
    }

    std::string m_file;
    // A reference, not a copy: the text must outlive the Source. MenuCompiler_Compile ensures this
    // by keeping the Source inside the call that received the text.
    const std::string& m_text;
    size_t m_at = 0;
    int m_line = 1;
};

// Stores a copy of the text in the result and returns a pointer to it. The records keep such
// pointers, so they are valid as long as the result lives, and the container must not move its
// elements when it grows: a short std::string holds its characters inside the object. Equal texts
// are stored once per use.
const char* Pool(MenuCompiled* out, const std::string& s)
{
    out->strings.push_back(s);
    return out->strings.back().c_str();
}

// Takes decimal, or hexadecimal after 0x: "0x1F" gives 31. A leading zero does not mean octal, so
// "010" gives 10. The limits are inclusive, and callers choose them to match the target field so
// that their narrowing cast afterwards loses nothing.
long ParseLong(const Source& src, int line, const std::string& word, long min, long max, const char* what)
{
    // strtol reports overflow through errno but does not clear it on success, so a value left by
    // an earlier call would make a good number fail.
    errno = 0;
    char* end = nullptr;
    long value = 0;
    // A bare "0x" is too short for this branch; it goes to the decimal one, which stops at the x
    // and is refused below.
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X'))
        value = static_cast<long>(strtoul(word.c_str() + 2, &end, 16));
    else
        value = strtol(word.c_str(), &end, 10);
    // The empty word needs its own test: strtol consumes nothing of it, and the end pointer then
    // stands on the terminator just as after a complete number.
    if (word.empty() || *end || errno)
        src.Fail(line, std::string("expected a whole number for ") + what + ", not '" + word + "'");
    if (value < min || value > max)
        src.Fail(line, std::string(what) + " " + word + " out of range " + std::to_string(min) + " to " +
                           std::to_string(max));
    return value;
}

float ParseFloat(const Source& src, int line, const std::string& word, const char* what)
{
    char* end = nullptr;
    const float value = strtof(word.c_str(), &end);
    // strtof accepts "inf" and "nan" and turns an overflow such as "1e50" into infinity. The
    // finite test refuses them all, so no such value gets into a record.
    if (word.empty() || *end || !std::isfinite(value))
        src.Fail(line, std::string("expected a number for ") + what + ", not '" + word + "'");
    return value;
}

// One name of a flags field and the bits it sets. ParseFlags lowers the source word but not the
// table, so the names in the tables must be in lower case.
struct FlagName
{
    const char* name;
    uint32_t bits;
};

constexpr FlagName STATIC_FLAG_NAMES[] = {
    {"decoration", WINDOW_DECORATION},
    {"horizontal", WINDOW_HORIZONTAL},
    {"autowrapped", WINDOW_AUTOWRAPPED},
    {"popup", WINDOW_POPUP},
    {"outofboundsclick", WINDOW_OUTOFBOUNDSCLICK},
    {"legacysplitscreenscale", WINDOW_LEGACYSPLITSCREENSCALE},
    {"hiddenduringflash", WINDOW_HIDDEN_DURING_FLASH},
    {"hiddenduringscope", WINDOW_HIDDEN_DURING_SCOPE},
    {"hiddenduringui", WINDOW_HIDDEN_DURING_UI},
};
constexpr FlagName DYNAMIC_FLAG_NAMES[] = {
    {"visible", WINDOW_VISIBLE},
    {"shown", WINDOW_SHOWN_ASSET},
};
constexpr FlagName DVAR_FLAG_NAMES[] = {
    {"enable", ITEM_DVAR_ENABLE}, {"disable", ITEM_DVAR_DISABLE}, {"show", ITEM_DVAR_SHOW},
    {"hide", ITEM_DVAR_HIDE},     {"focus", ITEM_DVAR_FOCUS},
};

// Ors together the words of the line, in any order and with repeats allowed. A word that matches
// no name must start with a digit and is read as a number: "dvarFlags 0x10 4" gives 0x14. Each
// number is checked against max separately. The array reference lets the table's size be deduced,
// so a flag is added by extending its table.
template <size_t N>
uint32_t ParseFlags(Source& src, const FlagName (&names)[N], uint32_t max, const char* what)
{
    const int line = src.Line();
    const std::vector<std::string> words = src.LineWords();
    if (words.empty())
        src.Fail(line, std::string("expected flags for ") + what);
    uint32_t bits = 0;
    for (const std::string& word : words)
    {
        const std::string lower = Lower(word);
        bool named = false;
        for (const FlagName& f : names)
            if (lower == f.name)
            {
                bits |= f.bits;
                named = true;
            }
        // Names are tried first. A sign is not a digit, so "-1" ends here as an unknown flag
        // rather than as a number.
        if (!named)
        {
            if (word.empty() || !(isdigit(static_cast<unsigned char>(word[0]))))
                src.Fail(line, "unknown flag '" + word + "' of " + what);
            bits |= static_cast<uint32_t>(ParseLong(src, line, word, 0, max, what));
        }
    }
    return bits;
}

constexpr int MAX_KEY_HANDLERS = 128; // of one menu or item

// Recursive descent over the source: File() reads the top level, Menu() one menu, Item() one item,
// and ListBox(), EditField() and Multi() an item's type record. Each is called after its keyword
// has been read and consumes the block including its closing brace. Records are created in m_out
// and point at one another, so its containers must keep elements in place while more are added.
// The first error throws, and m_out then holds whatever was built until then.
class Compiler
{
  public:
    Compiler(Source& src, const MenuCompileOptions& options, MenuCompiled* out)
        : m_src(src), m_options(options), m_out(out)
    {
    }

    void File(const char* listName)
    {
        // The names are collected with their lines and looked up after the whole source has been
        // read, so a menulist may stand before the menus it names and an unknown name is still
        // reported at its own line.
        std::vector<std::pair<std::string, int>> listed;
        bool haveList = false;
        for (;;)
        {
            const Token t = m_src.Next();
            if (t.kind == TOKEN_END)
                break;
            const std::string word = Lower(t.text);
            if (t.kind == TOKEN_WORD && word == "menu")
                Menu();
            else if (t.kind == TOKEN_WORD && word == "menulist")
            {
                if (haveList)
                    m_src.Fail(t.line, "a second menulist");
                haveList = true;
                Expect(TOKEN_OPEN, "'{' after menulist");
                for (;;)
                {
                    const Token n = m_src.Next();
                    if (n.kind == TOKEN_CLOSE)
                        break;
                    // Reached by an opening brace and by the end of the text. Without this test
                    // the end token would be returned for ever and the loop would not finish.
                    if (n.kind != TOKEN_WORD && n.kind != TOKEN_TEXT)
                        m_src.Fail(n.line, "menulist not closed");
                    listed.emplace_back(n.text, n.line);
                }
            }
            else
                m_src.Fail(t.line, "expected menu or menulist, not '" + t.text + "'");
        }
        // Without a list name no list is built. A menulist in the source is still parsed, but its
        // names are not looked up.
        if (!listName)
            return;
        // The array belongs to the result, because the list record below points into it.
        std::vector<menuDef_t*>& menus = m_out->menuArrays.emplace_back();
        if (haveList)
            for (const auto& [name, line] : listed)
            {
                // The lookup ignores case, so a menulist may spell a name differently from the
                // menu. A name listed twice is entered twice.
                menuDef_t* menu = m_out->FindMenu(name.c_str());
                if (!menu)
                    m_src.Fail(line, "menulist names no menu of the source: '" + name + "'");
                menus.push_back(menu);
            }
        else
            menus = m_out->menus;
        MenuList& list = m_out->lists.emplace_back();
        list.name = Pool(m_out, listName);
        list.menuCount = static_cast<int>(menus.size());
        // Taken after the last push_back, since a growing vector moves its storage. Nothing may be
        // added to this vector from here on. An empty list gets a null pointer with count 0.
        list.menus = menus.empty() ? nullptr : menus.data();
        m_out->list = &list;
    }

  private:
    // Consumes the token even when it is the wrong one, which does no harm as a mismatch throws.
    void Expect(TokenKind kind, const char* what)
    {
        const Token t = m_src.Next();
        if (t.kind != kind)
            m_src.Fail(t.line, std::string("expected ") + what);
    }

    // Accepts a bare word or a quoted text, on this line or a later one. An empty quoted text
    // gives a pointer to an empty string, whereas a field that is not given stays null, so the two
    // remain distinguishable in the record.
    const char* Text()
    {
        const Token t = m_src.Next();
        if (t.kind != TOKEN_WORD && t.kind != TOKEN_TEXT)
            m_src.Fail(t.line, "expected a text");
        return Pool(m_out, t.text);
    }

    // The token's kind is not tested, because a brace or the end of the text cannot pass as a
    // number. A quoted number is accepted for the same reason.
    long Int(long min, long max, const char* what)
    {
        const Token t = m_src.Next();
        return ParseLong(m_src, t.line, t.text, min, max, what);
    }
    uint8_t Byte(const char* what) { return static_cast<uint8_t>(Int(0, 255, what)); }
    float Float(const char* what)
    {
        const Token t = m_src.Next();
        return ParseFloat(m_src, t.line, t.text, what);
    }

    // The value has to follow on the same line, since a line break is what tells the four-number
    // form from the six-number one. Five words are refused: the alignment codes come as a pair or
    // not at all.
    rectDef_s Rect(const char* what)
    {
        const int line = m_src.Line();
        const std::vector<std::string> w = m_src.LineWords();
        if (w.size() != 4 && w.size() != 6)
            m_src.Fail(line, std::string("expected x y w h [horz vert] for ") + what);
        rectDef_s r{};
        r.x = ParseFloat(m_src, line, w[0], what);
        r.y = ParseFloat(m_src, line, w[1], what);
        r.w = ParseFloat(m_src, line, w[2], what);
        r.h = ParseFloat(m_src, line, w[3], what);
        if (w.size() == 6)
        {
            r.horzAlign = static_cast<uint8_t>(ParseLong(m_src, line, w[4], 0, 7, "horizontal alignment"));
            r.vertAlign = static_cast<uint8_t>(ParseLong(m_src, line, w[5], 0, 7, "vertical alignment"));
        }
        return r;
    }

    // The reference to an array of four makes the compiler refuse a colour field of another size,
    // so the loop cannot write past it.
    void Color(uint8_t (&c)[4], const char* what)
    {
        const int line = m_src.Line();
        const std::vector<std::string> w = m_src.LineWords();
        if (w.size() != 4)
            m_src.Fail(line, std::string("expected four numbers 0 to 1 for ") + what);
        for (int i = 0; i < 4; ++i)
        {
            const float v = ParseFloat(m_src, line, w[i], what);
            if (v < 0.0f || v > 1.0f)
                m_src.Fail(line, std::string(what) + " component " + w[i] + " outside 0 to 1");
            // Adding 0.5 before the truncating cast rounds to the nearest byte. 0.5 gives 127.5 +
            // 0.5 = 128, and 1 gives 255.5, cut to 255. The range check above keeps the result
            // within a byte.
            c[i] = static_cast<uint8_t>(static_cast<int>(v * 255.0f + 0.5f));
        }
    }

    // Returns null for "-", quoted or not. Any other name must be found by the caller's lookup;
    // when no lookup is set, each such name fails, so a missing material is an error here and not
    // a silent null in the record.
    Material* MaterialRef(const char* what)
    {
        const int line = m_src.Line();
        const Token t = m_src.Next();
        if (t.kind != TOKEN_WORD && t.kind != TOKEN_TEXT)
            m_src.Fail(t.line, std::string("expected a material for ") + what);
        if (t.text == "-")
            return nullptr;
        Material* m = m_options.findMaterial ? m_options.findMaterial(t.text.c_str()) : nullptr;
        if (!m)
            m_src.Fail(line, "no material '" + t.text + "'");
        return m;
    }

    // Works like MaterialRef: "-" gives null, and a name the lookup does not find, or any name
    // when there is no lookup, stops the compilation.
    snd_alias_list_t* SoundRef()
    {
        const Token t = m_src.Next();
        if (t.kind != TOKEN_WORD && t.kind != TOKEN_TEXT)
            m_src.Fail(t.line, "expected a sound alias");
        if (t.text == "-")
            return nullptr;
        snd_alias_list_t* s = m_options.findSound ? m_options.findSound(t.text.c_str()) : nullptr;
        if (!s)
            m_src.Fail(t.line, "no sound alias '" + t.text + "'");
        return s;
    }

    // The expression has to start on the field's own line. The file name and line are handed on so
    // that errors inside the expression are reported at that line as well.
    statement_s Expression()
    {
        const int line = m_src.Line();
        const std::string text = m_src.RestOfLine();
        if (text.empty())
            m_src.Fail(line, "expected an expression");
        return MenuCompiler_Expression(m_src.File(), line, text, m_out);
    }

    // Appends to a singly linked list. The argument is the address of the record's head pointer,
    // and the loop moves it on to the last next field, so an empty list needs no special case.
    // Several handlers for one key are all kept.
    void KeyHandler(ItemKeyHandler** list)
    {
        const int line = m_src.Line();
        int count = 0;
        while (*list)
        {
            list = &(*list)->next;
            ++count;
        }
        // The loader walks each handler inside the one before it, and refuses a deeper list.
        if (count == MAX_KEY_HANDLERS)
            m_src.Fail(line, "more than " + std::to_string(MAX_KEY_HANDLERS) + " key handlers");
        // The count above is that of the handlers already present, so the 128th is still accepted
        // and the 129th refused. The new handler is linked in after its key and script have been
        // read, which keeps a half-filled one out of the list.
        ItemKeyHandler& h = m_out->keyHandlers.emplace_back();
        h.key = static_cast<int>(Int(0, 0x7FFFFFFF, "key"));
        h.action = Text();
        h.next = nullptr;
        *list = &h;
    }

    // Handles the fields menus and items share; f must already be in lower case. Returning false
    // means that nothing was read, so the caller can go on to try the name among its own fields. A
    // field given twice keeps its last value.
    bool WindowField(const std::string& f, windowDef_t& w, bool item)
    {
        if (f == "name")
            w.name = Text();
        else if (f == "group")
            w.group = Text();
        else if (f == "rect")
        {
            // Because an item's rect also writes rectClient, the order in the source matters: a
            // rectClient of its own has to come after rect, or it is overwritten. For a menu,
            // rectClient is left alone.
            w.rect = Rect("rect");
            if (item)
                w.rectClient = w.rect;
        }
        else if (f == "rectclient")
            w.rectClient = Rect("rectClient");
        else if (f == "style")
            w.style = Byte("style");
        else if (f == "border")
            w.border = Byte("border");
        else if (f == "ownerdraw")
            w.ownerDraw = static_cast<uint16_t>(Int(0, 0xFFFF, "ownerDraw"));
        else if (f == "ownerdrawflags")
            w.ownerDrawFlags = static_cast<uint16_t>(Int(0, 0xFFFF, "ownerDrawFlags"));
        else if (f == "bordersize")
            w.borderSize = Float("borderSize");
        else if (f == "staticflags")
            w.staticFlags = static_cast<int>(ParseFlags(m_src, STATIC_FLAG_NAMES, 0xFFFFFFFF, "staticFlags"));
        else if (f == "dynamicflags")
            w.dynamicFlags[0] =
                static_cast<int>(ParseFlags(m_src, DYNAMIC_FLAG_NAMES, 0xFFFFFFFF, "dynamicFlags"));
        else if (f == "nexttime")
            w.nextTime = static_cast<int>(Int(-0x7FFFFFFF - 1, 0x7FFFFFFF, "nextTime"));
        else if (f == "forecolor")
            Color(w.foreColor, "foreColor");
        else if (f == "backcolor")
            Color(w.backColor, "backColor");
        else if (f == "bordercolor")
            Color(w.borderColor, "borderColor");
        else if (f == "outlinecolor")
            Color(w.outlineColor, "outlineColor");
        else if (f == "background")
            w.background = MaterialRef("background");
        else
            return false;
        return true;
    }

    // Called after the word menu. The name, the item count and the array pointer are settled after
    // the closing brace, so fields and items may come in any order.
    void Menu()
    {
        const int line = m_src.Line();
        Expect(TOKEN_OPEN, "'{' after menu");
        // The items keep this address as their parent while the menu is still being read, so the
        // record is created in its final place and filled there rather than copied in at the end.
        menuDef_t& menu = m_out->menuRecords.emplace_back();
        menu = {};
        menu.cursorItem[0] = -1;
        // The reference is used for the whole block. Item() adds to other containers of the result
        // but not to this one.
        std::vector<itemDef_s*>& items = m_out->itemArrays.emplace_back();
        for (;;)
        {
            const Token t = m_src.Next();
            if (t.kind == TOKEN_CLOSE)
                break;
            if (t.kind != TOKEN_WORD)
                m_src.Fail(t.line, t.kind == TOKEN_END ? "menu not closed" : "expected a menu field");
            const std::string f = Lower(t.text);
            // Window fields are tried first, so a name added to WindowField takes precedence over
            // a menu or item field of the same name.
            if (WindowField(f, menu.window, false))
                continue;
            if (f == "itemdef")
                items.push_back(Item(&menu));
            else if (f == "font")
                menu.font = Text();
            else if (f == "fullscreen")
                menu.fullScreen = Byte("fullScreen");
            else if (f == "fontindex")
                menu.fontIndex = static_cast<int>(Int(0, 0x7FFFFFFF, "fontIndex"));
            else if (f == "fadecycle")
                menu.fadeCycle = static_cast<int>(Int(0, 0x7FFFFFFF, "fadeCycle"));
            else if (f == "fadeclamp")
                menu.fadeClamp = Float("fadeClamp");
            else if (f == "fadeamount")
                menu.fadeAmount = Float("fadeAmount");
            else if (f == "fadeinamount")
                menu.fadeInAmount = Float("fadeInAmount");
            else if (f == "blurradius")
                menu.blurRadius = Float("blurRadius");
            else if (f == "onopen")
                menu.onOpen = Text();
            else if (f == "onfocus")
                menu.onFocus = Text();
            else if (f == "onclose")
                menu.onClose = Text();
            else if (f == "onesc")
                menu.onESC = Text();
            else if (f == "onkey")
                KeyHandler(&menu.onKey);
            else if (f == "visibleexp")
                menu.visibleExp = Expression();
            else if (f == "allowedbinding")
                menu.allowedBinding = Text();
            else if (f == "soundname")
                menu.soundName = Text();
            else if (f == "imagetrack")
                menu.imageTrack = static_cast<int>(Int(0, 0x7FFFFFFF, "imageTrack"));
            else if (f == "focuscolor")
                Color(menu.focusColor, "focusColor");
            else if (f == "disablecolor")
                Color(menu.disableColor, "disableColor");
            else if (f == "rectxexp")
                menu.rectXExp = Expression();
            else if (f == "rectyexp")
                menu.rectYExp = Expression();
            else
                m_src.Fail(t.line, "unknown menu field '" + t.text + "'");
        }
        if (!menu.window.name || !menu.window.name[0])
            m_src.Fail(line, "a menu without a name");
        // The menu enters the list of menus below, after this test, and so cannot be found as its
        // own duplicate. Names that differ only in case count as the same, in line with the lookup
        // for menulist.
        if (m_out->FindMenu(menu.window.name))
            m_src.Fail(line, std::string("menu '") + menu.window.name + "' defined twice");
        // Count and pointer are taken once all items are in, because the array may have moved
        // while it grew. A menu without items gets a null pointer.
        menu.itemCount = static_cast<int>(items.size());
        menu.items = items.empty() ? nullptr : items.data();
        m_out->menus.push_back(&menu);
    }

    // Fills the caller's record, whose defaults are already set, so a field not given keeps them.
    // The record is copied into the result later, once the item's data type is known.
    void ListBox(listBoxDef_s& lb)
    {
        Expect(TOKEN_OPEN, "'{' after listBox");
        for (;;)
        {
            const Token t = m_src.Next();
            if (t.kind == TOKEN_CLOSE)
                break;
            if (t.kind != TOKEN_WORD)
                m_src.Fail(t.line, t.kind == TOKEN_END ? "listBox not closed" : "expected a listBox field");
            const std::string f = Lower(t.text);
            if (f == "mousepos")
                lb.mousePos = static_cast<int>(Int(-1, 0x7FFFFFFF, "mousePos"));
            else if (f == "elementwidth")
                lb.elementWidth = Float("elementWidth");
            else if (f == "elementheight")
                lb.elementHeight = Float("elementHeight");
            else if (f == "elementstyle")
                lb.elementStyle = static_cast<int>(Int(0, 1, "elementStyle"));
            else if (f == "column")
            {
                // Tested before the counter is used as an index, so a full array is reported and
                // not written past. "column 10 120 20 0" as the first column fills entry 0 with
                // pos 10, width 120, maxChars 20 and alignment 0, and numColumns becomes 1.
                if (lb.numColumns == MAX_LB_COLUMNS)
                    m_src.Fail(t.line, "more than 16 columns");
                columnInfo_s& c = lb.columnInfo[lb.numColumns++];
                c.pos = static_cast<int16_t>(Int(-32768, 32767, "column pos"));
                c.width = Byte("column width");
                c.maxChars = Byte("column maxChars");
                c.alignment = Byte("column alignment");
            }
            else if (f == "doubleclick")
                lb.doubleClick = Text();
            else if (f == "notselectable")
                lb.notselectable = Byte("notselectable");
            else if (f == "noscrollbars")
                lb.noScrollBars = Byte("noScrollBars");
            else if (f == "usepaging")
                lb.usePaging = Byte("usePaging");
            else if (f == "selectborder")
                Color(lb.selectBorder, "selectBorder");
            else if (f == "disablecolor")
                Color(lb.disableColor, "disableColor");
            else if (f == "focuscolor")
                Color(lb.focusColor, "focusColor");
            else if (f == "selecticon")
                lb.selectIcon = MaterialRef("selectIcon");
            else if (f == "backgrounditemlistbox")
                lb.backgroundItemListbox = MaterialRef("backgroundItemListbox");
            else if (f == "highlighttexture")
                lb.highlightTexture = MaterialRef("highlightTexture");
            else
                m_src.Fail(t.line, "unknown listBox field '" + t.text + "'");
        }
    }

    // Same scheme as ListBox: it fills a record that Item() holds and later copies. The integer
    // fields start at 0, so a negative number is refused, while the float fields take either sign.
    void EditField(editFieldDef_s& e)
    {
        Expect(TOKEN_OPEN, "'{' after editField");
        for (;;)
        {
            const Token t = m_src.Next();
            if (t.kind == TOKEN_CLOSE)
                break;
            if (t.kind != TOKEN_WORD)
                m_src.Fail(t.line,
                           t.kind == TOKEN_END ? "editField not closed" : "expected an editField field");
            const std::string f = Lower(t.text);
            if (f == "minval")
                e.minVal = Float("minVal");
            else if (f == "maxval")
                e.maxVal = Float("maxVal");
            else if (f == "defval")
                e.defVal = Float("defVal");
            else if (f == "range")
                e.range = Float("range");
            else if (f == "maxchars")
                e.maxChars = static_cast<int>(Int(0, 0x7FFFFFFF, "maxChars"));
            else if (f == "maxcharsgotonext")
                e.maxCharsGotoNext = Byte("maxCharsGotoNext");
            else if (f == "maxpaintchars")
                e.maxPaintChars = static_cast<int>(Int(0, 0x7FFFFFFF, "maxPaintChars"));
            else if (f == "paintoffset")
                e.paintOffset = static_cast<int>(Int(0, 0x7FFFFFFF, "paintOffset"));
            else
                m_src.Fail(t.line, "unknown editField field '" + t.text + "'");
        }
    }

    // Reads pairs of tokens until the closing brace. { "Low" 0 "High" 1 } gives count 2, strDef 0
    // and the values 0 and 1; with "0" and "1" in quotes it gives strDef 1 and the same two as
    // texts. Only the array that strDef selects is filled.
    void Multi(multiDef_s& m)
    {
        Expect(TOKEN_OPEN, "'{' after multi");
        bool first = true;
        for (;;)
        {
            const Token t = m_src.Next();
            if (t.kind == TOKEN_CLOSE)
                break;
            if (t.kind != TOKEN_WORD && t.kind != TOKEN_TEXT)
                m_src.Fail(t.line, "multi not closed");
            if (m.count == MAX_MULTI_DVARS)
                m_src.Fail(t.line, "more than 8 multi entries");
            const Token v = m_src.Next();
            if (v.kind != TOKEN_WORD && v.kind != TOKEN_TEXT)
                m_src.Fail(t.line, "expected the value of multi entry '" + t.text + "'");
            // The quotes decide, not the content: "1" is a text and 1 a number. A bare word that
            // is no number is therefore refused by ParseFloat instead of being taken as a text.
            const bool text = v.kind == TOKEN_TEXT;
            // The first entry fixes the kind for the rest. The separate flag is needed because
            // strDef is 0 both before the first entry and after a numeric one.
            if (first)
                m.strDef = text ? 1 : 0;
            else if (m.strDef != (text ? 1 : 0))
                m_src.Fail(v.line, "multi entries mix texts and numbers");
            first = false;
            m.dvarList[m.count] = Pool(m_out, t.text);
            if (text)
                m.dvarStr[m.count] = Pool(m_out, v.text);
            else
                m.dvarValue[m.count] = ParseFloat(m_src, v.line, v.text, "multi value");
            ++m.count;
        }
    }

    // Reads one item and returns its record, which the menu then adds to its array. The type
    // record is gathered in locals first, since dataType or type may follow it in the source;
    // which record is right, and whether the given one fits, is decided after the closing brace.
    itemDef_s* Item(menuDef_t* menu)
    {
        const int line = m_src.Line();
        Expect(TOKEN_OPEN, "'{' after itemDef");
        itemDef_s& item = m_out->items.emplace_back();
        item = {};
        item.parent = menu;
        bool haveDataType = false;
        int typeDataLine = 0;
        // Which type record the source has given. The enumeration has no name, so later code
        // refers to it as decltype(given).
        enum
        {
            TD_NONE,
            TD_LISTBOX,
            TD_EDITFIELD,
            TD_MULTI,
            TD_ENUM
        } given = TD_NONE;
        // Start values of the record if the source gives none or leaves fields out: everything
        // zero except mousePos, which starts at -1.
        listBoxDef_s lb{};
        lb.mousePos = -1;
        editFieldDef_s ef{};
        multiDef_s multi{};
        const char* enumName = nullptr;
        for (;;)
        {
            const Token t = m_src.Next();
            if (t.kind == TOKEN_CLOSE)
                break;
            if (t.kind != TOKEN_WORD)
                m_src.Fail(t.line, t.kind == TOKEN_END ? "itemDef not closed" : "expected an item field");
            const std::string f = Lower(t.text);
            if (WindowField(f, item.window, true))
                continue;
            // Called before the record's block is read. An item takes one type record at most, so
            // a second is refused even when it is of the same kind. The line is kept because the
            // match with the data type is tested long after the record was read.
            auto typeRecord = [&](decltype(given) kind)
            {
                if (given != TD_NONE)
                    m_src.Fail(t.line, "a second type record");
                given = kind;
                typeDataLine = t.line;
            };
            if (f == "type")
                item.type = Byte("type");
            else if (f == "datatype")
            {
                item.dataType = Byte("dataType");
                haveDataType = true;
            }
            else if (f == "alignment")
                item.alignment = Byte("alignment");
            else if (f == "fontenum")
                item.fontEnum = Byte("fontEnum");
            else if (f == "textalignmode")
                item.textAlignMode = Byte("textAlignMode");
            else if (f == "textalignx")
                item.textalignx = Float("textalignx");
            else if (f == "textaligny")
                item.textaligny = Float("textaligny");
            else if (f == "textscale")
                item.textscale = Float("textscale");
            else if (f == "textstyle")
                item.textStyle = Byte("textStyle");
            else if (f == "gamemsgwindowindex")
                item.gameMsgWindowIndex = Byte("gameMsgWindowIndex");
            else if (f == "gamemsgwindowmode")
                item.gameMsgWindowMode = Byte("gameMsgWindowMode");
            else if (f == "text")
                item.text = Text();
            else if (f == "itemflags")
                item.itemFlags = Byte("itemFlags");
            else if (f == "mouseentertext")
                item.mouseEnterText = Text();
            else if (f == "mouseexittext")
                item.mouseExitText = Text();
            else if (f == "mouseenter")
                item.mouseEnter = Text();
            else if (f == "mouseexit")
                item.mouseExit = Text();
            else if (f == "action")
                item.action = Text();
            else if (f == "onaccept")
                item.onAccept = Text();
            else if (f == "onfocus")
                item.onFocus = Text();
            else if (f == "leavefocus")
                item.leaveFocus = Text();
            else if (f == "dvar")
                item.dvar = Text();
            else if (f == "dvartest")
                item.dvarTest = Text();
            else if (f == "onlistboxselectionchange")
                item.onListboxSelectionChange = Text();
            else if (f == "onkey")
                KeyHandler(&item.onKey);
            else if (f == "enabledvar")
                item.enableDvar = Text();
            else if (f == "dvarflags")
                item.dvarFlags = static_cast<uint8_t>(ParseFlags(m_src, DVAR_FLAG_NAMES, 255, "dvarFlags"));
            else if (f == "focussound")
                item.focusSound = SoundRef();
            else if (f == "special")
                item.special = Float("special");
            else if (f == "imagetrack")
                item.imageTrack = Byte("imageTrack");
            else if (f == "visibleexp")
                item.visibleExp = Expression();
            else if (f == "textexp")
                item.textExp = Expression();
            else if (f == "materialexp")
                item.materialExp = Expression();
            else if (f == "rectxexp")
                item.rectXExp = Expression();
            else if (f == "rectyexp")
                item.rectYExp = Expression();
            else if (f == "rectwexp")
                item.rectWExp = Expression();
            else if (f == "recthexp")
                item.rectHExp = Expression();
            else if (f == "forecoloraexp")
                item.forecolorAExp = Expression();
            else if (f == "listbox")
            {
                typeRecord(TD_LISTBOX);
                ListBox(lb);
            }
            else if (f == "editfield")
            {
                typeRecord(TD_EDITFIELD);
                EditField(ef);
            }
            else if (f == "multi")
            {
                typeRecord(TD_MULTI);
                Multi(multi);
            }
            else if (f == "enumdvarname")
            {
                typeRecord(TD_ENUM);
                enumName = Text();
            }
            else
                m_src.Fail(t.line, "unknown item field '" + t.text + "'");
        }
        // A flag is used because 0 is a valid data type: an item of type 6 with "dataType 0" must
        // not fall back to 6.
        if (!haveDataType)
            item.dataType = item.type;
        // The runtime reads a multi's and an enumeration's record by the item's type alone.
        if ((item.type == ITEM_TYPE_MULTI || item.type == ITEM_TYPE_DVARENUM) && item.dataType != item.type)
            m_src.Fail(line, "an item of type " + std::to_string(item.type) + " takes dataType " +
                                 std::to_string(item.type));
        // The record the data type carries.
        decltype(given) wanted = TD_NONE;
        if (item.dataType == ITEM_TYPE_LISTBOX)
            wanted = TD_LISTBOX;
        else if (item.dataType == ITEM_TYPE_MULTI)
            wanted = TD_MULTI;
        else if (item.dataType == ITEM_TYPE_DVARENUM)
            wanted = TD_ENUM;
        else if (Item_DataTypeHasEditField(item.dataType))
            wanted = TD_EDITFIELD;
        // A record is optional, but one that is given must be the one the data type calls for.
        // This also refuses a record on a data type that carries none, where it would otherwise be
        // dropped without a word.
        if (given != TD_NONE && given != wanted)
            m_src.Fail(typeDataLine,
                       "the type record does not match dataType " + std::to_string(item.dataType));
        // Goes by the wanted record, not the given one, so a list box item without a listBox block
        // still gets a record with the start values. An item of a type without a record keeps its
        // zeroed typeData.
        switch (wanted)
        {
        case TD_LISTBOX:
            // The local is copied into the result and the address of that copy is stored. The
            // local itself is gone when this method returns.
            item.typeData.listBox = &(m_out->listBoxes.emplace_back() = lb);
            break;
        case TD_EDITFIELD:
            item.typeData.editField = &(m_out->editFields.emplace_back() = ef);
            break;
        case TD_MULTI:
            item.typeData.multi = &(m_out->multis.emplace_back() = multi);
            break;
        case TD_ENUM:
            // Unlike the other records this one has no usable default, so leaving it out is an
            // error.
            if (!enumName)
                m_src.Fail(line, "an item of dataType 13 needs enumDvarName");
            item.typeData.enumDvarName = enumName;
            break;
        case TD_NONE:
            break;
        }
        return &item;
    }

    Source& m_src;
    // Both references are borrowed from the caller, so a Compiler must not be kept beyond the call
    // that made it.
    const MenuCompileOptions& m_options;
    MenuCompiled* m_out;
};

// Plain ranges instead of isalpha, which depends on the locale and must not be given a negative
// char.
bool IsIdentStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
} // namespace

// what() gives "file:line: message", for example "main.menu:12: menu not closed". The line and the
// bare message are also kept apart for callers that format them in another way.
MenuCompileError::MenuCompileError(const std::string& file, int line, const std::string& message)
    : std::runtime_error(file + ":" + std::to_string(line) + ": " + message), m_line(line), m_message(message)
{
}

// A linear search that ignores case and returns the first match, or null. A menu gets into the
// searched list once its block is closed, so the one being compiled is not found.
menuDef_t* MenuCompiled::FindMenu(const char* name) const
{
    for (menuDef_t* m : menus)
        if (m->window.name && !I_stricmp(m->window.name, name))
            return m;
    return nullptr;
}

// Scans only the function part of the operator table, so a symbol such as "+" is not found here.
// OP_NOOP stands for no match; the returned number is the index in g_expOperatorNames.
operationEnum MenuCompiler_FunctionOp(const char* name)
{
    for (int op = OP_FIRSTFUNCTIONCALL; op < NUM_OPERATORS; ++op)
        if (!I_stricmp(g_expOperatorNames[op], name))
            return static_cast<operationEnum>(op);
    return OP_NOOP;
}

// Splits the text into operands and operators and appends them in source order. dvarint("x") == 1
// gives five entries: the function's operator, the text x, OP_RIGHTPAREN, the == operator and the
// integer 1. The entries and their pointer array live in out, so the returned statement is valid
// no longer than out is. With checkParens false, unbalanced parentheses are let through.
statement_s MenuCompiler_Expression(const std::string& fileName, int line, const std::string& text,
                                    MenuCompiled* out, bool checkParens)
{
    auto fail = [&](const std::string& message) { throw MenuCompileError(fileName, line, message); };
    // The statement refers to an array of pointers and not to the entries themselves, so each
    // token is stored twice over: the entry in out->entries and its address here.
    std::vector<expressionEntry*>& list = out->entryArrays.emplace_back();
    auto add = [&](const expressionEntry& e) { list.push_back(&(out->entries.emplace_back() = e)); };
    auto addOp = [&](operationEnum op)
    {
        expressionEntry e{};
        e.type = EET_OPERATOR;
        e.data.op = op;
        add(e);
    };
    // Open parentheses so far, including those opened by a function call.
    int depth = 0;
    size_t at = 0;
    while (at < text.size())
    {
        const char c = text[at];
        if (c == ' ' || c == '\t' || c == '\r')
        {
            ++at;
            continue;
        }
        // A point starts a number only when a digit follows, so ".5" is one. A sign never gets
        // here as part of a number: "-3" is the minus operator and then the integer 3.
        if (IsDigit(c) || (c == '.' && at + 1 < text.size() && IsDigit(text[at + 1])))
        {
            const size_t start = at;
            bool isFloat = false;
            // Takes in points without counting them. "1.2.3" is collected whole and refused below,
            // where strtof stops at the second point.
            while (at < text.size() && (IsDigit(text[at]) || text[at] == '.'))
                isFloat |= text[at++] == '.';
            if (at < text.size() && (text[at] == 'e' || text[at] == 'E'))
            {
                isFloat = true;
                ++at;
                if (at < text.size() && (text[at] == '+' || text[at] == '-'))
                    ++at;
                while (at < text.size() && IsDigit(text[at]))
                    ++at;
            }
            // A letter right after the digits would otherwise start a new token, and "5x" would be
            // read as the number 5 followed by a function name.
            if (at < text.size() && (IsIdentStart(text[at]) || text[at] == '.'))
                fail("bad number '" + text.substr(start, at + 1 - start) + "'");
            const std::string word = text.substr(start, at - start);
            expressionEntry e{};
            e.type = EET_OPERAND;
            char* end = nullptr;
            if (isFloat)
            {
                // An exponent without digits, as in "2e", fails here because strtof stops before
                // the e. "2e3" is a float, 2000, although it has no point.
                const float v = strtof(word.c_str(), &end);
                if (*end || !std::isfinite(v))
                    fail("bad number '" + word + "'");
                e.data.operand.dataType = VAL_FLOAT;
                e.data.operand.internals.floatVal = v;
            }
            else
            {
                errno = 0;
                const long long v = strtoll(word.c_str(), &end, 10);
                // Parsed as long long so that a value beyond int is seen instead of wrapping:
                // 2147483647 passes, 2147483648 does not. errno catches what exceeds even long
                // long. No lower limit is needed, as the word has no sign.
                if (*end || errno || v > 0x7FFFFFFF)
                    fail("number '" + word + "' out of range");
                e.data.operand.dataType = VAL_INT;
                e.data.operand.internals.intVal = static_cast<int>(v);
            }
            add(e);
            continue;
        }
        if (c == '"')
        {
            std::string s;
            ++at;
            for (;;)
            {
                if (at >= text.size())
                    fail("unterminated text in expression");
                char ch = text[at++];
                if (ch == '"')
                    break;
                // The same two escapes as in Source::Quoted. RestOfLine left them in place, so
                // they are undone here, once.
                if (ch == '\\' && at < text.size() && (text[at] == '"' || text[at] == '\\'))
                    ch = text[at++];
                s += ch;
            }
            expressionEntry e{};
            e.type = EET_OPERAND;
            e.data.operand.dataType = VAL_STRING;
            e.data.operand.internals.string = Pool(out, s);
            add(e);
            continue;
        }
        if (IsIdentStart(c))
        {
            const size_t start = at;
            while (at < text.size() && (IsIdentStart(text[at]) || IsDigit(text[at])))
                ++at;
            const std::string name = text.substr(start, at - start);
            const operationEnum op = MenuCompiler_FunctionOp(name.c_str());
            if (op == OP_NOOP)
                fail("unknown function '" + name + "'");
            // Blanks may stand between the name and its parenthesis. They are skipped so that the
            // test below sees the parenthesis itself.
            while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
                ++at;
            if (at >= text.size() || text[at] != '(')
                fail("expected '(' after function '" + name + "'");
            // The parenthesis is consumed without an entry, since the function's operator opens
            // the group. It still counts in depth, because the ")" that closes the call is an
            // ordinary OP_RIGHTPAREN and lowers it again.
            ++at;
            ++depth;
            addOp(op);
            continue;
        }
        // The longest operator name that the text starts with.
        int best = OP_NOOP;
        // Starting from 0 with a strict comparison means an empty operator name can never match,
        // which would leave the cursor where it is.
        size_t bestLen = 0;
        for (int op = OP_RIGHTPAREN; op < OP_FIRSTFUNCTIONCALL; ++op)
        {
            const size_t len = strlen(g_expOperatorNames[op]);
            // "<=" starts with "<" and "&&" with "&", so the first match is not enough and the
            // whole range is tried: "<= 1" matches "<" with length 1, then "<=" with length 2
            // wins. Near the end of the text compare() sees a shorter piece and simply does not
            // match.
            if (len > bestLen && text.compare(at, len, g_expOperatorNames[op]) == 0)
            {
                best = op;
                bestLen = len;
            }
        }
        if (best == OP_NOOP)
            fail(std::string("unexpected '") + c + "' in expression");
        // In the second condition depth is lowered before checkParens is looked at, so the count
        // stays right either way. A ")" too many is caught at once because the final test alone
        // would miss ")(", which ends at depth 0.
        if (best == OP_LEFTPAREN)
            ++depth;
        else if (best == OP_RIGHTPAREN && --depth < 0 && checkParens)
            fail("')' without '('");
        addOp(static_cast<operationEnum>(best));
        at += bestLen;
    }
    if (depth > 0 && checkParens)
        fail("'(' without ')'");
    statement_s st{};
    st.numEntries = static_cast<int>(list.size());
    // Taken when the array is complete, for the reason given at the menu's items. A text of blanks
    // alone gives no entries and a null pointer; Expression() refuses such a text before it gets
    // here.
    st.entries = list.empty() ? nullptr : list.data();
    return st;
}

// Compiles into a result the caller owns. Source and Compiler live for this call alone, so the
// text and options need not be kept afterwards, while the records point into out and depend on it.
// Errors come as MenuCompileError.
void MenuCompiler_Compile(const std::string& fileName, const std::string& text, const char* listName,
                          const MenuCompileOptions& options, MenuCompiled* out)
{
    Source src(fileName, text);
    Compiler compiler(src, options, out);
    compiler.File(listName);
}

// Makes the result itself. If the compilation throws, the unique_ptr frees the partly filled
// result, so the caller gets either a complete one or the exception.
std::unique_ptr<MenuCompiled> MenuCompiler_Compile(const std::string& fileName, const std::string& text,
                                                   const char* listName, const MenuCompileOptions& options)
{
    auto out = std::make_unique<MenuCompiled>();
    MenuCompiler_Compile(fileName, text, listName, options, out.get());
    return out;
}
