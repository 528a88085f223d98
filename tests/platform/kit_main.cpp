// One QApplication and one application object for every kit test, made
// before the first test runs. The profile lives in a temporary configuration
// directory that is removed at the end.
#include "platform/win/win_app.hpp"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        m_config = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", m_config->path().toLocal8Bit());
        static int argc = 1;
        static char name[] = "kit_tests";
        static char* argv[] = {name, nullptr};
        m_qt = std::make_unique<QApplication>(argc, argv);
        m_app = std::make_unique<CWinApp>(L"KitTests");
        m_app->SetRegistryKey(L"Local AppWizard-Generated Applications");
    }
    void TearDown() override {
        m_app.reset();
        m_qt.reset();
        m_config.reset();
    }

private:
    std::unique_ptr<QTemporaryDir> m_config;
    std::unique_ptr<QApplication> m_qt;
    std::unique_ptr<CWinApp> m_app;
};

[[maybe_unused]] ::testing::Environment* const kEnv =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
