// Control characters in a value of credit.cnf: the door sends its values to callers'
// terminals, which act on them. ESC is taken as meant (colour codes in a display line
// are a known use); 0 and 26 are the reader's errors already.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace editor {

// The warning for the first such character in the value: "control character 12
// (Ctrl+L, form feed) in the value"; nothing for a value without one.
[[nodiscard]] std::optional<std::string> controlCharacterWarning(std::string_view value);

}  // namespace editor
