// Renaming a layer reaches every reference to it by name; a removed layer comes back as it was;
// the names a file can hold.
#include "dxf/entities.h"
#include "dxf/operations.h"
#include "dxf/layer_table.h"
#include "dxf/structure.h"
#include "dxf/writer.h"

#include <QTest>

#include "test_main.h"

namespace test_layer_table {

using namespace dxf;

namespace {

// Builds a string tag from text interned in d; every name the fixture later renames or reads back
// is made this way.
Tag S(Drawing& d, int code, std::string_view s) { return Tag::make_str(code, d.intern(s)); }

// A drawing that names layer "Murs" everywhere a file can: model and paper space, a block and its
// BLOCK/ENDBLK, a polyline's vertices, extended data, a detached entity, a layer state, a
// layer filter and $CLAYER. `Cloisons` is named too and must stay.
struct Fixture {
    std::unique_ptr<Drawing> d = new_drawing(R2018);
    Entity *model_line = nullptr, *paper_line = nullptr, *block_line = nullptr, *detached = nullptr,
           *other = nullptr, *vertex_owner = nullptr, *state = nullptr, *filter = nullptr, *record = nullptr;
    Layout* block = nullptr;

    Fixture()
    {
        record = d->layers()->add("Murs");
        d->layers()->add("Cloisons");
        model_line = add_line(d->modelspace(), {0, 0, 0}, {1, 0, 0});
        // The record is "Murs", so this checks that the rename matches a reference that differs
        // only in case.
        model_line->set_layer("MURS");   // names compare without case
        // Only the 1003 tag counts as a layer reference: names() reads index 0, and the test
        // expects the 1000 tag at index 1 to stay "Murs".
        model_line->set_xdata("KORVEL", {S(*d, 1003, "Murs"), S(*d, 1000, "Murs")});
        other = add_line(d->modelspace(), {0, 0, 0}, {0, 1, 0});
        other->set_layer("Cloisons");
        paper_line = add_line(*d->paperspace(), {0, 0, 0}, {1, 1, 0});
        paper_line->set_layer("Murs");
        block = &new_block(*d, "Porte");
        block->block->set_layer("Murs");
        block->endblk->set_layer("Murs");
        block_line = add_line(*block, {0, 0, 0}, {2, 0, 0});
        block_line->set_layer("Murs");
        detached = add_circle(d->modelspace(), {5, 5, 0}, 1);
        detached->set_layer("Murs");
        // Once detached, the circle is no longer in model space, yet names() still expects the
        // rename to reach it.
        d->modelspace().detach(detached);
        d->header().set_str("$CLAYER", 8, "Murs");

        // A layer-state dictionary under the root dictionary, one state naming both layers.
        Entity* root = d->rootdict();
        Entity* states = d->new_entity("DICTIONARY");
        states->set_owner(root->handle());
        // Replaces every tag, leaving only the subclass marker.
        states->tags() = {Tag::make_str(100, "AcDbDictionary")};
        d->objects().push_back(states);
        // Dictionary entries come in pairs: a code 3 name followed by a code 350 handle.
        root->tags().push_back(Tag::make_str(3, "ACAD_LAYERSTATES"));
        root->tags().push_back(S(*d, 350, handle_to_string(states->handle())));
        state = d->new_entity("XRECORD");
        state->set_owner(states->handle());
        // Layer names sit at indices 2 and 4, each followed by a code 90 value; names() reads
        // index 4 and the rename test checks that index 2 stays "Cloisons".
        state->tags() = {Tag::make_str(100, "AcDbXrecord"), Tag::make_str(1, "Etat"), S(*d, 8, "Cloisons"),
                         Tag::make_int(90, 0), S(*d, 8, "Murs"), Tag::make_int(90, 1)};
        d->objects().push_back(state);
        states->tags().push_back(Tag::make_str(3, "Etat"));
        states->tags().push_back(S(*d, 350, handle_to_string(state->handle())));
        filter = d->new_entity("LAYER_FILTER");
        filter->set_owner(root->handle());
        filter->tags() = {Tag::make_str(100, "AcDbFilter"), Tag::make_str(100, "AcDbLayerFilter"), S(*d, 8, "Murs")};
        d->objects().push_back(filter);
    }

    // Every place above that names the layer, as read now.
    QStringList names() const
    {
        auto q = [](std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); };
        // Eleven places, the record's own code 2 name first.
        QStringList out{q(record->get_str(2).value_or("")), q(model_line->layer()), q(paper_line->layer()),
                        q(block_line->layer()), q(block->block->layer()), q(block->endblk->layer()),
                        q(detached->layer()), q(model_line->xdata("KORVEL")[0].text()),
                        q(d->header().get_str("$CLAYER").value_or("")), q(state->tags()[4].text()),
                        q(filter->tags()[2].text())};
        return out;
    }
};

}  // namespace

