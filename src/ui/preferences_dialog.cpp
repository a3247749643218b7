/*
 * Builds a modal Preferences dialog in which each field is read from the settings store by key
 * when the dialog is constructed. Nothing is stored until OK: accept writes every field back under
 * the same keys, then calls the main window's apply_preferences. Restore Defaults resets the whole
 * store, applies it, and closes the dialog as accepted without writing the fields. Cancel closes
 * without storing anything.
 */
#include "preferences_dialog.h"

#include "property_fields.h"
#include "main_window.h"

#include "core/settings.h"
#include "core/units.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace korvel {

namespace {

QString utf8(const char* text) { return QString::fromUtf8(text); }

// The range is set before the value, so setValue clamps a stored value into range; a stored
// tolerance of 50 px shows as 40. The special text appears when the value equals the minimum, so
// at_zero means zero only for fields whose low bound is 0. Widgets are created without a parent,
// and the form layout adopts them when they are added as rows.
QDoubleSpinBox* real_field(const char* key, double low, double high, int decimals, const QString& suffix = {},
                           const QString& at_zero = {})
{
    auto* box = new QDoubleSpinBox;
    box->setRange(low, high);
    box->setDecimals(decimals);
    box->setSuffix(suffix);
    box->setSpecialValueText(at_zero);
    box->setValue(settings::get_real(key));
    return box;
}

QSpinBox* int_field(const char* key, int low, int high, const QString& suffix = {}, const QString& at_zero = {})
{
    auto* box = new QSpinBox;
    box->setRange(low, high);
    box->setSuffix(suffix);
    box->setSpecialValueText(at_zero);
    box->setValue(settings::get_int(key));
    return box;
}

QCheckBox* check_field(const char* label, const char* key)
{
    auto* box = new QCheckBox(utf8(label));
    box->setChecked(settings::get_bool(key));
    return box;
}

// The entry whose data is the stored value, else the first.
void select_data(QComboBox* box, const QVariant& stored)
{
    // findData returns -1 when no entry matches. Clamping with max selects entry 0, so an unknown
    // or missing stored value shows the first choice.
    box->setCurrentIndex(std::max(0, box->findData(stored)));
}

}  // namespace

