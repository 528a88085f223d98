/*
 * Tests the chart control that draws through QCustomPlot: its model of series, diagram, axes and
 * ranges, how an axis's view follows or slides over its range, which points are stored or dropped,
 * and how the model becomes graphs, layers, legend entries and repaints. A global gtest
 * environment creates the single QApplication before any test runs. Most tests build a
 * CXTPChartControl and add series either directly or through the shared view helpers
 * SetupWaveChart and AppendLikeView. They then call FlushRedraw to draw at once, or run the event
 * loop so the scheduled redraw happens. The drawing tests show the widget and compare redraw
 * counters, paint regions or pixels.
 */
#include "platform/chart/chart_control.hpp"

#include <gtest/gtest.h>
#include <malloc.h>

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QRegion>
#include <QScreen>
#include <QWheelEvent>
#include <QWidget>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/chart/qcustomplot_include.hpp"
#include "tests/chart/view_charts.hpp"

namespace {

using namespace chart_test;

// Creates the one QApplication that every test needs before the first test and destroys it after
// the last. argc and argv are static because QApplication keeps references to them for as long as
// it lives.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "chart_tests";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
};

// Registering during static initialisation hands the environment to gtest, which owns it and calls
// its SetUp before the first test.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// The chart's first diagram as a 2D diagram. dynamic_cast yields null when that diagram is of
// another kind, so callers that dereference the result rely on a 2D series having been added
// first.
CXTPChartDiagram2D* DiagramOf(CXTPChartControl& chart) {
    return dynamic_cast<CXTPChartDiagram2D*>(chart.GetContent()->GetDiagrams()->GetAt(0));
}

// Posted events are delivered first and pending ones processed after, so a redraw the control
// scheduled (see IsRedrawPending) and the paint it leads to both happen before the test reads
// counters or pixels.
void RunEvents() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Per the model tests, the first area series also creates the chart's 2D diagram and binds to it,
// so DiagramOf is valid after this call.
CXTPChartSeries* AddArea(CXTPChartControl& chart, const wchar_t* name) {
    CXTPChartSeries* s = chart.GetContent()->GetSeries()->Add(new CXTPChartSeries);
    s->SetName(name);
    s->SetStyle(new CXTPChartAreaSeriesStyle);
    return s;
}

// ---------------------------------------------------------------- model

TEST(ChartModel, NewControlHasAHiddenLegendAndNothingElse) {
    CXTPChartControl chart;
    EXPECT_FALSE(chart.GetContent()->GetLegend()->GetVisible());
    EXPECT_EQ(chart.GetContent()->GetSeries()->GetCount(), 0);
    EXPECT_EQ(chart.GetContent()->GetDiagrams()->GetCount(), 0);
    // An out-of-range GetAt and Add(nullptr) both return null instead of failing.
    EXPECT_EQ(chart.GetContent()->GetSeries()->GetAt(0), nullptr);
    EXPECT_EQ(chart.GetContent()->GetSeries()->Add(nullptr), nullptr);
    EXPECT_NE(chart.GetWidget(), nullptr);
}

TEST(ChartModel, DiagramIsCreatedForTheFirst2dSeriesAndSurvivesRemoveAll) {
    CXTPChartControl chart;
    CXTPChartSeriesCollection* list = chart.GetContent()->GetSeries();
    auto* fresh = new CXTPChartSeries;
    EXPECT_EQ(list->Add(fresh), fresh);
    EXPECT_EQ(fresh->GetDiagram(), nullptr);  // no style yet
    // Without a style no diagram is bound, and the argument scale starts qualitative: X positions
    // are indices, not argument values.
    EXPECT_EQ(fresh->GetArgumentScaleType(), xtpChartScaleQualitative);
    EXPECT_EQ(list->Add(fresh), nullptr);  // already in a chart

    // Giving a series that is already in the chart a 2D style creates the diagram at that moment;
    // the second area series then reuses the same diagram.
    fresh->SetStyle(new CXTPChartFastLineSeriesStyle);
    ASSERT_EQ(chart.GetContent()->GetDiagrams()->GetCount(), 1);
    auto* diagram = DiagramOf(chart);
    ASSERT_NE(diagram, nullptr);
    EXPECT_EQ(fresh->GetDiagram(), diagram);
    EXPECT_EQ(AddArea(chart, L"b")->GetDiagram(), diagram);

    // Range and view are changed before RemoveAll so the test can show they survive it. Removing
    // every series keeps the one diagram and its axes, and a new series binds to that diagram with
    // the old settings.
    diagram->GetAxisX()->GetRange()->SetMaxValue(30);
    diagram->GetAxisX()->GetRange()->SetViewAutoRange(false);
    diagram->GetAxisX()->GetRange()->SetViewMinValue(5);
    list->RemoveAll();
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_EQ(chart.GetContent()->GetDiagrams()->GetCount(), 1);

    EXPECT_EQ(AddArea(chart, L"c")->GetDiagram(), diagram);
    EXPECT_EQ(chart.GetContent()->GetDiagrams()->GetCount(), 1);
    EXPECT_EQ(diagram->GetAxisX()->GetRange()->GetMaxValue(), 30);
    EXPECT_EQ(diagram->GetAxisX()->GetRange()->GetViewMinValue(), 5);
    EXPECT_FALSE(diagram->GetAxisX()->GetRange()->GetViewAutoRange());
    RunEvents();
}

TEST(ChartModel, StyleBeforeAddBindsOnAddAndReplacingAStyleKeepsTheDiagram) {
    CXTPChartControl chart;
    auto* s = new CXTPChartSeries;
    s->SetStyle(new CXTPChartAreaSeriesStyle);
    EXPECT_EQ(s->GetDiagram(), nullptr);  // not in a chart
    chart.GetContent()->GetSeries()->Add(s);
    ASSERT_NE(DiagramOf(chart), nullptr);
    EXPECT_EQ(s->GetDiagram(), DiagramOf(chart));
    // Replacing the style keeps the binding, while clearing it with null unbinds the series from
    // the diagram.
    s->SetStyle(new CXTPChartFastLineSeriesStyle);
    EXPECT_EQ(s->GetDiagram(), DiagramOf(chart));
    s->SetStyle(nullptr);
    EXPECT_EQ(s->GetDiagram(), nullptr);
    RunEvents();
}

TEST(ChartModel, DefaultsOfStylesAxesDiagramAndPane) {
    CXTPChartControl chart;
    CXTPChartSeries* area = AddArea(chart, L"a");
    auto* as = static_cast<CXTPChartAreaSeriesStyle*>(area->GetStyle());
    // A new area style has transparency 135, visible labels and markers, and an empty colour.
    EXPECT_EQ(as->GetTransparency(), 135);
    EXPECT_TRUE(as->GetLabel()->GetVisible());
    EXPECT_TRUE(as->GetMarker()->GetVisible());
    EXPECT_TRUE(as->GetColor().IsEmpty());
    EXPECT_FALSE(as->GetSecondaryAxisX());
    // Transparency is clamped at 255, so 300 reads back as 255.
    as->SetTransparency(300);
    EXPECT_EQ(as->GetTransparency(), 255);

    CXTPChartFastLineSeriesStyle fl;
    EXPECT_EQ(fl.GetLineStyle()->GetThickness(), 1);
    EXPECT_TRUE(fl.GetColor().IsEmpty());

    CXTPChartDiagram2D* d = DiagramOf(chart);
    EXPECT_FALSE(d->GetAllowZoom());
    EXPECT_TRUE(d->GetAllowScroll());
    EXPECT_TRUE(d->GetAxisX()->GetVisible());
    EXPECT_TRUE(d->GetAxisY()->GetVisible());
    EXPECT_FALSE(d->GetSecondaryAxisX()->GetVisible());
    EXPECT_FALSE(d->GetSecondaryAxisY()->GetVisible());
    EXPECT_TRUE(d->GetAxisY()->GetAllowZoom());
    // All four axes start with both auto flags on and with range and view over 0..1.
    for (CXTPChartAxis* a :
         {d->GetAxisX(), d->GetAxisY(), d->GetSecondaryAxisX(), d->GetSecondaryAxisY()}) {
        CXTPChartAxisRange* r = a->GetRange();
        EXPECT_TRUE(r->GetAutoRange());
        EXPECT_TRUE(r->GetViewAutoRange());
        EXPECT_EQ(r->GetMinValue(), 0);
        EXPECT_EQ(r->GetMaxValue(), 1);
        EXPECT_EQ(r->GetViewMinValue(), 0);
        EXPECT_EQ(r->GetViewMaxValue(), 1);
    }
    EXPECT_EQ(d->GetPane()->GetBackgroundFillStyle()->GetFillMode(), xtpChartFillGradient);
    RunEvents();
}

