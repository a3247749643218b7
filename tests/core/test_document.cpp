/*
 * Tests Document: the defaults of a new drawing (units, version, layer 0, the three dimension
 * styles and the offered linetypes), the modified flag and when it is raised relative to the
 * entity and load signals, and entity creation on the active layer. It also covers loading and
 * saving across DXF versions. Saving to another version writes a copy, and the drawing in memory
 * keeps its own version and content. A failed load or save leaves the former drawing, version and
 * flag in place. Fixtures live in one temporary directory shared by all tests; some are made by
 * running a Python ezdxf script, and a test skips itself when that script cannot run.
 */
#include "core/document.h"
#include "core/dimensions.h"
#include "core/linetypes.h"
#include "core/support_env.h"

#include "dxf/entities.h"
#include "dxf/r12.h"
#include "dxf/reader.h"
#include "dxf/snapshot.h"
#include "dxf/structure.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "test_main.h"

namespace test_document {

using namespace korvel;

namespace {

// Parses the whole file with the project's reader only to report its version string. The returned
// pointer is dereferenced without a check, so the file must be readable.
QString read_version(const QString& path)
{
    return QString::fromStdString(dxf::read_file(path.toStdString())->version());
}

// Returns the whole file's contents, or an empty array when the file cannot be opened. Two
// unreadable files would therefore compare equal, which is why the caller also checks that the
// first result is not empty.
QByteArray bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// The temporary directory lives as long as the test object. Files written by one test are still
// there for later ones, which is why the fixture builders check for an existing file first.
class TestDocument : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // Builds the R12 fixture once per run: one layer, a line on it, a circle on layer 0, and the
    // header's $INSUNITS removed when the header supports pop. Returns an empty string when the
    // script fails, and the caller turns that into a skip.
    QString r12_fixture()
    {
        const QString path = dir.filePath("r12.dxf");
        if (QFile::exists(path)) return path;
        const QString script =
            "import sys\n"
            "d = ezdxf.new('R12')\n"
            "d.layers.add('MURS', color=1)\n"
            "d.modelspace().add_line((0, 0), (10, 5), dxfattribs={'layer': 'MURS'})\n"
            "d.modelspace().add_circle((3, 3), 2)\n"
            "d.header.pop('$INSUNITS', None) if hasattr(d.header, 'pop') else None\n"
            "d.saveas(sys.argv[1])\n";
        return test::run_ezdxf(script, {path}) ? path : QString();
    }

private slots:
    // Settings are redirected before any Document is built, so no test reads or writes the user's
    // own settings.
    void initTestCase() { test::use_private_settings(); }

    void new_drawing_set_up()
    {
        Document doc;
        // A new drawing starts in unit 6. The upgrade test below shows that unit formats lengths
        // as metres.
        QCOMPARE(doc.units(), 6);
        QVERIFY(!doc.modified());
        QCOMPARE(QString::fromStdString(doc.dxf_doc().version()), QString("AC1032"));
        QCOMPARE(doc.active_layer, QString("0"));
        // upgraded_from stays empty for a drawing that was not read from an older file.
        QVERIFY(!doc.upgraded_from());
        dxf::Entity* layer0 = doc.dxf_doc().layers()->get("0");
        QVERIFY(layer0);
        // value_or(0) makes a missing tag fail the comparison instead of passing it by default.
        QCOMPARE(layer0->get_int(62).value_or(0), 7);
        QCOMPARE(layer0->get_int(370).value_or(0), -3);
        dxf::Table* dimstyles = doc.dxf_doc().table("DIMSTYLE");
        // All three project dimension styles must exist with the same values. QVERIFY2 names the
        // style that is missing.
        for (auto name : {DIMSTYLE_LINEAR, DIMSTYLE_RADIUS, DIMSTYLE_CURVED}) {
            dxf::Entity* st = dimstyles->get(name);
            QVERIFY2(st, name.data());
            QCOMPARE(st->get_real(140).value_or(0), 1.0);
            QCOMPARE(st->get_real(147).value_or(0), 0.3);
            QCOMPARE(st->get_int(176).value_or(0), 256);
        }
        // Only the radius style is checked for tag 172. The fallback of -1 makes a missing tag
        // fail rather than read as 0.
        QCOMPARE(dimstyles->get(DIMSTYLE_RADIUS)->get_int(172).value_or(-1), 0);
        dxf::Table* ltypes = doc.dxf_doc().table("LTYPE");
        // Every linetype offered to the user must exist in a new drawing, not only DASHED, which
        // is checked in detail below.
        for (auto name : linetypes::OFFERED) QVERIFY2(ltypes->has(name), name.data());
        dxf::Entity* dashed = ltypes->get("DASHED");
        QCOMPARE(dashed->get_int(73).value_or(0), 2);
        QCOMPARE(dashed->get_real(40).value_or(0), 0.75);
    }

