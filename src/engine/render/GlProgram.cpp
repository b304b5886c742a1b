/*
 * Turns a vertex and a fragment body into a linked GL program with a table of its active uniforms.
 * Build compiles both stages, links them and asks the driver once for the uniforms; lookups by
 * name then read the table without calling GL. Build needs a current GL context, and before its
 * first success every lookup misses.
 */
#include "engine/render/GlProgram.h"
#include "engine/render/GlApi.h"

#include <vector>

namespace sg {
namespace {

// The compiled shader's name (never 0), or the compiler's log.
Result<unsigned> Compile(GLenum stage, std::string_view body) {
  const GLuint s = glCreateShader(stage);
  const std::string source = std::string(GlProgram::kVersionLine) + std::string(body);
  const char* text = source.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
    // One char more than the reported length, so a driver that reports 0 still leaves a
    // terminated, empty string to read.
    std::vector<char> log(static_cast<size_t>(len) + 1, '\0');
    glGetShaderInfoLog(s, len, nullptr, log.data());
    glDeleteShader(s);
    return Failure{std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log.data()};
  }
  return s;
}

}  // namespace

GlProgram::~GlProgram() {
  if (_id != 0) glDeleteProgram(_id);
}

Result<void> GlProgram::Build(std::string_view vertexBody, std::string_view fragmentBody) {
  const Result<unsigned> vertex = Compile(GL_VERTEX_SHADER, vertexBody);
  if (vertex.HasError()) return Failure{vertex.GetError()};
  const Result<unsigned> fragment = Compile(GL_FRAGMENT_SHADER, fragmentBody);
  if (fragment.HasError()) {
    glDeleteShader(vertex.Get());
    return Failure{fragment.GetError()};
  }
  const GLuint vs = vertex.Get(), fs = fragment.Get();
  _id = glCreateProgram();
  glAttachShader(_id, vs);
  glAttachShader(_id, fs);
  glLinkProgram(_id);
  // GL keeps a deleted shader alive while it is attached to a program, so both names can go here
  // whether the link worked or not.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(_id, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetProgramiv(_id, GL_INFO_LOG_LENGTH, &len);
    std::vector<char> log(static_cast<size_t>(len) + 1, '\0');
    glGetProgramInfoLog(_id, len, nullptr, log.data());
    // The failed program stays in _id, and the destructor deletes it.
    return Failure{std::string("link: ") + log.data()};
  }
  // The active uniforms, by bare name.
  GLint count = 0;
  glGetProgramiv(_id, GL_ACTIVE_UNIFORMS, &count);
  for (GLint i = 0; i < count; ++i) {
    char name[256];
    GLsizei len = 0;
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(_id, static_cast<GLuint>(i), sizeof(name), &len, &size, &type, name);
    std::string n(name, static_cast<size_t>(len));
    if (const auto bracket = n.find('['); bracket != std::string::npos) n.resize(bracket);
    // The key is the name cut at the bracket, while the location is asked for with the full name
    // the driver gave: "_Positions[0]" is stored as "_Positions".
    _uniforms[n] = {glGetUniformLocation(_id, name), type, size};
  }
  return {};
}

const GlProgram::Uniform* GlProgram::Find(std::string_view name) const {
  const auto it = _uniforms.find(name);
  return it == _uniforms.end() ? nullptr : &it->second;
}

int GlProgram::Loc(std::string_view name) const {
  const Uniform* u = Find(name);
  return u != nullptr ? u->location : -1;
}

}  // namespace sg
