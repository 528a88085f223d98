/*
 * Registers a gtest global environment during static initialisation; before any test it creates
 * the QApplication, points the Qt user profile and the settings store at a per-program scratch
 * directory and reloads the store, and after all tests it destroys the application and deletes
 * that directory. scratch_dir() makes the directory on its first call, so every caller shares one
 * path.
 */
#include "tests/app/app_test_env.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "settings/testing.hpp"

namespace app_test {

namespace {

std::string make_scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qv-app-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place and creates the directory; without one there is nowhere
    // to keep the files, so the run stops.
    if (mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    return pattern;
}

class Environment : public ::testing::Environment {
public:
    void SetUp() override {
        // Static: QApplication keeps references to argc and argv, so they must outlive it.
        static int argc = 1;
        static char name[] = "quorvane";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QApplication>(argc, argv);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           QString::fromStdString(scratch_dir() + "/profile"));
        conf::testing::set_module_directory(scratch_dir());
        conf::testing::reload();
    }
    void TearDown() override {
        m_app.reset();
        // The store writes once more at exit, into a directory that is gone
        // by then; that write fails and is swallowed.
        std::error_code ec;
        std::filesystem::remove_all(scratch_dir(), ec);
    }

private:
    std::unique_ptr<QApplication> m_app;
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new Environment);

}  // namespace

const std::string& scratch_dir() {
    static const std::string dir = make_scratch();
    return dir;
}

std::string profile_file() {
    return scratch_dir() + "/profile/Local AppWizard-Generated Applications/Quorvane.ini";
}

void pump(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        // Each call stops taking new events after 10 ms, so the loop runs only a little past ms.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

}  // namespace app_test
