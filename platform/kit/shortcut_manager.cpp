/*
 * Keeps the chord-to-command table in m_entries, with a copy in m_defaults taken by
 * SetAccelerators for ResetShortcuts to restore. Every method that changes the table ends in
 * Changed, which calls each registered listener. AddShortcut and Load drop any entry with the same
 * chord before appending, so a chord added through them runs one command. SetAccelerators takes
 * its table as given, and FindCommand then answers with the first match.
 */
#include "platform/kit/shortcut_manager.hpp"

#include <QKeySequence>

#include <algorithm>

namespace {
// ParseKeys returns a default QKeyCombination (Key_unknown) when it fails, so this refuses it.
bool IsChord(QKeyCombination keys) {
    return keys.key() != Qt::Key_unknown && keys.key() != Qt::Key(0);
}
}  // namespace

void CXTPShortcutManager::SetAccelerators(std::vector<Entry> table) {
    m_entries = std::move(table);
    m_defaults = m_entries;
    Changed();
}

std::vector<QKeyCombination> CXTPShortcutManager::GetShortcuts(unsigned int command) const {
    std::vector<QKeyCombination> keys;
    for (const Entry& e : m_entries) {
        if (e.command == command)
            keys.push_back(e.keys);
    }
    return keys;
}

// The first match in table order wins. 0 means "none", which is why AddShortcut and Load refuse
// command 0.
unsigned int CXTPShortcutManager::FindCommand(QKeyCombination keys) const {
    for (const Entry& e : m_entries) {
        if (e.keys == keys)
            return e.command;
    }
    return 0;
}

bool CXTPShortcutManager::AddShortcut(unsigned int command, QKeyCombination keys) {
    if (!IsChord(keys) || command == 0)
        return false;
    // Drops the chord from whichever command held it. Adding a pair that already exists moves it
    // to the end.
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [&](const Entry& e) { return e.keys == keys; }),
                    m_entries.end());
    m_entries.push_back({keys, command});
    Changed();
    return true;
}

bool CXTPShortcutManager::RemoveShortcut(unsigned int command, QKeyCombination keys) {
    // Only the exact pair is removed. The chord bound to a different command gives false and
    // changes nothing.
    const auto it = std::find(m_entries.begin(), m_entries.end(), Entry{keys, command});
    if (it == m_entries.end())
        return false;
    m_entries.erase(it);
    Changed();
    return true;
}

void CXTPShortcutManager::ResetShortcuts() {
    m_entries = m_defaults;
    Changed();
}

QStringList CXTPShortcutManager::Save() const {
    QStringList out;
    for (const Entry& e : m_entries)
        out << QStringLiteral("%1=%2").arg(e.command).arg(FormatKeys(e.keys));
    return out;
}

void CXTPShortcutManager::Load(const QStringList& saved) {
    // Built in a local vector so listeners hear one replacement. m_defaults is not touched.
    std::vector<Entry> entries;
    for (const QString& item : saved) {
        const qsizetype eq = item.indexOf(u'=');
        // -1 means there is no '=', and 0 means the command text is empty. For "5=Ctrl+S", eq is
        // 1.
        if (eq <= 0)
            continue;
        bool ok = false;
        const unsigned int command = item.left(eq).toUInt(&ok);
        const QKeyCombination keys = ParseKeys(item.mid(eq + 1));
        if (!ok || command == 0 || !IsChord(keys))
            continue;
        // When a chord appears twice, the later line wins.
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&](const Entry& e) { return e.keys == keys; }),
                      entries.end());
        entries.push_back({keys, command});
    }
    m_entries = std::move(entries);
    Changed();
}

QString CXTPShortcutManager::FormatKeys(QKeyCombination keys) {
    return QKeySequence(keys).toString(QKeySequence::PortableText);
}

QKeyCombination CXTPShortcutManager::ParseKeys(const QString& text) {
    const QKeySequence seq = QKeySequence::fromString(text, QKeySequence::PortableText);
    // A sequence of several chords, such as "Ctrl+K, Ctrl+C" (count 2), is refused.
    if (seq.count() != 1 || seq[0].key() == Qt::Key_unknown)
        return QKeyCombination();
    return seq[0];
}

int CXTPShortcutManager::AddListener(Listener listener) {
    const int token = m_nextToken++;
    m_listeners.emplace_back(token, std::move(listener));
    return token;
}

void CXTPShortcutManager::RemoveListener(int token) {
    m_listeners.erase(std::remove_if(m_listeners.begin(), m_listeners.end(),
                                     [&](const auto& l) { return l.first == token; }),
                      m_listeners.end());
}

void CXTPShortcutManager::Changed() {
    // A listener may remove itself while being told.
    const auto listeners = m_listeners;
    // Iterates the copy, so a listener removed by an earlier one is still called this time, and
    // one added is not.
    for (const auto& l : listeners)
        l.second();
}
