// fake-kubo: a stand-in for the IPFS daemon executable, driven exactly as the real one is.
//
//   fake-kubo init      creates the repository ($IPFS_PATH, else $HOME/.ipfs) with a daemon-shaped
//                       "config"; exit 1 with the daemon's message when the config already exists
//   fake-kubo daemon    reads Addresses.API and Addresses.Gateway (/ip4/A/tcp/N or /ip6/A/tcp/N)
//                       from the config, prints the start-up lines, serves, then "Daemon is ready";
//                       exits 0 on SIGTERM or SIGINT
//   fake-kubo version   prints "ipfs version <version>"
//
// RPC API (POST only, as the daemon requires): /api/v0/version, /api/v0/swarm/peers,
// /api/v0/add (multipart file parts, cid-version=1 only; pins what it adds unless pin=false),
// /api/v0/pin/rm?arg=, /api/v0/pin/ls[?arg=], /api/v0/repo/stat[?size-only=true], /api/v0/repo/gc
// (streamed {"Key":{"/":cid}} lines), /api/v0/pin/verify[?verbose=true] (streamed), /api/v0/dag/export?arg=
// (a CAR v1 of the blocks held, see car_v1.h). Gateway: GET/HEAD /ipfs/{cid}. Blocks are kept under
// <repo>/blocks, pins in <repo>/pins.json; the daemon's pid is written to <repo>/fake-kubo.pid.
// CIDs are those of `add --cid-version=1` (see unixfs_cid.h).
//
// Fault switches (environment variables):
//   FAKE_KUBO_VERSION=<text>            version reported (default "0.29.0-fake")
//   FAKE_KUBO_INIT_FAIL=<code>          init writes "Error: fake init failure" to stderr, exits <code>
//   FAKE_KUBO_STDERR_LINES=<n>          daemon writes n lines "fake-kubo: stderr line <k>" to stderr
//                                       after its first start-up line
//   FAKE_KUBO_EXIT_BEFORE_READY=<code>  daemon exits with <code> before serving and before "Daemon is ready"
//   FAKE_KUBO_NEVER_READY=1             daemon never serves and never prints "Daemon is ready"
//   FAKE_KUBO_READY_DELAY_MS=<ms>       daemon serves and prints "Daemon is ready" only after <ms>
//   FAKE_KUBO_EXIT_AFTER_READY_MS=<ms>  daemon exits <ms> after ready, with
//   FAKE_KUBO_EXIT_AFTER_READY_CODE=<code>  (default 3)
//   FAKE_KUBO_IGNORE_SIGTERM=1          SIGTERM is ignored (only SIGKILL ends the daemon)
//   FAKE_KUBO_PEERS=<n>                 swarm/peers reports n peers ("Peers": null when 0, the default)
//   FAKE_KUBO_ADD_DELAY_MS=<ms>         add answers after <ms> (nothing is sent before)
//   FAKE_KUBO_ADD_BODY_DELAY_MS=<ms>    add sends status and headers, then the body after <ms>
//   FAKE_KUBO_ADD_STATUS=<code>         add answers <code> with {"Message":"fake-kubo: add failed",...}
//                                       and stores nothing
//   FAKE_KUBO_ADD_MODE=<mode>           how add answers (blocks are stored and pinned in every mode):
//       normal       one JSON line per file (default)
//       non-json     "this is not json\n"
//       no-hash      {"Name":...,"Size":...} without "Hash"
//       wrong-cid    the CID of different bytes in "Hash"
//       extra-lines  the file's line, then a second line for a wrapping directory
//       empty        status 200, empty body
//       drop         closes the connection without answering
//   FAKE_KUBO_UNSUPPORTED=<a,b,...>     these of repo/stat, repo/gc, pin/verify, dag/export answer 404
//                                       {"Message":"Not Found","Code":3,"Type":"error"} (a node without them)
//   FAKE_KUBO_EXPORT_VANISH=<k>         the k-th dag/export sends half its body, then the daemon exits
//   FAKE_KUBO_REQUEST_LOG=<file>        appends one JSON line per API/gateway request:
//                                       {"method","path","query","files":[{"name","fileName","size"}]}

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

#include "http_server.h"
#include "car_v1.h"
#include "unixfs_cid.h"

