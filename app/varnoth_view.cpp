/*
 * The chart form view: it builds two charts, keeps them laid out in the client area, and turns
 * each document update into one appended point. The upper chart holds a fast-line raw series on
 * the secondary axes and eight area band series on the primary axes; the lower chart holds three
 * area series. OnUpdate sends each hint to AddPoint with a fixed PointRule, which picks the
 * series, adds the point and, past the rule's limit, widens the X range and slides the view.
 * OnInitialUpdate must build the charts before any point arrives, because AddPoint finds series by
 * index.
 */
#include "app/varnoth_view.hpp"

#include <chrono>
#include <ctime>
#include <cwchar>
#include <string>

#include "app/varnoth_doc.hpp"

// --- TimeOfDay --------------------------------------------------------------

wchar_t TimeOfDay::s_text[1024];

// The seconds come from to_time_t; the milliseconds are the remainder of the epoch count, and
// dividing by 10 gives a centisecond from 0 to 99.
TimeOfDay::TimeOfDay() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    m_value = 0;
    Set(local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(ms) / 10);
}

TimeOfDay::TimeOfDay(int hour, int minute, int second, int centisecond) {
    Set(hour, minute, second, centisecond);
}

// Each step reads back the part it replaces, so every part must stay within 0 to 99, or it spills
// into the next part. From 0, Set(13, 45, 7, 42) adds 13000000, then 450000, then 700, then 42,
// giving 13450742.
void TimeOfDay::Set(int hour, int minute, int second, int centisecond) {
    // Each part is replaced by adding the difference at its weight.
    m_value += (hour - m_value / 1000000) * 1000000;
    m_value += (minute - (m_value % 1000000) / 10000) * 10000;
    m_value += (second - (m_value % 10000) / 100) * 100;
    m_value += centisecond - m_value % 100;
}

// Only hour, minute and second go into the tm. The result points into the shared static buffer and
// is empty if wcsftime fails.
const wchar_t* TimeOfDay::Format() const {
    std::tm t{};
    t.tm_hour = m_value / 1000000;
    t.tm_min = (m_value % 1000000) / 10000;
    t.tm_sec = (m_value % 10000) / 100;
    t.tm_isdst = -1;
    if (std::wcsftime(s_text, sizeof s_text / sizeof s_text[0], L"%H:%M:%S", &t) == 0) {
        s_text[0] = L'\0';
    }
    return s_text;
}

// --- Tables -----------------------------------------------------------------

const std::int32_t WaveChartHints[9] = {8001, 8004, 8005, 8006, 8007, 8008, 8009, 8010, 8011};
// A hint's position in each table is the index of the series AddPoint appends to. The order must
// match the order in which the Setup methods add series.
const std::int32_t LevelChartHints[3] = {8000, 8002, 8003};

namespace {

struct SeriesColour {
    const wchar_t* name;
    std::uint32_t argb;
};

// These follow the raw series in the upper chart, so their order must match WaveChartHints
// positions 1 to 8.
const SeriesColour kBandSeries[8] = {
    {L"Delta", 0xFF808080},      {L"Theta", 0xFF5371AC},     {L"Low Alpha", 0xFFD7D729},
    {L"High Alpha", 0xFFFFFF00}, {L"Low Beta", 0xFF42CC31},  {L"High Beta", 0xFF00FF00},
    {L"Low Gamma", 0xFFBC4164},  {L"Mid Gamma", 0xFFFF0000},
};

const SeriesColour kLevelSeries[3] = {
    {L"Noise", 0xFFFF0000},
    {L"Attention", 0xFF008000},
    {L"Meditation", 0xFF0000FF},
};

// Returns null when the chart has no series or its diagram is not two-dimensional.
CXTPChartDiagram2D* DiagramOfFirstSeries(CXTPChartControl& chart) {
    CXTPChartSeries* first = chart.GetContent()->GetSeries()->GetAt(0);
    return first != nullptr ? dynamic_cast<CXTPChartDiagram2D*>(first->GetDiagram()) : nullptr;
}

}  // namespace

