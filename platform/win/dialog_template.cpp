/*
 * Turns resource-script statements into `DialogItem` records, maps dialog units to pixels through
 * the template font's metrics, and builds Qt widgets under a parent from a template's item list.
 * The `rc` builders only fill fields through `Make`. `BuildControls` walks the items in order and
 * maps each rectangle with `AfxMapDialogRect`, which gets its base units from
 * `AfxGetDialogBaseUnits` and `TemplateFont`. It then creates a widget for the item's class and
 * tags it with its id and style. The same walk numbers the `WS_GROUP` runs that join automatic
 * radio buttons and chains the tab order.
 */
#include "platform/win/dialog_template.hpp"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>
#include <map>

#include "platform/win/internal.hpp"
#include "platform/win/qt_bridge.hpp"
#include "platform/win/wnd_class.hpp"

namespace rc {
namespace {
// Every builder except `Control` ORs this in, so those items come out visible children.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// Copies the arguments into the fields; `image` stays 0 unless `Icon` sets it.
DialogItem Make(LPCTSTR cls, LPCTSTR text, int id, DWORD style, int x, int y, int cx, int cy) {
    DialogItem i;
    i.wndClass = cls;
    i.text = text;
    i.id = id;
    i.style = style;
    i.x = x;
    i.y = y;
    i.cx = cx;
    i.cy = cy;
    return i;
}
}  // namespace

DialogItem LText(LPCTSTR text, int id, int x, int y, int cx, int cy, DWORD style) {
    return Make(L"Static", text, id, kChild | WS_GROUP | SS_LEFT | style, x, y, cx, cy);
}
DialogItem CText(LPCTSTR text, int id, int x, int y, int cx, int cy, DWORD style) {
    return Make(L"Static", text, id, kChild | WS_GROUP | SS_CENTER | style, x, y, cx, cy);
}
DialogItem RText(LPCTSTR text, int id, int x, int y, int cx, int cy, DWORD style) {
    return Make(L"Static", text, id, kChild | WS_GROUP | SS_RIGHT | style, x, y, cx, cy);
}
// `BuildControls` loads `image` as the icon and draws it at 32x32 pixels, so `cx` and `cy` only
// matter to the mapped position.
DialogItem Icon(UINT image, int id, int x, int y, int cx, int cy, DWORD style) {
    DialogItem i = Make(L"Static", L"", id, kChild | SS_ICON | style, x, y, cx, cy);
    i.image = image;
    return i;
}
DialogItem GroupBox(LPCTSTR text, int id, int x, int y, int cx, int cy, DWORD style) {
    return Make(L"Button", text, id, kChild | BS_GROUPBOX | style, x, y, cx, cy);
}
// Unlike the static builders, this adds no `WS_GROUP`, so consecutive radio buttons stay in one
// group until some item carries that style.
DialogItem AutoRadioButton(LPCTSTR text, int id, int x, int y, int cx, int cy, DWORD style) {
    return Make(L"Button", text, id, kChild | BS_AUTORADIOBUTTON | style, x, y, cx, cy);
}
DialogItem AutoCheckBox(LPCTSTR text, int id, int x, int y, int cx, int cy, DWORD style) {
    return Make(L"Button", text, id, kChild | WS_TABSTOP | BS_AUTOCHECKBOX | style, x, y, cx, cy);
}
DialogItem PushButton(LPCTSTR text, int id, int x, int y, int cx, int cy, DWORD style) {
    return Make(L"Button", text, id, kChild | WS_TABSTOP | BS_PUSHBUTTON | style, x, y, cx, cy);
}
DialogItem DefPushButton(LPCTSTR text, int id, int x, int y, int cx, int cy, DWORD style) {
    return Make(L"Button", text, id, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON | style, x, y, cx, cy);
}
DialogItem ComboBox(int id, int x, int y, int cx, int cy, DWORD style) {
    return Make(L"ComboBox", L"", id, kChild | style, x, y, cx, cy);
}
DialogItem EditText(int id, int x, int y, int cx, int cy, DWORD style) {
    return Make(L"Edit", L"", id, kChild | WS_TABSTOP | WS_BORDER | style, x, y, cx, cy);
}
// No styles are added, so an item without `WS_VISIBLE` in `style` is built hidden.
DialogItem Control(LPCTSTR text, int id, LPCTSTR wndClass, DWORD style, int x, int y, int cx,
                   int cy) {
    return Make(wndClass, text, id, style, x, y, cx, cy);
}
}  // namespace rc

