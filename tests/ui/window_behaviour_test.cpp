/*
 * Checks the main window's behaviour around its stored settings, the deferred start of the lock
 * library, autorun, the room file, the allowed-senders list and the card record folder. Each test
 * writes its input files through the WindowTest fixture, calls start() to build and show the
 * window, and then reads the results from the recorded library calls (lock.calls), the log
 * (logMessages, MemoLog), the captured error boxes (errorBoxes) and the files left on disk.
 * Settings are read when the window is shown and written when it closes, so most tests that check
 * the saved file call close() or reset the window first. Where a test needs a second window it
 * resets the first, so no two windows share the files.
 */
#include "platform/autostart.h"
#include "platform/error.h"
#include "settings/form_storage.h"
#include "settings/main_window_settings.h"
#include "transport/udp_server.h"
#include "ui/memo_log.h"
#include "ui/number_edit.h"
#include "ui/spin_edit.h"
#include "window_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QUrl>

#include <functional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Ends every line with CRLF, the line ending the settings and room files are compared against.
std::string crlf(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines)
        text += std::string(line) + "\r\n";
    return text;
}

// A port that nothing listens on at this moment.
int freePort() {
    // Binding to port 0 lets the system pick a free UDP port, and getsockname reads back which one
    // it picked.
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t size = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    ::close(fd);
    // The socket is closed before the port is returned, so the window can bind the same port;
    // ntohs turns network byte order into a host number.
    return ntohs(a.sin_port);
}

// Sets every stored control to a value that differs from its default. The seven sectors are stored
// under their own keys, and the window reads them in the order Calisma, KNK1, KNK2, Genel1, GKK,
// Kul1, Genel2, so the values 1,2,3,4,5,6,7 come out in that order. The port, hide and autorun
// strings are copied in as given, so a test can pass "0", "TRUE" or text that is not a number.
std::string settingsWith(const std::string& port, const char* hide = "False",
                         const char* autorun = "False") {
    return "[TAnaF]\r\nFormVersion=0\r\nComboBoxEMD_KartTipi_ItemIndex=2\r\n"
           "EditZorvakilt_EMD_R1_Text=ABCD\r\nEditZorvakilt_EMD_R2_Text=EFGH\r\n"
           "EditZorvakilt_EMD_R3_Text=IJKL\r\nEditZorvakilt_EMD_R4_Text=MNOP\r\n"
           "SpinEdit_EMD_CalismaSektoru_Value=1\r\nSpinEdit_EMD_GenelSektor1_Value=4\r\n"
           "SpinEdit_EMD_GenelSektor2_Value=7\r\nSpinEdit_EMD_GKKSektor_Value=5\r\n"
           "SpinEdit_EMD_KNKSektor1_Value=2\r\nSpinEdit_EMD_KNKSektor2_Value=3\r\n"
           "SpinEdit_EMD_KulSektor1_Value=6\r\nCheckBoxWAcilis_Checked=" +
           std::string(autorun) + "\r\nCurrencyEditUDP_Value=" + port +
           "\r\nCheckBoxAutoGizle_Checked=" + hide + "\r\n";
}

// The user's regional settings as the window's controls see them, for the time of a test.
class DefaultLocale {
public:
    // m_previous is built before this body runs, so it holds the default locale from before
    // setDefault replaces it.
    explicit DefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    DefaultLocale(const DefaultLocale&) = delete;
    DefaultLocale& operator=(const DefaultLocale&) = delete;
    // Puts the earlier default back, so that later tests read numbers without a thousands
    // separator.
    ~DefaultLocale() { QLocale::setDefault(m_previous); }

private:
    QLocale m_previous;
};

} // namespace

