// Dvars exported as config-string key/value pairs.
//
// The config strings themselves are not kept until the server is built: each pair is handed on and
// dropped.
#include "core/dvar.h"
#include "server/server.h"

#ifdef BRANDVELL_TEST_HOOKS
void (*sv_configValueForKeyHook)(int start, int max, const char* key, const char* value);
#endif

void SV_SetConfigValueForKey(int start, int max, const char* key, const char* value)
{
#ifdef BRANDVELL_TEST_HOOKS
    if (sv_configValueForKeyHook)
        sv_configValueForKeyHook(start, max, key, value);
#endif
}

namespace
{
struct ConfigWalk
{
    int start;
    int max;
    int bit;
};

void SV_SetConfigSingle(const dvar_s* dvar, void* userData)
{
    const auto* walk = static_cast<const ConfigWalk*>(userData);
    if (dvar->flags & walk->bit)
        SV_SetConfigValueForKey(walk->start, walk->max, dvar->name, Dvar_DisplayableValue(dvar));
}
} // namespace

void SV_SetConfig(int start, int max, int bit)
{
    ConfigWalk walk = {start, max, bit};
    Dvar_ForEach(SV_SetConfigSingle, &walk);
}
