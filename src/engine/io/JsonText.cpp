#include "engine/io/JsonText.h"

#include <fmt/format.h>

#include <set>
#include <vector>

namespace sg::JsonText {
namespace {

constexpr std::size_t kExcerptLength = 40;  ///< longest excerpt, "..." included

// Where the parser stands: one frame per open array or object.
struct Frame {
  bool array = false;
  std::size_t count = 0;  ///< elements started so far (arrays)
  std::string key;        ///< the key of the member being read (objects)
  std::set<std::string> keys;
};

// A refusal raised inside the parser's callback, carrying its reason out of the parser.
struct Refused {
  std::string reason;
};

// A key as a message shows it: escaped as in a JSON string (a line break stays "\n") and cut.
std::string KeyText(const std::string& key) {
  std::string text = nlohmann::json(key).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  text = text.substr(1, text.size() - 2);
  if (text.size() > kExcerptLength) text = text.substr(0, kExcerptLength - 3) + "...";
  return text;
}

// "objects[3].position" for the stack; pending names the array element not yet started.
std::string PathOf(const std::vector<Frame>& frames, bool pending) {
  constexpr std::size_t kShownLevels = 8;  // a deep path is cut, the message stays one short line
  std::string path;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (i == kShownLevels && frames.size() > kShownLevels + 1) {
      path += "...";
      i = frames.size() - 1;
    }
    const Frame& f = frames[i];
    const bool last = i + 1 == frames.size();
    if (f.array) {
      const std::size_t index = last && pending ? f.count : f.count - 1;
      if (f.count > 0 || (last && pending)) path += fmt::format("[{}]", index);
    } else if (!f.key.empty() || last) {
      if (!path.empty()) path += '.';
      path += KeyText(f.key);
    }
  }
  return path.empty() ? std::string("the top level") : path;
}

// The library's message without its "[json.exception.parse_error.101] " tag.
std::string_view Untagged(std::string_view what) {
  if (const std::size_t tag = what.find("] "); what.rfind("[json.exception", 0) == 0 && tag != std::string_view::npos)
    what.remove_prefix(tag + 2);
  return what;
}

}  // namespace

template <class JsonType>
Result<JsonType> Parse(std::string_view text) {
  using Event = typename JsonType::parse_event_t;
  // The parser reads a NUL byte as the end of the text, which would drop whatever follows.
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos)
    return Failure{fmt::format("not valid JSON (a NUL byte at byte {})", nul)};
  std::vector<Frame> frames;
  const auto step = [&frames](int, Event event, JsonType& parsed) {
    const bool starts = event == Event::object_start || event == Event::array_start || event == Event::value;
    if (starts && !frames.empty() && frames.back().array) ++frames.back().count;
    switch (event) {
      case Event::object_start:
      case Event::array_start:
        if (static_cast<int>(frames.size()) >= kMaxDepth)
          throw Refused{fmt::format("nesting deeper than {} levels at {}", kMaxDepth, PathOf(frames, false))};
        frames.push_back(Frame{event == Event::array_start, 0, {}, {}});
        break;
      case Event::key: {
        Frame& f = frames.back();
        f.key = parsed.template get<std::string>();
        if (!f.keys.insert(f.key).second)
          throw Refused{fmt::format("duplicate key \"{}\" at {}", KeyText(f.key), PathOf(frames, false))};
        break;
      }
      case Event::object_end:
      case Event::array_end:
        frames.pop_back();
        break;
      case Event::value:
        break;
    }
    return true;
  };
  try {
    return JsonType::parse(text.begin(), text.end(), step);
  } catch (const Refused& r) {
    return Failure{r.reason};
  } catch (const nlohmann::json::out_of_range& e) {  // a number beyond the double range
    return Failure{fmt::format("not valid JSON ({} at {})", Untagged(e.what()), PathOf(frames, true))};
  } catch (const nlohmann::json::exception& e) {
    return Failure{fmt::format("not valid JSON ({})", Untagged(e.what()))};
  }
}

template <class JsonType>
std::string Excerpt(const JsonType& value) {
  std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (text.size() > kExcerptLength) text = text.substr(0, kExcerptLength - 3) + "...";
  return text;
}

// The first kExcerptLength bytes decide the excerpt: a longer text is cut below that anyway.
std::string TextExcerpt(std::string_view text) {
  return Excerpt(nlohmann::json(std::string(text.substr(0, kExcerptLength))));
}

template Result<nlohmann::json> Parse<nlohmann::json>(std::string_view);
template Result<nlohmann::ordered_json> Parse<nlohmann::ordered_json>(std::string_view);
template std::string Excerpt<nlohmann::json>(const nlohmann::json&);
template std::string Excerpt<nlohmann::ordered_json>(const nlohmann::ordered_json&);

}  // namespace sg::JsonText
