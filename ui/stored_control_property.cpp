/*
 * Builds a settings::Property whose reader and writer are lambdas bound to one control.
 * storedControlProperty switches on the stored kind. Each helper tries qobject_cast against the
 * classes that can hold that kind and gives nothing when none match, which becomes a
 * std::logic_error naming the control and the property. The lambdas hold the raw widget pointer,
 * so the property can only be used while the control lives.
 */
#include "ui/stored_control_property.h"

#include "app/integration_core.h"
#include "platform/ansi_text.h"
#include "ui/number_edit.h"
#include "ui/spin_edit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <optional>
#include <stdexcept>
#include <string>

namespace zorva::ui {

namespace {

using settings::Property;
using settings::PropertyKind;

std::optional<Property> integerProperty(QWidget* control, std::string name,
                                        settings::IfNotInteger ifNotInteger) {
    // Casts are tried in this order, and the first that succeeds decides. A combo box reads -1
    // when nothing is selected, and a stored 7 on a list of six items is written as -1.
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return Property::integer(
            std::move(name), [combo] { return combo->currentIndex(); },
            [combo](std::int32_t index) {
                // An index outside the list leaves nothing selected.
                combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
            },
            ifNotInteger);
    if (auto* spin = qobject_cast<SpinEdit*>(control))
        return Property::integer(
            std::move(name), [spin] { return spin->currentValue(); },
            [spin](std::int32_t value) { spin->setCurrentValue(value); }, ifNotInteger);
    // Read through currentValue, so text typed but not yet left already counts.
    if (auto* number = qobject_cast<NumberEdit*>(control))
        return Property::integer(
            std::move(name),
            // Rounded and kept within 32 bits, as the core reads the port from it.
            [number] { return app::portFromValue(number->currentValue()); },
            [number](std::int32_t value) { number->setValue(value); }, ifNotInteger);
    return std::nullopt;
}

std::optional<Property> textProperty(QWidget* control, std::string name) {
    auto* edit = qobject_cast<QLineEdit*>(control);
    if (!edit)
        return std::nullopt;
    // Text is stored as ANSI bytes and shown as UTF-8, converted each way on every read and write.
    return Property::text(
        std::move(name), [edit] { return platform::utf8ToAnsi(edit->text().toStdString()); },
        [edit](const std::string& text) {
            edit->setText(QString::fromStdString(platform::ansiToUtf8(text)));
        });
}

std::optional<Property> flagProperty(QWidget* control, std::string name,
                                     std::function<void()> onClick) {
    auto* box = qobject_cast<QCheckBox*>(control);
    if (!box)
        return std::nullopt;
    // onClick goes to the flag property, which runs it after a restore changes the box.
    return Property::flag(
        std::move(name), [box] { return box->isChecked(); },
        [box](bool checked) { box->setChecked(checked); }, std::move(onClick));
}

} // namespace

settings::Property storedControlProperty(QWidget* control, const settings::StoredControl& stored,
                                         std::function<void()> onClick) {
    // name is moved into at most one helper; the error message is built from stored.property
    // instead, since name may be empty by then.
    std::string name(stored.property);
    std::optional<Property> property;
    // No default: a kind not listed leaves property empty and so throws below.
    switch (stored.kind) {
    case PropertyKind::Integer:
        property = integerProperty(control, std::move(name), stored.ifNotInteger);
        break;
    case PropertyKind::Text:
        property = textProperty(control, std::move(name));
        break;
    case PropertyKind::Flag:
        property = flagProperty(control, std::move(name), std::move(onClick));
        break;
    }
    // A null control, when findChild found nothing, casts to null in every helper and ends here
    // too.
    if (!property)
        throw std::logic_error("no control " + std::string(stored.control) + " holds " +
                               std::string(stored.property) + " of its kind");
    return std::move(*property);
}

} // namespace zorva::ui
