/*
 * Draws Dear ImGui over the frame through its OpenGL 3 backend, with the SDL2 backend supplying
 * size, timing and input when there is a window. A frame runs NewFrame, then DrawLabels and any
 * other UI, then Render, while window events arrive through ProcessEvent. ImGui works on one
 * global current context, so the calls that start, finish or feed a frame select this layer's own
 * first; DrawLabels relies on NewFrame having done so.
 */
#include "engine/ui/ImGuiLayer.h"

#include <SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <string>

namespace sg {

ImGuiLayer::ImGuiLayer(SDL_Window* window, void* glContext) : _window(window) {
  IMGUI_CHECKVERSION();
  _context = ImGui::CreateContext();
  ImGui::SetCurrentContext(_context);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no layout file next to the game
  ImGui::StyleColorsDark();
  // On failure _ok stays false, so the destructor shuts down no backend and frees only the
  // context.
  if (window != nullptr && !ImGui_ImplSDL2_InitForOpenGL(window, glContext)) return;
  _ok = ImGui_ImplOpenGL3_Init("#version 330 core");
  // The SDL half is undone here because the destructor touches the backends only when both came
  // up.
  if (!_ok && window != nullptr) ImGui_ImplSDL2_Shutdown();
}

ImGuiLayer::~ImGuiLayer() {
  ImGui::SetCurrentContext(_context);
  if (_ok) {
    ImGui_ImplOpenGL3_Shutdown();
    if (_window != nullptr) ImGui_ImplSDL2_Shutdown();
  }
  ImGui::DestroyContext(_context);
}

void ImGuiLayer::NewFrame(int width, int height, float deltaTime) {
  ImGui::SetCurrentContext(_context);
  ImGui_ImplOpenGL3_NewFrame();
  if (_window != nullptr) {
    ImGui_ImplSDL2_NewFrame();
  } else {
    // Without a window no platform backend fills these in. ImGui needs a time step above zero, so
    // a deltaTime of 0 becomes 0.0001.
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
    io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
    io.DeltaTime = std::max(deltaTime, 1e-4f);
  }
  ImGui::NewFrame();
}

void ImGuiLayer::DrawLabels(const DebugLabelList& labels) {
  bool anyAutomatic = false;
  for (const auto& l : labels.labels) anyAutomatic = anyAutomatic || l.automatic;
  constexpr ImGuiWindowFlags kBare = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs |
                                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                     ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoBackground;
  if (anyAutomatic) {
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::Begin("##debug-labels", nullptr, kBare | ImGuiWindowFlags_AlwaysAutoResize);
    for (const auto& l : labels.labels)
      if (l.automatic) ImGui::TextUnformatted(l.text.c_str());
    ImGui::End();
  }
  int index = 0;
  for (const auto& l : labels.labels) {
    if (l.automatic) continue;
    // GUI rectangles are in window points from the top-left, as ImGui's are.
    ImGui::SetNextWindowPos(ImVec2(l.rect.x, l.rect.y));
    // ImGui reads a size of 0 as "fit to content", so an empty rect is raised to 1 point.
    ImGui::SetNextWindowSize(ImVec2(std::max(l.rect.width, 1.0f), std::max(l.rect.height, 1.0f)));
    // ImGui tells windows apart by name, so each placed label needs its own; automatic ones don't
    // use up a number.
    const std::string id = "##debug-label-" + std::to_string(index++);
    ImGui::Begin(id.c_str(), nullptr, kBare);
    ImGui::TextWrapped("%s", l.text.c_str());
    ImGui::End();
  }
}

void ImGuiLayer::Render() {
  ImGui::SetCurrentContext(_context);
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

bool ImGuiLayer::ProcessEvent(const SDL_Event& event) {
  if (!_ok || _window == nullptr) return false;
  ImGui::SetCurrentContext(_context);
  ImGui_ImplSDL2_ProcessEvent(&event);
  // ImGui has the event by now in either case; the result only tells the caller whether to keep it
  // from the game.
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
    case SDL_MOUSEMOTION:
      return wantsPointer();
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
      return wantsKeyboard();
    default:
      return false;
  }
}

bool ImGuiLayer::wantsPointer() const { return _ok && ImGui::GetIO().WantCaptureMouse; }
bool ImGuiLayer::wantsKeyboard() const { return _ok && ImGui::GetIO().WantCaptureKeyboard; }

}  // namespace sg
