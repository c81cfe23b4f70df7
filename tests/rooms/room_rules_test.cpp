// What the room table refuses where it is typed, and what a loaded table holds that never
// makes a card.

#include "platform/error.h"
#include "rooms/room_rules.h"
#include "rooms/room_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace zorva::rooms;
using ::testing::ElementsAre;
using Kind = RoomValueRefusal::Kind;

class RoomRulesTest : public ::testing::Test {
protected:
    // A fresh table is made per test by the member initialiser, and SetUp only opens it and hooks
    // the post counter.
    void SetUp() override {
        table->open();
        table->afterPost = [this](MemoryDataSet&) { ++posts; };
    }

    // As a room file gives them: straight into the table, with no rule in force yet.
    void add(const std::string& name, std::initializer_list<std::optional<Value>> numbers) {
        // Numbers go to doorNumberFields in order, so a call must give no more numbers than that
        // list holds. setValue stores them raw, UnconvertedText included, with no rule in force
        // yet.
        table->append();
        int i = 0;
        for (const auto& number : numbers)
            table->field(std::string(doorNumberFields[static_cast<std::size_t>(i++)]))
                .setValue(number);
        table->field("ODA_STR").setAsString(name);
        table->post();
    }

    // Puts the rules in force from here on. Each refusal's message is made "field text takenBy",
    // which the tests compare with e.what(). For example, "ODA_STR 102 2" means that room 2
    // already has the name 102.
    void refuse() {
        refuseBadRoomValues(*table, [](const RoomValueRefusal& r) {
            return r.field + " " + r.text + " " + std::to_string(r.takenBy);
        });
    }

    std::unique_ptr<MemoryDataSet> table = makeRoomTable();
    int posts = 0;
};

TEST_F(RoomRulesTest, TypedValuesThatNoDoorOrOnlyAnotherRoomWouldHaveAreRefused) {
    add("101", {1, 1, 1, 1});
    add("102", {1, 1, 1, 2});
    add("Kule A", {1, 2, 1, 1});
    struct Case {
        const char* field;
        const char* typed;
        bool editingFirstRoom; // otherwise a new room
        std::optional<std::string> refusal;
    };
    // For ALAN, 255 is taken and 256 refused. A name is refused when another room has it, but not
    // when the room being edited has it itself. "kule a" and "101 " differ from existing names, so
    // both are taken.
    const Case cases[] = {
        {"ALAN", "255", false, std::nullopt},       {"ALAN", "256", false, "ALAN 256 0"},
        {"BINA", "-1", true, "BINA -1 0"},          {"KAT", "2147483647", true, "KAT 2147483647 0"},
        {"ODA", "0", true, std::nullopt},           {"ODA", "", false, std::nullopt},
        {"ODA", "300", true, "ODA 300 0"},          {"ODA_STR", "102", false, "ODA_STR 102 2"},
        {"ODA_STR", "102", true, "ODA_STR 102 2"},  {"ODA_STR", "101", true, std::nullopt},
        {"ODA_STR", "101 ", false, std::nullopt},   {"ODA_STR", "Kule A", true, "ODA_STR Kule A 3"},
        {"ODA_STR", "kule a", false, std::nullopt}, {"ODA_STR", "", false, std::nullopt},
    };
    // The three rooms above were added before this call, so none of them was checked.
    refuse();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + "='" + c.typed + "'" +
                     (c.editingFirstRoom ? " editing 101" : " in a new room"));
        if (c.editingFirstRoom) {
            table->first();
            table->edit();
        } else {
            table->append();
        }
        auto field = table->field(c.field);
        // Kept so that a refused value can be shown to leave the field as it was.
        const auto before = field.value();
        try {
            field.setAsString(c.typed);
            EXPECT_FALSE(c.refusal) << "taken";
        } catch (const zorva::platform::Error& e) {
            ASSERT_TRUE(c.refusal) << e.what();
            EXPECT_EQ(e.what(), *c.refusal);
            EXPECT_EQ(field.value(), before) << "the field keeps what it held";
        }
        // A refusal leaves the row in edit or insert. cancel then drops it, so no case ever posts
        // and posts stays at the three adds.
        EXPECT_NE(table->state(), DataSetState::Browse) << "the row stays open";
        table->cancel();
    }
    EXPECT_EQ(posts, 3) << "nothing was posted but the rooms added";
}

TEST_F(RoomRulesTest, ARoomThatBrokeTheRulesBeforeCanStillBeEditedElsewhere) {
    // Room 1's ODA of 300 would be refused if typed, and its name 101 is shared with room 2.
    add("101", {1, 1, 1, 300});
    add("101", {1, 1, 1, 2});
    refuse();
    table->first();
    table->edit();
    table->field("KAT").setAsInteger(3);
    table->field("ODA_STR").setAsString("101");
    table->post();
    // Index 2 is KAT, the third field after ALAN and BINA.
    EXPECT_EQ(table->recordAt(0)[2], std::optional<Value>(3));
    EXPECT_THROW(table->field("ODA").setAsInteger(301), zorva::platform::Error)
        << "what is typed is checked";
}

TEST_F(RoomRulesTest, ProblemsOfALoadedTableNameTheirRowsInOrder) {
    add("101", {1, 1, 1, 1});
    // Row 2 breaks two rules. Both are listed in field order, ALAN before ODA, each with its text.
    add("102", {256, 1, 1, UnconvertedText{"12abc"}});
    add("", {1, 1, 1, 999});
    add("101", {std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    // Only KAT's -1 is expected from this row. ALAN's 0 and BINA's 255 are not listed.
    add("103", {0, 255, -1, 3});
    add("102", {1, 1, 1, 5});
    add("101", {1, 1, 1, 6});
    const RoomProblems problems = findRoomProblems(*table);
    ASSERT_EQ(problems.withoutCard.size(), 2u);
    EXPECT_EQ(problems.withoutCard[0].recNo, 2);
    EXPECT_EQ(problems.withoutCard[0].name, "102");
    ASSERT_EQ(problems.withoutCard[0].numbers.size(), 2u);
    EXPECT_EQ(problems.withoutCard[0].numbers[0].field, "ALAN");
    EXPECT_EQ(problems.withoutCard[0].numbers[0].text, "256");
    EXPECT_EQ(problems.withoutCard[0].numbers[1].field, "ODA");
    EXPECT_EQ(problems.withoutCard[0].numbers[1].text, "12abc");
    EXPECT_EQ(problems.withoutCard[1].recNo, 5);
    ASSERT_EQ(problems.withoutCard[1].numbers.size(), 1u);
    EXPECT_EQ(problems.withoutCard[1].numbers[0].field, "KAT");
    EXPECT_EQ(problems.withoutCard[1].numbers[0].text, "-1");
    // Rows 3 and 5 have names that no other row has, so only 101 (rows 1, 4, 7) and 102 (rows 2,
    // 6) are listed.
    ASSERT_EQ(problems.sharedNames.size(), 2u);
    EXPECT_EQ(problems.sharedNames[0].name, "101");
    EXPECT_THAT(problems.sharedNames[0].recNos, ElementsAre(1, 4, 7));
    EXPECT_EQ(problems.sharedNames[1].name, "102");
    EXPECT_THAT(problems.sharedNames[1].recNos, ElementsAre(2, 6));
    EXPECT_FALSE(problems.empty());

    table->empty();
    add("101", {1, 1, 1, 1});
    // A trailing blank makes a different name, matching the case in the first test where "101 "
    // was taken.
    add("101 ", {1, 1, 1, 2});
    EXPECT_TRUE(findRoomProblems(*table).empty()) << "names differ as the lookup tells them apart";
}

} // namespace
