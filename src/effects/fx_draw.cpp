// Owned by helper C; the bodies below only let the tree link until the real ones land.
#include "effects/fx_draw.h"

void FX_GetNullReflection(FxReflectParams& reflect)
{
    reflect = {false, 0.0f, 1.0f};
}

unsigned int FX_RegionForReflect(const FxReflectParams& reflect)
{
    return reflect.enabled ? FX_REGION_REFLECTED : FX_REGION_EMISSIVE;
}

void FX_DrawElement(FxSystem*, const FxElemDef*, FxElem*, FxDrawState*) {}
void FX_SetupVisualState(const FxElemDef*, const FxEffect*, int, float, FxElemPreVisualState*) {}
void FX_EvaluateSize(FxElemPreVisualState*, FxElemVisualState*) {}
void FX_EvaluateVisAlpha(FxElemPreVisualState*, FxElemVisualState*) {}
void FX_EvaluateVisualState(FxElemPreVisualState*, float, FxElemVisualState*) {}
unsigned int FX_EvaluateDistanceFade(const FxElemDef*, const FxCamera*, const float*)
{
    return 255;
}
const FxElemVisuals& FX_ChooseVisual(const FxElemDef* elemDef, int)
{
    return elemDef->visuals.instance;
}
bool FX_CullElementForDraw_Sprite(const FxDrawState*)
{
    return false;
}
bool FX_CullElementForDraw_Tail(const FxDrawState*)
{
    return false;
}
bool FX_CullElement_Line(const FxDrawState*)
{
    return false;
}
void FX_DrawNonSpriteEffect(FxSystem*, FxEffect*, unsigned int, int, const FxReflectParams&) {}
void FX_DrawNonSpriteElems(FxSystem*, const FxReflectParams&) {}
void FX_DrawSpotLight(FxSystem*) {}
