// The chart view: layout, routing of hints to series, the sliding-view rule
// at its limits, time labels, rebuilds, and TimeOfDay.
#include "app/varnoth_view.hpp"

#include <QWidget>
#include <chrono>
#include <ctime>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "app/varnoth_doc.hpp"

namespace {

class ViewTest : public ::testing::Test {
protected:
    // The view is created through RUNTIME_CLASS as a visible 800x600 child of the host, with id
    // AFX_IDW_PANE_FIRST. OnInitialUpdate then builds the charts, so each test starts with empty
    // series.
    void SetUp() override {
        ASSERT_TRUE(host.CreateEx(0, nullptr, L"host", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 600),
                                  nullptr, 0));
        view = static_cast<CVarnothView*>(RUNTIME_CLASS(CVarnothView)->CreateObject());
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 800, 600),
                                 &host, AFX_IDW_PANE_FIRST));
        view->OnInitialUpdate();
    }
    void TearDown() override { host.DestroyWindow(); }  // takes the view with it

    // wave(i) is series i of the upper chart (nine series), and level(i) is series i of the lower
    // chart (three).
    CXTPChartSeries* wave(int i) { return view->m_chartWave.GetContent()->GetSeries()->GetAt(i); }
    CXTPChartSeries* level(int i) {
        return view->m_chartLevels.GetContent()->GetSeries()->GetAt(i);
    }
    static int count(CXTPChartSeries* s) { return s->GetPoints()->GetCount(); }
    static CXTPChartDiagram2D* diagram(CXTPChartControl& c) {
        return dynamic_cast<CXTPChartDiagram2D*>(c.GetContent()->GetDiagrams()->GetAt(0));
    }
    // The reading is packed with HintFromValue into the same OnUpdate argument the view decodes;
    // no sender view is passed.
    void update(LPARAM hint, std::int32_t value) {
        view->OnUpdate(nullptr, hint, HintFromValue(value));
    }
    static QRect geometry(CWnd& w) { return w.GetWidget()->geometry(); }

    CWnd host;
    CVarnothView* view = nullptr;
};

// The full range, the visible window and whether the view follows the range on its own, read in
// one go so tests compare whole snapshots.
struct ViewWindow {
    double min, max, view_min, view_max;
    bool view_auto;
};
ViewWindow window_of(CXTPChartAxis* axis) {
    CXTPChartAxisRange* r = axis->GetRange();
    return {r->GetMinValue(), r->GetMaxValue(), r->GetViewMinValue(), r->GetViewMaxValue(),
            r->GetViewAutoRange()};
}

// At 800x600 the wave chart height is (600 - 24) * 0.7 = 403.2, truncated to 403. Both charts are
// 784 wide, inset 8 pixels on each side.
TEST_F(ViewTest, LaysTheChartsOutInTheClientArea) {
    EXPECT_EQ(geometry(view->m_chartWave), QRect(8, 8, 784, 403));
    EXPECT_EQ(geometry(view->m_chartLevels), QRect(8, 410, 784, 181));

    // Less than 24 pixels high: a = (10 - 24) * 0.7 = -9.8 truncates to -9;
    // the window layer makes the negative height an empty window.
    view->GetWidget()->resize(300, 10);
    // Called directly so the charts take the new 300x10 size at once.
    view->LayoutCharts();
    EXPECT_EQ(geometry(view->m_chartWave), QRect(8, 8, 284, 0));
    EXPECT_EQ(geometry(view->m_chartLevels), QRect(8, -2, 284, 3));
}

