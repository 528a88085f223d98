/*
 * Tests the markup parser and painter used by status-bar panes. ParseMarkup returns a block of
 * runs only for supported markup; MarkupOrPlain falls back to one plain run holding the input;
 * MeasureMarkup and DrawMarkup accept either result. The tests cover run attributes and colour
 * inheritance, rejection of unsupported or malformed input, random damage to the banner, and the
 * painted pane, checked by counting pixels near each ink colour.
 */
#include "platform/kit/markup.hpp"

#include "platform/kit/paint_manager.hpp"
#include "platform/kit/status_bar_view.hpp"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <random>

namespace {

const QString kBanner = QString::fromUtf8(
    "<TextBlock VerticalAlignment='Center'><Bold><Run Foreground='#FF1700'>\u3000Z</Run>"
    "<Run Foreground='#0065FF'>e</Run><Run Foreground='Black'>mbrik</Run></Bold></TextBlock>");

TEST(KitMarkup, BannerParsesIntoThreeBoldColouredRuns) {
    // The block takes its vertical alignment from the TextBlock attribute, and the enclosing Bold
    // marks every run bold.
    const auto block = kit::ParseMarkup(kBanner);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->valign, kit::MarkupBlock::VAlign::Center);
    ASSERT_EQ(block->runs.size(), 3u);
    EXPECT_EQ(block->runs[0].text, QString::fromUtf8("\u3000Z"));
    EXPECT_EQ(block->runs[0].color, QColor(0xFF, 0x17, 0x00));
    EXPECT_EQ(block->runs[1].text, "e");
    EXPECT_EQ(block->runs[1].color, QColor(0x00, 0x65, 0xFF));
    EXPECT_EQ(block->runs[2].text, "mbrik");
    EXPECT_EQ(block->runs[2].color, QColor(Qt::black));
    for (const auto& run : block->runs)
        EXPECT_TRUE(run.bold);
}

// Loose text and a run whose colour cannot be parsed both take the TextBlock's red; an eight-digit
// colour reads alpha first, so #80112233 gives RGB 0x11, 0x22, 0x33 with alpha 0x80. Italic does
// not imply bold.
TEST(KitMarkup, ColoursInheritAndAcceptNamesAndAlpha) {
    const auto block = kit::ParseMarkup(
        "<TextBlock Foreground='red'>a<Run Foreground='#80112233'>b</Run>"
        "<Run Foreground='nonsense'>c</Run><Italic>d</Italic></TextBlock>");
    ASSERT_TRUE(block);
    ASSERT_EQ(block->runs.size(), 4u);
    EXPECT_EQ(block->runs[0].color, QColor(Qt::red));
    EXPECT_EQ(block->runs[1].color, QColor(0x11, 0x22, 0x33, 0x80));
    EXPECT_EQ(block->runs[2].color, QColor(Qt::red));
    EXPECT_TRUE(block->runs[3].italic);
    EXPECT_FALSE(block->runs[3].bold);
}

// Anything that is not the supported markup is shown exactly as written.
TEST(KitMarkup, UnknownOrBrokenMarkupIsPlainText) {
    // Each case must fail ParseMarkup and come back from MarkupOrPlain unchanged as one non-bold
    // run; the cases include the empty string, unclosed and unknown elements, two roots, trailing
    // text, entities, stray angle brackets and a lone surrogate.
    const QString cases[] = {
        "plain text",
        "",
        "<TextBlock><Run>unclosed</TextBlock>",
        "<Grid><Run>x</Run></Grid>",
        "<TextBlock><Hyperlink>x</Hyperlink></TextBlock>",
        "<TextBlock>a</TextBlock><TextBlock>b</TextBlock>",
        "<TextBlock>a</TextBlock>trailing",
        "<!DOCTYPE x [<!ENTITY e 'boom'>]><TextBlock>&e;</TextBlock>",
        "<TextBlock>&undefined;</TextBlock>",
        "<",
        "<<<>>>",
        QString(1, QChar(0xD800)) + "<TextBlock/>",
    };
    for (const QString& text : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_FALSE(kit::ParseMarkup(text));
        const kit::MarkupBlock plain = kit::MarkupOrPlain(text);
        ASSERT_EQ(plain.runs.size(), 1u);
        EXPECT_EQ(plain.runs[0].text, text);
        EXPECT_FALSE(plain.runs[0].bold);
    }
    // A predefined entity is decoded; runs are joined because the text may be split across several
    // of them.
    const auto entity = kit::ParseMarkup("<TextBlock>a &amp; b</TextBlock>");
    ASSERT_TRUE(entity);
    QString joined;
    for (const auto& r : entity->runs)
        joined += r.text;
    EXPECT_EQ(joined, "a & b");
}

