// The room grid's keys on a table of its own, against the table's cursor and states.

#include "grid_fixture.h"
#include "rooms/room_table.h"
#include "ui/db_navigator.h"

#include <QStatusBar>
#include <QToolButton>

using namespace zorva;
using rooms::DataSetState;

namespace {

// Grid columns by field name and title. Grid column 0 is ODA_STR and column 1 is ODA, while the
// record positions differ: the checks read the name at position 4 and the number at position 3.
std::vector<ui::GridColumn> roomColumns() {
    return {{"ODA_STR", QStringLiteral("Oda Adı")},
            {"ODA", QStringLiteral("Oda ID")},
            {"KAT", QStringLiteral("Kat ID")},
            {"BINA", QStringLiteral("Bina ID")},
            {"ALAN", QStringLiteral("Alan ID")}};
}

// Adds to `GridTest` a room table, opened in `SetUp`, with counters for every post and delete the
// table reports.
class RoomGridTest : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        rooms->open();
        rooms->afterPost = [this](rooms::MemoryDataSet&) { ++posts; };
        rooms->afterDelete = [this](rooms::MemoryDataSet&) { ++deletes; };
    }

    // The base class tears down first, and only then is the table released.
    void TearDown() override {
        GridTest::TearDown();
        rooms.reset();
    }

    // Appends rooms R1 to Rcount numbered 1 to count, returns to the first record and zeroes
    // `posts`, so a test counts only its own posts.
    void addRooms(int count) {
        for (int i = 1; i <= count; ++i) {
            rooms->append();
            rooms->field("ODA_STR").setAsString("R" + std::to_string(i));
            rooms->field("ODA").setAsInteger(i);
            rooms->post();
        }
        rooms->first();
        posts = 0;
    }

    std::string currentName() { return rooms->field("ODA_STR").asString(); }
    // Reads position 4, the room name, of every record in order, listing a null value as `<null>`.
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (int i = 0; i < rooms->recordCount(); ++i) {
            const auto& v = rooms->recordAt(i)[4];
            out.push_back(v ? std::get<std::string>(*v) : "<null>");
        }
        return out;
    }

    std::unique_ptr<rooms::MemoryDataSet> rooms = rooms::makeRoomTable();
    int posts = 0;
    int deletes = 0;
};

// One key case: the starting record number (counted from 1) and column, the key with its
// modifiers, and the record and column expected after it.
struct Move {
    const char* name;
    int fromRecNo;
    int fromColumn;
    int key;
    Qt::KeyboardModifiers modifiers;
    int recNo;
    int column;
};

} // namespace