using namespace kolvex::peer;
using namespace kolvex::fakekubo;

namespace {

int g_signalPipe[2] = {-1, -1};

void onSignal(int sig)
{
    const char c = char(sig);
    [[maybe_unused]] auto n = ::write(g_signalPipe[1], &c, 1);
}

void out(const QString &line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

void err(const QString &line)
{
    std::fputs(qPrintable(line + u'\n'), stderr);
    std::fflush(stderr);
}

int envInt(const char *name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok ? v : fallback;
}

QString repoPath()
{
    if (qEnvironmentVariableIsSet("IPFS_PATH"))
        return qEnvironmentVariable("IPFS_PATH");
    QString home = QStringLiteral(".");
    if (qEnvironmentVariableIsSet("HOME"))
        home = qEnvironmentVariable("HOME");
    else if (qEnvironmentVariableIsSet("USERPROFILE"))
        home = qEnvironmentVariable("USERPROFILE");
    return QDir(home).filePath(QStringLiteral(".ipfs"));
}

QString version()
{
    return qEnvironmentVariableIsSet("FAKE_KUBO_VERSION") ? qEnvironmentVariable("FAKE_KUBO_VERSION")
                                                          : QStringLiteral("0.29.0-fake");
}

QString randomBase58(int length)
{
    static const char alphabet[] = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
    QString s;
    for (int i = 0; i < length; ++i)
        s += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(58)]);
    return s;
}

int runInit()
{
    if (qEnvironmentVariableIsSet("FAKE_KUBO_INIT_FAIL")) {
        err(QStringLiteral("Error: fake init failure"));
        return envInt("FAKE_KUBO_INIT_FAIL", 1);
    }
    const QDir repo(repoPath());
    if (QFileInfo::exists(repo.filePath("config"))) {
        err(QStringLiteral("Error: ipfs configuration file already exists!\nReinitializing would overwrite your keys"));
        return 1;
    }
    if (!QDir().mkpath(repo.path()) || !QDir().mkpath(repo.filePath("blocks"))) {
        err(QStringLiteral("Error: cannot create repository at %1").arg(repo.path()));
        return 1;
    }
    const QString peerId = QStringLiteral("12D3KooW") + randomBase58(44);
    QByteArray key(64, Qt::Uninitialized);
    for (auto &c : key)
        c = char(QRandomGenerator::global()->bounded(256));

    const QJsonObject config{
        {"API", QJsonObject{{"HTTPHeaders", QJsonObject{}}}},
        {"Addresses",
         QJsonObject{{"API", "/ip4/127.0.0.1/tcp/5001"},
                     {"Announce", QJsonArray{}},
                     {"AppendAnnounce", QJsonArray{}},
                     {"Gateway", "/ip4/127.0.0.1/tcp/8080"},
                     {"NoAnnounce", QJsonArray{}},
                     {"Swarm", QJsonArray{"/ip4/0.0.0.0/tcp/4001", "/ip6/::/tcp/4001", "/ip4/0.0.0.0/udp/4001/quic-v1",
                                          "/ip6/::/udp/4001/quic-v1"}}}},
        {"AutoNAT", QJsonObject{}},
        {"Bootstrap", QJsonArray{"/dnsaddr/bootstrap.example/p2p/QmFakeBootstrapPeer"}},
        {"Datastore", QJsonObject{{"BloomFilterSize", 0}, {"GCPeriod", "1h"}, {"StorageMax", "10GB"},
                                  {"StorageGCWatermark", 90}}},
        {"Discovery", QJsonObject{{"MDNS", QJsonObject{{"Enabled", true}}}}},
        {"Gateway", QJsonObject{{"DeserializedResponses", QJsonValue::Null}, {"HTTPHeaders", QJsonObject{}},
                                {"NoFetch", false}, {"RootRedirect", ""}}},
        {"Identity", QJsonObject{{"PeerID", peerId}, {"PrivKey", QString::fromLatin1(key.toBase64())}}},
        {"Ipns", QJsonObject{{"RecordLifetime", ""}, {"RepublishPeriod", ""}, {"ResolveCacheSize", 128}}},
        {"Mounts", QJsonObject{{"FuseAllowOther", false}, {"IPFS", "/ipfs"}, {"IPNS", "/ipns"}}},
        {"Peering", QJsonObject{{"Peers", QJsonValue::Null}}},
        {"Routing", QJsonObject{{"Type", "auto"}}},
        {"Swarm", QJsonObject{{"AddrFilters", QJsonValue::Null}, {"ConnMgr", QJsonObject{}},
                              {"DisableBandwidthMetrics", false}, {"DisableNatPortMap", false},
                              {"RelayClient", QJsonObject{}}, {"RelayService", QJsonObject{}},
                              {"Transports", QJsonObject{}}}},
    };
    QSaveFile file(repo.filePath("config"));
    if (!file.open(QIODevice::WriteOnly)) {
        err(QStringLiteral("Error: %1").arg(file.errorString()));
        return 1;
    }
    file.write(QJsonDocument(config).toJson(QJsonDocument::Indented));
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!file.commit()) {
        err(QStringLiteral("Error: %1").arg(file.errorString()));
        return 1;
    }
    out(QStringLiteral("generating ED25519 keypair...done"));
    out(QStringLiteral("peer identity: %1").arg(peerId));
    out(QStringLiteral("initializing IPFS node at %1").arg(repo.path()));
    return 0;
}