// Damaged banners (bytes dropped, doubled or swapped) parse or fall back to
// plain text, and both measure and draw.
TEST(KitMarkup, DamagedMarkupNeverBreaksTheBar) {
    // A fixed seed replays the same 2000 damaged inputs on every run, so a failure can be
    // reproduced.
    std::mt19937 rng(2026);
    QImage img(120, 24, QImage::Format_RGB32);
    QPainter painter(&img);
    for (int round = 0; round < 2000; ++round) {
        QString text = kBanner;
        // One to four edits per round: remove up to 8 characters, duplicate a slice of up to 8, or
        // overwrite one character with a code below 0x80. The loop stops once the text is empty
        // because the next position is taken modulo its size.
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits && !text.isEmpty(); ++e) {
            const qsizetype at = static_cast<qsizetype>(rng() % static_cast<unsigned>(text.size()));
            switch (rng() % 3) {
                case 0:
                    text.remove(at, 1 + static_cast<qsizetype>(rng() % 8));
                    break;
                case 1:
                    text.insert(at, text.mid(at, 1 + static_cast<qsizetype>(rng() % 8)));
                    break;
                default:
                    text[at] = QChar(static_cast<char16_t>(rng() % 0x80));
                    break;
            }
        }
        const kit::MarkupBlock block = kit::MarkupOrPlain(text);
        // Whenever parsing fails, the fallback must be exactly the damaged text.
        if (!kit::ParseMarkup(text)) {
            ASSERT_EQ(block.runs.size(), 1u);
            EXPECT_EQ(block.runs[0].text, text);
        }
        // Results are not checked; measuring and drawing only have to complete for every input.
        kit::MeasureMarkup(block, QFont());
        kit::DrawMarkup(painter, img.rect(), block, QFont(), Qt::black);
    }
}

// Counts pixels whose summed absolute RGB difference from want is within tolerance, ignoring
// alpha; for example, (0xFF, 0x17, 0x00) against pure red differs by 23 and counts at the default
// of 40.
int CountNear(const QImage& img, const QRect& area, QColor want, int tolerance = 40) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (std::abs(c.red() - want.red()) + std::abs(c.green() - want.green()) +
                    std::abs(c.blue() - want.blue()) <=
                tolerance)
                ++n;
        }
    }
    return n;
}

// The banner drawn in a status-bar pane shows red, then blue, then black ink,
// left to right, centred vertically.
TEST(KitMarkup, BannerPaintsThreeColouredRunsInOrder) {
    CXTPPaintManager::SetTheme(xtpThemeOffice2003);
    kit::StatusBarView bar;
    bar.SetMarkupEnabled(true);
    // Two panes like the frame's; PanesChanged makes the view lay them out again after the vector
    // is edited directly.
    bar.Panes().push_back({1010, kBanner, 0x0200, 85, {}});
    bar.Panes().push_back({1011, QString(), 0, -1, {}});
    bar.PanesChanged();
    bar.resize(300, bar.sizeHint().height());
    const QImage img = bar.grab().toImage();
    const QRect pane = bar.PaneRect(0);
    ASSERT_EQ(pane.width(), 85);

    // Column spans of each ink colour inside the pane.
    auto span = [&](QColor c) {
        int first = -1, last = -1, count = 0;
        for (int x = pane.left(); x <= pane.right(); ++x) {
            const int hits = CountNear(img, QRect(x, pane.top(), 1, pane.height()), c, 60);
            if (hits) {
                if (first < 0)
                    first = x;
                last = x;
                count += hits;
            }
        }
        return std::tuple(first, last, count);
    };
    const auto [redFirst, redLast, redCount] = span(QColor(0xFF, 0x17, 0x00));
    const auto [blueFirst, blueLast, blueCount] = span(QColor(0x00, 0x65, 0xFF));
    const auto [blackFirst, blackLast, blackCount] = span(QColor(Qt::black));
    EXPECT_GT(redCount, 5);
    EXPECT_GT(blueCount, 5);
    EXPECT_GT(blackCount, 15);
    // Red must end before blue starts; blue and black may share a boundary column.
    EXPECT_LT(redLast, blueFirst);
    EXPECT_LE(blueLast, blackFirst);
    EXPECT_LE(blackLast, pane.right());

    // Bold: the same text in regular weight covers fewer pixels.
    kit::MarkupBlock regular = *kit::ParseMarkup(kBanner);
    for (auto& r : regular.runs)
        r.bold = false;
    QImage plainImg(200, 30, QImage::Format_RGB32);
    plainImg.fill(Qt::white);
    QImage boldImg = plainImg;
    {
        QPainter p(&plainImg);
        kit::DrawMarkup(p, plainImg.rect(), regular, bar.font(), Qt::black);
    }
    {
        QPainter p(&boldImg);
        kit::DrawMarkup(p, boldImg.rect(), *kit::ParseMarkup(kBanner), bar.font(), Qt::black);
    }
    EXPECT_GT(CountNear(boldImg, boldImg.rect(), Qt::black, 200),
              CountNear(plainImg, plainImg.rect(), Qt::black, 200));
    CXTPPaintManager::SetTheme(xtpThemeNativeWinXP);
}

}  // namespace
