/*
 * Implements the chart model: its setters, its compact point storage and the control's hooks. Each
 * setter stores its value and then calls Changed or ViewChanged. Those calls reach the Engine only
 * when the element is attached, so a property change becomes a scheduled redraw and never a draw.
 * A point collection keeps values and any non-default arguments in deques indexed from dropped_,
 * rebuilds point objects on demand in GetAt, and tells the engine about every Add. The control
 * creates the engine first and then the content, and on destruction removes the content before
 * clearing the engine's pointer to it.
 */
#include "platform/chart/chart_control.hpp"

#include "platform/chart/chart_engine.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <iterator>

using xtpchart_detail::Engine;

// ---------------------------------------------------------------- elements

void CXTPChartElement::Changed() {
    // A detached element (engine_ null) only keeps its new value; no redraw is scheduled.
    if (engine_) {
        engine_->Schedule(Engine::kFull);
    }
}

void CXTPChartSeriesStyle::SetColor(CXTPChartColor color) {
    color_ = color;
    Changed();
}

void CXTPChartDiagram2DSeriesStyle::SetSecondaryAxisX(bool on) {
    secondaryX_ = on;
    if (engine_) {
        // Moving a series to or from a secondary axis changes which axes it is plotted against, so
        // the engine's structure is marked dirty as well as redrawn.
        engine_->structureDirty = true;
    }
    Changed();
}

void CXTPChartDiagram2DSeriesStyle::SetSecondaryAxisY(bool on) {
    secondaryY_ = on;
    if (engine_) {
        engine_->structureDirty = true;
    }
    Changed();
}

void CXTPChartLineStyle::SetThickness(int thickness) {
    thickness_ = thickness;
    Changed();
}

CXTPChartFastLineSeriesStyle::CXTPChartFastLineSeriesStyle() = default;
CXTPChartFastLineSeriesStyle::~CXTPChartFastLineSeriesStyle() = default;

void CXTPChartFastLineSeriesStyle::SetAntialiasing(bool on) {
    antialiasing_ = on;
    Changed();
}

void CXTPChartSeriesLabel::SetVisible(bool on) {
    visible_ = on;
    Changed();
}

void CXTPChartMarker::SetVisible(bool on) {
    visible_ = on;
    Changed();
}

CXTPChartAreaSeriesStyle::CXTPChartAreaSeriesStyle() = default;
CXTPChartAreaSeriesStyle::~CXTPChartAreaSeriesStyle() = default;

void CXTPChartAreaSeriesStyle::SetTransparency(int alpha) {
    // Out-of-range input is pinned, not rejected: 300 becomes 255 and -5 becomes 0.
    transparency_ = std::clamp(alpha, 0, 255);
    Changed();
}

// ---------------------------------------------------------------- points

CXTPChartSeriesPoint::CXTPChartSeriesPoint(double argument, double value)
    : number_(argument), value_(value) {}

CXTPChartSeriesPoint::CXTPChartSeriesPoint(int argument, double value)
    : number_(argument), value_(value) {}

// A null pointer still makes a text argument, with empty text.
CXTPChartSeriesPoint::CXTPChartSeriesPoint(const wchar_t* argument, double value)
    : text_(argument ? argument : L""), value_(value), isText_(true) {}

CXTPChartSeriesPoint::CXTPChartSeriesPoint(const std::wstring& argument, double value)
    : text_(argument), value_(value), isText_(true) {}

namespace {

std::wstring FormatNumber(double number) {
    // Whole numbers under 1e15 in magnitude are exact as doubles and fit a long long, so they
    // print with no decimals (42.0 gives "42"). Anything else goes through %g (2.5 gives "2.5",
    // 1e20 gives "1e+20").
    if (std::fabs(number) < 1e15 && number == std::trunc(number)) {
        return std::to_wstring(static_cast<long long>(number));
    }
    wchar_t buf[64];
    std::swprintf(buf, 64, L"%g", number);
    return buf;
}

// Exactly the index, so nothing needs storing: a negative zero is not.
bool IsOwnIndex(double number, std::size_t index) {
    return number == static_cast<double>(index) && !std::signbit(number);
}

// The argument stored for a point, or end: they are in index order.
template <class Argument>
typename std::deque<Argument>::const_iterator Find(const std::deque<Argument>& arguments,
                                                   std::size_t index) {
    // The binary search holds only because Add appends entries in rising index order and DropFirst
    // removes them only from the front.
    auto it = std::lower_bound(arguments.begin(), arguments.end(), index,
                               [](const Argument& a, std::size_t i) { return a.index < i; });
    return it != arguments.end() && it->index == index ? it : arguments.end();
}

}  // namespace

