// Registered window classes: a control layer registers a class name with a
// factory for its widget, and a dialog or form template that names the class
// gets such a widget for the control. The control's C++ object is bound to
// it later with DDX_Control (or SubclassDlgItem), and its PreSubclassWindow
// can then take the widget over.
//
// User-interface thread only.
#pragma once

#include <functional>

#include "platform/win/types.hpp"

class QWidget;

/// Makes the widget of one control, as a child of `parent`.
using AfxWidgetFactory = std::function<QWidget*(QWidget* parent)>;

/// Registers `lpszClassName` (names compare ignoring case). Registering a
/// name again keeps the first factory and still returns TRUE.
BOOL AfxRegisterWindowClass(LPCTSTR lpszClassName, AfxWidgetFactory factory);
BOOL AfxIsWindowClassRegistered(LPCTSTR lpszClassName);
/// A widget of a registered class, or null when the name is not registered.
QWidget* AfxCreateRegisteredWidget(LPCTSTR lpszClassName, QWidget* parent);
