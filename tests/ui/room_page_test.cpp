// The room page of the real window, driven by keys and clicks, against Odalar.ini on disk.

#include "transport/udp_server.h"
#include "ui/data_set_model.h"
#include "ui/db_navigator.h"
#include "ui/memo_log.h"
#include "ui/mvrx_db_grid.h"
#include "ui/number_edit.h"
#include "ui/theme.h"
#include "window_fixture.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>

namespace {

using zorva::rooms::DataSetState;
using zorva::ui::DBNavigator;

// Exercises the room page through focus-driven key presses, typed text and mouse clicks, and
// checks the data set's state, the grid's current row and the exact bytes of the rooms file after
// each step. openRoomPage must run first so that keys reach the grid, and every later key goes to
// whatever widget holds focus at that moment. answerNextBox arms a polling timer before the action
// that opens a modal box, and settle then returns activation to the window. startLock starts the
// listener, and only after it can checkIn send a loopback datagram to the first binding and wait
// for the lock's answer. crlf and section build the expected file text with CRLF line ends.
std::string crlf(std::initializer_list<std::string> lines) {
    std::string text;
    for (const auto& line : lines)
        text += line + "\r\n";
    return text;
}

// Builds one record in the program's own layout: a [RecNoN] header, then ALAN, BINA, KAT, ODA and
// ODA_STR in that order, with only ODA and ODA_STR filled. Expected files join these with numbers
// counting up from 1, so any renumbering after an insert or a delete changes the compared text.
std::string section(int n, const std::string& name, const std::string& oda = "") {
    return crlf({"[RecNo" + std::to_string(n) + "]", "ALAN=", "BINA=", "KAT=", "ODA=" + oda,
                 "ODA_STR=" + name});
}

// Rooms as someone might have written them by hand: any rewrite by the program shows.
const std::string handWritten = "[a]\r\noda_str=101\r\n[b]\r\noda_str=102\r\n"
                                "[c]\r\noda_str=103\r\n[d]\r\noda_str=104\r\n";

// Holds what a message box showed, filled by answerNextBox just before it clicks. buttons is a
// flag set, so Yes|No and Ok|Cancel compare as different values.
struct Box {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

class RoomPageTest : public WindowTest {
protected:
    // Page index 1 is shown and the window activated before the grid takes focus, because press
    // and type send to the focus widget. processEvents lets the focus change arrive before the
    // assertion checks it.
    void openRoomPage() {
        window->PageControlMain->setCurrentIndex(1);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        grid()->setFocus();
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), grid());
    }

