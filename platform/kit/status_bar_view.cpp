/*
 * Lays out and paints the status-bar panes kept in m_panes. PanesChanged turns each pane's text
 * into a MarkupBlock, parsed as markup or taken as one plain run depending on m_markup, and then
 * asks for a new layout and a repaint. PaneRect places the panes left to right. Fixed panes take
 * their own width, and stretch panes share whatever width is left. paintEvent fills the whole bar
 * through the paint theme, then draws each pane's border and text inside its PaneRect.
 */
#include "platform/kit/status_bar_view.hpp"

#include "platform/kit/paint_manager.hpp"

#include <QFontMetrics>
#include <QPainter>

namespace kit {
namespace {
// These bits mirror SBPS_NOBORDERS, SBPS_POPOUT and SBPS_STRETCH, so pane styles set through
// CXTPStatusBarPane can be tested here unchanged.
constexpr unsigned int kNoBorders = 0x0100;
constexpr unsigned int kPopout = 0x0200;
constexpr unsigned int kStretch = 0x0800;
constexpr int kGap = 2;
constexpr int kTextMargin = 3;
}  // namespace

StatusBarView::StatusBarView(QWidget* parent) : QStatusBar(parent) {
    // The opaque-paint attribute is sound because paintEvent fills all of rect() before drawing
    // anything else.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizeGripEnabled(false);
    setMinimumHeight(sizeHint().height());
    // A theme change alters only colours and borders, so a repaint is enough and no new layout is
    // needed.
    connect(&ThemeNotifier::Instance(), &ThemeNotifier::ThemeChanged, this, [this] { update(); });
}

void StatusBarView::SetMarkupEnabled(bool enabled) {
    m_markup = enabled;
    PanesChanged();
}

void StatusBarView::PanesChanged() {
    for (StatusPane& pane : m_panes) {
        if (m_markup) {
            // In markup mode, MarkupOrPlain decides from the text itself how it is turned into a
            // block.
            pane.block = MarkupOrPlain(pane.text);
        } else {
            // Without markup the whole text becomes a single run, centred vertically, and any
            // markup characters are shown as typed.
            pane.block = MarkupBlock();
            pane.block.valign = MarkupBlock::VAlign::Center;
            pane.block.runs.push_back({pane.text, false, false, QColor()});
        }
    }
    setMinimumHeight(sizeHint().height());
    updateGeometry();
    update();
}

int StatusBarView::PaneWidth(const StatusPane& pane) const {
    // Any width of 0 or more is used exactly as given, so a width of 0 makes an empty rectangle
    // that paintEvent then skips.
    if (pane.width >= 0)
        return pane.width;
    return MeasureMarkup(pane.block, font()).width() + 2 * kTextMargin;
}

QRect StatusBarView::PaneRect(int index) const {
    if (index < 0 || index >= static_cast<int>(m_panes.size()))
        return {};
    int fixed = 0;
    int stretchCount = 0;
    for (const StatusPane& p : m_panes) {
        if (p.style & kStretch)
            ++stretchCount;
        else
            fixed += PaneWidth(p);
    }
    const int n = static_cast<int>(m_panes.size());
    // Example: the bar is 300 px wide and holds panes of 50 px, 40 px and a stretch pane. spare =
    // 300 - 4 - 4 - 90 = 202, so the panes start at x = 2, 54 and 96, and the last one ends at
    // 298. The result is clamped at 0, so stretch panes shrink to nothing rather than going
    // negative.
    const int spare = std::max(0, width() - 2 * kGap - (n - 1) * kGap - fixed);
    int x = kGap;
    for (int i = 0; i < n; ++i) {
        const StatusPane& p = m_panes[i];
        // Several stretch panes split the spare width evenly. Any remainder of the integer
        // division is left over at the right end of the bar.
        int w = (p.style & kStretch) ? spare / std::max(1, stretchCount) : PaneWidth(p);
        if (i == index)
            return QRect(x, kGap + 1, w, height() - 2 * kGap - 1);
        x += w + kGap;
    }
    return {};
}

QSize StatusBarView::sizeHint() const {
    // The height is one font line plus the gaps and the border space above and below.
    return {200, QFontMetrics(font()).height() + 2 * kGap + 7};
}

QSize StatusBarView::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

void StatusBarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const CXTPPaintManager* theme = XTPPaintManager();
    theme->FillStatusBar(painter, rect());
    for (int i = 0; i < static_cast<int>(m_panes.size()); ++i) {
        const StatusPane& pane = m_panes[i];
        const QRect r = PaneRect(i);
        // Empty rectangles are skipped here. They come from zero-width panes, or from stretch
        // panes when no spare width is left.
        if (r.isEmpty())
            continue;
        if (!(pane.style & kNoBorders))
            theme->DrawStatusBarPaneBorder(painter, r.adjusted(0, 0, -1, -1),
                                           (pane.style & kPopout) != 0);
        // The text is inset by kTextMargin on the left and right, the same margin that PaneWidth
        // adds for text-sized panes.
        DrawMarkup(painter, r.adjusted(kTextMargin, 1, -kTextMargin, -1), pane.block, font(),
                   theme->StatusBarTextColor());
    }
}

}  // namespace kit
