#pragma once

#include "rooms/memory_data_set.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorva::rooms {

// The fields of a room that make its door's address, in the order the card carries them. Each
// travels to the encoder as one byte.
inline constexpr std::array<std::string_view, 4> doorNumberFields = {"ALAN", "BINA", "KAT", "ODA"};
inline constexpr std::int32_t largestDoorNumber = 255;

// Why a room table field cannot take a value: a door number that is no byte, or a name that
// another room already has (the lookup would find either of them, whichever comes first from
// where the cursor stands).
struct RoomValueRefusal {
    enum class Kind { NotADoorNumber, NameTaken };
    Kind kind;
    std::string field;
    // What was given, as text (ANSI).
    std::string text;
    // NameTaken: the 1-based position of the room that has the name.
    int takenBy = 0;
};

// Whether the table's pending record may take the value in the field; nothing when it may.
// An empty name is never taken: a row without a name is never a door.
std::optional<RoomValueRefusal> roomValueRefusal(const MemoryDataSet& table, const Field& field,
                                                 const std::optional<Value>& value);

// Makes the table refuse, where they are typed, the values roomValueRefusal() refuses, with
// the text that `describe` gives, raised as platform::Error.
void refuseBadRoomValues(MemoryDataSet& table,
                         std::function<std::string(const RoomValueRefusal&)> describe);

// What a room table holds that never makes a card, named rows only.
struct RoomProblems {
    struct BadDoorNumber {
        std::string field;
        std::string text; // as the table shows it
    };
    struct RoomWithoutCard {
        int recNo = 0;
        std::string name;
        std::vector<BadDoorNumber> numbers;
    };
    struct SharedName {
        std::string name;
        std::vector<int> recNos;
    };
    // Rooms whose door numbers are no bytes: every check-in for them is refused.
    std::vector<RoomWithoutCard> withoutCard;
    // Names that more than one row has: a check-in's card is for whichever the lookup meets
    // first.
    std::vector<SharedName> sharedNames;

    bool empty() const { return withoutCard.empty() && sharedNames.empty(); }
};

RoomProblems findRoomProblems(const MemoryDataSet& table);

} // namespace zorva::rooms
