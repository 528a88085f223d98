#include "platform/chart/chart_engine.hpp"

#include <QCoreApplication>
#include <QImage>
#include <QMetaObject>
#include <QPaintEvent>
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace xtpchart_detail {

namespace {

// Automatic series colours, by position in the series list. Dark first, so
// that a line drawn over translucent areas stays readable.
const QRgb kPalette[] = {0xFF1F2F7F, 0xFFAA4643, 0xFF89A54E, 0xFF71588F,
                         0xFF4198AF, 0xFFDB843D, 0xFF93A9CF, 0xFFD19392};

QColor ToQColor(std::uint32_t argb) {
    return QColor::fromRgba(static_cast<QRgb>(argb));
}

/// The graph of a fast-line series. It remembers where it drew, so that its
/// layer can redraw and repaint that part alone.
class FastLineGraph : public QCPGraph {
public:
    FastLineGraph(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPGraph(keyAxis, valueAxis) {}

    /// The part of the widget the last draw may have touched; empty when it
    /// drew nothing.
    QRect Drawn() const { return drawn_; }

protected:
    void draw(QCPPainter* painter) override {
        drawn_ = QRect();
        if (brush().style() != Qt::NoBrush || !scatterStyle().isNone() || lineStyle() != lsLine) {
            drawn_ = Clip();  // not just a line: assume the whole diagram
        }
        QCPGraph::draw(painter);
    }

    void drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const override {
        // Points that are not finite are gaps in the line, not drawn.
        double left = qInf(), top = qInf(), right = -qInf(), bottom = -qInf();
        for (const QPointF& p : lines) {
            if (std::isfinite(p.x()) && std::isfinite(p.y())) {
                left = std::min(left, p.x());
                right = std::max(right, p.x());
                top = std::min(top, p.y());
                bottom = std::max(bottom, p.y());
            }
        }
        if (left <= right) {
            // Antialiasing shifts by half a pixel and blends one pixel beyond
            // the pen, on either side.
            const int margin = static_cast<int>(std::ceil(std::max(1.0, pen().widthF()))) + 2;
            const QRect r = QRectF(QPointF(left, top), QPointF(right, bottom))
                                .toAlignedRect()
                                .adjusted(-margin, -margin, margin, margin);
            drawn_ |= r & Clip();
        }
        QCPGraph::drawLinePlot(painter, lines);
    }

private:
    QRect Clip() const { return clipRect().translated(0, -1); }  // as the layer clips

    mutable QRect drawn_;
};

}  // namespace

/// The buffered layer of the fast-line series. A tick that only appends to
/// them redraws this layer where its graphs were and are now, and repaints
/// just that part of the widget; the other layers' buffers stay as they are.
class FastLayer : public QCPLayer {
public:
    FastLayer(QCustomPlot* plot, const QString& name) : QCPLayer(plot, name) {}

    /// False when the layer has no buffer of its own that is up to date; the
    /// caller then replots everything.
    bool RedrawChanged() {
        QSharedPointer<QCPAbstractPaintBuffer> buffer = mPaintBuffer.toStrongRef();
        if (mode() != lmBuffered || !buffer || buffer->invalidated()) {
            return false;
        }
        const QRect before = Drawn();
        if (QCPPainter* painter = buffer->startPainting()) {
            if (painter->isActive()) {
                if (!before.isEmpty()) {
                    painter->setCompositionMode(QPainter::CompositionMode_Source);
                    painter->fillRect(before, Qt::transparent);
                    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
                }
                draw(painter);
            }
            delete painter;
            buffer->donePainting();
        }
        const QRect dirty = before | Drawn();
        if (!dirty.isEmpty()) {
            mParentPlot->update(dirty);
        }
        return true;
    }

private:
    /// Where the graphs drew last; anything else on the layer counts with its
    /// whole clip rectangle.
    QRect Drawn() const {
        QRect r;
        for (QCPLayerable* child : children()) {
            if (auto* g = dynamic_cast<FastLineGraph*>(child)) {
                r |= g->Drawn();
            } else if (child->realVisibility()) {
                r |= mParentPlot->viewport();
            }
        }
        return r;
    }
};

namespace {

/// The widget's background, drawn first into the lowest buffer rather than
/// filled under the buffers at every paint: that buffer is then opaque, and
/// a paint copies it instead of blending it.
class Canvas : public QCPLayerable {
public:
    Canvas(QCustomPlot* plot, const QString& layer, const QBrush& brush)
        : QCPLayerable(plot, layer), brush_(brush) {}

    QColor Color() const { return brush_.color(); }
    /// Whether the canvas covers every pixel of the lowest buffer with an
    /// opaque colour at every full redraw: it is visible and on the lowest
    /// layer, which shares that buffer with the layers above it.
    bool FillsLowestBuffer() const {
        const QCustomPlot* plot = parentPlot();
        return brush_.isOpaque() && realVisibility() && plot->layerCount() > 0 &&
               layer() == plot->layer(0) && layer()->mode() == QCPLayer::lmLogical;
    }

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override {
        painter->setAntialiasing(false);
    }
    // The layer clips one pixel higher than asked; reach the last row too.
    QRect clipRect() const override { return parentPlot()->viewport().adjusted(0, 0, 0, 1); }
    void draw(QCPPainter* painter) override { painter->fillRect(parentPlot()->viewport(), brush_); }

private:
    QBrush brush_;
};

/// A paint buffer over a QImage. The lowest buffer is opaque when the canvas
/// fills it: it is never cleared (the canvas overwrites every pixel anyway)
/// and drawing it onto the widget is a copy. A transparent buffer can be
/// drawn around a rectangle in which it holds nothing, which it checks
/// after every change of its content.
class ImageBuffer : public QCPAbstractPaintBuffer {
public:
    ImageBuffer(const QSize& size, double devicePixelRatio, bool opaque, const QColor& fill)
        : QCPAbstractPaintBuffer(size, devicePixelRatio), opaque_(opaque), fill_(fill) {
        reallocateBuffer();
    }

    bool Opaque() const { return opaque_; }

    QCPPainter* startPainting() override {
        emptyKnown_ = false;
        return new QCPPainter(&image_);
    }
    void draw(QCPPainter* painter) const override { painter->drawImage(0, 0, image_); }
    void clear(const QColor& color) override {
        if (opaque_) {
            return;
        }
        if (color.alpha() == 0 && emptyKnown_ && !empty_.isEmpty()) {
            // Already transparent where it held nothing: clear the rest.
            for (const QRect& r : QRegion(image_.rect()) - empty_) {
                for (int y = r.top(); y <= r.bottom(); ++y) {
                    std::memset(image_.scanLine(y) + r.left() * 4, 0,
                                static_cast<std::size_t>(r.width()) * 4);
                }
            }
            return;
        }
        image_.fill(color);
        emptyKnown_ = false;
    }

    /// Draws the buffer over `region`, leaving out `inside` when the buffer
    /// holds only transparent pixels there (blending those changes nothing).
    void DrawAround(QCPPainter* painter, const QRegion& region, const QRect& inside) {
        if (opaque_ || image_.devicePixelRatio() != 1.0 || inside.isEmpty()) {
            draw(painter);
            return;
        }
        if (!emptyKnown_ || checked_ != inside) {
            checked_ = inside;
            const QRect r = inside & image_.rect();
            empty_ = AllTransparent(r) ? r : QRect();
            emptyKnown_ = true;
        }
        if (empty_.isEmpty()) {
            draw(painter);
            return;
        }
        for (const QRect& r : region - empty_) {
            painter->drawImage(r.topLeft(), image_, r);
        }
    }

protected:
    void reallocateBuffer() override {
        setInvalidated();
        image_ = QImage(mSize * mDevicePixelRatio,
                        opaque_ ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
        image_.setDevicePixelRatio(mDevicePixelRatio);
        // Shown as it is should a paint come before the next redraw.
        image_.fill(opaque_ ? fill_ : QColor(Qt::transparent));
        emptyKnown_ = false;
    }

private:
    // Transparent pixels of a premultiplied image are all-zero words; rows
    // are compared with a zero row, which is far quicker than a loop over
    // the pixels.
    bool AllTransparent(const QRect& r) const {
        const std::size_t bytes = static_cast<std::size_t>(r.width()) * 4;
        const std::vector<char> zeros(bytes, 0);
        for (int y = r.top(); y <= r.bottom(); ++y) {
            if (std::memcmp(image_.constScanLine(y) + r.left() * 4, zeros.data(), bytes) != 0) {
                return false;
            }
        }
        return true;
    }

    QImage image_;
    bool opaque_;
    QColor fill_;
    bool emptyKnown_ = false;  // empty_ is up to date with the image's content
    QRect checked_, empty_;
};

/// Gives the engine the paint-buffer check it needs to choose between a
/// full and a layer redraw, and the fast-line layer. Its paint buffers are
/// ImageBuffers: the lowest opaque, and the top one (axes, legend and
/// overlay, above the fast-line layer) drawn around the diagram's interior,
/// where it usually holds nothing.
class Plot : public QCustomPlot {
public:
    using QCustomPlot::hasInvalidatedPaintBuffers;

    Canvas* canvas = nullptr;

    bool IsEmpty() const { return width() <= 0 || height() <= 0; }
    QBrush BackgroundBrush() const { return mBackgroundBrush; }

    /// A buffered FastLayer right above `below`, the way addLayer inserts
    /// plain layers.
    FastLayer* AddFastLayer(const QString& name, QCPLayer* below) {
        auto* layer = new FastLayer(this, name);
        layer->setMode(QCPLayer::lmBuffered);
        mLayers.insert(below->index() + 1, layer);
        updateLayerIndices();
        ArrangeBuffers();
        setupPaintBuffers();
        return layer;
    }

protected:
    // An empty widget has nothing to draw into; it is redrawn when it grows.
    void resizeEvent(QResizeEvent* event) override {
        if (IsEmpty()) {
            setViewport(rect());
            return;
        }
        QCustomPlot::resizeEvent(event);
    }

    // A layout works out the axes' ticks before it sizes the diagram, so
    // they fit the diagram's size of the layout before. When the size
    // changes (a resize, or labels that take more or less room), it lays out
    // again until the ticks fit the size they are drawn at; a few passes at
    // most, since new labels can move the margins once more.
    //
    // A replot lays out and then sets up its paint buffers; have them ready
    // by then, so it finds ours and makes none of its own.
    void updateLayout() override {
        QSize size = axisRect() ? axisRect()->rect().size() : QSize();
        QCustomPlot::updateLayout();
        for (int pass = 0; pass < 3 && axisRect() && axisRect()->rect().size() != size; ++pass) {
            size = axisRect()->rect().size();
            QCustomPlot::updateLayout();
        }
        ArrangeBuffers();
    }

    // As QCustomPlot paints, with the top buffer drawn around the interior.
    void paintEvent(QPaintEvent* event) override {
        QCPPainter painter(this);
        if (!painter.isActive()) {
            return;
        }
        if (mBackgroundBrush.style() != Qt::NoBrush) {
            painter.fillRect(mViewport, mBackgroundBrush);
        }
        drawBackground(&painter);
        const qsizetype top = mPaintBuffers.size() - 1;
        for (qsizetype i = 0; i < mPaintBuffers.size(); ++i) {
            QCPAbstractPaintBuffer* buffer = mPaintBuffers.at(i).data();
            auto* image = dynamic_cast<ImageBuffer*>(buffer);
            if (image && i == top && i > 0) {
                image->DrawAround(&painter, event->region(), Interior());
            } else {
                buffer->draw(&painter);
            }
        }
    }

private:
    /// The diagram without the band along its edges where the axes draw
    /// their inward ticks.
    QRect Interior() const {
        QCPAxisRect* rect = axisRect();
        if (!rect) {
            return QRect();
        }
        int margin = 0;
        for (const QCPAxis* a : rect->axes()) {
            if (a->visible()) {
                margin = std::max({margin, a->tickLengthIn(), a->subTickLengthIn()});
            }
        }
        margin += 2;  // the pen, and a pixel to spare
        return rect->rect().adjusted(margin, margin, -margin, -margin);
    }

    /// Gives the buffers that setupPaintBuffers is about to use (one for
    /// the layers up to the first buffered one, one for each buffered layer,
    /// one for the plain layers after it) our own kind, the lowest opaque
    /// when the canvas fills it.
    void ArrangeBuffers() {
        qsizetype count = 1;
        for (qsizetype i = 0; i < mLayers.size(); ++i) {
            if (mLayers.at(i)->mode() == QCPLayer::lmBuffered) {
                ++count;
                if (i + 1 < mLayers.size() && mLayers.at(i + 1)->mode() == QCPLayer::lmLogical) {
                    ++count;
                }
            }
        }
        while (mPaintBuffers.size() > count) {
            mPaintBuffers.removeLast();
        }
        const bool opaque = canvas && canvas->FillsLowestBuffer();
        for (qsizetype i = 0; i < count; ++i) {
            const bool wantOpaque = i == 0 && opaque;
            if (i < mPaintBuffers.size()) {
                auto* image = dynamic_cast<ImageBuffer*>(mPaintBuffers.at(i).data());
                if (image && image->Opaque() == wantOpaque) {
                    continue;
                }
            }
            QSharedPointer<QCPAbstractPaintBuffer> buffer(
                new ImageBuffer(viewport().size(), mBufferDevicePixelRatio, wantOpaque,
                                canvas ? canvas->Color() : QColor(Qt::white)));
            if (i < mPaintBuffers.size()) {
                mPaintBuffers[i] = buffer;
            } else {
                mPaintBuffers.append(buffer);
            }
        }
    }
};

}  // namespace

/// Ticks of one axis: numeric, or category labels for an argument axis with
/// qualitative series (integer positions, the category's text).
class Ticker : public QCPAxisTicker {
public:
    Ticker(Engine* engine, CXTPChartAxis* axis) : engine_(engine), axis_(axis) {}
    bool categories = false;
    int minor = 4;

protected:
    double getTickStep(const QCPRange& range) override {
        mTickCount = TickCountFor(axis_);
        double step = QCPAxisTicker::getTickStep(range);
        if (categories) {
            // Whole categories, 1, 2 or 5 times a power of ten, so that every
            // tenth category falls on a tick whenever the step allows.
            double unit = 1;
            while (true) {
                if (step <= unit + 1e-9) {
                    step = unit;
                    break;
                }
                if (step <= 2 * unit + 1e-9) {
                    step = 2 * unit;
                    break;
                }
                if (step <= 5 * unit + 1e-9) {
                    step = 5 * unit;
                    break;
                }
                unit *= 10;
            }
        }
        return step;
    }
    int getSubTickCount(double) override { return std::max(0, minor); }
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar,
                         int precision) override;

private:
    int TickCountFor(const CXTPChartAxis* axis) const;

    Engine* engine_;
    CXTPChartAxis* axis_;
};

/// Alternate bands between the major ticks of the interlaced axes.
class Interlace : public QCPLayerable {
public:
    Interlace(QCustomPlot* plot, Engine* engine)
        : QCPLayerable(plot, QStringLiteral("grid")), engine_(engine) {}

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override {
        painter->setAntialiasing(false);
    }
    QRect clipRect() const override { return parentPlot()->axisRect()->rect(); }
    void draw(QCPPainter* painter) override;

private:
    Engine* engine_;
};

/// Value texts over the points of series whose label is visible.
class PointLabels : public QCPLayerable {
public:
    PointLabels(QCustomPlot* plot, Engine* engine)
        : QCPLayerable(plot, QStringLiteral("axes")), engine_(engine) {}

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override {
        painter->setAntialiasing(true);
    }
    QRect clipRect() const override { return parentPlot()->axisRect()->rect(); }
    void draw(QCPPainter* painter) override;

private:
    Engine* engine_;
};

// About one labelled tick per 90 pixels across and per 45 pixels upwards.
int Ticker::TickCountFor(const CXTPChartAxis* axis) const {
    QCustomPlot* plot = engine_->plot;
    if (!plot) {
        return 5;
    }
    const QRect r = plot->axisRect()->rect();
    int px = axis->IsHorizontal() ? r.width() : r.height();
    if (px < 50) {  // not laid out yet
        px = (axis->IsHorizontal() ? plot->viewport().width() : plot->viewport().height()) * 3 / 4;
    }
    return std::max(2, px / (axis->IsHorizontal() ? 90 : 45));
}

QString Ticker::getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) {
    if (!categories) {
        return QCPAxisTicker::getTickLabel(tick, locale, formatChar, precision);
    }
    return engine_->CategoryLabel(axis_, tick);
}

void Interlace::draw(QCPPainter* painter) {
    if (!engine_->diagram) {
        return;
    }
    CXTPChartDiagram2D* d = engine_->diagram;
    CXTPChartAxis* axes[] = {d->GetAxisX(), d->GetAxisY(), d->GetSecondaryAxisY()};
    const QRect r = parentPlot()->axisRect()->rect();
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0, 0, 0, 16));
    for (CXTPChartAxis* a : axes) {
        if (!a->GetInterlaced() || !a->GetVisible()) {
            continue;
        }
        QCPAxis* q = engine_->ToQcp(a);
        const QVector<double> ticks = q->tickVector();
        for (int i = 0; i + 1 < ticks.size(); i += 2) {
            const double p0 = q->coordToPixel(ticks[i]);
            const double p1 = q->coordToPixel(ticks[i + 1]);
            if (a->IsHorizontal()) {
                painter->drawRect(QRectF(QPointF(p0, r.top()), QPointF(p1, r.bottom())));
            } else {
                painter->drawRect(QRectF(QPointF(r.left(), p1), QPointF(r.right(), p0)));
            }
        }
    }
}

