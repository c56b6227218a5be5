// Menus for the suites: menu source text compiled by the tools' compiler, and written into a zone to load.
#pragma once

#include "tools/ff_writer.h"
#include "tools/menu_compiler.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

// Materials and alias lists that menu sources name: a bare record of each name, made on first use and
// kept by the holder. A material has no technique set and one empty state-bits entry, as a zone's
// material of no set.
struct MenuSupportAssets
{
    std::deque<std::string> names;
    std::deque<Material> materials;
    std::deque<GfxStateBits> stateBits;
    std::deque<snd_alias_list_t> sounds;
    Material* FindMaterial(const char* name);
    snd_alias_list_t* FindSound(const char* name);
    MenuCompileOptions Options();
};

// The compiled source, or, on a fault, a failed test and null; listName names its menu list.
std::unique_ptr<MenuCompiled> MenuSupport_Compile(const std::string& text, const char* listName = "",
                                                  MenuSupportAssets* assets = nullptr);
// The compiler's message ("<line>: <message>") of a faulty source, or empty when it compiles.
std::string MenuSupport_CompileError(const std::string& text);
// One expression's token list (owned by out); a fault fails the test and gives an empty statement.
statement_s MenuSupport_Expression(const std::string& text, MenuCompiled* out, bool checkParens = true);

// The zone's assets for a compiled source: the alias lists of assets, which the menus name, then the
// menu list, when it has one, and every menu.
void MenuSupport_AddToZone(const MenuCompiled& menus, FFZone* zone, MenuSupportAssets* assets = nullptr);
// A whole fast file holding just those assets.
std::vector<uint8_t> MenuSupport_WriteZone(const MenuCompiled& menus, MenuSupportAssets* assets = nullptr);

// Field by field, a loaded menu (or list) against the compiled one it was written from: texts by their
// content, materials and alias lists by name, expressions entry by entry, type records by data type, and
// each item's parent the menu that holds it.
void MenuSupport_ExpectMenusEqual(const menuDef_t* loaded, const menuDef_t* compiled);
void MenuSupport_ExpectListsEqual(const MenuList* loaded, const MenuList* compiled);
