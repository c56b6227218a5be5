// The palette set-up the asset database needs of the graphics library, ahead of the rest of the library.
#include "vrx/vrx_db.h"

#include <cstring>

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
