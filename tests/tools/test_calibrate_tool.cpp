// The calibration of the underlay driven through a recording context that holds an image.
#include "core/document.h"
#include "support_context.h"
#include "tools/calibrate_tool.h"

#include <QTest>

#include "test_main.h"

#include <memory>

namespace test_calibrate_tool {

using namespace korvel;
using namespace korvel::test;

namespace {

// Overrides the two underlay hooks so each test controls their results: whether an image is loaded
// and whether calibration is accepted. Each calibrate call is recorded along with its points and
// distance.
class UnderlayContext : public RecordingContext {
public:
    using RecordingContext::RecordingContext;

    // Setting this to false makes activate report the missing image and hand back to the selection
    // tool.
    bool loaded = true;
    // Returned by calibrate_underlay; when false, the tool reports "Calage impossible.".
    bool accepts = true;
    struct Call {
        QPointF a, b;
        double distance;
    };
    // Holds one entry per calibrate_underlay call, in call order.
    std::vector<Call> calls;

    bool underlay_loaded() const override { return loaded; }
    bool calibrate_underlay(QPointF a, QPointF b, double distance) override
    {
        calls.push_back({a, b, distance});
        return accepts;
    }
};

}  // namespace

class TestCalibrateTool : public QObject {
    Q_OBJECT

    std::unique_ptr<Document> doc;
    std::unique_ptr<UnderlayContext> context;
    // Built in init on the current context, so every test starts with no clicked points.
    std::unique_ptr<CalibrateImageTool> tool;

    // Leaves the tool waiting for a typed distance, with two points 200 apart: (100,100) and
    // (300,100).
    void click_two_points()
    {
        tool->activate();
        tool->mousePressEvent(press({100, 100}));
        tool->mouseMoveEvent(move({250, 100}));
        tool->mousePressEvent(press({300, 100}));
    }

private slots:
    void init()
    {
        doc = std::make_unique<Document>();
        context = std::make_unique<UnderlayContext>(doc.get());
        tool = std::make_unique<CalibrateImageTool>(context.get());
    }

    void without_an_image_the_tool_hands_back_to_the_selection()
    {
        context->loaded = false;
        tool->activate();
        QCOMPARE(context->messages.last(), QString::fromUtf8("Aucune image de fond chargée (Insertion ▸ Image de fond)."));
        // The tool asks for the "selection" tool instead of waiting for clicks.
        QCOMPARE(context->requested_tool, QString("selection"));
    }

    void two_clicks_and_a_typed_distance_calibrate()
    {
        tool->activate();
        QCOMPARE(context->messages.last(),
                 QString::fromUtf8("Calage : cliquez deux points dont vous connaissez la distance réelle."));
        tool->mousePressEvent(press({100, 100}));
        QCOMPARE(context->messages.last(), QString::fromUtf8("Calage : cliquez le second point."));
        tool->mouseMoveEvent(move({250, 100}));
        // The tooltip shows the live distance from (100,100) to (250,100): 150.00.
        QCOMPARE(*context->tooltip, QString("150.00"));
        QCOMPARE(context->preview.currentPosition(), QPointF(250, 100));
        tool->mousePressEvent(press({300, 100}));
        // The second click fixes the measured distance at 300 − 100 = 200.00.
        QCOMPARE(context->messages.last(),
                 QString::fromUtf8("Distance mesurée : 200.00. Tapez maintenant la distance réelle."));
        // Further clicks do not move the two points.
        tool->mousePressEvent(press({900, 900}));
        // Surrounding spaces are accepted. The calibration gets the two clicked points, not the
        // later click at (900,900).
        QVERIFY(tool->handle_command(" 5 "));
        QCOMPARE(context->calls.size(), std::size_t(1));
        QCOMPARE(context->calls[0].a, QPointF(100, 100));
        QCOMPARE(context->calls[0].b, QPointF(300, 100));
        QCOMPARE(context->calls[0].distance, 5.0);
        QCOMPARE(context->messages.last(), QString::fromUtf8("Image calée : 5.00 entre les deux points."));
        // A successful calibration ends the tool by handing back to the selection tool.
        QCOMPARE(context->requested_tool, QString("selection"));
        // No distance nor line is left on the view.
        QVERIFY(!context->tooltip);
        QVERIFY(context->preview.isEmpty());
        QVERIFY(tool->points.empty());
    }

