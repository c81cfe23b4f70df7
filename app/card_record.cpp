#include "app/card_record.h"

#include "app/log.h"
#include "platform/append_file.h"
#include "platform/file_system.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace zorva::app {

namespace {

// Excel under Turkish (and German) regional settings splits a double-clicked CSV file at its
// list separator, ';', and reads it as UTF-8 only for the byte order mark.
constexpr char separator = ';';
constexpr std::string_view lineEnd = "\r\n";
// The outcome of a card that was in hand when the program ended.
constexpr std::string_view interruptedOutcome = "program kapanırken kesildi";

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Quoted as RFC 4180 quotes, and also for a comma: a reader told to split at commas as well
// (LibreOffice's import offers both) still finds the fields. Blanks at the ends are quoted
// because some readers trim them otherwise.
std::string field(std::string_view text) {
    const bool quoted = text.find_first_of(";,\"\r\n") != std::string_view::npos ||
                        (!text.empty() && (isBlank(text.front()) || isBlank(text.back())));
    if (!quoted)
        return std::string(text);
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

// A control character is invisible in a spreadsheet's cell, or breaks it into lines that look
// like the next card's; each is written as "\x" and the two hexadecimal digits of the byte
// received, and a backslash as two, so that what was sent can be read back exactly. Those are
// the C0 controls, DEL, and the bytes that Windows-1254 leaves unassigned (0x81, 0x8D...),
// which come out of the conversion as the C1 controls of the same number (UTF-8 C2 80 to C2 9F).
std::string visibleControls(std::string_view utf8) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        unsigned code = byte(i);
        if (code == 0xC2 && i + 1 < utf8.size() && byte(i + 1) >= 0x80 && byte(i + 1) < 0xA0) {
            code = byte(++i);
        } else if (code >= 0x20 && code != 0x7F) {
            out += utf8[i];
            if (utf8[i] == '\\')
                out += '\\';
            continue;
        }
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\x%02X", code);
        out += escape;
    }
    return out;
}

// Any sender on the network chooses the room name, and a spreadsheet takes a cell that begins
// with one of these for a formula (which can open links or start programs); the apostrophe
// before it keeps it text. A tab or a line break, which some take for one too, is written as
// its escape by then.
std::string roomNameText(std::string_view ansi) {
    std::string utf8 = visibleControls(loggedText(ansi));
    if (!utf8.empty() && std::string_view("=+-@").find(utf8.front()) != std::string_view::npos)
        utf8.insert(utf8.begin(), '\'');
    return utf8;
}

// Not by the regional settings, so that the column sorts as text and every spreadsheet reads it.
std::string timeText(const platform::DateTime& when) {
    const platform::CalendarFields f = when.fields();
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", f.year, f.month, f.day,
                  f.hour, f.minute, f.second);
    return text;
}

std::string lockAddressText(const std::optional<std::array<std::uint8_t, 4>>& address) {
    if (!address)
        return {};
    std::string text;
    for (const std::uint8_t byte : *address)
        text += (text.empty() ? "" : ".") + std::to_string(byte);
    return text;
}

std::string csvLine(std::initializer_list<std::string> fields) {
    std::string line;
    for (const std::string& text : fields)
        line += (&text == fields.begin() ? "" : std::string(1, separator)) + field(text);
    return line + std::string(lineEnd);
}

// What must come before a line so that it starts a line of its own: nothing after a line end;
// after a cut-off line, a line end, with a closing quote first when the cut fell inside a quoted
// field (the file then holds an odd number of quotes), or a reader would take the next line
// into that field. False when the file cannot be read.
bool startOfLine(platform::AppendFile& file, std::uint64_t size, std::string& before) {
    before.clear();
    std::string tail;
    if (size == 0 || !file.read(size >= 2 ? size - 2 : 0, 2, tail))
        return size == 0;
    if (tail.ends_with(lineEnd))
        return true;
    std::string contents;
    if (!file.read(0, static_cast<std::size_t>(size), contents))
        return false;
    if (std::count(contents.begin(), contents.end(), '"') % 2 != 0)
        before = "\"";
    before += contents.ends_with('\r') && before.empty() ? "\n" : lineEnd;
    return true;
}

// Whether the card that `held` stands for has its own line at `at` in the file, with whatever
// outcome: the same time, sender, room, door and stay.
bool cardRecordedAt(const std::string& path, std::uint64_t at, const std::string& held) {
    // No result and the outcome: the last two fields.
    const std::string heldOutcome = ";;" + std::string(interruptedOutcome) + std::string(lineEnd);
    if (!held.ends_with(heldOutcome))
        return false;
    const std::string card = held.substr(0, held.size() - heldOutcome.size() + 1);
    std::ifstream in(platform::fileSystemPath(path), std::ios::binary);
    std::string found(card.size(), '\0');
    return in.seekg(static_cast<std::streamoff>(at)) &&
           in.read(found.data(), static_cast<std::streamsize>(found.size())) && found == card;
}

} // namespace

CardRecord::CardRecord(std::string folder) : m_folder(std::move(folder)) {}

std::string CardRecord::pendingPath() const {
    return m_folder + pendingFileName;
}

