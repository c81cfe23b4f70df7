#include "ui/number_edit.h"

namespace zorva::ui {

NumberEdit::NumberEdit(QWidget* parent) : QDoubleSpinBox(parent) {
    setDecimals(0);
    // No limit in practice; a value too large for a port simply fails to bind.
    setRange(-1e15, 1e15);
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    setGroupSeparatorShown(false);
}

double NumberEdit::currentValue() const {
    // Read by the edit's own locale, as the edit reads it: there "4.040" may be 4040 with a
    // thousands separator, and the value used must be the one the operator sees.
    bool ok = false;
    const double typed = locale().toDouble(cleanText(), &ok);
    return ok ? typed : value();
}

QString NumberEdit::textFromValue(double value) const {
    return QString::number(value, 'f', 0);
}

} // namespace zorva::ui
