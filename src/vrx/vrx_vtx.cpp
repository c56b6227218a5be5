// Vertex formats and descriptors into the register shadow, and the palette set-up of colour-indexed images.
#include "vrx/vrx_vtx.h"

#include "vrx/vrx_cache.h"

#include <cstring>

static bool CPValid(int slot)
{
    return GPCache.cpvalid[slot >> 5] & vrxcache::Bit(slot);
}

// A format word owns only its definition's bits of a valid register; an invalid one has no other bits
// worth keeping, so it takes the word whole.
static void SetFormatWord(int slot, uint32_t mask, uint32_t word)
{
    if (!CPValid(slot))
        SetCPReg(slot, word);
    else
        SetCPField(slot, mask, word & mask);
}

void vrxSetVtxFmt(const vrxVtxDef* def)
{
    int f = int(def->fmtidx & 7);
    SetFormatWord(CP_VAT_A + f, def->MaskA, def->VatA);
    SetFormatWord(CP_VAT_B + f, def->MaskB, def->VatB);
    SetFormatWord(CP_VAT_C + f, def->MaskC, def->VatC);
}

void vrxSetVtxDesc(vrxVCDState vcd, int setSpec, uint32_t invtxspec)
{
    bool loChanged = !CPValid(CP_VCD_LO) || GPCache.cpregcache[CP_VCD_LO] != vcd.vcd_lo;
    SetCPReg(CP_VCD_LO, vcd.vcd_lo);
    SetCPReg(CP_VCD_HI, vcd.vcd_hi);
    // The pipe takes a new descriptor from both halves, so a new low half sends the high half with it.
    if (loChanged)
    {
        GPCache.cpdirty[CP_VCD_HI >> 5] |= vrxcache::Bit(CP_VCD_HI);
        GPCache.globaldirty = 1;
    }
    if (setSpec)
        SetXFReg(XF_INVTXSPEC, invtxspec);
}

void vrxInitPalette(vrxPalette* Palette, vrxPaletteFormat PalFormat, uint32_t NEntries, void* InPlaceAddress)
{
    memset(Palette, 0, sizeof(*Palette));
    if (PalFormat == VRXPAL_L8A8 || PalFormat == VRXPAL_R5G6B5 || PalFormat == VRXPAL_RGB5A3)
        Palette->PaletteFormat = (uint32_t)PalFormat;
    Palette->PaletteData = InPlaceAddress;
    Palette->PaletteSize = 2 * NEntries;
    Palette->InPlace = true;
    Palette->Dirty = true;
    GXInitTlutObj(&Palette->TlutObj, InPlaceAddress, (GXTlutFmt)Palette->PaletteFormat, (uint16_t)NEntries);
}
