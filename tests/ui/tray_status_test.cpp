// The bridge's state at a glance: the notification-area icon, its tooltip, menu and
// notifications, the status line under the log, and what the log tells at the first start and
// of a room file that holds rooms that never get a card.

#include "ui/memo_log.h"
#include "ui/number_edit.h"
#include "ui/status_icons.h"
#include "ui/tray_state.h"
#include "app/messages.h"
#include "window_fixture.h"

#include <QDesktopServices>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QUrl>

#include <atomic>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using zorva::app::BridgeStatus;
using zorva::app::LockState;
using zorva::ui::TrayState;

// The tooltips are compared with this title as their first line, so the window's title and this
// text must agree.
const QString title = QStringLiteral("MERVANTO Zorva Kilit Entegrasyon Sistemi s1.02.05f");

// For failures that read as text.
std::string str(const QString& text) {
    // Compares as std::string so that gtest prints a failing value as readable text.
    return text.toStdString();
}
std::string str(const QStringList& lines) {
    // Joining with '|' turns a list into one string, so a mismatch shows the lines side by side.
    return lines.join(u'|').toStdString();
}

QString fromUtf8(std::string_view text) {
    // Passes the size explicitly, because a string_view need not end with a null.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A UDP socket bound to a port of its own; the port is taken while it lives.
class HeldPort {
public:
    // Binding to port 0 lets the system choose a free UDP port, and getsockname reads the choice
    // back. The port stays taken while m_fd is open. A temporary, as in HeldPort().port(), gives a
    // port that is free again after the statement.
    HeldPort() : m_fd(::socket(AF_INET, SOCK_DGRAM, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t size = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &size);
        // sin_port is in network byte order.
        m_port = ntohs(a.sin_port);
    }
    // Copying is deleted, so the socket is closed once.
    HeldPort(const HeldPort&) = delete;
    HeldPort& operator=(const HeldPort&) = delete;
    ~HeldPort() { ::close(m_fd); }
    int port() const { return m_port; }

private:
    int m_fd;
    int m_port = 0;
};

// Each case gives a bridge status (lock state, port, last room, last result), the tray state
// expected for it and the three lines of text. Port 0 reads as "kapalı". A started lock with port
// 0 does not work.
TEST(TrayTexts, TooltipAndStatusLineTellTheStateThePortAndTheLastCheckIn) {
    struct Case {
        BridgeStatus status;
        TrayState state;
        const char* stateLine;
        const char* portLine;
        const char* lastLine;
        // Where the tooltip has no room for why it does not work; else the state line.
        const char* tipStateLine = nullptr;
    };
    // A failed card with a running lock still reads "Çalışıyor", and only the tray state tells the
    // failure. For WaitingToStart and NotStarted the tooltip drops the reason in parentheses,
    // while the status line keeps it.
    const Case cases[] = {
        {{LockState::NotStarted, 0, "", ""},
         TrayState::NotWorking,
         "Durum: Çalışmıyor (sistem başlatılmadı)",
         "Port: kapalı",
         "Son: henüz yok"},
        {{LockState::Starting, 4040, "", ""},
         TrayState::NotWorking,
         "Durum: Çalışmıyor (sistem başlatılıyor)",
         "Port: 4040",
         "Son: henüz yok"},
        {{LockState::Started, 4040, "101", "kart"},
         TrayState::Working,
         "Durum: Çalışıyor",
         "Port: 4040",
         "Son: 101 - kart"},
        {{LockState::Started, 0, "101", "kart"},
         TrayState::NotWorking,
         "Durum: Çalışmıyor (port açık değil)",
         "Port: kapalı",
         "Son: 101 - kart"},
        {{LockState::Started, 4040, "999", "tanımsız oda"},
         TrayState::CardFailed,
         "Durum: Çalışıyor",
         "Port: 4040",
         "Son: 999 - tanımsız oda"},
        {{LockState::WaitingToStart, 4040, "Kule Süit", "kütüphane durdu"},
         TrayState::CardFailed,
         "Durum: Çalışmıyor (yeniden başlatılacak)",
         "Port: 4040",
         "Son: Kule Süit - kütüphane durdu",
         "Durum: Çalışmıyor"},
        {{LockState::NotStarted, 0, "102", "sistem başlatılmamış"},
         TrayState::CardFailed,
         "Durum: Çalışmıyor (sistem başlatılmadı)",
         "Port: kapalı",
         "Son: 102 - sistem başlatılmamış",
         "Durum: Çalışmıyor"},
    };
    for (const auto& c : cases) {
        // Labels a failure with the case's last line.
        SCOPED_TRACE(c.lastLine);
        const QString state = QString::fromUtf8(c.stateLine);
        const QString tipState = c.tipStateLine ? QString::fromUtf8(c.tipStateLine) : state;
        const QString port = QString::fromUtf8(c.portLine);
        const QString last = QString::fromUtf8(c.lastLine);
        EXPECT_EQ(zorva::ui::trayStateOf(c.status), c.state);
        EXPECT_EQ(str(zorva::ui::trayToolTip(title, c.status)),
                  str(QStringList({title, tipState, port, last}).join(QChar(u'\n'))));
        EXPECT_EQ(str(zorva::ui::statusLineText(c.status)),
                  str(QStringList({state, port, last}).join(QStringLiteral("   |   "))));
    }
}

TEST(TrayTexts, ALongRoomNameIsCutSoThatTheTooltipFitsWhatWindowsShows) {
    // A name of 100 characters pushes the tooltip past its limit of 127 characters.
    const std::string longName(100, 'A');
    const BridgeStatus failed{LockState::WaitingToStart, 0, longName, "kütüphane yanıt vermedi"};
    const QString tip = zorva::ui::trayToolTip(title, failed);
    EXPECT_LE(tip.size(), 127);
    const QStringList lines = tip.split(QChar(u'\n'));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], title);
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("Son: AAAAAA")));
    // Only the room name is cut, with an ellipsis; the title and the result stay whole.
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral("\u2026 - kütüphane yanıt vermedi")));

    const BridgeStatus shortName{LockState::Started, 4040, "101", "kart"};
    EXPECT_FALSE(zorva::ui::trayToolTip(title, shortName).contains(QChar(u'\u2026')));
    // The status line also cuts the name: 39 characters and then the ellipsis.
    const QString line = zorva::ui::statusLineText(failed);
    EXPECT_TRUE(line.endsWith(QString(39, QChar(u'A')) +
                              QStringLiteral("\u2026 - kütüphane yanıt vermedi")))
        << line.toStdString();
}

