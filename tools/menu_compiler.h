// The menu compiler: menu source text (the format is described at the head of menu_compiler.cpp) into
// the native menu records the runtime reads and the fast-file writer stores.
#pragma once

#include "ui/ui_menus.h"

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// A fault in the source: what() is "<file>:<line>: <message>".
class MenuCompileError : public std::runtime_error
{
  public:
    MenuCompileError(const std::string& file, int line, const std::string& message);
    int Line() const { return m_line; }
    const std::string& Message() const { return m_message; }

  private:
    int m_line;
    std::string m_message;
};

struct MenuCompileOptions
{
    // The material of a name, or null when there is none (the source is then in error). Without a
    // finder, naming a material is an error.
    std::function<Material*(const char* name)> findMaterial;
    // The same for sound alias lists (an item's focusSound).
    std::function<snd_alias_list_t*(const char* name)> findSound;
};

// Every record the compiler made, and the texts they point to; the records stay where they are for as
// long as this lives.
struct MenuCompiled
{
    // The source's menu list, or null when it has none.
    MenuList* list = nullptr;
    // Every menu of the source, in source order.
    std::vector<menuDef_t*> menus;

    // ---- storage ----
    std::deque<std::string> strings;
    std::deque<MenuList> lists;
    std::deque<menuDef_t> menuRecords;
    std::deque<itemDef_s> items;
    std::deque<ItemKeyHandler> keyHandlers;
    std::deque<listBoxDef_s> listBoxes;
    std::deque<editFieldDef_s> editFields;
    std::deque<multiDef_s> multis;
    std::deque<expressionEntry> entries;
    std::deque<std::vector<expressionEntry*>> entryArrays;
    std::deque<std::vector<itemDef_s*>> itemArrays;
    std::deque<std::vector<menuDef_t*>> menuArrays;

    // A menu of the source by name (case ignored), or null.
    menuDef_t* FindMenu(const char* name) const;
};

// Compiles a whole source; the menu list takes listName (its block in the source names its menus).
// Raises MenuCompileError on the first fault.
void MenuCompiler_Compile(const std::string& fileName, const std::string& text, const char* listName,
                          const MenuCompileOptions& options, MenuCompiled* out);
std::unique_ptr<MenuCompiled> MenuCompiler_Compile(const std::string& fileName, const std::string& text,
                                                   const char* listName = "",
                                                   const MenuCompileOptions& options = {});

// One infix expression into the token list the evaluator reads (entries owned by out). Parentheses must
// pair unless checkParens is false. Raises MenuCompileError naming fileName and line.
statement_s MenuCompiler_Expression(const std::string& fileName, int line, const std::string& text,
                                    MenuCompiled* out, bool checkParens = true);

// The operator of a function name as written in menus (case ignored), or OP_NOOP when none.
operationEnum MenuCompiler_FunctionOp(const char* name);
