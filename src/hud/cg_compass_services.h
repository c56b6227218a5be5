// What the compass layers take from the HUD's drawing tools that is not built yet.
#pragma once

struct Material;

// The width and height of the image of the material's first texture.
float CG_GetPicWidth(Material* material);
float CG_GetPicHeight(Material* material);