TEST(ChartModel, PointsKeepTheirArgumentsAndTheCollectionOwnsThem) {
    CXTPChartSeriesPoint num(7, 1.5);
    EXPECT_FALSE(num.IsTextArgument());
    // A numeric argument keeps its value and is shown in its short decimal form: 7 as "7", 2.5 as
    // "2.5".
    EXPECT_EQ(num.GetArgument(), L"7");
    EXPECT_EQ(num.GetArgumentValue(), 7);
    EXPECT_EQ(num.GetValue(), 1.5);
    CXTPChartSeriesPoint frac(2.5, 0);
    EXPECT_EQ(frac.GetArgument(), L"2.5");
    CXTPChartSeriesPoint text(L"09:05:07", 3);
    EXPECT_TRUE(text.IsTextArgument());
    EXPECT_EQ(text.GetArgument(), L"09:05:07");
    CXTPChartSeriesPoint zero(0, 2);  // a literal 0 is a number, not a null text
    EXPECT_EQ(zero.GetArgument(), L"0");

    CXTPChartSeries s;  // outside any chart
    auto* p = new CXTPChartSeriesPoint(L"x", 4);
    EXPECT_EQ(s.GetPoints()->Add(p), p);
    // The points collection rejects null and returns null for any index outside 0..count-1,
    // negative ones included.
    EXPECT_EQ(s.GetPoints()->Add(nullptr), nullptr);
    EXPECT_EQ(s.GetPoints()->GetCount(), 1);
    EXPECT_EQ(s.GetPoints()->GetAt(0), p);
    EXPECT_EQ(s.GetPoints()->GetAt(1), nullptr);
    EXPECT_EQ(s.GetPoints()->GetAt(-1), nullptr);
}

// ---------------------------------------------------------------- ranges

struct RangeCase {
    // Label that SCOPED_TRACE prints when a case fails.
    const char* what;
    // Calls made on a fresh Y range, in order.
    std::function<void(CXTPChartAxisRange*)> steps;
    // Expected range and view after the steps.
    double min, max, viewMin, viewMax;
    // Expected ViewAutoRange after the steps.
    bool viewAuto;
};

TEST(ChartRange, CouplingsBetweenRangeAndView) {
    using R = CXTPChartAxisRange;
    // The rules under test: while ViewAutoRange is on, setting min or max also sets the view.
    // Turning it off freezes the view. Turning it on copies min and max into the view only when it
    // was off before.
    const RangeCase cases[] = {
        {"new range", [](R*) {}, 0, 1, 0, 1, true},
        {"max while view auto", [](R* r) { r->SetMaxValue(30); }, 0, 30, 0, 30, true},
        {"min while view auto", [](R* r) { r->SetMinValue(-1500); }, -1500, 1, -1500, 1, true},
        {"view off, then max",
         [](R* r) {
             // Frozen first, so SetMaxValue(30) moves the range but leaves the view at 0..1.
             r->SetViewAutoRange(false);
             r->SetMaxValue(30);
         },
         0, 30, 0, 1, false},
        {"view off changes nothing else",
         [](R* r) {
             r->SetMaxValue(30);
             r->SetViewMaxValue(20);
             r->SetViewAutoRange(false);
         },
         0, 30, 0, 20, false},
        {"setting view auto on while on copies nothing",
         [](R* r) {
             // A direct view set while auto is on sticks, and re-asserting auto does not overwrite
             // it; the view stays 0..20.
             r->SetViewMaxValue(20);
             r->SetViewAutoRange(true);
         },
         0, 1, 0, 20, true},
        {"switching view auto on copies min and max",
         [](R* r) {
             r->SetViewAutoRange(false);
             r->SetMinValue(3);
             r->SetMaxValue(9);
             r->SetViewAutoRange(true);
         },
         3, 9, 3, 9, true},
        {"view values set directly",
         [](R* r) {
             r->SetMaxValue(100);
             r->SetViewAutoRange(false);
             r->SetViewMinValue(40);
             r->SetViewMaxValue(70);
         },
         0, 100, 40, 70, false},
        {"auto range off keeps values",
         [](R* r) {
             // SetAutoRange(false) only stops fitting to data; it changes none of the values and
             // does not touch ViewAutoRange.
             r->SetMaxValue(15360);
             r->SetAutoRange(false);
         },
         0, 15360, 0, 15360, true},
        {"direct view set while view auto: max then follows again",
         [](R* r) {
             // A direct view set does not turn ViewAutoRange off, so the next SetMaxValue(8) moves
             // the view to 0..8 again.
             r->SetViewMaxValue(5);
             r->SetMaxValue(8);
         },
         0, 8, 0, 8, true},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own chart so that no case sees another's settings.
        CXTPChartControl chart;
        AddArea(chart, L"a");
        CXTPChartAxisRange* r = DiagramOf(chart)->GetAxisY()->GetRange();
        c.steps(r);
        EXPECT_EQ(r->GetMinValue(), c.min);
        EXPECT_EQ(r->GetMaxValue(), c.max);
        EXPECT_EQ(r->GetViewMinValue(), c.viewMin);
        EXPECT_EQ(r->GetViewMaxValue(), c.viewMax);
        EXPECT_EQ(r->GetViewAutoRange(), c.viewAuto);
    }
}

struct SlideCase {
    // True for the raw series on the secondary X axis, appended with kRawLimit; false for band
    // series 3 on the primary X axis, appended with kBandLimit.
    bool raw;
    int points;  // appended in total
    // Expected range max, view and ViewAutoRange after all appends.
    double max, viewMin, viewMax;
    bool viewAuto;
};

TEST(ChartRange, ViewSlidesWithTheViewsRule) {
    // Raw: with 15361 points the last index 15360 still fits with auto on. Index 15361 turns auto
    // off with the view at 0..15361, and each later point moves both ends by one, so 20000 points
    // give 4638..19999. Bands do the same with a width of 31: index 31 gives 0..31, and 100 points
    // give 68..99.
    const SlideCase cases[] = {
        {true, 15361, 15360, 0, 15360, true},   // n = 0..15360
        {true, 15362, 15361, 0, 15361, false},  // n = 15361
        {true, 15363, 15362, 1, 15362, false},  // n = 15362
        {true, 20000, 19999, 19999 - 15361, 19999, false},
        {false, 31, 30, 0, 30, true},
        {false, 32, 31, 0, 31, false},
        {false, 33, 32, 1, 32, false},
        {false, 100, 99, 68, 99, false},
    };
    for (const SlideCase& c : cases) {
        SCOPED_TRACE(std::string(c.raw ? "raw " : "band ") + std::to_string(c.points));
        CXTPChartControl chart;
        SetupWaveChart(chart);
        for (int i = 0; i < c.points; ++i) {
            AppendLikeView(chart, c.raw ? 0 : 3, i % 50, c.raw ? kRawLimit : kBandLimit, c.raw,
                           L"12:00:00");
        }
        CXTPChartAxis* axis =
            c.raw ? DiagramOf(chart)->GetSecondaryAxisX() : DiagramOf(chart)->GetAxisX();
        CXTPChartAxisRange* r = axis->GetRange();
        EXPECT_EQ(r->GetMinValue(), 0);
        EXPECT_EQ(r->GetMaxValue(), c.max);
        EXPECT_EQ(r->GetViewMinValue(), c.viewMin);
        EXPECT_EQ(r->GetViewMaxValue(), c.viewMax);
        EXPECT_EQ(r->GetViewAutoRange(), c.viewAuto);
        // FlushRedraw draws now, so GetDrawnRange reports what the plot axis really shows, which
        // must equal the model's view.
        chart.FlushRedraw();
        double lo = 0, hi = 0;
        chart.GetDrawnRange(axis, &lo, &hi);
        EXPECT_EQ(lo, c.viewMin);
        EXPECT_EQ(hi, c.viewMax);
    }
}