// Whether a pixel is mostly green, mostly red, or a grey with no colour to speak of.
enum class Hue { Green, Red, Grey, White, Other };

// The order of the checks matters. White comes first, so a light pixel is not counted as grey.
// Grey means the channels differ by less than 24. Green needs green 50 above red and 30 above
// blue, and red needs red 80 above both. For example (200,40,40) has a spread of 160 and 200 >
// 120, so it is Red; (128,128,128) is Grey.
Hue hueOf(QColor c) {
    const int r = c.red(), g = c.green(), b = c.blue();
    if (r > 220 && g > 220 && b > 220)
        return Hue::White;
    if (std::max({r, g, b}) - std::min({r, g, b}) < 24)
        return Hue::Grey;
    if (g > r + 50 && g > b + 30)
        return Hue::Green;
    if (r > g + 80 && r > b + 80)
        return Hue::Red;
    return Hue::Other;
}

TEST(TrayIcons, TheThreeStatesAreDrawnApartAtTheSizesOfATray) {
    struct Case {
        TrayState state;
        Hue body;
        bool whiteMark;
    };
    const Case cases[] = {{TrayState::Working, Hue::Green, false},
                          {TrayState::NotWorking, Hue::Grey, false},
                          {TrayState::CardFailed, Hue::Red, true}};
    // 16 and 22 pixels are the sizes checked as tray sizes.
    for (int size : {16, 22}) {
        std::vector<QImage> drawn;
        for (const auto& c : cases) {
            SCOPED_TRACE("size " + std::to_string(size) + ", state " +
                         std::to_string(static_cast<int>(c.state)));
            const QIcon icon = zorva::ui::statusIcon(c.state);
            // availableSizes lists only the sizes drawn, so a size missing from it would be scaled
            // from another.
            EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << "drawn, not shrunk";
            const QImage image = icon.pixmap(QSize(size, size)).toImage();
            ASSERT_EQ(image.size(), QSize(size, size));
            std::map<Hue, int> counts;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    if (const QColor p = image.pixelColor(x, y); p.alpha() == 255)
                        ++counts[hueOf(p)];
            const int opaque = counts[Hue::Green] + counts[Hue::Red] + counts[Hue::Grey] +
                               counts[Hue::White] + counts[Hue::Other];
            // The state's colour must cover more than a third of the glyph, and each other state's
            // colour less than a tenth.
            EXPECT_GT(counts[c.body], opaque / 3) << "the glyph takes the state's colour";
            for (Hue other : {Hue::Green, Hue::Red, Hue::Grey}) {
                if (other != c.body) {
                    EXPECT_LT(counts[other], opaque / 10);
                }
            }
            // More than four white pixels must show, as the key hole or the mark.
            EXPECT_EQ(counts[Hue::White] > 4, true) << "the key hole, or the mark";
            drawn.push_back(image);
        }
        // The three states must give three different images at each size.
        EXPECT_NE(drawn[0], drawn[1]);
        EXPECT_NE(drawn[1], drawn[2]);
        EXPECT_NE(drawn[0], drawn[2]);
    }
}