std::wstring CXTPChartSeriesPoint::GetArgument() const {
    return isText_ ? text_ : FormatNumber(number_);
}

CXTPChartSeriesPointCollection::~CXTPChartSeriesPointCollection() = default;

CXTPChartSeriesPoint* CXTPChartSeriesPointCollection::Add(CXTPChartSeriesPoint* point) {
    if (!point) {
        return nullptr;
    }
    // The index counts dropped points too, so it equals GetCount() before the append.
    const std::size_t index = End();
    if (point->IsTextArgument()) {
        // begin is an absolute offset that counts characters already dropped, so it stays valid
        // after DropFirst erases the front of chars_. With 10 characters dropped and 5 held, the
        // next text begins at 15.
        texts_.push_back({index, charsDropped_ + chars_.size()});
        chars_.insert(chars_.end(), point->text_.begin(), point->text_.end());
    } else if (!IsOwnIndex(point->GetArgumentValue(), index)) {
        numbers_.push_back({index, point->GetArgumentValue()});
    }
    values_.push_back(point->GetValue());
    // Clearing the map deletes every object that GetAt made, and reset deletes the previously
    // added point. This is why returned pointers last only until the next Add.
    handedOut_.clear();
    added_.reset(point);
    // A detached series still records its last point through StoreLastPoint.
    if (series_->engine_) {
        series_->engine_->OnPointAdded(series_);
    } else {
        Engine::StoreLastPoint(series_);
    }
    return point;
}

CXTPChartSeriesPoint* CXTPChartSeriesPointCollection::GetAt(int index) const {
    if (index < 0) {
        return nullptr;
    }
    const auto i = static_cast<std::size_t>(index);
    // Indices below First() were dropped. They give null even though GetCount still counts them.
    if (i < First() || i >= End()) {
        return nullptr;
    }
    // The newest point is the very object passed to Add, not a rebuilt copy.
    if (added_ && i + 1 == End()) {
        return added_.get();
    }
    // operator[] inserts an empty slot on the first request, so each index is built at most once
    // until the next Add clears the map.
    std::unique_ptr<CXTPChartSeriesPoint>& made = handedOut_[i];
    if (!made) {
        made.reset(IsTextAt(i) ? new CXTPChartSeriesPoint(ArgumentTextAt(i), ValueAt(i))
                               : new CXTPChartSeriesPoint(NumberAt(i), ValueAt(i)));
    }
    return made.get();
}

bool CXTPChartSeriesPointCollection::IsTextAt(std::size_t index) const {
    return Find(texts_, index) != texts_.end();
}

double CXTPChartSeriesPointCollection::NumberAt(std::size_t index) const {
    const auto n = Find(numbers_, index);
    // With no stored number, index 5 gives 5.0.
    return n != numbers_.end() ? n->number : static_cast<double>(index);
}

std::wstring CXTPChartSeriesPointCollection::ArgumentTextAt(std::size_t index) const {
    const auto t = Find(texts_, index);
    if (t == texts_.end()) {
        return FormatNumber(NumberAt(index));
    }
    const auto next = std::next(t);
    // A text ends where the next text begins, or at the end of chars_. Subtracting charsDropped_
    // turns absolute offsets into positions in chars_. Example: charsDropped_ 10, begins 12 and
    // 17, chars_ size 10: the texts are chars_[2,7) and chars_[7,10).
    const std::size_t end = next != texts_.end() ? next->begin : charsDropped_ + chars_.size();
    return std::wstring(chars_.begin() + static_cast<std::ptrdiff_t>(t->begin - charsDropped_),
                        chars_.begin() + static_cast<std::ptrdiff_t>(end - charsDropped_));
}

