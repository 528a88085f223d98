#pragma once
// The small text markup that status-bar panes render when markup is enabled:
// a TextBlock (VerticalAlignment, HorizontalAlignment, Foreground) holding
// text, Run elements (Foreground) and Bold/Italic spans. Text that does not
// start with '<', or that is not well-formed, or that uses anything else, is
// shown as it stands, so a bad pane text can never break the status bar.
// Used on the user-interface thread only.

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>
#include <vector>

class QPainter;
class QRect;
class QSize;

namespace kit {

struct MarkupRun {
    QString text;
    bool bold = false;
    bool italic = false;
    QColor color;  // invalid: the painter's default text colour
};

struct MarkupBlock {
    enum class VAlign { Top, Center, Bottom, Stretch };
    enum class HAlign { Left, Center, Right, Stretch };
    VAlign valign = VAlign::Stretch;
    HAlign halign = HAlign::Left;
    std::vector<MarkupRun> runs;
};

// The parsed block, or nothing when `text` is not markup this layer renders.
std::optional<MarkupBlock> ParseMarkup(const QString& text);

// The parsed block, or one plain run holding `text` unchanged.
MarkupBlock MarkupOrPlain(const QString& text);

QSize MeasureMarkup(const MarkupBlock& block, const QFont& font);

// Draws the block on one line inside `rect`, clipped to it.
void DrawMarkup(QPainter& painter, const QRect& rect, const MarkupBlock& block, const QFont& font,
                const QColor& defaultColor);

}  // namespace kit
