// The pieces of a Windows path, shared by the path composition in os/ and
// the backend that maps paths to the host.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace os {

// Appends the components of `text` (either separator) to `parts`,
// dropping "." and empty names and letting ".." go up but never above the
// root. Like Windows, trailing dots and blanks of a name are dropped.
void path_components_push(std::vector<std::string>& parts, std::string_view text);

// "C:\" followed by the parts, one backslash between each two.
std::string path_from_components(char drive, const std::vector<std::string>& parts);

} // namespace os
