// The preferences dialog (Édition ▸ Préférences..., Ctrl+,): every persistent preference the user
// sets, read from the settings when it opens, written on OK and applied at once by the window.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QSpinBox;

namespace korvel {

class MainWindow;

// The versions offered for saving, oldest first.
inline constexpr const char* DXF_VERSIONS[] = {"R12", "R2000", "R2004", "R2007", "R2010", "R2013", "R2018"};

class PreferencesDialog : public QDialog {
    Q_OBJECT

public:
    explicit PreferencesDialog(MainWindow* main_window);

    // Writes every field, then has the window apply them.
    void accept() override;
    // Every preference back to its default (not only this dialog's: the snap modes and the
    // drawing aids too; the canvas theme, the recent files and the window's layout stay).
    void restore_defaults();

    QDoubleSpinBox* snap_tolerance = nullptr;
    QDoubleSpinBox* pick_tolerance = nullptr;
    QDoubleSpinBox* polar_step = nullptr;
    QCheckBox* tracking = nullptr;
    QCheckBox* hover_highlight = nullptr;
    QDoubleSpinBox* text_height = nullptr;
    QDoubleSpinBox* dim_text_height = nullptr;
    QComboBox* hatch_pattern = nullptr;
    QDoubleSpinBox* hatch_scale = nullptr;
    QSpinBox* freehand_smoothing = nullptr;
    QComboBox* units = nullptr;
    QSpinBox* autosave_minutes = nullptr;
    QComboBox* dxf_version = nullptr;

private:
    MainWindow* main_window_;
};

}  // namespace korvel
