// The parameters of an array: rows and columns with their spacing, or a number of places over
// an angle around a centre. Made anew at each use, with its defaults.
#pragma once

#include "core/array.h"

#include <QDialog>

class QDoubleSpinBox;
class QGroupBox;
class QRadioButton;
class QSpinBox;

namespace korvel {

class ArrayDialog : public QDialog {
    Q_OBJECT

public:
    explicit ArrayDialog(QWidget* parent = nullptr);

    ArrayParameters parameters() const;

    QRadioButton* rectangular;
    QRadioButton* polar;
    QGroupBox* rectangular_group;
    QGroupBox* polar_group;
    QSpinBox* rows;
    QSpinBox* columns;
    QDoubleSpinBox* dx;
    QDoubleSpinBox* dy;
    QSpinBox* count;
    QDoubleSpinBox* angle;
    QDoubleSpinBox* center_x;
    QDoubleSpinBox* center_y;
};

// The parameters from a modal dialog over `parent`; none when the user cancels.
std::optional<ArrayParameters> ask_array_parameters(QWidget* parent);

}  // namespace korvel