struct Address {
    QHostAddress host;
    quint16 port = 0;
    bool ok = false;
};

Address parseMultiaddr(const QString &multiaddr)
{
    const auto parts = multiaddr.split(u'/');
    Address a;
    if (parts.size() != 5 || !parts[0].isEmpty() || (parts[1] != "ip4" && parts[1] != "ip6") || parts[3] != "tcp")
        return a;
    bool ok = false;
    const auto port = parts[4].toUInt(&ok);
    if (!ok || port > 65535 || !a.host.setAddress(parts[2]))
        return a;
    a.port = quint16(port);
    a.ok = true;
    return a;
}

QByteArray kuboError(const QString &message, int code = 0)
{
    return QJsonDocument(QJsonObject{{"Message", message}, {"Code", code}, {"Type", "error"}})
               .toJson(QJsonDocument::Compact) +
           '\n';
}

class Daemon : public QObject {
public:
    explicit Daemon(const QDir &repo) : m_repo(repo) { loadPins(); }

    bool serve(const Address &api, const Address &gateway)
    {
        m_api.setMaxBodySize(1LL << 30);
        for (const QByteArray method : {"GET", "PUT", "DELETE", "PATCH"})
            m_api.routePrefix(method, "/api/v0/", [](const HttpRequest &) {
                return HttpResponse::text("405 - Method Not Allowed\n", 405);
            });
        m_api.route("POST", "/api/v0/version", [this](const HttpRequest &r) {
            log(r, {});
            return HttpResponse::json(
                QJsonDocument(QJsonObject{{"Version", version()}, {"Commit", "fake"}, {"Repo", "15"},
                                          {"System", "amd64/linux"}, {"Golang", "go1.22.4"}})
                    .toJson(QJsonDocument::Compact) +
                '\n');
        });
        m_api.route("POST", "/api/v0/swarm/peers", [this](const HttpRequest &r) {
            log(r, {});
            const int n = envInt("FAKE_KUBO_PEERS", 0);
            QJsonValue peers = QJsonValue::Null;
            if (n > 0) {
                QJsonArray list;
                for (int i = 0; i < n; ++i)
                    list.append(QJsonObject{{"Addr", QStringLiteral("/ip4/192.0.2.%1/tcp/4001").arg(i + 1)},
                                            {"Peer", QStringLiteral("12D3KooW") + randomBase58(44)},
                                            {"Latency", ""}, {"Muxer", ""}, {"Direction", 0}, {"Streams", QJsonValue::Null}});
                peers = list;
            }
            return HttpResponse::json(QJsonDocument(QJsonObject{{"Peers", peers}}).toJson(QJsonDocument::Compact) + '\n');
        });
        m_api.route("POST", "/api/v0/add", [this](const HttpRequest &r) { return add(r); });
        m_api.route("POST", "/api/v0/pin/rm", [this](const HttpRequest &r) { return pinRm(r); });
        m_api.route("POST", "/api/v0/pin/ls", [this](const HttpRequest &r) { return pinLs(r); });
        m_api.route("POST", "/api/v0/repo/stat", [this](const HttpRequest &r) { return repoStat(r); });
        m_api.route("POST", "/api/v0/repo/gc", [this](const HttpRequest &r) { return repoGc(r); });
        m_api.route("POST", "/api/v0/pin/verify", [this](const HttpRequest &r) { return pinVerify(r); });
        m_api.route("POST", "/api/v0/dag/export", [this](const HttpRequest &r) { return dagExport(r); });

        m_gateway.routePrefix("GET", "/ipfs/", [this](const HttpRequest &r) { return gatewayGet(r); });
        m_gateway.routePrefix("HEAD", "/ipfs/", [this](const HttpRequest &r) { return gatewayGet(r); });

        if (!m_api.listen(api.host, api.port)) {
            err(QStringLiteral("Error: serveHTTPApi: manet.Listen(%1) failed: %2").arg(apiText(api), m_api.errorString()));
            return false;
        }
        if (!m_gateway.listen(gateway.host, gateway.port)) {
            err(QStringLiteral("Error: serveHTTPGateway: manet.Listen(%1) failed: %2")
                    .arg(apiText(gateway), m_gateway.errorString()));
            return false;
        }
        return true;
    }

