// CVarnothView: the form view with the two charts. The upper chart shows the
// raw wave and the eight band powers, the lower one noise, attention and
// meditation. Every reading that the document hands over becomes one point
// appended to its series; once a series outgrows its window, the X view
// slides with the newest point while the user has not moved it away.
//
// User-interface thread only (framework calls, WM_SIZE, and OnUpdate from
// the document's reactions inside the 100 ms timer).
#pragma once

#include <cstdint>

#include "app/chart_wnd.hpp"
#include "app/resource.h"
#include "platform/win/view.hpp"

/// A time of day packed as hour*1000000 + minute*10000 + second*100 +
/// centisecond. Its text lives in one buffer that every value shares, so
/// copy it before the next Format (user-interface thread only).
class TimeOfDay {
public:
    /// The local time now.
    TimeOfDay();
    /// A given time (tests).
    TimeOfDay(int hour, int minute, int second, int centisecond);

    void Set(int hour, int minute, int second, int centisecond);
    std::int32_t Value() const { return m_value; }
    /// "%H:%M:%S" of the value; the centiseconds are not shown.
    const wchar_t* Format() const;

private:
    std::int32_t m_value = 0;
    static wchar_t s_text[1024];
};

/// The hints of the upper chart's series, by series index.
extern const std::int32_t WaveChartHints[9];
/// The hints of the lower chart's series, by series index.
extern const std::int32_t LevelChartHints[3];

class CVarnothView : public CFormView {
    DECLARE_DYNCREATE(CVarnothView)
protected:
    CVarnothView();

public:
    enum { IDD = IDD_CHART_FORM };

    ~CVarnothView() override;

    // Framework steps.
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void OnInitialUpdate() override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;

    // The view's own operations (public for the tests).
    void LayoutCharts();
    void SetupWaveChart();
    void SetupLevelChart();
    static CXTPChartSeries* AddAreaSeries(CXTPChartSeriesCollection* pSeries, const wchar_t* name,
                                          std::uint32_t color);
    void AddRawPoint(std::int32_t value);
    void AddBandPoint(std::int32_t hint, std::int32_t value);
    void AddLevelPoint(std::int32_t hint, float value);

    CChartWnd m_chartWave;
    CChartWnd m_chartLevels;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnSize(UINT nType, int cx, int cy) override;

    DECLARE_MESSAGE_MAP()

private:
    struct PointRule;
    static void AddPoint(CXTPChartControl& chart, const PointRule& rule, std::int32_t hint,
                         double value);
};