bool CardRecord::holdPending(const CardRecordEntry& entry) {
    CardRecordEntry cut = entry;
    cut.outcome = interruptedOutcome;
    platform::makeFolders(m_folder);
    // Written whole beside it and renamed over it, so that a kill never leaves half a line to
    // recover. Not flushed to the disk: it is there for a program that dies, and the system
    // keeps what a dead program wrote; a flush for every card would halve what a burst gets.
    const std::string fileName = fileNameFor(entry.localTime);
    // Where the card's own line will begin: after the file and the lines that wait for it. A
    // program that ends once that line is written, but before it lets go of this one, must not
    // tell of the card twice; a card asked twice in one second must still be told twice.
    std::error_code sizeError;
    std::uint64_t at =
        std::filesystem::file_size(platform::fileSystemPath(m_folder + fileName), sizeError);
    if (sizeError || at == 0)
        at = fileStart().size();
    for (const Waiting& waiting : m_waiting)
        if (waiting.fileName == fileName)
            at += waiting.lines.size();
    const std::string fresh = pendingPath() + ".yeni";
    {
        std::ofstream out(platform::fileSystemPath(fresh), std::ios::binary | std::ios::trunc);
        out << fileName << ' ' << at << '\n' << lineFor(cut);
        if (!out.flush())
            return false;
    }
    std::error_code error;
    std::filesystem::rename(platform::fileSystemPath(fresh),
                            platform::fileSystemPath(pendingPath()), error);
    return !error;
}

void CardRecord::releasePending() {
    std::error_code ignored;
    std::filesystem::remove(platform::fileSystemPath(pendingPath()), ignored);
}

bool CardRecord::recoverPending() {
    std::ifstream in(platform::fileSystemPath(pendingPath()), std::ios::binary);
    if (!in)
        return false;
    const std::string held{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    in.close();
    const auto split = held.find('\n');
    // A file that is not ours to read is left for whoever looks at the folder.
    if (split == std::string::npos || held.compare(0, 8, "Kartlar-") != 0 ||
        !held.ends_with("\r\n"))
        return false;
    std::string fileName = held.substr(0, split);
    const std::string line = held.substr(split + 1);
    std::optional<std::uint64_t> at;
    if (const auto space = fileName.find(' '); space != std::string::npos) {
        std::uint64_t value = 0;
        const char* end = fileName.data() + fileName.size();
        if (std::from_chars(fileName.data() + space + 1, end, value).ptr == end)
            at = value;
        fileName.resize(space);
    }
    // The program ended after the card's own line and before it let go of the held one.
    if (at && cardRecordedAt(m_folder + fileName, *at, line)) {
        releasePending();
        return false;
    }
    if (!appendLine(fileName, line))
        return false;
    releasePending();
    return true;
}

std::string CardRecord::fileNameFor(const platform::DateTime& when) {
    const platform::CalendarFields f = when.fields();
    char name[32];
    std::snprintf(name, sizeof name, "Kartlar-%04d-%02d.csv", f.year, f.month);
    return name;
}

const std::string& CardRecord::fileStart() {
    static const std::string start =
        "\xEF\xBB\xBF" + csvLine({"Zaman", "Gönderen", "Port", "Oda Adı", "Kilit Adresi", "Giriş",
                                  "Çıkış", "Sonuç Kodu", "Sonuç"});
    return start;
}

std::string CardRecord::lineFor(const CardRecordEntry& entry) {
    return csvLine({
        timeText(entry.localTime),
        entry.senderAddress,
        std::to_string(entry.senderPort),
        roomNameText(entry.roomName),
        lockAddressText(entry.lockAddress),
        entry.checkIn,
        entry.checkOut,
        entry.result ? std::to_string(*entry.result) : std::string(),
        entry.outcome,
    });
}

bool CardRecord::append(const CardRecordEntry& entry) {
    return appendLine(fileNameFor(entry.localTime), lineFor(entry));
}

bool CardRecord::appendLine(const std::string& fileName, const std::string& line) {
    if (m_waitingLines == maxWaiting)
        dropOldest();
    auto waiting = std::find_if(m_waiting.begin(), m_waiting.end(),
                                [&](const Waiting& w) { return w.fileName == fileName; });
    if (waiting == m_waiting.end())
        waiting = m_waiting.insert(m_waiting.end(), Waiting{fileName, {}, {}});
    waiting->lines += line;
    waiting->lengths.push_back(line.size());
    ++m_waitingLines;

    m_failure.clear();
    m_failedPath.clear();
    // Each file's waiting lines go in one write; a file that refuses them keeps them all, and
    // other months' files still get theirs.
    bool allOnDisk = true;
    for (auto file = m_waiting.begin(); file != m_waiting.end();) {
        const Written written = write(file->fileName, file->lines);
        allOnDisk = allOnDisk && written == Written::Yes;
        if (written == Written::No) {
            ++file;
            continue;
        }
        m_waitingLines -= file->lengths.size();
        file = m_waiting.erase(file);
    }
    return allOnDisk;
}

void CardRecord::dropOldest() {
    Waiting& first = m_waiting.front();
    first.lines.erase(0, first.lengths.front());
    first.lengths.pop_front();
    --m_waitingLines;
    if (first.lengths.empty())
        m_waiting.erase(m_waiting.begin());
}

CardRecord::Written CardRecord::write(const std::string& fileName, const std::string& lines) {
    const std::string path = m_folder + fileName;
    platform::AppendFile file(path);
    std::uint64_t size = 0;
    std::string bytes;
    Written written = Written::No;
    if (file.isOpen() && file.size(size) && startOfLine(file, size, bytes)) {
        if (size == 0)
            bytes = fileStart();
        bytes += lines;
        // One write, so that a crash leaves the lines before it whole.
        if (file.append(bytes))
            written = file.flush() ? Written::Yes : Written::NotFlushed;
    }
    if (written != Written::Yes && m_failure.empty()) {
        m_failure = file.failure();
        m_failedPath = path;
    }
    return written;
}

} // namespace zorva::app
