// What any sender on the network decides: the room name in a card record's line, and the
// operator's list of allowed senders. The first byte picks which one the rest feeds.

#include "app/card_record.h"
#include "app/log.h"
#include "app/sender_filter.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace zorva;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// The fields of one record as a strict RFC 4180 reader splits it at ';', or a failure when the
// line is not exactly one record ending in CR LF.
std::vector<std::string> readRecord(std::string_view line) {
    std::vector<std::string> fields(1);
    std::size_t i = 0;
    while (i < line.size()) {
        std::string& field = fields.back();
        if (line[i] == '"' && field.empty()) {
            for (++i;; ++i) {
                if (i == line.size())
                    fail("a quoted field runs to the line's end");
                if (line[i] == '"' && i + 1 < line.size() && line[i + 1] == '"')
                    field += line[++i];
                else if (line[i] == '"')
                    break;
                else
                    field += line[i];
            }
            ++i;
            if (i == line.size() || (line[i] != ';' && line[i] != '\r'))
                fail("text after a closing quote");
        }
        if (line[i] == ';') {
            fields.emplace_back();
            ++i;
        } else if (line[i] == '\r') {
            if (line.substr(i) != "\r\n")
                fail("the record goes on after its CR LF, or lacks the LF");
            return fields;
        } else if (line[i] == '"' || line[i] == '\n') {
            fail("a quote or line feed in a field that is not quoted");
        } else {
            field += line[i++];
        }
    }
    fail("the line does not end in CR LF");
}

// A room name's field as a reader takes it back: each "\xHH" the character of that number,
// "\\" a backslash. A failure at a control character left as it was, or at a backslash that
// begins neither.
std::string readRoomName(std::string_view field) {
    std::string name;
    for (std::size_t i = 0; i < field.size(); ++i) {
        const auto c = static_cast<unsigned char>(field[i]);
        if (c < 0x20 || c == 0x7F ||
            (c == 0xC2 && i + 1 < field.size() && static_cast<unsigned char>(field[i + 1]) < 0xA0))
            fail("a control character is left in a room name");
        if (c != '\\') {
            name += field[i];
            continue;
        }
        if (field.substr(i, 2) == "\\\\") {
            name += '\\';
            ++i;
            continue;
        }
        const std::string_view hex = field.substr(std::min(i + 2, field.size()), 2);
        if (field.substr(i + 1, 1) != "x" || hex.size() != 2 ||
            hex.find_first_not_of("0123456789ABCDEF") != std::string_view::npos)
            fail("a backslash in a room name begins no escape");
        const unsigned code = static_cast<unsigned>(std::stoul(std::string(hex), nullptr, 16));
        if (code >= 0x80)
            name += static_cast<char>(0xC2);
        name += static_cast<char>(code);
        i += 3;
    }
    return name;
}

void checkRecordLine(std::string_view roomName) {
    app::CardRecordEntry entry;
    platform::DateTime::tryDate(2025, 7, 29, entry.localTime);
    entry.senderAddress = "192.168.1.20";
    entry.senderPort = 52000;
    entry.roomName = std::string(roomName);
    entry.outcome = "tanımsız oda";
    const std::vector<std::string> fields = readRecord(app::CardRecord::lineFor(entry));
    if (fields.size() != 9)
        fail("a line holds other than nine fields");
    // The apostrophe that keeps a formula text is there exactly when the name begins one.
    const std::string_view formula = "=+-@";
    const std::string sent = app::loggedText(roomName);
    const bool kept = !sent.empty() && formula.find(sent.front()) != std::string_view::npos;
    if (readRoomName(fields[3]) != (kept ? "'" : "") + sent || fields[8] != entry.outcome)
        fail("the room name or the outcome does not read back");
}

void checkSenderList(std::string_view text) {
    std::string error;
    const auto filter = app::SenderFilter::parse(text, error);
    const bool mayBeCut = text.size() >= app::SenderFilter::longestKept;
    if (!filter) {
        if (mayBeCut ? error.find("may be cut short") == std::string::npos
                     : error.empty() || error.front() != '\'')
            fail("a refused list does not name its bad part, or why it may be cut short");
        return;
    }
    if (mayBeCut)
        fail("a list the settings file may have cut short is taken");
    // Every plain address of an accepted list is let in.
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find_first_of(", \t", at);
        const std::string_view part =
            text.substr(at, end == std::string_view::npos ? end : end - at);
        if (!part.empty() && app::parseIpv4(part) && !filter->allows(part))
            fail("an address of the list is refused");
        if (end == std::string_view::npos)
            break;
        at = end + 1;
    }
    if (filter->everyone() != text.empty())
        fail("only the empty list takes everyone");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 0)
        checkRecordLine(rest);
    else
        checkSenderList(rest);
    return 0;
}
