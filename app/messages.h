#pragma once

#include <string_view>

// Every line the program writes to the operator's log, and the texts of its boxes, in one place,
// so that they read as the catalogue an operator or a translator would look for. The texts are
// UTF-8; a text that ends in " - " or ": " is followed by a detail.
namespace zorva::app::messages {

// The lock system
// The first start: no authorization code has been stored yet, so nothing starts by itself.
inline constexpr std::string_view firstStart =
    "Kayıt Kodu Girilmemiş - Kart çeşidini, kayıt kodunu ve sektörleri bu sayfada, haberleşme "
    "portunu Genel Ayarlar'da girin; sonra Uygula'ya basın.";
inline constexpr std::string_view started = "Sistem Başlatıldı.";
inline constexpr std::string_view notStarted = "Sistem Başlatılmamış.";
inline constexpr std::string_view refused = "Zorvat Kilit Sistemi Aktif Edilemedi - Hata Kodu: ";
inline constexpr std::string_view badAuthCode = "Hatalı Kayıt Kodu";
inline constexpr std::string_view portFailed =
    "Haberleşme Portu Açılırken Bir Hata Meydana Geldi - ";
inline constexpr std::string_view portNotUsable = "Port 0 ile 65535 arasında olmalı: ";
inline constexpr std::string_view noAutomaticStart =
    "Sistem Kendiliğinden Başlatılmadı, Port Kullanılamaz - Port: ";
inline constexpr std::string_view portRetry = "Haberleşme Portu Yeniden Denenecek - Port: ";
inline constexpr std::string_view portOpened = "Haberleşme Portu Açıldı - Port: ";

// A check-in
inline constexpr std::string_view undefinedRoom = "Tanımsız Oda - Oda Adı: ";
inline constexpr std::string_view badRoomDefinition = "Hatalı Oda Tanımı - Oda Adı: ";
inline constexpr std::string_view roomLookupFailed = "Oda Aranamadı - Oda Adı: ";
inline constexpr std::string_view badDate = "Hatalı Tarih - ";
inline constexpr std::string_view checkOutNotAfterCheckIn = "Çıkış, girişten sonra değil: ";
// What came of a check-in that named its room, in the words of the card record's Sonuç column.
inline constexpr std::string_view outcomeLine = "Sonuç: ";

// The listener and its senders
inline constexpr std::string_view queueFull = "Alım Kuyruğu Doldu - Kaybolan Paket Sayısı: ";
inline constexpr std::string_view datagramsTooLong =
    "8192 Bayttan Uzun Paketler Alınmadı - Paket Sayısı: ";
inline constexpr std::string_view senderNotAllowed = "İzinsiz Gönderen - ";
inline constexpr std::string_view sendersNotStored =
    "İzinli Gönderenler Kaydedilmedi, Son Uygulanan Liste Korundu - ";
inline constexpr std::string_view badSenderList =
    "İzinli Gönderenler Okunamadı, Hiçbir Gönderen Alınmıyor - ";

// The encoder's library
inline constexpr std::string_view libraryNoAnswer = "Kilit Kütüphanesi Yanıt Vermedi";
inline constexpr std::string_view libraryStopped = "Kilit Kütüphanesi Durdu - ";
inline constexpr std::string_view libraryRestarting = "Kilit Kütüphanesi Yeniden Başlatılıyor";
inline constexpr std::string_view libraryRestartLater =
    "Kilit Kütüphanesi Yeniden Başlatılacak - Bekleme: ";

// The card record
inline constexpr std::string_view recordFailed = "Kart Kaydı Yazılamadı - ";
inline constexpr std::string_view recordWritten = "Kart Kaydı Yeniden Yazılıyor";
inline constexpr std::string_view pendingCardRecorded =
    "Program Kapanırken Yarım Kalan Kart Kayda Eklendi";
inline constexpr std::string_view recordFolderNotOpened = "Kart Kayıtları Klasörü Açılamadı (";

// A check-in came while a cell of the room grid held a value it refuses: the row was posted
// without it, and this says what was dropped.
inline constexpr std::string_view typedRoomValueDropped = "Düzeltilmemiş Oda Değeri Alınmadı - ";

// The room file
inline constexpr std::string_view roomFileUnreadable = "Oda Dosyası Okunamadı - ";
inline constexpr std::string_view roomEditRefused =
    "Oda Dosyası Okunamadığı İçin Oda Değişikliği Kaydedilemez - ";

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

} // namespace zorva::app::messages