// Checks series counts, names and argument scales (numeric for the raw wave, qualitative for the
// bands). It also checks one area style, the raw wave's secondary axes, and zoom: allowed on Y and
// the diagram, not on X.
TEST_F(ViewTest, BuildsBothChartsWithTheirSeries) {
    const wchar_t* wave_names[] = {L"RAW Wave", L"Low Alpha"};
    EXPECT_EQ(view->m_chartWave.GetContent()->GetSeries()->GetCount(), 9);
    EXPECT_EQ(view->m_chartLevels.GetContent()->GetSeries()->GetCount(), 3);
    EXPECT_EQ(wave(0)->GetName(), wave_names[0]);
    EXPECT_EQ(wave(3)->GetName(), wave_names[1]);
    EXPECT_EQ(wave(0)->GetArgumentScaleType(), xtpChartScaleNumerical);
    EXPECT_EQ(wave(1)->GetArgumentScaleType(), xtpChartScaleQualitative);
    EXPECT_EQ(level(2)->GetName(), L"Meditation");
    auto* style = dynamic_cast<CXTPChartAreaSeriesStyle*>(level(1)->GetStyle());
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->GetColor().GetValue(), 0xFF008000u);
    EXPECT_EQ(style->GetTransparency(), 100);
    EXPECT_TRUE(view->m_chartWave.GetContent()->GetLegend()->GetVisible());

    CXTPChartDiagram2D* d = diagram(view->m_chartWave);
    ASSERT_NE(d, nullptr);
    // The secondary X axis is the one the raw points slide along in RawViewSlidesOncePastItsLimit;
    // its range ends at 15360.
    EXPECT_EQ(d->GetSecondaryAxisX()->GetRange()->GetMaxValue(), 15360);
    EXPECT_EQ(d->GetSecondaryAxisY()->GetRange()->GetMinValue(), -1500);
    EXPECT_FALSE(d->GetAxisX()->GetAllowZoom());
    EXPECT_TRUE(d->GetAxisY()->GetAllowZoom());
    EXPECT_TRUE(d->GetAllowZoom());
    EXPECT_EQ(diagram(view->m_chartLevels)->GetAxisY()->GetRange()->GetMaxValue(), 102);
}

// Hints 8000 to 8011 each feed one series. Three go to the level chart (8000, 8002, 8003), and
// nine go to the wave chart (8001, then 8004 to 8011).
TEST_F(ViewTest, RoutesEachHintToItsSeries) {
    struct Route {
        LPARAM hint;
        bool upper;
        int series;
    };
    const Route routes[] = {
        {8000, false, 0}, {8001, true, 0}, {8002, false, 1}, {8003, false, 2},
        {8004, true, 1},  {8005, true, 2}, {8006, true, 3},  {8007, true, 4},
        {8008, true, 5},  {8009, true, 6}, {8010, true, 7},  {8011, true, 8},
    };
    for (const Route& r : routes) {
        // Each hint gets its own value, 40 plus its offset from 8000. For example, 8005 sends 45,
        // which must land in wave(2); a point routed to the wrong series then shows as a wrong
        // value.
        update(r.hint, 40 + static_cast<int>(r.hint - 8000));
    }
    for (const Route& r : routes) {
        CXTPChartSeries* s = r.upper ? wave(r.series) : level(r.series);
        ASSERT_EQ(count(s), 1) << r.hint;
        EXPECT_EQ(s->GetPoints()->GetAt(0)->GetValue(), 40 + (r.hint - 8000)) << r.hint;
    }
    // The initial update's 0 and unknown hints add nothing.
    for (LPARAM hint : {0, 7999, 8012, 10000}) {
        // Hints 0, 7999, 8012 and 10000 lie outside 8000..8011. The loops below confirm that every
        // series still holds only its one point.
        update(hint, 5);
    }
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(count(wave(i)), 1);
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(count(level(i)), 1);
    }
}

// Readings are stored unchanged, whether negative, zero or above the axis range. A raw point's
// argument is its index: the third point has 2.
TEST_F(ViewTest, PlotsZeroAndNegativeReadingsAsTheyAre) {
    update(HINT_UPDATE_RAW, -1);
    update(HINT_UPDATE_RAW, 0);
    update(HINT_UPDATE_RAW, -2048);
    update(HINT_UPDATE_NOISE, 200);  // above the fixed range: not clipped
    EXPECT_EQ(wave(0)->GetPoints()->GetAt(0)->GetValue(), -1);
    EXPECT_EQ(wave(0)->GetPoints()->GetAt(1)->GetValue(), 0);
    EXPECT_EQ(wave(0)->GetPoints()->GetAt(2)->GetValue(), -2048);
    EXPECT_EQ(wave(0)->GetPoints()->GetAt(2)->GetArgumentValue(), 2);
    EXPECT_EQ(level(0)->GetPoints()->GetAt(0)->GetValue(), 200);
}

// Points with n from 0 to 15360 fill the view exactly. Point 15361 widens the range and stretches
// the view to it, still from 0. Point 15362 slides the view by one, to 1..15362.
TEST_F(ViewTest, RawViewSlidesOncePastItsLimit) {
    CXTPChartAxis* x = diagram(view->m_chartWave)->GetSecondaryAxisX();
    for (int n = 0; n <= 15360; ++n) {
        view->AddRawPoint(n % 100);
    }
    ViewWindow w = window_of(x);
    EXPECT_EQ(w.max, 15360);
    EXPECT_EQ(w.view_min, 0);
    EXPECT_EQ(w.view_max, 15360);

    view->AddRawPoint(1);  // n = 15361
    w = window_of(x);
    EXPECT_EQ(w.max, 15361);
    EXPECT_EQ(w.view_min, 0);
    EXPECT_EQ(w.view_max, 15361);
    // From the first slide on, the view is set explicitly rather than following the range.
    EXPECT_FALSE(w.view_auto);

    view->AddRawPoint(2);  // n = 15362
    w = window_of(x);
    EXPECT_EQ(w.view_min, 1);
    EXPECT_EQ(w.view_max, 15362);
}