void PointLabels::draw(QCPPainter* painter) {
    if (!engine_->content) {
        return;
    }
    CXTPChartSeriesCollection* list = engine_->content->GetSeries();
    painter->setFont(parentPlot()->font());
    for (int i = 0; i < list->GetCount(); ++i) {
        CXTPChartSeries* s = list->GetAt(i);
        auto* area = dynamic_cast<CXTPChartAreaSeriesStyle*>(s->GetStyle());
        QCPGraph* g = engine_->GraphOf(s);
        if (!area || !area->GetLabel()->GetVisible() || !g) {
            continue;
        }
        const QCPRange keys = g->keyAxis()->range();
        auto begin = g->data()->findBegin(keys.lower, false);
        auto end = g->data()->findEnd(keys.upper, false);
        if (end - begin > 200) {
            continue;  // unreadable anyway
        }
        painter->setPen(g->pen().color().darker(200));
        for (auto it = begin; it != end; ++it) {
            const QPointF p = g->coordsToPixels(it->key, it->value);
            painter->drawText(QRectF(p.x() - 40, p.y() - 18, 80, 14),
                              Qt::AlignHCenter | Qt::AlignBottom,
                              QString::number(it->value, 'g', 6));
        }
    }
}

Engine::Engine() {
    plot = new Plot;
    // The plot queues a first replot of its own; the control's first redraw
    // (scheduled by the control) replaces it, and also covers an empty size.
    QCoreApplication::removePostedEvents(plot, QEvent::MetaCall);
    plot->setObjectName(QStringLiteral("XTPChartControl"));
    plot->setNoAntialiasingOnDrag(false);
    // A redraw fills the plot's buffers; the widget paints them in its next
    // paint event, together with anything else that changed meanwhile.
    plot->setPlottingHint(QCP::phImmediateRefresh, false);
    // The fast-line series get a buffered layer above the areas and below the
    // axes and legend, so appending to them redraws that layer alone.
    fastLayer = static_cast<Plot*>(plot.data())
                    ->AddFastLayer(QStringLiteral("fastline"), plot->layer(QStringLiteral("main")));
    // Nothing is drawn on the overlay layer (it holds only the unused
    // selection rectangle), so it shares the axes' buffer instead of adding a
    // fourth full-size buffer to every paint.
    plot->layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmLogical);

    QCPAxis* qaxes[] = {plot->xAxis, plot->yAxis, plot->xAxis2, plot->yAxis2};
    for (QCPAxis* q : qaxes) {
        q->setVisible(false);
        q->grid()->setVisible(false);
        q->setSubTicks(true);
        QObject::connect(q, static_cast<void (QCPAxis::*)(const QCPRange&)>(&QCPAxis::rangeChanged),
                         plot, [this, q](const QCPRange&) { OnUserRange(q); });
    }
    plot->addLayer(QStringLiteral("canvas"), plot->layer(QStringLiteral("background")),
                   QCustomPlot::limBelow);
    auto* own = static_cast<Plot*>(plot.data());
    // Owned by the plot.
    own->canvas = new Canvas(plot, QStringLiteral("canvas"), own->BackgroundBrush());
    plot->setBackground(Qt::NoBrush);
    new Interlace(plot, this);    // owned by the plot
    new PointLabels(plot, this);  // owned by the plot
    plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    plot->axisRect()->setRangeDragAxes(QList<QCPAxis*>());
    plot->axisRect()->setRangeZoomAxes(QList<QCPAxis*>());
    // The legend sits at the top of a side column right of the diagram while
    // visible. While hidden, that column waits invisibly in the diagram's
    // inset layout, so some layout always owns it and deletes it with the plot.
    plot->axisRect()->insetLayout()->take(plot->legend);
    side = new QCPLayoutGrid;
    // A little room at the widget's edge, or the frame's right line (drawn
    // just outside the legend's rectangle) is cut off.
    side->setMargins(QMargins(0, 4, 4, 0));
    plot->legend->setVisible(true);
    side->addElement(0, 0, plot->legend);
    side->addElement(1, 0, new QCPLayoutElement(plot));
    side->setRowStretchFactor(0, 0.001);
    side->setRowStretchFactor(1, 1);
    side->setVisible(false);
    plot->axisRect()->insetLayout()->addElement(side, Qt::AlignRight | Qt::AlignTop);
    plot->setAutoAddPlottableToLegend(false);
}

