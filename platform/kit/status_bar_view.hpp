#pragma once
// The widget behind CXTPStatusBar (a QStatusBar, so that a main window can
// hold it in its status-bar place, but drawn wholly by this class): a row of
// panes drawn with the current paint theme, each with a pixel width, a border style and a text that
// may be markup. Used on the user-interface thread only.

#include "platform/kit/markup.hpp"

#include <QStatusBar>
#include <QString>

#include <vector>

namespace kit {

struct StatusPane {
    unsigned int id = 0;
    QString text;
    unsigned int style = 0;
    int width = -1;  // pixels; -1: as wide as the text
    MarkupBlock block;
};

class StatusBarView : public QStatusBar {
    Q_OBJECT
public:
    explicit StatusBarView(QWidget* parent = nullptr);

    std::vector<StatusPane>& Panes() { return m_panes; }
    const std::vector<StatusPane>& Panes() const { return m_panes; }
    void SetMarkupEnabled(bool enabled);
    bool IsMarkupEnabled() const { return m_markup; }
    // Re-reads the panes' texts and sizes and repaints.
    void PanesChanged();

    // Where pane `index` is drawn, border included; empty when out of range.
    QRect PaneRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int PaneWidth(const StatusPane& pane) const;

    std::vector<StatusPane> m_panes;
    bool m_markup = false;
};

}  // namespace kit
