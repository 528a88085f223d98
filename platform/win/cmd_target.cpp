/*
 * Looks up command handlers in chained message-map tables, searching the object's most derived
 * table first and then each base table in turn.
 */
#include "platform/win/cmd_target.hpp"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    // The root table holds only the terminator and has no base, so every chain OnCmdMsg walks ends
    // here.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, nullptr, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const {
    return GetThisMessageMap();
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void*, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (nCode != CN_COMMAND) {
        return FALSE;
    }
    for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr;
         map = map->pfnGetBaseMap != nullptr ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries;
             e->pfn != nullptr || e->pfnRange != nullptr; ++e) {
            // An entry covers nID through nLastID inclusive; for an ON_COMMAND entry both are the
            // same id.
            if (nID < e->nID || nID > e->nLastID) {
                continue;
            }
            // A query only reports the first match and calls nothing.
            if (pHandlerInfo != nullptr) {
                pHandlerInfo->pTarget = this;
                pHandlerInfo->pmf = e->pfn;
                pHandlerInfo->pmfRange = e->pfnRange;
                return TRUE;
            }
            if (e->pfnRange != nullptr) {
                (this->*(e->pfnRange))(nID);
            } else {
                (this->*(e->pfn))();
            }
            return TRUE;
        }
    }
    return FALSE;
}
