/*
 * Turns a bridge status into what the window and icon show: the tray state, the tooltip, the
 * status line and the failed-card title. The private helpers build each piece, and trayToolTip
 * puts them together, then shortens the result until it fits the tooltip limit.
 */
#include "ui/tray_state.h"

#include <QStringList>

namespace zorva::ui {

using app::BridgeStatus;
using app::LockState;

namespace {

// Windows keeps a tray icon's tooltip in 128 UTF-16 units with its terminating zero.
constexpr qsizetype longestToolTip = 127;
// A room name in a status line is cut where it would push the rest out of sight.
constexpr qsizetype longestRoomInLine = 40;
// The tooltip never cuts a room name below this length; it gives up the state's reason or
// truncates the whole tip instead.
constexpr qsizetype shortestRoomInToolTip = 6;

// The result keeps at most length characters, the ellipsis included: "Suite 1205" cut to 6 gives
// "Suite…".
QString cut(const QString& text, qsizetype length) {
    return text.size() <= length ? text : text.left(length - 1) + QChar(u'\u2026');
}

QString portText(const BridgeStatus& status) {
    return QStringLiteral("Port: ") +
           (status.port != 0 ? QString::number(status.port) : QStringLiteral("kapalı"));
}

// An empty outcome means no check-in yet, so the room is not shown.
QString lastText(const BridgeStatus& status, qsizetype roomLength) {
    if (status.lastOutcome.empty())
        return QStringLiteral("Son: henüz yok");
    return QStringLiteral("Son: ") + cut(QString::fromStdString(status.lastRoom), roomLength) +
           QStringLiteral(" - ") + QString::fromStdString(status.lastOutcome);
}

// Once the lock has started, the only reason left for not working is a closed port.
QString reasonNotWorking(const BridgeStatus& status) {
    switch (status.lock) {
    case LockState::NotStarted:
        return QStringLiteral("sistem başlatılmadı");
    case LockState::Starting:
        return QStringLiteral("sistem başlatılıyor");
    case LockState::WaitingToStart:
        return QStringLiteral("yeniden başlatılacak");
    case LockState::Started:
        break;
    }
    return QStringLiteral("port açık değil");
}

} // namespace

// A failed card is checked first, so it shows even while the bridge works.
TrayState trayStateOf(const BridgeStatus& status) {
    if (status.lastCardFailed())
        return TrayState::CardFailed;
    return status.working() ? TrayState::Working : TrayState::NotWorking;
}

QString stateText(const BridgeStatus& status, bool withReason) {
    if (status.working())
        return QStringLiteral("Çalışıyor");
    if (!withReason)
        return QStringLiteral("Çalışmıyor");
    return QStringLiteral("Çalışmıyor (") + reasonNotWorking(status) + QChar(u')');
}

QString trayToolTip(const QString& title, const BridgeStatus& status) {
    const auto compose = [&](bool withReason, qsizetype roomLength) {
        return QStringList{title, QStringLiteral("Durum: ") + stateText(status, withReason),
                           portText(status), lastText(status, roomLength)}
            .join(QChar(u'\n'));
    };
    // Sizes are counted in UTF-16 units, the same units as the tooltip limit.
    const qsizetype room = QString::fromStdString(status.lastRoom).size();
    for (bool withReason : {true, false}) {
        QString tip = compose(withReason, room);
        // For example, a 137-unit tip with a 20-unit room is 10 over, so the room is cut to 10
        // units and the tip comes out at exactly 127.
        const qsizetype over = tip.size() - longestToolTip;
        if (over <= 0)
            return tip;
        if (room - over >= shortestRoomInToolTip)
            return compose(withReason, room - over);
    }
    // Reached when even the shortest room cannot fit, so the tip is cut at the limit.
    return compose(false, shortestRoomInToolTip).left(longestToolTip);
}

QString statusLineText(const BridgeStatus& status) {
    return QStringList{QStringLiteral("Durum: ") + stateText(status), portText(status),
                       lastText(status, longestRoomInLine)}
        .join(QStringLiteral("   |   "));
}

QString failedCardTitle(const BridgeStatus& status) {
    return QStringLiteral("Kart yazılamadı - Oda: ") +
           cut(QString::fromStdString(status.lastRoom), longestRoomInLine);
}

} // namespace zorva::ui
