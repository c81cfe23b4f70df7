#pragma once

// moc cannot parse the standard library's C++20 headers that these bring in.
#ifndef Q_MOC_RUN
#include "app/integration_core.h"
#endif

#include <QString>

namespace zorva::ui {

// What the notification-area icon shows of the bridge. A failed card outweighs the rest: it
// stands for a guest at the desk without a card, until the next card is written.
enum class TrayState { Working, NotWorking, CardFailed };

TrayState trayStateOf(const app::BridgeStatus& status);

// "Çalışıyor", or "Çalışmıyor" and why, as the window's status line and the icon's tooltip
// tell it.
QString stateText(const app::BridgeStatus& status, bool withReason = true);

// The icon's tooltip: the window title on its first line, then the state, the port and the
// last check-in. It fits the 127 characters that Windows shows of a tooltip: a long room name
// is cut first, then the state's reason goes.
QString trayToolTip(const QString& title, const app::BridgeStatus& status);

// The status line under the log, on one line.
QString statusLineText(const app::BridgeStatus& status);

// The notification of a card that was not written: its title names the room.
QString failedCardTitle(const app::BridgeStatus& status);

} // namespace zorva::ui
