#include "engine/render/GlProgram.h"

#include <epoxy/gl.h>

#include <vector>

namespace sg {
namespace {

unsigned Compile(GLenum stage, std::string_view body, std::string& error) {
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
    std::vector<char> log(static_cast<size_t>(len) + 1, '\0');
    glGetShaderInfoLog(s, len, nullptr, log.data());
    error = std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log.data();
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

GlProgram::~GlProgram() {
  if (_id != 0) glDeleteProgram(_id);
}

bool GlProgram::Build(std::string_view vertexBody, std::string_view fragmentBody, std::string& error) {
  const GLuint vs = Compile(GL_VERTEX_SHADER, vertexBody, error);
  if (vs == 0) return false;
  const GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentBody, error);
  if (fs == 0) {
    glDeleteShader(vs);
    return false;
  }
  _id = glCreateProgram();
  glAttachShader(_id, vs);
  glAttachShader(_id, fs);
  glLinkProgram(_id);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(_id, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetProgramiv(_id, GL_INFO_LOG_LENGTH, &len);
    std::vector<char> log(static_cast<size_t>(len) + 1, '\0');
    glGetProgramInfoLog(_id, len, nullptr, log.data());
    error = std::string("link: ") + log.data();
    return false;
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
    _uniforms[n] = {glGetUniformLocation(_id, name), type, size};
  }
  return true;
}

const GlProgram::Uniform* GlProgram::Find(std::string_view name) const {
  const auto it = _uniforms.find(std::string(name));
  return it == _uniforms.end() ? nullptr : &it->second;
}

int GlProgram::Loc(std::string_view name) const {
  const Uniform* u = Find(name);
  return u != nullptr ? u->location : -1;
}

}  // namespace sg
