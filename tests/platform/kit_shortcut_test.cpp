/*
 * Tests the shortcut manager's chord table: giving, moving and removing chords, saving it to
 * strings and loading it back, resetting to the accelerators first set, and notifying a listener
 * of changes until it is removed.
 */
#include "platform/kit/shortcut_manager.hpp"

#include <gtest/gtest.h>

namespace {

QKeyCombination Keys(const char* text) {
    return CXTPShortcutManager::ParseKeys(QString::fromLatin1(text));
}

TEST(KitShortcuts, ChordsMoveBetweenCommandsAndSurviveSaveAndReset) {
    CXTPShortcutManager m;
    int changes = 0;
    const int token = m.AddListener([&] { ++changes; });
    m.SetAccelerators(
        {{Keys("Ctrl+N"), 57600}, {Keys("Ctrl+Z"), 57643}, {Keys("Alt+Backspace"), 57643}});
    EXPECT_EQ(m.FindCommand(Keys("Alt+Backspace")), 57643u);
    EXPECT_EQ(m.GetShortcuts(57643).size(), 2u);

    // A chord given to another command leaves its old one.
    EXPECT_TRUE(m.AddShortcut(32771, Keys("Ctrl+N")));
    EXPECT_EQ(m.FindCommand(Keys("Ctrl+N")), 32771u);
    EXPECT_TRUE(m.GetShortcuts(57600).empty());
    EXPECT_TRUE(m.RemoveShortcut(57643, Keys("Ctrl+Z")));
    EXPECT_FALSE(m.RemoveShortcut(57643, Keys("Ctrl+Z")));
    EXPECT_FALSE(m.AddShortcut(32771, QKeyCombination()));

    const QStringList saved = m.Save();
    CXTPShortcutManager other;
    other.SetAccelerators({{Keys("F6"), 57680}});
    // Load replaces the whole table, so the F6 entry goes; the malformed lines after the saved
    // ones must be skipped for the result to equal m's table.
    other.Load(saved + QStringList{"garbage", "=F1", "12=", "x=F2"});
    EXPECT_EQ(other.GetAccelerators(), m.GetAccelerators());
    other.Load({});
    EXPECT_TRUE(other.GetAccelerators().empty());

    // Reset goes back to the table given to SetAccelerators, undoing the move of Ctrl+N and the
    // removal of Ctrl+Z.
    m.ResetShortcuts();
    EXPECT_EQ(m.FindCommand(Keys("Ctrl+N")), 57600u);
    EXPECT_EQ(m.FindCommand(Keys("Ctrl+Z")), 57643u);
    m.RemoveListener(token);
    const int before = changes;
    m.ResetShortcuts();
    EXPECT_EQ(changes, before);
    // The set, the accepted add, the accepted remove and the first reset make at least four
    // notifications.
    EXPECT_GE(before, 4);
}

}  // namespace
