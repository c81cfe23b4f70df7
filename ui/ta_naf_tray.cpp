// The notification-area icon: its state, tooltip and menu, the status line under the log, and
// the notification of a card that was not written while nobody looked at the window.

#include "ui/error_box.h"
#include "ui/status_icons.h"
#include "ui/ta_naf.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSystemTrayIcon>

namespace zorva::ui {

namespace {

// Long enough that a notification is seen by someone who glances up from another program.
constexpr int messageShownMs = 15'000;

QString labelStyle(TrayState state) {
    const char* colour = state == TrayState::Working      ? "#1b6b2f"
                         : state == TrayState::CardFailed ? "#b71c1c"
                                                          : "#5c626a";
    return QStringLiteral("QLabel { color: %1; background: #eef3fb; border-top: 1px solid "
                          "#c3d4ee; padding-left: 4px; }")
        .arg(QLatin1String(colour));
}

bool isTrayIconWindow(const QObject* watched) {
    // Qt's own window for the icon on X11, which Qt makes anew whenever the tray host
    // restarts; on other desktops the icon's clicks never reach a widget.
    return watched->isWidgetType() &&
           qstrcmp(watched->metaObject()->className(), "QSystemTrayIconSys") == 0;
}

} // namespace

void TAnaF::buildTray() {
    for (TrayState state : {TrayState::Working, TrayState::NotWorking, TrayState::CardFailed})
        m_trayIcons[static_cast<std::size_t>(state)] = statusIcon(state);
    JvTrayIcon1 = new QSystemTrayIcon(trayIcon(m_trayState), this);
    JvTrayIcon1->setObjectName(QStringLiteral("JvTrayIcon1"));

    m_trayMenu = new QMenu(this);
    m_trayMenu->setObjectName(QStringLiteral("JvTrayIcon1Menu"));
    const auto add = [this](const QString& caption, std::function<void()> handler) {
        QAction* action = m_trayMenu->addAction(caption);
        connect(action, &QAction::triggered, this,
                [this, handler = std::move(handler)] { guarded(this, handler); });
    };
    add(QStringLiteral("Göster"), [this] { JvTrayIcon1DblClick(); });
    add(QStringLiteral("Gizle"), [this] { sBitBtn2Click(); });
    m_trayMenu->addSeparator();
    add(QStringLiteral("Kart Kayıtları"), [this] { sBitBtnKartKayitlariClick(); });
    m_trayMenu->addSeparator();
    add(QStringLiteral("Çıkış"), [this] { requestClose(); });
    JvTrayIcon1->setContextMenu(m_trayMenu);

    m_trayMenuTimer.setSingleShot(true);
    connect(&m_trayMenuTimer, &QTimer::timeout, this, [this] { m_trayMenu->popup(m_trayMenuAt); });
    connect(JvTrayIcon1, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::DoubleClick)
                    guarded(this, [this] { JvTrayIcon1DblClick(); });
            });

    showTrayMessage = [this](const QString& title, const QString& text) {
        if (QSystemTrayIcon::supportsMessages() && JvTrayIcon1->isVisible())
            JvTrayIcon1->showMessage(title, text, QSystemTrayIcon::Warning, messageShownMs);
    };
    JvTrayIcon1->show();
}

bool TAnaF::trayIconMouseEvent(QObject* watched, QEvent* e) {
    if ((e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonDblClick) ||
        !isTrayIconWindow(watched))
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(e);
    // Qt reports only the left button's double-click; the others come here.
    if (e->type() == QEvent::MouseButtonDblClick && mouse->button() != Qt::LeftButton) {
        m_trayMenuTimer.stop();
        guarded(this, [this] { JvTrayIcon1DblClick(); });
        return true;
    }
    // Qt would open the menu at once, and the menu would take the second click of a
    // right-button double-click.
    if (e->type() == QEvent::MouseButtonPress && mouse->button() == Qt::RightButton) {
        m_trayMenuAt = mouse->globalPosition().toPoint();
        m_trayMenuTimer.start(QApplication::doubleClickInterval());
        return true;
    }
    return false;
}

void TAnaF::showStatus(const app::BridgeStatus& status) {
    m_trayState = trayStateOf(status);
    JvTrayIcon1->setIcon(trayIcon(m_trayState));
    JvTrayIcon1->setToolTip(trayToolTip(windowTitle(), status));
    sLabelDurum->setText(statusLineText(status));
    sLabelDurum->setStyleSheet(labelStyle(m_trayState));
}

void TAnaF::checkinConcluded(const app::BridgeStatus& status, const std::string& line) {
    // The window in sight shows the line itself, on top of the log.
    if (!status.lastCardFailed() || (isVisible() && !isMinimized()))
        return;
    if (showTrayMessage)
        showTrayMessage(failedCardTitle(status), QString::fromStdString(line));
}

} // namespace zorva::ui
