#pragma once

#include "rooms/room_rules.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorva::app {

// The room grid's columns, in their order: each field with its title.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 5> roomColumnTitles = {{
    {"ODA_STR", "Oda Adı"},
    {"ODA", "Oda ID"},
    {"KAT", "Kat ID"},
    {"BINA", "Bina ID"},
    {"ALAN", "Alan ID"},
}};

// The box that tells the operator why a typed value is refused (UTF-8).
std::string refusalText(const rooms::RoomValueRefusal& refusal);

// The log lines that name the rooms that never get a card and the names given twice; none
// when the table holds neither (UTF-8).
std::vector<std::string> roomProblemLines(const rooms::RoomProblems& problems);

} // namespace zorva::app