class TestLayerTable : public QObject {
    Q_OBJECT
private slots:
    void rename_reaches_every_reference_and_back()
    {
        Fixture f;
        const Handle handle = f.record->handle();
        // The expected 10 is one less than the 11 places names() reads, which include the record's
        // own name.
        QCOMPARE(rename_layer(*f.d, "Murs", "Façades"), std::size_t(10));
        QCOMPARE(f.names(), QStringList(11, QString::fromUtf8("Façades")));
        QCOMPARE(f.d->layers()->get("Façades"), f.record);
        // The record is renamed in place: it keeps its object and its handle.
        QCOMPARE(f.record->handle(), handle);
        QVERIFY(!f.d->layers()->has("Murs"));
        // What names another layer, or is not a layer name, stays.
        QCOMPARE(f.other->layer(), std::string_view("Cloisons"));
        QCOMPARE(f.state->tags()[2].text(), std::string_view("Cloisons"));
        QCOMPARE(f.model_line->xdata("KORVEL")[1].text(), std::string_view("Murs"));

        // Renaming back restores all 11 places.
        rename_layer(*f.d, "Façades", "Murs");
        QCOMPARE(f.names(), QStringList(11, QStringLiteral("Murs")));
    }

    void rename_refusals_change_nothing_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("absent layer") << "Toit" << "Charpente";
        // "cloisons" differs from the existing "Cloisons" only in case and must still be refused.
        QTest::newRow("name of another layer") << "Murs" << "cloisons";
        QTest::newRow("empty name") << "Murs" << "";
    }
    void rename_refusals_change_nothing()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        Fixture f;
        const QStringList before = f.names();
        QVERIFY_THROWS_EXCEPTION(Error, rename_layer(*f.d, from.toStdString(), to.toStdString()));
        // A refused rename must leave every one of the 11 places as it was.
        QCOMPARE(f.names(), before);
    }

    void a_change_of_case_is_a_rename()
    {
        Fixture f;
        // "MURS" equals "Murs" ignoring case, yet it is accepted rather than refused as a clash
        // with the layer itself.
        rename_layer(*f.d, "Murs", "MURS");
        QCOMPARE(f.names(), QStringList(11, QStringLiteral("MURS")));
    }

    void a_removed_layer_comes_back_as_it_was()
    {
        Fixture f;
        // A colour and extended data are set before removal so the restore can be checked to bring
        // them back.
        f.record->set_int(62, -3, "AcDbLayerTableRecord");
        f.record->set_xdata("KORVEL", {S(*f.d, 1000, "note")});
        const Handle handle = f.record->handle();
        const auto tags = f.record->tags();
        const auto& records = f.d->layers()->records();
        // The record's position in the table, compared after the restore.
        const auto index = std::find(records.begin(), records.end(), f.record) - records.begin();

        // The lower-case name still finds the layer.
        const auto removed = remove_layer(*f.d, "murs");
        QVERIFY(removed);
        QVERIFY(!f.d->layers()->has("Murs"));
        QVERIFY(!f.d->get(handle));
        // A second removal finds nothing and returns an empty result.
        QVERIFY(!remove_layer(*f.d, "Murs"));

        Entity* back = restore_layer(*f.d, *removed);
        QCOMPARE(back->handle(), handle);
        QCOMPARE(f.d->get(handle), back);
        // The restored record is owned again by the table head.
        QCOMPARE(back->owner(), f.d->layers()->head()->handle());
        QCOMPARE(std::find(records.begin(), records.end(), back) - records.begin(), index);
        QCOMPARE(back->tags().size(), tags.size());
        QCOMPARE(back->get_int(62), std::optional<std::int64_t>(-3));
        QCOMPARE(back->xdata("KORVEL")[0].text(), std::string_view("note"));
        const auto issues = audit(*f.d);
        // Warnings may remain; only issues flagged as errors fail.
        QVERIFY(std::none_of(issues.begin(), issues.end(), [](const AuditIssue& i) { return i.error; }));
        // Restoring the same removal twice throws, since the handle is in use again.
        QVERIFY_THROWS_EXCEPTION(Error, restore_layer(*f.d, *removed));
    }

    void names_a_file_can_hold_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("fault");
        QTest::newRow("plain") << "Murs porteurs" << int(NameFault::None);
        QTest::newRow("accents") << QString::fromUtf8("Séjour-1_é") << int(NameFault::None);
        // 255 copies of é are 510 bytes of UTF-8 and pass while 256 ASCII letters fail, so the
        // limit counts characters, not bytes.
        QTest::newRow("255 accented characters") << QString(255, QChar(0xe9)) << int(NameFault::None);
        QTest::newRow("256 characters") << QString(256, 'a') << int(NameFault::TooLong);
        QTest::newRow("empty") << "" << int(NameFault::Empty);
        // One row per forbidden character, placed between "a" and "b".
        for (const char c : FORBIDDEN_NAME_CHARACTERS)
            QTest::newRow(qPrintable(QStringLiteral("forbidden %1").arg(QChar::fromLatin1(c))))
                << QStringLiteral("a%1b").arg(QChar::fromLatin1(c)) << int(NameFault::ForbiddenCharacter);
        // Tab and line break are reported as control characters rather than as forbidden ones.
        QTest::newRow("tab") << "a\tb" << int(NameFault::ControlCharacter);
        QTest::newRow("line break") << "a\nb" << int(NameFault::ControlCharacter);
    }
    void names_a_file_can_hold()
    {
        QFETCH(QString, name);
        QFETCH(int, fault);
        QCOMPARE(int(name_fault(name.toStdString())), fault);
    }
};

KORVEL_TEST_APPLESS_MAIN(TestLayerTable)

}  // namespace test_layer_table

#include "test_layer_table.moc"
