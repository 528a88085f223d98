#pragma once
// The command bars' keyboard shortcuts: which key chord runs which command.
// Loaded from an accelerator table; the user can add, remove and reset
// shortcuts on the customize sheet's keyboard page. A chord belongs to one
// command at a time; a command may have several chords. Listeners (the frame
// that turns chords into commands, open keyboard pages) hear every change.
// Used on the user-interface thread only.

#include <QKeyCombination>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class CXTPShortcutManager {
public:
    struct Entry {
        QKeyCombination keys;
        unsigned int command = 0;
        bool operator==(const Entry& o) const { return keys == o.keys && command == o.command; }
    };

    CXTPShortcutManager() = default;
    CXTPShortcutManager(const CXTPShortcutManager&) = delete;
    CXTPShortcutManager& operator=(const CXTPShortcutManager&) = delete;

    // Replaces every shortcut with `table` (in table order); this also becomes
    // the state that ResetShortcuts returns to.
    void SetAccelerators(std::vector<Entry> table);
    // The same from accelerator resource `nIDResource`; false when there is none.
    bool SetAccelerators(unsigned int nIDResource);
    const std::vector<Entry>& GetAccelerators() const { return m_entries; }

    // The chords of `command`, in table order.
    std::vector<QKeyCombination> GetShortcuts(unsigned int command) const;
    // The command a chord runs, or 0.
    unsigned int FindCommand(QKeyCombination keys) const;

    // Binds `keys` to `command`, taking it from any other command first.
    // False for an empty chord.
    bool AddShortcut(unsigned int command, QKeyCombination keys);
    bool RemoveShortcut(unsigned int command, QKeyCombination keys);
    void ResetShortcuts();

    // Saved form: one "command=chord" text per shortcut, chords in portable text.
    QStringList Save() const;
    // Replaces the shortcuts with a saved form; entries that do not parse are skipped.
    void Load(const QStringList& saved);

    static QString FormatKeys(QKeyCombination keys);
    static QKeyCombination ParseKeys(const QString& text);

    using Listener = std::function<void()>;
    // Returns a token for RemoveListener.
    int AddListener(Listener listener);
    void RemoveListener(int token);

private:
    void Changed();

    std::vector<Entry> m_entries;
    std::vector<Entry> m_defaults;
    std::vector<std::pair<int, Listener>> m_listeners;
    int m_nextToken = 1;
};