    static QString apiText(const Address &a)
    {
        const bool v6 = a.host.protocol() == QAbstractSocket::IPv6Protocol;
        return QStringLiteral("/%1/%2/tcp/%3").arg(v6 ? "ip6" : "ip4", a.host.toString()).arg(a.port);
    }

private:
    void log(const HttpRequest &r, const QJsonArray &files)
    {
        const auto path = qEnvironmentVariable("FAKE_KUBO_REQUEST_LOG");
        if (path.isEmpty())
            return;
        QJsonObject query;
        for (const auto &[k, v] : r.query.queryItems(QUrl::FullyDecoded))
            query.insert(k, v);
        QFile f(path);
        if (f.open(QIODevice::Append)) {
            f.write(QJsonDocument(QJsonObject{{"method", QString::fromLatin1(r.method)},
                                              {"path", r.path},
                                              {"query", query},
                                              {"files", files}})
                        .toJson(QJsonDocument::Compact) +
                    '\n');
        }
    }

    QString blockPath(const QByteArray &cid) const { return m_repo.filePath("blocks/" + cidToString(cid)); }

    bool putBlock(const Block &b)
    {
        QSaveFile f(blockPath(b.cid));
        return f.open(QIODevice::WriteOnly) && f.write(b.data) == b.data.size() && f.commit();
    }

    std::optional<QByteArray> readFile(const QByteArray &cid, int depth = 0) const
    {
        if (depth > 8)
            return std::nullopt;
        QFile f(blockPath(cid));
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        const auto data = f.readAll();
        if (cidCodec(cid) == kCodecRaw)
            return data;
        const auto links = dagPbLinks(data);
        if (!links)
            return std::nullopt;
        QByteArray content;
        for (const auto &link : *links) {
            const auto part = readFile(link, depth + 1);
            if (!part)
                return std::nullopt;
            content += *part;
        }
        return content;
    }

    void loadPins()
    {
        QFile f(m_repo.filePath("pins.json"));
        if (!f.open(QIODevice::ReadOnly))
            return;
        for (const auto &v : QJsonDocument::fromJson(f.readAll()).object().value("Keys").toArray())
            m_pins.insert(v.toString());
    }

    void savePins()
    {
        QJsonArray keys;
        for (const auto &p : std::as_const(m_pins))
            keys.append(p);
        QSaveFile f(m_repo.filePath("pins.json"));
        if (f.open(QIODevice::WriteOnly)) {
            f.write(QJsonDocument(QJsonObject{{"Keys", keys}}).toJson());
            f.commit();
        }
    }

