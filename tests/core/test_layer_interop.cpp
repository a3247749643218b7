// A drawing whose layers went through every layer command, saved in R2018 and R12, read by
// ezdxf: no audit error, the same layer table, the entities on the renamed layer.
#include "core/document.h"
#include "core/layer_commands.h"
#include "core/support_env.h"

#include "dxf/entities.h"
#include "dxf/structure.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "test_main.h"

#include <functional>

namespace test_layer_interop {

using namespace korvel;

namespace {

// The script is run by test::run_ezdxf with the saved file as argv[1] and prints one JSON object.
// For each layer it gives colour, off, locked, the upper-cased linetype, and the lineweight or -3
// when absent. It also lists the sorted entity layers of model space and of block "Porte", and the
// upper-cased linetype names.
const char* const READ_BACK = R"(import sys, json
doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
layers = {}
for l in doc.layers:
    layers[l.dxf.name] = [l.dxf.color, l.is_off(), l.is_locked(), l.dxf.linetype.upper(), l.dxf.get('lineweight', -3)]
def on(space):
    return sorted(e.dxf.layer for e in space)
print(json.dumps({'errors': [str(e.message) for e in auditor.errors], 'layers': layers,
                  'model': on(doc.modelspace()), 'block': on(doc.blocks.get('Porte')),
                  'ltypes': sorted(lt.dxf.name.upper() for lt in doc.linetypes)}))
)";

// Every edit goes through the history, as in the editor, rather than writing the table directly.
void add(Document& doc, std::unique_ptr<Command> command) { doc.history().add_command(std::move(command)); }

// The before state is read from the drawing, so the command's before always matches what it
// replaces.
void change(Document& doc, const QString& name, const std::function<LayerState(LayerState)>& how, const char* label)
{
    const LayerState before = *capture_layer(doc, name);
    add(doc, std::make_unique<LayerAttributesCommand>(&doc, name, before, how(before), label));
}

}  // namespace

class TestLayerInterop : public QObject {
    Q_OBJECT
private slots:
    void layers_changed_by_every_command_read_in_ezdxf_data()
    {
        test::add_written_versions();
    }
    void layers_changed_by_every_command_read_in_ezdxf()
    {
        QFETCH(QString, version);
        // Running an empty script first acts as a probe; without python3 and ezdxf the test is
        // skipped rather than failed.
        if (!test::run_ezdxf("", {})) QSKIP("python3 avec ezdxf indisponible");
        Document doc;
        // The block exists before the reference at 303 and the arc at 304 use it.
        dxf::new_block(doc.dxf_doc(), "Porte");
        add(doc, std::make_unique<AddLayerCommand>(&doc, "Murs"));
        add(doc, std::make_unique<AddLayerCommand>(&doc, "Cloisons"));
        add(doc, std::make_unique<AddLayerCommand>(&doc, "Toit"));
        add(doc, std::make_unique<AddLayerCommand>(&doc, "Brouillon"));
        // The active layer decides the layer of what is drawn next: the two lines and the block
        // reference go on "Murs", the circle on "Cloisons".
        doc.active_layer = "Murs";
        doc.add_line({0, 0}, {10, 0});
        doc.add_line({10, 0}, {10, 10});
        doc.add_blockref("Porte", {2, 0});
        dxf::add_arc(*doc.dxf_doc().block("Porte"), {0, 0, 0}, 1, 0, 90)->set_layer("Murs");
        doc.active_layer = "Cloisons";
        doc.add_circle({5, 5}, 1);

        // The rename comes after the drawing, so it must move existing entities. The model expects
        // three "Façades" entries (two lines and the reference) and one in the block.
        add(doc, std::make_unique<RenameLayerCommand>(&doc, "Murs", QString::fromUtf8("Façades")));
        change(doc, "Cloisons", [](LayerState s) { return s.with_color(3); }, "Couleur de calque");
        change(doc, QString::fromUtf8("Façades"), [](LayerState s) { s.linetype = "DASHED"; return s; }, "Type de ligne");
        change(doc, "Toit", [](LayerState s) { s.lineweight = 50; return s; }, "Épaisseur de calque");
        change(doc, "Toit", [](LayerState s) { s.linetype = "CENTER"; return s; }, "Type de ligne");
        // Hiding the recoloured "Cloisons" turns colour 3 into -3, which ezdxf reports as off.
        change(doc, "Cloisons", [](LayerState s) { return s.with_visible(false); }, "Visibilite de calque");
        change(doc, "Toit", [](LayerState s) { return s.with_locked(true); }, "Verrouillage de calque");
        // "Brouillon" holds nothing and is deleted, so it must be absent from the table read back.
        add(doc, std::make_unique<DeleteLayerCommand>(&doc, "Brouillon"));

        QTemporaryDir dir;
        const QString path = dir.filePath("calques.dxf");
        doc.save_dxf(path, version);
        QString out;
        QVERIFY(test::run_ezdxf(READ_BACK, {path}, &out));
        const QJsonObject seen = QJsonDocument::fromJson(out.toUtf8()).object();
        QCOMPARE(seen.value("errors").toArray(), QJsonArray());

        // R12 has no lineweight, so the lambda expects -3 there for every layer.
        const bool r12 = version == "R12";
        QJsonObject layers = seen.value("layers").toObject();
        // ezdxf lists the layers R2000 and later always have.
        layers.remove("Defpoints");
        auto layer = [r12](int color, bool off, bool locked, const char* linetype, int lineweight) {
            return QJsonArray{color, off, locked, linetype, r12 ? -3 : lineweight};
        };
        const QJsonObject expected{
            {"0", layer(7, false, false, "CONTINUOUS", -3)},
            {QString::fromUtf8("Façades"), layer(7, false, false, "DASHED", -3)},
            {"Cloisons", layer(-3, true, false, "CONTINUOUS", -3)},
            {"Toit", layer(7, false, true, "CENTER", 50)},
        };
        // The objects are compared as JSON text, so both the set of layer names and each layer's
        // values must match.
        QCOMPARE(QJsonDocument(layers).toJson(), QJsonDocument(expected).toJson());
        QCOMPARE(seen.value("model").toArray(),
                 (QJsonArray{"Cloisons", QString::fromUtf8("Façades"), QString::fromUtf8("Façades"),
                             QString::fromUtf8("Façades")}));
        QCOMPARE(seen.value("block").toArray(), QJsonArray{QString::fromUtf8("Façades")});
        // Linetypes are checked with contains rather than equality, since the table may hold
        // others; the two used must be defined.
        for (const char* lt : {"DASHED", "CENTER"}) QVERIFY(seen.value("ltypes").toArray().contains(QString(lt)));
    }
};

KORVEL_TEST_MAIN(TestLayerInterop)

}  // namespace test_layer_interop

#include "test_layer_interop.moc"