// Same rule for a band series and a level series, with a limit of 30. After the user moves the
// view away from the newest point, the range keeps growing but the view stays where the user left
// it.
TEST_F(ViewTest, BandAndLevelViewsSlideOncePastThirtyAndStayWhenMovedAway) {
    struct Case {
        const char* name;
        CXTPChartControl* chart;
        LPARAM hint;
    };
    const Case cases[] = {{"band", &view->m_chartWave, HINT_UPDATE_THETA},
                          {"level", &view->m_chartLevels, HINT_UPDATE_ATTENTION}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CXTPChartAxis* x = diagram(*c.chart)->GetAxisX();
        for (int n = 0; n <= 30; ++n) {
            update(c.hint, n);
        }
        ViewWindow w = window_of(x);
        EXPECT_EQ(w.max, 30);
        EXPECT_EQ(w.view_max, 30);
        update(c.hint, 31);
        w = window_of(x);
        EXPECT_EQ(w.view_min, 0);
        EXPECT_EQ(w.view_max, 31);
        update(c.hint, 32);
        w = window_of(x);
        EXPECT_EQ(w.view_min, 1);
        EXPECT_EQ(w.view_max, 32);

        // The user scrolled back: the range grows, the view stays.
        x->GetRange()->SetViewMinValue(3);
        x->GetRange()->SetViewMaxValue(20);
        update(c.hint, 33);
        w = window_of(x);
        EXPECT_EQ(w.max, 33);
        EXPECT_EQ(w.view_min, 3);
        EXPECT_EQ(w.view_max, 20);
    }
}

// Points 0, 10 and 20 carry a text time label; every other point keeps its numeric index. This is
// checked on one band series and one level series.
TEST_F(ViewTest, EveryTenthBandOrLevelPointCarriesTheTimeOfDay) {
    // Matches two digits, colon, two digits, colon, two digits, as in "09:05:07".
    const std::wregex clock(L"\\d\\d:\\d\\d:\\d\\d");
    for (int n = 0; n < 21; ++n) {
        update(HINT_UPDATE_MID_GAMMA, n);
        update(HINT_UPDATE_NOISE, n);
    }
    for (CXTPChartSeries* s : {wave(8), level(0)}) {
        for (int n = 0; n < 21; ++n) {
            CXTPChartSeriesPoint* p = s->GetPoints()->GetAt(n);
            if (n % 10 == 0) {
                EXPECT_TRUE(p->IsTextArgument()) << n;
                EXPECT_TRUE(std::regex_match(p->GetArgument(), clock)) << n;
            } else {
                EXPECT_FALSE(p->IsTextArgument()) << n;
                EXPECT_EQ(p->GetArgumentValue(), n);
            }
        }
    }
    // Raw points carry their index only.
    update(HINT_UPDATE_RAW, 7);
    EXPECT_FALSE(wave(0)->GetPoints()->GetAt(0)->IsTextArgument());
}

// A second OnInitialUpdate keeps the same series counts, leaves every series empty and makes the
// hidden legend visible again.
TEST_F(ViewTest, InitialUpdateRebuildsBothChartsEmpty) {
    for (int n = 0; n < 40; ++n) {
        update(HINT_UPDATE_DELTA, n);
        update(HINT_UPDATE_RAW, n);
        update(HINT_UPDATE_MEDITATION, n);
    }
    view->m_chartWave.GetContent()->GetLegend()->SetVisible(false);
    view->OnInitialUpdate();
    EXPECT_EQ(view->m_chartWave.GetContent()->GetSeries()->GetCount(), 9);
    EXPECT_EQ(view->m_chartLevels.GetContent()->GetSeries()->GetCount(), 3);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(count(wave(i)), 0);
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(count(level(i)), 0);
    }
    EXPECT_TRUE(view->m_chartWave.GetContent()->GetLegend()->GetVisible());
}

