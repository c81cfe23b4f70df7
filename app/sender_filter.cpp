/*
 * Reads the operator's list of allowed senders into network-and-mask pairs and checks a sender's
 * dotted address against them. number and parseIpv4 read decimal parts strictly. parse splits the
 * list on commas, blanks and tabs and refuses the whole list at its first bad item. allows masks
 * the sender's address with each range in turn. Only an empty text yields a filter that takes
 * everyone; nobody() gives one with no ranges that takes no one.
 */
#include "app/sender_filter.h"

#include "app/log.h"

#include <charconv>
#include <string>

namespace zorva::app {

namespace {

// A number without sign or leading zero, at most `largest`.
std::optional<std::uint32_t> number(std::string_view text, std::uint32_t largest) {
    // Refuses more than three digits or a leading zero ("01") before converting, so from_chars
    // never meets a value that overflows, while "0" alone stays valid.
    if (text.empty() || text.size() > 3 || (text.size() > 1 && text.front() == '0'))
        return std::nullopt;
    std::uint32_t value = 0;
    // from_chars into an unsigned type takes no sign, so "-1" or "+1" ends with an error.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing non-digits such as "2a". The bound refuses 256 for an address
    // part or 33 for a prefix.
    if (error != std::errc() || end != text.data() + text.size() || value > largest)
        return std::nullopt;
    return value;
}

bool separates(char c) {
    return c == ',' || c == ' ' || c == '\t';
}

} // namespace

std::optional<std::uint32_t> parseIpv4(std::string_view text) {
    std::uint32_t address = 0;
    for (int part = 0; part < 4; ++part) {
        // The first three parts end at a dot; the fourth takes all that is left.
        const auto dot = part < 3 ? text.find('.') : text.size();
        if (dot == std::string_view::npos)
            return std::nullopt;
        const auto value = number(text.substr(0, dot), 255);
        if (!value)
            return std::nullopt;
        address = address << 8 | *value;
        // Skips the dot after the first three parts; after the fourth, text is empty.
        text.remove_prefix(part < 3 ? dot + 1 : dot);
    }
    return address;
}

std::optional<SenderFilter> SenderFilter::parse(std::string_view text, std::string& error) {
    // The text is refused at longestKept characters or more, since a stored value of that length
    // may already have lost its end.
    if (text.size() >= longestKept) {
        error = "a list of " + std::to_string(longestKept) +
                " characters or more may be cut short in the settings file";
        return std::nullopt;
    }
    // A stored list is ANSI text of any length; the messages go to the log and a box.
    const auto quoted = [](std::string_view part) { return "'" + loggedText(part) + "'"; };
    SenderFilter filter;
    const std::string_view whole = text;
    // Each pass skips leading separators and takes the run up to the next one. Trailing separators
    // leave an empty item, which is skipped.
    while (!text.empty()) {
        std::size_t start = 0;
        while (start < text.size() && separates(text[start]))
            ++start;
        std::size_t end = start;
        while (end < text.size() && !separates(text[end]))
            ++end;
        const std::string_view item = text.substr(start, end - start);
        text.remove_prefix(end);
        if (item.empty())
            continue;
        const auto slash = item.find('/');
        // Without a slash, substr(0, npos) is the whole item and the prefix is 32, a single
        // address.
        const auto address = parseIpv4(item.substr(0, slash));
        const auto prefix = slash == std::string_view::npos ? std::optional<std::uint32_t>(32)
                                                            : number(item.substr(slash + 1), 32);
        if (!address || !prefix) {
            error = quoted(item) + " is not an IPv4 address or range";
            return std::nullopt;
        }
        // Everybody is let in by the empty list alone, which nobody takes for a limit.
        if (*prefix == 0) {
            error = quoted(item) + " is every address: leave the list empty to take every sender";
            return std::nullopt;
        }
        // A range written with its host bits set means the network it lies in.
        const std::uint32_t mask = ~std::uint32_t{0} << (32 - *prefix);
        filter.m_ranges.push_back({*address & mask, mask});
    }
    // A text of separators alone, such as ", ,", gives no ranges and is refused rather than taken
    // as the empty list.
    if (filter.m_ranges.empty() && !whole.empty()) {
        error = quoted(whole) + " names no address: leave the list empty to take every sender";
        return std::nullopt;
    }
    filter.m_everyone = filter.m_ranges.empty();
    return filter;
}

SenderFilter SenderFilter::nobody() {
    SenderFilter filter;
    filter.m_everyone = false;
    return filter;
}

// nobody() has no ranges and m_everyone false, so the loop finds nothing and every sender is
// refused.
bool SenderFilter::allows(std::string_view address) const {
    if (m_everyone)
        return true;
    const auto value = parseIpv4(address);
    if (!value)
        return false;
    for (const Range& r : m_ranges)
        if ((*value & r.mask) == r.network)
            return true;
    return false;
}

} // namespace zorva::app
