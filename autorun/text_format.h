// Message texts from the settings that carry "%s" places.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// The format with each "%s" replaced by the next argument (an empty text
// once the arguments are used up) and "%%" by "%"; any other "%" sequence
// stays as written. A text from a settings file is never handed to printf,
// whose other conversions would read arguments that are not there.
std::string text_format(std::string_view format, std::initializer_list<std::string_view> arguments);
