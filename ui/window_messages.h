#pragma once

#include <string_view>

// The log lines and box texts that the window itself writes, beside the bridge's catalogue in
// app/messages.h, in the same manner: UTF-8, a text that ends in " - " or ": " is followed by
// a detail.
namespace zorva::ui::messages {

// A check-in came while a cell of the room grid held a value it refuses: the row was posted
// without it, and this says what was dropped.
inline constexpr std::string_view typedRoomValueDropped = "Düzeltilmemiş Oda Değeri Alınmadı - ";

} // namespace zorva::ui::messages