Engine::~Engine() {
    delete plot.data();
}

void Engine::Schedule(Level level) {
    if (level > pending) {
        pending = level;
    }
    if (scheduled || !plot || applying) {
        return;
    }
    scheduled = true;
    QMetaObject::invokeMethod(
        plot, [this] { Flush(); }, Qt::QueuedConnection);
}

CXTPChartDiagram2D* Engine::DiagramOf(const CXTPChartSeries* series) const {
    if (series->engine_ != this ||
        !dynamic_cast<CXTPChartDiagram2DSeriesStyle*>(series->style_.get())) {
        return nullptr;
    }
    return diagram;
}

CXTPChartAxis* Engine::XAxisOf(const CXTPChartSeries* series) const {
    CXTPChartDiagram2D* d = DiagramOf(series);
    if (!d) {
        return nullptr;
    }
    auto* st = static_cast<CXTPChartDiagram2DSeriesStyle*>(series->style_.get());
    return st->GetSecondaryAxisX() ? d->GetSecondaryAxisX() : d->GetAxisX();
}

CXTPChartAxis* Engine::YAxisOf(const CXTPChartSeries* series) const {
    CXTPChartDiagram2D* d = DiagramOf(series);
    if (!d) {
        return nullptr;
    }
    auto* st = static_cast<CXTPChartDiagram2DSeriesStyle*>(series->style_.get());
    return st->GetSecondaryAxisY() ? d->GetSecondaryAxisY() : d->GetAxisY();
}

