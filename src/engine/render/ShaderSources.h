#pragma once
// Bodies of the built-in shaders, kept within GLSL ES 3.00 so that a GLES build can reuse
// them with its own version line. The lit fragment shaders are kFragmentHeader, then the fog
// chunk, the lighting chunk (for lit ones) and the body; particles take the header, the fog
// chunk and their body.
#include "engine/graphics/Material.h"

namespace sg::ShaderSources {

/// Bones the skinning vertex shader holds (the size of its uBones array); meshes with more are skinned on the CPU.
inline constexpr int kMaxGpuBones = 48;
/// Width in texels of the metaball shader's sphere textures (rows as many as needed).
inline constexpr int kMetaballTextureWidth = 1024;

/// Precision lines that the chunked fragment shaders start with.
extern const char* const kFragmentHeader;
/// applyFog(colour, world): fog with the distance from the camera.
extern const char* const kFogChunk;
/// shade(base, normal, world): the directional light, ambient, gloss, rim, translucency, shadow.
extern const char* const kLightingChunk;
extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
extern const char* const kDepthFragment;
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
extern const char* const kMetaballFragment;
extern const char* const kOverlayVertex;
extern const char* const kOverlayFragment;
extern const char* const kLineVertex;
extern const char* const kLineFragment;
extern const char* const kParticleVertex;
extern const char* const kParticleFragment;

}  // namespace sg::ShaderSources
