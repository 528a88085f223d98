// The naive baseline of app_stream_measure: the viewer's two charts done the
// plain way, to compare the viewer's whole-process cost with.
//
//   app_naive_baseline DEVICE [TITLE]
//
// One window (TITLE, default "Naive baseline") with a menu bar and a status
// bar like the viewer's frame, holding two QCustomPlot charts laid out as the
// viewer lays out its view: above, the raw wave as one antialiased polyline
// of thickness 1 on its own axes (15,361 points visible once full) and the
// eight band powers as area series; below, noise, attention and meditation
// as area series; the viewer's colours, legends at the right, and its
// sliding windows (the last 15,361 raw points, the last 31 band and level
// points). The port is read on the user-interface thread as bytes arrive,
// in reads of up to 2048 bytes, and decoded with the viewer's own stream
// decoder; each reading is appended at once; every 100 ms both charts are
// replotted in full, whatever changed, and painted in one paint event.
//
// Ends at SIGTERM or SIGINT (default action), or when the device goes away.
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QResizeEvent>
#include <QSocketNotifier>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>
#include <boost/asio/io_service.hpp>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "raw_port.hpp"
#include "framework/events.hpp"
#include "framework/system_i.hpp"
#include "headset/decoder.hpp"
#include "platform/chart/qcustomplot_include.hpp"

namespace {

constexpr int kRawLimit = 15360;  // raw points that fit the fixed range
constexpr int kPointLimit = 30;   // band and level points that fit it

const QRgb kRawColour = 0xFF1F2F7F;  // the viewer's automatic first colour
const QRgb kBandColours[8] = {0xFF808080, 0xFF5371AC, 0xFFD7D729, 0xFFFFFF00,
                              0xFF42CC31, 0xFF00FF00, 0xFFBC4164, 0xFFFF0000};
const char* const kBandNames[8] = {"Delta",    "Theta",     "Low Alpha", "High Alpha",
                                   "Low Beta", "High Beta", "Low Gamma", "Mid Gamma"};
const QRgb kLevelColours[3] = {0xFFFF0000, 0xFF008000, 0xFF0000FF};
const char* const kLevelNames[3] = {"Noise", "Attention", "Meditation"};

/// The decoder emits on an active object's signal; this one only carries it.
struct link_stub : vrk::system_i {
    explicit link_stub(boost::asio::io_service& ios) : vrk::system_i(ios) {}
    void process(vrk::event_ptr) override {}
};

QCPGraph* add_area(QCustomPlot* plot, const char* name, QRgb argb) {
    QCPGraph* g = plot->addGraph(plot->xAxis, plot->yAxis);
    QColor line = QColor::fromRgba(argb);
    QColor fill = line;
    fill.setAlpha(100);
    g->setName(QString::fromLatin1(name));
    g->setPen(QPen(line, 1));
    g->setBrush(fill);
    g->setAntialiased(true);
    g->setAntialiasedFill(false);
    return g;
}

/// Legend in its own column right of the plot, as the viewer shows it.
void legend_at_right(QCustomPlot* plot) {
    plot->legend->setVisible(true);
    plot->axisRect()->insetLayout()->take(plot->legend);
    auto* side = new QCPLayoutGrid;
    side->setMargins(QMargins(0, 4, 4, 0));
    side->addElement(0, 0, plot->legend);
    side->addElement(1, 0, new QCPLayoutElement(plot));
    side->setRowStretchFactor(0, 0.001);
    side->setRowStretchFactor(1, 1);
    plot->plotLayout()->addElement(0, 1, side);
    plot->plotLayout()->setColumnStretchFactor(1, 0.001);
}

/// Appends point n of a sliding series and drops what lies more than one
/// window left of the view, as the viewer trims its series.
void append(QCPGraph* g, double n, double value, int limit) {
    g->data()->add(QCPGraphData(n, value));
    g->data()->removeBefore(n - 2.0 * (limit + 1) - 1);
}

/// The view of a sliding axis whose last point is n: fixed 0..limit until
/// the series outgrows it, then the last limit + 1 steps.
QCPRange sliding_view(double n, int limit) {
    return n <= limit ? QCPRange(0, limit) : QCPRange(n - (limit + 1), n);
}

class window : public QMainWindow {
public:
    explicit window(const QString& title) {
        setWindowTitle(title);
        for (const char* m : {"&System", "&Help"}) {
            menuBar()->addMenu(QString::fromLatin1(m));
        }
        statusBar()->showMessage(QStringLiteral("Ready"));
        auto* view = new QWidget;
        setCentralWidget(view);
        wave_ = new QCustomPlot(view);
        levels_ = new QCustomPlot(view);
        view->installEventFilter(this);

        raw_ = wave_->addGraph(wave_->xAxis2, wave_->yAxis2);
        raw_->setName(QStringLiteral("RAW Wave"));
        QPen pen(QColor::fromRgba(kRawColour));
        pen.setWidthF(1);
        raw_->setPen(pen);
        raw_->setAntialiased(true);
        for (int b = 0; b < 8; ++b) {
            bands_[b] = add_area(wave_, kBandNames[b], kBandColours[b]);
        }
        wave_->yAxis2->setVisible(true);
        wave_->yAxis2->grid()->setVisible(false);
        wave_->xAxis2->grid()->setVisible(false);
        wave_->yAxis2->setRange(-1500, 1500);
        wave_->xAxis2->setRange(0, kRawLimit);
        wave_->xAxis->setRange(0, kPointLimit);
        legend_at_right(wave_);

        for (int i = 0; i < 3; ++i) {
            level_graphs_[i] = add_area(levels_, kLevelNames[i], kLevelColours[i]);
        }
        levels_->xAxis->setRange(0, kPointLimit);
        levels_->yAxis->setRange(0, 102);
        legend_at_right(levels_);

        resize(800, 600);
    }