QCPAxis* Engine::ToQcp(const CXTPChartAxis* axis) const {
    if (!plot || !axis) {
        return nullptr;
    }
    if (axis->horizontal_) {
        return axis->secondary_ ? plot->xAxis2 : plot->xAxis;
    }
    return axis->secondary_ ? plot->yAxis2 : plot->yAxis;
}

CXTPChartAxis* Engine::FromQcp(const QCPAxis* q) const {
    if (!diagram || !plot) {
        return nullptr;
    }
    if (q == plot->xAxis)
        return diagram->GetAxisX();
    if (q == plot->yAxis)
        return diagram->GetAxisY();
    if (q == plot->xAxis2)
        return diagram->GetSecondaryAxisX();
    if (q == plot->yAxis2)
        return diagram->GetSecondaryAxisY();
    return nullptr;
}

double Engine::KeyOf(const CXTPChartSeries* series, std::size_t index) {
    const CXTPChartSeriesPointCollection& pts = series->points_;
    if (series->scaleType_ == xtpChartScaleNumerical && !pts.IsTextAt(index)) {
        return pts.NumberAt(index);
    }
    return static_cast<double>(index);
}

bool Engine::IsQualitativeAxis(const CXTPChartAxis* axis) const {
    if (!content) {
        return false;
    }
    for (const auto& s : content->GetSeries()->series_) {
        if (XAxisOf(s.get()) == axis && s->scaleType_ == xtpChartScaleQualitative) {
            return true;
        }
    }
    return false;
}

