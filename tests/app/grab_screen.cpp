// Writes a PNG of the whole screen of the display it runs on (the smoke
// run's virtual X server) and, given the main window's size, checks the
// picture: grab_screen OUT.png [WIDTHxHEIGHT]
//
// The check: what differs from the screen's background (its top-left pixel)
// is one window of exactly that size, and both charts are drawn in it. A
// chart shows dark axis labels on a light plot, so a strip along the left
// edge of the view (the axis labels of both charts) and one along its right
// edge (the legends) must each hold dark and light pixels in several
// shades; a blank window or an empty view has one flat colour there. The
// strips stay clear of the middle, where the Setup sheet may be open.
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <QSet>
#include <QString>
#include <algorithm>
#include <cstdio>

namespace {

struct StripStats {
    int shades = 0;
    int dark = 0;
    int light = 0;
};

StripStats stats_of(const QImage& img, const QRect& r) {
    StripStats s;
    QSet<QRgb> seen;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb c = img.pixel(x, y);
            seen.insert(c);
            const int luma = qGray(c);
            s.dark += luma < 96 ? 1 : 0;
            s.light += luma > 192 ? 1 : 0;
        }
    }
    s.shades = static_cast<int>(seen.size());
    return s;
}

bool check_picture(const QImage& img, int want_w, int want_h) {
    const QRgb background = img.pixel(0, 0);
    int left = img.width(), top = img.height(), right = -1, bottom = -1;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            if (img.pixel(x, y) != background) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) {
        std::fprintf(stderr, "FAIL: the screen is empty\n");
        return false;
    }
    const QRect window(QPoint(left, top), QPoint(right, bottom));
    std::printf("window: %dx%d at (%d, %d)\n", window.width(), window.height(), left, top);
    if (window.width() != want_w || window.height() != want_h) {
        std::fprintf(stderr, "FAIL: the window is %dx%d, expected %dx%d\n", window.width(),
                     window.height(), want_w, want_h);
        return false;
    }

    // Below the menu bar and above the status bar, an eighth of the width
    // in from each side.
    const int strip_w = want_w / 8;
    const int y0 = top + want_h / 10;
    const int y1 = bottom - want_h / 10;
    const QRect strips[2] = {QRect(QPoint(left + 8, y0), QPoint(left + 8 + strip_w, y1)),
                             QRect(QPoint(right - 8 - strip_w, y0), QPoint(right - 8, y1))};
    const char* names[2] = {"left", "right"};
    bool ok = true;
    for (int i = 0; i < 2; ++i) {
        const StripStats s = stats_of(img, strips[i]);
        std::printf("%s strip: %d shades, %d dark and %d light pixels\n", names[i], s.shades,
                    s.dark, s.light);
        if (s.shades < 8 || s.dark < 50 || s.light < 50) {
            std::fprintf(stderr, "FAIL: the %s strip of the view shows no chart\n", names[i]);
            ok = false;
        }
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    int want_w = 0, want_h = 0;
    if ((argc != 2 && argc != 3) ||
        (argc == 3 &&
         (std::sscanf(argv[2], "%dx%d", &want_w, &want_h) != 2 || want_w <= 0 || want_h <= 0))) {
        std::fprintf(stderr, "usage: grab_screen OUT.png [WIDTHxHEIGHT]\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        std::fprintf(stderr, "grab_screen: no screen\n");
        return 1;
    }
    const QPixmap shot = screen->grabWindow(0);
    if (shot.isNull() || !shot.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "grab_screen: could not grab or save\n");
        return 1;
    }
    if (argc == 3 && !check_picture(shot.toImage(), want_w, want_h)) {
        return 1;
    }
    return 0;
}
