/*
 * A modal page-setup dialog for printing or exporting the canvas. The constructor builds the page
 * group, the file-type group (export only), the optional title block and the action button.
 * page_setup() reads the widgets into a PageSetup that both the live scale note and the two output
 * paths use. The button opens a save-file or print dialog and hands the setup to export_page or
 * print_page. Only success runs succeeded(), which stores the scale and the title-block choice for
 * the next opening and closes the dialog. A cancelled second dialog or a failure leaves this one
 * open.
 */
#include "export_dialog.h"

#include "main_window.h"

#include "core/document.h"
#include "core/settings.h"
#include "file_io/dxf_handler.h"
#include "view/canvas.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace korvel {

namespace {

QString utf8(const char* text) { return QString::fromUtf8(text); }

}  // namespace

ExportDialog::ExportDialog(MainWindow* window, bool printing)
    : QDialog(window), window_(window), printing_(printing)
{
    // The window's canvas and document are used throughout, and its dxf_handler just below.
    Q_ASSERT(window && window->canvas && window->document);
    setWindowTitle(printing ? utf8("Impression") : utf8("Mise en page et export"));
    setMinimumWidth(420);
    setModal(true);
    auto* layout = new QVBoxLayout(this);

    auto* paper = new QGroupBox(QStringLiteral("Page"), this);
    auto* paper_form = new QFormLayout(paper);
    format_box = new QComboBox(paper);
    // Items are added in PAGE_FORMATS order, so page_setup can map the current index straight back
    // to an entry.
    for (const page::PageFormat& f : page::PAGE_FORMATS) format_box->addItem(utf8(f.label));
    orientation_box = new QComboBox(paper);
    // Index 0 is landscape and 1 is portrait; page_setup maps only 1 to portrait.
    orientation_box->addItems({QStringLiteral("Paysage"), QStringLiteral("Portrait")});
    scale_box = new QComboBox(paper);
    // Each item's data is the scale denominator, which page_setup reads back as the scale.
    for (const page::Scale& s : page::SCALES) scale_box->addItem(utf8(s.label), s.denominator);
    const int stored = int(std::lround(settings::get_real(QStringLiteral("plot/scale"))));
    // The stored real is rounded and looked up by data; when it matches no entry, findData gives
    // -1 and std::max selects the first one.
    scale_box->setCurrentIndex(std::max(0, scale_box->findData(stored)));
    paper_form->addRow(QStringLiteral("Format :"), format_box);
    paper_form->addRow(QStringLiteral("Orientation :"), orientation_box);
    paper_form->addRow(utf8("Échelle :"), scale_box);
    layout->addWidget(paper);

    if (!printing) {
        auto* file = new QGroupBox(QStringLiteral("Fichier"), this);
        auto* file_form = new QFormLayout(file);
        type_box = new QComboBox(file);
        // type_box is created only for export; the print path never reads it. The file type is
        // stored as int data.
        for (const FileTypeInfo& t : FILE_TYPES) type_box->addItem(QString::fromLatin1(t.filter), int(t.type));
        file_form->addRow(QStringLiteral("Type :"), type_box);
        layout->addWidget(file);
    }

    title_group = new QGroupBox(QStringLiteral("Cartouche"), this);
    title_group->setCheckable(true);
    // Unchecking the group disables its edits, and page_setup then leaves title_block empty.
    title_group->setChecked(settings::get_bool(QStringLiteral("plot/title_block")));
    auto* title_form = new QFormLayout(title_group);
    // The fields are prefilled from the current file path at every opening; their edited text is
    // never stored, only the checkbox state.
    const TitleBlock fields = default_title_block(window->dxf_handler->current_filepath);
    const auto field = [&](const QString& label, const QString& value) {
        auto* edit = new QLineEdit(value, title_group);
        title_form->addRow(label, edit);
        return edit;
    };
    title_edit = field(QStringLiteral("Titre :"), fields.title);
    author_edit = field(QStringLiteral("Auteur :"), fields.author);
    index_edit = field(QStringLiteral("Indice :"), fields.index);
    date_edit = field(QStringLiteral("Date :"), fields.date);
    layout->addWidget(title_group);

    const bool area = window->canvas->print_area_rect.has_value();
    // The label reflects the print area as it was when the dialog opened.
    area_label = new QLabel(area ? utf8("Une zone d'impression est définie : elle sera utilisée.")
                                 : utf8("Aucune zone d'impression : tout le dessin sera sorti."),
                            this);
    area_label->setStyleSheet(area ? QStringLiteral("color: #6ac46a;") : QStringLiteral("color: #d8a657;"));
    area_label->setWordWrap(true);
    layout->addWidget(area_label);
    scale_note = new QLabel(this);
    scale_note->setStyleSheet(QStringLiteral("color: grey;"));
    scale_note->setWordWrap(true);
    layout->addWidget(scale_note);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    go_button = buttons->addButton(printing ? QStringLiteral("Imprimer...") : QStringLiteral("Exporter..."),
                                   QDialogButtonBox::AcceptRole);
    go_button->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The button opens a second dialog; this one closes only once the page came out.
    connect(go_button, &QPushButton::clicked, this, [this] { printing_ ? print() : export_file(); });

    // Connected to the three combos and the title toggle, since these change the covered size;
    // edits to the title text do not. The first call fills the note.
    const auto refresh = [this] { scale_note->setText(scale_note_text()); };
    for (QComboBox* box : {format_box, orientation_box, scale_box})
        connect(box, &QComboBox::currentIndexChanged, this, refresh);
    connect(title_group, &QGroupBox::toggled, this, refresh);
    refresh();
}