QString Engine::CategoryLabel(const CXTPChartAxis* axis, double tick) const {
    const double r = std::round(tick);
    if (!content || std::fabs(tick - r) > 1e-6 || r < 0) {
        return QString();
    }
    const auto index = static_cast<std::size_t>(r);
    for (const auto& s : content->GetSeries()->series_) {
        if (XAxisOf(s.get()) != axis || s->scaleType_ != xtpChartScaleQualitative) {
            continue;
        }
        const CXTPChartSeriesPointCollection& pts = s->points_;
        if (index >= pts.First() && index < pts.End()) {
            return QString::fromStdWString(pts.ArgumentTextAt(index));
        }
    }
    return QString();
}

void Engine::Attach(CXTPChartSeries* series) {
    series->engine_ = this;
    AttachStyle(series);
    structureDirty = true;
    Schedule(kFull);
}

void Engine::AttachStyle(CXTPChartSeries* series) {
    CXTPChartSeriesStyle* style = series->style_.get();
    if (!style) {
        return;
    }
    style->engine_ = this;
    if (auto* fl = dynamic_cast<CXTPChartFastLineSeriesStyle*>(style)) {
        fl->line_.engine_ = this;
    }
    if (auto* ar = dynamic_cast<CXTPChartAreaSeriesStyle*>(style)) {
        ar->label_.engine_ = this;
        ar->marker_.engine_ = this;
    }
    if (dynamic_cast<CXTPChartDiagram2DSeriesStyle*>(style) && !diagram) {
        auto d = std::unique_ptr<CXTPChartDiagram2D>(new CXTPChartDiagram2D(this));
        diagram = d.get();
        content->diagrams_.diagrams_.push_back(std::move(d));
    }
    structureDirty = true;
    Schedule(kFull);
}