TEST(ChartRange, ARebuildPutsASlidViewBackAndItSlidesAgainOnceTheWindowIsFull) {
    CXTPChartControl chart;
    SetupWaveChart(chart);
    for (int i = 0; i < 40; ++i) {
        AppendLikeView(chart, 1, i, kBandLimit, false, L"t");
    }
    CXTPChartAxis* axis = DiagramOf(chart)->GetAxisX();
    CXTPChartAxisRange* r = axis->GetRange();
    // 40 band points: the last index is 39 and the slid window of width 31 gives 8..39.
    EXPECT_EQ(r->GetViewMinValue(), 8);
    EXPECT_EQ(r->GetViewMaxValue(), 39);

    SetupWaveChart(chart);  // what New does; the axis is the same one
    // The rebuild resets max to 30 and puts the view back on auto over 0..30, so the drawn axis
    // also returns to 0..30.
    EXPECT_EQ(r->GetMaxValue(), 30);
    EXPECT_TRUE(r->GetViewAutoRange());
    EXPECT_EQ(r->GetViewMinValue(), 0);
    EXPECT_EQ(r->GetViewMaxValue(), 30);
    chart.FlushRedraw();
    double lo = -1, hi = -1;
    chart.GetDrawnRange(axis, &lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 30);

    for (int i = 0; i < 33; ++i) {  // n = 0..30 stay, n = 31 and 32 slide
        AppendLikeView(chart, 1, i, kBandLimit, false, L"t");
    }
    EXPECT_EQ(r->GetViewMinValue(), 1);
    EXPECT_EQ(r->GetViewMaxValue(), 32);
    chart.FlushRedraw();
    // Every point of the rebuilt series is drawn.
    QCPGraph* g = chart.GetPlot()->graph(1);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->data()->size(), 33);
    EXPECT_EQ(g->data()->constBegin()->key, 0);
    EXPECT_EQ((g->data()->constEnd() - 1)->key, 32);
}

TEST(ChartRange, AutoRangeFitsTheData) {
    CXTPChartControl chart;
    CXTPChartSeries* line = chart.GetContent()->GetSeries()->Add(new CXTPChartSeries);
    line->SetStyle(new CXTPChartFastLineSeriesStyle);
    line->SetArgumentScaleType(xtpChartScaleNumerical);
    line->GetPoints()->Add(new CXTPChartSeriesPoint(10, -5));
    line->GetPoints()->Add(new CXTPChartSeriesPoint(20, 7));
    CXTPChartDiagram2D* d = DiagramOf(chart);
    // Y's view is frozen at max 3 before drawing, so the test can show the fit leaves a frozen
    // view alone.
    d->GetAxisY()->GetRange()->SetViewAutoRange(false);
    d->GetAxisY()->GetRange()->SetViewMaxValue(3);
    chart.FlushRedraw();
    // With the numerical scale, X fits the arguments 10..20 instead of the indices 0..1.
    CXTPChartAxisRange* x = d->GetAxisX()->GetRange();
    EXPECT_EQ(x->GetMinValue(), 10);
    EXPECT_EQ(x->GetMaxValue(), 20);
    EXPECT_EQ(x->GetViewMinValue(), 10);  // view follows while ViewAutoRange is on
    EXPECT_EQ(x->GetViewMaxValue(), 20);
    CXTPChartAxisRange* y = d->GetAxisY()->GetRange();
    EXPECT_EQ(y->GetMinValue(), -5);
    EXPECT_EQ(y->GetMaxValue(), 7);
    EXPECT_EQ(y->GetViewMaxValue(), 3);  // but not while it is off

    // An area is filled down to zero, so its fit includes zero.
    CXTPChartSeries* area = AddArea(chart, L"a");
    area->GetPoints()->Add(new CXTPChartSeriesPoint(0, 30));
    area->GetPoints()->Add(new CXTPChartSeriesPoint(1, 50));
    // The line's new point (30, 40) lies below the area's 50, so Y max becomes 50; min stays at
    // the line's -5.
    line->GetPoints()->Add(new CXTPChartSeriesPoint(30, 40));
    chart.FlushRedraw();
    EXPECT_EQ(y->GetMinValue(), -5);
    EXPECT_EQ(y->GetMaxValue(), 50);

    // AutoRange off: the values set stay.
    x->SetAutoRange(false);
    x->SetMinValue(0);
    x->SetMaxValue(100);
    line->GetPoints()->Add(new CXTPChartSeriesPoint(500, 40));
    chart.FlushRedraw();
    EXPECT_EQ(x->GetMaxValue(), 100);
}

// ---------------------------------------------------------------- categories, storage

TEST(ChartCategories, XIsTheIndexInTheSeriesAndLabelsComeFromTheFirstSeries) {
    CXTPChartControl chart;
    CXTPChartSeries* a = AddArea(chart, L"a");
    CXTPChartSeries* b = AddArea(chart, L"b");
    CXTPChartDiagram2D* d = DiagramOf(chart);
    // X is fixed at 0..4 so there are exactly five category ticks to check.
    d->GetAxisX()->GetRange()->SetAutoRange(false);
    d->GetAxisX()->GetRange()->SetMaxValue(4);
    a->GetPoints()->Add(new CXTPChartSeriesPoint(L"09:00:00", 1));
    a->GetPoints()->Add(new CXTPChartSeriesPoint(1, 2));
    b->GetPoints()->Add(new CXTPChartSeriesPoint(L"09:00:01", 3));  // same category as a's first
    b->GetPoints()->Add(new CXTPChartSeriesPoint(1, 4));
    b->GetPoints()->Add(new CXTPChartSeriesPoint(2, 5));            // a has no point 2
    b->GetPoints()->Add(new CXTPChartSeriesPoint(L"09:00:01", 6));  // repeated text: own category
    // Showing the widget and running events lays out and draws the plot, which the tick labels
    // need.
    chart.GetWidget()->resize(800, 300);
    chart.GetWidget()->show();
    RunEvents();
    // b's four points sit at keys 0..3, their indices, whatever their arguments.
    QCPGraph* gb = chart.GetPlot()->graph(1);
    ASSERT_EQ(gb->data()->size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(gb->data()->at(i)->key, i);
    }
    // a's numeric argument 1 lands at key 1 because it is the index, not because of the value.
    EXPECT_EQ(chart.GetPlot()->graph(0)->data()->at(1)->key, 1);
    const std::vector<std::wstring> labels = chart.GetDrawnTickLabels(d->GetAxisX());
    ASSERT_EQ(labels.size(), 5u);  // ticks 0..4, one per category
    // Indices 0 and 1 take a's arguments. Indices 2 and 3, where a has no point, show b's. Index 4
    // has no point in any series.
    EXPECT_EQ(labels[0], L"09:00:00");
    EXPECT_EQ(labels[1], L"1");
    EXPECT_EQ(labels[2], L"2");
    EXPECT_EQ(labels[3], L"09:00:01");
    EXPECT_EQ(labels[4], L"");  // no point there yet
}

