/*
 * Runs an ImGui context on the OpenGL 3 backend, with SDL2 feeding it input when there is a
 * window, and draws the game's text labels through it. A frame starts with NewFrame, then takes
 * labels and other ImGui calls, and ends with Render. Labels with a sortingOrder are left to
 * DrawCanvasLabels, which sends them to GL at once so that later drawing can cover them; the
 * others wait for Render. _ok records whether the backends started.
 */
#include "engine/render/ImGuiLayer.h"

#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>
#ifndef __EMSCRIPTEN__  // the browser's events reach the game through engine/web, not ImGui
#include <SDL.h>
#include <backends/imgui_impl_sdl.h>
#endif

#include <algorithm>
#include <filesystem>
#include <string>

namespace sg {
namespace {

// The game's text face: DejaVu Sans Bold from Debian's fonts-dejavu-core, rasterised once at
// this size and scaled per label. Without it, styled labels scale the debug font.
constexpr const char* kGameFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr float kGameFontPixels = 48.0f;

}  // namespace

ImGuiLayer::ImGuiLayer(SDL_Window* window, void* glContext) : _window(window) {
  IMGUI_CHECKVERSION();
  _context = ImGui::CreateContext();
  ImGui::SetCurrentContext(_context);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no layout file next to the game
  ImGui::StyleColorsDark();
  // Added first, so it is ImGui's default font and the plain label windows use it.
  io.Fonts->AddFontDefault();
  std::error_code ec;
  // Checked beforehand because ImGui asserts on a font file it cannot open; the error_code
  // overload keeps the check from throwing.
  if (std::filesystem::is_regular_file(kGameFontFile, ec))
    _gameFont = io.Fonts->AddFontFromFileTTF(kGameFontFile, kGameFontPixels);
#ifdef __EMSCRIPTEN__
  static_cast<void>(glContext);
  _ok = ImGui_ImplOpenGL3_Init("#version 300 es");
#else
  if (window != nullptr && !ImGui_ImplSDL2_InitForOpenGL(window, glContext)) return;
  _ok = ImGui_ImplOpenGL3_Init("#version 330 core");
  // The destructor shuts the backends down only when _ok is set, so a half-finished start is
  // undone here.
  if (!_ok && window != nullptr) ImGui_ImplSDL2_Shutdown();
#endif
}

ImGuiLayer::~ImGuiLayer() {
  ImGui::SetCurrentContext(_context);
  // The list points at shared data owned by the context, so it goes before the context does.
  if (_canvasDraw != nullptr) IM_DELETE(_canvasDraw);
  if (_ok) {
    ImGui_ImplOpenGL3_Shutdown();
#ifndef __EMSCRIPTEN__
    if (_window != nullptr) ImGui_ImplSDL2_Shutdown();
#endif
  }
  ImGui::DestroyContext(_context);
}

// The backends' own NewFrame calls come before ImGui::NewFrame, which reads the display size and
// time they set.
void ImGuiLayer::NewFrame(int width, int height, float deltaTime) {
  ImGui::SetCurrentContext(_context);
  ImGui_ImplOpenGL3_NewFrame();
#ifndef __EMSCRIPTEN__
  // The else belongs to the block after the #endif. Without a window, and in the browser build,
  // that block supplies the size and time from the parameters.
  if (_window != nullptr) {
    ImGui_ImplSDL2_NewFrame();
  } else
#endif
  {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
    io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
    // ImGui requires a positive time step, so a frame with deltaTime 0 passes 0.0001.
    io.DeltaTime = std::max(deltaTime, 1e-4f);
  }
  ImGui::NewFrame();
}

// Automatic labels share one window that stacks them at the top-left, styled ones go to the
// foreground list, and each remaining one gets a bare window at its rectangle.
void ImGuiLayer::DrawLabels(const DebugLabelList& labels) {
  bool anyAutomatic = false;
  for (const auto& l : labels.labels) anyAutomatic = anyAutomatic || (l.automatic && !l.sortingOrder);
  constexpr ImGuiWindowFlags kBare = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs |
                                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                     ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoBackground;
  // The window is opened only when it has a line to show.
  if (anyAutomatic) {
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::Begin("##debug-labels", nullptr, kBare | ImGuiWindowFlags_AlwaysAutoResize);
    for (const auto& l : labels.labels)
      if (l.automatic && !l.sortingOrder) ImGui::TextUnformatted(l.text.c_str());
    ImGui::End();
  }
  int index = 0;
  for (const auto& l : labels.labels) {
    if (l.automatic || l.sortingOrder) continue;
    if (l.style.height > 0.0f || l.style.centered || l.style.shadow || l.style.outline) {
      DrawStyledLabel(*ImGui::GetForegroundDrawList(), l);
      continue;
    }
    // GUI rectangles are in window points from the top-left, as ImGui's are.
    ImGui::SetNextWindowPos(ImVec2(l.rect.x, l.rect.y));
    // ImGui takes a size of 0 as a request to fit that axis to the content, so at least 1 is
    // passed.
    ImGui::SetNextWindowSize(ImVec2(std::max(l.rect.width, 1.0f), std::max(l.rect.height, 1.0f)));
    // Each window needs its own id, since a repeated one would append to the earlier window.
    const std::string id = "##debug-label-" + std::to_string(index++);
    ImGui::Begin(id.c_str(), nullptr, kBare);
    // Passed through "%s" so that a percent sign in the text is not read as a format.
    ImGui::TextWrapped("%s", l.text.c_str());
    ImGui::End();
  }
}

// which holds indices into labels.labels. Call it after NewFrame, which sets up the display size
// and shared draw data used here.
void ImGuiLayer::DrawCanvasLabels(const DebugLabelList& labels, std::span<const std::size_t> which) {
  if (!_ok || which.empty()) return;
  ImGui::SetCurrentContext(_context);
  // A list of our own, drawn at once: the frame's own lists are drawn only at Render, over
  // every canvas.
  if (_canvasDraw == nullptr) _canvasDraw = IM_NEW(ImDrawList)(ImGui::GetDrawListSharedData());
  ImDrawList& draw = *_canvasDraw;
  draw._ResetForNewFrame();
  // The reset emptied the texture and clip stacks, so both are pushed again on each call. Both
  // fonts live in one atlas, so one texture serves all the labels.
  draw.PushTextureID(ImGui::GetIO().Fonts->TexID);
  draw.PushClipRectFullScreen();
  // An automatic label of a canvas has no layout of its own: it starts at the top-left corner.
  for (const std::size_t i : which) DrawStyledLabel(draw, labels.labels[i]);
  ImDrawList* lists[] = {&draw};
  ImDrawData data;
  data.Valid = true;
  data.CmdLists = lists;
  data.CmdListsCount = 1;
  data.TotalVtxCount = draw.VtxBuffer.Size;
  data.TotalIdxCount = draw.IdxBuffer.Size;
  data.DisplayPos = ImVec2(0.0f, 0.0f);
  data.DisplaySize = ImGui::GetIO().DisplaySize;
  data.FramebufferScale = ImGui::GetIO().DisplayFramebufferScale;
  ImGui_ImplOpenGL3_RenderDrawData(&data);
}

void ImGuiLayer::DrawStyledLabel(ImDrawList& drawList, const DebugLabelList::Label& l) {
  // Drawn straight into a draw list: no window, so no padding and no clipping to a window's
  // size.
  ImFont* font = _gameFont != nullptr ? _gameFont : ImGui::GetFont();
  const float size = l.style.height > 0.0f ? l.style.height : ImGui::GetFontSize();
  ImDrawList* draw = &drawList;
  // Measuring stops at the rectangle's width and nothing wraps. A width of 0 measures without a
  // practical limit.
  const ImVec2 extent = font->CalcTextSizeA(size, l.rect.width > 0.0f ? l.rect.width : 1e6f, 0.0f, l.text.c_str());
  ImVec2 at(l.rect.x, l.rect.y);
  // With x 100, width 200 and text 80 wide, the text starts at 100 + 0.5 * 120 = 160. With width 0
  // it starts at 60, centred on x itself.
  if (l.style.centered) {
    at.x += 0.5f * (l.rect.width - extent.x);
    at.y += 0.5f * (l.rect.height - extent.y);
  }
  const auto packed = [](const Color& c) { return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a)); };
  // The rim is 2.16 pixels at size 48 and never below 1. Its alpha follows the label's, so a
  // fading label fades with its rim.
  if (l.style.outline) {
    // Eight dark copies around the text make its rim.
    const float rim = std::max(1.0f, size * 0.045f);
    const ImU32 dark = packed(Color(0.05f, 0.07f, 0.2f, 0.85f * l.style.color.a));
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        if (dx != 0 || dy != 0)
          draw->AddText(font, size, ImVec2(at.x + rim * static_cast<float>(dx), at.y + rim * static_cast<float>(dy)),
                        dark, l.text.c_str());
  }
  if (l.style.shadow) {
    const float step = std::max(1.0f, size * 0.06f);
    draw->AddText(font, size, ImVec2(at.x + step, at.y + step),
                  packed(Color(0.0f, 0.0f, 0.0f, 0.45f * l.style.color.a)), l.text.c_str());
  }
  // Drawn last, so the text lies over its rim and shadow.
  draw->AddText(font, size, at, packed(l.style.color), l.text.c_str());
}

// Closes the frame opened by NewFrame and draws its windows and foreground labels, over the canvas
// labels already sent to GL.
void ImGuiLayer::Render() {
  ImGui::SetCurrentContext(_context);
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

// ImGui sees the event first; the result then tells whether it claims that kind of input. The
// flags behind it are refreshed by ImGui::NewFrame, so the answer reflects the latest frame begun.
bool ImGuiLayer::ProcessEvent(const SDL_Event& event) {
#ifdef __EMSCRIPTEN__
  static_cast<void>(event);
  return false;
#else
  if (!_ok || _window == nullptr) return false;
  ImGui::SetCurrentContext(_context);
  ImGui_ImplSDL2_ProcessEvent(&event);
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
#endif
}

// Testing _ok first keeps a layer that did not start from claiming input.
bool ImGuiLayer::wantsPointer() const { return _ok && ImGui::GetIO().WantCaptureMouse; }
bool ImGuiLayer::wantsKeyboard() const { return _ok && ImGui::GetIO().WantCaptureKeyboard; }

}  // namespace sg