void Engine::Detach(CXTPChartSeries* series) {
    if (series->data_->graph && plot) {
        plot->removeGraph(series->data_->graph);
    }
    structureDirty = true;
    Schedule(kFull);
}

void Engine::StoreLastPoint(CXTPChartSeries* series) {
    const std::size_t index = series->points_.End() - 1;
    series->data_->Add(KeyOf(series, index), series->points_.ValueAt(index));
}

void Engine::RebuildData(CXTPChartSeries* series) {
    const auto& pts = series->points_;
    QVector<QCPGraphData> rows;
    rows.reserve(static_cast<qsizetype>(pts.End() - pts.First()));
    for (std::size_t i = pts.First(); i < pts.End(); ++i) {
        rows.append(QCPGraphData(KeyOf(series, i), pts.ValueAt(i)));
    }
    series->data_->Reset(rows);
}

void Engine::OnScaleChanged(CXTPChartSeries* series) {
    RebuildData(series);
    structureDirty = true;
    Schedule(kFull);
}

void Engine::Trim(CXTPChartSeries* series) {
    CXTPChartAxis* ax = XAxisOf(series);
    if (!ax) {
        return;
    }
    const CXTPChartAxisRange& r = ax->range_;
    if (r.autoRange_) {
        return;  // the range shows all the data
    }
    if (ax->allowZoom_ && (diagram->allowZoom_ || diagram->allowScroll_)) {
        return;  // the user may bring any part of the range into view
    }
    const double lo = std::min(r.viewMin_, r.viewMax_);
    const double width = std::fabs(r.viewMax_ - r.viewMin_);
    const double keepFrom = lo - width - 1;
    auto& pts = series->points_;
    bool dropped = false;
    while (pts.End() - pts.First() > 1 && KeyOf(series, pts.First()) < keepFrom) {
        pts.DropFirst();
        dropped = true;
    }
    if (dropped) {
        series->data_->data->removeBefore(keepFrom);
    }
}

void Engine::OnPointAdded(CXTPChartSeries* series) {
    StoreLastPoint(series);
    Trim(series);

    Level level = kFull;
    if (dynamic_cast<CXTPChartFastLineSeriesStyle*>(series->style_.get()) && !structureDirty) {
        CXTPChartAxis* ax = XAxisOf(series);
        CXTPChartAxis* ay = YAxisOf(series);
        const bool xQuiet = ax && (!ax->range_.autoRange_ || !ax->visible_ || ax->IsSecondary());
        const bool yQuiet = ay && (!ay->range_.autoRange_ || !ay->visible_);
        if (xQuiet && yQuiet) {
            level = kLayer;
        }
    }
    Schedule(level);
}

void Engine::OnRangeChanged(CXTPChartAxis* axis) {
    if (applying) {
        return;
    }
    // A hidden axis that only fast-line series use changes nothing but them.
    Level level = kFull;
    const bool hidden = !axis->visible_ || (axis->horizontal_ && axis->secondary_);
    if (hidden && content && !structureDirty) {
        level = kLayer;
        for (const auto& s : content->GetSeries()->series_) {
            if ((XAxisOf(s.get()) == axis || YAxisOf(s.get()) == axis) &&
                !dynamic_cast<CXTPChartFastLineSeriesStyle*>(s->style_.get())) {
                level = kFull;
                break;
            }
        }
    }
    Schedule(level);
}