    HttpResponse add(const HttpRequest &r)
    {
        const auto parts = parseMultipart(r);
        QJsonArray files;
        if (parts) {
            for (const auto &p : *parts)
                files.append(QJsonObject{{"name", QString::fromUtf8(p.name)},
                                         {"fileName", QString::fromUtf8(p.fileName)},
                                         {"size", qint64(p.data.size())}});
        }
        log(r, files);

        HttpResponse response;
        response.delayMs = envInt("FAKE_KUBO_ADD_DELAY_MS", 0);
        response.bodyDelayMs = envInt("FAKE_KUBO_ADD_BODY_DELAY_MS", 0);
        auto fail = [&](const QString &message, int status) {
            response.status = status;
            response.body = kuboError(message, status == 400 ? 1 : 0);
            response.header("Content-Type", "application/json");
            return response;
        };
        if (qEnvironmentVariableIsSet("FAKE_KUBO_ADD_STATUS"))
            return fail(QStringLiteral("fake-kubo: add failed"), envInt("FAKE_KUBO_ADD_STATUS", 500));
        if (!parts || parts->isEmpty())
            return fail(QStringLiteral("file argument 'path' is required"), 400);
        if (r.queryValue("cid-version") != "1")
            return fail(QStringLiteral("fake-kubo: only cid-version=1 is supported"), 500);
        const bool pin = r.queryValue("pin") != "false";

        const QString mode = qEnvironmentVariable("FAKE_KUBO_ADD_MODE", QStringLiteral("normal"));
        QByteArray body;
        for (const auto &p : *parts) {
            const auto result = importFile(p.data);
            for (const auto &b : result.blocks) {
                if (!putBlock(b))
                    return fail(QStringLiteral("fake-kubo: cannot store block"), 500);
            }
            const auto cid = cidToString(result.root);
            if (pin)
                m_pins.insert(cid);
            const auto name = QString::fromUtf8(p.fileName.isEmpty() ? p.name : p.fileName);
            QJsonObject line{{"Name", name}, {"Hash", cid}, {"Size", QString::number(result.size)}};
            if (mode == "no-hash")
                line.remove("Hash");
            else if (mode == "wrong-cid")
                line["Hash"] = cidToString(importFile(p.data + "x").root);
            body += QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
            if (mode == "extra-lines") {
                const auto dir = makeCid(kCodecDagPb, cid.toUtf8());
                body += QJsonDocument(QJsonObject{{"Name", ""}, {"Hash", cidToString(dir)}, {"Size", "0"}})
                            .toJson(QJsonDocument::Compact) +
                        '\n';
            }
        }
        if (pin)
            savePins();
        if (mode == "non-json")
            body = "this is not json\n";
        else if (mode == "empty")
            body.clear();
        else if (mode == "drop")
            response.drop = true;
        response.body = body;
        response.chunked = !body.isEmpty();
        response.header("Content-Type", "application/json").header("X-Chunked-Output", "1");
        return response;
    }

    HttpResponse pinRm(const HttpRequest &r)
    {
        log(r, {});
        const auto arg = r.queryValue("arg");
        if (arg.isEmpty())
            return HttpResponse::json(kuboError(QStringLiteral("argument \"ipfs-path\" is required"), 1), 400);
        const auto cid = arg.startsWith("/ipfs/") ? arg.mid(6) : arg;
        if (!cidFromString(cid))
            return HttpResponse::json(kuboError(QStringLiteral("invalid path \"%1\": invalid cid").arg(arg)), 500);
        if (!m_pins.remove(cid))
            return HttpResponse::json(kuboError(QStringLiteral("not pinned or pinned indirectly")), 500);
        savePins();
        return HttpResponse::json(QJsonDocument(QJsonObject{{"Pins", QJsonArray{cid}}}).toJson(QJsonDocument::Compact) + '\n');
    }

    HttpResponse pinLs(const HttpRequest &r)
    {
        log(r, {});
        QJsonObject keys;
        const auto args = r.queryValues("arg");
        for (const auto &arg : args) {
            const auto cid = arg.startsWith("/ipfs/") ? arg.mid(6) : arg;
            if (!cidFromString(cid))
                return HttpResponse::json(kuboError(QStringLiteral("invalid path \"%1\": invalid cid").arg(arg)), 500);
            if (!m_pins.contains(cid))
                return HttpResponse::json(kuboError(QStringLiteral("path '%1' is not pinned").arg(arg)), 500);
            keys.insert(cid, QJsonObject{{"Type", "recursive"}});
        }
        if (args.isEmpty()) {
            for (const auto &p : std::as_const(m_pins))
                keys.insert(p, QJsonObject{{"Type", "recursive"}});
        }
        return HttpResponse::json(QJsonDocument(QJsonObject{{"Keys", keys}}).toJson(QJsonDocument::Compact) + '\n');
    }

