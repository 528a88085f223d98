// The chart control: one content with a legend, a list of series and the
// diagrams they are drawn in. This is the model the view works with; the
// engine in chart_engine.hpp draws it with QCustomPlot.
//
// Object model. A CXTPChartControl owns one CXTPChartContent. The content
// owns its legend, its series (CXTPChartSeriesCollection::Add takes the
// series) and its diagrams. A series owns its style (SetStyle takes it and
// deletes the one it replaces) and its points (Add takes the point object and
// stores what it holds; see "What a stored point costs"). Giving a series a
// two-dimensional style binds it to the chart's one CXTPChartDiagram2D,
// created for the first such series and kept for the lifetime of the
// control, so its axes and ranges survive RemoveAll.
//
// Argument scales. On the numerical scale a point's X position is its
// numeric argument (a text argument counts as its index). On the qualitative
// scale (the default) a point's X position is its index in its own series:
// points of different series with the same index share one category. A
// category is labelled with the argument text of the first series, in list
// order, that holds a point at that index; a numeric argument is shown as its
// number.
//
// Repainting. Every property change and every appended point schedules one
// redraw for the next turn of the event loop; nothing is drawn synchronously.
// A turn in which only fast-line series got points (and only hidden axes that
// show nothing but fast-line series moved) redraws the fast-line layer alone.
//
// Stored points. Views only move forward while a series grows, so a point
// that lies more than one view width left of its X axis's view can never be
// seen again: it is dropped when the next point arrives, unless that axis
// fits its range to the data or the user may zoom or scroll it. A series whose
// view shows its last w points thus holds about 2w of them, however long it
// runs. Counts, X positions and labels go on as if every point were still
// there; GetAt returns null for a dropped point.
//
// What a stored point costs. A series that the user may scroll keeps every
// point for as long as the chart runs (the level chart, at one point a second
// in each of three series), so a point is not kept as an object. The
// collection keeps its value (8 bytes) in a chunked deque; its argument costs
// nothing when it is the number of its own index, which is what the view
// gives every point without a time; any other number costs 16 bytes (index
// and number), and a text 16 bytes plus 4 a character, end to end in one
// chunked store with no heap block of its own (a time of day: 48 bytes, once
// every ten points). The engine keeps the drawn row, X position and value, in
// 16 bytes, in a vector that grows by an eighth. A level point thus costs
// about 8 + 16 + 2 (growth room) + 4.8 (its share of a time) = 31 bytes, some
// 110 KiB an hour for each level series. GetAt makes a point object from
// this on demand.
//
// Threads: everything here belongs to the user-interface thread, and a
// QApplication must exist before a control is made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QWidget;
class QCustomPlot;

namespace xtpchart_detail {
class Engine;
struct SeriesData;
}  // namespace xtpchart_detail

/// A 32-bit ARGB colour; default-constructed, it is empty (not set).
class CXTPChartColor {
public:
    CXTPChartColor() = default;
    CXTPChartColor(std::uint32_t argb) : argb_(argb), set_(true) {}  // NOLINT: implicit on purpose

    std::uint32_t GetValue() const { return argb_; }
    bool IsEmpty() const { return !set_; }
    bool operator==(const CXTPChartColor& o) const {
        return set_ == o.set_ && (!set_ || argb_ == o.argb_);
    }
    bool operator!=(const CXTPChartColor& o) const { return !(*this == o); }

private:
    std::uint32_t argb_ = 0;
    bool set_ = false;
};

enum XTPChartScaleType { xtpChartScaleQualitative = 0, xtpChartScaleNumerical = 1 };
enum XTPChartFillMode { xtpChartFillEmpty = 0, xtpChartFillSolid = 1, xtpChartFillGradient = 2 };

class CXTPChartControl;
class CXTPChartSeries;
class CXTPChartAxis;
class CXTPChartDiagram2D;

/// Base of the chart objects that belong to a control and redraw it when
/// they change.
class CXTPChartElement {
public:
    CXTPChartElement(const CXTPChartElement&) = delete;
    CXTPChartElement& operator=(const CXTPChartElement&) = delete;
    virtual ~CXTPChartElement() = default;

protected:
    CXTPChartElement() = default;
    explicit CXTPChartElement(xtpchart_detail::Engine* engine) : engine_(engine) {}
    void Changed();  // schedules a full redraw when attached

    xtpchart_detail::Engine* engine_ = nullptr;
    friend class xtpchart_detail::Engine;
};

// ---------------------------------------------------------------- styles

