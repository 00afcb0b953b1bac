#pragma once

#include <optional>
#include <string_view>

namespace tonvik {

// The lines of a stored text, split at line feeds only, so a carriage return stays in its line
// and makes a tag or a header mismatch. A last line without its line feed still counts; a
// final line feed starts no further line.
class TextLineReader {
  public:
    explicit TextLineReader(std::string_view text) : rest_(text) {}

    std::optional<std::string_view> next() {
        if (rest_.empty()) {
            return std::nullopt;
        }
        const std::size_t end = rest_.find('\n');
        const std::string_view line = rest_.substr(0, end);
        rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
        return line;
    }

    // The text not yet handed out as lines.
    std::string_view rest() const { return rest_; }

  private:
    std::string_view rest_;
};

} // namespace tonvik
