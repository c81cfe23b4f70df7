// Which senders the bridge takes check-ins from.

#include "app/sender_filter.h"
#include "platform/ini_file.h"
#include "tests/support/temp_directory.h"

#include <gtest/gtest.h>

#include <string>

namespace zorva::app {
namespace {

TEST(SenderFilter, AddressesAndRangesSeparatedByCommasOrBlanks) {
    struct Case {
        const char* text;
        std::vector<const char*> allowed;
        std::vector<const char*> refused;
    } cases[] = {
        {"", {"192.168.1.20", "10.0.0.1", "not an address"}, {}},
        {"192.168.1.20", {"192.168.1.20"}, {"192.168.1.21", "192.168.1.2", "garbage", ""}},
        {"192.168.1.20, 192.168.1.0/24",
         {"192.168.1.20", "192.168.1.0", "192.168.1.255"},
         {"192.168.2.1", "192.168.0.255"}},
        {"10.0.0.0/8 172.16.0.0/12\t127.0.0.2",
         {"10.255.255.255", "172.31.0.1", "127.0.0.2"},
         {"172.32.0.1", "127.0.0.1", "11.0.0.0"}},
        {"192.168.1.77/24", {"192.168.1.1"}, {"192.168.2.77"}}, // the network it lies in
        {"0.0.0.0/1", {"1.2.3.4", "127.255.255.255"}, {"128.0.0.0", "255.255.255.255"}},
        {"127.0.0.3/32,127.0.0.4", {"127.0.0.3", "127.0.0.4"}, {"127.0.0.5"}},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto filter = SenderFilter::parse(c.text, error);
        ASSERT_TRUE(filter) << c.text << ": " << error;
        for (const char* a : c.allowed)
            EXPECT_TRUE(filter->allows(a)) << c.text << " should take " << a;
        for (const char* a : c.refused)
            EXPECT_FALSE(filter->allows(a)) << c.text << " should refuse " << a;
    }
}

TEST(SenderFilter, TextThatDoesNotParseNamesItsBadPart) {
    struct Case {
        std::string text;
        std::string bad;
    } cases[] = {
        {"192.168.1.300", "192.168.1.300"},
        {"10.0.0.1, 10.0.0", "10.0.0"},
        {"10.0.0.1/33", "10.0.0.1/33"},
        {"10.0.0.01", "10.0.0.01"},
        {"10.0.0.1/", "10.0.0.1/"},
        {"/24", "/24"},
        {"1.2.3.4.5", "1.2.3.4.5"},
        {"otel-pc", "otel-pc"},
        {"10.0.0.1;10.0.0.2", "10.0.0.1;10.0.0.2"},
        {"10.0.0.1/-1", "10.0.0.1/-1"},
        {"+1.2.3.4", "+1.2.3.4"},
        // A list edited by hand in the settings file: ANSI text, told in UTF-8 and cut as the
        // log cuts what it did not write itself.
        {"10.0.0.1 \xC7"
         "at\xFD",
         "Çatı"},
        {std::string(300, 'x'), std::string(100, 'x') + "..."},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(SenderFilter::parse(c.text, error)) << c.text;
        EXPECT_EQ(error, "'" + c.bad + "' is not an IPv4 address or range");
    }
    EXPECT_FALSE(SenderFilter::nobody().allows("127.0.0.1"));
    EXPECT_FALSE(SenderFilter::nobody().everyone());
}

// Each of these would let everybody in while it looks like a limit: a range of every address,
// a list with no address in it, and a stored list that the settings file may have cut short
// ("127.0.0.0/30" read back as "127.0.0.0/3").
TEST(SenderFilter, AListThatWouldLetEverybodyInUnseenIsRefusedWithWhy) {
    const std::string every = " is every address: leave the list empty to take every sender";
    const std::string none = " names no address: leave the list empty to take every sender";
    const std::string mayBeCut = "a list of 2047 characters or more may be cut short in the "
                                 "settings file";
    // A list of addresses 2,046 characters long, and the same with one more character.
    std::string longest;
    while (longest.size() + 11 <= 2046)
        longest += "127.0.0.1, ";
    longest += std::string(2046 - longest.size(), ' ');
    struct Case {
        std::string text;
        std::string error;
    } cases[] = {
        {"0.0.0.0/0", "'0.0.0.0/0'" + every},
        {"127.0.0.1/0", "'127.0.0.1/0'" + every},
        {"192.168.1.20, 10.0.0.0/0", "'10.0.0.0/0'" + every},
        {"  ,  ", "'  ,  '" + none},
        {",", "','" + none},
        {"\t", "'\t'" + none},
        {longest + "1", mayBeCut},
        {longest + "127.0.0.0/30", mayBeCut},
        {std::string(5000, ','), mayBeCut},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(SenderFilter::parse(c.text, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
    std::string error;
    const auto filter = SenderFilter::parse(longest, error);
    ASSERT_TRUE(filter) << error;
    EXPECT_TRUE(filter->allows("127.0.0.1"));
    EXPECT_FALSE(filter->everyone());
}

// What the settings file gives back of a list stored too long: its end cut off where a range
// becomes a wider one.
TEST(SenderFilter, AStoredListThatTheSettingsFileCutShortIsRefused) {
    std::string list;
    while (list.size() < 2036)
        list += "127.0.0.1, ";
    list.resize(2036, ' ');
    list += "127.0.0.0/30"; // cut after "/3"
    testing::TempDirectory directory;
    platform::IniFile stored(directory.file("settings.ini"));
    stored.writeString("TAnaF", "EditIzinliGonderenler_Text", list);
    stored.close();
    const std::string readBack = platform::IniFile(directory.file("settings.ini"))
                                     .readString("TAnaF", "EditIzinliGonderenler_Text", "");
    ASSERT_EQ(readBack, list.substr(0, SenderFilter::longestKept));
    ASSERT_TRUE(readBack.ends_with("/3"));
    std::string error;
    EXPECT_FALSE(SenderFilter::parse(readBack, error));
    EXPECT_EQ(error, "a list of 2047 characters or more may be cut short in the settings file");
}

} // namespace
} // namespace zorva::app
