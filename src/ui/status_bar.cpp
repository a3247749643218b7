/*
 * Builds the status bar and the free functions that describe the five drawing aids and the
 * object-snap modes. DRAWING_AIDS gives each aid its button text, tooltip, setting key and
 * shortcut. The constructor makes one checkable button per entry and stores it in toggle_buttons
 * at the same index, so button() can map an aid back to its widget. A click goes through set_aid,
 * which writes the setting and switches the canvas, and then emits aid_toggled. refresh pulls the
 * button checks back from the canvas. The snap button's context menu edits the stored snap modes
 * and reapplies them to the canvas.
 */
#include "status_bar.h"

#include "view/canvas.h"
#include "main_window.h"

#include "core/document.h"
#include "core/settings.h"
#include "core/snapping.h"

#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include <algorithm>
#include <memory>

namespace korvel {

namespace {

// Rebuilds the list by walking SNAP_ORDER, so duplicates collapse and names outside SNAP_ORDER are
// dropped.
QStringList in_snap_order(const QStringList& modes)
{
    QStringList ordered;
    for (const char* mode : SNAP_ORDER)
        if (modes.contains(QLatin1String(mode))) ordered << QString::fromLatin1(mode);
    return ordered;
}

}  // namespace

const std::array<DrawingAidInfo, 5> DRAWING_AIDS = {{
    {DrawingAid::grid, "GRILLE", "Afficher la grille (F7)", "Afficher la grille", "view/grid", Qt::Key_F7},
    {DrawingAid::magnet, "MAGNET", "Accrochage à la grille (F9)", "Accrochage à la grille", "snap/to_grid",
     Qt::Key_F9},
    {DrawingAid::snap, "ACCROCHAGE", "Accrochage aux objets (F3)\nClic droit : choisir les modes",
     "Accrochage aux objets", "snap/enabled", Qt::Key_F3},
    {DrawingAid::ortho, "ORTHO", "Contrainte orthogonale (F8)", "Contrainte orthogonale", "snap/ortho", Qt::Key_F8},
    {DrawingAid::tracking, "REPÉRAGE", "Guides d'alignement (F11)", "Guides d'alignement", "snap/tracking",
     Qt::Key_F11},
}};

const DrawingAidInfo& drawing_aid(DrawingAid aid)
{
    return *std::find_if(DRAWING_AIDS.begin(), DRAWING_AIDS.end(),
                         [aid](const DrawingAidInfo& info) { return info.aid == aid; });
}

QStringList flip_snap_mode(const QStringList& active, const QString& mode)
{
    QStringList modes = active;
    // Flipping "center" in ["nearest","endpoint"] gives ["endpoint","center","nearest"], because
    // in_snap_order reorders the list afterwards.
    if (modes.contains(mode))
        modes.removeAll(mode);
    else
        modes << mode;
    return in_snap_order(modes);
}

QString snap_modes_message(const QStringList& active)
{
    if (active.isEmpty()) return "Accrochage : aucun mode actif";
    QStringList labels;
    for (const QString& mode : active) labels << snap_label(mode);
    return "Accrochage : " + labels.join(", ");
}

// %.3g keeps three significant digits and switches to an exponent from 1000 up or below 0.0001:
// 0.0025 gives "0.0025" and 1234 gives "1.23e+03".
QString format_grid_step(double step) { return QString::asprintf("%.3g", step); }

QString format_coordinates(QPointF position, double grid_step, const QString& unit, const QString& layer)
{
    // Coordinates always show four decimals: (12.5, -3) gives "X: 12.5000   Y: -3.0000".
    return QString("  X: %1   Y: %2   |   Grille: %3 %4   |   Calque: %5  ")
        .arg(QString::number(position.x(), 'f', 4), QString::number(position.y(), 'f', 4),
             format_grid_step(grid_step), unit, layer);
}

bool aid_state(const Canvas& canvas, DrawingAid aid)
{
    switch (aid) {
    case DrawingAid::grid: return canvas.show_grid;
    case DrawingAid::magnet: return canvas.snap_to_grid;
    case DrawingAid::snap: return canvas.snapping_enabled;
    case DrawingAid::ortho: return canvas.ortho_enabled;
    case DrawingAid::tracking: return canvas.tracking_enabled;
    }
    return false;
}

void set_aid(Canvas& canvas, DrawingAid aid, bool on)
{
    // The setting is written before the canvas changes, under the key taken from DRAWING_AIDS.
    // Ortho and tracking are plain canvas fields, while the other aids go through the canvas's
    // toggle methods.
    settings::set_value(drawing_aid(aid).setting, on);
    switch (aid) {
    case DrawingAid::grid: canvas.toggle_grid(on); break;
    case DrawingAid::magnet: canvas.toggle_snap_grid(on); break;
    case DrawingAid::snap: canvas.toggle_snapping(on); break;
    case DrawingAid::ortho: canvas.ortho_enabled = on; break;
    case DrawingAid::tracking: canvas.tracking_enabled = on; break;
    }
}

StatusBar::StatusBar(MainWindow* main_window) : QStatusBar(main_window), main_window_(main_window)
{
    coord_label = new QLabel("  X: 0.0000   Y: 0.0000  ", this);
    addWidget(coord_label, 1);
    info_label = new QLabel(this);
    addWidget(info_label);

    for (std::size_t i = 0; i < DRAWING_AIDS.size(); ++i) {
        const DrawingAidInfo& info = DRAWING_AIDS[i];
        auto* b = new QToolButton(this);
        b->setText(QString::fromUtf8(info.button_text));
        b->setToolTip(QString::fromUtf8(info.tooltip));
        b->setCheckable(true);
        b->setAutoRaise(true);
        b->setStyleSheet(TOGGLE_STYLE);
        // The aid is captured by value, so each button reports its own aid whatever its index.
        connect(b, &QToolButton::clicked, this, [this, aid = info.aid](bool on) { on_button_clicked(aid, on); });
        addPermanentWidget(b);
        toggle_buttons[i] = b;
    }
    QToolButton* snap = button(DrawingAid::snap);
    snap->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(snap, &QWidget::customContextMenuRequested, this, &StatusBar::show_snap_menu);

    unit_label = new QLabel(this);
    addPermanentWidget(unit_label);
    // refresh needs every button and unit_label to exist, so it runs last.
    refresh();
}

QToolButton* StatusBar::button(DrawingAid aid) const
{
    for (std::size_t i = 0; i < DRAWING_AIDS.size(); ++i)
        if (DRAWING_AIDS[i].aid == aid) return toggle_buttons[i];
    return nullptr;
}

void StatusBar::refresh()
{
    for (const DrawingAidInfo& info : DRAWING_AIDS)
        button(info.aid)->setChecked(aid_state(*main_window_->canvas, info.aid));
    unit_label->setText("  Unité : " + main_window_->document->unit_label() + "  ");
    // The last cursor position is formatted again so that a unit change shows at once. Before the
    // first position arrives, the constructor's placeholder text stays.
    if (last_position_) update_coordinates(*last_position_);
}

void StatusBar::set_coordinates(const QString& text) { coord_label->setText(text); }

void StatusBar::set_info(const QString& text) { info_label->setText(text); }

void StatusBar::update_coordinates(QPointF position)
{
    last_position_ = position;
    const Document& document = *main_window_->document;
    set_coordinates(format_coordinates(position, main_window_->canvas->get_dynamic_grid_size(),
                                       document.unit_label(), document.active_layer));
}

void StatusBar::on_button_clicked(DrawingAid aid, bool on)
{
    set_aid(*main_window_->canvas, aid, on);
    // set_aid runs before the signal, so a listener that reads the canvas or the settings sees the
    // new state.
    emit aid_toggled(aid, on);
}

QMenu* StatusBar::build_snap_menu(const QStringList& active)
{
    auto* menu = new QMenu(this);
    for (const char* mode : SNAP_ORDER) {
        const QString name = QString::fromLatin1(mode);
        QAction* a = menu->addAction(snap_label(name));
        a->setCheckable(true);
        a->setChecked(active.contains(name));
        // Each mode action carries its name as a QString. The two bulk actions below carry a
        // QStringList, and show_snap_menu uses that type to tell them apart.
        a->setData(name);
    }
    menu->addSeparator();
    QStringList all;
    for (const char* mode : SNAP_ORDER) all << QString::fromLatin1(mode);
    menu->addAction("Tout activer")->setData(all);
    menu->addAction(QString::fromUtf8("Tout désactiver"))->setData(QStringList{});
    return menu;
}

void StatusBar::show_snap_menu()
{
    const QStringList active = settings::snap_modes();
    // The unique_ptr deletes the menu when this method returns, even though the menu is also a
    // child of the bar.
    const std::unique_ptr<QMenu> menu(build_snap_menu(active));
    QToolButton* snap = button(DrawingAid::snap);
    // exec blocks until the menu closes and returns null when it is dismissed without a choice.
    const QAction* chosen = menu->exec(snap->mapToGlobal(snap->rect().bottomLeft()));
    if (!chosen) return;
    const QVariant data = chosen->data();
    const QStringList modes =
        data.typeId() == QMetaType::QString ? flip_snap_mode(active, data.toString()) : data.toStringList();
    settings::set_snap_modes(modes);
    // The order matters: the settings are written first, the canvas then rereads them, the buttons
    // refresh, and the message reports the new list.
    main_window_->canvas->apply_snap_settings();
    refresh();
    main_window_->print_msg(snap_modes_message(modes));
}

}  // namespace korvel
