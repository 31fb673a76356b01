#include "testfiles.h"

#include <optional>

#include <QTemporaryDir>

namespace {

// Every test program gets a home of its own before main runs, so that no folder getter (the
// user's content-pack folder below the XDG data folder above all) ever reaches the real home.
// A test that needs a particular home still calls useTemporaryHome itself; a program a test
// starts (marked by the variable below) keeps the home its test gave it.
struct TemporaryHome
{
    TemporaryHome()
    {
        if (qEnvironmentVariableIsSet("DUSKWIREL_TEST_HOME"))
            return;
        folder.emplace();
        if (!folder->isValid())
            return;
        useTemporaryHome(folder->path());
        qputenv("DUSKWIREL_TEST_HOME", folder->path().toUtf8());
    }
    std::optional<QTemporaryDir> folder;
};

const TemporaryHome temporaryHome;

} // namespace
