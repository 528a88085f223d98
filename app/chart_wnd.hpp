// CChartWnd: the chart control as a window of the form, so that a template
// can name it and DDX_Control can bind it.
//
// Constructing one registers the window class "XTPChartControl": a template
// control of that class is an empty child window. Binding the object to such
// a window puts the chart's own widget inside it, filling it, so moving or
// sizing the template control moves and sizes the chart.
//
// User-interface thread only.
#pragma once

#include "platform/chart/chart_control.hpp"
#include "platform/win/wnd.hpp"

class CChartWnd : public CWnd, public CXTPChartControl {
    DECLARE_DYNAMIC(CChartWnd)
public:
    CChartWnd();
    ~CChartWnd() override;

protected:
    void PreSubclassWindow() override;
};