/// How one kind of point is appended.
struct CVarnothView::PointRule {
    // Searched for the hint; a hint that is not found falls back to series 0.
    const std::int32_t* hints;
    int hintCount;
    bool timeLabels;  // the time of day as the argument of every tenth point
    // Equal to the X maximum set at setup, so sliding starts exactly when points pass the visible
    // range.
    int limit;        // points that fit the fixed range
    bool secondaryX;  // the X axis that slides
};

// --- CVarnothView -----------------------------------------------------------

IMPLEMENT_DYNCREATE(CVarnothView, CFormView)

BEGIN_MESSAGE_MAP(CVarnothView, CFormView)
END_MESSAGE_MAP()

CVarnothView::CVarnothView() : CFormView(IDD_CHART_FORM) {}

CVarnothView::~CVarnothView() = default;

BOOL CVarnothView::PreCreateWindow(CREATESTRUCT& cs) {
    if (!CFormView::PreCreateWindow(cs)) {
        return FALSE;
    }
    // Removes the sunken client edge that the base class may have set.
    cs.dwExStyle &= ~WS_EX_CLIENTEDGE;
    return TRUE;
}

void CVarnothView::DoDataExchange(CDataExchange* pDX) {
    CFormView::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_CHART_WAVE, m_chartWave);
    DDX_Control(pDX, IDC_CHART_LEVELS, m_chartLevels);
}

void CVarnothView::OnInitialUpdate() {
    CFormView::OnInitialUpdate();
    SetupWaveChart();
    SetupLevelChart();
    LayoutCharts();
}

void CVarnothView::OnSize(UINT nType, int cx, int cy) {
    CFormView::OnSize(nType, cx, cy);
    LayoutCharts();
}

// OnSize can arrive before DoDataExchange has attached the chart windows, hence the handle check.
// For a height of 624, a = 600 * 0.7 = 420, so the wave chart is 420 high at y 8 and the levels
// chart is 188 high at y 427.
void CVarnothView::LayoutCharts() {
    if (m_chartWave.GetSafeHwnd() == nullptr || m_chartLevels.GetSafeHwnd() == nullptr) {
        return;
    }
    CRect rc;
    GetClientRect(&rc);
    const int w = rc.Width();
    const int h = rc.Height();
    const int a = static_cast<int>((h - 24) * 0.7);
    m_chartWave.SetWindowPos(nullptr, 8, 8, w - 16, a, SWP_NOZORDER);
    m_chartLevels.SetWindowPos(nullptr, 8, a + 7, w - 16, h - a - 16, SWP_NOZORDER);
}

// Returns null if the collection refuses the series. The style is made only after that, and the
// labels and markers are hidden.
CXTPChartSeries* CVarnothView::AddAreaSeries(CXTPChartSeriesCollection* pSeries,
                                             const wchar_t* name, std::uint32_t color) {
    CXTPChartSeries* series = pSeries->Add(new CXTPChartSeries);
    if (series == nullptr) {
        return nullptr;
    }
    auto* style = new CXTPChartAreaSeriesStyle;
    style->SetTransparency(100);
    style->GetLabel()->SetVisible(false);
    style->GetMarker()->SetVisible(false);
    style->SetColor(color);
    series->SetName(name);
    series->SetStyle(style);
    return series;
}

