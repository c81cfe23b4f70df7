#pragma once

#include "settings/component_registry.h"
#include "settings/main_window_settings.h"

#include <functional>

class QWidget;

namespace zorva::ui {

// The settings store's property of a stored control, read and assigned through the control's
// own accessors, by its class: a combo box's item index, a spin or number edit's whole value, a
// line edit's text as ANSI bytes, a check box's state. onClick runs after a restore changed a
// check box, as a click would. Raises std::logic_error when the control cannot hold that kind.
settings::Property storedControlProperty(QWidget* control, const settings::StoredControl& stored,
                                         std::function<void()> onClick = {});

} // namespace zorva::ui
