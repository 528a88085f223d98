/*
 * Lets the chart control sit in a dialog template. The constructor registers the "XTPChartControl"
 * class, whose factory makes only an empty named holder widget. PreSubclassWindow then lays the
 * chart's own widget into that holder.
 */
#include "app/chart_wnd.hpp"

#include <QVBoxLayout>
#include <QWidget>

#include "platform/win/wnd_class.hpp"

IMPLEMENT_DYNAMIC(CChartWnd, CWnd)

CChartWnd::CChartWnd() {
    AfxRegisterWindowClass(L"XTPChartControl", [](QWidget* parent) {
        auto* holder = new QWidget(parent);
        holder->setObjectName(QStringLiteral("XTPChartControl"));
        return holder;
    });
}

CChartWnd::~CChartWnd() = default;

void CChartWnd::PreSubclassWindow() {
    QWidget* holder = CWnd::GetWidget();
    QWidget* chart = CXTPChartControl::GetWidget();
    // If either widget is absent, the chart is left unembedded and the holder stays empty.
    if (holder == nullptr || chart == nullptr) {
        return;
    }
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(chart);
    chart->show();
}
