/*
 * Turns room-rule findings into UTF-8 texts for the operator. refusalText builds the box text for
 * one refused grid value. roomProblemLines builds at most two log lines: one for rooms that never
 * get a card, one for names given to several rooms. Both show a field by its grid column title
 * through titleOf, and lists are capped by listed at roomsNamed items plus a count of the rest.
 * Text taken from the room table goes through loggedText or platform::ansiToUtf8 before it joins a
 * message.
 */
#include "app/room_notices.h"

#include "app/log.h"
#include "platform/ansi_text.h"
#include "app/messages.h"

#include <algorithm>

namespace zorva::app {

namespace {

// Enough to find them on the grid; a file of a thousand broken rooms must not fill the log.
constexpr std::size_t roomsNamed = 20;

// Finds the field in roomColumnTitles. A field not in the table comes back as itself: "KAT" gives
// "Kat ID", an unknown "X" gives "X".
std::string titleOf(std::string_view field) {
    const auto* column = std::find_if(roomColumnTitles.begin(), roomColumnTitles.end(),
                                      [&](const auto& c) { return c.first == field; });
    return std::string(column != roomColumnTitles.end() ? column->second : field);
}

std::string quoted(const std::string& ansi) {
    return "'" + loggedText(ansi) + "'";
}

// Builds the heading, the total count, " - ", then up to roomsNamed items joined by "; ". With 25
// items, 20 are described and " ve 5 tane daha" follows.
template <typename Item, typename Describe>
std::string listed(std::string_view heading, const std::vector<Item>& items, Describe describe) {
    std::string line = std::string(heading) + std::to_string(items.size()) + " - ";
    const std::size_t shown = std::min(items.size(), roomsNamed);
    for (std::size_t i = 0; i < shown; ++i)
        line += (i ? "; " : "") + describe(items[i]);
    if (shown < items.size())
        line += std::string(messages::andMore) + std::to_string(items.size() - shown) +
                std::string(messages::more);
    return line;
}

} // namespace

// NameTaken gives "'name' adlı oda zaten var (satır N)…" with takenBy as N. Every other kind is
// worded as a door number out of 0 to 255, led by the field's column title.
std::string refusalText(const rooms::RoomValueRefusal& refusal) {
    using Kind = rooms::RoomValueRefusal::Kind;
    const std::string text = platform::ansiToUtf8(refusal.text);
    if (refusal.kind == Kind::NameTaken)
        return "'" + text + std::string(messages::nameTaken) + std::to_string(refusal.takenBy) +
               std::string(messages::nameTakenWhy);
    return titleOf(refusal.field) + std::string(messages::notADoorNumber) + text +
           std::string(messages::notADoorNumberWhy);
}

// Each non-empty list gives one line, withoutCard first. The result holds zero, one or two lines.
std::vector<std::string> roomProblemLines(const rooms::RoomProblems& problems) {
    std::vector<std::string> lines;
    if (!problems.withoutCard.empty())
        lines.push_back(listed(messages::roomsWithoutCard, problems.withoutCard,
                               [](const rooms::RoomProblems::RoomWithoutCard& room) {
                                   // Gives, for example, "'101' (satır 4, Oda ID 300)": the name,
                                   // its row, then each of the room's numbers with its column
                                   // title.
                                   std::string text = quoted(room.name) + " (" +
                                                      std::string(messages::row) +
                                                      std::to_string(room.recNo);
                                   for (const auto& number : room.numbers)
                                       text += ", " + titleOf(number.field) + " " +
                                               loggedText(number.text);
                                   return text + ")";
                               }));
    if (!problems.sharedNames.empty())
        lines.push_back(listed(messages::sharedRoomNames, problems.sharedNames,
                               [](const rooms::RoomProblems::SharedName& shared) {
                                   std::string text =
                                       quoted(shared.name) + " (" + std::string(messages::row);
                                   // Lists every row that shares the name, joined by ", " after
                                   // "satır ".
                                   for (std::size_t i = 0; i < shared.recNos.size(); ++i)
                                       text += (i ? ", " : "") + std::to_string(shared.recNos[i]);
                                   return text + ")";
                               }));
    return lines;
}

} // namespace zorva::app
