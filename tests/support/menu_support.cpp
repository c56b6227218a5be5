// Menus for the suites: compiling source text and writing the records into a zone.
#include "support/menu_support.h"

#include "core/q_shared.h"
#include "sound/sound.h"

#include <gtest/gtest.h>

Material* MenuSupportAssets::FindMaterial(const char* name)
{
    for (Material& m : materials)
        if (!I_stricmp(m.info.name, name))
            return &m;
    names.emplace_back(name);
    stateBits.emplace_back();
    Material& m = materials.emplace_back();
    m = {};
    m.info.name = names.back().c_str();
    m.info.textureAtlasRowCount = 1;
    m.info.textureAtlasColumnCount = 1;
    m.stateBitsTable = &stateBits.back();
    m.stateBitsCount = 1;
    return &m;
}

snd_alias_list_t* MenuSupportAssets::FindSound(const char* name)
{
    for (snd_alias_list_t& s : sounds)
        if (!I_stricmp(s.aliasName, name))
            return &s;
    names.emplace_back(name);
    snd_alias_list_t& s = sounds.emplace_back();
    s = {};
    s.aliasName = names.back().c_str();
    return &s;
}

MenuCompileOptions MenuSupportAssets::Options()
{
    MenuCompileOptions options;
    options.findMaterial = [this](const char* name) { return FindMaterial(name); };
    options.findSound = [this](const char* name) { return FindSound(name); };
    return options;
}

std::unique_ptr<MenuCompiled> MenuSupport_Compile(const std::string& text, const char* listName,
                                                  MenuSupportAssets* assets)
{
    try
    {
        // Without a holder, naming a material or sound is a fault.
        return MenuCompiler_Compile("test.menu", text, listName,
                                    assets ? assets->Options() : MenuCompileOptions{});
    }
    catch (const MenuCompileError& e)
    {
        ADD_FAILURE() << e.what();
        return nullptr;
    }
}

std::string MenuSupport_CompileError(const std::string& text)
{
    MenuSupportAssets assets;
    try
    {
        MenuCompiler_Compile("test.menu", text, "", assets.Options());
    }
    catch (const MenuCompileError& e)
    {
        return std::to_string(e.Line()) + ": " + e.Message();
    }
    return {};
}

statement_s MenuSupport_Expression(const std::string& text, MenuCompiled* out, bool checkParens)
{
    try
    {
        return MenuCompiler_Expression("test.menu", 1, text, out, checkParens);
    }
    catch (const MenuCompileError& e)
    {
        ADD_FAILURE() << e.what();
        return {};
    }
}

void MenuSupport_AddToZone(const MenuCompiled& menus, FFZone* zone)
{
    if (menus.list)
    {
        XAssetHeader h{};
        h.menuList = menus.list;
        zone->assets.push_back({ASSET_TYPE_MENULIST, h});
    }
    for (menuDef_t* menu : menus.menus)
    {
        XAssetHeader h{};
        h.menu = menu;
        zone->assets.push_back({ASSET_TYPE_MENU, h});
    }
}

std::vector<uint8_t> MenuSupport_WriteZone(const MenuCompiled& menus)
{
    FFZone zone;
    MenuSupport_AddToZone(menus, &zone);
    return FF_WriteZone(zone);
}