PreferencesDialog::PreferencesDialog(MainWindow* main_window) : QDialog(main_window), main_window_(main_window)
{
    Q_ASSERT(main_window);
    setWindowTitle(utf8("Préférences"));
    setMinimumWidth(420);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    // Each group box is appended to the vertical layout in call order. The lambda returns the
    // box's form layout for the caller to fill.
    auto group = [&](const char* title) {
        auto* box = new QGroupBox(utf8(title), this);
        layout->addWidget(box);
        return new QFormLayout(box);
    };

    QFormLayout* input = group("Accrochage et saisie");
    snap_tolerance = real_field("snap/tolerance_px", 2.0, 40.0, 1, " px");
    pick_tolerance = real_field("view/pick_tolerance_px", 1.0, 30.0, 1, " px");
    polar_step = real_field("snap/polar_step", 1.0, 90.0, 1, utf8(" °"));
    tracking = check_field("Guides d'alignement", "snap/tracking");
    hover_highlight = check_field("Surbrillance au survol", "view/hover_highlight");
    input->addRow(utf8("Tolérance d'accrochage :"), snap_tolerance);
    input->addRow(utf8("Tolérance de désignation :"), pick_tolerance);
    input->addRow(utf8("Pas angulaire (ortho) :"), polar_step);
    input->addRow(tracking);
    input->addRow(hover_highlight);

    QFormLayout* drawing = group("Valeurs par défaut du dessin");
    const QString automatic = utf8("Automatique (selon le zoom)");
    // Both heights run from 0, and at 0 the box shows the "Automatique" text instead of a number.
    text_height = real_field("draw/text_height", 0, 10000, 3, {}, automatic);
    dim_text_height = real_field("draw/dim_text_height", 0, 10000, 3, {}, automatic);
    hatch_pattern = new QComboBox;
    for (const auto& [label, name] : HATCH_PATTERNS) hatch_pattern->addItem(utf8(label), utf8(name));
    select_data(hatch_pattern, settings::get_text("draw/hatch_pattern"));
    hatch_scale = real_field("draw/hatch_scale", 0, 1000, 2, {}, utf8("Automatique (selon la surface)"));
    freehand_smoothing = int_field("draw/freehand_smoothing", 0, 10, {}, utf8("Aucun (tracé brut)"));
    freehand_smoothing->setToolTip(utf8("Lissage appliqué aux nouveaux tracés à main levée. Il reste modifiable "
                                        "ensuite, tracé par tracé, dans le panneau Propriétés."));
    units = new QComboBox;
    for (const auto& [code, label] : SELECTABLE_UNITS) units->addItem(utf8(label), code);
    select_data(units, settings::get_int("file/units"));
    drawing->addRow("Hauteur de texte :", text_height);
    drawing->addRow("Hauteur des cotations :", dim_text_height);
    drawing->addRow("Motif de hachure :", hatch_pattern);
    drawing->addRow(utf8("Échelle de hachure :"), hatch_scale);
    drawing->addRow("Lissage du dessin libre :", freehand_smoothing);
    drawing->addRow(utf8("Unité des nouveaux dessins :"), units);

    QFormLayout* files = group("Fichiers");
    autosave_minutes = int_field("file/autosave_minutes", 0, 120, " min", utf8("Désactivée"));
    dxf_version = new QComboBox;
    for (const char* version : DXF_VERSIONS) dxf_version->addItem(version);
    // The DXF version is matched by its text rather than by item data, since the entries carry
    // none.
    dxf_version->setCurrentIndex(std::max(0, dxf_version->findText(settings::get_text("file/dxf_version"))));
    files->addRow("Sauvegarde automatique :", autosave_minutes);
    files->addRow(utf8("Version DXF à l'enregistrement :"), dxf_version);
    auto* note = new QLabel(utf8("R12 : pour les très vieux logiciels. Polylignes, ellipses,\n"
                                 "courbes, textes et hachures y sont convertis ; les unités\n"
                                 "ne sont pas conservées. R2018 conserve toutes les fonctions."));
    note->setStyleSheet("color: #999999;");
    files->addRow(note);

    auto* buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::RestoreDefaults, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &PreferencesDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PreferencesDialog::reject);
    connect(buttons->button(QDialogButtonBox::RestoreDefaults), &QPushButton::clicked, this,
            &PreferencesDialog::restore_defaults);
}

// The pattern and units are stored as their entries' data (a pattern name and a unit code), while
// the DXF version is stored as its visible text. The main window applies the new settings before
// the dialog closes.
void PreferencesDialog::accept()
{
    settings::set_value("snap/tolerance_px", snap_tolerance->value());
    settings::set_value("view/pick_tolerance_px", pick_tolerance->value());
    settings::set_value("snap/polar_step", polar_step->value());
    settings::set_value("snap/tracking", tracking->isChecked());
    settings::set_value("view/hover_highlight", hover_highlight->isChecked());
    settings::set_value("draw/text_height", text_height->value());
    settings::set_value("draw/dim_text_height", dim_text_height->value());
    settings::set_value("draw/hatch_pattern", hatch_pattern->currentData());
    settings::set_value("draw/freehand_smoothing", freehand_smoothing->value());
    settings::set_value("draw/hatch_scale", hatch_scale->value());
    settings::set_value("file/units", units->currentData());
    settings::set_value("file/autosave_minutes", autosave_minutes->value());
    settings::set_value("file/dxf_version", dxf_version->currentText());
    main_window_->apply_preferences();
    QDialog::accept();
}

// The dialog finishes with done(Accepted) rather than its own accept. accept would write the
// fields' old values back over the defaults just restored.
void PreferencesDialog::restore_defaults()
{
    settings::reset();
    main_window_->apply_preferences();
    done(QDialog::Accepted);
}

}  // namespace korvel