// Turkish and German both group thousands with a dot. A port such as 50123 is therefore typed as
// "50.123", and the ASSERT checks that a dot really reached the edit.
TEST_F(WindowTest, APortTypedWithAThousandsSeparatorIsThePortListenedOnAndStored) {
    for (const QLocale& locale :
         {QLocale(QLocale::Turkish, QLocale::Turkey), QLocale(QLocale::German, QLocale::Germany)}) {
        SCOPED_TRACE(locale.name().toStdString());
        const DefaultLocale regional(locale);
        start();
        auto* edit = window->CurrencyEditUDP;
        const int port = freePort();
        edit->selectAll();
        QTest::keyClicks(edit, locale.toString(port));
        ASSERT_TRUE(edit->text().contains(QChar(u'.'))) << edit->text().toStdString();
        // The port listened on must be the number typed without its separator, not a number cut
        // off at the dot.
        QTest::mouseClick(find<QPushButton>("sBitBtn1"), Qt::LeftButton);
        ASSERT_TRUE(window->listener().Active()) << logMessages().join(u'|').toStdString();
        EXPECT_EQ(window->listener().Bindings().at(0).Port(), port);

        edit->selectAll();
        // "4.040" must read as 4040, and it is saved without the separator.
        QTest::keyClicks(edit, QStringLiteral("4.040"));
        EXPECT_EQ(window->port(), 4040);
        window->close();
        EXPECT_NE(readFile("AnaF_JvFormStorage1.ini").find("\r\nCurrencyEditUDP_Value=4040\r\n"),
                  std::string::npos);
        // Resetting the window and removing its settings file lets the second locale start from a
        // first run.
        window.reset();
        std::filesystem::remove(dataDir + "AnaF_JvFormStorage1.ini");
    }
}

TEST_F(WindowTest, AStoredPortThatIsNoNumberLeavesTheDefault) {
    // "4442abc" is not a whole number, so the edit keeps its default of 4040, and the close stores
    // that default.
    writeFile("AnaF_JvFormStorage1.ini", "[TAnaF]\r\nCurrencyEditUDP_Value=4442abc\r\n");
    start();
    EXPECT_EQ(window->CurrencyEditUDP->text(), QStringLiteral("4040"));
    EXPECT_EQ(window->port(), 4040);
    window->close();
    EXPECT_NE(readFile("AnaF_JvFormStorage1.ini").find("\r\nCurrencyEditUDP_Value=4040\r\n"),
              std::string::npos);
}

// With no settings file the window starts no library and logs only the first-start hint. At close
// it writes every stored key in a fixed order with its default value, including card type index 1.
TEST_F(WindowTest, FirstRunStartsNothingAndClosingWritesTheSettingsFile) {
    start();
    EXPECT_TRUE(lock.calls.empty());
    EXPECT_EQ(logMessages().size(), 1) << "only what to set, and where";
    EXPECT_FALSE(window->listener().Active());
    window->close();
    EXPECT_EQ(readFile("AnaF_JvFormStorage1.ini"),
              crlf({"[TAnaF]", "FormVersion=0", "ComboBoxEMD_KartTipi_ItemIndex=1",
                    "EditZorvakilt_EMD_R1_Text=", "EditZorvakilt_EMD_R2_Text=",
                    "EditZorvakilt_EMD_R3_Text=", "EditZorvakilt_EMD_R4_Text=",
                    "SpinEdit_EMD_CalismaSektoru_Value=0", "SpinEdit_EMD_GenelSektor1_Value=0",
                    "SpinEdit_EMD_GenelSektor2_Value=0", "SpinEdit_EMD_GKKSektor_Value=0",
                    "SpinEdit_EMD_KNKSektor1_Value=0", "SpinEdit_EMD_KNKSektor2_Value=0",
                    "SpinEdit_EMD_KulSektor1_Value=0", "CheckBoxWAcilis_Checked=False",
                    "CurrencyEditUDP_Value=4040", "CheckBoxAutoGizle_Checked=False",
                    "EditIzinliGonderenler_Text="}));
    EXPECT_TRUE(lock.calls.empty()) << "closing makes no library call";
}