    void set_modified_emits_only_on_change()
    {
        Document doc;
        // Each emission carries the new flag value, read back as the first argument of the
        // recorded call.
        QSignalSpy spy(&doc, &Document::modified_changed);
        doc.set_modified(true);
        // A second identical call must not emit, so the count stays at 1.
        doc.set_modified(true);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toBool(), true);
        doc.set_modified(false);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(1).at(0).toBool(), false);
    }

    void entity_signals_raise_the_flag_first()
    {
        Document doc;
        dxf::Entity* line = doc.add_line({0, 0}, {1, 1});
        QVERIFY(!doc.modified());   // creation alone records nothing
        bool seen = false;
        // The lambda runs synchronously during emit and reads modified() at that moment. The test
        // therefore proves the document raised the flag before this outside listener was reached.
        connect(&doc, &Document::entity_added, this, [&] { seen = doc.modified(); });
        emit doc.entity_added(line);
        QVERIFY(seen);
    }

    void set_units_raises_flag_and_signals()
    {
        Document doc;
        QSignalSpy units(&doc, &Document::units_changed);
        // After switching to unit 4, lengths are taken as millimetres. 2400 is shown as 2400 /
        // 1000 = 2.40 m, and 250 converts to 0.25 m, while the label reads "mm".
        doc.set_units(4);
        QCOMPARE(units.count(), 1);
        QVERIFY(doc.modified());
        QCOMPARE(doc.units(), 4);
        QCOMPARE(doc.format_length(2400.0), QString("2.40 m"));
        QCOMPARE(doc.unit_label(), QString("mm"));
        QCOMPARE(doc.to_metres(250.0), 0.25);
    }

    void creation_uses_active_layer_unless_told()
    {
        Document doc;
        // Layers are added before entities name them. active_layer is a plain field, so setting it
        // sends no signal.
        doc.dxf_doc().layers()->add("MURS");
        doc.dxf_doc().layers()->add("COTES");
        doc.active_layer = "MURS";
        dxf::Entity* a = doc.add_circle({1, 2}, 3);
        // Explicit attributes override both the active layer and the default colour. Their values
        // are typed: a std::string for the layer and a 64-bit integer for the colour.
        dxf::Entity* b = doc.add_line({0, 0}, {1, 0}, {{"layer", std::string("COTES")}, {"color", std::int64_t(3)}});
        // layer() returns a view that need not be null-terminated, so its size is passed along
        // with its data.
        QCOMPARE(QString::fromUtf8(a->layer().data(), a->layer().size()), QString("MURS"));
        QCOMPARE(QString::fromUtf8(b->layer().data(), b->layer().size()), QString("COTES"));
        QCOMPARE(b->color(), 3);
        QVERIFY(doc.modelspace().contains(a) && doc.modelspace().contains(b));
        dxf::Entity* t = doc.add_text("Salon", {5, 6}, 0.5);
        // A 2D insertion point is stored with z equal to 0.
        QCOMPARE(t->get_point(10).value_or(dxf::Vec3{}), (dxf::Vec3{5, 6, 0}));
        QCOMPARE(t->get_real(40).value_or(0), 0.5);
        // Under XYB each vertex is read as x, y and bulge, so the first vertex carries bulge 0.5.
        // The true argument closes the polyline.
        dxf::Entity* p = doc.add_lwpolyline({{0, 0, 0.5}, {4, 0, 0}, {4, 3, 0}}, true, VertexForm::XYB);
        const auto vs = dxf::lwpolyline_vertices(*p);
        QCOMPARE(vs.size(), std::size_t(3));
        QCOMPARE(vs[0].bulge, 0.5);
    }

    void new_document_emits_loaded_then_clears_flag()
    {
        Document doc;
        doc.set_units(4);
        doc.active_layer = "X";
        bool modified_seen = false;
        // The lambda records the flag as it was when document_loaded fired. The flag was raised by
        // set_units, so listeners still see it raised, and it is cleared only after the signal.
        connect(&doc, &Document::document_loaded, this, [&] { modified_seen = doc.modified(); });
        doc.new_document();
        QVERIFY(modified_seen);
        QVERIFY(!doc.modified());
        QCOMPARE(doc.units(), 6);
        QCOMPARE(doc.active_layer, QString("0"));
    }

    void r12_file_is_upgraded_and_saved_in_chosen_version()
    {
        const QString fixture = r12_fixture();
        if (fixture.isEmpty()) QSKIP("python3 with ezdxf is not available");
        // Confirms the fixture really is R12 before loading it.
        QCOMPARE(read_version(fixture), QString("AC1009"));

        Document doc;
        // The flag is raised beforehand so the test can prove that loading clears it.
        doc.set_modified(true);
        QSignalSpy loaded(&doc, &Document::document_loaded);
        doc.load_dxf(fixture);
        QCOMPARE(loaded.count(), 1);
        QVERIFY(!doc.modified());
        QCOMPARE(QString::fromStdString(doc.upgraded_from().value_or("")), QString("AC1009"));
        // Loading raises the R12 drawing to AC1015 in memory and records AC1009 as the version it
        // came from.
        QCOMPARE(QString::fromStdString(doc.dxf_doc().version()), QString("AC1015"));
        QCOMPARE(doc.units(), 6);   // no $INSUNITS: metres, header untouched
        QVERIFY(!doc.dxf_doc().header().has("$INSUNITS"));
        QCOMPARE(doc.format_length(2.4), QString("2.40 m"));
        // The project's own dimension style is added to the loaded drawing.
        QVERIFY(doc.dxf_doc().table("DIMSTYLE")->has("KORVEL"));

        const QString out = dir.filePath("r2018.dxf");
        doc.add_line({0, 0}, {1, 1});
        doc.set_modified(true);
        // "R2018" is a release name, written out as AC1032. The drawing in memory stays AC1015
        // afterwards.
        doc.save_dxf(out, QString("R2018"));
        QVERIFY(!doc.modified());
        QCOMPARE(read_version(out), QString("AC1032"));
        QCOMPARE(QString::fromStdString(doc.dxf_doc().version()), QString("AC1015"));

        QString check;
        QVERIFY(test::run_ezdxf("import sys\nd = ezdxf.readfile(sys.argv[1])\n"
                                "print(d.dxfversion, len(d.modelspace()), 'KORVEL' in d.dimstyles)\n",
                                {out}, &check));
        // Three entities are expected: the fixture's line and circle plus the line added before
        // saving.
        QCOMPARE(check, QString("AC1032 3 True"));
    }

    void save_in_own_version_and_by_code()
    {
        Document doc;
        const QString a = dir.filePath("own.dxf"), b = dir.filePath("code.dxf");
        // With no target the drawing's own version is used. A target may also be given directly as
        // an AC code.
        doc.save_dxf(a);
        QCOMPARE(read_version(a), QString("AC1032"));
        doc.save_dxf(b, QString("AC1018"));
        QCOMPARE(read_version(b), QString("AC1018"));
        QCOMPARE(QString::fromStdString(doc.dxf_doc().version()), QString("AC1032"));
    }

    // Saving reads the drawing only: a new drawing or an opened R12 file (raised to R2000), both
    // changed since, saved in their own version, another one or R12, stay as they were, and two
    // saves give the same bytes. They have their structure, so no save needs a completed copy.
    void saving_leaves_the_drawing_unchanged_data()
    {
        // Eight rows: a new drawing or an opened R12 file, each with no target, a release name, an
        // AC code and R12. An empty string stands for no target and becomes nullopt in the test.
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("version");
        for (const bool opened : {false, true})
            for (const char* version : {"", "R2018", "AC1018", "R12"})
                QTest::addRow("%s, %s", opened ? "R12 ouvert" : "nouveau", *version ? version : "sa version")
                    << opened << QString(version);
    }
    void saving_leaves_the_drawing_unchanged()
    {
        QFETCH(bool, opened);
        QFETCH(QString, version);
        const QString old = dir.filePath("ancien-r12.dxf");
        // The R12 source is written once, straight through save_r12, and shared by every row
        // through the temporary directory.
        if (!QFile::exists(old)) {
            Document source;
            source.dxf_doc().layers()->add("MURS");
            source.add_line({0, 0}, {3, 4}, {{"layer", std::string("MURS")}});
            dxf::save_r12(source.dxf_doc(), old.toStdString());
        }
        Document doc;
        if (opened) doc.load_dxf(old);
        // Both kinds of drawing gain an entity and a layer after creation or loading, so the save
        // must handle content added since.
        doc.add_line({0, 0}, {1, 1});
        doc.dxf_doc().layers()->add("AJOUT");
        QVERIFY(dxf::has_structure(doc.dxf_doc()));
        // A snapshot taken before the saves is compared after each one, so any change either save
        // leaves in the drawing fails the test.
        const std::string before = fixtures::snapshot(doc.dxf_doc());
        const std::optional<QString> target = version.isEmpty() ? std::nullopt : std::optional(version);
        const QString a = dir.filePath("premier.dxf"), b = dir.filePath("second.dxf");
        doc.save_dxf(a, target);
        QVERIFY(fixtures::snapshot(doc.dxf_doc()) == before);
        doc.save_dxf(b, target);
        QVERIFY(fixtures::snapshot(doc.dxf_doc()) == before);
        QVERIFY(!bytes(a).isEmpty());
        // Two saves of an unchanged drawing with the same target must write the same bytes.
        QCOMPARE(bytes(a), bytes(b));
    }

    void r12_save_writes_an_r12_copy_and_keeps_the_version()
    {
        Document doc;
        doc.add_line(QPointF(0, 0), QPointF(10, 5));
        doc.set_modified(true);
        const QString path = dir.filePath("r12_out.dxf");
        // "R12" writes an AC1009 copy holding the one line and no $INSUNITS. The document keeps
        // AC1032 and its flag is cleared.
        doc.save_dxf(path, QString("R12"));
        QVERIFY(!doc.modified());
        QCOMPARE(QString::fromStdString(doc.dxf_doc().version()), QString("AC1032"));
        const auto copy = dxf::read_file(path.toStdString());
        QCOMPARE(copy->version(), std::string("AC1009"));
        QCOMPARE(copy->modelspace().entities().size(), std::size_t(1));
        QVERIFY(!copy->header().has("$INSUNITS"));
    }

    void failed_save_restores_version_and_keeps_flag()
    {
        Document doc;
        doc.set_modified(true);
        // The target directory does not exist, so writing throws dxf::Error. Afterwards the
        // drawing still reports AC1032 and the flag stays raised, so the unsaved work is still
        // marked.
        QVERIFY_THROWS_EXCEPTION(dxf::Error, doc.save_dxf(dir.filePath("missing/dir/x.dxf"), QString("R2004")));
        QCOMPARE(QString::fromStdString(doc.dxf_doc().version()), QString("AC1032"));
        QVERIFY(doc.modified());
    }

    void load_clears_flag_and_keeps_a_current_layer_the_file_has()
    {
        const QString path = dir.filePath("layers.dxf");
        {
            Document source;
            source.dxf_doc().layers()->add("MURS");
            source.set_units(4);
            source.add_line({0, 0}, {3, 4});
            source.save_dxf(path);
        }
        Document doc;
        // The layer is named before loading. It is kept because the file has it; the second load
        // below names one the file lacks and falls back to "0".
        doc.active_layer = "MURS";
        doc.set_modified(true);
        bool modified_seen = false;
        connect(&doc, &Document::document_loaded, this, [&] { modified_seen = doc.modified(); });
        doc.load_dxf(path);
        QVERIFY(modified_seen);
        QVERIFY(!doc.modified());
        QCOMPARE(doc.active_layer, QString("MURS"));
        QCOMPARE(doc.units(), 4);
        // Exactly one entity shows that loading replaces the document's drawing rather than adding
        // to it.
        QCOMPARE(doc.modelspace().entities().size(), std::size_t(1));

        doc.active_layer = "ABSENT";
        doc.load_dxf(path);
        QCOMPARE(doc.active_layer, QString("0"));
    }

    void failed_load_keeps_former_drawing()
    {
        Document doc;
        dxf::Entity* line = doc.add_line({0, 0}, {1, 1});
        const QString bad = dir.filePath("bad.dxf");
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The x coordinate of the LINE is not a number, so the reader throws partway through the
        // file.
        f.write("0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nnot-a-number\n");
        f.close();
        QSignalSpy loaded(&doc, &Document::document_loaded);
        QVERIFY_THROWS_EXCEPTION(dxf::Error, doc.load_dxf(bad));
        // No document_loaded was sent, and the old line still belongs to modelspace: the failed
        // parse replaced nothing.
        QCOMPARE(loaded.count(), 0);
        QVERIFY(doc.modelspace().contains(line));
    }

    void opened_korvel_style_is_reset_and_keeps_other_variables()
    {
        const QString path = dir.filePath("style.dxf");
        // ezdxf writes an R2010 file whose KORVEL style holds its own values for two variables,
        // with $INSUNITS 4 in the header.
        if (!test::run_ezdxf("import sys\nd = ezdxf.new('R2010')\n"
                             "s = d.dimstyles.new('KORVEL')\ns.dxf.dimtxt = 2.5\ns.dxf.dimlfac = 3.0\n"
                             "d.header['$INSUNITS'] = 4\nd.saveas(sys.argv[1])\n",
                             {path}))
            QSKIP("python3 with ezdxf is not available");
        Document doc;
        doc.load_dxf(path);
        QCOMPARE(doc.units(), 4);
        // A file newer than R12 is loaded without an upgrade.
        QVERIFY(!doc.upgraded_from());
        dxf::Entity* st = doc.dxf_doc().table("DIMSTYLE")->get("KORVEL");
        // Tag 140 is back to the project's 1.0 rather than the file's value, while tag 144 keeps
        // the 3.0 the file gave.
        QCOMPARE(st->get_real(140).value_or(0), 1.0);
        QCOMPARE(st->get_real(144).value_or(0), 3.0);
    }
};

KORVEL_TEST_GUILESS_MAIN(TestDocument)

}  // namespace test_document

#include "test_document.moc"
