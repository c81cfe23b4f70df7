/*
 * Checks the values of a room table. Each door number field must read as an integer from 0 to
 * largestDoorNumber, and a room's name must not be held by another row. roomValueRefusal judges
 * one value against the table. refuseBadRoomValues installs it as the validateField hook, so a bad
 * value raises where it is typed. findRoomProblems scans the stored rows for the same problems.
 */
#include "rooms/room_rules.h"

#include "platform/error.h"

#include <algorithm>
#include <map>
#include <utility>

namespace zorva::rooms {

namespace {

constexpr std::string_view nameField = "ODA_STR";

// Null reads as 0 and fits. An unconverted text gives no number and fails, as do -1 and 256.
bool fitsDoor(const std::optional<Value>& value) {
    const auto number = doorNumberOf(value, FieldType::Integer);
    return number && *number >= 0 && *number <= largestDoorNumber;
}

bool isDoorNumberField(std::string_view name) {
    return std::find(doorNumberFields.begin(), doorNumberFields.end(), name) !=
           doorNumberFields.end();
}

// Matches names exactly, unlike MemoryDataSet::field, which ignores case and cannot be called on a
// const table.
int fieldIndex(const MemoryDataSet& table, std::string_view name) {
    const auto& defs = table.fieldDefs();
    for (std::size_t i = 0; i < defs.size(); ++i)
        if (defs[i].name == name)
            return static_cast<int>(i);
    throw platform::Error(table.name() + ": Field '" + std::string(name) + "' not found");
}

// A room's name as the lookup compares it: the text a text field holds, empty when null.
std::string nameOf(const Record& record, int index) {
    const auto& value = record[static_cast<std::size_t>(index)];
    // A non-text value reads as the empty name, so its row counts as unnamed.
    const auto* text = value ? std::get_if<std::string>(&*value) : nullptr;
    return text ? *text : std::string();
}

} // namespace

std::optional<RoomValueRefusal> roomValueRefusal(const MemoryDataSet& table, const Field& field,
                                                 const std::optional<Value>& value) {
    const FieldDef& def = field.def();
    if (isDoorNumberField(def.name)) {
        if (fitsDoor(value))
            return std::nullopt;
        return RoomValueRefusal{RoomValueRefusal::Kind::NotADoorNumber, def.name,
                                valueToText(value, def.type, table.formatSettings())};
    }
    if (def.name != nameField || !value)
        return std::nullopt;
    const auto* name = std::get_if<std::string>(&*value);
    if (!name || name->empty())
        return std::nullopt;
    // The record being edited may keep its own name.
    const int own = table.state() == DataSetState::Edit ? table.recNo() - 1 : -1;
    // The comparison is exact and case-sensitive, and the first row in table order that has the
    // name is reported. During insert own is -1, so every row counts.
    for (int row = 0; row < table.recordCount(); ++row)
        if (row != own && nameOf(table.recordAt(row), field.index()) == *name)
            return RoomValueRefusal{RoomValueRefusal::Kind::NameTaken, def.name, *name, row + 1};
    return std::nullopt;
}

void refuseBadRoomValues(MemoryDataSet& table,
                         std::function<std::string(const RoomValueRefusal&)> describe) {
    // This replaces any validateField hook the table had. The throw comes before setValueOf stores
    // the value.
    table.validateField = [describe = std::move(describe)](MemoryDataSet& t, const Field& field,
                                                           const std::optional<Value>& value) {
        if (const auto refusal = roomValueRefusal(t, field, value))
            throw platform::Error(describe(*refusal));
    };
}

RoomProblems findRoomProblems(const MemoryDataSet& table) {
    RoomProblems problems;
    // Raises when the table lacks the name field or any door number field.
    const int name = fieldIndex(table, nameField);
    std::vector<std::pair<std::string, int>> doorFields;
    for (std::string_view field : doorNumberFields)
        doorFields.emplace_back(std::string(field), fieldIndex(table, field));
    std::map<std::string, std::size_t> firstSeen;
    for (int row = 0; row < table.recordCount(); ++row) {
        const Record& record = table.recordAt(row);
        const std::string roomName = nameOf(record, name);
        // Unnamed rows are skipped entirely: neither their door numbers nor their names are
        // reported.
        if (roomName.empty())
            continue;
        RoomProblems::RoomWithoutCard room{row + 1, roomName, {}};
        for (const auto& [field, index] : doorFields) {
            const auto& value = record[static_cast<std::size_t>(index)];
            if (!fitsDoor(value))
                room.numbers.push_back(
                    {field, valueToText(value, FieldType::Integer, table.formatSettings())});
        }
        if (!room.numbers.empty())
            problems.withoutCard.push_back(std::move(room));
        // firstSeen maps each name to its entry in sharedNames, so later rows join that entry. For
        // example, rows 1 and 3 named 101 and row 2 named 102 give {101: 1, 3} and {102: 2}; the
        // single-row entry is then removed below.
        const auto [seen, first] = firstSeen.try_emplace(roomName, problems.sharedNames.size());
        if (first)
            problems.sharedNames.push_back({roomName, {row + 1}});
        else
            problems.sharedNames[seen->second].recNos.push_back(row + 1);
    }
    std::erase_if(problems.sharedNames,
                  [](const auto& shared) { return shared.recNos.size() < 2; });
    return problems;
}

} // namespace zorva::rooms
