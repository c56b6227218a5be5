// What the item text painters take from menu painting, the visibility rules and the front end's owner
// draws, with the least behaviour until those are built: a fade step and window coordinates as painting
// has them, the dvar test over the item's value list, and owner draws of no width.
#include "ui/ui_runtime.h"

#include "core/dvar.h"
#include "core/q_shared.h"

void Fade(int* flags, float* f, float clamp, int* nextTime, int offsetTime, int bFlags, float fadeAmount,
          float fadeInAmount, UiContext* dc)
{
    if (!(*flags & (WINDOW_FADINGOUT | WINDOW_FADINGIN)))
        return;
    if (dc->realTime <= *nextTime)
        return;
    *nextTime = dc->realTime + offsetTime;
    if (*flags & WINDOW_FADINGOUT)
    {
        *f -= fadeAmount;
        if (bFlags && *f <= 0.0f)
            *flags &= ~static_cast<int>(WINDOW_FADINGOUT | WINDOW_VISIBLE);
        return;
    }
    *f += fadeInAmount;
    if (*f >= clamp)
    {
        *f = clamp;
        if (bFlags)
            *flags &= ~static_cast<int>(WINDOW_FADINGIN);
    }
}

void ToWindowCoords(float* x, float* y, const windowDef_t* window)
{
    if (window->border)
    {
        *x += window->borderSize;
        *y += window->borderSize;
    }
    *x += window->rect.x;
    *y += window->rect.y;
}

int Item_EnableShowViaDvar(const itemDef_s* item, int flag)
{
    if (!item->enableDvar || !*item->enableDvar || !item->dvarTest || !*item->dvarTest)
        return 1;
    const char* value = Dvar_GetVariantString(item->dvarTest);
    const bool holdsFlag = (item->dvarFlags & flag) != 0;
    const char* list = item->enableDvar;
    char token[1024];
    while (String_Parse(&list, token, sizeof(token)))
    {
        if (token[0] == ';' && !token[1])
            continue;
        if (!I_stricmp(token, value))
            return holdsFlag ? 1 : 0;
    }
    return holdsFlag ? 0 : 1;
}

int UI_OwnerDrawWidth(int ownerDraw, Font_s* font, float scale)
{
    return 0;
}