// Expects at least one point to be held. The dropped index is First(), and any number or text
// entry for it sits at the front of its deque because entries are kept in index order.
void CXTPChartSeriesPointCollection::DropFirst() {
    const std::size_t index = dropped_;
    values_.pop_front();
    ++dropped_;
    if (!numbers_.empty() && numbers_.front().index == index) {
        numbers_.pop_front();
    }
    if (!texts_.empty() && texts_.front().index == index) {
        texts_.pop_front();
        // The dropped text runs up to the next text's begin, or to the end of chars_ if none
        // remain. Erasing those characters and moving charsDropped_ to that offset keeps every
        // remaining begin valid.
        const std::size_t end =
            texts_.empty() ? charsDropped_ + chars_.size() : texts_.front().begin;
        chars_.erase(chars_.begin(),
                     chars_.begin() + static_cast<std::ptrdiff_t>(end - charsDropped_));
        charsDropped_ = end;
    }
}

// ---------------------------------------------------------------- series

CXTPChartSeries::CXTPChartSeries() : points_(this), data_(new xtpchart_detail::SeriesData) {}

CXTPChartSeries::~CXTPChartSeries() {
    if (engine_) {
        engine_->Detach(this);
    }
}

void CXTPChartSeries::SetName(const std::wstring& name) {
    name_ = name;
    Changed();
}

void CXTPChartSeries::SetArgumentScaleType(int type) {
    // Any value other than numerical counts as qualitative (5 gives 0). An unchanged type returns
    // before any rebuild.
    const int t =
        type == xtpChartScaleNumerical ? xtpChartScaleNumerical : xtpChartScaleQualitative;
    if (t == scaleType_) {
        return;
    }
    scaleType_ = t;
    if (engine_) {
        engine_->OnScaleChanged(this);
    } else {
        Engine::RebuildData(this);  // keys of a detached series change all the same
    }
}

void CXTPChartSeries::SetStyle(CXTPChartSeriesStyle* style) {
    // Passing the current style again does nothing. Otherwise reset deletes the old style.
    if (style == style_.get()) {
        return;
    }
    style_.reset(style);
    if (engine_) {
        engine_->AttachStyle(this);
        engine_->structureDirty = true;
        engine_->Schedule(Engine::kFull);
    }
}

CXTPChartDiagram* CXTPChartSeries::GetDiagram() const {
    return engine_ ? engine_->DiagramOf(this) : nullptr;
}

CXTPChartSeriesCollection::~CXTPChartSeriesCollection() = default;

CXTPChartSeries* CXTPChartSeriesCollection::Add(CXTPChartSeries* series) {
    // A series whose engine_ is already set is refused, so no series is owned by two collections.
    if (!series || series->engine_) {
        return nullptr;
    }
    series_.emplace_back(series);
    engine_->Attach(series);
    return series;
}

void CXTPChartSeriesCollection::RemoveAll() {
    // Destroy after unlinking, so the engine never sees a half-removed list.
    auto old = std::move(series_);
    series_.clear();
    old.clear();
    // The set of series changed, so structure and drawing are both redone.
    engine_->structureDirty = true;
    engine_->Schedule(Engine::kFull);
}

CXTPChartSeries* CXTPChartSeriesCollection::GetAt(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= series_.size()) {
        return nullptr;
    }
    return series_[static_cast<std::size_t>(index)].get();
}

// ---------------------------------------------------------------- ranges, axes

void CXTPChartAxisRange::ViewChanged() {
    if (engine_) {
        engine_->OnRangeChanged(axis_);
    }
}

void CXTPChartAxisRange::SetAutoRange(bool on) {
    autoRange_ = on;
    ViewChanged();
}

void CXTPChartAxisRange::SetMinValue(double v) {
    min_ = v;
    // While the view is automatic, it follows the data range.
    if (viewAuto_) {
        viewMin_ = v;
    }
    ViewChanged();
}

void CXTPChartAxisRange::SetMaxValue(double v) {
    max_ = v;
    if (viewAuto_) {
        viewMax_ = v;
    }
    ViewChanged();
}

void CXTPChartAxisRange::SetViewAutoRange(bool on) {
    if (on == viewAuto_) {
        return;
    }
    viewAuto_ = on;
    // Switching on copies min and max into the view. Switching off leaves the view where it was.
    if (on) {
        viewMin_ = min_;
        viewMax_ = max_;
    }
    ViewChanged();
}

void CXTPChartAxisRange::SetViewMinValue(double v) {
    viewMin_ = v;
    ViewChanged();
}

void CXTPChartAxisRange::SetViewMaxValue(double v) {
    viewMax_ = v;
    ViewChanged();
}