TEST_F(RoomGridTest, MovingKeys) {
    addRooms(40);
    // Ten visible rows: this sets the Page Up and Page Down step, for example 8 to 18, and the
    // Ctrl+Up and Ctrl+Down targets.
    show(*rooms, roomColumns(), 10);
    // Row 5 shown at the top, so that the visible rows are 5 to 14.
    const Move moves[] = {
        {"Up", 8, 1, Qt::Key_Up, Qt::NoModifier, 7, 1},
        {"Up at the first", 1, 1, Qt::Key_Up, Qt::NoModifier, 1, 1},
        {"Down", 8, 1, Qt::Key_Down, Qt::NoModifier, 9, 1},
        {"Page Down", 8, 1, Qt::Key_PageDown, Qt::NoModifier, 18, 1},
        {"Page Down near the end", 35, 1, Qt::Key_PageDown, Qt::NoModifier, 40, 1},
        {"Page Up", 18, 2, Qt::Key_PageUp, Qt::NoModifier, 8, 2},
        {"Page Up near the start", 3, 2, Qt::Key_PageUp, Qt::NoModifier, 1, 2},
        {"Ctrl+Page Up", 8, 0, Qt::Key_PageUp, Qt::ControlModifier, 5, 0},
        {"Ctrl+Up", 8, 0, Qt::Key_Up, Qt::ControlModifier, 5, 0},
        {"Ctrl+Page Down", 8, 0, Qt::Key_PageDown, Qt::ControlModifier, 14, 0},
        {"Ctrl+Down", 8, 0, Qt::Key_Down, Qt::ControlModifier, 14, 0},
        {"Left", 8, 2, Qt::Key_Left, Qt::NoModifier, 8, 1},
        {"Left at the first column", 8, 0, Qt::Key_Left, Qt::NoModifier, 8, 0},
        {"Right", 8, 2, Qt::Key_Right, Qt::NoModifier, 8, 3},
        {"Right at the last column", 8, 4, Qt::Key_Right, Qt::NoModifier, 8, 4},
        {"Ctrl+Left", 8, 3, Qt::Key_Left, Qt::ControlModifier, 8, 0},
        {"Ctrl+Right", 8, 1, Qt::Key_Right, Qt::ControlModifier, 8, 4},
        {"Home", 8, 3, Qt::Key_Home, Qt::NoModifier, 8, 0},
        {"End", 8, 1, Qt::Key_End, Qt::NoModifier, 8, 4},
        {"Ctrl+Home", 8, 3, Qt::Key_Home, Qt::ControlModifier, 1, 3},
        {"Ctrl+End", 8, 3, Qt::Key_End, Qt::ControlModifier, 40, 3},
    };
    // Each case sets the table's record and the grid's cell, then puts row index 4 (record 5) at
    // the top. Page Down from 35 stops at 40, Page Up from 3 stops at 1, and Ctrl+Up and Ctrl+Down
    // reach the first and last visible records, 5 and 14.
    for (const auto& m : moves) {
        SCOPED_TRACE(m.name);
        rooms->moveToRecNo(m.fromRecNo);
        // Grid rows count from 0, so the row is the record number minus one.
        grid->setCurrentIndex(model->index(m.fromRecNo - 1, m.fromColumn));
        grid->scrollTo(model->index(4, 0), QAbstractItemView::PositionAtTop);
        // If row 4 were not at the top, the Ctrl cases would aim at other rows.
        ASSERT_EQ(grid->rowAt(0), 4);
        press(m.key, m.modifiers);
        EXPECT_EQ(rooms->recNo(), m.recNo);
        EXPECT_EQ(gridRow(), m.recNo - 1) << "the grid stands on the table's record";
        EXPECT_EQ(gridColumn(), m.column);
        // No move may leave the table editing or inserting, and no case posts.
        EXPECT_EQ(rooms->state(), DataSetState::Browse);
    }
    EXPECT_EQ(posts, 0);
    EXPECT_EQ(rooms->recordCount(), 40);
}

