#include "support/TestEnvironment.h"

#include "Platform/Translations.h"

#ifdef KELVORA_TEST_WIDGETS
#include <QApplication>
#else
#include <QCoreApplication>
#endif
#include <QByteArray>
#include <QDir>
#include <QLocale>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

std::string g_root;
std::string g_executable;

void setEnv(const char* name, const std::string& value)
{
    ::setenv(name, value.c_str(), 1);
}

// Runs before Qt or any thread exists: every later reader of the environment sees the fixture folders.
void makeTestRoot()
{
    if (const char* inherited = std::getenv("KELVORA_TEST_ROOT_INHERITED")) {
        // A child re-run of one test (for example as an unprivileged user) keeps its parent's folders.
        g_root = inherited;
        return;
    }
    std::string base = "/tmp";
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp)
        base = tmp;
    std::string pattern = base + "/kelvora-test-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::exit(2);
    }
    g_root = pattern;
    ::chmod(g_root.c_str(), 0755);
    for (const char* sub : {"home", "tmp", "data", "config", "cache", "runtime"})
        std::filesystem::create_directories(g_root + "/" + sub);
    ::chmod((g_root + "/tmp").c_str(), 0700);
    ::chmod((g_root + "/runtime").c_str(), 0700);
    setEnv("HOME", g_root + "/home");
    setEnv("TMPDIR", g_root + "/tmp");
    setEnv("XDG_DATA_HOME", g_root + "/data");
    setEnv("XDG_CONFIG_HOME", g_root + "/config");
    setEnv("XDG_CACHE_HOME", g_root + "/cache");
    setEnv("XDG_RUNTIME_DIR", g_root + "/runtime");
    setEnv("QT_QPA_PLATFORM", "offscreen");
    setEnv("LC_ALL", "C.UTF-8");
}

void removeTestRoot()
{
    if (g_root.empty() || std::getenv("KELVORA_TEST_ROOT_INHERITED") || std::getenv("KELVORA_KEEP_TEST_ROOT"))
        return;
    std::error_code ec;
    // Unreadable fixture folders must not stop the clean-up.
    for (auto it = std::filesystem::recursive_directory_iterator(
             g_root, std::filesystem::directory_options::skip_permission_denied, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec))
            ::chmod(it->path().c_str(), 0700);
    }
    ::chmod(g_root.c_str(), 0700);
    std::filesystem::remove_all(g_root, ec);
}

} // namespace

namespace kelvora::test {
QString testRoot()
{
    return QString::fromStdString(g_root);
}
QString testExecutable()
{
    return QString::fromStdString(g_executable);
}
QString currentTestName()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!info)
        return {};
    return QString::fromLatin1(info->test_suite_name()) + QLatin1Char('.') +
           QString::fromLatin1(info->name());
}
} // namespace kelvora::test

int main(int argc, char** argv)
{
    makeTestRoot();
    g_executable = std::filesystem::absolute(argv[0]).string();
    ::testing::InitGoogleTest(&argc, argv);
    int result = 0;
    {
#ifdef KELVORA_TEST_WIDGETS
        QApplication app(argc, argv);
#else
        // Platform, Core and view-model tests need no widgets: they run as the console program would.
        QCoreApplication app(argc, argv);
#endif
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // As the application does, so that counted texts read as the user sees them.
        kelvora::Translations::install();
        result = RUN_ALL_TESTS();
    }
    removeTestRoot();
    return result;
}