    std::optional<QByteArray> readBlock(const QByteArray &cid) const
    {
        QFile f(blockPath(cid));
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        return f.readAll();
    }

    static QString notFound(const QByteArray &cid)
    {
        return QStringLiteral("block was not found locally (offline): ipld: could not find %1").arg(cidToString(cid));
    }

    // Every block reachable from root (root first, depth-first, once each) into found; the first
    // missing block's error into missing. Returns false when a block is missing.
    bool walk(const QByteArray &root, QList<QByteArray> &found, QSet<QByteArray> &seen, QString &missing) const
    {
        if (seen.contains(root))
            return true;
        seen.insert(root);
        const auto data = readBlock(root);
        if (!data) {
            missing = notFound(root);
            return false;
        }
        found.append(root);
        if (cidCodec(root) != kCodecDagPb)
            return true;
        const auto links = dagPbLinks(*data);
        if (!links) {
            missing = QStringLiteral("protobuf: not a dag-pb node: %1").arg(cidToString(root));
            return false;
        }
        for (const auto &link : *links) {
            if (!walk(link, found, seen, missing))
                return false;
        }
        return true;
    }

    static bool unsupported(const HttpRequest &r)
    {
        const auto calls = qEnvironmentVariable("FAKE_KUBO_UNSUPPORTED").split(u',', Qt::SkipEmptyParts);
        return calls.contains(r.path.mid(QStringLiteral("/api/v0/").size()));
    }

    static HttpResponse notFoundCall() { return HttpResponse::json(kuboError(QStringLiteral("Not Found"), 3), 404); }