class TrayStatusTest : public WindowTest {
protected:
    // Writes the settings file with the code split into four parts of four characters; a part past
    // the end of the code is empty. For "    ", part(0) is "    " and parts 1 to 3 are empty. hide
    // is written as the text of the auto-hide box.
    void storeSettings(int port, const char* code = "ABCDEFGHIJKLMNOP",
                       const char* hide = "False") {
        const std::string c = code;
        auto part = [&](int i) { return c.size() > 4u * i ? c.substr(4 * i, 4) : std::string(); };
        writeFile("AnaF_JvFormStorage1.ini",
                  "[TAnaF]\r\nEditZorvakilt_EMD_R1_Text=" + part(0) +
                      "\r\nEditZorvakilt_EMD_R2_Text=" + part(1) +
                      "\r\nEditZorvakilt_EMD_R3_Text=" + part(2) +
                      "\r\nEditZorvakilt_EMD_R4_Text=" + part(3) + "\r\nCurrencyEditUDP_Value=" +
                      std::to_string(port) + "\r\nCheckBoxAutoGizle_Checked=" + hide + "\r\n");
    }

    void checkIn(const std::string& room) {
        // Calls the UDP read handler directly, as if a check-in for the room in the ODA field had
        // come from 127.0.0.1. settle() lets the outcome reach the icon and the texts.
        window->core().IdUDPServer1UDPRead("CIN=29.07.2025 14:00^COUT=31.07.2025 12:00^ODA=" + room,
                                           "127.0.0.1", 52000);
        settle();
    }

    // Types the code ABCDEFGHIJKLMNOP and the port, then clicks sBitBtn1. Callers settle
    // afterwards when they need the start to finish.
    void typeCodeAndApply(int port) {
        window->EditZorvakilt_EMD_R1->setText(QStringLiteral("ABCD"));
        window->EditZorvakilt_EMD_R2->setText(QStringLiteral("EFGH"));
        window->EditZorvakilt_EMD_R3->setText(QStringLiteral("IJKL"));
        window->EditZorvakilt_EMD_R4->setText(QStringLiteral("MNOP"));
        window->CurrencyEditUDP->setValue(port);
        window->sBitBtn1->click();
    }

    QStringList toolTipLines() const { return window->JvTrayIcon1->toolTip().split(u'\n'); }
    QString statusLine() const { return window->sLabelDurum->text(); }

    // The icon shown is the one drawn for the state, and the state is the one expected.
    void expectIcon(TrayState state) const {
        EXPECT_EQ(window->trayState(), state);
        // Equal cacheKeys mean the tray shows the very icon the window draws for the state, not
        // just one that looks the same.
        EXPECT_EQ(window->JvTrayIcon1->icon().cacheKey(), window->trayIcon(state).cacheKey());
    }
};