TEST_F(RoomGridTest, CtrlEndFollowsTheSwitch) {
    addRooms(5);
    show(*rooms, roomColumns());
    // With `KeyVK_END` off, Ctrl+End is dropped with or without Shift, while End alone still
    // works; switched back on, Ctrl+End reaches the last record, 5.
    EXPECT_TRUE(grid->KeyVK_END()) << "on by default";
    grid->setKeyVK_END(false);
    press(Qt::Key_End, Qt::ControlModifier);
    press(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(rooms->recNo(), 1);
    EXPECT_EQ(gridColumn(), 0) << "the key is dropped, not taken as End";
    press(Qt::Key_End);
    EXPECT_EQ(gridColumn(), 4) << "End alone still moves to the last column";
    grid->setKeyVK_END(true);
    press(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(rooms->recNo(), 5);
}

TEST_F(RoomGridTest, PropertiesThatOnlyStoreOrRefuse) {
    show(*rooms, roomColumns());
    // `About` cannot be changed: the setter and `setProperty` leave s1.09, even though
    // `setProperty` reports success.
    grid->setAbout(QStringLiteral("s9.99"));
    EXPECT_TRUE(grid->setProperty("About", QStringLiteral("anything")));
    EXPECT_EQ(grid->About(), QStringLiteral("s1.09"));
    EXPECT_EQ(grid->property("About").toString(), QStringLiteral("s1.09"));
    EXPECT_FALSE(grid->Azerice());
    grid->setAzerice(true);
    EXPECT_TRUE(grid->property("Azerice").toBool());
    int customized = 0;
    // Counts calls to `OnCustomize` so the test can show that none of the keys below reaches it.
    grid->OnCustomize = [&](QObject*) { ++customized; };
    // Typing on the empty table starts a record; after the keys that follow, the name 101 ends up
    // in the only record, with `Azerice` on.
    type(QStringLiteral("101"));
    press(Qt::Key_Down);
    press(Qt::Key_Up);
    press(Qt::Key_Insert);
    press(Qt::Key_Escape);
    EXPECT_EQ(customized, 0);
    EXPECT_EQ(names(), std::vector<std::string>{"101"}) << "Azerice changes nothing";
}

TEST_F(RoomGridTest, ReferencesAreClearedWhenTheirTargetsGo) {
    show(*rooms, roomColumns());
    auto* bar = new QStatusBar(host.get());
    grid->setStatusBar(bar);
    EXPECT_EQ(grid->StatusBar(), bar);
    // Deleting the bar must clear the grid's reference, so `StatusBar()` returns null afterwards.
    delete bar;
    EXPECT_EQ(grid->StatusBar(), nullptr);
}

TEST_F(RoomGridTest, DownAppendsAfterTheLastRecordAndAnUnchangedNewRowStays) {
    addRooms(2);
    show(*rooms, roomColumns());
    // Two Downs from record 1 of 2: the first reaches record 2, and the second appends a new row
    // at index 2.
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    EXPECT_EQ(rooms->state(), DataSetState::Insert);
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_EQ(gridRow(), 2);
    press(Qt::Key_Down);
    EXPECT_EQ(rooms->state(), DataSetState::Insert) << "nothing happens on the new row";
    EXPECT_EQ(model->rowCount(), 3);
    // Leaving an unchanged new row removes it rather than posting it.
    press(Qt::Key_Up);
    EXPECT_EQ(rooms->state(), DataSetState::Browse) << "Up drops the unchanged row";
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_EQ(gridRow(), 1);
    EXPECT_EQ(posts, 0);
}

TEST_F(RoomGridTest, AnUnchangedInsertedRowGivesWayInBothDirections) {
    addRooms(4);
    show(*rooms, roomColumns());
    rooms->moveToRecNo(3);
    // Insert at record 3 puts the new row at index 2 and moves R3 down to index 3.
    press(Qt::Key_Insert);
    EXPECT_EQ(gridRow(), 2);
    EXPECT_EQ(cell(3, 0), QStringLiteral("R3"));
    // Down drops the unchanged row and lands on the record that followed it; Up, after a second
    // Insert, lands on the one before it.
    press(Qt::Key_Down);
    EXPECT_EQ(rooms->state(), DataSetState::Browse);
    EXPECT_EQ(currentName(), "R3") << "the record that was below the new row";
    press(Qt::Key_Insert);
    press(Qt::Key_Up);
    EXPECT_EQ(currentName(), "R2") << "the record that was above the new row";
    EXPECT_EQ(posts, 0);
    EXPECT_EQ(rooms->recordCount(), 4);
}

TEST_F(RoomGridTest, TypingOnAnEmptyTableStartsTheFirstRecord) {
    show(*rooms, roomColumns());
    // An empty table still shows one blank row, and the table stays in Browse until typing begins.
    EXPECT_EQ(model->rowCount(), 1) << "one blank row to type into";
    EXPECT_EQ(rooms->state(), DataSetState::Browse);
    type(QStringLiteral("A1"));
    EXPECT_EQ(rooms->state(), DataSetState::Insert);
    EXPECT_EQ(editorText(), QStringLiteral("A1"));
    // Return closes the editor and writes the text into the field, but the record stays in Insert,
    // unposted.
    press(Qt::Key_Return);
    EXPECT_EQ(editorText(), QStringLiteral("<closed>"));
    EXPECT_EQ(rooms->state(), DataSetState::Insert) << "taken in, not posted";
    EXPECT_EQ(rooms->field("ODA_STR").asString(), "A1");
    EXPECT_EQ(posts, 0);
    press(Qt::Key_Right);
    type(QStringLiteral("12"));
    // Down from the new record posts it, then appends another new row in the same column.
    press(Qt::Key_Down);
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(names(), std::vector<std::string>{"A1"});
    // Position 3 holds ODA as a 32-bit integer, 12 here.
    EXPECT_EQ(rooms->recordAt(0)[3], rooms::Value(std::int32_t{12}));
    EXPECT_EQ(rooms->state(), DataSetState::Insert) << "a new row after the last";
    EXPECT_EQ(gridColumn(), 1);
}

TEST_F(RoomGridTest, EnterF2AndBackspaceOpenTheCellEditor) {
    addRooms(2);
    show(*rooms, roomColumns());
    // Return opens the editor on R1 and a second Return closes it; no edit begins, because nothing
    // changed.
    press(Qt::Key_Return);
    EXPECT_EQ(editorText(), QStringLiteral("R1"));
    EXPECT_EQ(rooms->state(), DataSetState::Browse) << "opening the editor changes nothing";
    press(Qt::Key_Return);
    EXPECT_EQ(editorText(), QStringLiteral("<closed>"));
    EXPECT_EQ(rooms->state(), DataSetState::Browse);
    press(Qt::Key_F2);
    EXPECT_EQ(editorText(), QStringLiteral("R1"));
    press(Qt::Key_Escape);
    // Backspace opens the editor with the whole text selected, so it deletes it all and begins an
    // edit.
    press(Qt::Key_Backspace);
    EXPECT_EQ(editorText(), QString()) << "the whole text was selected";
    EXPECT_EQ(rooms->state(), DataSetState::Edit);
}

TEST_F(RoomGridTest, EscapeUndoesTheCellThenTheRecord) {
    addRooms(2);
    show(*rooms, roomColumns());
    type(QStringLiteral("X"));
    press(Qt::Key_Return);
    press(Qt::Key_Right);
    type(QStringLiteral("77"));
    // The first Escape undoes only the open cell: ODA keeps 1, while the name already taken in
    // stays X.
    press(Qt::Key_Escape);
    EXPECT_EQ(editorText(), QStringLiteral("<closed>"));
    EXPECT_EQ(rooms->state(), DataSetState::Edit) << "only the cell edit was undone";
    EXPECT_EQ(rooms->field("ODA").asString(), "1");
    EXPECT_EQ(rooms->field("ODA_STR").asString(), "X");
    press(Qt::Key_F2);
    // Escape on an editor with no change cancels the whole record, bringing back R1.
    press(Qt::Key_Escape);
    EXPECT_EQ(rooms->state(), DataSetState::Browse)
        << "an unchanged editor gives way to the record";
    EXPECT_EQ(currentName(), "R1");

    press(Qt::Key_Down);
    press(Qt::Key_Down);
    ASSERT_EQ(rooms->state(), DataSetState::Insert);
    // Escape on an unposted new row removes it.
    press(Qt::Key_Escape);
    EXPECT_EQ(model->rowCount(), 2) << "Esc removes the new row";
    EXPECT_EQ(posts, 0);
}

TEST_F(RoomGridTest, IntegerCellsTakeOnlySignsAndDigits) {
    addRooms(1);
    show(*rooms, roomColumns());
    press(Qt::Key_Right);
    // A letter is refused before it opens an editor.
    type(QStringLiteral("a"));
    EXPECT_EQ(rooms->state(), DataSetState::Browse) << "a refused key changes nothing";
    // Of "x-1.2e", only the minus sign and the digits pass, giving -12.
    type(QStringLiteral("x-1.2e"));
    EXPECT_EQ(editorText(), QStringLiteral("-12"));
    press(Qt::Key_Down);
    EXPECT_EQ(rooms->recordAt(0)[3], rooms::Value(std::int32_t{-12}));
}

TEST_F(RoomGridTest, TextThatIsNoIntegerKeepsTheRecordEditable) {
    addRooms(2);
    show(*rooms, roomColumns());
    press(Qt::Key_Right);
    // "1+2" passes the key filter but is no integer, so taking it in fails.
    type(QStringLiteral("1+2"));
    press(Qt::Key_Return);
    const QString error = QStringLiteral("'1+2' is not a valid integer value for field 'ODA'");
    EXPECT_EQ(errorBoxes, QStringList{error});
    EXPECT_EQ(editorText(), QStringLiteral("1+2")) << "the editor stays open with the text";
    EXPECT_EQ(rooms->state(), DataSetState::Edit);
    press(Qt::Key_Down);
    // Each failed attempt shows the error again, and the cursor stays on record 1.
    EXPECT_EQ(errorBoxes, (QStringList{error, error}));
    EXPECT_EQ(rooms->recNo(), 1) << "the cursor does not leave the record";
    grid->cellEditor()->selectAll();
    // 99999999999 is beyond the 32-bit range and is refused in the same way.
    type(QStringLiteral("99999999999"));
    press(Qt::Key_Down);
    EXPECT_EQ(errorBoxes.back(),
              QStringLiteral("'99999999999' is not a valid integer value for field 'ODA'"));
    EXPECT_EQ(posts, 0);
    grid->cellEditor()->selectAll();
    // A leading plus sign is accepted: +7 posts as 7, and Down then moves to record 2.
    type(QStringLiteral("+7"));
    press(Qt::Key_Down);
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(rooms->recNo(), 2);
    EXPECT_EQ(rooms->recordAt(0)[3], rooms::Value(std::int32_t{7}));
}

// A number that the room file gave as no integer shows as the file had it, in red; looking at
// it changes nothing, and the operator's correction replaces it, whether typed over it or made
// by deleting what is not a digit.
TEST_F(RoomGridTest, ANumberKeptAsTheFilesTextShowsInRedUntilCorrected) {
    // Two ways to correct "12abc": type 14 over the selected text, or press End and then three
    // Backspaces to leave 12.
    const struct {
        const char* how;
        std::vector<int> keys; // after F2, which selects the whole text
        QString typed;
        std::int32_t number;
    } corrections[] = {
        {"typed over", {}, QStringLiteral("14"), 14},
        {"letters deleted",
         {Qt::Key_End, Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_Backspace},
         QString(),
         12},
    };
    addRooms(2);
    show(*rooms, roomColumns());
    // Tells whether the model paints a cell's text red through `Qt::ForegroundRole`.
    const auto red = [&](int row, int column) {
        return model->index(row, column).data(Qt::ForegroundRole) == QVariant(QColor(Qt::red));
    };
    for (const auto& c : corrections) {
        SCOPED_TRACE(c.how);
        rooms->first();
        rooms->edit();
        // Stores the text itself in the integer field, as the room file gave it.
        rooms->field("ODA").setValue(rooms::UnconvertedText{"12abc"});
        rooms->post();
        grid->setCurrentIndex(model->index(0, 1));
        EXPECT_EQ(cell(0, 1), QStringLiteral("12abc"));
        EXPECT_TRUE(red(0, 1));
        EXPECT_FALSE(red(0, 0));
        EXPECT_FALSE(red(1, 1));

        press(Qt::Key_F2);
        EXPECT_EQ(editorText(), QStringLiteral("12abc"));
        // Returning the same text begins no edit, and the field keeps its unconverted value.
        press(Qt::Key_Return);
        EXPECT_EQ(rooms->state(), DataSetState::Browse) << "the same text begins no edit";
        EXPECT_EQ(rooms->recordAt(0)[3], rooms::Value(rooms::UnconvertedText{"12abc"}));

        // Zeroed so the count shows only the correction's own post.
        posts = 0;
        press(Qt::Key_F2);
        for (int key : c.keys)
            press(key);
        type(c.typed);
        press(Qt::Key_Down);
        EXPECT_EQ(posts, 1);
        EXPECT_EQ(rooms->recordAt(0)[3], rooms::Value(c.number));
        EXPECT_FALSE(red(0, 1));
    }
    EXPECT_TRUE(errorBoxes.isEmpty());
}

TEST_F(RoomGridTest, RoomNamesKeepTheirFirstHundredCharacters) {
    show(*rooms, roomColumns());
    // 99 letters and two more make 101 characters; the editor keeps 100, and the table stores the
    // 100th as a single byte.
    type(QString(99, u'a') + QStringLiteral("Şİ"));
    EXPECT_EQ(editorText().size(), 100);
    press(Qt::Key_Down);
    EXPECT_EQ(names(), std::vector<std::string>{std::string(99, 'a') + "\xDE"})
        << "Windows-1254 bytes in the table";
    // Text set through the model is cut to 100 characters as well.
    model->setCellText(0, QString(150, u'b'));
    EXPECT_EQ(rooms->field("ODA_STR").asString(), std::string(100, 'b'));
}

TEST_F(RoomGridTest, CtrlDeleteAsksFirst) {
    addRooms(3);
    show(*rooms, roomColumns());
    rooms->moveToRecNo(2);
    // `deleteAnswer` is the fixture's reply to the delete question; false keeps the record.
    deleteAnswer = false;
    press(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(deleteQuestions, 1);
    EXPECT_EQ(names(), (std::vector<std::string>{"R1", "R2", "R3"}));
    EXPECT_EQ(deletes, 0);
    press(Qt::Key_Delete);
    EXPECT_EQ(deleteQuestions, 1) << "Delete alone does not delete records";
    deleteAnswer = true;
    press(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(names(), (std::vector<std::string>{"R1", "R3"}));
    // After R2 is deleted, the cursor stands on the record that followed it.
    EXPECT_EQ(currentName(), "R3");
    EXPECT_EQ(deletes, 1);
    rooms->empty();
    press(Qt::Key_Delete, Qt::ControlModifier);
    // On the empty table Ctrl+Delete asks nothing, so the count stays at the earlier two.
    EXPECT_EQ(deleteQuestions, 2) << "nothing to ask about on an empty table";
}

TEST_F(RoomGridTest, TabLeavesTheGridAndAnUnchangedNewRowIsDropped) {
    addRooms(1);
    show(*rooms, roomColumns());
    press(Qt::Key_Down);
    ASSERT_EQ(rooms->state(), DataSetState::Insert);
    // Tab moves focus to the other control; the unchanged new row goes once events are processed.
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), other);
    // Lets the focus change take effect before the table's state is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(rooms->state(), DataSetState::Browse);
    EXPECT_EQ(model->rowCount(), 1);

    grid->setFocus();
    press(Qt::Key_Down);
    type(QStringLiteral("R2"));
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), other) << "Tab leaves the cell editor for the next control";
    QCoreApplication::processEvents();
    EXPECT_EQ(rooms->state(), DataSetState::Insert) << "a changed row stays, unposted";
    EXPECT_EQ(rooms->field("ODA_STR").asString(), "R2") << "its text was taken in";
    EXPECT_EQ(grid->cellEditor(), nullptr);
    EXPECT_EQ(posts, 0);
}