PageSetup ExportDialog::page_setup() const
{
    PageSetup setup;
    // std::max guards against index -1 when the combo has no current item.
    setup.format = &page::PAGE_FORMATS[std::size_t(std::max(0, format_box->currentIndex()))];
    setup.orientation = orientation_box->currentIndex() == 1 ? page::Orientation::Portrait : page::Orientation::Landscape;
    setup.scale = scale_box->currentData().toInt();
    if (title_group->isChecked())
        setup.title_block = TitleBlock{title_edit->text(), author_edit->text(), index_edit->text(), date_edit->text()};
    return setup;
}

QString ExportDialog::scale_note_text() const
{
    const PageSetup setup = page_setup();
    // A scale of 0 means fit to page, so there is no ground size to report.
    if (setup.scale == 0) return utf8("Le dessin sera ajusté à la page.");
    // The size comes from the paper size in mm for the chosen orientation, whether a title block
    // takes room, the scale and the document's unit factor; it is shown to one decimal with the
    // document's unit label.
    const QSizeF covered = page::ground_covered(page::size_mm(*setup.format, setup.orientation),
                                                setup.title_block.has_value(), setup.scale,
                                                window_->document->unit_factor());
    return utf8("À cette échelle, la page couvre environ %1 × %2 %3.")
        .arg(covered.width(), 0, 'f', 1)
        .arg(covered.height(), 0, 'f', 1)
        .arg(window_->document->unit_label());
}

void ExportDialog::export_file()
{
    const FileType type = FileType(type_box->currentData().toInt());
    const QString chosen =
        QFileDialog::getSaveFileName(this, QStringLiteral("Exporter"), QString(), QString::fromLatin1(file_type_info(type).filter));
    if (chosen.isEmpty()) return;
    // The chosen path is passed through with_extension for the type, and that final path is what
    // gets exported and reported.
    const QString path = with_extension(chosen, type);
    // An error text returned here means failure; an empty result means the file was written.
    if (const auto failed = export_page(*window_->canvas, path, type, page_setup())) {
        QMessageBox::critical(this, QStringLiteral("Erreur d'exportation"),
                              utf8("Impossible d'exporter le fichier :\n") + *failed);
        return;
    }
    succeeded(utf8("Fichier exporté : ") + path);
}

void ExportDialog::print()
{
    const PageSetup setup = page_setup();
    QPrinter printer(QPrinter::HighResolution);
    // The printer starts with the page size and orientation from the setup, so the print dialog
    // opens showing them.
    printer.setPageSize(QPageSize(setup.format->id));
    printer.setPageOrientation(setup.orientation == page::Orientation::Landscape ? QPageLayout::Landscape
                                                                                 : QPageLayout::Portrait);
    QPrintDialog dialog(&printer, this);
    // Cancelling the print dialog leaves this dialog open.
    if (dialog.exec() != QDialog::Accepted) return;
    if (!print_page(*window_->canvas, printer, setup)) {
        QMessageBox::critical(this, QStringLiteral("Erreur d'impression"),
                              utf8("Impossible d'imprimer : l'imprimante n'a pas pu démarrer."));
        return;
    }
    succeeded(utf8("Impression envoyée."));
}

void ExportDialog::succeeded(const QString& message)
{
    // The scale is stored as a real because the constructor reads it with get_real and rounds it.
    settings::set_value(QStringLiteral("plot/scale"), double(scale_box->currentData().toInt()));
    settings::set_value(QStringLiteral("plot/title_block"), title_group->isChecked());
    window_->print_msg(message);
    accept();
}

}  // namespace korvel