TEST_F(TrayStatusTest, TheIconItsTooltipAndTheStatusLineFollowTheBridge) {
    // Room 101 is the only room defined, so 999 fails and 101 gets a card.
    writeFile("Odalar.ini", "[RecNo1]\r\nALAN=1\r\nBINA=1\r\nKAT=2\r\nODA=12\r\nODA_STR=101\r\n");
    const int port = HeldPort().port(); // free again once the socket has closed
    start();
    expectIcon(TrayState::NotWorking);
    EXPECT_EQ(toolTipLines(),
              (QStringList{title,
                           QStringLiteral("Durum: Çalışmıyor (sistem "
                                          "başlatılmadı)"),
                           QStringLiteral("Port: kapalı"), QStringLiteral("Son: henüz yok")}));
    EXPECT_EQ(statusLine(), QStringLiteral("Durum: Çalışmıyor (sistem başlatılmadı)   |   Port: "
                                           "kapalı   |   Son: henüz yok"));

    typeCodeAndApply(port);
    settle();
    expectIcon(TrayState::Working);
    // mid(1) skips the title, which the first check already covered.
    EXPECT_EQ(toolTipLines().mid(1),
              (QStringList{QStringLiteral("Durum: Çalışıyor"), QStringLiteral("Port: %1").arg(port),
                           QStringLiteral("Son: henüz yok")}));

    // 999 is not in the room file. The card fails, and the icon turns to CardFailed while the lock
    // keeps running.
    checkIn("999");
    expectIcon(TrayState::CardFailed);
    EXPECT_EQ(toolTipLines().last(), QStringLiteral("Son: 999 - tanımsız oda"));
    EXPECT_TRUE(statusLine().endsWith(QStringLiteral("Son: 999 - tanımsız oda")));

    // A written card returns the icon to Working.
    checkIn("101");
    expectIcon(TrayState::Working);
    EXPECT_EQ(toolTipLines().last(), QStringLiteral("Son: 101 - kart"));
    EXPECT_EQ(statusLine(),
              QStringLiteral("Durum: Çalışıyor   |   Port: %1   |   Son: 101 - kart").arg(port));
}

TEST_F(TrayStatusTest, WhileTheSystemStartsWaitsToStartAgainOrHasNoPortItDoesNotWork) {
    start();
    // A start in hand: the library's first call waits until the test has looked.
    std::atomic<bool> release = false;
    // Runs on the library's thread. InitializeSystem is held back, sleeping 1 ms at a time, so the
    // lock stays Starting until release.
    lock.onCall = [&](const std::string& call) {
        while (call == "InitializeSystem" && !release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    const int port = HeldPort().port();
    typeCodeAndApply(port);
    // One pass of events starts the library call without letting it finish.
    QCoreApplication::processEvents();
    // The values are read while the start is held and checked only after release, so the library
    // thread is let go before any check.
    const bool starting = window->core().lockState() == LockState::Starting;
    const QStringList whileStarting = toolTipLines();
    const TrayState stateWhileStarting = window->trayState();
    release = true;
    settle();
    EXPECT_TRUE(starting);
    EXPECT_EQ(stateWhileStarting, TrayState::NotWorking);
    EXPECT_EQ(whileStarting.value(1), QStringLiteral("Durum: Çalışmıyor (sistem başlatılıyor)"));
    expectIcon(TrayState::Working);

    // The library refuses the start: it is tried again at once, then after a wait.
    lock.onCall = nullptr;
    lock.initializeResult = 5;
    typeCodeAndApply(port);
    // Settles up to 1000 times, because the immediate retry has to fail too before the lock waits
    // to start.
    for (int i = 0; i < 1000 && window->core().lockState() != LockState::WaitingToStart; ++i)
        settle();
    ASSERT_EQ(window->core().lockState(), LockState::WaitingToStart);
    expectIcon(TrayState::NotWorking);
    EXPECT_EQ(toolTipLines().value(1), QStringLiteral("Durum: Çalışmıyor (yeniden başlatılacak)"));

    // Another program holds the port: the lock system starts, no check-in can come.
    lock.initializeResult = 0;
    // held lives to the end of the test, so the window cannot bind this port.
    const HeldPort held;
    typeCodeAndApply(held.port());
    settle();
    // The lock system starts even though the port is taken, and the icon must still say that
    // nothing works.
    ASSERT_TRUE(window->core().FSystemStarted());
    expectIcon(TrayState::NotWorking);
    EXPECT_EQ(toolTipLines().mid(1, 2),
              (QStringList{QStringLiteral("Durum: Çalışmıyor (port açık değil)"),
                           QStringLiteral("Port: kapalı")}));
}

TEST_F(TrayStatusTest, TheStatusLineSitsUnderTheLogsLinesInsideItsBox) {
    start();
    QLabel* line = find<QLabel>("sLabelDurum");
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isVisible());
    // Both rectangles are mapped into sTabSheet9 so they share one frame.
    const QRect text(window->MemoLog->viewport()->mapTo(window->sTabSheet9, QPoint()),
                     window->MemoLog->viewport()->size());
    const QRect under(line->mapTo(window->sTabSheet9, QPoint()), line->size());
    // QRect::bottom() is top + height - 1, so the line starts right under the log's text when its
    // top is bottom + 1.
    EXPECT_EQ(under.top(), text.bottom() + 1) << "right under the log's lines";
    EXPECT_EQ(under.left(), text.left());
    EXPECT_EQ(under.width(), text.width());
    EXPECT_LE(under.bottom(), window->sGroupBox1->geometry().bottom()) << "inside the log's box";
    EXPECT_GE(text.height(), 180) << "the log keeps its room";
    EXPECT_TRUE(line->font().bold());
}

} // namespace