// Secondary axes start hidden. Only the primary Y axis starts interlaced: the primary X axis is
// visible and not interlaced.
CXTPChartAxis::CXTPChartAxis(Engine* engine, bool horizontal, bool secondary)
    : CXTPChartElement(engine),
      horizontal_(horizontal),
      secondary_(secondary),
      visible_(!secondary),
      interlaced_(!horizontal && !secondary),
      range_(engine, this) {}

CXTPChartAxis::~CXTPChartAxis() = default;

void CXTPChartAxis::SetVisible(bool on) {
    visible_ = on;
    Changed();
}

void CXTPChartAxis::SetInterlaced(bool on) {
    interlaced_ = on;
    Changed();
}

void CXTPChartAxis::SetAllowZoom(bool on) {
    allowZoom_ = on;
    Changed();
}

void CXTPChartAxis::SetMinorCount(int count) {
    // A negative count becomes 0.
    minorCount_ = std::max(0, count);
    Changed();
}

void CXTPChartFillStyle::SetFillMode(int mode) {
    mode_ = mode;
    Changed();
}

// ---------------------------------------------------------------- diagram, content

CXTPChartDiagram2D::CXTPChartDiagram2D(Engine* engine)
    : CXTPChartDiagram(engine),
      axisX_(engine, true, false),
      axisY_(engine, false, false),
      axisX2_(engine, true, true),
      axisY2_(engine, false, true),
      pane_(engine) {}

CXTPChartDiagram2D::~CXTPChartDiagram2D() = default;

void CXTPChartDiagram2D::SetAllowZoom(bool on) {
    allowZoom_ = on;
    Changed();
}

void CXTPChartDiagram2D::SetAllowScroll(bool on) {
    allowScroll_ = on;
    Changed();
}

CXTPChartDiagram* CXTPChartDiagramCollection::GetAt(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= diagrams_.size()) {
        return nullptr;
    }
    return diagrams_[static_cast<std::size_t>(index)].get();
}

void CXTPChartLegend::SetVisible(bool on) {
    visible_ = on;
    Changed();
}

CXTPChartContent::CXTPChartContent(Engine* engine) : legend_(engine), series_(engine) {}

CXTPChartContent::~CXTPChartContent() {
    // Series first: they unhook their graphs while the diagram still exists.
    series_.RemoveAll();
}

// ---------------------------------------------------------------- control

CXTPChartControl::CXTPChartControl() : engine_(new Engine) {
    // The content gets the engine before the engine gets the content. Only then is the first full
    // redraw queued.
    content_.reset(new CXTPChartContent(engine_.get()));
    engine_->content = content_.get();
    engine_->Schedule(Engine::kFull);
}

CXTPChartControl::~CXTPChartControl() {
    // The content and its series, which detach themselves, go while the engine still lives. The
    // pointer is then cleared so the engine holds no dangling content.
    content_.reset();
    engine_->content = nullptr;
}

CXTPChartContent* CXTPChartControl::GetContent() {
    return content_.get();
}

QWidget* CXTPChartControl::GetWidget() const {
    return engine_->plot;
}

QCustomPlot* CXTPChartControl::GetPlot() const {
    return engine_->plot;
}

void CXTPChartControl::FlushRedraw() {
    // Does nothing when no redraw is scheduled.
    if (engine_->scheduled) {
        engine_->Flush();
    }
}

bool CXTPChartControl::IsRedrawPending() const {
    return engine_->scheduled;
}

int CXTPChartControl::GetFullRedrawCount() const {
    return engine_->fullCount;
}

int CXTPChartControl::GetLayerRedrawCount() const {
    return engine_->layerCount;
}

void CXTPChartControl::InvalidateAll() {
    engine_->Schedule(Engine::kFull);
}

void CXTPChartControl::GetDrawnRange(CXTPChartAxis* axis, double* lower, double* upper) const {
    QCPAxis* q = engine_->ToQcp(axis);
    // An axis that ToQcp maps to null reports a default QCPRange. Null out-pointers are skipped.
    const QCPRange r = q ? q->range() : QCPRange();
    if (lower)
        *lower = r.lower;
    if (upper)
        *upper = r.upper;
}

std::vector<std::wstring> CXTPChartControl::GetDrawnTickLabels(CXTPChartAxis* axis) const {
    std::vector<std::wstring> out;
    // An axis with no QCustomPlot counterpart yields an empty list.
    if (QCPAxis* q = engine_->ToQcp(axis)) {
        for (const QString& s : q->tickVectorLabels()) {
            out.push_back(s.toStdWString());
        }
    }
    return out;
}
