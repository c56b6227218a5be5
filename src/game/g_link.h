// Linking an entity to a tag of another, so that it follows the parent.
#pragma once

struct gentity_s;

// Links ent to the parent's tag (0: the parent's origin) at the given offset and angles from it; 1 when
// linked, 0 when the link cannot be made.
int G_EntLinkToWithOffset(gentity_s* ent, gentity_s* parent, unsigned int tagName, const float* originOffset,
                          const float* anglesOffset);
