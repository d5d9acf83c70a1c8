#pragma once
// What a benchmark that starts the test peers needs before anything runs: a HOME of its own (a
// user's real one is never touched), and the peers' scripts and binaries found in this source
// tree and build unless the environment names others.
#include <QCoreApplication>
#include <QTemporaryDir>

namespace kolvex::bench {

class PeerBenchEnv {
public:
    explicit PeerBenchEnv(const char *sourceDir)
    {
        qputenv("HOME", m_home.path().toUtf8());
        qunsetenv("USERPROFILE");
        if (qEnvironmentVariableIsEmpty("KOLVEX_SOURCE_DIR"))
            qputenv("KOLVEX_SOURCE_DIR", sourceDir);
        if (qEnvironmentVariableIsEmpty("KOLVEX_BIN_DIR"))
            qputenv("KOLVEX_BIN_DIR", QCoreApplication::applicationDirPath().toUtf8());
    }

private:
    QTemporaryDir m_home;
};

}  // namespace kolvex::bench