// Every stored control reads its value from the file and writes it back: a file with none of
// the defaults comes out of a show and a close byte for byte.
TEST_F(WindowTest, EveryStoredControlKeepsItsValueThroughARestoreAndASave) {
    // Port 0, hide and autorun set to True, and an allowed-senders list: none of these is a
    // default, so a value that is restored but not saved, or saved but not restored, changes the
    // file.
    const std::string file = settingsWith("0", "True", "True") +
                             "EditIzinliGonderenler_Text=10.0.0.1 192.168.1.0/24\r\n";
    writeFile("AnaF_JvFormStorage1.ini", file);
    start();
    EXPECT_EQ(window->formStorage().StoredProps(), zorva::settings::mainWindowStoredProps());
    EXPECT_EQ(window->cardTypeIndex(), 2);
    EXPECT_EQ(window->authCodeParts(),
              (std::array<std::string, 4>{"ABCD", "EFGH", "IJKL", "MNOP"}));
    // The sectors come back in the window's order, not in the order of the keys (see
    // settingsWith).
    EXPECT_EQ(window->sectors(), (std::array<std::int32_t, 7>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(window->port(), 0);
    EXPECT_TRUE(window->CheckBoxWAcilis->isChecked());
    EXPECT_TRUE(window->hideAtStartup());
    EXPECT_EQ(window->allowedSenders(), "10.0.0.1 192.168.1.0/24");
    window->close();
    EXPECT_EQ(readFile("AnaF_JvFormStorage1.ini"), file);
}

TEST_F(WindowTest, StoredSettingsAreInPlaceBeforeTheDeferredStart) {
    const int port = freePort();
    writeFile("AnaF_JvFormStorage1.ini", settingsWith(std::to_string(port)));
    start();
    // The start runs deferred, after the restore, so SetAuthCode receives the stored code and the
    // sectors 1 to 7, followed by seven zeros. The argument of InitializeSystem follows the card
    // type index: index 2 gives 6 here, and index -1 gives 3 in BadStoredValues.
    EXPECT_EQ(lock.calls,
              (std::vector<std::string>{"FreeSystem", "InitializeSystem 6",
                                        "SetAuthCode ABCDEFGHIJKLMNOP 1 2 3 4 5 6 7 0 0 0 0 0 0 0",
                                        "BeepOk"}));
    EXPECT_EQ(logMessages(), QStringList{QStringLiteral("Sistem Başlatıldı.")});
    EXPECT_TRUE(window->listener().Active());
    EXPECT_EQ(window->listener().Bindings().at(0).Port(), port);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(WindowTest, NotShownAtStartNothingIsRestoredAndNothingStarts) {
    writeFile("AnaF_JvFormStorage1.ini", settingsWith(std::to_string(freePort())));
    // start(false) does not show the window; the restore happens on show, so the edits stay empty
    // and nothing is started.
    start(false);
    EXPECT_TRUE(lock.calls.empty());
    EXPECT_TRUE(find<QLineEdit>("EditZorvakilt_EMD_R1")->text().isEmpty());
}

TEST_F(WindowTest, ApplyStartsWithWhatIsTypedNow) {
    start();
    auto* r1 = find<QLineEdit>("EditZorvakilt_EMD_R1");
    QTest::keyClicks(r1, QStringLiteral("ABCDEFGH"));
    QTest::keyClicks(find<QLineEdit>("EditZorvakilt_EMD_R3"), QStringLiteral("IJKLMNOP"));
    // Port 0 makes the listener take any free port, so the test needs no free port of its own.
    window->CurrencyEditUDP->setValue(0);
    QTest::mouseClick(find<QPushButton>("sBitBtn1"), Qt::LeftButton);
    settle();
    EXPECT_EQ(lock.calls.back(), "BeepOk");
    EXPECT_TRUE(window->listener().Active()) << "port 0 lets the system choose";
    // Under the first start's line, which told where the code goes.
    EXPECT_EQ(window->MemoLog->lines().size(), 2);
    EXPECT_TRUE(window->MemoLog->lines().front().endsWith(QStringLiteral(": Sistem Başlatıldı.")));

    // With only three characters in the first part the code is refused, and the log says so on a
    // new top line.
    r1->setText(QStringLiteral("ABC"));
    QTest::mouseClick(find<QPushButton>("sBitBtn1"), Qt::LeftButton);
    settle();
    EXPECT_EQ(logMessages().back(), QStringLiteral("Hatalı Kayıt Kodu"));
    EXPECT_TRUE(window->MemoLog->lines().front().endsWith(QStringLiteral("Hatalı Kayıt Kodu")))
        << "newest line on top";
}

TEST_F(WindowTest, GizleAndHideAtStartLeaveTheWindowReachable) {
    // The hide flag is True, so the window hides itself when it starts.
    writeFile("AnaF_JvFormStorage1.ini", settingsWith("0", "True"));
    start();
    // Offscreen there is no notification area, so the window goes to the taskbar instead.
    const bool tray = QSystemTrayIcon::isSystemTrayAvailable();
    EXPECT_EQ(window->isVisible(), !tray);
    EXPECT_EQ(window->isMinimized(), !tray);
    // A double click on the tray icon must bring the window back, both from the tray and from the
    // taskbar.
    window->JvTrayIcon1DblClick();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
    // sBitBtn2 hides the window in the same way: it is either invisible or minimized.
    QTest::mouseClick(find<QPushButton>("sBitBtn2"), Qt::LeftButton);
    EXPECT_EQ(window->isMinimized() || !window->isVisible(), true);
}

TEST_F(WindowTest, CodePartsAreStoredTrimmedAndQuoted) {
    start();
    // Spaces around a part are trimmed before it is saved.
    find<QLineEdit>("EditZorvakilt_EMD_R1")->setText(QStringLiteral("  AB CD  "));
    find<QLineEdit>("EditZorvakilt_EMD_R2")->setText(QStringLiteral("'EF'"));
    find<QLineEdit>("EditZorvakilt_EMD_R3")->setText(QStringLiteral("\"IJ\""));
    find<QLineEdit>("EditZorvakilt_EMD_R4")->setText(QStringLiteral("Şİ"));
    window->SpinEdit_EMD_KNKSektor1->setText(QStringLiteral("abc"));
    window->close();
    const std::string file = readFile("AnaF_JvFormStorage1.ini");
    EXPECT_NE(file.find("EditZorvakilt_EMD_R1_Text=AB CD\r\n"), std::string::npos);
    // A value that begins and ends with a quote is wrapped in double quotes, so reading it back
    // strips only the outer pair: "IJ" is stored as ""IJ"".
    EXPECT_NE(file.find("EditZorvakilt_EMD_R2_Text=\"'EF'\"\r\n"), std::string::npos);
    EXPECT_NE(file.find("EditZorvakilt_EMD_R3_Text=\"\"IJ\"\"\r\n"), std::string::npos);
    EXPECT_NE(file.find("EditZorvakilt_EMD_R4_Text=\xDE\xDD\r\n"), std::string::npos)
        << "ANSI bytes in the file";
    // Spin edit text that is not a number is saved as 0.
    EXPECT_NE(file.find("SpinEdit_EMD_KNKSektor1_Value=0\r\n"), std::string::npos);

    // A new window reads the file back, and every part returns exactly as it was typed.
    window.reset();
    start();
    EXPECT_EQ(find<QLineEdit>("EditZorvakilt_EMD_R1")->text(), QStringLiteral("AB CD"));
    EXPECT_EQ(find<QLineEdit>("EditZorvakilt_EMD_R2")->text(), QStringLiteral("'EF'"));
    EXPECT_EQ(find<QLineEdit>("EditZorvakilt_EMD_R3")->text(), QStringLiteral("\"IJ\""));
    EXPECT_EQ(find<QLineEdit>("EditZorvakilt_EMD_R4")->text(), QStringLiteral("Şİ"));
}

TEST_F(WindowTest, ShowingAgainRestoresTheStoredValues) {
    writeFile("AnaF_JvFormStorage1.ini", settingsWith("0"));
    start();
    auto* r1 = find<QLineEdit>("EditZorvakilt_EMD_R1");
    // The typed text is not saved. Showing the window again restores the stored value over it.
    r1->setText(QStringLiteral("typed"));
    window->hide();
    window->JvTrayIcon1DblClick();
    EXPECT_EQ(r1->text(), QStringLiteral("ABCD"));
}

TEST_F(WindowTest, BadStoredValues) {
    std::string file = settingsWith(std::to_string(freePort()));
    // The replace lengths are the lengths of the matched text, 11, 22 and 18, so only the value is
    // changed.
    file.replace(file.find("ItemIndex=2"), 11, "ItemIndex=9");
    file.replace(file.find("CalismaSektoru_Value=1"), 22, "CalismaSektoru_Value=1x");
    file.replace(file.find("KNKSektor1_Value=2"), 18, "KNKSektor1_Value=$10");
    writeFile("AnaF_JvFormStorage1.ini", file);
    start();
    // Index 9 is outside the combo box and reads as -1. "1x" reads as 0, and "$10" is taken as
    // hexadecimal, 16.
    EXPECT_EQ(window->cardTypeIndex(), -1);
    EXPECT_EQ(window->sectors()[0], 0);
    EXPECT_EQ(window->sectors()[1], 16);
    ASSERT_GE(lock.calls.size(), 2u);
    // calls[0] is FreeSystem, so calls[1] shows the card type argument that follows index -1.
    EXPECT_EQ(lock.calls[1], "InitializeSystem 3");
}

TEST_F(WindowTest, AutorunFollowsTheBoxAndARestoreRewritesIt) {
    const std::string entry =
        zorva::platform::autostartEntryPath("MERVANTO Zorva Kilit Entegrasyon Sistemi s1.02.05f");
    // "TRUE" in capitals still checks the autorun box, and the restore writes the entry.
    writeFile("AnaF_JvFormStorage1.ini", settingsWith("0", "False", "TRUE"));
    start();
    ASSERT_TRUE(std::filesystem::exists(entry)) << entry;
    std::ifstream in(entry);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_NE(content.str().find("Name=MERVANTO Zorva Kilit Entegrasyon Sistemi s1.02.05f\n"),
              std::string::npos);
    // Exec quotes the executable path, so a path with spaces stays one argument.
    EXPECT_NE(content.str().find("Exec=\"" + zorva::platform::executablePath() + "\"\n"),
              std::string::npos);

    // Unchecking the box deletes the entry, without an error box.
    QTest::mouseClick(window->CheckBoxWAcilis, Qt::LeftButton);
    EXPECT_FALSE(window->CheckBoxWAcilis->isChecked());
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_TRUE(errorBoxes.isEmpty());
}

TEST_F(WindowTest, AutorunWriteFailureShowsTheBoxOnlyForAClick) {
    // The autostart directory is a file, so no entry can be written there.
    std::filesystem::create_directories(base + "config");
    std::ofstream(base + "config/autostart") << "not a directory";
    writeFile("AnaF_JvFormStorage1.ini", settingsWith("0", "False", "True"));
    start();
    EXPECT_TRUE(window->CheckBoxWAcilis->isChecked());
    EXPECT_TRUE(errorBoxes.isEmpty()) << "a restore ignores the failure";
    // The first click unchecks the box and the second checks it again. Only the write tried for
    // that second click shows a box.
    QTest::mouseClick(window->CheckBoxWAcilis, Qt::LeftButton);
    QTest::mouseClick(window->CheckBoxWAcilis, Qt::LeftButton);
    EXPECT_EQ(errorBoxes, QStringList{QStringLiteral(
                              "Failed to set data for 'MERVANTO Zorva Kilit Entegrasyon Sistemi "
                              "s1.02.05f'")});
}

TEST_F(WindowTest, SettingsThatCannotBeWrittenShowTheErrorTwice) {
    start();
    // A directory where the file should be: no write can replace it.
    std::filesystem::create_directories(dataDir + "AnaF_JvFormStorage1.ini");
    window->close();
    window.reset();
    // The message ends with a full stop after the path.
    const QString expected = QStringLiteral("Unable to write to ") +
                             QString::fromStdString(dataDir + "AnaF_JvFormStorage1.ini") +
                             QStringLiteral(".");
    EXPECT_EQ(errorBoxes, (QStringList{expected, expected}));
}

TEST_F(WindowTest, RoomsLoadAtStartAndEveryPostRewritesTheFile) {
    const std::string rooms =
        crlf({"[RecNo1]", "ALAN=1", "BINA=1", "KAT=2", "ODA=12", "ODA_STR=201"});
    writeFile("Odalar.ini", rooms);
    start();
    EXPECT_EQ(window->rooms().recordCount(), 1);
    EXPECT_EQ(readFile("Odalar.ini"), rooms) << "loading never rewrites the file";
    auto& table = window->rooms();
    // A new row gets RecNo2, and the fields left unset are written with empty values.
    table.append();
    table.field("ODA_STR").setAsString("202");
    table.post();
    EXPECT_EQ(readFile("Odalar.ini"),
              rooms + crlf({"[RecNo2]", "ALAN=", "BINA=", "KAT=", "ODA=", "ODA_STR=202"}));
}

TEST_F(WindowTest, ARoomFileThatCannotBeReadHoldsUpNoStartAndEveryEditIsRefused) {
    // A directory in place of the room file makes the read fail at start.
    std::filesystem::create_directories(dataDir + "Odalar.ini");
    writeFile("AnaF_JvFormStorage1.ini", settingsWith(std::to_string(freePort())));
    bool startedWhileTheBoxWasOpen = false;
    // The hook runs the event loop as a modal box would, and it records whether the lock system
    // has already started while the box is up.
    zorva::ui::setErrorBoxHook([&](const QString& text) {
        errorBoxes << text;
        // A box runs the event loop while it waits for the operator, as this does.
        settle();
        startedWhileTheBoxWasOpen = window->core().FSystemStarted();
    });
    start();
    const QString reason = QStringLiteral("Cannot open file \"") + QString::fromStdString(dataDir) +
                           QStringLiteral("Odalar.ini\". Is a directory");
    ASSERT_EQ(errorBoxes, QStringList{reason + QStringLiteral(".")});
    EXPECT_TRUE(startedWhileTheBoxWasOpen) << "the box holds up no start";
    EXPECT_TRUE(window->core().FSystemStarted());
    // The read failure is logged before the start, and the start still happens.
    EXPECT_EQ(logMessages(), (QStringList{QStringLiteral("Oda Dosyası Okunamadı - ") + reason,
                                          QStringLiteral("Sistem Başlatıldı.")}));
    EXPECT_FALSE(window->core().FRoomsLoaded());

    // Nothing the operator does to the table can look saved when it cannot be.
    auto& table = window->rooms();
    const std::string refusal =
        "Oda Dosyası Okunamadığı İçin Oda Değişikliği Kaydedilemez - " + reason.toStdString();
    // append, insert and edit each throw the same refusal and leave the table browsing. No row is
    // added, and the directory is left as it was.
    for (const auto& change : std::initializer_list<std::function<void()>>{
             [&] { table.append(); }, [&] { table.insert(); }, [&] { table.edit(); }}) {
        try {
            change();
            ADD_FAILURE() << "a change began";
        } catch (const zorva::platform::Error& e) {
            EXPECT_EQ(e.what(), refusal);
        }
        EXPECT_EQ(table.state(), zorva::rooms::DataSetState::Browse);
    }
    EXPECT_EQ(table.recordCount(), 0);
    EXPECT_TRUE(std::filesystem::is_directory(dataDir + "Odalar.ini"));
}

TEST_F(WindowTest, ARoomTypedButNotPostedIsSavedAtClose) {
    start();
    auto& table = window->rooms();
    table.append();
    // The row is never posted. The close posts it, and the unset fields are written empty.
    table.field("ODA_STR").setAsString("301");
    table.field("ODA").setAsInteger(31);
    window->close();
    EXPECT_EQ(readFile("Odalar.ini"),
              crlf({"[RecNo1]", "ALAN=", "BINA=", "KAT=", "ODA=31", "ODA_STR=301"}));
    EXPECT_TRUE(errorBoxes.isEmpty());
}

TEST_F(WindowTest, AllowedSendersAreRefusedWhereTypedNeverHalfAppliedAndKept) {
    writeFile("AnaF_JvFormStorage1.ini", settingsWith(std::to_string(freePort())));
    start();
    auto* edit = find<QLineEdit>("EditIzinliGonderenler");
    auto* told = find<QLabel>("sLabelIzinliGonderenlerHata");
    ASSERT_TRUE(edit && told);
    // The geometry and label are checked so the new edit stays in its place on the settings page.
    EXPECT_EQ(edit->geometry(), QRect(144, 131, 315, 21));
    EXPECT_EQ(find<QLabel>("sLabel2")->text(), QStringLiteral("İzinli Gönderenler"));

    // Only what an address list is made of can be typed.
    edit->setFocus();
    // Commas and spaces are allowed, and letters are dropped, so "otel" never reaches the edit.
    QTest::keyClicks(edit, QStringLiteral("10.0.0.1, otel"));
    EXPECT_EQ(edit->text(), QStringLiteral("10.0.0.1, "));
    QTest::keyClicks(edit, QStringLiteral("192.168.1.300"));
    // 300 is out of range for an octet. The label under the edit names the entry as soon as it is
    // typed.
    EXPECT_EQ(told->text(), QStringLiteral("'192.168.1.300' is not an IPv4 address or range"));

    lock.calls.clear();
    window->sBitBtn1->click();
    EXPECT_EQ(errorBoxes,
              QStringList{QStringLiteral("'192.168.1.300' is not an IPv4 address or range.")});
    // A list that does not parse stops the apply before any library call, so no part of the new
    // settings is applied.
    EXPECT_TRUE(lock.calls.empty()) << "nothing was started again";
    // The apply switches to the page that holds the edit, so the operator sees the entry that is
    // wrong.
    EXPECT_EQ(window->PageControlMain->currentWidget(), window->sTabSheet1);

    edit->setText(QStringLiteral("10.0.0.1 192.168.1.0/24"));
    EXPECT_TRUE(told->text().isEmpty());
    window->sBitBtn1->click();
    settle();
    EXPECT_FALSE(lock.calls.empty());
    window->close();
    // An accepted list is saved at close and restored the next time the window starts.
    EXPECT_NE(readFile("AnaF_JvFormStorage1.ini")
                  .find("\r\nEditIzinliGonderenler_Text=10.0.0.1 192.168.1.0/24\r\n"),
              std::string::npos);
    start();
    EXPECT_EQ(find<QLineEdit>("EditIzinliGonderenler")->text(),
              QStringLiteral("10.0.0.1 192.168.1.0/24"));
}

// The settings file gives back 2,047 characters of a value; a list stored longer lost its end,
// here turning the range 127.0.0.0/30 into 127.0.0.0/3. The edit shows what was read, and the
// list lets nobody in rather than the wider range.
TEST_F(WindowTest, AStoredListThatMayHaveBeenCutShortIsShownAsReadAndRefused) {
    std::string list;
    while (list.size() < 2036)
        list += "127.0.0.1, ";
    list.resize(2036, ' ');
    list += "127.0.0.0/30";
    writeFile("AnaF_JvFormStorage1.ini", settingsWith(std::to_string(freePort())) +
                                             "EditIzinliGonderenler_Text=" + list + "\r\n");
    start();
    auto* edit = find<QLineEdit>("EditIzinliGonderenler");
    ASSERT_TRUE(edit);
    const QString mayBeCut =
        QStringLiteral("a list of 2047 characters or more may be cut short in the settings file");
    // The edit shows the first 2047 characters, as they were read, and does not add the lost end
    // back.
    EXPECT_EQ(edit->text().toStdString(), list.substr(0, 2047));
    EXPECT_EQ(find<QLabel>("sLabelIzinliGonderenlerHata")->text(), mayBeCut);
    EXPECT_TRUE(logMessages().contains(
        QStringLiteral("İzinli Gönderenler Okunamadı, Hiçbir Gönderen Alınmıyor - ") + mayBeCut))
        << logMessages().join(QLatin1Char('\n')).toStdString();

    // Typing stops where the settings file would.
    edit->setText(QString::fromStdString(list.substr(0, 2046)));
    edit->setFocus();
    edit->end(false);
    QTest::keyClicks(edit, QStringLiteral("12"));
    EXPECT_EQ(edit->text().size(), 2047);
}

// Stands in for the desktop's file manager.
class FolderOpener : public QObject {
    Q_OBJECT
public slots:
    // setUrlHandler calls this slot by its name, "open", with the URL that was asked for.
    void open(const QUrl& url) { opened << url; }

public:
    QList<QUrl> opened;
};

TEST_F(WindowTest, TheCardRecordButtonOpensItsFolder) {
    start();
    FolderOpener opener;
    // File URLs go to the opener only until unsetUrlHandler; the second click below is handled by
    // the platform.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "open");
    find<QPushButton>("sBitBtnKartKayitlari")->click();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(opener.opened.front().toLocalFile().toStdString(), base + "Log/");
    // The Log folder is created if it is missing, so the folder the opener receives exists.
    EXPECT_TRUE(std::filesystem::is_directory(base + "Log"));
    EXPECT_TRUE(errorBoxes.isEmpty());

    // The offscreen platform, like a desktop without a file manager, opens nothing.
    find<QPushButton>("sBitBtnKartKayitlari")->click();
    // The failure names the folder. Without a handler the offscreen platform opens nothing, and
    // the window shows it as an error box.
    ASSERT_EQ(errorBoxes.size(), 1);
    EXPECT_EQ(errorBoxes.front().toStdString(),
              "Kart Kayıtları Klasörü Açılamadı (" + base + "Log/)");
}

#include "window_behaviour_test.moc"
