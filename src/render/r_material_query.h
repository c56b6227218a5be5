// What the 2-D writers ask of a material: the default one, and whether a material suits a 2-D pass.
#pragma once

struct Material;

const Material* R_DefaultMaterial();
bool Material_IsDefault(const Material* material);
// A lit or emissive technique: the material draws with fog, which a 2-D pass has not.
bool Material_HasFogableTechnique(const Material* material);
// State bit 0x10: the material tests or writes the depth buffer.
bool Material_UsesDepthBuffer(const Material* material);
// The material's technique set is marked as a movie's.
bool Material_IsCinematic(const Material* material);