    zorva::ui::TMVRXDBGrid* grid() const { return window->MVRXDBGrid1; }
    DBNavigator* navigator() const { return window->sDBNavigator1; }
    zorva::rooms::MemoryDataSet& rooms() const { return window->rooms(); }
    // Reads the data set's current record, which tests compare against the grid's current row to
    // see that the two moved together.
    std::string currentName() const { return rooms().field("ODA_STR").asString(); }

    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The focus widget is read at each call, so once a cell editor opens, keys go to the
        // editor and not to the grid.
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
    }

    void type(const QString& text) {
        for (QChar c : text) {
            // Focus is looked up again for every character, since the first character can open a
            // cell editor that takes focus. Qt::Key_unknown with the character as text makes the
            // text the only thing the receiver can act on.
            QWidget* target = QApplication::focusWidget();
            ASSERT_NE(target, nullptr);
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }

    // Answers the next message box with the button and tells what it showed.
    void answerNextBox(QMessageBox::StandardButton answer, Box& seen) {
        // A modal box runs its own event loop, so the caller is blocked inside the action. The
        // timer still fires in that loop every 5 ms until a QMessageBox is the active modal
        // widget. It is parented to the window, so it is also freed with it.
        auto* timer = new QTimer(window.get());
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [timer, answer, &seen] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            // seen is captured by reference, so the caller's Box must outlive the box being
            // answered. Tests declare it before arming the timer and may reuse it.
            seen = {box->windowTitle(), box->text(), box->icon(), box->standardButtons()};
            // The timer is stopped and scheduled for deletion before the click, so it answers only
            // this one box and never a later one.
            timer->stop();
            timer->deleteLater();
            box->button(answer)->click();
        });
        timer->start();
    }

    // The window is active again once a box has gone, and its focus is back. The offscreen
    // platform has no window manager to give the activation back by itself.
    void settle() {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // Flushes the events posted while the box closed, such as the focus returning to the grid,
        // before the test checks them.
        QCoreApplication::processEvents();
    }

    // Fills the four key fields, sets the UDP value to 0 and clicks the start button. The listener
    // must be active and the last lock call must be BeepOk before any checkIn, because checkIn
    // reads the listener's first binding.
    void startLock() {
        window->EditZorvakilt_EMD_R1->setText(QStringLiteral("ABCD"));
        window->EditZorvakilt_EMD_R2->setText(QStringLiteral("EFGH"));
        window->EditZorvakilt_EMD_R3->setText(QStringLiteral("IJKL"));
        window->EditZorvakilt_EMD_R4->setText(QStringLiteral("MNOP"));
        window->CurrencyEditUDP->setValue(0);
        QTest::mouseClick(window->sBitBtn1, Qt::LeftButton);
        WindowTest::settle();
        ASSERT_TRUE(window->listener().Active());
        ASSERT_EQ(lock.calls.back(), "BeepOk");
    }

    // A check-in datagram through the real listener; returns once the encoder has beeped.
    void checkIn(const std::string& room) {
        // Fields are separated by '^'; ODA carries the room name that the check-in looks up in the
        // rooms data.
        const std::string payload = "CIN=29.07.2025 14:00^COUT=31.07.2025 12:00^ODA=" + room;
        const int port = window->listener().Bindings().at(0).Port();
        // A plain POSIX UDP socket on loopback sends to the listener's port outside Qt. The result
        // of sendto is not checked; the final assertion catches a datagram that was never handled.
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<std::uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::sendto(fd, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr*>(&to),
                 sizeof to);
        ::close(fd);
        // The count of lock calls taken before the wait. The loop ends once the core reports busy,
        // a new lock call appears, or ten seconds pass, and qWait keeps the event loop running
        // meanwhile.
        const std::size_t before = lock.calls.size();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The check-in is handed to the core first; then it is in hand until its beep is
        // answered.
        while (std::chrono::steady_clock::now() < deadline && !window->core().busy() &&
               lock.calls.size() == before)
            QTest::qWait(2);
        // The base class's settle, named explicitly because the fixture's own settle hides it.
        WindowTest::settle();
        ASSERT_GT(lock.calls.size(), before) << "the datagram was not handled";
    }
};

} // namespace

// Typing '2' opens the cell editor so its font can be checked too. Each listed widget must use the
// window face's family at 8 points, bold, while the memo log inside the bold group box keeps a
// regular face.
TEST_F(RoomPageTest, TheGridAndTheLogCaptionUseTheWindowsBoldFace) {
    writeFile("Odalar.ini", section(1, "201"));
    start();
    openRoomPage();
    type(QStringLiteral("2"));
    ASSERT_NE(grid()->cellEditor(), nullptr);
    const QFont face = zorva::ui::windowFont();
    // What each text is drawn with: cells by the grid's font, titles and the record indicator
    // by their header's viewport, the caption by the group box.
    const std::pair<const char*, QWidget*> texts[] = {
        {"cells", grid()},
        {"titles", grid()->horizontalHeader()->viewport()},
        {"record indicator", grid()->verticalHeader()->viewport()},
        {"cell editor", grid()->cellEditor()},
        {"log caption", window->sGroupBox1},
    };
    for (const auto& [what, widget] : texts) {
        EXPECT_EQ(widget->font().family(), face.family()) << what;
        EXPECT_EQ(widget->font().pointSize(), 8) << what;
        EXPECT_TRUE(widget->font().bold()) << what;
    }
    EXPECT_FALSE(window->MemoLog->font().bold()) << "the log's lines keep the regular face";
}

