// The script language: the scanner that cuts source text into tokens and the parser that builds the
// parse tree of one file.
#pragma once

#include "script/scr_parsetree.h"

// Token codes; 0 is the end of the text.
enum ScrToken
{
    TOKEN_EOF = 0,
    TOKEN_NAME = 256,
    TOKEN_PATH,
    TOKEN_STRING,
    TOKEN_ISTRING,
    TOKEN_INTEGER,
    TOKEN_FLOAT,
    // punctuation and operators
    TOKEN_LEFT_CURLY,
    TOKEN_RIGHT_CURLY,
    TOKEN_LEFT_PAREN,
    TOKEN_RIGHT_PAREN,
    TOKEN_LEFT_BRACKET,
    TOKEN_RIGHT_BRACKET,
    TOKEN_BOOL_OR,
    TOKEN_BOOL_AND,
    TOKEN_BIT_OR,
    TOKEN_BIT_EX_OR,
    TOKEN_BIT_AND,
    TOKEN_EQUALITY,
    TOKEN_INEQUALITY,
    TOKEN_LESS,
    TOKEN_GREATER,
    TOKEN_LESS_EQUAL,
    TOKEN_GREATER_EQUAL,
    TOKEN_SHIFT_LEFT,
    TOKEN_SHIFT_RIGHT,
    TOKEN_PLUS,
    TOKEN_MINUS,
    TOKEN_MULTIPLY,
    TOKEN_DIVIDE,
    TOKEN_MOD,
    TOKEN_NOT,
    TOKEN_COMPLEMENT,
    TOKEN_COMMA,
    TOKEN_DOT,
    TOKEN_COLON,
    TOKEN_SEMICOLON,
    TOKEN_ASSIGN,
    TOKEN_QMARK,
    TOKEN_INC,
    TOKEN_DEC,
    TOKEN_ASSIGN_BIT_OR,
    TOKEN_ASSIGN_BIT_EX_OR,
    TOKEN_ASSIGN_BIT_AND,
    TOKEN_ASSIGN_SHIFT_LEFT,
    TOKEN_ASSIGN_SHIFT_RIGHT,
    TOKEN_ASSIGN_ADD,
    TOKEN_ASSIGN_SUB,
    TOKEN_ASSIGN_MULT,
    TOKEN_ASSIGN_DIV,
    TOKEN_ASSIGN_MOD,
    TOKEN_SIZE,
    TOKEN_USING_ANIMTREE,
    TOKEN_ANIMTREE,
    TOKEN_INCLUDE,
    TOKEN_DOUBLE_COLON,
    TOKEN_DEVELOPER_BEGIN,
    TOKEN_DEVELOPER_END,
    TOKEN_OBJECT,
    // keywords
    TOKEN_RETURN,
    TOKEN_WAIT,
    TOKEN_THREAD,
    TOKEN_UNDEFINED,
    TOKEN_SELF,
    TOKEN_LEVEL,
    TOKEN_GAME,
    TOKEN_ANIM,
    TOKEN_IF,
    TOKEN_ELSE,
    TOKEN_WHILE,
    TOKEN_FOR,
    TOKEN_WAITTILL,
    TOKEN_WAITTILLMATCH,
    TOKEN_WAITTILLFRAMEEND,
    TOKEN_NOTIFY,
    TOKEN_SWITCH,
    TOKEN_CASE,
    TOKEN_DEFAULT,
    TOKEN_BREAK,
    TOKEN_CONTINUE,
    TOKEN_ENDON,
    TOKEN_FALSE,
    TOKEN_TRUE,
    TOKEN_BREAKPOINT,
    TOKEN_PROF_BEGIN,
    TOKEN_PROF_END,
    TOKEN_BREAKON,
};

// A parser value: the token value or the node built, and its source position.
struct stype_t
{
    sval_u val;
    unsigned int pos;
};

// The scanner's buffer: text plus two end markers.
constexpr int SCR_CH_BUF_TEXT = 16384;
constexpr int SCR_CH_BUF_SIZE = SCR_CH_BUF_TEXT + 2;
// Most the scanner asks of its input at a time.
constexpr int SCR_SCAN_READ_MAX = 8192;
// Strings of this many bytes or more are refused.
constexpr int SCR_MAX_STRING_LEN = 8192;

extern scriptInstance_t gInst;
extern unsigned int g_parse_user;
extern unsigned int g_out_pos;
extern unsigned int g_sourcePos;
extern sval_u g_dummyVal;
extern sval_u yaccResult;
// The current token's value slot.
extern stype_t yylval;

// Parses the text that Scr_ScanFile delivers into a tree stored through parseData. The node memory of
// the instance and the compiler's input pointers must be set up.
void ScriptParse(scriptInstance_t inst, sval_u* parseData, unsigned int user);

// Scanner: restarts it over fresh input in normal mode, and returns the next token (0 at the end).
void yy_restart();
int yylex();
int yywrap();
int yyparse();
void yyerror(const char* message);