class CXTPChartSeriesStyle : public CXTPChartElement {
public:
    ~CXTPChartSeriesStyle() override = default;

    /// Empty: the control picks the series' automatic colour.
    void SetColor(CXTPChartColor color);
    CXTPChartColor GetColor() const { return color_; }

protected:
    CXTPChartSeriesStyle() = default;

private:
    CXTPChartColor color_;
};

/// A style drawn in the two-dimensional diagram.
class CXTPChartDiagram2DSeriesStyle : public CXTPChartSeriesStyle {
public:
    void SetSecondaryAxisX(bool on);
    bool GetSecondaryAxisX() const { return secondaryX_; }
    void SetSecondaryAxisY(bool on);
    bool GetSecondaryAxisY() const { return secondaryY_; }

protected:
    CXTPChartDiagram2DSeriesStyle() = default;

private:
    bool secondaryX_ = false;
    bool secondaryY_ = false;
};

class CXTPChartLineStyle : public CXTPChartElement {
public:
    void SetThickness(int thickness);  // pixels, at least 1 is drawn
    int GetThickness() const { return thickness_; }

private:
    friend class CXTPChartFastLineSeriesStyle;
    friend class xtpchart_detail::Engine;
    CXTPChartLineStyle() = default;
    int thickness_ = 1;
};

/// A polyline drawn on a buffered layer of its own, decimated to the pixel
/// columns of the visible X range.
class CXTPChartFastLineSeriesStyle : public CXTPChartDiagram2DSeriesStyle {
public:
    CXTPChartFastLineSeriesStyle();
    ~CXTPChartFastLineSeriesStyle() override;

    void SetAntialiasing(bool on);
    bool GetAntialiasing() const { return antialiasing_; }
    CXTPChartLineStyle* GetLineStyle() { return &line_; }

private:
    friend class xtpchart_detail::Engine;
    bool antialiasing_ = false;
    CXTPChartLineStyle line_;
};

class CXTPChartSeriesLabel : public CXTPChartElement {
public:
    void SetVisible(bool on);
    bool GetVisible() const { return visible_; }

private:
    friend class CXTPChartAreaSeriesStyle;
    friend class xtpchart_detail::Engine;
    CXTPChartSeriesLabel() = default;
    bool visible_ = true;
};

class CXTPChartMarker : public CXTPChartElement {
public:
    void SetVisible(bool on);
    bool GetVisible() const { return visible_; }

private:
    friend class CXTPChartAreaSeriesStyle;
    friend class xtpchart_detail::Engine;
    CXTPChartMarker() = default;
    bool visible_ = true;
};

/// A line with the area down to zero filled in the series colour, whose alpha
/// is replaced by the transparency (0 invisible .. 255 opaque).
class CXTPChartAreaSeriesStyle : public CXTPChartDiagram2DSeriesStyle {
public:
    CXTPChartAreaSeriesStyle();
    ~CXTPChartAreaSeriesStyle() override;

    void SetTransparency(int alpha);  // clamped to 0..255
    int GetTransparency() const { return transparency_; }
    CXTPChartSeriesLabel* GetLabel() { return &label_; }
    CXTPChartMarker* GetMarker() { return &marker_; }

private:
    friend class xtpchart_detail::Engine;
    int transparency_ = 135;
    CXTPChartSeriesLabel label_;
    CXTPChartMarker marker_;
};

// ---------------------------------------------------------------- points

class CXTPChartSeriesPoint {
public:
    CXTPChartSeriesPoint(double argument, double value);
    CXTPChartSeriesPoint(int argument, double value);
    CXTPChartSeriesPoint(const wchar_t* argument, double value);
    CXTPChartSeriesPoint(const std::wstring& argument, double value);
    CXTPChartSeriesPoint(const CXTPChartSeriesPoint&) = delete;
    CXTPChartSeriesPoint& operator=(const CXTPChartSeriesPoint&) = delete;

    /// The argument as text: the text given, or the number formatted.
    std::wstring GetArgument() const;
    /// The numeric argument; 0 for a text argument.
    double GetArgumentValue() const { return number_; }
    bool IsTextArgument() const { return isText_; }
    double GetValue() const { return value_; }

private:
    friend class CXTPChartSeriesPointCollection;
    std::wstring text_;
    double number_ = 0;
    double value_ = 0;
    bool isText_ = false;
};

/// The points of one series, stored compactly (see "What a stored point
/// costs" above): what each point holds, not the point objects.
class CXTPChartSeriesPointCollection {
public:
    CXTPChartSeriesPointCollection(const CXTPChartSeriesPointCollection&) = delete;
    CXTPChartSeriesPointCollection& operator=(const CXTPChartSeriesPointCollection&) = delete;
    ~CXTPChartSeriesPointCollection();