// Stands in for the desktop's file manager.
class RecordFolderOpener : public QObject {
    Q_OBJECT
public slots:
    // setUrlHandler calls this slot by its name, "open", with the URL that was asked for.
    void open(const QUrl& url) { opened << url; }

public:
    QList<QUrl> opened;
};

TEST_F(TrayStatusTest, TheIconsMenuShowsHidesOpensTheRecordAndClosesAsTheCloseBoxDoes) {
    start();
    QMenu* menu = window->JvTrayIcon1->contextMenu();
    ASSERT_NE(menu, nullptr);
    QStringList captions;
    std::map<QString, QAction*> actions;
    // Separators are skipped, so the list holds only actions, keyed by their captions.
    for (QAction* action : menu->actions())
        if (!action->isSeparator()) {
            captions << action->text();
            actions[action->text()] = action;
        }
    ASSERT_EQ(captions, (QStringList{QStringLiteral("Göster"), QStringLiteral("Gizle"),
                                     QStringLiteral("Kart Kayıtları"), QStringLiteral("Çıkış")}));

    actions[QStringLiteral("Gizle")]->trigger();
    // Either state counts, because the window is minimized instead of hidden when there is no
    // notification area.
    EXPECT_TRUE(!window->isVisible() || window->isMinimized());
    actions[QStringLiteral("Göster")]->trigger();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());

    RecordFolderOpener opener;
    // File URLs go to opener until unsetUrlHandler, which runs straight after the trigger.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "open");
    actions[QStringLiteral("Kart Kayıtları")]->trigger();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(opener.opened.front().toLocalFile().toStdString(), base + "Log/");

    // R1 is changed before the window is hidden, so finding WXYZ in the file proves that Çıkış
    // saved from the hidden window.
    window->EditZorvakilt_EMD_R1->setText(QStringLiteral("WXYZ"));
    window->hide();
    bool closed = false;
    QObject::connect(window.get(), &zorva::ui::TAnaF::closed, [&] { closed = true; });
    actions[QStringLiteral("Çıkış")]->trigger();
    EXPECT_TRUE(closed) << "also while the window is hidden";
    EXPECT_NE(readFile("AnaF_JvFormStorage1.ini").find("EditZorvakilt_EMD_R1_Text=WXYZ\r\n"),
              std::string::npos)
        << "the settings are saved, as the close box saves them";
    EXPECT_TRUE(errorBoxes.isEmpty());
}

TEST_F(TrayStatusTest, ACardThatFailsWhileTheWindowIsHiddenIsNotifiedWithItsRoomAndWhy) {
    // Room 101 carries Oda ID 300, which the last test lists as a room that cannot get a card.
    // Room 102 has a name only.
    writeFile("Odalar.ini", "[RecNo1]\r\nALAN=1\r\nBINA=1\r\nKAT=2\r\nODA=300\r\nODA_STR=101\r\n"
                            "[RecNo2]\r\nODA_STR=102\r\n");
    // hide "True" keeps the window out of sight from the start.
    storeSettings(HeldPort().port(), "ABCDEFGHIJKLMNOP", "True");
    start();
    QStringList notified;
    // Records each notification as heading | text, in place of the tray balloon.
    window->showTrayMessage = [&](const QString& heading, const QString& text) {
        notified << heading + QStringLiteral(" | ") + text;
    };
    ASSERT_TRUE(!window->isVisible() || window->isMinimized()) << "hidden at the start";

    checkIn("999");
    checkIn("102");
    checkIn("101");
    // Only the failures for 999 and 101 are notified, each with its room and its result; the card
    // for 102 is written.
    EXPECT_EQ(notified,
              (QStringList{QStringLiteral("Kart yazılamadı - Oda: 999 | Sonuç: tanımsız oda - "
                                          "Oda Adı: 999"),
                           QStringLiteral("Kart yazılamadı - Oda: 101 | Sonuç: hatalı oda tanımı "
                                          "- Oda Adı: 101")}))
        << "a card written is not notified";

    // The double click brings the window into sight, so the next failure is not notified, but the
    // icon still shows it.
    window->JvTrayIcon1DblClick();
    checkIn("999");
    EXPECT_EQ(notified.size(), 2) << "the window in sight shows it itself";
    expectIcon(TrayState::CardFailed);
}

