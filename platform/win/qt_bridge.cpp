/*
 * Converts the layer's resources and strings into Qt forms for code built on the layer. String
 * conversion delegates to win_detail. An icon id is looked up in the resource table for an artwork
 * name, and AfxDrawArtwork paints the one known artwork at each requested size, so AfxLoadIconQt
 * asks it for 16, 32, 48 and 64 pixels. An accelerator entry becomes a QKeySequence by mapping its
 * key first and then OR-ing in the modifier flags. AfxCallSafely wraps calls made from Qt signals
 * and routes any escaped exception to the application object.
 */
#include "platform/win/qt_bridge.hpp"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>

#include "platform/win/internal.hpp"
#include "platform/win/win_app.hpp"

QString AfxToQString(LPCTSTR s) {
    return win_detail::ToQ(s);
}
CString AfxFromQString(const QString& s) {
    return win_detail::FromQ(s);
}

namespace {

// The application icon: a rounded tile in deep blue shading to teal, a pale
// head outline, and a brain-wave trace running across it.
QImage DrawQuorvane(int px) {
    // QPainter works on a premultiplied image here, and the result is converted to plain ARGB32 on
    // return, as the header promises.
    QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = px;
    const QRectF tile(s * 0.03, s * 0.03, s * 0.94, s * 0.94);
    QLinearGradient bg(tile.topLeft(), tile.bottomRight());
    bg.setColorAt(0.0, QColor(0x1B, 0x2A, 0x6B));
    bg.setColorAt(1.0, QColor(0x0E, 0x8C, 0x8C));
    // Line widths scale with the size but never drop below one pixel, so at 16 pixels the outline
    // is still drawn: 16/32 = 0.5, raised to 1.
    p.setPen(QPen(QColor(0x0A, 0x14, 0x3C), std::max(1.0, s / 32)));
    p.setBrush(bg);
    p.drawRoundedRect(tile, s * 0.2, s * 0.2);

    // Head seen from above: a circle with a small nose mark.
    const QPointF c(s * 0.5, s * 0.52);
    const double r = s * 0.3;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0xDD, 0xEE, 0xFF, 200), std::max(1.0, s / 20)));
    p.drawEllipse(c, r, r);
    QPainterPath nose;
    nose.moveTo(c.x() - r * 0.22, c.y() - r * 0.97);
    nose.lineTo(c.x(), c.y() - r * 1.25);
    nose.lineTo(c.x() + r * 0.22, c.y() - r * 0.97);
    p.drawPath(nose);

    // The wave: a damped burst across the tile.
    QPainterPath wave;
    // At least two points per pixel of width and never fewer than 16 segments; px 16 gives 32
    // steps, that is 33 points.
    const int steps = std::max(16, px * 2);
    for (int i = 0; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        const double x = s * (0.1 + 0.8 * t);
        // Gaussian envelope centred on the middle: it is 1 at t = 0.5 and about 0.08 at both ends
        // (exp(-2.56)), so the trace starts and ends nearly flat.
        const double env = std::exp(-std::pow((t - 0.5) * 3.2, 2));
        const double y = s * 0.54 - s * 0.2 * env * std::sin(t * 6.2831853 * 3.5);
        if (i == 0) {
            wave.moveTo(x, y);
        } else {
            wave.lineTo(x, y);
        }
    }
    p.setPen(QPen(QColor(0xFF, 0xC8, 0x3D), std::max(1.2, s / 14), Qt::SolidLine, Qt::RoundCap,
                  Qt::RoundJoin));
    p.drawPath(wave);
    // The painter must be finished before the image is converted.
    p.end();
    return img.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

QImage AfxDrawArtwork(LPCTSTR lpszArtwork, int px) {
    // Any other artwork name, or a size of zero or less, gives a null image.
    if (px <= 0 || win_detail::ToQ(lpszArtwork) != QLatin1String("quorvane")) {
        return QImage();
    }
    return DrawQuorvane(px);
}

QIcon AfxLoadIconQt(UINT nID) {
    const CString* art = AfxFindIconArtwork(nID);
    if (art == nullptr) {
        return QIcon();
    }
    QIcon icon;
    for (int px : {16, 32, 48, 64}) {
        icon.addPixmap(QPixmap::fromImage(AfxDrawArtwork(art->c_str(), px)));
    }
    return icon;
}

QKeySequence AfxAccelToKeySequence(const ACCEL& accel) {
    int key = 0;
    const unsigned k = accel.key;
    if ((accel.fVirt & FVIRTKEY) == 0) {
        // Without FVIRTKEY the key is a character; it is upper-cased, so 'n' gives the same key as
        // 'N'.
        key = static_cast<int>(QChar(static_cast<char16_t>(k)).toUpper().unicode());
    } else if ((k >= '0' && k <= '9') || (k >= 'A' && k <= 'Z')) {
        key = static_cast<int>(k);
    } else if (k >= VK_F1 && k <= VK_F12) {
        // F1 to F12 are consecutive in both code sets, so VK_F3 maps to Qt::Key_F1 + 2.
        key = Qt::Key_F1 + static_cast<int>(k - VK_F1);
    } else {
        switch (k) {
            case VK_BACK:
                key = Qt::Key_Backspace;
                break;
            case VK_TAB:
                key = Qt::Key_Tab;
                break;
            case VK_RETURN:
                key = Qt::Key_Return;
                break;
            case VK_ESCAPE:
                key = Qt::Key_Escape;
                break;
            case VK_INSERT:
                key = Qt::Key_Insert;
                break;
            case VK_DELETE:
                key = Qt::Key_Delete;
                break;
            default:
                // An unmapped virtual key gives an empty sequence, not a sequence holding only
                // modifiers.
                return QKeySequence();
        }
    }
    int mods = 0;
    if ((accel.fVirt & FCONTROL) != 0) {
        mods |= Qt::CTRL;
    }
    if ((accel.fVirt & FALT) != 0) {
        mods |= Qt::ALT;
    }
    if ((accel.fVirt & FSHIFT) != 0) {
        mods |= Qt::SHIFT;
    }
    return QKeySequence(key | mods);
}

void AfxCallSafely(const std::function<void()>& fn) {
    try {
        fn();
    } catch (...) {
        // With no application object the exception is dropped.
        if (CWinApp* app = AfxGetApp()) {
            app->ProcessWndProcException(std::current_exception());
        }
    }
}
