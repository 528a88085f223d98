// CRecentFileList: the most recently opened or saved files, newest first,
// kept in a section of the application's profile as "File1", "File2", ...
#pragma once

#include <vector>

#include "platform/win/string.hpp"

class CRecentFileList {
public:
    /// `nStart`: command id of the first entry; `lpszSection`: profile
    /// section; `lpszEntryFormat`: entry names ("File%d"); `nSize`: entries.
    CRecentFileList(UINT nStart, LPCTSTR lpszSection, LPCTSTR lpszEntryFormat, int nSize);

    /// Puts `lpszPathName` (made absolute) first; an entry already in the
    /// list moves up, and the oldest falls off a full list.
    void Add(LPCTSTR lpszPathName);
    void Remove(int nIndex);
    int GetSize() const { return m_nSize; }
    /// Entry `nIndex` (0 is the newest); empty when unused.
    const CString& operator[](int nIndex) const { return m_arrNames[nIndex]; }
    UINT GetStartId() const { return m_nStart; }

    void ReadList();
    void WriteList() const;

private:
    CString EntryName(int nIndex) const;

    UINT m_nStart;
    CString m_strSectionName;
    CString m_strEntryFormat;
    int m_nSize;
    std::vector<CString> m_arrNames;
};