TEST_F(TrayStatusTest, TheFirstStartSaysWhatToSetAndWhere) {
    const QString hint = fromUtf8(zorva::app::messages::firstStart);
    struct Case {
        const char* what;
        const char* code; // nullptr: no settings file
        bool hinted;
    };
    const Case cases[] = {
        {"no settings yet", nullptr, true},
        {"a code of blanks", "    ", true},
        {"a code stored", "ABCDEFGHIJKLMNOP", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the file that an earlier case may have written; an error is ignored, because the
        // file may not exist.
        std::filesystem::remove(dataDir + "AnaF_JvFormStorage1.ini", ignored);
        // Four blanks count as no code at all, so the hint is still given.
        if (c.code)
            storeSettings(HeldPort().port(), c.code);
        start();
        EXPECT_EQ(logMessages().contains(hint), c.hinted) << logMessages().join(u'|').toStdString();
        if (c.hinted) {
            // The log line has a prefix ending in ": ", and everything after it must be the hint.
            EXPECT_EQ(window->MemoLog->lines().front().section(QStringLiteral(": "), 1), hint)
                << "the top line";
        }
        // Destroying the window lets the next case start a new one.
        window.reset();
    }
    EXPECT_TRUE(hint.contains(QStringLiteral("kayıt kodu")));
    EXPECT_TRUE(hint.contains(QStringLiteral("Genel Ayarlar")));
    EXPECT_TRUE(hint.contains(QStringLiteral("Uygula")));
}

TEST_F(TrayStatusTest, ARoomFileWithRoomsThatNeverGetACardLoadsAndTheLogNamesThemOnce) {
    // Row 2's Oda ID 300 and row 3's Alan ID 256 and Kat ID 1b keep those rooms from getting a
    // card. Row 4 reuses the name 101. Row 5 has no name and is not named in the log. \xFC is an
    // ANSI byte, logged as ü.
    const std::string rooms = "[RecNo1]\r\nALAN=1\r\nBINA=1\r\nKAT=2\r\nODA=12\r\nODA_STR=101\r\n"
                              "[RecNo2]\r\nALAN=1\r\nBINA=1\r\nKAT=2\r\nODA=300\r\nODA_STR=102\r\n"
                              "[RecNo3]\r\nALAN=256\r\nKAT=1b\r\nODA_STR=Kule S\xFCit\r\n"
                              "[RecNo4]\r\nODA=5\r\nODA_STR=101\r\n"
                              "[RecNo5]\r\nODA=999\r\nODA_STR=\r\n";
    writeFile("Odalar.ini", rooms);
    storeSettings(HeldPort().port());
    start();
    EXPECT_EQ(window->rooms().recordCount(), 5) << "every row still loads";
    // Loading must not rewrite the file, even with these rows in it.
    EXPECT_EQ(readFile("Odalar.ini"), rooms) << "and nothing is rewritten";
    EXPECT_EQ(
        str(logMessages()),
        str(QStringList{QStringLiteral("Kart Alamayacak Odalar: 2 - '102' (satır 2, Oda ID "
                                       "300); 'Kule Süit' (satır 3, Alan ID 256, Kat ID 1b)"),
                        QStringLiteral("Birden Çok Odaya Verilmiş Adlar: 1 - '101' (satır 1, 4)"),
                        QStringLiteral("Sistem Başlatıldı.")}));
    window->sBitBtn1->click();
    settle();
    // The second start adds only its own start line; the room findings stay at one of each.
    EXPECT_EQ(logMessages().size(), 4) << "told once, not at every start of the lock system";
}

#include "tray_status_test.moc"
