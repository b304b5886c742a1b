#include "engine/io/JsonText.h"

#include <fmt/format.h>

#include <unordered_set>
#include <vector>

namespace sg::JsonText {
namespace {

constexpr std::size_t kExcerptLength = 40;  ///< longest excerpt, "..." included

// Where the parser stands: one frame per open array or object.
template <class JsonType>
struct Frame {
  JsonType* value = nullptr;  ///< the array or object being filled
  bool array = false;
  std::size_t count = 0;  ///< elements started so far (arrays)
  std::string key;        ///< the key of the member being read (objects)
  std::unordered_set<std::string> keys;
};

// A key as a message shows it: escaped as in a JSON string (a line break stays "\n") and cut.
std::string KeyText(const std::string& key) {
  std::string text = nlohmann::json(key).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  text = text.substr(1, text.size() - 2);
  if (text.size() > kExcerptLength) text = text.substr(0, kExcerptLength - 3) + "...";
  return text;
}

// "objects[3].position" for the stack; pending names the array element not yet started.
template <class Frames>
std::string PathOf(const Frames& frames, bool pending) {
  constexpr std::size_t kShownLevels = 8;  // a deep path is cut, the message stays one short line
  std::string path;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (i == kShownLevels && frames.size() > kShownLevels + 1) {
      path += "...";
      i = frames.size() - 1;
    }
    const auto& f = frames[i];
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

// Builds the document from the parser's events in one pass (each value is placed once, at the
// end of its parent), with the checks a lenient reader leaves out.
template <class JsonType>
class StrictBuilder {
 public:
  using number_integer_t = typename JsonType::number_integer_t;
  using number_unsigned_t = typename JsonType::number_unsigned_t;
  using number_float_t = typename JsonType::number_float_t;
  using string_t = typename JsonType::string_t;
  using binary_t = typename JsonType::binary_t;

  bool null() { return Place(JsonType(nullptr)) != nullptr; }
  bool boolean(bool v) { return Place(JsonType(v)) != nullptr; }
  bool number_integer(number_integer_t v) { return Place(JsonType(v)) != nullptr; }
  bool number_unsigned(number_unsigned_t v) { return Place(JsonType(v)) != nullptr; }
  bool number_float(number_float_t v, const string_t&) { return Place(JsonType(v)) != nullptr; }
  bool string(string_t& v) { return Place(JsonType(std::move(v))) != nullptr; }
  bool binary(binary_t& v) { return Place(JsonType::binary(std::move(v))) != nullptr; }
  bool start_object(std::size_t) { return Open(JsonType::value_t::object, false); }
  bool start_array(std::size_t) { return Open(JsonType::value_t::array, true); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  bool key(string_t& key) {
    Frame<JsonType>& f = _frames.back();
    f.key = key;
    if (!f.keys.insert(key).second)
      return Refuse(fmt::format("duplicate key \"{}\" at {}", KeyText(f.key), PathOf(_frames, false)));
    return true;
  }
  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception& e) {
    // A number beyond the double range is the one refusal that knows where it stands.
    const bool overflow = e.id == 406;
    return Refuse(overflow ? fmt::format("not valid JSON ({} at {})", Untagged(e.what()), PathOf(_frames, true))
                           : fmt::format("not valid JSON ({})", Untagged(e.what())));
  }

  JsonType& root() { return _root; }
  const std::string& error() const { return _error; }

 private:
  // Puts a value at the end of the open array or object (or as the document); null after a refusal.
  JsonType* Place(JsonType&& value) {
    if (_frames.empty()) {
      _root = std::move(value);
      return &_root;
    }
    Frame<JsonType>& f = _frames.back();
    if (f.array) {
      ++f.count;
      auto& items = f.value->template get_ref<typename JsonType::array_t&>();
      items.push_back(std::move(value));
      return &items.back();
    }
    // The key is new (checked above), so it goes at the end without a search of its own.
    auto& members = f.value->template get_ref<typename JsonType::object_t&>();
    if constexpr (requires { members.emplace_back(f.key, std::move(value)); }) {
      members.emplace_back(f.key, std::move(value));
      return &members.back().second;
    } else {
      return &members.emplace_hint(members.end(), f.key, std::move(value))->second;
    }
  }
  bool Open(typename JsonType::value_t type, bool array) {
    if (static_cast<int>(_frames.size()) >= kMaxDepth)
      return Refuse(fmt::format("nesting deeper than {} levels at {}", kMaxDepth, PathOf(_frames, false)));
    JsonType* placed = Place(JsonType(type));
    _frames.push_back(Frame<JsonType>{placed, array, 0, {}, {}});
    return true;
  }
  bool Close() {
    _frames.pop_back();
    return true;
  }
  bool Refuse(std::string reason) {
    if (_error.empty()) _error = std::move(reason);
    return false;
  }

  JsonType _root;
  std::vector<Frame<JsonType>> _frames;
  std::string _error;
};

}  // namespace

template <class JsonType>
Result<JsonType> Parse(std::string_view text) {
  // The parser reads a NUL byte as the end of the text, which would drop whatever follows.
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos)
    return Failure{fmt::format("not valid JSON (a NUL byte at byte {})", nul)};
  StrictBuilder<JsonType> builder;
  const bool read = JsonType::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json, true);
  if (!read || !builder.error().empty())
    return Failure{builder.error().empty() ? std::string("not valid JSON") : builder.error()};
  return std::move(builder.root());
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
