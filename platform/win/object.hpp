// CObject and run-time class information: every class of the layer derives
// from CObject, and a class that declares itself dynamically creatable can be
// built from its CRuntimeClass alone (the document template makes the
// document, frame and view that way).
//
// In a class:            DECLARE_DYNCREATE(CMyView)   (or DECLARE_DYNAMIC)
// In its source file:    IMPLEMENT_DYNCREATE(CMyView, CFormView)
// To name the class:     RUNTIME_CLASS(CMyView)
#pragma once

#include "platform/win/types.hpp"

class CObject;
class CArchive;

/// What the layer knows of a class at run time: its name, its base class,
/// and (for dynamically creatable classes) how to build one.
struct CRuntimeClass {
    const char* m_lpszClassName;
    CObject* (*m_pfnCreateObject)();  // null: not dynamically creatable
    const CRuntimeClass* m_pBaseClass;

    /// A new object of the class, or null when the class cannot be created
    /// dynamically or its constructor throws.
    CObject* CreateObject() const;
    BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
};

class CObject {
public:
    virtual ~CObject() = default;

    static const CRuntimeClass classCObject;
    virtual const CRuntimeClass* GetRuntimeClass() const { return &classCObject; }
    BOOL IsKindOf(const CRuntimeClass* pClass) const {
        return GetRuntimeClass()->IsDerivedFrom(pClass);
    }

    /// Writes the object to, or reads it from, an archive. Does nothing here.
    virtual void Serialize(CArchive& ar);

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)               \
public:                                           \
    static const CRuntimeClass class##class_name; \
    const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
    DECLARE_DYNAMIC(class_name)       \
    static CObject* CreateObject();

#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                    \
    const CRuntimeClass class_name::class##class_name = {#class_name, nullptr,            \
                                                         RUNTIME_CLASS(base_class_name)}; \
    const CRuntimeClass* class_name::GetRuntimeClass() const {                            \
        return RUNTIME_CLASS(class_name);                                                 \
    }

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                                         \
    CObject* class_name::CreateObject() {                                                        \
        return new class_name;                                                                   \
    }                                                                                            \
    const CRuntimeClass class_name::class##class_name = {#class_name, &class_name::CreateObject, \
                                                         RUNTIME_CLASS(base_class_name)};        \
    const CRuntimeClass* class_name::GetRuntimeClass() const {                                   \
        return RUNTIME_CLASS(class_name);                                                        \
    }
