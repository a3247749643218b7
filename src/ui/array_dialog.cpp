/*
 * Builds the modal dialog that asks for array parameters. Two radio buttons choose the mode, and
 * each one enables only its own group of spin boxes. `parameters()` reads every box whatever the
 * mode, leaving the choice to the `mode` field. `ask_array_parameters` builds a fresh dialog on
 * the stack each time, so every use starts from the defaults: 2 rows by 3 columns spaced 10, or 6
 * places over 360 degrees around the origin.
 */
#include "array_dialog.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace korvel {

namespace {

// Spacings and centre coordinates are limited to plus or minus one million.
constexpr double COORDINATE_LIMIT = 1e6;

QSpinBox* integer_box(QWidget* parent, int low, int high, int value)
{
    auto* box = new QSpinBox(parent);
    box->setRange(low, high);
    box->setValue(value);
    return box;
}

QDoubleSpinBox* real_box(QWidget* parent, double limit, int decimals, double value)
{
    auto* box = new QDoubleSpinBox(parent);
    // The range is symmetric, so spacings can be negative and the angle runs from -360 to 360.
    box->setRange(-limit, limit);
    box->setDecimals(decimals);
    box->setValue(value);
    return box;
}

}  // namespace

ArrayDialog::ArrayDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QString::fromUtf8("Réseau"));
    setMinimumWidth(360);
    auto* layout = new QVBoxLayout(this);

    rectangular = new QRadioButton(QString::fromUtf8("Rectangulaire"), this);
    polar = new QRadioButton(QString::fromUtf8("Polaire (autour d'un point)"), this);
    // Rectangular starts checked, so the polar group is disabled further down to match.
    rectangular->setChecked(true);
    layout->addWidget(rectangular);
    layout->addWidget(polar);

    rectangular_group = new QGroupBox(QString::fromUtf8("Rectangulaire"), this);
    auto* rect_form = new QFormLayout(rectangular_group);
    rows = integer_box(rectangular_group, 1, 500, 2);
    columns = integer_box(rectangular_group, 1, 500, 3);
    dx = real_box(rectangular_group, COORDINATE_LIMIT, 3, 10.0);
    dy = real_box(rectangular_group, COORDINATE_LIMIT, 3, 10.0);
    rect_form->addRow(QString::fromUtf8("Lignes :"), rows);
    rect_form->addRow(QString::fromUtf8("Colonnes :"), columns);
    rect_form->addRow(QString::fromUtf8("Écart horizontal :"), dx);
    rect_form->addRow(QString::fromUtf8("Écart vertical :"), dy);
    layout->addWidget(rectangular_group);

    polar_group = new QGroupBox(QString::fromUtf8("Polaire"), this);
    auto* polar_form = new QFormLayout(polar_group);
    // A polar array needs at least two places.
    count = integer_box(polar_group, 2, 500, 6);
    angle = real_box(polar_group, 360, 2, 360.0);
    angle->setSuffix(QString::fromUtf8(" °"));
    center_x = real_box(polar_group, COORDINATE_LIMIT, 3, 0.0);
    center_y = real_box(polar_group, COORDINATE_LIMIT, 3, 0.0);
    polar_form->addRow(QString::fromUtf8("Nombre total :"), count);
    polar_form->addRow(QString::fromUtf8("Angle balayé :"), angle);
    polar_form->addRow(QString::fromUtf8("Centre X :"), center_x);
    polar_form->addRow(QString::fromUtf8("Centre Y :"), center_y);
    polar_group->setEnabled(false);
    layout->addWidget(polar_group);

    // Both buttons share this dialog as parent and are auto-exclusive, so any switch toggles the
    // rectangular button. This single connection therefore covers both directions.
    connect(rectangular, &QRadioButton::toggled, this, [this](bool on) {
        rectangular_group->setEnabled(on);
        polar_group->setEnabled(!on);
    });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

ArrayParameters ArrayDialog::parameters() const
{
    ArrayParameters p;
    // Both modes' values are filled in. Only `mode` says which of them apply.
    p.mode = polar->isChecked() ? ArrayParameters::Mode::Polar : ArrayParameters::Mode::Rectangular;
    p.rows = rows->value();
    p.columns = columns->value();
    p.dx = dx->value();
    p.dy = dy->value();
    p.count = count->value();
    p.angle = angle->value();
    p.center = {center_x->value(), center_y->value()};
    return p;
}

std::optional<ArrayParameters> ask_array_parameters(QWidget* parent)
{
    ArrayDialog dialog(parent);
    // Cancel, or closing the dialog, gives no parameters. The dialog is destroyed when the
    // function returns.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.parameters();
}

}  // namespace korvel