// With no file, the page starts on one blank row. Return commits the name cell, Right moves to the
// ODA column, and only Down posts and creates the file. After the post the data set is already in
// Insert on the next row.
TEST_F(RoomPageTest, TypingANewRoomAndMovingDownWritesIt) {
    start();
    openRoomPage();
    type(QStringLiteral("101"));
    press(Qt::Key_Return);
    press(Qt::Key_Right);
    type(QStringLiteral("5"));
    EXPECT_FALSE(fileExists("Odalar.ini")) << "nothing is written before the post";
    press(Qt::Key_Down);
    EXPECT_EQ(readFile("Odalar.ini"), section(1, "101", "5"));
    EXPECT_EQ(rooms().state(), DataSetState::Insert) << "a new row after the last";

    type(QStringLiteral("3"));
    press(Qt::Key_Left);
    EXPECT_EQ(errorBoxes, QStringList{}) << "Left stays in the cell editor";
    press(Qt::Key_Return);
    press(Qt::Key_Left);
    // Left after Return leaves the cell editor and goes back to the name column, unlike the Left
    // pressed while editing. Up then posts record 2 and returns to record 1.
    type(QStringLiteral("Şile"));
    press(Qt::Key_Up);
    EXPECT_EQ(readFile("Odalar.ini"), section(1, "101", "5") + section(2, "\xDEile", "3"))
        << "room names are stored as Windows-1254 bytes";
    EXPECT_EQ(currentName(), "101");
    EXPECT_TRUE(errorBoxes.isEmpty());
}

// Two Downs make 103 current at row 2. Insert opens the new row at that same row, before the
// current record. Typing alone writes nothing, and the post that Down triggers rewrites all five
// records in the program's format, renumbered 1 to 5.
TEST_F(RoomPageTest, InsertWithTheThirdRecordCurrentPutsTheNewOneThird) {
    writeFile("Odalar.ini", handWritten);
    start();
    openRoomPage();
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    ASSERT_EQ(currentName(), "103");
    press(Qt::Key_Insert);
    EXPECT_EQ(grid()->currentIndex().row(), 2);
    type(QStringLiteral("NEW"));
    EXPECT_EQ(readFile("Odalar.ini"), handWritten);
    press(Qt::Key_Down);
    EXPECT_EQ(readFile("Odalar.ini"), section(1, "101") + section(2, "102") + section(3, "NEW") +
                                          section(4, "103") + section(5, "104"));
    EXPECT_EQ(currentName(), "103") << "Down went on to the record after the new one";
}

