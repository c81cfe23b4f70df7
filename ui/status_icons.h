#pragma once

#include "ui/tray_state.h"

#include <QIcon>

namespace zorva::ui {

// The notification-area icon for each state: a padlock, green while the bridge works, grey
// while it does not, red with a white exclamation mark once a card failed. Drawn for 16, 22,
// 32 and 48 pixels, so that the small sizes are drawn, not shrunk.
QIcon statusIcon(TrayState state);

} // namespace zorva::ui