// "--" is no integer, so leaving the grid fails to take it in: one error box appears, and focus
// returns to the editor, which keeps the text.
TEST_F(RoomGridTest, LeavingWithTextThatDoesNotConvertComesBack) {
    addRooms(1);
    show(*rooms, roomColumns());
    press(Qt::Key_Right);
    type(QStringLiteral("--"));
    other->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(errorBoxes.size(), 1);
    EXPECT_EQ(focused(), grid->cellEditor());
    EXPECT_EQ(editorText(), QStringLiteral("--"));
}

TEST_F(RoomGridTest, ClickingAnotherRowPostsAndClickingTheSameRowDoesNot) {
    addRooms(3);
    show(*rooms, roomColumns());
    type(QStringLiteral("N1"));
    // Clicking another column of the same row takes the text in without posting.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(model->index(0, 2)).center());
    EXPECT_EQ(posts, 0);
    EXPECT_EQ(rooms->field("ODA_STR").asString(), "N1") << "taken in on the column change";
    // Clicking another row posts the record first, then moves to R3 in the clicked column.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(model->index(2, 1)).center());
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(currentName(), "R3");
    EXPECT_EQ(gridColumn(), 1);
}

TEST_F(RoomGridTest, ClickingTheRecordIndicatorMovesAsACellClickDoes) {
    addRooms(3);
    show(*rooms, roomColumns());
    press(Qt::Key_Right);
    type(QStringLiteral("42"));
    QHeaderView* indicator = grid->verticalHeader();
    // A click on the record indicator at row index 2 posts the typed 42, then moves to R3 and
    // keeps column 1.
    QTest::mouseClick(indicator->viewport(), Qt::LeftButton, {},
                      QPoint(indicator->width() / 2, indicator->sectionViewportPosition(2) + 5));
    EXPECT_EQ(posts, 1) << "the typed text was posted, not dropped";
    EXPECT_EQ(rooms->recordAt(0)[3], rooms::Value(std::int32_t{42}));
    EXPECT_EQ(currentName(), "R3");
    EXPECT_EQ(gridRow(), 2);
    EXPECT_EQ(gridColumn(), 1);
    // A click on a column title changes neither the row nor the column.
    QTest::mouseClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(grid->columnViewportPosition(3) + 5, 5));
    EXPECT_EQ(gridRow(), 2) << "a title click moves nothing";
    EXPECT_EQ(gridColumn(), 1);
}