    /// Appends the point's argument and value and takes the point; returns
    /// it, valid until the next Add (null stays null and adds nothing).
    CXTPChartSeriesPoint* Add(CXTPChartSeriesPoint* point);
    /// Every point ever appended, including the dropped ones.
    int GetCount() const { return static_cast<int>(dropped_ + values_.size()); }
    /// The point at an index, made from what is stored; it stays valid until
    /// the next Add to this collection, and asking again for the same index
    /// meanwhile gives the same point. Null when index is out of range or
    /// the point was dropped.
    CXTPChartSeriesPoint* GetAt(int index) const;
    /// Points still held (test hook).
    int GetStoredCount() const { return static_cast<int>(values_.size()); }

private:
    friend class CXTPChartSeries;
    friend class xtpchart_detail::Engine;
    explicit CXTPChartSeriesPointCollection(CXTPChartSeries* series) : series_(series) {}

    // A numeric argument other than the point's own index.
    struct NumberArgument {
        std::size_t index;
        double number;
    };
    // A text argument: its characters start at `begin` in chars_ (counted
    // from the first character ever stored) and end where the next text's
    // begin, or the last character.
    struct TextArgument {
        std::size_t index;
        std::size_t begin;
    };

    // Indices of the points held: [First(), End()).
    std::size_t First() const { return dropped_; }
    std::size_t End() const { return dropped_ + values_.size(); }
    double ValueAt(std::size_t index) const { return values_[index - dropped_]; }
    bool IsTextAt(std::size_t index) const;
    /// The numeric argument; the index itself unless another number was given.
    double NumberAt(std::size_t index) const;
    /// The argument as text: the text given, or the number formatted.
    std::wstring ArgumentTextAt(std::size_t index) const;
    /// Drops the oldest point held, with its argument.
    void DropFirst();

    CXTPChartSeries* series_;
    std::deque<double> values_;
    std::deque<NumberArgument> numbers_;
    std::deque<TextArgument> texts_;
    std::deque<wchar_t> chars_;
    std::size_t dropped_ = 0;
    std::size_t charsDropped_ = 0;
    // The points handed out since the last Add: the one appended, and those
    // that GetAt made.
    std::unique_ptr<CXTPChartSeriesPoint> added_;
    mutable std::map<std::size_t, std::unique_ptr<CXTPChartSeriesPoint>> handedOut_;
};

// ---------------------------------------------------------------- series

class CXTPChartDiagram;

class CXTPChartSeries : public CXTPChartElement {
public:
    CXTPChartSeries();
    ~CXTPChartSeries() override;

    void SetName(const std::wstring& name);
    const std::wstring& GetName() const { return name_; }
    /// xtpChartScaleQualitative (0, the default) or xtpChartScaleNumerical (1).
    void SetArgumentScaleType(int type);
    int GetArgumentScaleType() const { return scaleType_; }
    /// Takes the style; null removes it.
    void SetStyle(CXTPChartSeriesStyle* style);
    CXTPChartSeriesStyle* GetStyle() const { return style_.get(); }
    CXTPChartSeriesPointCollection* GetPoints() { return &points_; }
    /// The diagram the series is drawn in; null while it has no 2-D style or
    /// belongs to no chart.
    CXTPChartDiagram* GetDiagram() const;

private:
    friend class CXTPChartSeriesPointCollection;
    friend class CXTPChartSeriesCollection;
    friend class xtpchart_detail::Engine;

    std::wstring name_;
    int scaleType_ = xtpChartScaleQualitative;
    std::unique_ptr<CXTPChartSeriesStyle> style_;
    CXTPChartSeriesPointCollection points_;
    std::unique_ptr<xtpchart_detail::SeriesData> data_;
};

class CXTPChartSeriesCollection {
public:
    CXTPChartSeriesCollection(const CXTPChartSeriesCollection&) = delete;
    CXTPChartSeriesCollection& operator=(const CXTPChartSeriesCollection&) = delete;
    ~CXTPChartSeriesCollection();

    /// Appends and takes the series; returns it. Null, or a series that
    /// already belongs to a chart, adds nothing and returns null.
    CXTPChartSeries* Add(CXTPChartSeries* series);
    void RemoveAll();
    int GetCount() const { return static_cast<int>(series_.size()); }
    CXTPChartSeries* GetAt(int index) const;

private:
    friend class CXTPChartContent;
    friend class xtpchart_detail::Engine;
    explicit CXTPChartSeriesCollection(xtpchart_detail::Engine* engine) : engine_(engine) {}