    static QByteArray line(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n'; }

    static HttpResponse stream(QList<QByteArray> chunks, const QByteArray &contentType = "application/json")
    {
        HttpResponse response;
        response.chunked = true;
        response.chunks = chunks.isEmpty() ? QList<QByteArray>{QByteArray()} : std::move(chunks);
        response.header("Content-Type", contentType).header("X-Chunked-Output", "1");
        return response;
    }

    HttpResponse repoStat(const HttpRequest &r)
    {
        log(r, {});
        if (unsupported(r))
            return notFoundCall();
        qint64 size = 0;
        qint64 count = 0;
        const QDir blocks(m_repo.filePath("blocks"));
        for (const auto &info : blocks.entryInfoList(QDir::Files)) {
            size += info.size();
            ++count;
        }
        // The daemon skips counting objects for size-only and leaves the other fields empty.
        const bool sizeOnly = r.queryValue("size-only") == "true";
        const QJsonObject stat{{"RepoSize", size},
                               {"StorageMax", 10000000000LL},
                               {"NumObjects", sizeOnly ? 0 : count},
                               {"RepoPath", sizeOnly ? QString() : m_repo.path()},
                               {"Version", sizeOnly ? QString() : QStringLiteral("fs-repo@15")}};
        return HttpResponse::json(line(stat));
    }

    HttpResponse repoGc(const HttpRequest &r)
    {
        log(r, {});
        if (unsupported(r))
            return notFoundCall();
        QSet<QByteArray> keep;
        for (const auto &pin : std::as_const(m_pins)) {
            QList<QByteArray> found;
            QString missing;
            if (const auto cid = cidFromString(pin))
                walk(*cid, found, keep, missing);
        }
        QList<QByteArray> lines;
        const QDir blocks(m_repo.filePath("blocks"));
        for (const auto &name : blocks.entryList(QDir::Files)) {
            const auto cid = cidFromString(name);
            if (!cid || keep.contains(*cid))
                continue;
            if (QFile::remove(blocks.filePath(name)))
                lines.append(line(QJsonObject{{"Key", QJsonObject{{"/", name}}}}));
        }
        return stream(lines);
    }

    HttpResponse pinVerify(const HttpRequest &r)
    {
        log(r, {});
        if (unsupported(r))
            return notFoundCall();
        const bool verbose = r.queryValue("verbose") == "true";
        if (verbose && r.queryValue("quiet") == "true")
            return HttpResponse::json(kuboError(QStringLiteral("the --verbose and --quiet options can not be used at the same time")), 500);
        QList<QByteArray> lines;
        for (const auto &pin : std::as_const(m_pins)) {
            const auto cid = cidFromString(pin);
            if (!cid)
                continue;
            QList<QByteArray> found;
            QSet<QByteArray> seen;
            QString missing;
            if (walk(*cid, found, seen, missing)) {
                if (verbose)
                    lines.append(line(QJsonObject{{"Cid", pin}, {"Ok", true}}));
                continue;
            }
            // Ok is left out when false, as the daemon encodes it.
            const QString bad = missing.section(u' ', -1);
            lines.append(line(QJsonObject{{"Cid", pin}, {"BadNodes", QJsonArray{QJsonObject{{"Cid", bad}, {"Err", missing}}}}}));
        }
        return stream(lines);
    }

    HttpResponse dagExport(const HttpRequest &r)
    {
        log(r, {});
        if (unsupported(r))
            return notFoundCall();
        const auto arg = r.queryValue("arg");
        if (arg.isEmpty())
            return HttpResponse::json(kuboError(QStringLiteral("argument \"root\" is required"), 1), 400);
        const auto text = arg.startsWith("/ipfs/") ? arg.mid(6) : arg;
        const auto root = cidFromString(text);
        if (!root)
            return HttpResponse::json(kuboError(QStringLiteral("invalid path \"%1\": invalid cid").arg(arg)), 500);
        // The root is checked before anything is sent; a block missing further down ends the
        // stream early (the daemon reports that in a trailer).
        if (!readBlock(*root))
            return HttpResponse::json(kuboError(notFound(*root)), 500);
        QList<QByteArray> found;
        QSet<QByteArray> seen;
        QString missing;
        walk(*root, found, seen, missing);
        QList<QByteArray> chunks{carHeader(*root)};
        for (const auto &cid : std::as_const(found))
            chunks.append(carSection(cid, *readBlock(cid)));
        auto response = stream(chunks, "application/vnd.ipld.car");
        response.headers = {{"Content-Type", "application/vnd.ipld.car"}, {"X-Stream-Output", "1"}};
        if (!missing.isEmpty())
            response.header("Trailer", "X-Stream-Error");
        const int vanishAt = envInt("FAKE_KUBO_EXPORT_VANISH", 0);
        if (vanishAt > 0 && ++m_exports == vanishAt) {
            qint64 total = 0;
            for (const auto &chunk : std::as_const(chunks))
                total += chunk.size();
            response.truncateAt = total / 2;
            QTimer::singleShot(50, qApp, [] { qApp->exit(4); });
        }
        return response;
    }

    HttpResponse gatewayGet(const HttpRequest &r)
    {
        log(r, {});
        const auto rest = r.path.mid(6);
        const auto cidText = rest.section(u'/', 0, 0);
        const auto cid = cidFromString(cidText);
        if (!cid)
            return HttpResponse::text(QStringLiteral("invalid path \"%1\"\n").arg(r.path).toUtf8(), 400);
        const auto content = readFile(*cid);
        if (!content)
            return HttpResponse::text(
                QStringLiteral("ipfs resolve -r %1: block was not found locally (offline)\n").arg(r.path).toUtf8(), 404);
        const auto mime = QMimeDatabase().mimeTypeForData(*content).name().toUtf8();
        auto response = HttpResponse::bytes(*content, mime);
        response.header("Etag", "\"" + cidText.toUtf8() + "\"").header("X-Ipfs-Path", r.path.toUtf8());
        return response;
    }

    QDir m_repo;
    HttpServer m_api;
    HttpServer m_gateway;
    QSet<QString> m_pins;
    int m_exports = 0;
};

int runDaemon(QCoreApplication &app)
{
    const QDir repo(repoPath());
    QFile configFile(repo.filePath("config"));
    if (!configFile.open(QIODevice::ReadOnly)) {
        err(QStringLiteral("Error: no IPFS repo found in %1.\nplease run: 'ipfs init'").arg(repo.path()));
        return 1;
    }
    QJsonParseError parseError;
    const auto config = QJsonDocument::fromJson(configFile.readAll(), &parseError).object();
    if (parseError.error != QJsonParseError::NoError) {
        err(QStringLiteral("Error: failure to decode config: %1").arg(parseError.errorString()));
        return 1;
    }
    const auto addresses = config.value("Addresses").toObject();
    const auto api = parseMultiaddr(addresses.value("API").toString());
    const auto gateway = parseMultiaddr(addresses.value("Gateway").toString());
    if (!api.ok || !gateway.ok) {
        err(QStringLiteral("Error: invalid API or Gateway address in config"));
        return 1;
    }
    QDir().mkpath(repo.filePath("blocks"));

    // SIGTERM/SIGINT arrive through a pipe so the shutdown runs on the event loop.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return 1;
    QSocketNotifier notifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
        char c = 0;
        [[maybe_unused]] auto n = ::read(g_signalPipe[0], &c, 1);
        out(QStringLiteral("\nReceived interrupt signal, shutting down..."));
        out(QStringLiteral("(Hit ctrl-c again to force-shutdown the daemon.)"));
        app.exit(0);
    });
    std::signal(SIGINT, onSignal);
    if (qEnvironmentVariableIntValue("FAKE_KUBO_IGNORE_SIGTERM") == 1)
        std::signal(SIGTERM, SIG_IGN);
    else
        std::signal(SIGTERM, onSignal);

    const QString pidFile = repo.filePath("fake-kubo.pid");
    {
        QFile f(pidFile);
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray::number(QCoreApplication::applicationPid()));
    }

    out(QStringLiteral("Initializing daemon..."));
    const int stderrLines = envInt("FAKE_KUBO_STDERR_LINES", 0);
    for (int i = 1; i <= stderrLines; ++i)
        err(QStringLiteral("fake-kubo: stderr line %1").arg(i));
    out(QStringLiteral("Kubo version: %1").arg(version()));
    out(QStringLiteral("Repo version: 15"));
    out(QStringLiteral("System version: amd64/linux"));
    out(QStringLiteral("Golang version: go1.22.4"));
    if (qEnvironmentVariableIsSet("FAKE_KUBO_EXIT_BEFORE_READY")) {
        QFile::remove(pidFile);
        return envInt("FAKE_KUBO_EXIT_BEFORE_READY", 1);
    }

    Daemon daemon(repo);
    int result = 0;
    auto becomeReady = [&] {
        if (!daemon.serve(api, gateway)) {
            app.exit(1);
            return;
        }
        for (const auto &swarm : addresses.value("Swarm").toArray())
            out(QStringLiteral("Swarm listening on %1").arg(swarm.toString()));
        out(QStringLiteral("Swarm announcing /ip4/127.0.0.1/tcp/4001"));
        out(QStringLiteral("RPC API server listening on %1").arg(Daemon::apiText(api)));
        out(QStringLiteral("WebUI: http://%1:%2/webui").arg(api.host.toString()).arg(api.port));
        out(QStringLiteral("Gateway server listening on %1").arg(Daemon::apiText(gateway)));
        out(QStringLiteral("Daemon is ready"));
        if (qEnvironmentVariableIsSet("FAKE_KUBO_EXIT_AFTER_READY_MS")) {
            QTimer::singleShot(envInt("FAKE_KUBO_EXIT_AFTER_READY_MS", 0), &app,
                               [&] { app.exit(envInt("FAKE_KUBO_EXIT_AFTER_READY_CODE", 3)); });
        }
    };
    if (qEnvironmentVariableIntValue("FAKE_KUBO_NEVER_READY") != 1)
        QTimer::singleShot(envInt("FAKE_KUBO_READY_DELAY_MS", 0), &app, becomeReady);
    result = app.exec();
    QFile::remove(pidFile);
    return result;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const auto args = app.arguments();
    const auto command = args.value(1);
    if (command == "init")
        return runInit();
    if (command == "daemon")
        return runDaemon(app);
    if (command == "version") {
        out(QStringLiteral("ipfs version %1").arg(version()));
        return 0;
    }
    err(QStringLiteral("Error: unknown command \"%1\"").arg(command));
    return 1;
}
