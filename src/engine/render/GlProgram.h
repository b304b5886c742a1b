#pragma once
// A linked GL shader program with its active uniforms looked up once, by name (array
// uniforms under their bare name, "_Positions" for "_Positions[0]").
#include "engine/core/Result.h"
#include "engine/render/GlApi.h"

#include <string>
#include <string_view>
#include <functional>
#include <unordered_map>

namespace sg {

class GlProgram {
 public:
  struct Uniform {
    int location = -1;
    unsigned type = 0;  ///< GL type enum (GL_FLOAT, GL_INT, GL_FLOAT_VEC4, ...)
    int size = 1;       ///< array length
  };

  GlProgram() = default;
  ~GlProgram();
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;

  /// Compiles and links; the sources are bodies without a version line (one is prepended).
  Result<void> Build(std::string_view vertexBody, std::string_view fragmentBody);
  unsigned id() const { return _id; }
  /// The uniform of that name, or null when the program has none.
  const Uniform* Find(std::string_view name) const;
  /// Location of a uniform, -1 when absent (GL ignores -1).
  int Loc(std::string_view name) const;

  /// The version line our shader bodies are compiled with (desktop GL or WebGL2).
  static constexpr const char* kVersionLine = GlApi::kVersionLine;

 private:
  // Looked up by string_view without making a string: the draws ask many times a frame.
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };
  unsigned _id = 0;
  std::unordered_map<std::string, Uniform, NameHash, std::equal_to<>> _uniforms;
};

}  // namespace sg
