#pragma once
// The global paint theme of the command bars and the status bar. One theme is
// current at a time; changing it repaints every bar that draws with it.
// Used on the user-interface thread only.

#include <QColor>
#include <QObject>
#include <QString>

class QPainter;
class QRect;

enum XTPPaintTheme {
    xtpThemeNativeWinXP = 0,
    xtpThemeOffice2003 = 1,
};

// The classic look: flat system colours, sunken status-bar panes.
class CXTPPaintManager {
public:
    CXTPPaintManager() = default;
    virtual ~CXTPPaintManager() = default;
    CXTPPaintManager(const CXTPPaintManager&) = delete;
    CXTPPaintManager& operator=(const CXTPPaintManager&) = delete;

    virtual XTPPaintTheme BaseTheme() const { return xtpThemeNativeWinXP; }

    // Style sheet of the menu bar and of the menus it opens.
    virtual QString MenuBarStyleSheet() const;
    virtual QString PopupMenuStyleSheet() const;

    virtual void FillStatusBar(QPainter& painter, const QRect& rect) const;
    // `popout`: the raised border; otherwise the sunken one.
    virtual void DrawStatusBarPaneBorder(QPainter& painter, const QRect& rect, bool popout) const;
    virtual QColor StatusBarTextColor() const;

    // Makes `theme` current (owning it); a null theme restores the classic one.
    static void SetCustomTheme(CXTPPaintManager* theme);
    static void SetTheme(XTPPaintTheme theme);
};

// Blue gradients on the menu bar and status bar, a gutter and orange
// highlight in menus, raised panes drawn in the bar's own blues.
class CXTPOffice2003Theme : public CXTPPaintManager {
public:
    XTPPaintTheme BaseTheme() const override { return xtpThemeOffice2003; }
    QString MenuBarStyleSheet() const override;
    QString PopupMenuStyleSheet() const override;
    void FillStatusBar(QPainter& painter, const QRect& rect) const override;
    void DrawStatusBarPaneBorder(QPainter& painter, const QRect& rect, bool popout) const override;
    QColor StatusBarTextColor() const override;
};

// The current theme; never null.
CXTPPaintManager* XTPPaintManager();

namespace kit {

// Tells the bars that the current theme changed.
class ThemeNotifier : public QObject {
    Q_OBJECT
public:
    static ThemeNotifier& Instance();
Q_SIGNALS:
    void ThemeChanged();
};

}  // namespace kit
