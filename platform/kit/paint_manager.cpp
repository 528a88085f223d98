/*
 * Holds the one current paint theme in a function-local owner and implements the two built-in
 * looks. The classic theme returns empty style sheets, so Qt's default menu look applies, and it
 * paints from the application palette. The blue theme supplies style sheets whose colour
 * placeholders are filled by arg(), and gradient fills for the status bar. Replacing the theme
 * deletes the old one and then emits ThemeNotifier's signal, so the views reapply their style
 * sheets.
 */
#include "platform/kit/paint_manager.hpp"

#include <QLinearGradient>
#include <QPainter>
#include <QPalette>
#include <QRect>

#include <memory>

namespace {

std::unique_ptr<CXTPPaintManager>& Current() {
    // Created with the classic theme on first use, so XTPPaintManager() has a theme even before
    // any SetTheme call.
    static std::unique_ptr<CXTPPaintManager> theme = std::make_unique<CXTPPaintManager>();
    return theme;
}

}  // namespace

QString CXTPPaintManager::MenuBarStyleSheet() const {
    return {};
}

QString CXTPPaintManager::PopupMenuStyleSheet() const {
    return {};
}

void CXTPPaintManager::FillStatusBar(QPainter& painter, const QRect& rect) const {
    // A default-constructed QPalette is the application palette at paint time, so this follows
    // palette changes without a theme switch.
    painter.fillRect(rect, QPalette().color(QPalette::Window));
}

void CXTPPaintManager::DrawStatusBarPaneBorder(QPainter& painter, const QRect& rect,
                                               bool popout) const {
    const QPalette pal;
    const QColor light = pal.color(QPalette::Light);
    const QColor dark = pal.color(QPalette::Dark);
    // Raised means light on the top and left edges and dark on the bottom and right; sunken swaps
    // them. The lines fall on the rectangle's own edge pixels.
    const QColor topLeft = popout ? light : dark;
    const QColor bottomRight = popout ? dark : light;
    painter.save();
    painter.setPen(topLeft);
    painter.drawLine(rect.topLeft(), rect.topRight());
    painter.drawLine(rect.topLeft(), rect.bottomLeft());
    painter.setPen(bottomRight);
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    painter.drawLine(rect.topRight(), rect.bottomRight());
    painter.restore();
}

QColor CXTPPaintManager::StatusBarTextColor() const {
    return QPalette().color(QPalette::WindowText);
}

void CXTPPaintManager::SetCustomTheme(CXTPPaintManager* theme) {
    // reset() deletes the previous theme, so a pointer obtained from XTPPaintManager() before this
    // call must not be used after it. The signal comes after the swap, so listeners that read
    // XTPPaintManager() get the new theme.
    Current().reset(theme ? theme : new CXTPPaintManager);
    Q_EMIT kit::ThemeNotifier::Instance().ThemeChanged();
}

void CXTPPaintManager::SetTheme(XTPPaintTheme theme) {
    // Any value other than xtpThemeOffice2003, xtpThemeNativeWinXP included, gives the classic
    // theme.
    if (theme == xtpThemeOffice2003)
        SetCustomTheme(new CXTPOffice2003Theme);
    else
        SetCustomTheme(new CXTPPaintManager);
}

CXTPPaintManager* XTPPaintManager() {
    return Current().get();
}

// Colours of the blue scheme.
namespace {
constexpr const char* kBarLight = "#DDECFE";
constexpr const char* kBarDark = "#81A9E2";
constexpr const char* kHotFill = "#FFEEC2";
constexpr const char* kHotBorder = "#000080";
constexpr const char* kMenuBorder = "#002D96";
constexpr const char* kMenuBack = "#F6F6F6";
constexpr const char* kGutterLight = "#E3EFFF";
constexpr const char* kGutterDark = "#87ADE4";
}  // namespace

QString CXTPOffice2003Theme::MenuBarStyleSheet() const {
    // The arguments fill %1 to %6 in order. A pressed item runs from %1 down to %6 and has no
    // bottom border, so it joins the open menu below it.
    return QStringLiteral(
               "QMenuBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, "
               "stop:1 %2); color: black; border-bottom: 1px solid %5; padding: 1px; }"
               "QMenuBar::item { background: transparent; padding: 3px 8px; "
               "border: 1px solid transparent; }"
               "QMenuBar::item:selected { background: %3; border: 1px solid %4; }"
               "QMenuBar::item:pressed { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
               "stop:0 %1, stop:1 %6); border: 1px solid %5; border-bottom: none; }")
        .arg(kBarLight, kBarDark, kHotFill, kHotBorder, kMenuBorder, kGutterLight);
}

QString CXTPOffice2003Theme::PopupMenuStyleSheet() const {
    // The gutter is a hard stop in a horizontal gradient: about the first 24
    // pixels of a menu 160 pixels wide or a little more.
    return QStringLiteral(
               "QMenu { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, "
               "stop:0.15 %2, stop:0.1501 %3, stop:1 %3); border: 1px solid %4; color: black; "
               "padding: 2px; min-width: 160px; }"
               "QMenu::item { padding: 3px 24px 3px 30px; border: 1px solid transparent; "
               "background: transparent; }"
               "QMenu::item:selected { background: %5; border: 1px solid %6; }"
               "QMenu::item:disabled { color: #8D8D8D; }"
               "QMenu::separator { height: 1px; background: %7; margin: 2px 2px 2px 30px; }")
        .arg(kGutterLight, kGutterDark, kMenuBack, kMenuBorder, kHotFill, kHotBorder, kBarDark);
}

void CXTPOffice2003Theme::FillStatusBar(QPainter& painter, const QRect& rect) const {
    // A vertical gradient from the light blue at the top to the dark blue at the bottom, then a
    // one-pixel top line in the border colour made 40% lighter by lighter(140).
    QLinearGradient g(rect.topLeft(), rect.bottomLeft());
    g.setColorAt(0, QColor(kBarLight));
    g.setColorAt(1, QColor(kBarDark));
    painter.fillRect(rect, g);
    painter.save();
    painter.setPen(QColor(kMenuBorder).lighter(140));
    painter.drawLine(rect.topLeft(), rect.topRight());
    painter.restore();
}

void CXTPOffice2003Theme::DrawStatusBarPaneBorder(QPainter& painter, const QRect& rect,
                                                  bool popout) const {
    const QColor light(Qt::white);
    const QColor dark(kBarDark);
    // darker(130) divides the brightness by 1.3; this shadow and white swap edges between the
    // raised and sunken borders, as in the classic theme.
    const QColor shadow = dark.darker(130);
    painter.save();
    painter.setPen(popout ? light : shadow);
    painter.drawLine(rect.topLeft(), rect.topRight());
    painter.drawLine(rect.topLeft(), rect.bottomLeft());
    painter.setPen(popout ? shadow : light);
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    painter.drawLine(rect.topRight(), rect.bottomRight());
    painter.restore();
}

QColor CXTPOffice2003Theme::StatusBarTextColor() const {
    return Qt::black;
}

namespace kit {

ThemeNotifier& ThemeNotifier::Instance() {
    // A function-local static, built on the first call and kept until exit, so every sender and
    // receiver connects to the same object.
    static ThemeNotifier notifier;
    return notifier;
}

}  // namespace kit
