/*
 * Draws a full-screen overlay whose alpha Update drives through a small state machine: fade out,
 * sleep, fade in, end, destroy. The static starters build on one another: Out makes the overlay,
 * OutIn adds a callback that calls In, and the LoadScene overloads add the scene load after it.
 * Callbacks run in the order they were added, so the fade-in is already set when the load is asked
 * for. The count behind IsFading is kept in the world, not in the overlays.
 */
#include "game/Fade.h"

#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/graphics/Canvas.h"
#include "engine/graphics/Image.h"

namespace sg {

// The overlays of a world, counted by the world that holds them (modules outlive its objects).
struct FadeCount final : WorldModule {
  int overlays = 0;
};

namespace {

const FadeCount* CurrentCount() {
  const World* world = World::current();
  return world != nullptr ? world->GetModule<FadeCount>() : nullptr;
}

}  // namespace

// Without a current world the overlay is still made but goes uncounted, so IsFading does not see
// it.
Fade& Fade::createInstance() {
  SceneObject& object = SceneObject::Create("~Fade");
  Fade& fade = object.AddComponent<Fade>();
  fade.initComponents();
  SceneManager::DontDestroyOnLoad(object);
  if (World* world = World::current()) {
    fade._countedIn = &world->GetOrAddModule<FadeCount>();
    ++fade._countedIn->overlays;
  }
  return fade;
}

void Fade::initComponents() {
  SceneObject& object = gameObject();
  Canvas& canvas = object.AddComponent<Canvas>();
  canvas.renderMode = RenderMode::ScreenSpaceOverlay;
  canvas.sortingOrder = 100;
  object.AddComponent<PointerRaycaster>();

  SceneObject& imageObject = SceneObject::Create("~Fade_Image");
  Image& image = imageObject.AddComponent<Image>();
  rawImage = &image;
  imageObject.transform().SetParent(&transform(), false);
  image.anchorMin = {0.0f, 0.0f};
  image.anchorMax = {1.0f, 1.0f};
  image.offsetMin = {0.0f, 0.0f};
  image.offsetMax = {0.0f, 0.0f};

  // One white pixel is enough: the image's colour supplies the tint and the alpha.
  texture2D = std::make_shared<Texture2D>(1, 1, TextureFormat::ARGB32, false);
  texture2D->SetPixel(0, 0, Color::white());
  texture2D->Apply(true, true);
  image.texture = texture2D;
  image.color = Color(color.r, color.g, color.b, 0.0f);
}

Fade& Fade::Out() {
  Fade& fade = createInstance();
  fade.mode = Mode::FadeOut;
  // Zero marks a start not yet recorded: the first Update only notes the time and leaves the alpha
  // at 0.
  fade.startTime = 0.0f;
  return fade;
}

Fade& Fade::OutIn() {
  return Out().AddOnFadeOutComplete([](Fade& fade) { fade.In(); });
}

Fade& Fade::LoadScene() {
  // The active scene is looked up once the screen is opaque, not when LoadScene is called.
  return OutIn().AddOnFadeOutComplete(
      [](Fade&) { SceneManager::LoadScene(SceneManager::GetActiveScene().buildIndex()); });
}

Fade& Fade::LoadScene(const std::string& sceneName) {
  // The name is captured by value, since the caller's string may be gone when the callback runs.
  return OutIn().AddOnFadeOutComplete([sceneName](Fade&) { SceneManager::LoadScene(sceneName); });
}

Fade& Fade::LoadScene(int sceneBuildIndex) {
  return OutIn().AddOnFadeOutComplete([sceneBuildIndex](Fade&) { SceneManager::LoadScene(sceneBuildIndex); });
}

bool Fade::IsFading() { return Count() > 0; }

int Fade::Count() {
  const FadeCount* count = CurrentCount();
  return count != nullptr ? count->overlays : 0;
}

Fade& Fade::AddOnFadeOutComplete(Callback onFadeOutComplete) {
  onFadeOutCompleteList.push_back(std::move(onFadeOutComplete));
  return *this;
}

Fade& Fade::AddOnFadeInComplete(Callback onFadeInComplete) {
  onFadeInCompleteList.push_back(std::move(onFadeInComplete));
  return *this;
}

Fade& Fade::SetFadeTime(float time) {
  fadeTime = time;
  return *this;
}

Fade& Fade::SetColor(const Color& c) {
  color = c;
  SetImageAlpha(0.0f);
  return *this;
}

Fade& Fade::In() {
  startTime = 0.0f;
  mode = Mode::FadeIn;
  return *this;
}

// Both the End update and OnDestroy come here; clearing the pointer keeps the second call from
// counting down again.
void Fade::LeaveFadingCount() {
  if (_countedIn == nullptr) return;
  --_countedIn->overlays;
  _countedIn = nullptr;
}

void Fade::SetImageAlpha(float alpha) {
  if (Image* image = rawImage.get()) image->color = Color(color.r, color.g, color.b, alpha);
}

void Fade::RunFade(float now, float fromAlpha, float toAlpha, Mode next, const std::vector<Callback>& callbacks) {
  const float e = now - startTime;
  // With fadeTime 0.3 and e 0.15 a fade-out gives 0 + 1 * 0.15 / 0.3 = 0.5. A fadeTime of 0 never
  // reaches the division: e is not below it, so the fade completes at once.
  if (e < fadeTime) {
    SetImageAlpha(fromAlpha + (toAlpha - fromAlpha) * e / fadeTime);
    return;
  }
  SetImageAlpha(toAlpha);
  // The mode changes first, so that a callback's own change (In()) stands. A callback may add
  // to the list: walk a copy.
  mode = next;
  const std::vector<Callback> toCall = callbacks;
  for (const Callback& c : toCall) c(*this);
}

void Fade::Update() {
  const float now = Time::realtimeSinceStartup();
  if (startTime == 0.0f) {
    startTime = now;
    return;
  }
  switch (mode) {
    case Mode::FadeOut:
      RunFade(now, 0.0f, 1.0f, Mode::Sleep, onFadeOutCompleteList);
      return;
    case Mode::FadeIn:
      RunFade(now, 1.0f, 0.0f, Mode::End, onFadeInCompleteList);
      return;
    case Mode::End:
      Object::Destroy(&gameObject());
      // Done here as well as in OnDestroy, so that IsFading stops counting this overlay within
      // this update.
      LeaveFadingCount();
      return;
    case Mode::Sleep:
    case Mode::Wait:
      return;
  }
}

void Fade::OnDestroy() {
  // An overlay destroyed before its End update (a world shut down mid-fade) must not leave
  // IsFading true for good.
  LeaveFadingCount();
  if (texture2D) {
    // The image and the fade each hold a share of the texture, so both let go of it.
    if (Image* image = rawImage.get()) image->texture.reset();
    texture2D.reset();
  }
}

void Fade::VisitFields(FieldVisitor& v) {
  v.Field("fadeTime", fadeTime);
  v.Field("color", color);
  v.Field("startTime", startTime);
  v.Field("mode", mode);
}

}  // namespace sg
