// A command over many entities reaches the canvas as one batch: every item is rebuilt where its
// entity went, the selection stays on the same entities, removed entities leave it.
#include "core/document.h"
#include "core/history.h"
#include "core/support_env.h"
#include "core/transform_commands.h"
#include "view/canvas.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QSignalSpy>
#include <QTest>

#include "test_main.h"

#include <algorithm>

namespace test_canvas_batch {

using namespace korvel;

class TestCanvasBatch : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::use_private_settings(); }

    void items_follow_a_batch_and_keep_the_selection()
    {
        Document doc;
        Canvas canvas(&doc);
        std::vector<dxf::Entity*> lines;
        for (int i = 0; i < 50; ++i) lines.push_back(doc.add_line({0, double(i)}, {10, double(i)}));
        for (dxf::Entity* e : lines) doc.modelspace().detach(e);
        doc.history().add_command(std::make_unique<AddMultipleEntitiesCommand>(&doc, lines));
        QCOMPARE(canvas.items_map.size(), lines.size());
        canvas.items_map.at(lines[3])->setSelected(true);
        canvas.items_map.at(lines[7])->setSelected(true);
        const QGraphicsItem* before = canvas.items_map.at(lines[3]);

        QSignalSpy selection(&canvas, &Canvas::selection_changed);
        doc.history().add_command(std::make_unique<RotateCommand>(&doc, lines, QPointF(0, 0), 90.0));
        QCOMPARE(canvas.items_map.size(), lines.size());
        QCOMPARE(canvas.entity_from_item.size(), lines.size());
        QVERIFY(canvas.items_map.at(lines[3]) != before);
        // The line from (0, 3) to (10, 3) now runs from (-3, 0) to (-3, 10).
        const QRectF r = canvas.items_map.at(lines[3])->sceneBoundingRect();
        QVERIFY2(std::abs(r.center().x() + 3) < 1e-9 && std::abs(r.center().y() - 5) < 1e-9,
                 qPrintable(QString("%1 %2").arg(r.center().x()).arg(r.center().y())));
        std::vector<dxf::Entity*> kept = canvas.selected_entities();
        std::sort(kept.begin(), kept.end());
        std::vector<dxf::Entity*> wanted{lines[3], lines[7]};
        std::sort(wanted.begin(), wanted.end());
        QCOMPARE(kept, wanted);
        QVERIFY(selection.isEmpty());

        // A removal in one batch: the removed entities leave the scene and the selection.
        doc.history().add_command(std::make_unique<DeleteMultipleEntitiesCommand>(
            &doc, std::vector<dxf::Entity*>{lines[3], lines[10]}));
        QCOMPARE(canvas.items_map.size(), lines.size() - 2);
        QVERIFY(!canvas.items_map.count(lines[3]));
        QCOMPARE(canvas.selected_entities(), std::vector<dxf::Entity*>{lines[7]});
        QCOMPARE(selection.size(), 1);
        QVERIFY(doc.history().undo());
        QCOMPARE(canvas.items_map.size(), lines.size());
    }
};

KORVEL_TEST_MAIN(TestCanvasBatch)

}  // namespace test_canvas_batch

#include "test_canvas_batch.moc"