// Records each axis window right after SetUp. It then pushes all three past their limits (15400
// raw points, 40 band and level points) and scrolls the level view back. After the rebuild and one
// new point each, every window must equal its start-up state.
TEST_F(ViewTest, RebuildPutsSlidViewsBackWhereTheyStartedSoNewReadingsShow) {
    struct Axis {
        const char* name;
        CXTPChartAxis* axis;
        ViewWindow start_up;
    };
    Axis axes[] = {{"raw", diagram(view->m_chartWave)->GetSecondaryAxisX(), {}},
                   {"band", diagram(view->m_chartWave)->GetAxisX(), {}},
                   {"level", diagram(view->m_chartLevels)->GetAxisX(), {}}};
    for (Axis& a : axes) {
        a.start_up = window_of(a.axis);
    }
    for (int n = 0; n < 15400; ++n) {
        view->AddRawPoint(n % 100);
    }
    for (int n = 0; n < 40; ++n) {
        update(HINT_UPDATE_DELTA, n);
        update(HINT_UPDATE_NOISE, n);
    }
    // The user scrolled the level chart back as well.
    diagram(view->m_chartLevels)->GetAxisX()->GetRange()->SetViewMinValue(2);
    diagram(view->m_chartLevels)->GetAxisX()->GetRange()->SetViewMaxValue(20);
    for (const Axis& a : axes) {
        // If any axis were still following its range, the test would show nothing about putting
        // slid views back.
        ASSERT_FALSE(window_of(a.axis).view_auto) << a.name << " has not slid";
    }

    view->OnInitialUpdate();
    update(HINT_UPDATE_RAW, 1);
    update(HINT_UPDATE_DELTA, 1);
    update(HINT_UPDATE_NOISE, 1);
    for (const Axis& a : axes) {
        SCOPED_TRACE(a.name);
        const ViewWindow w = window_of(a.axis);
        EXPECT_EQ(w.min, a.start_up.min);
        EXPECT_EQ(w.max, a.start_up.max);
        EXPECT_EQ(w.view_min, a.start_up.view_min);
        EXPECT_EQ(w.view_max, a.start_up.view_max);
        EXPECT_EQ(w.view_auto, a.start_up.view_auto);
        EXPECT_TRUE(w.view_min <= 0 && 0 <= w.view_max);  // the first new point is in view
    }
}

// Value packs hours, minutes, seconds and centiseconds as two decimal digits each: 9, 5, 7, 12
// gives 09 05 07 12, that is 9050712. Format zero-pads and drops the centiseconds.
TEST(TimeOfDayTest, PacksPartsAndFormatsWithoutCentiseconds) {
    TimeOfDay t(9, 5, 7, 12);
    EXPECT_EQ(t.Value(), 9050712);
    EXPECT_STREQ(t.Format(), L"09:05:07");
    t.Set(23, 59, 59, 99);
    EXPECT_EQ(t.Value(), 23595999);
    EXPECT_STREQ(t.Format(), L"23:59:59");
    t.Set(0, 0, 0, 0);
    EXPECT_EQ(t.Value(), 0);
    EXPECT_STREQ(t.Format(), L"00:00:00");
}

// The constructed TimeOfDay must lie between the system clock read just before and just after,
// with both reads converted to centiseconds of the local day.
TEST(TimeOfDayTest, TakesTheLocalTimeNowToTheCentisecond) {
    // The local time of day in centiseconds, the way the clock reads it.
    auto centiseconds_of_day = [](std::chrono::system_clock::time_point t) {
        const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
        std::tm local{};
        localtime_r(&seconds, &local);
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count() %
            1000;
        // For example, 09:05:07 and 120 ms gives ((9 * 60 + 5) * 60 + 7) * 100 + 12 = 3270712.
        return ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 100 +
               static_cast<int>(ms) / 10;
    };
    const auto before = std::chrono::system_clock::now();
    TimeOfDay now;
    const auto after = std::chrono::system_clock::now();

    const std::int32_t v = now.Value();
    // Unpacks the same layout as Value: 9050712 gives hour 9, minute 5, second 7, centisecond 12.
    const int hour = v / 1000000, minute = v % 1000000 / 10000, second = v % 10000 / 100;
    const int centisecond = v % 100;
    ASSERT_GE(v, 0);
    EXPECT_LT(hour, 24);
    EXPECT_LT(minute, 60);
    EXPECT_LT(second, 60);
    const int got = ((hour * 60 + minute) * 60 + second) * 100 + centisecond;
    const int lo = centiseconds_of_day(before);
    const int hi = centiseconds_of_day(after);
    // If midnight passes between the two reads, hi wraps below lo and no bounds apply; only the
    // field ranges above are checked.
    if (lo <= hi) {  // not across midnight
        EXPECT_GE(got, lo) << v;
        EXPECT_LE(got, hi) << v;
    }
}

}  // namespace
