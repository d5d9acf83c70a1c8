// kubo-dist-server ROOT: serves the files under ROOT over HTTP on 127.0.0.1 (a free port), like a
// release distribution site, for the download script's test. Prints "listening on 127.0.0.1:<port>".
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

#include "http_server.h"

using namespace kolvex::peer;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (app.arguments().size() < 2) {
        std::fputs("usage: kubo-dist-server ROOT\n", stderr);
        return 2;
    }
    const QString root = QFileInfo(app.arguments().at(1)).canonicalFilePath();
    HttpServer server;
    auto serve = [root](const HttpRequest &r) {
        const QString path = QFileInfo(root + r.path).canonicalFilePath();
        // Only regular files inside the root.
        if (path.isEmpty() || !path.startsWith(root + u'/') || !QFileInfo(path).isFile())
            return HttpResponse::text("404 page not found\n", 404);
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return HttpResponse::text("403 forbidden\n", 403);
        return HttpResponse::bytes(f.readAll());
    };
    server.routePrefix("GET", "/", serve);
    server.routePrefix("HEAD", "/", serve);
    if (!server.listen(QHostAddress::LocalHost, 0)) {
        std::fprintf(stderr, "cannot listen: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    std::printf("listening on 127.0.0.1:%d\n", int(server.port()));
    std::fflush(stdout);
    return app.exec();
}