namespace win_detail {

// A null pointer gives a null `QString`, which callers see as empty.
QString ToQ(LPCTSTR s) {
    return s == nullptr ? QString() : QString::fromWCharArray(s);
}

CString FromQ(const QString& s) {
    return CString(s.toStdWString());
}

// An empty name, or one starting with "MS Shell Dlg" in any case, falls back to the application
// font; a size of zero or less becomes 8 points.
QFont TemplateFont(LPCTSTR fontName, int pointSize) {
    QString family = ToQ(fontName);
    QFont f;
    if (family.isEmpty() || family.startsWith(QLatin1String("MS Shell Dlg"), Qt::CaseInsensitive)) {
        f = QApplication::font();
    } else {
        f = QFont(family);
    }
    f.setPointSize(pointSize > 0 ? pointSize : 8);
    return f;
}

// Rounds half away from zero in double precision, so a large product cannot overflow `int`:
// `MulDiv(7, 6, 4)` is 10.5 and gives 11, and `MulDiv(-7, 6, 4)` gives -11. A zero denominator
// gives -1.
int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) {
        return -1;
    }
    const double v = static_cast<double>(number) * numerator / denominator;
    return static_cast<int>(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5));
}

// Only the size is mapped: the rectangle starts at the origin, so `right` and `bottom` are the
// pixel width and height, and the template's `x` and `y` play no part.
void TemplateClientSize(const DialogTemplate& tmpl, int& cx, int& cy) {
    RECT r{0, 0, tmpl.cx, tmpl.cy};
    AfxMapDialogRect(tmpl, r);
    cx = r.right;
    cy = r.bottom;
}

// Gives 0 both for a null widget and for one that was never tagged by `SetWidgetId`.
int WidgetId(const QWidget* w) {
    if (w == nullptr) {
        return 0;
    }
    const QVariant v = w->property("win_ctrl_id");
    return v.isValid() ? v.toInt() : 0;
}

void SetWidgetId(QWidget* w, int id) {
    w->setProperty("win_ctrl_id", id);
}

namespace {

// Static text with '&' prefixes: "&&" shows one '&', a single '&' marks a
// mnemonic and is not shown.
QString StripPrefix(const QString& s) {
    // "a&&b" gives "a&b" and "&File" gives "File"; a trailing '&' has no next character and is
    // kept.
    QString out;
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('&') && i + 1 < s.size()) {
            ++i;
        }
        out += s[i];
    }
    return out;
}

bool IsClass(const DialogItem& item, const char* name) {
    // Compared without case, so "BUTTON" and "button" match "Button".
    return ToQ(item.wndClass).compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

}  // namespace

