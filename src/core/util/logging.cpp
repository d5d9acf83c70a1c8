#include "util/logging.h"

#include "util/log_book.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstring>

// The one list of categories: function, name, and the tag its lines carry.
#define KOLVEX_LOG_CATEGORIES(X)                              \
    X(lcApp, "kolvex.app", "Startup")                         \
    X(lcInstance, "kolvex.app.instance", "Instance")          \
    X(lcDesktop, "kolvex.desktop", "Desktop")                 \
    X(lcUi, "kolvex.ui", "App")                               \
    X(lcFonts, "kolvex.ui.fonts", "Fonts")                    \
    X(lcLogin, "kolvex.ui.login", "Login")                    \
    X(lcKubo, "kolvex.kubo", "Kubo")                          \
    X(lcPin, "kolvex.pin", "Pin")                             \
    X(lcStore, "kolvex.store", "Store")                       \
    X(lcFirestore, "kolvex.firestore", "Firestore")           \
    X(lcCollection, "kolvex.collection", "Collection")        \
    X(lcAuth, "kolvex.auth", "FirebaseAuth")                  \
    X(lcKeychain, "kolvex.auth.keychain", "Keychain")         \
    X(lcGoogleSignIn, "kolvex.auth.google", "GoogleSignIn")   \
    X(lcApi, "kolvex.api", "KolvexApi")                       \
    X(lcArchive, "kolvex.archive", "Archive")                 \
    X(lcDashboard, "kolvex.dashboard", "Dashboard")           \
    X(lcHttp, "kolvex.http", "Http")                          \
    X(lcReplication, "kolvex.replication", "Replication")

#define KOLVEX_DEFINE_CATEGORY(function, name, tag) Q_LOGGING_CATEGORY(function, name, QtInfoMsg)
KOLVEX_LOG_CATEGORIES(KOLVEX_DEFINE_CATEGORY)
#undef KOLVEX_DEFINE_CATEGORY

namespace kolvex {
namespace {

struct CategoryTag {
    const char *name;
    const char *tag;
};

#define KOLVEX_CATEGORY_TAG(function, name, tag) CategoryTag{name, tag},
constexpr CategoryTag kTags[] = {KOLVEX_LOG_CATEGORIES(KOLVEX_CATEGORY_TAG)};
#undef KOLVEX_CATEGORY_TAG

QtMessageHandler g_previous = nullptr;

const char *tagOf(const char *category)
{
    if (!category)
        return nullptr;
    for (const CategoryTag &entry : kTags) {
        if (std::strcmp(entry.name, category) == 0)
            return entry.tag;
    }
    return nullptr;
}

void handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const char *tag = tagOf(context.category);
    if (!tag) {
        g_previous(type, context, message);
        return;
    }
    const QString line = QLatin1Char('[') + QLatin1String(tag) + QLatin1String("] ") + message;
    appLog().append(line);
    if (type == QtDebugMsg || type == QtInfoMsg) {
        // One write per line: lines from the database worker never interleave with the UI's.
        const QByteArray bytes = line.toUtf8() + '\n';
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        std::fflush(stdout);
        return;
    }
    // The "default" category: Qt's own handler prints the line as it is, with no category prefix.
    const QMessageLogContext tagged(context.file, context.line, context.function, "default");
    g_previous(type, tagged, line);
}

}  // namespace

LogBook &appLog()
{
    // Lives as long as the process: log lines may come from threads still running at exit.
    static LogBook *const book = new LogBook(1000);
    return *book;
}

void installLogHandler()
{
    appLog();  // made here, on the main thread, whose event loop delivers its change signal
    // Qt hands back its default handler when none was installed, so there is always one to call.
    const QtMessageHandler previous = qInstallMessageHandler(handleMessage);
    if (previous != handleMessage)
        g_previous = previous;
}

}  // namespace kolvex
