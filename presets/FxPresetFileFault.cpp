/*
 * Finds the name a damaged preset file still carries and builds the message shown for a file that
 * does not read. The walk is a single forward pass over the bytes that tracks only nesting depth,
 * the last key and whether a colon came before the current text. It checks no grammar, so it can
 * stop with an answer before it reaches the damage. The message takes one of three forms,
 * depending on whether a name was found, only bytes were there, or neither.
 */
#include "presets/FxPresetFileFault.h"

#include <cstddef>

namespace tonvik {

namespace {

// Walks a JSON text as far as it goes, whatever follows.
class LenientJsonWalk {
  public:
    explicit LenientJsonWalk(std::string_view text) : text_(text) {}

    // Consumes the text from at_, so each walk object serves one search. In
    // {"a":{"name":"x"},"name":"y"} the inner pair is met at depth 2 and passed over, and "y" is
    // returned at depth 1.
    std::optional<std::string> rootText(std::string_view key) {
        int depth = 0;
        std::optional<std::string> lastKey;
        bool afterColon = false;
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"') {
                std::optional<std::string> value = stringBody();
                if (!value) {
                    return std::nullopt;
                }
                if (depth == 1 && afterColon && lastKey == key) {
                    return value;
                }
                // A text after a colon is a value and must not serve as the key of what follows;
                // any other text is taken as a possible key.
                lastKey = afterColon ? std::nullopt : std::move(value);
                afterColon = false;
            } else if (c == '{' || c == '[') {
                ++depth;
                afterColon = false;
            } else if (c == '}' || c == ']') {
                --depth;
            } else if (c == ':') {
                afterColon = true;
            } else if (c == ',') {
                afterColon = false;
                // Numbers and literals go by unseen, so the comma is what ends their pair: in
                // {"name":5,"name":"x"} the first key is dropped here and the second gives "x".
                lastKey.reset();
            }
        }
        return std::nullopt;
    }

  private:
    // The text of a string whose opening quote was read; nothing when it is cut.
    std::optional<std::string> stringBody() {
        std::string out;
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"') {
                return out;
            }
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            if (at_ >= text_.size()) {
                return std::nullopt;
            }
            const char escaped = text_[at_++];
            // Each escape letter with what it stands for; \u stays as written, which is
            // enough to tell the name by.
            constexpr std::string_view kEscapes = "n\nt\tr\rb\bf\f";
            // Letters sit at even positions with their characters right behind: 'r' at 4 gives
            // position 5. The parity test keeps a raw control character after a backslash from
            // matching as a letter; it is copied as it is, like an escaped quote or backslash.
            const std::size_t known = kEscapes.find(escaped);
            if (escaped == 'u') {
                out += "\\u";
            } else {
                out.push_back(known != std::string_view::npos && known % 2 == 0
                                  ? kEscapes[known + 1]
                                  : escaped);
            }
        }
        return std::nullopt;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

} // namespace

std::optional<std::string> presetNameIn(std::string_view bytes) {
    std::optional<std::string> name = LenientJsonWalk(bytes).rootText("name");
    // An empty name could not tell the user which preset is meant, so it counts as no name.
    if (name && name->empty()) {
        return std::nullopt;
    }
    return name;
}

std::string unreadablePresetFault(const std::filesystem::path& path,
                                  std::optional<std::string_view> bytes, std::string_view reason) {
    const std::optional<std::string> name = bytes ? presetNameIn(*bytes) : std::nullopt;
    std::string text;
    if (name) {
        text = "preset \"" + *name + "\" does not read: ";
    } else if (bytes) {
        text = "file " + path.filename().string() + " names no preset and does not read: ";
    }
    text += reason;
    text += ". The file is kept unchanged at ";
    text += path.string();
    // Save As is offered only when a name is known, since only then is there a name the kept file
    // occupies.
    text += name ? "; Save As with another name works, or move that file out of the folder to use "
                   "this name again."
                 : "; move that file out of the folder to clear this fault.";
    return text;
}

} // namespace tonvik