    void add_raw(std::int32_t v) { append(raw_, raw_n_++, v, kRawLimit); }

    void add_bands(const ev_msg_update_eeg_power& p) {
        const std::int32_t v[8] = {p.delta,    p.theta,     p.low_alpha, p.high_alpha,
                                   p.low_beta, p.high_beta, p.low_gamma, p.mid_gamma};
        for (int b = 0; b < 8; ++b) {
            append(bands_[b], band_n_, v[b], kPointLimit);
            band_low_ = std::min<double>(band_low_, v[b]);
            band_high_ = std::max<double>(band_high_, v[b]);
        }
        ++band_n_;
    }

    void add_level(int index, std::int32_t v) {
        append(level_graphs_[index], level_n_[index]++, v, kPointLimit);
    }

    /// The naive redraw: both charts in full.
    void replot() {
        if (raw_n_ > 0)
            wave_->xAxis2->setRange(sliding_view(raw_n_ - 1, kRawLimit));
        if (band_n_ > 0) {
            wave_->xAxis->setRange(sliding_view(band_n_ - 1, kPointLimit));
            // Band powers fit the axis, down to zero, as the viewer's
            // automatic range does.
            wave_->yAxis->setRange(std::min(0.0, band_low_), std::max(0.0, band_high_));
        }
        const int level_n = *std::max_element(level_n_, level_n_ + 3);
        if (level_n > 0)
            levels_->xAxis->setRange(sliding_view(level_n - 1, kPointLimit));
        // Both redrawn in full now; their widgets paint in the window's next
        // paint event, together, as the viewer's do.
        wave_->replot(QCustomPlot::rpQueuedRefresh);
        levels_->replot(QCustomPlot::rpQueuedRefresh);
    }

protected:
    // The viewer's layout: 8 pixels around, the upper chart 70% of the
    // height less 24, the lower one starting on its last row.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize && watched == centralWidget()) {
            const QSize s = static_cast<QResizeEvent*>(event)->size();
            const int a = static_cast<int>((s.height() - 24) * 0.7);
            wave_->setGeometry(8, 8, s.width() - 16, a);
            levels_->setGeometry(8, a + 7, s.width() - 16, s.height() - a - 16);
        }
        return QMainWindow::eventFilter(watched, event);
    }

private:
    QCustomPlot* wave_ = nullptr;
    QCustomPlot* levels_ = nullptr;
    QCPGraph* raw_ = nullptr;
    QCPGraph* bands_[8] = {};
    QCPGraph* level_graphs_[3] = {};
    std::int64_t raw_n_ = 0, band_n_ = 0;
    std::int64_t level_n_[3] = {};
    double band_low_ = 0, band_high_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: app_naive_baseline DEVICE [TITLE]\n");
        return 2;
    }
    const int fd = app_bench::open_raw_port(argv[1], O_NONBLOCK);
    if (fd < 0) {
        return 1;
    }

    window w(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("Naive baseline"));
    w.show();

    boost::asio::io_service ios;
    link_stub link(ios);
    link.event_signal.connect([&w](const void*, const vrk::event_ptr& ev) {
        const auto type = ev->dynamic_type();
        if (type == ev_msg_update_raw::static_type()) {
            w.add_raw(static_cast<const ev_msg_update_raw&>(*ev).value);
        } else if (type == ev_msg_update_eeg_power::static_type()) {
            w.add_bands(static_cast<const ev_msg_update_eeg_power&>(*ev));
        } else if (type == ev_msg_update_noise::static_type()) {
            w.add_level(0, static_cast<const ev_msg_update_noise&>(*ev).value);
        } else if (type == ev_msg_update_attention::static_type()) {
            w.add_level(1, static_cast<const ev_msg_update_attention&>(*ev).value);
        } else if (type == ev_msg_update_meditation::static_type()) {
            w.add_level(2, static_cast<const ev_msg_update_meditation&>(*ev).value);
        }
    });

    std::vector<std::uint8_t> accumulator;
    QSocketNotifier notifier(fd, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
        std::uint8_t buf[2048];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) {
            if (n == 0 || (errno != EAGAIN && errno != EINTR))
                QApplication::quit();  // the device went away
            return;
        }
        accumulator.insert(accumulator.end(), buf, buf + n);
        eeg::decode_frames(accumulator, link);
    });

    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &w, [&w] { w.replot(); });
    tick.start(100);
    const int code = QApplication::exec();
    ::close(fd);
    return code;
}