void Engine::OnUserRange(QCPAxis* qaxis) {
    if (applying) {
        return;
    }
    CXTPChartAxis* axis = FromQcp(qaxis);
    if (!axis) {
        return;
    }
    // Zoom and scroll stay within the axis's range; a view of the whole range
    // follows the range again.
    CXTPChartAxisRange& r = axis->range_;
    const double lo = std::min(r.min_, r.max_);
    const double hi = std::max(r.min_, r.max_);
    QCPRange v = qaxis->range();
    const double w = std::min(v.size(), hi - lo);
    if (v.lower < lo) {
        v = QCPRange(lo, lo + w);
    }
    if (v.upper > hi) {
        v = QCPRange(hi - w, hi);
    }
    applying = true;
    if (v.lower != qaxis->range().lower || v.upper != qaxis->range().upper) {
        qaxis->setRange(v);
    }
    if (v.lower <= lo && v.upper >= hi) {
        r.viewAuto_ = true;
        r.viewMin_ = r.min_;
        r.viewMax_ = r.max_;
    } else {
        r.viewAuto_ = false;
        r.viewMin_ = v.lower;
        r.viewMax_ = v.upper;
    }
    applying = false;
}

void Engine::SyncStructure() {
    const auto& list = content->GetSeries()->series_;
    bool changed = false;
    for (const auto& s : list) {
        QCPGraph* g = s->data_->graph;
        CXTPChartAxis* ax = XAxisOf(s.get());
        CXTPChartAxis* ay = YAxisOf(s.get());
        const bool fast = dynamic_cast<CXTPChartFastLineSeriesStyle*>(s->style_.get());
        QCPLayer* layer = fast ? fastLayer : plot->layer(QStringLiteral("main"));
        if (g && (!ax || g->keyAxis() != ToQcp(ax) || g->valueAxis() != ToQcp(ay) ||
                  g->layer() != layer || fast != (dynamic_cast<FastLineGraph*>(g) != nullptr))) {
            plot->removeGraph(g);
            g = nullptr;
            changed = true;
        }
        if (!g && ax) {
            g = fast ? new FastLineGraph(ToQcp(ax), ToQcp(ay))  // owned by the plot
                     : plot->addGraph(ToQcp(ax), ToQcp(ay));
            g->setData(s->data_->data);
            g->setLayer(layer);
            g->setAdaptiveSampling(true);
            s->data_->graph = g;
            changed = true;
        }
    }
    // Without fast-line series the layer keeps no buffer of its own, which
    // would only be cleared and composed, empty, on every full redraw.
    const QCPLayer::LayerMode mode =
        fastLayer->children().isEmpty() ? QCPLayer::lmLogical : QCPLayer::lmBuffered;
    if (fastLayer->mode() != mode) {
        fastLayer->setMode(mode);
    }
    if (changed || structureDirty) {
        plot->legend->clearItems();
        for (const auto& s : list) {
            if (QCPGraph* g = s->data_->graph) {
                g->addToLegend(plot->legend);
            }
        }
    }
    structureDirty = false;
}

void Engine::SyncProperties() {
    const auto& list = content->GetSeries()->series_;
    for (std::size_t i = 0; i < list.size(); ++i) {
        CXTPChartSeries* s = list[i].get();
        QCPGraph* g = s->data_->graph;
        if (!g) {
            continue;
        }
        g->setName(QString::fromStdWString(s->name_));
        const CXTPChartColor c = s->style_->GetColor();
        QColor color = c.IsEmpty() ? QColor::fromRgba(kPalette[i % 8]) : ToQColor(c.GetValue());
        if (auto* fl = dynamic_cast<CXTPChartFastLineSeriesStyle*>(s->style_.get())) {
            QPen pen(color);
            pen.setWidthF(std::max(1, fl->line_.thickness_));
            g->setPen(pen);
            g->setBrush(Qt::NoBrush);
            g->setAntialiased(fl->antialiasing_);
            g->setScatterStyle(QCPScatterStyle());
            g->setLineStyle(QCPGraph::lsLine);
        } else if (auto* ar = dynamic_cast<CXTPChartAreaSeriesStyle*>(s->style_.get())) {
            QColor line = color;
            line.setAlpha(255);
            QColor fill = color;
            fill.setAlpha(ar->transparency_);
            g->setPen(QPen(line, 1));
            g->setBrush(fill);
            g->setAntialiased(true);
            g->setAntialiasedFill(false);  // the antialiased line covers the fill's edge
            g->setLineStyle(QCPGraph::lsLine);
            g->setScatterStyle(ar->marker_.visible_
                                   ? QCPScatterStyle(QCPScatterStyle::ssCircle, line, Qt::white, 6)
                                   : QCPScatterStyle());
        }
    }

    // Legend: its own column right of the diagram while visible.
    const bool legend = content->legend_.visible_;
    QCPLayoutGrid* layout = plot->plotLayout();
    if (legend && side->layout() != layout) {
        plot->axisRect()->insetLayout()->take(side);
        layout->addElement(0, 1, side);
        layout->setColumnStretchFactor(1, 0.001);
        side->setVisible(true);
    } else if (!legend && side->layout() == layout) {
        layout->take(side);
        layout->simplify();
        plot->axisRect()->insetLayout()->addElement(side, Qt::AlignRight | Qt::AlignTop);
        side->setVisible(false);
    }

    // Axes.
    QList<QCPAxis*> zoomH, zoomV, dragH, dragV;
    if (diagram) {
        CXTPChartAxis* axes[] = {diagram->GetAxisX(), diagram->GetAxisY(),
                                 diagram->GetSecondaryAxisX(), diagram->GetSecondaryAxisY()};
        for (int k = 0; k < 4; ++k) {
            CXTPChartAxis* a = axes[k];
            QCPAxis* q = ToQcp(a);
            const bool shown = a->visible_ && !(a->horizontal_ && a->secondary_);
            q->setVisible(shown);
            q->grid()->setVisible(shown && !a->secondary_);
            if (!tickers[k]) {
                tickers[k] = QSharedPointer<Ticker>(new Ticker(this, a));
                q->setTicker(tickers[k]);
            }
            tickers[k]->categories = a->horizontal_ && IsQualitativeAxis(a);
            tickers[k]->minor = a->minorCount_;
            q->setSubTicks(a->minorCount_ > 0);
            if (a->allowZoom_) {
                (a->horizontal_ ? zoomH : zoomV).append(q);
            }
        }
        if (diagram->allowScroll_) {
            dragH = zoomH;
            dragV = zoomV;
        }
        if (!diagram->allowZoom_) {
            zoomH.clear();
            zoomV.clear();
        }
        QBrush pane;
        switch (diagram->pane_.fill_.mode_) {
            case xtpChartFillSolid:
                pane = QBrush(Qt::white);
                break;
            case xtpChartFillGradient: {
                QLinearGradient grad(0, 0, 0, 1);
                grad.setCoordinateMode(QGradient::ObjectBoundingMode);
                grad.setColorAt(0, Qt::white);
                grad.setColorAt(1, QColor(0xE6, 0xEC, 0xF5));
                pane = QBrush(grad);
                break;
            }
            default:
                pane = QBrush(Qt::NoBrush);
        }
        plot->axisRect()->setBackground(pane);
    }
    plot->axisRect()->setRangeZoomAxes(zoomH, zoomV);
    plot->axisRect()->setRangeDragAxes(dragH, dragV);
}