    xtpchart_detail::Engine* engine_;
    std::vector<std::unique_ptr<CXTPChartSeries>> series_;
};

// ---------------------------------------------------------------- diagram

/// An axis's data range and the part of it in view.
///
/// A new range fits the data (AutoRange on), views the whole range
/// (ViewAutoRange on) and spans 0 to 1. While ViewAutoRange is on, setting
/// MinValue or MaxValue sets ViewMinValue or ViewMaxValue to the same value,
/// and so does the control when AutoRange fits the data. Switching
/// ViewAutoRange on copies MinValue and MaxValue into the view; switching it
/// off, or setting the value it already has, changes nothing else.
class CXTPChartAxisRange : public CXTPChartElement {
public:
    void SetAutoRange(bool on);
    bool GetAutoRange() const { return autoRange_; }
    void SetMinValue(double v);
    double GetMinValue() const { return min_; }
    void SetMaxValue(double v);
    double GetMaxValue() const { return max_; }
    void SetViewAutoRange(bool on);
    bool GetViewAutoRange() const { return viewAuto_; }
    void SetViewMinValue(double v);
    double GetViewMinValue() const { return viewMin_; }
    void SetViewMaxValue(double v);
    double GetViewMaxValue() const { return viewMax_; }

private:
    friend class CXTPChartAxis;
    friend class xtpchart_detail::Engine;
    CXTPChartAxisRange(xtpchart_detail::Engine* engine, CXTPChartAxis* axis)
        : CXTPChartElement(engine), axis_(axis) {}
    void ViewChanged();

    CXTPChartAxis* axis_;
    bool autoRange_ = true;
    bool viewAuto_ = true;
    double min_ = 0, max_ = 1, viewMin_ = 0, viewMax_ = 1;
};

class CXTPChartAxis : public CXTPChartElement {
public:
    ~CXTPChartAxis() override;

    void SetVisible(bool on);
    bool GetVisible() const { return visible_; }
    /// Alternate bands between the major ticks.
    void SetInterlaced(bool on);
    bool GetInterlaced() const { return interlaced_; }
    /// Whether the user may zoom (wheel) and scroll (drag) this axis, as far
    /// as the diagram's AllowZoom and AllowScroll permit.
    void SetAllowZoom(bool on);
    bool GetAllowZoom() const { return allowZoom_; }
    /// Minor ticks between two major ticks.
    void SetMinorCount(int count);
    int GetMinorCount() const { return minorCount_; }
    CXTPChartAxisRange* GetRange() { return &range_; }

    bool IsSecondary() const { return secondary_; }
    bool IsHorizontal() const { return horizontal_; }

private:
    friend class CXTPChartDiagram2D;
    friend class xtpchart_detail::Engine;
    CXTPChartAxis(xtpchart_detail::Engine* engine, bool horizontal, bool secondary);

    bool horizontal_;
    bool secondary_;
    bool visible_;
    bool interlaced_;
    bool allowZoom_ = true;
    int minorCount_ = 4;
    CXTPChartAxisRange range_;
};

class CXTPChartFillStyle : public CXTPChartElement {
public:
    /// xtpChartFillEmpty (0), xtpChartFillSolid (1) or xtpChartFillGradient (2).
    void SetFillMode(int mode);
    int GetFillMode() const { return mode_; }

private:
    friend class CXTPChartDiagram2DPane;
    friend class xtpchart_detail::Engine;
    explicit CXTPChartFillStyle(xtpchart_detail::Engine* engine) : CXTPChartElement(engine) {}
    int mode_ = xtpChartFillGradient;
};

class CXTPChartDiagram2DPane : public CXTPChartElement {
public:
    CXTPChartFillStyle* GetBackgroundFillStyle() { return &fill_; }

private:
    friend class CXTPChartDiagram2D;
    friend class xtpchart_detail::Engine;
    explicit CXTPChartDiagram2DPane(xtpchart_detail::Engine* engine)
        : CXTPChartElement(engine), fill_(engine) {}
    CXTPChartFillStyle fill_;
};

class CXTPChartDiagram : public CXTPChartElement {
public:
    ~CXTPChartDiagram() override = default;

protected:
    explicit CXTPChartDiagram(xtpchart_detail::Engine* engine) : CXTPChartElement(engine) {}
};

