#pragma once

#include <QDoubleSpinBox>

namespace zorva::ui {

// A number shown and edited without decimals and without a thousands separator, no limits.
class NumberEdit : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit NumberEdit(QWidget* parent = nullptr);

    // The value of the text as it stands now, even before the edit is left.
    double currentValue() const;

protected:
    QString textFromValue(double value) const override;
};

} // namespace zorva::ui