// Ctrl+Delete on 102, answered No first: the four records and the hand-written file stay
// untouched. The same Box is reused for the second answer.
TEST_F(RoomPageTest, CtrlDeleteAsksYesOrNo) {
    writeFile("Odalar.ini", handWritten);
    start();
    openRoomPage();
    press(Qt::Key_Down);
    Box seen;
    answerNextBox(QMessageBox::No, seen);
    press(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(seen.text, QStringLiteral("Delete record?"));
    EXPECT_EQ(seen.title, QStringLiteral("Confirm"));
    EXPECT_EQ(seen.icon, QMessageBox::Question);
    EXPECT_EQ(seen.buttons, QMessageBox::Yes | QMessageBox::No);
    settle();
    EXPECT_EQ(rooms().recordCount(), 4);
    EXPECT_EQ(readFile("Odalar.ini"), handWritten) << "No changes nothing";

    // Yes deletes 102, and the record after it, 103, becomes current.
    answerNextBox(QMessageBox::Yes, seen);
    press(Qt::Key_Delete, Qt::ControlModifier);
    settle();
    EXPECT_EQ(readFile("Odalar.ini"), section(1, "101") + section(2, "103") + section(3, "104"));
    EXPECT_EQ(currentName(), "103");
    EXPECT_EQ(QApplication::focusWidget(), grid()) << "the focus is back on the grid";
}

// confirmDelete is replaced so no box appears. Deleting the only record removes the file rather
// than writing an empty one. A second Ctrl+Delete on the blank row left behind raises no error box
// and creates no file.
TEST_F(RoomPageTest, DeletingTheLastRecordRemovesTheFile) {
    writeFile("Odalar.ini", "[RecNo1]\r\nODA_STR=101\r\n");
    start();
    openRoomPage();
    grid()->confirmDelete = [] { return true; };
    press(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(rooms().recordCount(), 0);
    EXPECT_FALSE(fileExists("Odalar.ini"));
    EXPECT_EQ(window->OdaTanim_S->rowCount(), 1) << "a blank row to type the next room into";
    press(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_TRUE(errorBoxes.isEmpty());
    EXPECT_FALSE(fileExists("Odalar.ini"));
}

// Ctrl+End goes to 104, and Down past the last record opens an insert row, making five grid rows.
// Escape with nothing typed removes that row and returns to 104 in Browse.
TEST_F(RoomPageTest, EscOnAnUnchangedNewRowRemovesIt) {
    writeFile("Odalar.ini", handWritten);
    start();
    openRoomPage();
    press(Qt::Key_End, Qt::ControlModifier);
    press(Qt::Key_Down);
    ASSERT_EQ(window->OdaTanim_S->rowCount(), 5);
    press(Qt::Key_Escape);
    EXPECT_EQ(window->OdaTanim_S->rowCount(), 4);
    EXPECT_EQ(rooms().state(), DataSetState::Browse);
    EXPECT_EQ(currentName(), "104");
    EXPECT_EQ(readFile("Odalar.ini"), handWritten);
}

// Two Rights from the name column reach KAT, as the error text shows. The refused value keeps the
// row in Insert and stays in the editor. Backspace removes the '-', leaving 12, which the next
// Down posts.
TEST_F(RoomPageTest, ABadIntegerShowsTheErrorAndKeepsTheRowEditable) {
    start();
    openRoomPage();
    type(QStringLiteral("101"));
    press(Qt::Key_Return);
    press(Qt::Key_Right);
    press(Qt::Key_Right);
    type(QStringLiteral("12-"));
    press(Qt::Key_Down);
    EXPECT_EQ(errorBoxes,
              QStringList{QStringLiteral("'12-' is not a valid integer value for field 'KAT'")});
    EXPECT_EQ(rooms().state(), DataSetState::Insert);
    ASSERT_NE(grid()->cellEditor(), nullptr);
    EXPECT_EQ(grid()->cellEditor()->text(), QStringLiteral("12-"));
    EXPECT_FALSE(fileExists("Odalar.ini"));
    press(Qt::Key_Backspace);
    press(Qt::Key_Down);
    EXPECT_EQ(readFile("Odalar.ini"),
              crlf({"[RecNo1]", "ALAN=", "BINA=", "KAT=12", "ODA=", "ODA_STR=101"}));
}

// The datagram arrives while 105 is still in the cell editor. The check-in posts the row, finds
// 105 as the fifth record and moves the grid to row 4, closing the editor and leaving focus on the
// grid.
TEST_F(RoomPageTest, ADatagramArrivingMidEditPostsTheRowAndFindsIt) {
    writeFile("Odalar.ini", handWritten);
    start();
    startLock();
    openRoomPage();
    press(Qt::Key_End, Qt::ControlModifier);
    press(Qt::Key_Down);
    type(QStringLiteral("105"));
    ASSERT_NE(grid()->cellEditor(), nullptr) << "still typing";
    checkIn("105");
    EXPECT_EQ(lock.calls.back(), "BeepOk");
    EXPECT_EQ(readFile("Odalar.ini"), section(1, "101") + section(2, "102") + section(3, "103") +
                                          section(4, "104") + section(5, "105"));
    EXPECT_EQ(rooms().state(), DataSetState::Browse);
    EXPECT_EQ(currentName(), "105");
    EXPECT_EQ(grid()->currentIndex().row(), 4) << "the grid shows the record found";
    EXPECT_EQ(grid()->cellEditor(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), grid());
}

// An untouched insert row is dropped rather than posted before the lookup, so the grid goes back
// to four rows and lands on 102 at row 1.
TEST_F(RoomPageTest, ADatagramDropsAnUnchangedNewRowAndTheGridShowsTheRoomFound) {
    writeFile("Odalar.ini", handWritten);
    start();
    startLock();
    openRoomPage();
    press(Qt::Key_End, Qt::ControlModifier);
    press(Qt::Key_Down);
    ASSERT_EQ(window->OdaTanim_S->rowCount(), 5);
    checkIn("102");
    EXPECT_EQ(lock.calls.back(), "BeepOk");
    EXPECT_EQ(window->OdaTanim_S->rowCount(), 4);
    EXPECT_EQ(grid()->currentIndex().row(), 1);
    EXPECT_EQ(readFile("Odalar.ini"), handWritten) << "nothing to post, nothing written";

    // 999 matches no room, so the lock records BeepFailure.
    checkIn("999");
    EXPECT_EQ(lock.calls.back(), "BeepFailure");
    EXPECT_EQ(grid()->currentIndex().row(), 1) << "a room not found leaves the grid where it was";
}

// Tab moves focus to the navigator. processEvents lets the grid react to losing focus, which
// removes the untouched row; Backtab then brings focus back to the grid.
TEST_F(RoomPageTest, TabGoesToTheNavigatorAndDropsAnUnchangedNewRow) {
    writeFile("Odalar.ini", handWritten);
    start();
    openRoomPage();
    press(Qt::Key_End, Qt::ControlModifier);
    press(Qt::Key_Down);
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), navigator());
    QCoreApplication::processEvents();
    EXPECT_EQ(window->OdaTanim_S->rowCount(), 4);
    press(Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), grid());
    EXPECT_EQ(readFile("Odalar.ini"), handWritten);
}

