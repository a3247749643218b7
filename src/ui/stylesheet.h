// The dark style sheet of the whole main window (the canvas theme colours only the drawing).
#pragma once

namespace korvel {

// Qt style sheet text. Wherever it is set, its broad QWidget rule gives every widget a background,
// a text colour and a font, and more specific selectors narrow that. QLabel and QCheckBox get a
// transparent background instead of the QWidget fill. Labels and tool buttons inside the status
// bar take the monospace font. Setting the scroll bars' add-line and sub-line sizes to zero leaves
// them without arrow buttons. A widget's own sheet, such as TOGGLE_STYLE on the status-bar
// buttons, takes precedence for that widget. The raw string literal keeps the quoted font names
// without escaping.
inline constexpr const char* DARK_STYLESHEET = R"(
QMainWindow { background-color: #1e1e1e; }
QWidget { background-color: #2d2d2d; color: #cccccc; font-family: "Segoe UI", sans-serif; font-size: 12px; }
QMenuBar { background-color: #252525; color: #cccccc; border-bottom: 1px solid #3c3c3c; }
QMenuBar::item:selected { background-color: #3c3c3c; }
QMenu { background-color: #252525; color: #cccccc; border: 1px solid #3c3c3c; }
QMenu::item:selected { background-color: #094771; }
QMenu::item:disabled { color: #6a6a6a; }
QMenu::icon:checked { background-color: #094771; border: 1px solid #0078d4; }
QToolBar { background-color: #252525; border: 1px solid #3c3c3c; spacing: 2px; padding: 2px; }
QToolBar::separator { background-color: #3c3c3c; width: 1px; margin: 4px 2px; }
QToolButton { background-color: transparent; border: 1px solid transparent; border-radius: 3px; padding: 3px; margin: 1px; }
QToolButton:hover { background-color: #3c3c3c; border: 1px solid #505050; }
QToolButton:pressed { background-color: #094771; }
QToolButton:disabled { color: #6a6a6a; }
QToolButton::menu-button { border-left: 1px solid #3c3c3c; width: 12px; }
QDockWidget { color: #cccccc; border: 1px solid #3c3c3c; titlebar-close-icon: none; }
QDockWidget::title { background-color: #252525; padding: 5px; border-bottom: 1px solid #3c3c3c; }
QStatusBar { background-color: #094771; color: #ffffff; border-top: 1px solid #3c3c3c; font-family: "Consolas", monospace; }
QStatusBar QLabel, QStatusBar QToolButton { font-family: "Consolas", monospace; }
QStatusBar QLabel { color: #ffffff; }
QGraphicsView { border: none; }
QTableWidget, QTableView { background-color: #2d2d2d; color: #cccccc; gridline-color: #3c3c3c; selection-background-color: #094771; border: none; }
QTableWidget::item, QTableView::item { padding: 2px; }
QHeaderView::section { background-color: #252525; color: #cccccc; border: 1px solid #3c3c3c; padding: 3px; }
QLineEdit { background-color: #3c3c3c; color: #ffffff; border: 1px solid #505050; border-radius: 3px; padding: 4px; }
QLineEdit:focus { border: 1px solid #0078d4; }
QLineEdit:read-only { background-color: #2d2d2d; color: #aaaaaa; }
QTextEdit, QPlainTextEdit { background-color: #1e1e1e; color: #00cc88; border: 1px solid #3c3c3c; font-family: "Consolas", monospace; }
QComboBox { background-color: #3c3c3c; color: #cccccc; border: 1px solid #505050; border-radius: 3px; padding: 3px; }
QComboBox::drop-down { border-left: 1px solid #505050; }
QComboBox QAbstractItemView { background-color: #2d2d2d; color: #cccccc; selection-background-color: #094771; }
QPushButton { background-color: #3c3c3c; color: #cccccc; border: 1px solid #505050; border-radius: 3px; padding: 5px 15px; }
QPushButton:hover { background-color: #505050; }
QPushButton:pressed { background-color: #094771; }
QLabel, QCheckBox { background-color: transparent; }
QCheckBox::indicator { width: 14px; height: 14px; border: 1px solid #505050; border-radius: 2px; background-color: #3c3c3c; }
QCheckBox::indicator:checked { background-color: #0078d4; }
QDoubleSpinBox { background-color: #3c3c3c; color: #cccccc; border: 1px solid #505050; border-radius: 3px; padding: 3px; }
QTreeWidget { background-color: #2d2d2d; color: #cccccc; border: none; }
QTreeWidget::item:selected { background-color: #094771; }
QScrollBar:horizontal { background-color: #2d2d2d; height: 10px; }
QScrollBar:vertical { background-color: #2d2d2d; width: 10px; }
QScrollBar::handle:horizontal { background-color: #505050; border-radius: 5px; min-width: 20px; }
QScrollBar::handle:vertical { background-color: #505050; border-radius: 5px; min-height: 20px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; }
QInputDialog, QDialog, QColorDialog { background-color: #2d2d2d; }
)";

}  // namespace korvel