bool Engine::FitRanges() {
    if (!diagram) {
        return false;
    }
    bool changed = false;
    CXTPChartAxis* axes[] = {diagram->GetAxisX(), diagram->GetAxisY(), diagram->GetSecondaryAxisX(),
                             diagram->GetSecondaryAxisY()};
    for (CXTPChartAxis* a : axes) {
        if (!a->range_.autoRange_) {
            continue;
        }
        bool any = false;
        bool area = false;
        QCPRange fit;
        for (const auto& s : content->GetSeries()->series_) {
            const bool onAxis = a->horizontal_ ? XAxisOf(s.get()) == a : YAxisOf(s.get()) == a;
            if (!onAxis) {
                continue;
            }
            const QCPRange r = a->horizontal_ ? s->data_->keys : s->data_->values;
            if (s->data_->any) {
                if (any) {
                    fit.expand(r);
                } else {
                    fit = r;
                }
                any = true;
                area = area || dynamic_cast<CXTPChartAreaSeriesStyle*>(s->style_.get());
            }
        }
        if (!any) {
            continue;
        }
        if (area && !a->horizontal_) {
            fit.expand(0.0);  // an area is filled down to zero
        }
        CXTPChartAxisRange& r = a->range_;
        if (fit.lower != r.min_ || fit.upper != r.max_) {
            r.min_ = fit.lower;
            r.max_ = fit.upper;
            if (r.viewAuto_) {
                r.viewMin_ = r.min_;
                r.viewMax_ = r.max_;
            }
            changed = true;
        }
    }
    return changed;
}

void Engine::ApplyViews() {
    if (!diagram) {
        return;
    }
    CXTPChartAxis* axes[] = {diagram->GetAxisX(), diagram->GetAxisY(), diagram->GetSecondaryAxisX(),
                             diagram->GetSecondaryAxisY()};
    for (CXTPChartAxis* a : axes) {
        QCPAxis* q = ToQcp(a);
        double lo = std::min(a->range_.viewMin_, a->range_.viewMax_);
        double hi = std::max(a->range_.viewMin_, a->range_.viewMax_);
        if (!(hi - lo > 1e-9)) {
            lo -= 0.5;
            hi += 0.5;
        }
        if (q->range().lower != lo || q->range().upper != hi) {
            q->setRange(lo, hi);
        }
    }
}

void Engine::Flush() {
    scheduled = false;
    Level level = pending;
    pending = kNone;
    if (level == kNone || !plot || !content) {
        return;
    }
    applying = true;
    if (structureDirty) {
        level = kFull;
    }
    if (FitRanges()) {
        level = kFull;
    }
    if (level == kFull) {
        SyncStructure();
        SyncProperties();
    }
    ApplyViews();
    applying = false;
    if (static_cast<Plot*>(plot.data())->IsEmpty()) {
        return;
    }
    if (level == kFull || static_cast<Plot*>(plot.data())->hasInvalidatedPaintBuffers()) {
        ++fullCount;
        plot->replot(QCustomPlot::rpRefreshHint);
    } else {
        if (fastLayer->RedrawChanged()) {
            ++layerCount;
        } else {
            ++fullCount;
            plot->replot(QCustomPlot::rpRefreshHint);
        }
    }
}

}  // namespace xtpchart_detail