TEST(ChartCategories, NumericalScaleUsesTheArgumentAndSwitchingRebuildsPositions) {
    CXTPChartControl chart;
    CXTPChartSeries* s = AddArea(chart, L"a");
    s->GetPoints()->Add(new CXTPChartSeriesPoint(100, 1));
    s->GetPoints()->Add(new CXTPChartSeriesPoint(250, 2));
    chart.FlushRedraw();
    QCPGraph* g = chart.GetPlot()->graph(0);
    // On the qualitative scale the second point sits at its index 1, not at its argument 250.
    EXPECT_EQ(g->data()->at(1)->key, 1);
    // Switching the scale repositions the existing graph data at once, without FlushRedraw, so the
    // keys become the arguments 100 and 250.
    s->SetArgumentScaleType(xtpChartScaleNumerical);
    EXPECT_EQ(g->data()->at(0)->key, 100);
    EXPECT_EQ(g->data()->at(1)->key, 250);
    s->GetPoints()->Add(new CXTPChartSeriesPoint(L"text", 3));  // a text counts as its index
    // The text point has index 2. As key 2 it sorts before 100 and becomes the first data entry.
    EXPECT_EQ(g->data()->at(0)->key, 2);
    RunEvents();
}

TEST(ChartStorage, BoundedWhileCountsPositionsLabelsAndViewGoOnAsIfNothingWasDropped) {
    CXTPChartControl chart;
    SetupWaveChart(chart);
    constexpr int kRaw = 50000;
    constexpr int kBand = 200;
    // 50000 raw points, each valued at its index modulo 1000, so the last value can be checked
    // after most points are gone.
    for (int i = 0; i < kRaw; ++i) {
        AppendLikeView(chart, 0, i % 1000, kRawLimit, true, L"");
    }
    for (int i = 0; i < kBand; ++i) {
        for (int b = 0; b < 8; ++b) {
            // Each pass appends one point to each of the eight bands. The label checks below
            // expect a point's text only at every tenth index and its index elsewhere.
            AppendLikeView(chart, 1 + b, 10 * b + i, kBandLimit, false, L"T" + std::to_wstring(i));
        }
    }
    CXTPChartSeries* raw = chart.GetContent()->GetSeries()->GetAt(0);
    // GetCount counts every point ever added, GetStoredCount only those kept. The kept count is at
    // least the 15362 the view may need and at most about twice that, so storage stays bounded.
    EXPECT_EQ(raw->GetPoints()->GetCount(), kRaw);
    EXPECT_LE(raw->GetPoints()->GetStoredCount(), 2 * 15362 + 2);
    EXPECT_GE(raw->GetPoints()->GetStoredCount(), 15362);
    // Dropped points read back as null, while the newest 15362 are still there.
    EXPECT_EQ(raw->GetPoints()->GetAt(0), nullptr);
    ASSERT_NE(raw->GetPoints()->GetAt(kRaw - 1), nullptr);
    EXPECT_EQ(raw->GetPoints()->GetAt(kRaw - 1)->GetValue(), (kRaw - 1) % 1000);
    EXPECT_NE(raw->GetPoints()->GetAt(kRaw - 15362), nullptr);
    for (int b = 0; b < 8; ++b) {
        CXTPChartSeries* s = chart.GetContent()->GetSeries()->GetAt(1 + b);
        EXPECT_EQ(s->GetPoints()->GetCount(), kBand);
        // Bands keep at most about twice 32 points, and the last 32 remain.
        EXPECT_LE(s->GetPoints()->GetStoredCount(), 2 * 32 + 2);
        EXPECT_NE(s->GetPoints()->GetAt(kBand - 32), nullptr);
    }

    chart.GetWidget()->resize(1200, 400);
    chart.GetWidget()->show();
    RunEvents();
    CXTPChartDiagram2D* d = DiagramOf(chart);
    double lo = 0, hi = 0;
    chart.GetDrawnRange(d->GetSecondaryAxisX(), &lo, &hi);
    // The drawn view continues from the full count as if nothing had been dropped: raw
    // 34638..49999, bands 168..199.
    EXPECT_EQ(lo, kRaw - 1 - 15361);
    EXPECT_EQ(hi, kRaw - 1);
    chart.GetDrawnRange(d->GetAxisX(), &lo, &hi);
    EXPECT_EQ(lo, kBand - 1 - 31);
    EXPECT_EQ(hi, kBand - 1);
    // The drawn raw data covers the whole view, keyed by the sample index.
    QCPGraph* g = chart.GetPlot()->graph(0);
    EXPECT_LE(g->data()->constBegin()->key, kRaw - 1 - 15361);
    EXPECT_EQ((g->data()->constEnd() - 1)->key, kRaw - 1);
    EXPECT_LE(g->data()->size(), 2 * 15362 + 2);
    // Labels are the categories' texts: the time at every tenth index.
    const QVector<double> ticks = chart.GetPlot()->xAxis->tickVector();
    const std::vector<std::wstring> labels = chart.GetDrawnTickLabels(d->GetAxisX());
    ASSERT_EQ(static_cast<std::size_t>(ticks.size()), labels.size());
    ASSERT_GE(labels.size(), 4u);
    int times = 0;
    // Each tick at a multiple of ten must show that point's "T" text and every other tick its
    // index. At least two text labels are required, so the check cannot pass on numbers alone.
    for (std::size_t k = 0; k < labels.size(); ++k) {
        const int t = static_cast<int>(ticks[static_cast<int>(k)]);
        const std::wstring want = t % 10 == 0 ? L"T" + std::to_wstring(t) : std::to_wstring(t);
        EXPECT_EQ(labels[k], want) << "tick " << t;
        times += t % 10 == 0;
    }
    EXPECT_GE(times, 2) << ::testing::PrintToString(labels);
}

TEST(ChartStorage, AValueAxisFitsDroppedPointsToo) {
    CXTPChartControl chart;
    SetupWaveChart(chart);
    AppendLikeView(chart, 1, 90000, kBandLimit, false, L"t");  // long gone by the end
    for (int i = 1; i < 300; ++i) {
        AppendLikeView(chart, 1, 100, kBandLimit, false, L"t");
    }
    // The 90000 point has been dropped, yet the Y fit still reaches 90000, so the fit covers
    // points that are no longer stored.
    EXPECT_EQ(chart.GetContent()->GetSeries()->GetAt(1)->GetPoints()->GetAt(0), nullptr);
    chart.FlushRedraw();
    EXPECT_EQ(DiagramOf(chart)->GetAxisY()->GetRange()->GetMaxValue(), 90000);
}

TEST(ChartStorage, NothingIsDroppedWhileTheUserMayScrollTheAxisOrItFitsTheData) {
    CXTPChartControl chart;
    SetupWaveChart(chart);
    // Allowing zoom on X lets the user scroll back, and from then on the band series keeps every
    // point.
    DiagramOf(chart)->GetAxisX()->SetAllowZoom(true);
    for (int i = 0; i < 200; ++i) {
        AppendLikeView(chart, 1, i, kBandLimit, false, L"t");
    }
    EXPECT_EQ(chart.GetContent()->GetSeries()->GetAt(1)->GetPoints()->GetStoredCount(), 200);

    // A plain area series, whose X range fits its data, also keeps all 200 points.
    CXTPChartControl fit;
    CXTPChartSeries* s = AddArea(fit, L"a");
    for (int i = 0; i < 200; ++i) {
        s->GetPoints()->Add(new CXTPChartSeriesPoint(i, i));
    }
    EXPECT_EQ(s->GetPoints()->GetStoredCount(), 200);
    RunEvents();
}