// RemoveAll makes a second call a rebuild. The raw series is added first so that it is index 0,
// and it is placed on the secondary axes so its 15360-point X range and ±1500 Y range do not mix
// with the bands' 30-point range.
void CVarnothView::SetupWaveChart() {
    CXTPChartContent* content = m_chartWave.GetContent();
    content->GetLegend()->SetVisible(true);
    content->GetSeries()->RemoveAll();

    if (CXTPChartSeries* raw = content->GetSeries()->Add(new CXTPChartSeries)) {
        auto* style = new CXTPChartFastLineSeriesStyle;
        style->SetAntialiasing(true);
        style->GetLineStyle()->SetThickness(1);
        style->SetSecondaryAxisX(true);
        style->SetSecondaryAxisY(true);
        raw->SetName(L"RAW Wave");
        raw->SetStyle(style);
        raw->SetArgumentScaleType(xtpChartScaleNumerical);
    }
    for (const SeriesColour& s : kBandSeries) {
        AddAreaSeries(content->GetSeries(), s.name, s.argb);
    }

    CXTPChartDiagram2D* diagram = DiagramOfFirstSeries(m_chartWave);
    if (diagram == nullptr) {
        return;
    }
    // The axes outlive a rebuild, and an X view that had slid would stay far
    // to the right of the new points, which count from 0 again; following the
    // range again puts each X view back where it stands at start-up.
    CXTPChartAxis* rawX = diagram->GetSecondaryAxisX();
    rawX->SetInterlaced(false);
    rawX->GetRange()->SetAutoRange(false);
    rawX->GetRange()->SetViewAutoRange(true);
    rawX->GetRange()->SetMaxValue(15360);
    rawX->SetAllowZoom(false);

    CXTPChartAxis* rawY = diagram->GetSecondaryAxisY();
    rawY->SetVisible(true);
    rawY->SetInterlaced(false);
    rawY->GetRange()->SetAutoRange(false);
    rawY->GetRange()->SetMinValue(-1500);
    rawY->GetRange()->SetMaxValue(1500);
    rawY->SetAllowZoom(false);

    CXTPChartAxis* bandX = diagram->GetAxisX();
    bandX->SetVisible(true);
    bandX->SetInterlaced(false);
    bandX->GetRange()->SetAutoRange(false);
    bandX->GetRange()->SetViewAutoRange(true);
    bandX->GetRange()->SetMaxValue(30);
    bandX->SetAllowZoom(false);
    bandX->SetMinorCount(1);

    CXTPChartAxis* bandY = diagram->GetAxisY();
    bandY->SetInterlaced(false);
    bandY->GetRange()->SetAutoRange(true);
    bandY->GetRange()->SetMinValue(0);
    bandY->GetRange()->SetMaxValue(60000);
    bandY->SetAllowZoom(true);

    diagram->SetAllowScroll(true);
    diagram->SetAllowZoom(true);
    diagram->GetPane()->GetBackgroundFillStyle()->SetFillMode(xtpChartFillSolid);
}

void CVarnothView::SetupLevelChart() {
    CXTPChartContent* content = m_chartLevels.GetContent();
    content->GetLegend()->SetVisible(true);
    content->GetSeries()->RemoveAll();
    for (const SeriesColour& s : kLevelSeries) {
        AddAreaSeries(content->GetSeries(), s.name, s.argb);
    }

    CXTPChartDiagram2D* diagram = DiagramOfFirstSeries(m_chartLevels);
    if (diagram == nullptr) {
        return;
    }
    CXTPChartAxis* x = diagram->GetAxisX();
    x->SetVisible(true);
    x->SetInterlaced(false);
    x->GetRange()->SetAutoRange(false);
    x->GetRange()->SetViewAutoRange(true);  // back to the start-up view after a slide
    x->GetRange()->SetMaxValue(30);

    CXTPChartAxis* y = diagram->GetAxisY();
    y->SetVisible(true);
    y->SetInterlaced(false);
    y->GetRange()->SetAutoRange(false);
    y->GetRange()->SetMinValue(0);
    y->GetRange()->SetMaxValue(102);

    diagram->GetPane()->GetBackgroundFillStyle()->SetFillMode(xtpChartFillSolid);
}