TEST_F(RoomGridTest, ClickingBelowADroppedNewRowFindsTheRecordClicked) {
    addRooms(4);
    show(*rooms, roomColumns());
    rooms->moveToRecNo(2);
    press(Qt::Key_Insert);
    // The new row at index 1 makes the rows R1, new, R2, R3, R4. Leaving it drops it, yet the
    // click at index 3 must find R3, which was shown there, not R4, which sits there after the
    // removal.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(model->index(3, 0)).center());
    EXPECT_EQ(currentName(), "R3") << "the row clicked showed R3";
    EXPECT_EQ(rooms->recordCount(), 4);
}

TEST_F(RoomGridTest, NavigatorButtonsAndTheirRules) {
    show(*rooms, roomColumns());
    auto* navigator = new ui::DBNavigator(host.get());
    navigator->setDataSource(model);
    int confirmations = 0;
    bool answer = false;
    navigator->confirmDelete = [&] {
        ++confirmations;
        return answer;
    };
    using B = ui::DBNavigator;
    // Six flags in the order Prior, Next, Insert, Delete, Post, Cancel, 1 meaning enabled.
    const auto enabled = [&] {
        std::string flags;
        for (auto b : {B::Prior, B::Next, B::Insert, B::Delete, B::Post, B::Cancel})
            flags += navigator->button(b)->isEnabled() ? '1' : '0';
        return flags;
    };
    // On the empty table only Insert is enabled.
    EXPECT_EQ(enabled(), "001000") << "empty table";
    navigator->click(B::Insert);
    EXPECT_EQ(enabled(), "001011") << "inserting on an empty table";
    type(QStringLiteral("A"));
    navigator->click(B::Post);
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(enabled(), "111100") << "a post leaves neither end reached";
    navigator->click(B::Next);
    EXPECT_EQ(enabled(), "101100") << "the end reached";
    // `addRooms` appends R1 and R2 after A and returns to the first record, so only Prior is off.
    addRooms(2);
    EXPECT_EQ(enabled(), "011100") << "on the first record after first()";
    navigator->click(B::Next);
    EXPECT_EQ(enabled(), "111100");
    navigator->click(B::Next);
    navigator->click(B::Next);
    EXPECT_EQ(enabled(), "101100") << "past the last record";
    type(QStringLiteral("C"));
    EXPECT_EQ(enabled(), "101111") << "editing";
    navigator->click(B::Cancel);
    EXPECT_EQ(currentName(), "R2");
    EXPECT_EQ(posts, 0);
    navigator->click(B::Delete);
    EXPECT_EQ(confirmations, 1);
    EXPECT_EQ(rooms->recordCount(), 3) << "Cancel deletes nothing";
    answer = true;
    navigator->click(B::Delete);
    EXPECT_EQ(rooms->recordCount(), 2);
    EXPECT_EQ(deletes, 1);
    // Once R2 is deleted the cursor is on R1, so Prior reaches A at row 0.
    navigator->click(B::Prior);
    EXPECT_EQ(currentName(), "A");
    EXPECT_EQ(gridRow(), 0) << "the grid follows the navigator";
}

