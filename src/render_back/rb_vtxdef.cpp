// The vertex-definition queries: one row per attribute with an array, saying where its component type, its
// fraction bits and its descriptor field lie.
#include "render_back/rb_vtxdef.h"

#include "vrx/vrx_section.h"

#include <cstdint>
#include <iterator>

namespace
{
constexpr int FIRST_ARRAY_ATTR = 9; // position; the table runs to texture coordinate 7 (20)

enum VatWord : uint8_t
{
    VAT_A,
    VAT_B,
    VAT_C,
    VAT_NONE, // the attribute has no fraction field
};

struct AttrFields
{
    uint8_t typeWord; // VatWord
    uint8_t typeShift;
    uint8_t fracWord; // VatWord
    uint8_t fracShift;
    uint8_t descHi; // 0 vcd_lo, 1 vcd_hi
    uint8_t descShift;
};

// Position, normal, the two colours and the eight texture coordinates; component types are 3 bits wide,
// fractions 5 and descriptors 2.
constexpr AttrFields ATTR_FIELDS[] = {
    {VAT_A, 1, VAT_A, 4, 0, 9},      {VAT_A, 10, VAT_NONE, 0, 0, 11}, {VAT_A, 14, VAT_NONE, 0, 0, 13},
    {VAT_A, 18, VAT_NONE, 0, 0, 15}, {VAT_A, 22, VAT_A, 25, 1, 0},    {VAT_B, 1, VAT_B, 4, 1, 2},
    {VAT_B, 10, VAT_B, 13, 1, 4},    {VAT_B, 19, VAT_B, 22, 1, 6},    {VAT_B, 28, VAT_C, 0, 1, 8},
    {VAT_C, 6, VAT_C, 9, 1, 10},     {VAT_C, 15, VAT_C, 18, 1, 12},   {VAT_C, 24, VAT_C, 27, 1, 14},
};
static_assert(std::size(ATTR_FIELDS) == 12);

const AttrFields* FieldsOf(int attr)
{
    const int row = attr - FIRST_ARRAY_ATTR;
    if (row < 0 || row >= int(std::size(ATTR_FIELDS)))
        return nullptr;
    return &ATTR_FIELDS[row];
}

uint32_t VatWordOf(const vrxVtxDef* vtxDef, uint8_t word)
{
    return word == VAT_A ? vtxDef->VatA : word == VAT_B ? vtxDef->VatB : vtxDef->VatC;
}
} // namespace

int R_WiiGetComponentType(const vrxVtxDef* vtxDef, int attr)
{
    const AttrFields* f = FieldsOf(attr);
    if (!f)
        return -1;
    return int(VatWordOf(vtxDef, f->typeWord) >> f->typeShift & 7);
}

int R_WiiGetComponentAttrType(const vrxVtxDef* vtxDef, int attr)
{
    const AttrFields* f = FieldsOf(attr);
    if (!f)
        return -1;
    const uint32_t word = f->descHi ? vtxDef->VCD.vcd_hi : vtxDef->VCD.vcd_lo;
    return int(word >> f->descShift & 3);
}

unsigned int R_WiiGetComponentFrac(const vrxVtxDef* vtxDef, int attr)
{
    const AttrFields* f = FieldsOf(attr);
    if (!f || f->fracWord == VAT_NONE)
        return 0;
    return VatWordOf(vtxDef, f->fracWord) >> f->fracShift & 31;
}

int R_WiiGetIndexStride(const vrxVtxDef* vtxDef)
{
    int stride = 0;
    for (uint32_t i = 0; i < vtxDef->NComponents; ++i)
        stride += R_WiiGetComponentAttrType(vtxDef, vtxDef->Components[i].Attr) == 2 ? 1 : 2;
    return stride;
}

int R_WiiGetComponentIndexOffset(const vrxVtxDef* vtxDef, int attr)
{
    int offset = 0;
    for (uint32_t i = 0; i < vtxDef->NComponents; ++i)
    {
        const int attrOfComponent = vtxDef->Components[i].Attr;
        if (attrOfComponent == attr)
            return offset;
        offset += R_WiiGetComponentAttrType(vtxDef, attrOfComponent) == 2 ? 1 : 2;
    }
    return -1;
}
