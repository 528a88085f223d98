/*
 * Keeps a fixed-size, newest-first list of absolute file paths and mirrors it to one profile
 * section through the application object. Add and Remove shift entries in place, so the list
 * always has m_nSize slots, with empty strings in the unused ones. ReadList fills every slot from
 * entries named by EntryName. WriteList clears the section and then writes the non-empty slots
 * inside a profile batch.
 */
#include "platform/win/recent_file_list.hpp"

#include <QDir>
#include <QFileInfo>

#include "platform/win/internal.hpp"
#include "platform/win/win_app.hpp"

CRecentFileList::CRecentFileList(UINT nStart, LPCTSTR lpszSection, LPCTSTR lpszEntryFormat,
                                 int nSize)
    : m_nStart(nStart),
      m_strSectionName(lpszSection),
      m_strEntryFormat(lpszEntryFormat),
      m_nSize(nSize > 0 ? nSize : 0),
      m_arrNames(static_cast<std::size_t>(m_nSize)) {}

CString CRecentFileList::EntryName(int nIndex) const {
    CString name = m_strEntryFormat;
    const std::size_t at = name.find(L"%d");
    // Profile entries count from 1: with "File%d", index 0 becomes "File1". A format without %d
    // gets the number appended, so "File" also gives "File1".
    const std::wstring number = std::to_wstring(nIndex + 1);
    if (at == std::wstring::npos) {
        return CString(name + number);
    }
    name.replace(at, 2, number);
    return name;
}

void CRecentFileList::Add(LPCTSTR lpszPathName) {
    if (m_nSize == 0 || lpszPathName == nullptr || *lpszPathName == 0) {
        return;
    }
    // Made absolute and cleaned, so the same file given in two ways matches one entry.
    const CString path = win_detail::FromQ(
        QDir::cleanPath(QFileInfo(win_detail::ToQ(lpszPathName)).absoluteFilePath()));
    // When the path is new, the last slot is the start of the shift and its entry falls off. With
    // size 4 and [A,B,C,D], adding C gives found 2 and [C,A,B,D]; adding E gives [E,A,B,C].
    int found = m_nSize - 1;
    for (int i = 0; i < m_nSize; ++i) {
        if (m_arrNames[static_cast<std::size_t>(i)] == path) {
            found = i;
            break;
        }
    }
    for (int i = found; i > 0; --i) {
        m_arrNames[static_cast<std::size_t>(i)] = m_arrNames[static_cast<std::size_t>(i - 1)];
    }
    m_arrNames[0] = path;
}

void CRecentFileList::Remove(int nIndex) {
    if (nIndex < 0 || nIndex >= m_nSize) {
        return;
    }
    for (int i = nIndex; i + 1 < m_nSize; ++i) {
        m_arrNames[static_cast<std::size_t>(i)] = m_arrNames[static_cast<std::size_t>(i + 1)];
    }
    // The freed last slot is blanked so it reads as unused.
    m_arrNames[static_cast<std::size_t>(m_nSize - 1)].clear();
}

void CRecentFileList::ReadList() {
    CWinApp* app = AfxGetApp();
    if (app == nullptr) {
        return;
    }
    for (int i = 0; i < m_nSize; ++i) {
        m_arrNames[static_cast<std::size_t>(i)] =
            app->GetProfileString(m_strSectionName.c_str(), EntryName(i).c_str(), L"");
    }
}

void CRecentFileList::WriteList() const {
    CWinApp* app = AfxGetApp();
    if (app == nullptr) {
        return;
    }
    // The section is rewritten whole, so entries of a longer list go; the
    // list reaches the disk in one write.
    CProfileBatch batch;
    app->WriteProfileString(m_strSectionName.c_str(), nullptr, nullptr);
    for (int i = 0; i < m_nSize; ++i) {
        const CString& name = m_arrNames[static_cast<std::size_t>(i)];
        if (!name.empty()) {
            app->WriteProfileString(m_strSectionName.c_str(), EntryName(i).c_str(), name.c_str());
        }
    }
}