TEST(ChartStorage, KeptPointsComeBackAsAppendedAndScrollingBackShowsTheirTimes) {
    CXTPChartControl chart;
    SetupLevelChart(chart);  // the user may scroll this axis, so every point is kept
    constexpr int kPoints = 5000;
    for (int i = 0; i < kPoints; ++i) {
        AppendLikeView(chart, 1, LevelValue(1, i), kBandLimit, false, ClockText(i));
    }
    // Every point must come back with its LevelValue. The argument is its ClockText at every tenth
    // index and its own index elsewhere.
    CXTPChartSeriesPointCollection* pts = chart.GetContent()->GetSeries()->GetAt(1)->GetPoints();
    ASSERT_EQ(pts->GetCount(), kPoints);
    ASSERT_EQ(pts->GetStoredCount(), kPoints);
    for (int i = 0; i < kPoints; ++i) {
        SCOPED_TRACE(i);
        const CXTPChartSeriesPoint* p = pts->GetAt(i);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetValue(), LevelValue(1, i));
        EXPECT_EQ(p->IsTextArgument(), i % 10 == 0);
        EXPECT_EQ(p->GetArgument(), i % 10 == 0 ? ClockText(i) : std::to_wstring(i));
        // A text argument reads back with argument value 0.
        EXPECT_EQ(p->GetArgumentValue(), i % 10 == 0 ? 0 : i);
    }
    // Two points asked for one after the other are two points.
    const CXTPChartSeriesPoint* first = pts->GetAt(10);
    const CXTPChartSeriesPoint* second = pts->GetAt(11);
    // Point 10's text is checked after point 11 has been fetched, so the first pointer must stay
    // valid and unchanged by the second call.
    EXPECT_EQ(first->GetArgument(), ClockText(10));
    EXPECT_EQ(second->GetArgumentValue(), 11);

    chart.FlushRedraw();
    const QSharedPointer<QCPGraphDataContainer> data = chart.GetPlot()->graph(1)->data();
    ASSERT_EQ(data->size(), kPoints);
    for (int i = 0; i < kPoints; ++i) {
        EXPECT_EQ(data->at(i)->key, i);
        EXPECT_EQ(data->at(i)->value, LevelValue(1, i));
    }

    // Scrolled back to the start, the axis labels the categories with the
    // times and numbers of the first points again.
    CXTPChartAxisRange* r = DiagramOf(chart)->GetAxisX()->GetRange();
    // Setting the view directly to 0..30 scrolls back to the first categories.
    r->SetViewMinValue(0);
    r->SetViewMaxValue(30);
    chart.GetWidget()->resize(1200, 300);
    chart.GetWidget()->show();
    RunEvents();
    const QVector<double> ticks = chart.GetPlot()->xAxis->tickVector();
    const std::vector<std::wstring> labels = chart.GetDrawnTickLabels(DiagramOf(chart)->GetAxisX());
    ASSERT_EQ(static_cast<std::size_t>(ticks.size()), labels.size());
    ASSERT_GE(labels.size(), 4u);
    // Ticks must start at category 0. After that, every multiple of ten shows its time and every
    // other tick its index.
    EXPECT_EQ(ticks.front(), 0);
    for (std::size_t k = 0; k < labels.size(); ++k) {
        const int t = static_cast<int>(ticks[static_cast<int>(k)]);
        EXPECT_EQ(labels[k], t % 10 == 0 ? ClockText(t) : std::to_wstring(t)) << "tick " << t;
    }
}

TEST(ChartStorage, ArgumentsOfEveryKindComeBackExactly) {
    struct Case {
        const wchar_t* text;  // null: a numeric argument
        // The numeric argument used when text is null.
        double number;
        // The text that GetArgument must return.
        const wchar_t* shown;
    };
    const Case cases[] = {
        {nullptr, -0.0, L"0"},  // a negative zero at index 0 is not the index
        {L"", 0, L""},
        {nullptr, 2, L"2"},  // its own index
        {nullptr, 2.5, L"2.5"},
        {L"Zeit \u00fc 09:05:07", 0, L"Zeit \u00fc 09:05:07"},
        {nullptr, 1e20, L"1e+20"},
        {nullptr, -7, L"-7"},
        {L"x", 0, L"x"},
    };
    CXTPChartControl chart;
    CXTPChartSeries* s = AddArea(chart, L"a");  // fits its data, so nothing is dropped
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        s->GetPoints()->Add(c.text ? new CXTPChartSeriesPoint(c.text, 10.0 * i)
                                   : new CXTPChartSeriesPoint(c.number, 10.0 * i));
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        const CXTPChartSeriesPoint* p = s->GetPoints()->GetAt(static_cast<int>(i));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->IsTextArgument(), c.text != nullptr);
        EXPECT_EQ(p->GetArgument(), c.shown);
        EXPECT_EQ(p->GetArgumentValue(), c.text ? 0 : c.number);
        // Checking the sign bit catches a -0.0 argument coming back as +0.0, which EXPECT_EQ alone
        // would accept.
        EXPECT_EQ(std::signbit(p->GetArgumentValue()), !c.text && std::signbit(c.number));
        EXPECT_EQ(p->GetValue(), 10.0 * i);
    }
    // On the numerical scale the numbers are the X positions, a text its index.
    s->SetArgumentScaleType(xtpChartScaleNumerical);
    chart.FlushRedraw();
    const QSharedPointer<QCPGraphDataContainer> data = chart.GetPlot()->graph(0)->data();
    std::vector<double> keys;
    for (auto it = data->constBegin(); it != data->constEnd(); ++it) {
        keys.push_back(it->key);
    }
    // Sorted keys: the numbers as given, plus the three texts at their indices 1, 4 and 7.
    EXPECT_EQ(keys, (std::vector<double>{-7, -0.0, 1, 2, 2.5, 4, 7, 1e20}));
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// True when built with AddressSanitizer or ThreadSanitizer, detected through GCC's macros or
// Clang's __has_feature.
constexpr bool kSanitizedHeap = true;
#elif defined(__has_feature)
constexpr bool kSanitizedHeap = __has_feature(address_sanitizer) || __has_feature(thread_sanitizer);
#else
constexpr bool kSanitizedHeap = false;
#endif

