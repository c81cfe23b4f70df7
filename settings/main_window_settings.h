#pragma once

#include "settings/component_registry.h"

#include <string>
#include <string_view>
#include <vector>

namespace zorva::settings {

// A control's value that survives a restart, kept under the key "<control>_<property>".
struct StoredControl {
    std::string_view control;
    std::string_view property;
    PropertyKind kind;
    IfNotInteger ifNotInteger = IfNotInteger::zero;
};

// The main window's stored controls, in the order the file keeps them. The window makes each
// one's property from the control of that name; adding a control here is all it takes to keep
// it. The port, the hide-at-start-up choice and the allowed senders come last: an operator who
// changes them expects them to stay.
inline constexpr StoredControl mainWindowStoredControls[] = {
    {"ComboBoxEMD_KartTipi", "ItemIndex", PropertyKind::Integer},
    {"EditZorvakilt_EMD_R1", "Text", PropertyKind::Text},
    {"EditZorvakilt_EMD_R2", "Text", PropertyKind::Text},
    {"EditZorvakilt_EMD_R3", "Text", PropertyKind::Text},
    {"EditZorvakilt_EMD_R4", "Text", PropertyKind::Text},
    {"SpinEdit_EMD_CalismaSektoru", "Value", PropertyKind::Integer},
    {"SpinEdit_EMD_GenelSektor1", "Value", PropertyKind::Integer},
    {"SpinEdit_EMD_GenelSektor2", "Value", PropertyKind::Integer},
    {"SpinEdit_EMD_GKKSektor", "Value", PropertyKind::Integer},
    {"SpinEdit_EMD_KNKSektor1", "Value", PropertyKind::Integer},
    {"SpinEdit_EMD_KNKSektor2", "Value", PropertyKind::Integer},
    {"SpinEdit_EMD_KulSektor1", "Value", PropertyKind::Integer},
    {"CheckBoxWAcilis", "Checked", PropertyKind::Flag},
    // A stored port that is no number leaves the edit's default: 0 would let the system pick a
    // port that no front office sends to.
    {"CurrencyEditUDP", "Value", PropertyKind::Integer, IfNotInteger::keepValue},
    {"CheckBoxAutoGizle", "Checked", PropertyKind::Flag},
    {"EditIzinliGonderenler", "Text", PropertyKind::Text},
};

// The settings store's list of the same: "<control>.<property>", in the same order.
inline std::vector<std::string> mainWindowStoredProps() {
    std::vector<std::string> props;
    for (const StoredControl& stored : mainWindowStoredControls)
        props.push_back(std::string(stored.control) + "." + std::string(stored.property));
    return props;
}

} // namespace zorva::settings
