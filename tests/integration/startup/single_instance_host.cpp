// single-instance-host DATA_DIR [ARGUMENT...]: takes the one-instance guard in DATA_DIR as the app
// does and prints "role <role>" (and "error <text>" when there is one). The primary then prints
// "activated <JSON array>" for every hand-over until it is killed; the others exit at once
// (0 for secondary, 2 otherwise). SINGLE_INSTANCE_LIMIT_MS bounds the hand-over (default 5000).
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaEnum>

#include <cstdio>

#include "startup/single_instance.h"

using kolvex::SingleInstance;

namespace {

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool ok = false;
    int limitMs = qEnvironmentVariableIntValue("SINGLE_INSTANCE_LIMIT_MS", &ok);
    if (!ok)
        limitMs = 5000;

    SingleInstance instance(args.value(1));
    QObject::connect(&instance, &SingleInstance::activationRequested, [](const QStringList &arguments) {
        say(QStringLiteral("activated ") +
            QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact)));
    });
    const auto role = instance.claim(args.mid(2), std::chrono::milliseconds(limitMs));
    say(QStringLiteral("role ") + QString::fromLatin1(QMetaEnum::fromType<SingleInstance::Role>().valueToKey(int(role))));
    if (!instance.errorText().isEmpty())
        say(QStringLiteral("error ") + instance.errorText());
    if (role == SingleInstance::Role::primary)
        return app.exec();
    return role == SingleInstance::Role::secondary ? 0 : 2;
}