// Bytes that malloc has handed out and not taken back, in its arenas and in
// the blocks it mapped on its own.
std::size_t HeapInUse() {
    // glibc's mallinfo2 reports size_t fields: uordblks for bytes in use in the arenas, hblkhd for
    // bytes in separately mapped blocks.
    const struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

TEST(ChartStorage, APointThatIsKeptForScrollingCostsFewBytes) {
    // A sanitizer replaces malloc, so mallinfo2 would not see the points' memory and the limit
    // could not be checked.
    if (kSanitizedHeap) {
        GTEST_SKIP() << "a sanitizer's allocator keeps no malloc statistics";
    }
    CXTPChartControl chart;
    SetupLevelChart(chart);
    // Events are run before the first reading so that the work they do is not counted against the
    // points.
    RunEvents();
    // Past a power of two, where a block that doubles would be half empty.
    constexpr int kPoints = 70000;
    const std::size_t before = HeapInUse();
    for (int i = 0; i < kPoints; ++i) {
        AppendLikeView(chart, 2, LevelValue(2, i), kBandLimit, false, ClockText(i));
    }
    // Heap growth divided by the point count. It includes any allocation made during the loop, not
    // only the points' own.
    const double perPoint = static_cast<double>(HeapInUse() - before) / kPoints;
    EXPECT_EQ(chart.GetContent()->GetSeries()->GetAt(2)->GetPoints()->GetStoredCount(), kPoints);
    // The level series keep every point for hours: value, drawn position and
    // every tenth point's time text together.
    EXPECT_LE(perPoint, 36.0);
    std::printf("heap in use per kept point: %.1f bytes\n", perPoint);
}

// ---------------------------------------------------------------- drawing

TEST(ChartDrawing, StylesBecomePensBrushesLayersAndLegendEntries) {
    CXTPChartControl chart;
    SetupWaveChart(chart);
    chart.FlushRedraw();
    QCustomPlot* plot = chart.GetPlot();
    // The wave chart has nine series, raw plus eight bands, with one graph each in series order.
    ASSERT_EQ(plot->graphCount(), 9);
    QCPGraph* raw = plot->graph(0);
    // The raw series is drawn against the secondary axes, xAxis2 and yAxis2.
    EXPECT_EQ(raw->keyAxis(), plot->xAxis2);
    EXPECT_EQ(raw->valueAxis(), plot->yAxis2);
    EXPECT_EQ(raw->pen().widthF(), 1.0);
    EXPECT_EQ(raw->brush().style(), Qt::NoBrush);
    EXPECT_TRUE(raw->antialiased());
    EXPECT_TRUE(raw->adaptiveSampling());
    // A buffered layer that holds only the raw graph, so it can be replotted alone; this is what
    // the layer redraw counter counts.
    EXPECT_EQ(raw->layer()->mode(), QCPLayer::lmBuffered);
    EXPECT_EQ(raw->layer()->children().size(), 1);  // a layer of its own
    EXPECT_EQ(raw->pen().color().alpha(), 255);     // automatic colour

    for (int b = 0; b < 8; ++b) {
        QCPGraph* g = plot->graph(1 + b);
        EXPECT_EQ(g->keyAxis(), plot->xAxis);
        EXPECT_EQ(g->valueAxis(), plot->yAxis);
        // Band colours come from kBands' ARGB values, and the fill uses alpha 100.
        EXPECT_EQ(g->pen().color().rgb(), QColor::fromRgba(kBands[b].argb).rgb());
        EXPECT_EQ(g->brush().color().rgb(), QColor::fromRgba(kBands[b].argb).rgb());
        EXPECT_EQ(g->brush().color().alpha(), 100);
        EXPECT_EQ(g->scatterStyle().shape(), QCPScatterStyle::ssNone);
        EXPECT_EQ(g->name(), QString::fromWCharArray(kBands[b].name));
        EXPECT_NE(g->layer(), raw->layer());
    }
    ASSERT_TRUE(plot->legend->realVisibility());
    // A visible legend adds a second layout column, and hiding it drops the layout back to one.
    EXPECT_EQ(plot->plotLayout()->columnCount(), 2);
    ASSERT_EQ(plot->legend->itemCount(), 9);
    // Legend items follow graph order, with the raw graph first.
    EXPECT_EQ(plot->legend->itemWithPlottable(plot->graph(0)), plot->legend->item(0));
    EXPECT_EQ(plot->graph(0)->name(), QStringLiteral("RAW Wave"));

    // The axes as set up: secondary X hidden, secondary Y shown on the right.
    EXPECT_FALSE(plot->xAxis2->visible());
    EXPECT_TRUE(plot->yAxis2->visible());
    EXPECT_TRUE(plot->xAxis->visible());
    EXPECT_EQ(plot->axisRect()->backgroundBrush().style(), Qt::SolidPattern);

    // A secondary X axis stays hidden even when asked to show.
    DiagramOf(chart)->GetSecondaryAxisX()->SetVisible(true);
    chart.FlushRedraw();
    EXPECT_FALSE(plot->xAxis2->visible());

    // Marker and label visibility, colour changes and the legend switch.
    auto* style = static_cast<CXTPChartAreaSeriesStyle*>(
        chart.GetContent()->GetSeries()->GetAt(1)->GetStyle());
    style->GetMarker()->SetVisible(true);
    // The colour's own alpha 0x80 is not used: the brush takes the style's transparency 10 and the
    // pen is opaque.
    style->SetColor(0x80123456);
    style->SetTransparency(10);
    chart.GetContent()->GetLegend()->SetVisible(false);
    chart.FlushRedraw();
    EXPECT_EQ(plot->graph(1)->scatterStyle().shape(), QCPScatterStyle::ssCircle);
    EXPECT_EQ(plot->graph(1)->brush().color(), QColor(0x12, 0x34, 0x56, 10));
    EXPECT_EQ(plot->graph(1)->pen().color(), QColor(0x12, 0x34, 0x56, 255));
    EXPECT_FALSE(plot->legend->realVisibility());
    EXPECT_EQ(plot->plotLayout()->columnCount(), 1);

    // An empty fill mode removes the axis rect's background brush, and hiding the X axis hides its
    // grid too.
    DiagramOf(chart)->GetPane()->GetBackgroundFillStyle()->SetFillMode(xtpChartFillEmpty);
    DiagramOf(chart)->GetAxisX()->SetVisible(false);
    DiagramOf(chart)->GetAxisX()->SetMinorCount(3);
    chart.FlushRedraw();
    EXPECT_EQ(plot->axisRect()->backgroundBrush().style(), Qt::NoBrush);
    EXPECT_FALSE(plot->xAxis->visible());
    EXPECT_FALSE(plot->xAxis->grid()->visible());
}

TEST(ChartDrawing, RedrawsAreScheduledAndRawOnlyTicksRedrawOneLayer) {
    CXTPChartControl chart;
    SetupWaveChart(chart);
    FillWaveChart(chart);
    chart.GetWidget()->resize(800, 400);
    chart.GetWidget()->show();
    RunEvents();
    // Counters after the first show, used as the baseline.
    const int full = chart.GetFullRedrawCount();
    const int layer = chart.GetLayerRedrawCount();
    EXPECT_FALSE(chart.IsRedrawPending());

    // One ordinary tick: 51 raw points, nothing drawn until the event loop.
    int n = chart.GetContent()->GetSeries()->GetAt(0)->GetPoints()->GetCount();
    for (int i = 0; i < 51; ++i, ++n) {
        AppendLikeView(chart, 0, RawSample(n), kRawLimit, true, L"");
    }
    // The appends only mark a redraw pending and neither counter moves. Once events run, only the
    // raw layer is redrawn, and the drawn secondary X range ends at the last raw index.
    EXPECT_TRUE(chart.IsRedrawPending());
    EXPECT_EQ(chart.GetFullRedrawCount(), full);
    EXPECT_EQ(chart.GetLayerRedrawCount(), layer);
    RunEvents();
    EXPECT_EQ(chart.GetFullRedrawCount(), full);
    EXPECT_EQ(chart.GetLayerRedrawCount(), layer + 1);
    double lo = 0, hi = 0;
    chart.GetDrawnRange(DiagramOf(chart)->GetSecondaryAxisX(), &lo, &hi);
    EXPECT_EQ(hi, n - 1);

    // A band point moves a visible axis: everything is redrawn, once.
    AppendLikeView(chart, 0, 1, kRawLimit, true, L"");
    AppendLikeView(chart, 2, 5, kBandLimit, false, L"t");
    RunEvents();
    EXPECT_EQ(chart.GetFullRedrawCount(), full + 1);
    EXPECT_EQ(chart.GetLayerRedrawCount(), layer + 1);

    // So does a property change.
    DiagramOf(chart)->GetAxisY()->SetInterlaced(true);
    EXPECT_TRUE(chart.IsRedrawPending());
    RunEvents();
    EXPECT_EQ(chart.GetFullRedrawCount(), full + 2);
}

/// The rectangles of the paint events a widget gets.
class PaintRects : public QObject {
public:
    // Union of the regions of the paint events seen; the test resets it between ticks.
    QRegion painted;
    // Paint events seen since installation, never reset, so it keeps counting across ticks.
    int paints = 0;

protected:
    // Records paint events and returns false so the widget still paints.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted |= static_cast<QPaintEvent*>(event)->region();
            ++paints;
        }
        return false;
    }
};

// A wave chart whose raw series is flat but for one spike near the left end
// of the view, so that the next tick slides the spike out of view.
void FillFlatWaveWithASpike(CXTPChartControl& chart) {
    // Each series is filled two points past its limit. Band points get ClockText arguments, so the
    // X axis shows time labels.
    SetupWaveChart(chart);
    for (int i = 0; i < kRawLimit + 2; ++i) {
        AppendLikeView(chart, 0, i == 20 ? 1400 : 0, kRawLimit, true, L"");
    }
    for (int i = 0; i < kBandLimit + 2; ++i) {
        for (int b = 0; b < 8; ++b) {
            AppendLikeView(chart, 1 + b, BandValue(b, i), kBandLimit, false, ClockText(i));
        }
    }
}

// One raw tick: 51 appends of the same value, as in the scheduled-redraw test.
void RawTick(CXTPChartControl& chart, double value) {
    for (int i = 0; i < 51; ++i) {
        AppendLikeView(chart, 0, value, kRawLimit, true, L"");
    }
}

/// The window's pixels as they stand, repainted or not.
QImage Shown(QWidget* widget) {
    // Reads the pixels back from the screen through the window's id, unlike QWidget::grab, which
    // renders the widget again.
    return widget->screen()->grabWindow(widget->winId()).toImage();
}