    // A comma or a point may serve as the decimal separator. Zero, negative numbers, a word,
    // "3,4,5" and an empty string are all refused.
    void the_typed_distance_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<double>("distance");
        QTest::newRow("decimal comma") << "2,5" << true << 2.5;
        QTest::newRow("decimal point") << "0.75" << true << 0.75;
        QTest::newRow("zero") << "0" << false << 0.0;
        QTest::newRow("negative") << "-3" << false << 0.0;
        QTest::newRow("a word") << "cinq" << false << 0.0;
        QTest::newRow("a point") << "3,4,5" << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
    }

    void the_typed_distance()
    {
        QFETCH(QString, typed);
        QFETCH(bool, taken);
        QFETCH(double, distance);
        click_two_points();
        // handle_command returns whether the text was taken as a distance.
        QCOMPARE(tool->handle_command(typed), taken);
        if (taken) {
            QCOMPARE(context->calls.size(), std::size_t(1));
            QCOMPARE(context->calls[0].distance, distance);
        } else {
            // The tool keeps waiting for a distance with its two points.
            QVERIFY(context->calls.empty());
            QCOMPARE(tool->points.size(), std::size_t(2));
            // A refused text leaves the tool active: no other tool is requested.
            QVERIFY(context->requested_tool.isEmpty());
        }
    }

    void a_distance_before_the_second_click_is_not_taken()
    {
        tool->activate();
        // A distance is refused both with no points and with one point, and no calibration is
        // attempted.
        QVERIFY(!tool->handle_command("5"));
        tool->mousePressEvent(press({0, 0}));
        QVERIFY(!tool->handle_command("5"));
        QVERIFY(context->calls.empty());
    }

    void a_refused_calibration_says_so()
    {
        context->accepts = false;
        click_two_points();
        // The command is still taken even though the context refuses the calibration; the tool
        // reports the refusal and hands back to the selection tool.
        QVERIFY(tool->handle_command("5"));
        QCOMPARE(context->messages.last(), QString::fromUtf8("Calage impossible."));
        QCOMPARE(context->requested_tool, QString("selection"));
    }

    void escape_after_a_click_cancels_and_keeps_the_tool()
    {
        tool->activate();
        // With no click, Escape is left unhandled and returns false.
        QVERIFY(!key(*tool, Qt::Key_Escape));   // nothing under way: the canvas leaves the tool
        tool->mousePressEvent(press({0, 0}));
        tool->mouseMoveEvent(move({10, 0}));
        QVERIFY(key(*tool, Qt::Key_Escape));
        QCOMPARE(context->messages.last(), QString::fromUtf8("Calage annulé."));
        QVERIFY(tool->points.empty());
        QVERIFY(!context->tooltip);
        QVERIFY(context->preview.isEmpty());
        // Escape after a click cancels only the click and keeps this tool active.
        QVERIFY(context->requested_tool.isEmpty());
        // Keys other than Escape are not handled.
        QVERIFY(!key(*tool, Qt::Key_A));
    }

    void leaving_the_tool_leaves_nothing_on_the_view()
    {
        tool->activate();
        tool->mousePressEvent(press({0, 0}));
        tool->mouseMoveEvent(move({10, 0}));
        // Deactivating mid-measure clears the points, the tooltip and the preview.
        tool->deactivate();
        QVERIFY(!context->tooltip);
        QVERIFY(context->preview.isEmpty());
        QVERIFY(tool->points.empty());
    }
};

KORVEL_TEST_GUILESS_MAIN(TestCalibrateTool)

}  // namespace test_calibrate_tool

#include "test_calibrate_tool.moc"
