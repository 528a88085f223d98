// CCmdTarget: an object that receives commands (menu items, accelerators,
// buttons, commands sent by code) through OnCmdMsg, looked up in its
// message map: a per-class table of command ids and handlers, chained to the
// base class's table.
//
// In a class:
//     DECLARE_MESSAGE_MAP()
// In its source file:
//     BEGIN_MESSAGE_MAP(CMyApp, CWinApp)
//         ON_COMMAND(ID_APP_ABOUT, &CMyApp::OnAppAbout)     // void OnAppAbout();
//         ON_COMMAND(ID_FILE_NEW, &CWinApp::OnFileNew)
//     END_MESSAGE_MAP()
//
// The first entry whose id matches, in the class's own table and then up the
// chain of base tables, handles the command. Window notifications (creation,
// size, close, destruction) are not in the table: they are virtual handlers
// of CWnd (OnCreate, OnSize, OnClose, OnDestroy) that a class overrides.
#pragma once

#include "platform/win/constants.hpp"
#include "platform/win/object.hpp"

class CCmdTarget;

using AFX_PMSG = void (CCmdTarget::*)();

using AFX_PMSG_ID = void (CCmdTarget::*)(UINT);

struct AFX_MSGMAP_ENTRY {
    UINT nID;              // first command id of the entry
    UINT nLastID;          // last command id (the same for ON_COMMAND)
    AFX_PMSG pfn;          // void handler(), or null
    AFX_PMSG_ID pfnRange;  // void handler(UINT nID), or null; both null end the table
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();  // null for the root
    const AFX_MSGMAP_ENTRY* lpEntries;
};

/// Filled by OnCmdMsg instead of calling the handler, when asked whether a
/// target would handle a command.
struct AFX_CMDHANDLERINFO {
    CCmdTarget* pTarget = nullptr;
    AFX_PMSG pmf = nullptr;          // the handler, when it takes no id
    AFX_PMSG_ID pmfRange = nullptr;  // the handler, when it takes the id
};

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    /// Routes command `nID`. With nCode CN_COMMAND: handles it with the first
    /// matching message-map entry and returns TRUE, or returns FALSE when
    /// nothing in the chain handles it. With `pHandlerInfo` set, only fills
    /// it in and returns whether a handler exists. `pExtra` is unused.
    /// Classes that route further (frame, view, document) override this.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
};

#define DECLARE_MESSAGE_MAP()                     \
protected:                                        \
    static const AFX_MSGMAP* GetThisMessageMap(); \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)          \
    const AFX_MSGMAP* theClass::GetMessageMap() const { \
        return GetThisMessageMap();                     \
    }                                                   \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {   \
        using TheBaseClass = baseClass;                 \
        static const AFX_MSGMAP_ENTRY entries_[] = {
#define ON_COMMAND(id, memberFxn) \
    {static_cast<UINT>(id), static_cast<UINT>(id), static_cast<AFX_PMSG>(memberFxn), nullptr},

/// A handler `void handler(UINT nID)` for every id from `id` to `idLast`.
#define ON_COMMAND_RANGE(id, idLast, memberFxn)                 \
    {static_cast<UINT>(id), static_cast<UINT>(idLast), nullptr, \
     static_cast<AFX_PMSG_ID>(memberFxn)},

#define END_MESSAGE_MAP()                                                            \
    { 0, 0, nullptr, nullptr }                                                       \
    }                                                                                \
    ;                                                                                \
    static const AFX_MSGMAP map_ = {&TheBaseClass::GetThisMessageMap, &entries_[0]}; \
    return &map_;                                                                    \
    }