/// The number of pixels in which two pictures of one size differ.
int DifferingPixels(const QImage& a, const QImage& b) {
    // Reads b at a's coordinates, so b must be at least as large as a; the callers assert equal
    // sizes first.
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            differing += a.pixel(x, y) != b.pixel(x, y);
        }
    }
    return differing;
}

TEST(ChartDrawing, ARawTickRepaintsOnlyTheBandWhereTheLineWasAndIs) {
    CXTPChartControl chart;
    FillFlatWaveWithASpike(chart);
    chart.GetWidget()->resize(1200, 500);
    chart.GetWidget()->show();
    RunEvents();
    PaintRects rects;
    chart.GetWidget()->installEventFilter(&rects);

    RawTick(chart, 0);  // the spike leaves the view: old and new line both count
    RunEvents();
    // The whole tick causes one paint, confined to the axis rect give or take 4 pixels.
    ASSERT_EQ(rects.paints, 1);
    const QRect pane = chart.GetPlot()->axisRect()->rect();
    const QRect box = rects.painted.boundingRect();
    EXPECT_TRUE(pane.adjusted(-4, -4, 4, 4).contains(box)) << "painted outside the diagram";
    // coordToPixel on the secondary Y axis gives the spike's old pixel row. Pixel rows grow
    // downward, so a box reaching that row has top at or above spikeTop.
    const int spikeTop = chart.GetPlot()->yAxis2->coordToPixel(1400);
    EXPECT_LE(box.top(), spikeTop) << "the spike's old place must be repainted";

    rects.painted = QRegion();
    RawTick(chart, 0);  // flat before and after: a thin band around the zero line
    RunEvents();
    // The count is 2 because paints accumulates. The region was reset, so the box is the second
    // tick's alone: under 20 pixels high but nearly the pane's full width.
    ASSERT_EQ(rects.paints, 2);
    EXPECT_LT(rects.painted.boundingRect().height(), 20);
    EXPECT_GT(rects.painted.boundingRect().width(), pane.width() - 10);
}

TEST(ChartDrawing, ALayerRedrawLeavesThePictureAFullRedrawDraws) {
    CXTPChartControl chart;
    FillFlatWaveWithASpike(chart);
    chart.GetWidget()->resize(900, 400);
    chart.GetWidget()->show();
    RunEvents();
    const int full = chart.GetFullRedrawCount();
    // Three layer-only ticks, the middle one a dip to -900 that the third replaces. The screen
    // must then match a full redraw pixel for pixel.
    for (int tick = 0; tick < 3; ++tick) {
        RawTick(chart, tick == 1 ? -900 : 0);
        RunEvents();
    }
    ASSERT_EQ(chart.GetFullRedrawCount(), full);  // only the line's layer was redrawn
    // What the window shows, not a fresh rendering of the widget.
    const QImage layered = Shown(chart.GetWidget());

    // InvalidateAll forces the full redraw to compare against.
    chart.InvalidateAll();
    RunEvents();
    ASSERT_EQ(chart.GetFullRedrawCount(), full + 1);
    const QImage fresh = Shown(chart.GetWidget());
    ASSERT_EQ(layered.size(), fresh.size());
    EXPECT_EQ(DifferingPixels(layered, fresh), 0);
}

// A resize alone (no new points) must show what a full redraw at the new
// size draws: the axes' labels spaced for the new size, growing and shrinking.
TEST(ChartDrawing, AResizeShowsThePictureAFullRedrawDrawsAtTheNewSize) {
    CXTPChartControl chart;
    FillFlatWaveWithASpike(chart);
    chart.GetWidget()->resize(900, 400);
    chart.GetWidget()->show();
    RunEvents();
    // Growing, shrinking, then each direction against the other.
    const QSize sizes[] = {{1400, 700}, {500, 260}, {1100, 300}, {600, 650}};
    for (const QSize& size : sizes) {
        const std::string what = std::to_string(size.width()) + "x" + std::to_string(size.height());
        chart.GetWidget()->resize(size);
        RunEvents();
        // The picture left by the resize's own paint, to be compared with a full redraw at the
        // same size.
        const QImage resized = Shown(chart.GetWidget());
        ASSERT_EQ(resized.size(), size) << what;

        const int full = chart.GetFullRedrawCount();
        chart.InvalidateAll();
        RunEvents();
        ASSERT_EQ(chart.GetFullRedrawCount(), full + 1) << what;
        const QImage fresh = Shown(chart.GetWidget());
        ASSERT_EQ(fresh.size(), size) << what;
        EXPECT_EQ(DifferingPixels(resized, fresh), 0) << what;
    }
}

// The axes' buffer is composed only around the diagram's interior while it
// holds nothing there; point labels are drawn there, and must show.
TEST(ChartDrawing, PointLabelsInsideTheDiagramShowAboveTheRawLine) {
    CXTPChartControl chart;
    FillFlatWaveWithASpike(chart);
    chart.GetWidget()->resize(900, 400);
    chart.GetWidget()->show();
    RunEvents();
    RawTick(chart, 0);  // the spike leaves the view: a flat line from now on
    RunEvents();
    const QImage without = Shown(chart.GetWidget());

    // Series 0 is the raw line, so labels are turned on for every band series.
    for (int i = 1; i < chart.GetContent()->GetSeries()->GetCount(); ++i) {
        auto* style = static_cast<CXTPChartAreaSeriesStyle*>(
            chart.GetContent()->GetSeries()->GetAt(i)->GetStyle());
        style->GetLabel()->SetVisible(true);
    }
    RunEvents();
    // The labels were drawn by the full redraw just before. The next tick must keep them while
    // redrawing only the raw layer.
    const int layer = chart.GetLayerRedrawCount();
    RawTick(chart, 0);  // the same flat line, redrawn and repainted alone
    RunEvents();
    ASSERT_EQ(chart.GetLayerRedrawCount(), layer + 1);
    const QImage with = Shown(chart.GetWidget());

    // Compares only pixels at least 10 inside the axis rect. More than 1000 must differ, meaning
    // the labels still show after the layer-only repaint.
    const QRect inside = chart.GetPlot()->axisRect()->rect().adjusted(10, 10, -10, -10);
    int labelled = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            labelled += without.pixel(x, y) != with.pixel(x, y);
        }
    }
    EXPECT_GT(labelled, 1000);
}