// Returns false at the first item whose class is neither built in nor registered; widgets made for
// earlier items remain children of `parent`.
bool BuildControls(const DialogTemplate& tmpl, QWidget* parent,
                   const std::function<void(int)>& onCommand) {
    // Counts the items that carry `WS_GROUP`. Automatic radio buttons with the same count share
    // one `QButtonGroup`, so a text item (whose builders add `WS_GROUP`) placed between radio
    // buttons starts a new group.
    int group = 0;
    std::map<int, QButtonGroup*> radioGroups;
    // Tab order follows item order, linking each focusable widget to the previous one.
    QWidget* previousFocusable = nullptr;
    for (const DialogItem& item : tmpl.items) {
        if ((item.style & WS_GROUP) != 0) {
            ++group;
        }
        RECT r{item.x, item.y, item.x + item.cx, item.y + item.cy};
        AfxMapDialogRect(tmpl, r);
        const QString text = ToQ(item.text);
        QWidget* w = nullptr;
        if (IsClass(item, "Static")) {
            // Any kind other than icon, centred or right is laid out as left-aligned text.
            const DWORD kind = item.style & SS_TYPEMASK;
            auto* label = new QLabel(parent);
            if (kind == SS_ICON) {
                const QIcon icon = AfxLoadIconQt(item.image);
                label->setPixmap(icon.pixmap(32, 32));
                label->setGeometry(r.left, r.top, 32, 32);
            } else {
                label->setTextFormat(Qt::PlainText);
                // With `SS_NOPREFIX` the text is shown verbatim, '&' included.
                label->setText((item.style & SS_NOPREFIX) != 0 ? text : StripPrefix(text));
                label->setWordWrap(true);
                Qt::Alignment a = Qt::AlignTop;
                a |= kind == SS_CENTER ? Qt::AlignHCenter
                                       : (kind == SS_RIGHT ? Qt::AlignRight : Qt::AlignLeft);
                label->setAlignment(a);
                label->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
            }
            w = label;
        } else if (IsClass(item, "Button")) {
            const DWORD kind = item.style & BS_TYPEMASK;
            if (kind == BS_GROUPBOX) {
                auto* box = new QGroupBox(text, parent);
                box->setFocusPolicy(Qt::NoFocus);
                w = box;
            } else if (kind == BS_AUTORADIOBUTTON || kind == BS_RADIOBUTTON) {
                auto* radio = new QRadioButton(text, parent);
                if (kind == BS_AUTORADIOBUTTON) {
                    // Taken by reference into the map, so a group created on first use is stored
                    // for later buttons with the same count.
                    QButtonGroup*& g = radioGroups[group];
                    if (g == nullptr) {
                        g = new QButtonGroup(parent);
                    }
                    g->addButton(radio);
                } else {
                    // A plain radio button would otherwise uncheck its Qt siblings by itself.
                    radio->setAutoExclusive(false);
                }
                w = radio;
            } else if (kind == BS_AUTOCHECKBOX || kind == BS_CHECKBOX) {
                w = new QCheckBox(text, parent);
            } else {
                auto* button = new QPushButton(text, parent);
                // Keeps focus from making a button the default in a `QDialog`, so only
                // `BS_DEFPUSHBUTTON` is default.
                button->setAutoDefault(false);
                button->setDefault(kind == BS_DEFPUSHBUTTON);
                // Only the push-button branch reports clicks; group boxes, radio buttons and check
                // boxes never call `onCommand`.
                const int id = item.id;
                // The callback is copied into the lambda, and the button is the context object, so
                // the connection ends with the button.
                QObject::connect(button, &QPushButton::clicked, button, [onCommand, id] {
                    if (onCommand) {
                        onCommand(id);
                    }
                });
                w = button;
            }
            w->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
        } else if (IsClass(item, "ComboBox")) {
            auto* combo = new QComboBox(parent);
            // Only the low two style bits pick the combo kind; the drop-down list stays
            // non-editable, while drop-down and simple become editable.
            const DWORD kind = item.style & 0x3;
            combo->setEditable(kind == CBS_DROPDOWN || kind == CBS_SIMPLE);
            // The template's height is that of the dropped list; the box
            // itself is as high as its font needs.
            combo->setGeometry(r.left, r.top, r.right - r.left, combo->sizeHint().height());
            w = combo;
        } else if (IsClass(item, "Edit")) {
            // Every "Edit" item becomes a single-line `QLineEdit`.
            auto* edit = new QLineEdit(parent);
            edit->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
            w = edit;
        } else {
            w = AfxCreateRegisteredWidget(item.wndClass, parent);
            if (w == nullptr) {
                return false;
            }
            // Reparents only when the registered factory did not already use `parent`.
            if (w->parentWidget() != parent) {
                w->setParent(parent);
            }
            w->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
        }
        SetWidgetId(w, item.id);
        // The full style is kept on the widget as "win_style" for code that looks it up later.
        w->setProperty("win_style", static_cast<qulonglong>(item.style));
        w->setEnabled((item.style & WS_DISABLED) == 0);
        w->setVisible((item.style & WS_VISIBLE) != 0);
        // Group boxes were set to `NoFocus`, and labels have it by default in Qt, so both stay out
        // of the tab chain.
        if (w->focusPolicy() != Qt::NoFocus) {
            if (previousFocusable != nullptr) {
                QWidget::setTabOrder(previousFocusable, w);
            }
            previousFocusable = w;
        }
    }
    return true;
}

}  // namespace win_detail

// The 52 letters are measured at once: `width / 26` is twice the average width, and `(… + 1) / 2`
// halves it rounded. For a width of 364 pixels, 364 / 26 = 14 and (14 + 1) / 2 = 7.
CSize AfxGetDialogBaseUnits(LPCTSTR fontName, int pointSize) {
    const QFontMetrics fm(win_detail::TemplateFont(fontName, pointSize));
    const int width = fm.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return CSize((width / 26 + 1) / 2, fm.height());
}

// With base units (7, 16), x = 11 maps to `MulDiv(11, 7, 4)` = 19.25, which rounds to 19, and y =
// 17 maps to 17 * 16 / 8 = 34.
void AfxMapDialogRect(const DialogTemplate& tmpl, RECT& rect) {
    const CSize base = AfxGetDialogBaseUnits(tmpl.fontName, tmpl.pointSize);
    rect.left = win_detail::MulDiv(rect.left, base.cx, 4);
    rect.right = win_detail::MulDiv(rect.right, base.cx, 4);
    rect.top = win_detail::MulDiv(rect.top, base.cy, 8);
    rect.bottom = win_detail::MulDiv(rect.bottom, base.cy, 8);
}
