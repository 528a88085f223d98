// The chart's drawing engine, internal to platform/chart: it draws a
// control's model with QCustomPlot.
//
// The model tells the engine what changed (a point, a range, a style, the
// series list); the engine schedules one redraw for the next turn of the event
// loop and, when it runs, syncs the model's series, styles, legend and axes
// to the plot, fits the ranges that follow the data, applies the views, and
// redraws either everything or the fast-line layer alone. The fast-line layer
// is redrawn and repainted only where its lines were and are now, so a tick
// that only appends raw samples leaves the other buffers, and the rest of the
// widget, untouched. Of the paint buffers, the lowest (background, grid,
// areas) is opaque, so painting it is a copy, and the top one (axes and
// legend) is composed only around the diagram's interior while it holds
// nothing there. The engine also drops the stored points that no view can
// bring back, and writes the user's zoom and scroll back into the model's
// view ranges.
//
// Threads: the user-interface thread only, like the model.
#pragma once

#include <QPointer>
#include <QSharedPointer>
#include <algorithm>
#include <cstddef>

#include "platform/chart/chart_control.hpp"
#include "platform/chart/qcustomplot_include.hpp"

namespace xtpchart_detail {

class Ticker;
class FastLayer;

/// The drawn rows of one series (16 bytes each: X position and value).
///
/// QCustomPlot's container appends into a vector that doubles when full, so
/// a series that keeps every point for hours would carry up to as many unused
/// rows as used ones, in steps of several megabytes. Append grows the vector
/// by an eighth instead (at least 256 rows), so at most about a ninth of it
/// is ever unused; the copies made when it grows add up to about eight per
/// row over a series' life.
class GraphData : public QCPGraphDataContainer {
public:
    void Append(const QCPGraphData& row) {
        if (mData.size() == mData.capacity()) {
            mData.reserve(mData.size() + std::max<qsizetype>(256, mData.size() / 8));
        }
        add(row);
    }
};

/// What a series keeps beside its points: the drawn data (keys already
/// mapped to X positions, shared with the graph so nothing is copied) and
/// the graph while the series is drawn.
struct SeriesData {
    QSharedPointer<GraphData> data{new GraphData};
    QPointer<QCPGraph> graph;
    // Extremes of every point ever added, dropped ones included, for the
    // ranges that fit the data.
    bool any = false;
    QCPRange keys, values;

    void Add(double key, double value) {
        data->Append(QCPGraphData(key, value));
        Extend(key, value);
    }
    void Reset(const QVector<QCPGraphData>& rows) {
        data->set(rows, false);
        any = false;
        for (const QCPGraphData& r : rows) {
            Extend(r.key, r.value);
        }
    }

private:
    void Extend(double key, double value) {
        if (!any) {
            keys = QCPRange(key, key);
            values = QCPRange(value, value);
            any = true;
        } else {
            keys.expand(key);
            values.expand(value);
        }
    }
};

class Engine {
public:
    enum Level { kNone = 0, kLayer = 1, kFull = 2 };

    Engine();
    ~Engine();

    QPointer<QCustomPlot> plot;
    CXTPChartContent* content = nullptr;
    CXTPChartDiagram2D* diagram = nullptr;
    FastLayer* fastLayer = nullptr;
    QCPLayoutGrid* side = nullptr;  // the legend's column
    QSharedPointer<Ticker> tickers[4];
    Level pending = kNone;
    bool scheduled = false;
    bool applying = false;
    bool structureDirty = true;
    int fullCount = 0;
    int layerCount = 0;

    void Schedule(Level level);
    void Flush();

    // Model events.
    void OnPointAdded(CXTPChartSeries* series);
    void OnRangeChanged(CXTPChartAxis* axis);
    void OnScaleChanged(CXTPChartSeries* series);
    void Attach(CXTPChartSeries* series);
    void Detach(CXTPChartSeries* series);
    void AttachStyle(CXTPChartSeries* series);

    /// Drawn data of a series, attached or not: its newest point appended,
    /// or every stored point's key mapped again.
    static void StoreLastPoint(CXTPChartSeries* series);
    static void RebuildData(CXTPChartSeries* series);

    CXTPChartDiagram2D* DiagramOf(const CXTPChartSeries* series) const;
    CXTPChartAxis* XAxisOf(const CXTPChartSeries* series) const;
    CXTPChartAxis* YAxisOf(const CXTPChartSeries* series) const;
    QCPAxis* ToQcp(const CXTPChartAxis* axis) const;
    CXTPChartAxis* FromQcp(const QCPAxis* axis) const;
    /// X position of the point at an index of its series.
    static double KeyOf(const CXTPChartSeries* series, std::size_t index);
    QString CategoryLabel(const CXTPChartAxis* axis, double tick) const;
    bool IsQualitativeAxis(const CXTPChartAxis* axis) const;
    static QCPGraph* GraphOf(const CXTPChartSeries* series) { return series->data_->graph; }
    void Trim(CXTPChartSeries* series);

private:
    void SyncStructure();
    void SyncProperties();
    bool FitRanges();
    void ApplyViews();
    void OnUserRange(QCPAxis* qaxis);
};

}  // namespace xtpchart_detail
