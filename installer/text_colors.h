// The colours of the installer's texts, chosen by name in [Startup]:
// TextColor, TextHighlightColor and ControlHightlightColor (spelled so in
// every settings file).
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "installer/state.h"

struct ColorName {
  std::string_view name;
  Rgb5 color;
};

// Searched from the top; the first match wins.
inline constexpr std::array<ColorName, 22> color_names{{
    {"darkred", {15, 0, 0}},     {"darkgreen", {0, 15, 0}},    {"darkyellow", {15, 15, 0}},
    {"darkblue", {0, 0, 15}},    {"darkmagenta", {15, 0, 15}}, {"darkcyan", {0, 15, 15}},
    {"lightgrey", {15, 15, 15}}, {"moneygreen", {24, 27, 24}}, {"cream", {31, 30, 29}},
    {"grey", {10, 10, 10}},      {"darkgrey", {8, 8, 8}},      {"red", {31, 0, 0}},
    {"green", {0, 31, 0}},       {"blue", {0, 0, 31}},         {"white", {31, 31, 31}},
    {"purple", {31, 0, 31}},     {"nearwhite", {20, 20, 20}},  {"lightred", {31, 10, 10}},
    {"yellow", {31, 31, 11}},    {"orange", {31, 24, 9}},      {"lightgreen", {1, 31, 5}},
    {"cyan", {0, 31, 31}},
}};

// The colour of a name, compared without regard to ASCII case.
std::optional<Rgb5> color_by_name(std::string_view name);

// Reads the three keys into the installer state: an absent key sets its
// colour to (26, 26, 26) for TextColor and (31, 31, 11) for the others; a
// name that is not in color_names leaves the colour as it was.
void load_text_colors();