TEST_F(RoomGridTest, NavigatorPostTakesTheCellEditorInAndReportsBadText) {
    addRooms(1);
    show(*rooms, roomColumns());
    auto* navigator = new ui::DBNavigator(host.get());
    navigator->setDataSource(model);
    press(Qt::Key_Right);
    type(QStringLiteral("5-"));
    // The navigator's Post first takes in the open editor, so "5-" is reported and the record
    // stays in Edit.
    navigator->click(ui::DBNavigator::Post);
    EXPECT_EQ(errorBoxes,
              QStringList{QStringLiteral("'5-' is not a valid integer value for field 'ODA'")});
    EXPECT_EQ(rooms->state(), DataSetState::Edit);
    grid->cellEditor()->selectAll();
    type(QStringLiteral("55"));
    navigator->click(ui::DBNavigator::Post);
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(rooms->recordAt(0)[3], rooms::Value(std::int32_t{55}));
}

TEST_F(RoomGridTest, TheTableGoingFirstLeavesTheControlsHarmless) {
    addRooms(2);
    show(*rooms, roomColumns());
    auto* navigator = new ui::DBNavigator(host.get());
    navigator->setDataSource(model);
    // The table is destroyed while the grid and navigator still refer to it; the model then
    // reports no rows, and Insert is disabled.
    rooms.reset();
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_FALSE(navigator->button(ui::DBNavigator::Insert)->isEnabled());
    // A key press, and then the destruction of the host, must both complete with the table already
    // gone.
    press(Qt::Key_Down);
    host.reset();
}