/// The two-dimensional diagram: primary axes at the bottom and left,
/// secondary axes at the top and right. Secondary axes start hidden; a
/// secondary X axis is never drawn.
class CXTPChartDiagram2D : public CXTPChartDiagram {
public:
    ~CXTPChartDiagram2D() override;

    CXTPChartAxis* GetAxisX() { return &axisX_; }
    CXTPChartAxis* GetAxisY() { return &axisY_; }
    CXTPChartAxis* GetSecondaryAxisX() { return &axisX2_; }
    CXTPChartAxis* GetSecondaryAxisY() { return &axisY2_; }
    CXTPChartDiagram2DPane* GetPane() { return &pane_; }
    /// Wheel zoom on the axes that allow it; off for a new diagram.
    void SetAllowZoom(bool on);
    bool GetAllowZoom() const { return allowZoom_; }
    /// Drag scrolling on the axes that allow zoom; on for a new diagram.
    void SetAllowScroll(bool on);
    bool GetAllowScroll() const { return allowScroll_; }

private:
    friend class xtpchart_detail::Engine;
    explicit CXTPChartDiagram2D(xtpchart_detail::Engine* engine);

    CXTPChartAxis axisX_, axisY_, axisX2_, axisY2_;
    CXTPChartDiagram2DPane pane_;
    bool allowZoom_ = false;
    bool allowScroll_ = true;
};

class CXTPChartDiagramCollection {
public:
    CXTPChartDiagramCollection(const CXTPChartDiagramCollection&) = delete;
    CXTPChartDiagramCollection& operator=(const CXTPChartDiagramCollection&) = delete;

    int GetCount() const { return static_cast<int>(diagrams_.size()); }
    CXTPChartDiagram* GetAt(int index) const;

private:
    friend class CXTPChartContent;
    friend class xtpchart_detail::Engine;
    CXTPChartDiagramCollection() = default;
    std::vector<std::unique_ptr<CXTPChartDiagram>> diagrams_;
};

// ---------------------------------------------------------------- content

class CXTPChartLegend : public CXTPChartElement {
public:
    /// Off for a new chart. The legend stands right of the diagram and lists
    /// every drawn series by name.
    void SetVisible(bool on);
    bool GetVisible() const { return visible_; }

private:
    friend class CXTPChartContent;
    friend class xtpchart_detail::Engine;
    explicit CXTPChartLegend(xtpchart_detail::Engine* engine) : CXTPChartElement(engine) {}
    bool visible_ = false;
};

class CXTPChartContent {
public:
    CXTPChartContent(const CXTPChartContent&) = delete;
    CXTPChartContent& operator=(const CXTPChartContent&) = delete;
    ~CXTPChartContent();

    CXTPChartLegend* GetLegend() { return &legend_; }
    CXTPChartSeriesCollection* GetSeries() { return &series_; }
    CXTPChartDiagramCollection* GetDiagrams() { return &diagrams_; }

private:
    friend class CXTPChartControl;
    friend class xtpchart_detail::Engine;
    explicit CXTPChartContent(xtpchart_detail::Engine* engine);

    CXTPChartLegend legend_;
    CXTPChartSeriesCollection series_;
    CXTPChartDiagramCollection diagrams_;
};

// ---------------------------------------------------------------- control

class CXTPChartControl {
public:
    CXTPChartControl();
    CXTPChartControl(const CXTPChartControl&) = delete;
    CXTPChartControl& operator=(const CXTPChartControl&) = delete;
    /// Deletes the widget too, unless its parent has deleted it already.
    ~CXTPChartControl();

    CXTPChartContent* GetContent();

    /// The widget that shows the chart, for the window layer to place. Its
    /// parent may take it over; the control never touches a deleted widget.
    QWidget* GetWidget() const;

    // Test and benchmark hooks.
    /// Runs a scheduled redraw now instead of on the next event-loop turn.
    void FlushRedraw();
    bool IsRedrawPending() const;
    /// Redraws done so far: of everything, and of the fast-line layer alone.
    int GetFullRedrawCount() const;
    int GetLayerRedrawCount() const;
    /// Schedules a redraw of everything (the naive way of the benchmark).
    void InvalidateAll();
    /// The X range drawn for an axis after the last redraw.
    void GetDrawnRange(CXTPChartAxis* axis, double* lower, double* upper) const;
    /// The text drawn under the major ticks of an axis after the last redraw.
    std::vector<std::wstring> GetDrawnTickLabels(CXTPChartAxis* axis) const;
    QCustomPlot* GetPlot() const;

private:
    std::unique_ptr<xtpchart_detail::Engine> engine_;
    std::unique_ptr<CXTPChartContent> content_;
};