// Level readings pass through float before AddPoint takes them as double. The raw and band values
// go in as integers.
void CVarnothView::OnUpdate(CView*, LPARAM lHint, CObject* pHint) {
    const std::int32_t value = ValueFromHint(pHint);
    switch (lHint) {
        case HINT_UPDATE_NOISE:
        case HINT_UPDATE_ATTENTION:
        case HINT_UPDATE_MEDITATION:
            AddLevelPoint(static_cast<std::int32_t>(lHint), static_cast<float>(value));
            break;
        case HINT_UPDATE_RAW:
            AddRawPoint(value);
            break;
        case HINT_UPDATE_DELTA:
        case HINT_UPDATE_THETA:
        case HINT_UPDATE_LOW_ALPHA:
        case HINT_UPDATE_HIGH_ALPHA:
        case HINT_UPDATE_LOW_BETA:
        case HINT_UPDATE_HIGH_BETA:
        case HINT_UPDATE_LOW_GAMMA:
        case HINT_UPDATE_MID_GAMMA:
            AddBandPoint(static_cast<std::int32_t>(lHint), value);
            break;
        default:
            break;  // the initial update's 0, and anything unknown
    }
}

void CVarnothView::AddRawPoint(std::int32_t value) {
    // These rules are built once and shared by every call; the raw series never gets time labels
    // and slides the secondary X axis.
    static const PointRule rule{WaveChartHints, 9, false, 15360, true};
    AddPoint(m_chartWave, rule, static_cast<std::int32_t>(HINT_UPDATE_RAW), value);
}

void CVarnothView::AddBandPoint(std::int32_t hint, std::int32_t value) {
    static const PointRule rule{WaveChartHints, 9, true, 30, false};
    AddPoint(m_chartWave, rule, hint, value);
}

void CVarnothView::AddLevelPoint(std::int32_t hint, float value) {
    static const PointRule rule{LevelChartHints, 3, true, 30, false};
    AddPoint(m_chartLevels, rule, hint, static_cast<double>(value));
}

// n is the point count before the append, so it is both the new point's X argument and, after the
// append, the highest index. With limit 30 and a view of 0 to 30, the point appended at n = 31
// sets the maximum to 31. If the view was still following, its width stays 30 and the view moves
// to 1 to 31.
void CVarnothView::AddPoint(CXTPChartControl& chart, const PointRule& rule, std::int32_t hint,
                            double value) {
    int index = 0;
    for (int i = 0; i < rule.hintCount; ++i) {
        if (rule.hints[i] == hint) {
            index = i;
            break;
        }
    }
    CXTPChartSeries* series = chart.GetContent()->GetSeries()->GetAt(index);
    if (series == nullptr) {
        return;
    }
    const int n = series->GetPoints()->GetCount();
    CXTPChartSeriesPoint* point = nullptr;
    if (rule.timeLabels && n % 10 == 0) {
        // Copied into a wstring at once, because the next Format overwrites the shared buffer.
        const std::wstring text = TimeOfDay().Format();
        point = new CXTPChartSeriesPoint(text, value);
    } else {
        point = new CXTPChartSeriesPoint(n, value);
    }
    series->GetPoints()->Add(point);
    // While n is within the limit the fixed range still covers the point, so the axes are left
    // alone.
    if (n <= rule.limit) {
        return;
    }

    // The diagram is taken from the content's first diagram, not from the series.
    auto* diagram = dynamic_cast<CXTPChartDiagram2D*>(chart.GetContent()->GetDiagrams()->GetAt(0));
    if (diagram == nullptr) {
        return;
    }
    CXTPChartAxisRange* range =
        (rule.secondaryX ? diagram->GetSecondaryAxisX() : diagram->GetAxisX())->GetRange();
    // Exact on purpose: the view follows only while it ends where the data ends.
    const bool following = range->GetViewMaxValue() == range->GetMaxValue();
    range->SetMaxValue(n);
    if (!following) {
        return;
    }
    const double width = range->GetViewMaxValue() - range->GetViewMinValue();
    // View auto range is turned off so the explicit view bounds hold. Setup turns it back on for a
    // rebuild.
    range->SetViewAutoRange(false);
    range->SetViewMaxValue(n);
    range->SetViewMinValue(n - width);
}
