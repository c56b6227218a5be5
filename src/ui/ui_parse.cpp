// The small text parsers of action scripts: tokens with their localization, integers, floats and colours,
// each advancing a cursor into the script's text.
#include "ui/ui_menus.h"

#include "core/com_parse.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/localization.h"
#include "core/q_shared.h"

#include <cstdlib>

// Each parser takes its tokens from the current line through Com_ParseOnLine, which moves the
// caller's cursor, and returns 1 on success or 0 when nothing could be read. The number parsers
// refuse an empty token, while String_Parse accepts one and yields an empty string. Text that is
// not a number still succeeds, as 0.
int String_Parse(const char** p, char* out, int len)
{
    if (!p || !*p)
        return 0;
    const char* token = Com_ParseOnLine(p);
    if (!*p)
        return 0;
    if (token[0] == '@')
    {
        if (const char* translated = SEH_StringEd_GetString(token + 1))
        {
            I_strncpyz(out, translated, len);
            return 1;
        }
        if (Dvar_GetBool("loc_warnings"))
        {
            if (Dvar_GetBool("loc_warningsAsErrors"))
                Com_Error(ERR_LOCALIZATION, "Could not translate menu string reference %s", token);
            Com_PrintWarning(CON_CHANNEL_UI, "WARNING: Could not translate menu string reference %s\n",
                             token);
        }
    }
    // Plain text arrives here, and so does a reference without a translation, which is then shown
    // with its '@'.
    I_strncpyz(out, token, len);
    return 1;
}

int Int_Parse(const char** p, int* i)
{
    if (!p || !*p)
        return 0;
    const char* token = Com_ParseOnLine(p);
    if (!token || !token[0])
        return 0;
    *i = atoi(token);
    return 1;
}

int Float_Parse(const char** p, float* f)
{
    if (!p || !*p)
        return 0;
    const char* token = Com_ParseOnLine(p);
    if (!token || !token[0])
        return 0;
    *f = static_cast<float>(atof(token));
    return 1;
}

// Failing on the third component returns 0 with the first two already overwritten and the cursor
// moved.
int Color_Parse(const char** p, float (*c)[4])
{
    for (int i = 0; i < 4; ++i)
        if (!Float_Parse(p, &(*c)[i]))
            return 0;
    return 1;
}
