/*
 * Parses a small XML markup into a flat list of styled text runs and draws them on one line. The
 * parser walks the reader's tokens with a stack of inherited bold, italic and colour state, one
 * entry per open element, and turns each text node and each Run's Text attribute into a run
 * carrying the state in force there. Any token or element outside the accepted vocabulary rejects
 * the whole text, and MarkupOrPlain then shows it as one plain run. MeasureMarkup sums the run
 * widths, and DrawMarkup uses that measure to align the block inside its rectangle before drawing
 * the runs left to right.
 */
#include "platform/kit/markup.hpp"

#include <QFontMetrics>
#include <QPainter>
#include <QRect>
#include <QSize>
#include <QXmlStreamReader>

namespace kit {
namespace {

// What an open element hands down to the text inside it.
struct Inherited {
    bool bold = false;
    bool italic = false;
    // An invalid colour means no Foreground was set on the way down, so the run is drawn in the
    // caller's default colour.
    QColor color;
};

std::optional<QColor> ParseColor(QStringView value) {
    // Accepts whatever QColor::fromString understands after trimming; an unparsable value yields
    // nothing, and the caller then keeps the inherited colour.
    QColor c = QColor::fromString(value.trimmed());
    if (!c.isValid())
        return std::nullopt;
    return c;
}

QFont RunFont(const QFont& base, const MarkupRun& run) {
    // Styles only add to the base font, so a base font that is already bold stays bold even for a
    // run that is not.
    QFont f(base);
    if (run.bold)
        f.setBold(true);
    if (run.italic)
        f.setItalic(true);
    return f;
}

QString CollapseBreaks(QStringView text) {
    // Newlines, carriage returns and tabs each become one space, so the text stays on one line;
    // "a\n\tb" becomes "a", two spaces, "b", because runs of spaces are not merged.
    QString s = text.toString();
    for (QChar& c : s) {
        if (c == u'\n' || c == u'\r' || c == u'\t')
            c = u' ';
    }
    return s;
}

}  // namespace

std::optional<MarkupBlock> ParseMarkup(const QString& text) {
    // A cheap first test: text whose first non-blank character is not '<' is never handed to the
    // XML reader.
    if (!text.trimmed().startsWith(u'<'))
        return std::nullopt;

    QXmlStreamReader xml(text);
    MarkupBlock block;
    std::vector<Inherited> stack;
    bool sawRoot = false;

    while (!xml.atEnd()) {
        switch (xml.readNext()) {
            case QXmlStreamReader::StartElement: {
                const QStringView name = xml.name();
                const QXmlStreamAttributes attrs = xml.attributes();
                // An empty stack means this is a top-level element: it must be TextBlock, and a
                // second top-level element rejects the text.
                if (stack.empty()) {
                    if (sawRoot || name != u"TextBlock")
                        return std::nullopt;
                    sawRoot = true;
                    Inherited top;
                    for (const QXmlStreamAttribute& a : attrs) {
                        const QStringView v = a.value();
                        // Unknown attribute names or values are skipped, leaving the defaults of
                        // Stretch vertically and Left horizontally.
                        if (a.name() == u"VerticalAlignment") {
                            if (v == u"Top")
                                block.valign = MarkupBlock::VAlign::Top;
                            else if (v == u"Center")
                                block.valign = MarkupBlock::VAlign::Center;
                            else if (v == u"Bottom")
                                block.valign = MarkupBlock::VAlign::Bottom;
                        } else if (a.name() == u"HorizontalAlignment") {
                            if (v == u"Left")
                                block.halign = MarkupBlock::HAlign::Left;
                            else if (v == u"Center")
                                block.halign = MarkupBlock::HAlign::Center;
                            else if (v == u"Right")
                                block.halign = MarkupBlock::HAlign::Right;
                        } else if (a.name() == u"Foreground") {
                            if (auto c = ParseColor(v))
                                top.color = *c;
                        }
                    }
                    stack.push_back(top);
                    break;
                }
                // Each child element starts from its parent's state, so in <Bold><Run
                // Foreground="Red">x</Run></Bold> the text x comes out both bold and red.
                Inherited inner = stack.back();
                if (name == u"Bold") {
                    inner.bold = true;
                } else if (name == u"Italic") {
                    inner.italic = true;
                } else if (name == u"Run") {
                    for (const QXmlStreamAttribute& a : attrs) {
                        if (a.name() == u"Foreground") {
                            if (auto c = ParseColor(a.value()))
                                inner.color = *c;
                        } else if (a.name() == u"Text") {
                            // Attributes are handled in document order, so a Foreground on the
                            // same Run colours this Text only when it comes before Text.
                            block.runs.push_back(
                                {CollapseBreaks(a.value()), inner.bold, inner.italic, inner.color});
                        }
                    }
                } else {
                    // Any element other than TextBlock, Bold, Italic or Run rejects the whole
                    // text.
                    return std::nullopt;
                }
                // The Run is pushed like the other elements, so text inside it also inherits its
                // colour.
                stack.push_back(inner);
                break;
            }
            case QXmlStreamReader::EndElement:
                // An end tag with nothing open rejects the text rather than popping an empty
                // stack.
                if (stack.empty())
                    return std::nullopt;
                stack.pop_back();
                break;
            case QXmlStreamReader::Characters:
                // Outside TextBlock only whitespace is allowed, such as line breaks around the
                // root.
                if (stack.empty()) {
                    if (!xml.isWhitespace())
                        return std::nullopt;
                    break;
                }
                if (!xml.text().isEmpty()) {
                    const Inherited& in = stack.back();
                    block.runs.push_back(
                        {CollapseBreaks(xml.text()), in.bold, in.italic, in.color});
                }
                break;
            case QXmlStreamReader::EntityReference:
            case QXmlStreamReader::DTD:
                // Entity references and DTDs reject the text, so what is shown never depends on
                // declared entities.
                return std::nullopt;
            default:
                break;
        }
    }
    // The reader also reports an error when the text ends with elements still open, so an
    // unfinished block falls back to plain.
    if (xml.hasError() || !sawRoot)
        return std::nullopt;
    return block;
}

MarkupBlock MarkupOrPlain(const QString& text) {
    if (auto block = ParseMarkup(text))
        return *std::move(block);
    MarkupBlock plain;
    // The plain fallback is centred vertically and keeps the text exactly as given; it does not
    // pass through CollapseBreaks.
    plain.valign = MarkupBlock::VAlign::Center;
    plain.runs.push_back({text, false, false, QColor()});
    return plain;
}

QSize MeasureMarkup(const MarkupBlock& block, const QFont& font) {
    int width = 0;
    // Height starts from the base font, so a block with no runs still measures one line; runs 30
    // and 12 pixels wide give a width of 42.
    int height = QFontMetrics(font).height();
    for (const MarkupRun& run : block.runs) {
        QFontMetrics fm(RunFont(font, run));
        width += fm.horizontalAdvance(run.text);
        height = std::max(height, fm.height());
    }
    return {width, height};
}

void DrawMarkup(QPainter& painter, const QRect& rect, const MarkupBlock& block, const QFont& font,
                const QColor& defaultColor) {
    const QSize size = MeasureMarkup(block, font);
    // Stretch alignment on either axis is handled like Left and Top; with left 0, width 100 and a
    // block 42 wide, Center gives x 29 and Right gives 100 - 42 = 58, since right() is left +
    // width - 1.
    int x = rect.left();
    if (block.halign == MarkupBlock::HAlign::Center)
        x = rect.left() + (rect.width() - size.width()) / 2;
    else if (block.halign == MarkupBlock::HAlign::Right)
        x = rect.right() + 1 - size.width();
    int top = rect.top();
    if (block.valign == MarkupBlock::VAlign::Center)
        top = rect.top() + (rect.height() - size.height()) / 2;
    else if (block.valign == MarkupBlock::VAlign::Bottom)
        top = rect.bottom() + 1 - size.height();

    painter.save();
    // IntersectClip narrows any clip the caller already set instead of replacing it; restore()
    // later undoes the clip, font and pen.
    painter.setClipRect(rect, Qt::IntersectClip);
    for (const MarkupRun& run : block.runs) {
        const QFont f = RunFont(font, run);
        const QFontMetrics fm(f);
        painter.setFont(f);
        painter.setPen(run.color.isValid() ? run.color : defaultColor);
        // Every run is centred inside the block's height and then moved down by its ascent, so
        // runs in taller fonts share one line with the others.
        const int baseline = top + (size.height() - fm.height()) / 2 + fm.ascent();
        painter.drawText(QPoint(x, baseline), run.text);
        x += fm.horizontalAdvance(run.text);
    }
    painter.restore();
}

}  // namespace kit
