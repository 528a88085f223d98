// Charts set up the way the viewer's chart view sets up its two charts, and
// the view's point-adding rule, for the chart tests and benchmarks.
#pragma once

#include <cmath>
#include <cstdint>
#include <cwchar>
#include <string>

#include "platform/chart/chart_control.hpp"

namespace chart_test {

// Pairs a series' legend name with its ARGB colour. The order of entries in the tables below sets
// each series' index in its chart, and AppendLikeView addresses series by that index.
struct SeriesDef {
    const wchar_t* name;
    std::uint32_t argb;
};

// In the wave chart these follow the raw series, so band b is series 1 + b.
inline const SeriesDef kBands[8] = {
    {L"Delta", 0xFF808080},      {L"Theta", 0xFF5371AC},     {L"Low Alpha", 0xFFD7D729},
    {L"High Alpha", 0xFFFFFF00}, {L"Low Beta", 0xFF42CC31},  {L"High Beta", 0xFF00FF00},
    {L"Low Gamma", 0xFFBC4164},  {L"Mid Gamma", 0xFFFF0000},
};

// In the level chart a level's position here is its series index; LevelValue gives level 0 its own
// spike pattern.
inline const SeriesDef kLevels[3] = {
    {L"Noise", 0xFFFF0000},
    {L"Attention", 0xFF008000},
    {L"Meditation", 0xFF0000FF},
};

// Once a series holds more points than its limit, AppendLikeView raises the X range maximum and
// slides the view with each new point; the setup functions also use these limits as the initial X
// maximum.
constexpr int kRawLimit = 15360;
constexpr int kBandLimit = 30;

// Returns null without creating a style if the collection's Add gives null. Each series gets its
// own style object: transparent area with no labels or markers.
inline CXTPChartSeries* AddAreaSeries(CXTPChartSeriesCollection* list, const wchar_t* name,
                                      std::uint32_t argb) {
    CXTPChartSeries* s = list->Add(new CXTPChartSeries);
    if (!s) {
        return nullptr;
    }
    auto* style = new CXTPChartAreaSeriesStyle;
    style->SetTransparency(100);
    style->GetLabel()->SetVisible(false);
    style->GetMarker()->SetVisible(false);
    style->SetColor(argb);
    s->SetName(name);
    s->SetStyle(style);
    return s;
}

inline void SetupWaveChart(CXTPChartControl& chart) {
    CXTPChartContent* c = chart.GetContent();
    c->GetLegend()->SetVisible(true);
    // Removing the old series first lets a repeated setup rebuild the chart instead of adding a
    // second set of series.
    c->GetSeries()->RemoveAll();
    if (CXTPChartSeries* raw = c->GetSeries()->Add(new CXTPChartSeries)) {
        auto* style = new CXTPChartFastLineSeriesStyle;
        style->SetAntialiasing(true);
        style->GetLineStyle()->SetThickness(1);
        // The raw wave goes on the secondary axes, so its X span of up to kRawLimit samples and
        // its ±1500 Y span don't share a scale with the bands.
        style->SetSecondaryAxisX(true);
        style->SetSecondaryAxisY(true);
        raw->SetName(L"RAW Wave");
        raw->SetStyle(style);
        raw->SetArgumentScaleType(xtpChartScaleNumerical);
    }
    for (const SeriesDef& d : kBands) {
        AddAreaSeries(c->GetSeries(), d.name, d.argb);
    }
    // The axes are reached through the diagram of series 0; if there is none, the series stay but
    // the axes keep their defaults.
    CXTPChartSeries* first = c->GetSeries()->GetAt(0);
    auto* diagram = first ? dynamic_cast<CXTPChartDiagram2D*>(first->GetDiagram()) : nullptr;
    if (!diagram) {
        return;
    }
    CXTPChartAxis* x2 = diagram->GetSecondaryAxisX();
    x2->SetInterlaced(false);
    // With auto range off, appending points does not widen the range by itself; AppendLikeView
    // sets the maximum once the limit is passed.
    x2->GetRange()->SetAutoRange(false);
    x2->GetRange()->SetViewAutoRange(true);  // a rebuild puts a slid view back
    x2->GetRange()->SetMaxValue(kRawLimit);
    x2->SetAllowZoom(false);
    CXTPChartAxis* y2 = diagram->GetSecondaryAxisY();
    y2->SetVisible(true);
    y2->SetInterlaced(false);
    y2->GetRange()->SetAutoRange(false);
    y2->GetRange()->SetMinValue(-1500);
    y2->GetRange()->SetMaxValue(1500);
    y2->SetAllowZoom(false);
    CXTPChartAxis* x = diagram->GetAxisX();
    x->SetVisible(true);
    x->SetInterlaced(false);
    x->GetRange()->SetAutoRange(false);
    x->GetRange()->SetViewAutoRange(true);
    x->GetRange()->SetMaxValue(kBandLimit);
    x->SetAllowZoom(false);
    x->SetMinorCount(1);
    CXTPChartAxis* y = diagram->GetAxisY();
    y->SetInterlaced(false);
    y->GetRange()->SetAutoRange(true);
    y->GetRange()->SetMinValue(0);
    y->GetRange()->SetMaxValue(60000);
    y->SetAllowZoom(true);
    diagram->SetAllowScroll(true);
    diagram->SetAllowZoom(true);
    diagram->GetPane()->GetBackgroundFillStyle()->SetFillMode(xtpChartFillSolid);
}

// Same layout as the wave chart's band part: three area series on the primary axes, X up to
// kBandLimit and Y fixed at 0..102.
inline void SetupLevelChart(CXTPChartControl& chart) {
    CXTPChartContent* c = chart.GetContent();
    c->GetLegend()->SetVisible(true);
    c->GetSeries()->RemoveAll();
    for (const SeriesDef& d : kLevels) {
        AddAreaSeries(c->GetSeries(), d.name, d.argb);
    }
    CXTPChartSeries* first = c->GetSeries()->GetAt(0);
    auto* diagram = first ? dynamic_cast<CXTPChartDiagram2D*>(first->GetDiagram()) : nullptr;
    if (!diagram) {
        return;
    }
    CXTPChartAxis* x = diagram->GetAxisX();
    x->SetVisible(true);
    x->SetInterlaced(false);
    x->GetRange()->SetAutoRange(false);
    x->GetRange()->SetViewAutoRange(true);
    x->GetRange()->SetMaxValue(kBandLimit);
    CXTPChartAxis* y = diagram->GetAxisY();
    y->SetVisible(true);
    y->SetInterlaced(false);
    y->GetRange()->SetAutoRange(false);
    y->GetRange()->SetMinValue(0);
    y->GetRange()->SetMaxValue(102);
    diagram->GetPane()->GetBackgroundFillStyle()->SetFillMode(xtpChartFillSolid);
}

/// The view's rule for one new reading: append the point (a time text every
/// tenth point when labelled), then let the X view slide with the newest
/// point once the series outgrows the limit, but only while it follows.
inline void AppendLikeView(CXTPChartControl& chart, int seriesIndex, double value, int limit,
                           bool secondaryX, const std::wstring& timeText) {
    CXTPChartSeries* s = chart.GetContent()->GetSeries()->GetAt(seriesIndex);
    if (!s) {
        return;
    }
    // n is the count before the add, so the new point is number n. On primary-X series points 0,
    // 10, 20, 30 carry the time text and the others a numeric argument; the raw series is never
    // labelled.
    const int n = s->GetPoints()->GetCount();
    const bool labelled = !secondaryX && n % 10 == 0;
    s->GetPoints()->Add(labelled ? new CXTPChartSeriesPoint(timeText, value)
                                 : new CXTPChartSeriesPoint(n, value));
    // With limit 30, the first 31 points (n = 0..30) leave the axis alone; the 32nd (n = 31) is
    // the first to move it.
    if (n <= limit) {
        return;
    }
    auto* d = dynamic_cast<CXTPChartDiagram2D*>(chart.GetContent()->GetDiagrams()->GetAt(0));
    if (!d) {
        return;
    }
    CXTPChartAxisRange* r = (secondaryX ? d->GetSecondaryAxisX() : d->GetAxisX())->GetRange();
    // The view follows only while its right edge sits on the range maximum; a user who scrolled
    // back keeps their view.
    const bool following = r->GetViewMaxValue() == r->GetMaxValue();
    // The maximum grows even when not following, so the newest point stays reachable by scrolling.
    r->SetMaxValue(n);
    if (!following) {
        return;
    }
    // The view width is kept: a view of 0..30 with n = 31 becomes 1..31.
    const double width = r->GetViewMaxValue() - r->GetViewMinValue();
    r->SetViewAutoRange(false);
    r->SetViewMaxValue(n);
    r->SetViewMinValue(n - width);
}

/// Plausible readings for the pictures and the benchmark.
inline double RawSample(int i) {
    // Sum of three sines, bounded by ±660, inside the raw series' fixed ±1500 Y range.
    return 420 * std::sin(i * 0.05) + 180 * std::sin(i * 0.71) + 60 * std::sin(i * 3.1);
}
inline double BandValue(int band, int i) {
    // Band 0 swings between 20800 and 52000; each higher band is scaled down by band + 1, all
    // within the 0..60000 Y span.
    return (52000.0 / (band + 1)) * (0.6 + 0.4 * std::sin(i * 0.4 + band));
}
inline double LevelValue(int level, int i) {
    if (level == 0) {
        // Noise is 26 on every 13th reading and 0 otherwise.
        return i % 13 == 0 ? 26 : 0;
    }
    // Stays within 20..80, under the level chart's Y maximum of 102.
    return 50 + 30 * std::sin(i * 0.2 + level * 1.7);
}

inline std::wstring ClockText(int second) {
    wchar_t buf[16];
    // Minutes wrap at 60 under a fixed hour: second 75 gives 09:01:15. Eight characters plus the
    // terminator fit the buffer.
    std::swprintf(buf, 16, L"09:%02d:%02d", (second / 60) % 60, second % 60);
    return buf;
}

/// Full windows: 15,362 raw points, 32 points in every band and level series.
inline void FillWaveChart(CXTPChartControl& chart) {
    // Two points past the limit make n reach kRawLimit + 1, so the last append slides the view
    // once.
    for (int i = 0; i < kRawLimit + 2; ++i) {
        AppendLikeView(chart, 0, RawSample(i), kRawLimit, true, L"");
    }
    for (int i = 0; i < kBandLimit + 2; ++i) {
        // Readings are interleaved across bands, as they arrive together; band b is series 1 + b.
        for (int b = 0; b < 8; ++b) {
            AppendLikeView(chart, 1 + b, BandValue(b, i), kBandLimit, false, ClockText(i));
        }
    }
}

inline void FillLevelChart(CXTPChartControl& chart) {
    // Each level series gets 32 points, and the last one slides the view.
    for (int i = 0; i < kBandLimit + 2; ++i) {
        for (int l = 0; l < 3; ++l) {
            AppendLikeView(chart, l, LevelValue(l, i), kBandLimit, false, ClockText(i));
        }
    }
}

}  // namespace chart_test
