#pragma once

#include <string_view>

// The log lines and box texts that the window itself writes, beside the bridge's catalogue in
// app/messages.h, in the same manner: UTF-8, a text that ends in " - " or ": " is followed by
// a detail.
namespace zorva::ui::messages {

// The first start: no authorization code has been stored yet, so nothing starts by itself.
inline constexpr std::string_view firstStart =
    "Kayıt Kodu Girilmemiş - Kart çeşidini, kayıt kodunu ve sektörleri bu sayfada, haberleşme "
    "portunu Genel Ayarlar'da girin; sonra Uygula'ya basın.";

// Once after the room file is loaded, when it holds such rooms.
inline constexpr std::string_view roomsWithoutCard = "Kart Alamayacak Odalar: ";
inline constexpr std::string_view sharedRoomNames = "Birden Çok Odaya Verilmiş Adlar: ";
// After a list cut short: how many more there are.
inline constexpr std::string_view andMore = " ve ";
inline constexpr std::string_view more = " tane daha";
inline constexpr std::string_view row = "satır ";

// Boxes of the room grid, where a value is typed that no room may have: the column's title,
// this, what was typed, and why.
inline constexpr std::string_view notADoorNumber = " 0 ile 255 arasında olmalı; ";
inline constexpr std::string_view notADoorNumberWhy = " kilit adresine sığmaz.";
// The name, this, the row that has it, and why.
inline constexpr std::string_view nameTaken = "' adlı oda zaten var (satır ";
inline constexpr std::string_view nameTakenWhy =
    "); aynı adlı iki odadan hangisine kart yazılacağı belli olmaz.";

// A check-in came while a cell of the room grid held a value it refuses: the row was posted
// without it, and this says what was dropped.
inline constexpr std::string_view typedRoomValueDropped = "Düzeltilmemiş Oda Değeri Alınmadı - ";

} // namespace zorva::ui::messages
