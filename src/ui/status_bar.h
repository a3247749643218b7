// The main window's status bar: the cursor position with the grid step and the current layer,
// a line of picking information, the five drawing-aid toggles with the object-snap mode menu
// on the "ACCROCHAGE" button, and the drawing's unit.
#pragma once

#include <QPointF>
#include <QStatusBar>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

class QLabel;
class QMenu;
class QToolButton;

namespace korvel {

class Canvas;
class MainWindow;

inline constexpr const char* TOGGLE_STYLE =
    "QToolButton { padding: 2px 8px; border: 1px solid transparent; border-radius: 3px; color: #cfd8e0; }"
    "QToolButton:hover { background-color: #1a5a86; }"
    "QToolButton:checked { background-color: #0c6ca8; border: 1px solid #4aa3dd; color: #ffffff;"
    " font-weight: bold; }";

// The object-snap modes the user chooses, in the order of the menu and of the stored list.
inline constexpr std::array<const char*, 8> SNAP_ORDER = {
    "endpoint", "midpoint", "center", "intersection", "quadrant", "perpendicular", "tangent", "nearest"};

// `active` with `mode` flipped, in SNAP_ORDER and holding only its names.
QStringList flip_snap_mode(const QStringList& active, const QString& mode);
// "Accrochage : " and the labels of the active modes, or "aucun mode actif".
QString snap_modes_message(const QStringList& active);

// The grid step as C's %.3g writes it: 10, 0.01, 1e+03.
QString format_grid_step(double step);
QString format_coordinates(QPointF position, double grid_step, const QString& unit, const QString& layer);

// The aids switched both by the status-bar buttons and by the View menu.
enum class DrawingAid { grid, magnet, snap, ortho, tracking };

struct DrawingAidInfo {
    DrawingAid aid;
    const char* button_text;
    const char* tooltip;
    const char* menu_text;
    const char* setting;
    int key;  // Qt::Key of the View menu's shortcut
};

// In the order of the buttons.
extern const std::array<DrawingAidInfo, 5> DRAWING_AIDS;
const DrawingAidInfo& drawing_aid(DrawingAid aid);

bool aid_state(const Canvas& canvas, DrawingAid aid);
// Stores the new state in the settings and switches the aid on the canvas.
void set_aid(Canvas& canvas, DrawingAid aid, bool on);

class StatusBar : public QStatusBar {
    Q_OBJECT

public:
    explicit StatusBar(MainWindow* main_window);

    QLabel* coord_label = nullptr;
    QLabel* info_label = nullptr;
    QLabel* unit_label = nullptr;
    std::array<QToolButton*, 5> toggle_buttons{};

    QToolButton* button(DrawingAid aid) const;

    // The buttons and the unit from the canvas and the document; the coordinate text, once the
    // cursor has been shown, follows a new unit at once.
    void refresh();
    void set_coordinates(const QString& text);
    void set_info(const QString& text);
    // The canvas's mouse_moved: the scene point with the grid step, the unit and the layer.
    void update_coordinates(QPointF position);

    // Right-click on "ACCROCHAGE": the menu at the button's bottom-left corner.
    void show_snap_menu();

signals:
    // A button switched an aid (the View menu's check mark follows).
    void aid_toggled(DrawingAid aid, bool on);

private:
    void on_button_clicked(DrawingAid aid, bool on);
    // The snap-mode menu for the given active modes, for the caller to delete; a child of the
    // bar, so that it wears the window's style sheet.
    QMenu* build_snap_menu(const QStringList& active);

    MainWindow* main_window_;
    std::optional<QPointF> last_position_;
};

}  // namespace korvel
