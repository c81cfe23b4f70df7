#pragma once

#include "platform/ini_file.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorva::app {

// The senders whose check-ins the bridge takes: IPv4 addresses and ranges in CIDR form
// ("192.168.1.20, 192.168.1.0/24"), separated by commas or blanks. Empty takes every sender;
// nothing else does.
class SenderFilter {
public:
    // The settings file gives back no more than this many characters of a value, so a stored
    // list this long may have lost its end, and with it the end of a range ("127.0.0.0/30"
    // read as "127.0.0.0/3"). Such a list is refused, and the edit takes no more.
    static constexpr std::size_t longestKept = platform::IniFile::maxValueLength;

    SenderFilter() = default;

    // The filter the text gives, or nothing, with why in error: the part that is no address or
    // range ("'192.168.1.300' is not an IPv4 address or range"), a range of every address, a
    // list of separators alone, or a list of longestKept characters or more.
    static std::optional<SenderFilter> parse(std::string_view text, std::string& error);
    // A filter that takes nobody, for a list that could not be read.
    static SenderFilter nobody();

    bool everyone() const { return m_everyone; }
    // The sender's address in dotted form; an address that is no IPv4 address is never taken
    // unless every sender is.
    bool allows(std::string_view address) const;

private:
    struct Range {
        std::uint32_t network;
        std::uint32_t mask;
    };
    bool m_everyone = true;
    std::vector<Range> m_ranges;
};

// An IPv4 address in dotted decimal, four numbers of 0 to 255 without leading zeros.
std::optional<std::uint32_t> parseIpv4(std::string_view text);

} // namespace zorva::app