TEST(ChartDrawing, WheelZoomsOnlyTheAxesThatAllowItAndStaysWithinTheRange) {
    CXTPChartControl chart;
    SetupWaveChart(chart);
    FillWaveChart(chart);
    QCustomPlot* plot = chart.GetPlot();
    plot->resize(800, 400);
    plot->show();
    RunEvents();
    CXTPChartDiagram2D* d = DiagramOf(chart);
    // On the wave chart only the primary Y axis zooms and drags; X does neither.
    EXPECT_EQ(plot->axisRect()->rangeZoomAxes(Qt::Vertical), QList<QCPAxis*>{plot->yAxis});
    EXPECT_TRUE(plot->axisRect()->rangeZoomAxes(Qt::Horizontal).isEmpty());
    EXPECT_EQ(plot->axisRect()->rangeDragAxes(Qt::Vertical), QList<QCPAxis*>{plot->yAxis});

    CXTPChartAxisRange* y = d->GetAxisY()->GetRange();
    const double max = y->GetMaxValue();
    const double xMin = d->GetAxisX()->GetRange()->GetViewMinValue();
    const QPointF at = plot->axisRect()->rect().center();
    // An angle delta of 120 is one notch forward, which zooms in about the pane's centre.
    QWheelEvent in(at, plot->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(plot, &in);
    // Zooming turns ViewAutoRange off and narrows the view below the full range.
    EXPECT_FALSE(y->GetViewAutoRange());
    EXPECT_LT(y->GetViewMaxValue() - y->GetViewMinValue(), max - y->GetMinValue());
    EXPECT_EQ(d->GetAxisX()->GetRange()->GetViewMinValue(), xMin);  // X does not zoom

    for (int i = 0; i < 10; ++i) {  // zooming far out ends at the whole range
        QWheelEvent out(at, plot->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, -120),
                        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(plot, &out);
    }
    // Zooming out is clamped at the whole range, which turns ViewAutoRange back on and gives the
    // plot axis the range's max.
    EXPECT_TRUE(y->GetViewAutoRange());
    EXPECT_EQ(y->GetViewMinValue(), y->GetMinValue());
    EXPECT_EQ(y->GetViewMaxValue(), y->GetMaxValue());
    EXPECT_EQ(plot->yAxis->range().upper, y->GetMaxValue());

    // Dragging scrolls the zoomed axis, but not past the ends of its range.
    QWheelEvent zoomIn(at, plot->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, 240), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(plot, &zoomIn);
    const double width = y->GetViewMaxValue() - y->GetViewMinValue();
    // Sends a mouse event straight to the plot, always naming the left button as the one that
    // changed.
    auto mouse = [&](QEvent::Type type, QPointF pos, Qt::MouseButtons buttons) {
        QMouseEvent ev(type, pos, plot->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(plot, &ev);
    };
    // After two notches in, a drag down by 40 and then 80 pixels shows higher values. A drag of
    // 4000 pixels is clamped, so the view ends at the range max with its width unchanged.
    mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
    mouse(QEvent::MouseMove, at + QPointF(0, 40), Qt::LeftButton);
    mouse(QEvent::MouseMove, at + QPointF(0, 80), Qt::LeftButton);
    EXPECT_GT(y->GetViewMaxValue(), y->GetMinValue() + width);  // moved up the values
    mouse(QEvent::MouseMove, at + QPointF(0, 4000), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, at + QPointF(0, 4000), Qt::NoButton);
    EXPECT_FALSE(y->GetViewAutoRange());
    EXPECT_DOUBLE_EQ(y->GetViewMaxValue(), y->GetMaxValue());
    EXPECT_NEAR(y->GetViewMaxValue() - y->GetViewMinValue(), width, 1e-6);

    CXTPChartControl levels;
    SetupLevelChart(levels);
    levels.FlushRedraw();
    // The level chart allows no vertical zoom at all.
    EXPECT_TRUE(levels.GetPlot()->axisRect()->rangeZoomAxes(Qt::Vertical).isEmpty());
}

// Events are run first so pending redraws land. QWidget::grab then renders afresh, and pixels are
// counted 2 inside the axis rect so the axis lines stay out of the count.
int NonWhitePixels(CXTPChartControl& chart) {
    RunEvents();
    const QImage img = chart.GetWidget()->grab().toImage();
    const QRect pane = chart.GetPlot()->axisRect()->rect().adjusted(2, 2, -2, -2);
    int count = 0;
    for (int y = pane.top(); y <= pane.bottom(); ++y) {
        for (int x = pane.left(); x <= pane.right(); ++x) {
            count += img.pixelColor(x, y) != QColor(Qt::white);
        }
    }
    return count;
}

TEST(ChartDrawing, InterlacedBandsAndPointLabelsAreDrawn) {
    CXTPChartControl chart;
    CXTPChartSeries* s = AddArea(chart, L"a");
    auto* style = static_cast<CXTPChartAreaSeriesStyle*>(s->GetStyle());
    style->GetLabel()->SetVisible(false);
    style->GetMarker()->SetVisible(false);
    style->SetTransparency(0);
    style->SetColor(0xFFFFFFFF);  // white on white: only labels and bands show
    for (int i = 0; i < 6; ++i) {
        s->GetPoints()->Add(new CXTPChartSeriesPoint(i, 10 + i));
    }
    CXTPChartDiagram2D* d = DiagramOf(chart);
    d->GetPane()->GetBackgroundFillStyle()->SetFillMode(xtpChartFillSolid);
    d->GetAxisY()->SetInterlaced(false);
    chart.GetWidget()->resize(600, 300);
    chart.GetWidget()->show();
    // Grid and zero lines would add non-white pixels of their own and hide what the bands and
    // labels add.
    chart.GetPlot()->xAxis->grid()->setPen(Qt::NoPen);  // keep only what is under test
    chart.GetPlot()->yAxis->grid()->setPen(Qt::NoPen);
    chart.GetPlot()->yAxis->grid()->setZeroLinePen(Qt::NoPen);
    chart.GetPlot()->xAxis->grid()->setZeroLinePen(Qt::NoPen);
    const int plain = NonWhitePixels(chart);

    d->GetAxisY()->SetInterlaced(true);
    const int interlaced = NonWhitePixels(chart);
    // Interlacing must add more than 5000 coloured pixels. With interlacing off again, visible
    // labels must add more than 50.
    EXPECT_GT(interlaced, plain + 5000);

    d->GetAxisY()->SetInterlaced(false);
    style->GetLabel()->SetVisible(true);
    EXPECT_GT(NonWhitePixels(chart), plain + 50);
}

TEST(ChartDrawing, TinyAndEmptySizesDrawWithoutHarm) {
    CXTPChartControl chart;
    SetupWaveChart(chart);
    FillWaveChart(chart);
    chart.GetWidget()->show();
    // Each size, 0x0 included, gets a raw point, a band point and a redraw. The test passes if
    // nothing crashes and no redraw is left pending.
    for (QSize size : {QSize(0, 0), QSize(1, 1), QSize(10, 3), QSize(30, 200), QSize(784, 10)}) {
        chart.GetWidget()->resize(size);
        AppendLikeView(chart, 0, 1, kRawLimit, true, L"");
        AppendLikeView(chart, 1, 1, kBandLimit, false, L"t");
        RunEvents();
        (void)chart.GetWidget()->grab();
    }
    EXPECT_FALSE(chart.IsRedrawPending());
}

TEST(ChartDrawing, TheControlSurvivesItsWidgetBeingDeletedByAParent) {
    auto parent = std::make_unique<QWidget>();
    CXTPChartControl chart;
    chart.GetWidget()->setParent(parent.get());
    SetupLevelChart(chart);
    // Deleting the parent deletes the widget. GetWidget then returns null and the control must
    // keep accepting points.
    parent.reset();
    EXPECT_EQ(chart.GetWidget(), nullptr);
    FillLevelChart(chart);  // goes on without drawing
    RunEvents();
    // FillLevelChart leaves 32 points in series 0 even with no widget to draw on.
    EXPECT_EQ(chart.GetContent()->GetSeries()->GetAt(0)->GetPoints()->GetCount(), 32);
}

// Pictures of the two charts as the viewer sets them up, for a human to look at.
TEST(ChartDrawing, GrabsOfTheViewsTwoCharts) {
    CXTPChartControl wave, levels;
    SetupWaveChart(wave);
    FillWaveChart(wave);
    SetupLevelChart(levels);
    FillLevelChart(levels);
    wave.GetWidget()->resize(784, 403);
    levels.GetWidget()->resize(784, 181);
    wave.GetWidget()->show();
    levels.GetWidget()->show();
    RunEvents();
    const QImage w = wave.GetWidget()->grab().toImage();
    const QImage l = levels.GetWidget()->grab().toImage();
    EXPECT_EQ(w.size(), QSize(784, 403));
    // QV_CHART_OUT_DIR is a string literal from the build, joined to the file name at compile
    // time.
    EXPECT_TRUE(w.save(QStringLiteral(QV_CHART_OUT_DIR "/wave_chart.png")));
    EXPECT_TRUE(l.save(QStringLiteral(QV_CHART_OUT_DIR "/level_chart.png")));
    // Somewhere the Delta fill (grey at alpha 100 over white) shows.
    bool grey = false;
    for (int y = 0; y < w.height() && !grey; ++y) {
        for (int x = 0; x < w.width() && !grey; ++x) {
            const QColor c = w.pixelColor(x, y);
            // Any pixel with equal red, green and blue strictly between 190 and 215 counts as the
            // grey.
            grey = c.red() == c.green() && c.green() == c.blue() && c.red() > 190 && c.red() < 215;
        }
    }
    EXPECT_TRUE(grey);
}

}  // namespace