// Leaving the page drops an untouched new row. A row with 105 typed survives a switch to page 0
// still in Insert, and nothing is written to the file.
TEST_F(RoomPageTest, SwitchingPagesDropsAnUnchangedNewRowAndKeepsATypedOne) {
    writeFile("Odalar.ini", handWritten);
    start();
    openRoomPage();
    press(Qt::Key_End, Qt::ControlModifier);
    press(Qt::Key_Down);
    window->PageControlMain->setCurrentIndex(2);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->OdaTanim_S->rowCount(), 4);

    openRoomPage();
    press(Qt::Key_Down);
    type(QStringLiteral("105"));
    window->PageControlMain->setCurrentIndex(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(rooms().state(), DataSetState::Insert);
    EXPECT_EQ(currentName(), "105") << "taken in, for a post or a check-in to finish";
    EXPECT_EQ(readFile("Odalar.ini"), handWritten);
}

// Next then Prior returns to 101. Typing 100 then clicking Cancel discards the edit, so the name
// reads 101 again.
TEST_F(RoomPageTest, NavigatorDeleteAsksOkOrCancelAndPostWrites) {
    writeFile("Odalar.ini", handWritten);
    start();
    openRoomPage();
    const auto click = [this](DBNavigator::Button b) {
        QTest::mouseClick(navigator()->button(b), Qt::LeftButton);
    };
    click(DBNavigator::Next);
    click(DBNavigator::Prior);
    type(QStringLiteral("100"));
    click(DBNavigator::Cancel);
    EXPECT_EQ(currentName(), "101");
    EXPECT_EQ(readFile("Odalar.ini"), handWritten) << "moves and cancel write nothing";

    // The navigator's delete confirms with Ok/Cancel, where Ctrl+Delete uses Yes/No. Cancel leaves
    // the file as it was.
    Box seen;
    answerNextBox(QMessageBox::Cancel, seen);
    click(DBNavigator::Delete);
    EXPECT_EQ(seen.text, QStringLiteral("Delete record?"));
    EXPECT_EQ(seen.title, QStringLiteral("Confirm"));
    EXPECT_EQ(seen.icon, QMessageBox::Question);
    EXPECT_EQ(seen.buttons, QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(readFile("Odalar.ini"), handWritten);

    answerNextBox(QMessageBox::Ok, seen);
    click(DBNavigator::Delete);
    settle();
    EXPECT_EQ(readFile("Odalar.ini"), section(1, "102") + section(2, "103") + section(3, "104"));

    // After 101 is deleted, 102 is current, so Insert places 99 first. Post renumbers all four
    // records.
    click(DBNavigator::Insert);
    type(QStringLiteral("99"));
    click(DBNavigator::Post);
    EXPECT_EQ(readFile("Odalar.ini"),
              section(1, "99") + section(2, "102") + section(3, "103") + section(4, "104"));
}

// Each case starts from the first record, optionally opens a new row after the last one, and
// counts columns from the name column at 0. The value is refused where it was typed, and the box
// is the only one shown. +1000 appears in its message as 1000. Duplicate-name messages give the
// 1-based row of the room that already holds the name.
TEST_F(RoomPageTest, ANumberNoDoorHasOrANameAnotherRoomHasIsRefusedWhereTyped) {
    writeFile("Odalar.ini", handWritten);
    start();
    openRoomPage();
    enum class Then { Enter, Down, PostButton };
    struct Case {
        const char* what;
        bool newRow; // otherwise the first room
        int column;
        const char* typed;
        Then then;
        const char* box;
    };
    const Case cases[] = {
        {"room of a new room", true, 1, "300", Then::Enter,
         "Oda ID 0 ile 255 arasında olmalı; 300 kilit adresine sığmaz."},
        {"floor, posted by moving on", true, 2, "-1", Then::Down,
         "Kat ID 0 ile 255 arasında olmalı; -1 kilit adresine sığmaz."},
        {"building, posted by the navigator", false, 3, "256", Then::PostButton,
         "Bina ID 0 ile 255 arasında olmalı; 256 kilit adresine sığmaz."},
        {"area", false, 4, "+1000", Then::Enter,
         "Alan ID 0 ile 255 arasında olmalı; 1000 kilit adresine sığmaz."},
        {"a new room's name that another has", true, 0, "102", Then::Down,
         "'102' adlı oda zaten var (satır 2); aynı adlı iki odadan hangisine kart yazılacağı "
         "belli olmaz."},
        {"the name of a room further down", false, 0, "104", Then::Enter,
         "'104' adlı oda zaten var (satır 4); aynı adlı iki odadan hangisine kart yazılacağı "
         "belli olmaz."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        press(Qt::Key_Home, Qt::ControlModifier);
        if (c.newRow) {
            press(Qt::Key_End, Qt::ControlModifier);
            press(Qt::Key_Down);
        }
        press(Qt::Key_Home);
        for (int i = 0; i < c.column; ++i)
            press(Qt::Key_Right);
        type(QString::fromUtf8(c.typed));
        switch (c.then) {
        case Then::Enter:
            press(Qt::Key_Return);
            break;
        case Then::Down:
            press(Qt::Key_Down);
            break;
        case Then::PostButton:
            QTest::mouseClick(navigator()->button(DBNavigator::Post), Qt::LeftButton);
            break;
        }
        EXPECT_EQ(errorBoxes, QStringList{QString::fromUtf8(c.box)});
        EXPECT_NE(rooms().state(), DataSetState::Browse) << "the row stays open";
        ASSERT_NE(grid()->cellEditor(), nullptr);
        EXPECT_EQ(grid()->cellEditor()->text(), QString::fromUtf8(c.typed)) << "to correct";
        EXPECT_EQ(readFile("Odalar.ini"), handWritten) << "nothing is saved";
        // Two Escapes bring the data set back to Browse whether the row was new or existing.
        // errorBoxes is cleared so that the next case expects exactly one box.
        press(Qt::Key_Escape);
        press(Qt::Key_Escape);
        EXPECT_EQ(rooms().state(), DataSetState::Browse);
        errorBoxes.clear();
    }
    // No case left a row behind.
    EXPECT_EQ(rooms().recordCount(), 4);

    // Corrected where it was refused, the room is saved.
    press(Qt::Key_End, Qt::ControlModifier);
    press(Qt::Key_Down);
    // 256 is refused in the ODA column. Backspace leaves 25, which the next Down posts without a
    // second box.
    type(QStringLiteral("105"));
    press(Qt::Key_Return);
    press(Qt::Key_Right);
    type(QStringLiteral("256"));
    press(Qt::Key_Down);
    ASSERT_EQ(errorBoxes.size(), 1);
    press(Qt::Key_Backspace);
    press(Qt::Key_Down);
    EXPECT_EQ(errorBoxes.size(), 1);
    EXPECT_EQ(readFile("Odalar.ini"), section(1, "101") + section(2, "102") + section(3, "103") +
                                          section(4, "104") + section(5, "105", "25"));
}

// Runs without opening the page. The grid has no date editor, check box or status bar attached,
// KeyVK_END is on, Azerice is off, and the grid and the navigator share OdaTanim_S.
TEST_F(RoomPageTest, TheRoomPageAttachesNoEditors) {
    start();
    EXPECT_EQ(grid()->Cont_DateEdit(), nullptr);
    EXPECT_EQ(grid()->Cont_CheckBox(), nullptr);
    EXPECT_EQ(grid()->StatusBar(), nullptr);
    EXPECT_TRUE(grid()->KeyVK_END());
    EXPECT_FALSE(grid()->Azerice());
    EXPECT_EQ(grid()->dataSource(), window->OdaTanim_S);
    EXPECT_EQ(navigator()->dataSource(), window->OdaTanim_S);
}

// A cell left to correct holds up nothing: the check-in posts the row without the refused
// value, as it posts any row being typed, and gets its card; the log says what was dropped.
TEST_F(RoomPageTest, ACheckInWhileARefusedValueWaitsForCorrectionGetsItsCard) {
    writeFile("Odalar.ini", handWritten);
    start();
    startLock();
    openRoomPage();
    // One value out of range and one that is not an integer, both typed into the ODA column of a
    // new row named 105.
    for (const char* typed : {"300", "12-"}) {
        SCOPED_TRACE(typed);
        press(Qt::Key_End, Qt::ControlModifier);
        press(Qt::Key_Down);
        press(Qt::Key_Home);
        type(QStringLiteral("105"));
        press(Qt::Key_Return);
        press(Qt::Key_Right);
        type(QString::fromLatin1(typed));
        press(Qt::Key_Return);
        ASSERT_EQ(errorBoxes.size(), 1);
        // Checking in 101 posts 105 without the refused ODA value. The second-last log line quotes
        // the refused value's box text, and the last line reports the card.
        checkIn("101");
        EXPECT_EQ(lock.calls.back(), "BeepOk") << "the card was written";
        EXPECT_EQ(errorBoxes.size(), 1) << "no box for what the operator did not do";
        EXPECT_TRUE(logMessages().back().startsWith(QStringLiteral("Sonuç: kart - Oda Adı: 101")));
        EXPECT_EQ(logMessages().at(logMessages().size() - 2).toStdString(),
                  "Düzeltilmemiş Oda Değeri Alınmadı - " + errorBoxes.front().toStdString());
        EXPECT_EQ(rooms().state(), DataSetState::Browse);
        EXPECT_EQ(readFile("Odalar.ini"), section(1, "101") + section(2, "102") +
                                              section(3, "103") + section(4, "104") +
                                              section(5, "105"))
            << "the row as far as it could be taken";
        // The added 105 is deleted without a box so that the next pass starts again from the four
        // hand-written rooms.
        grid()->confirmDelete = [] { return true; };
        press(Qt::Key_End, Qt::ControlModifier);
        press(Qt::Key_Delete, Qt::ControlModifier);
        errorBoxes.clear();
    }
}
