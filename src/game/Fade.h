#pragma once
// A full-screen fade overlay that lives across scene loads: it covers the screen with an
// opaque colour over fadeTime seconds of real time (unaffected by the time scale), runs its
// fade-out callbacks (typically: fade in again and load a scene), clears over fadeTime and
// destroys itself. While one exists its full-screen image takes the pointer presses aimed at
// the overlay elements below it.
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/graphics/Texture2D.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sg {

class Image;
struct FadeCount;

class Fade final : public Component {
 public:
  enum class Mode : std::int32_t { FadeIn = 0, FadeOut = 1, Sleep = 2, Wait = 3, End = 4 };
  using Callback = std::function<void(Fade&)>;

  Ref<Image> rawImage;                       ///< full-screen image on "~Fade_Image"
  float fadeTime = 0.3f;                     ///< seconds of real time per fade
  Color color{0.0f, 0.0f, 0.0f, 1.0f};       ///< only r, g, b show; the fade drives alpha
  float startTime = 0.0f;                    ///< real seconds since start; 0: not recorded yet
  Mode mode = Mode::Wait;
  std::vector<Callback> onFadeOutCompleteList;
  std::vector<Callback> onFadeInCompleteList;
  Texture2DPtr texture2D;                    ///< the 1 x 1 white texture, owned

  /// A new overlay fading out (transparent now, opaque after fadeTime).
  static Fade& Out();
  /// Out(), then fade in again once opaque.
  static Fade& OutIn();
  /// OutIn() and, once opaque, reload the active scene by its build index.
  static Fade& LoadScene();
  /// OutIn() and, once opaque, load the scene of that name.
  static Fade& LoadScene(const std::string& sceneName);
  /// OutIn() and, once opaque, load the scene of that build index.
  static Fade& LoadScene(int sceneBuildIndex);
  /// True while any overlay exists in the current world.
  static bool IsFading();
  /// Overlays in the current world: +1 at creation, -1 when one goes after its fade-in.
  static int Count();

  Fade& AddOnFadeOutComplete(Callback onFadeOutComplete);
  Fade& AddOnFadeInComplete(Callback onFadeInComplete);
  Fade& SetFadeTime(float fadeTime);
  /// Stores the colour; the image turns (r, g, b, 0) until the next update sets the alpha.
  Fade& SetColor(const Color& color);
  /// Starts the fade-in (its start is recorded by the next update).
  Fade& In();

  void Update() override;
  void OnDestroy() override;
  void VisitFields(FieldVisitor& v) override;
  std::string TypeName() const override { return "Fade"; }

 private:
  static Fade& createInstance();
  void initComponents();
  void SetImageAlpha(float alpha);
  /// Leaves its world's count (what IsFading reads), once.
  void LeaveFadingCount();
  /// One update of a fade from one alpha to the other; at its end, the next mode and the callbacks.
  void RunFade(float now, float fromAlpha, float toAlpha, Mode next, const std::vector<Callback>& callbacks);
  FadeCount* _countedIn = nullptr;  ///< the count of its world while it is counted there
};

template <>
struct EnumNames<Fade::Mode> {
  static constexpr std::string_view typeName = "sg::Fade::Mode";
  static constexpr EnumMember<Fade::Mode> members[] = {{Fade::Mode::FadeIn, "FadeIn"},
                                                       {Fade::Mode::FadeOut, "FadeOut"},
                                                       {Fade::Mode::Sleep, "Sleep"},
                                                       {Fade::Mode::Wait, "Wait"},
                                                       {Fade::Mode::End, "End"}};
};

}  // namespace sg
