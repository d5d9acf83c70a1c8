// fake-kubo: a stand-in for the IPFS daemon executable, driven exactly as the real one is.
//
//   fake-kubo init      creates the repository ($IPFS_PATH, else $HOME/.ipfs) with a daemon-shaped
//                       "config"; exit 1 with the daemon's message when the config already exists
//   fake-kubo daemon [--migrate[=<bool>]]
//                       reads Addresses.API and Addresses.Gateway (/ip4/A/tcp/N or /ip6/A/tcp/N)
//                       from the config, prints the start-up lines, serves, then "Daemon is ready";
//                       exits 0 on SIGTERM or SIGINT. Other options are refused as the daemon
//                       refuses them: 'Error: unknown option "<name>"', exit 1. Port 0 takes a free
//                       port: as the daemon does, the lines "RPC API server listening on
//                       /ip4/A/tcp/<port>" and "Gateway server listening on ..." name the bound
//                       ports, and <repo>/api holds the API's multiaddr (<repo>/gateway
//                       "http://A:<port>") while the daemon serves
//   fake-kubo version   prints "ipfs version <version>"
//
// The daemon holds the repository as the daemon does: an fcntl lock on <repo>/repo.lock for its
// whole life (gone with the process, however it ends), so a second daemon on the same repository
// fails with "Error: lock <repo>/repo.lock: someone else has the lock". It decodes the config into
// the daemon's types: a known field of the wrong type (e.g. "Swarm": 7) fails with "Error: failure
// to decode config: json: cannot unmarshal number into Go struct field Config.Swarm of type
// config.SwarmConfig". It listens on every /ip4|ip6/A/tcp/N of Addresses.Swarm before it serves
// (SO_REUSEPORT, as the daemon's TCP transport); when none can be bound it fails with "Error:
// constructing the node (see log for full detail): failed to listen on any addresses: [...]".
// Streamed answers declare "Trailer: X-Stream-Error", as the daemon's command library does, and
// carry the error there when the stream fails after its 200 went out.
//
// RPC API: /api/v0/version, /api/v0/id, /api/v0/config?arg=<key>[&arg=<value>[&json=true]] (reads
// and writes the repository's config file; the running node keeps what it started with),
// /api/v0/swarm/connect?arg=<multiaddr ending in /p2p/<id>>, /api/v0/swarm/peers (the connected
// nodes), /api/v0/pin/add?arg=<cid>[&progress=true] (fetches missing blocks from connected peers,
// waiting for one that has them as long as the client waits),
// /api/v0/add (multipart file parts, cid-version=1 only; pins what it adds unless pin=false), /api/v0/pin/rm?arg=,
// /api/v0/pin/ls[?arg=][&type=all|recursive|direct|indirect][&stream=true]. Gateway: GET/HEAD
// /ipfs/{cid}. Blocks are kept under <repo>/blocks, pins in <repo>/pins.json; the daemon's pid is
// written to <repo>/fake-kubo.pid. CIDs are those of `add --cid-version=1` (see unixfs_cid.h);
// arguments may be base32 or base58btc. Archive calls: /api/v0/repo/stat[?size-only=true],
// /api/v0/repo/gc (streamed {"Key":{"/":cid}} lines), /api/v0/pin/verify[?verbose=true] (streamed),
// /api/v0/dag/export?arg= (a CAR v1 of the blocks held, see car_v1.h).
//
// The RPC API is guarded as the daemon's HTTP stack guards it, in the same order:
//   1. a User-Agent containing "/kubo/" or "/go-ipfs/" other than "/kubo/<version>/" gets 400
//      "api version mismatch (...)" (except for /api/v0/version)
//   2. OPTIONS gets 204; any method but POST gets 405 (both with "Allow: OPTIONS, POST")
//   3. an Origin or Referer that is not allowed gets 403, and so does a POST whose User-Agent
//      starts with "Mozilla" and that has neither (a browser). Allowed: the config's
//      API.HTTPHeaders.Access-Control-Allow-Origin ("*" allows all), plus http(s) on 127.0.0.1,
//      [::1] and localhost at the API port.
// These answers are plain text (Go's http.Error); a failing command answers JSON
// {"Message","Code","Type":"error"}.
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
//   FAKE_KUBO_EXIT_AFTER_READY_CODE=<code>  (default 3); SIGUSR1 makes the daemon exit with this code
//                                       at once (a crash on cue, when a test has seen it ready)
//   FAKE_KUBO_IGNORE_SIGTERM=1          SIGTERM is ignored (only SIGKILL ends the daemon)
//   FAKE_KUBO_NEEDS_MIGRATION=1         daemon finds the repository outdated, as the daemon does
//                                       after an upgrade: "Found outdated fs-repo, ..."; with
//                                       --migrate(=true) it migrates and goes on, with
//                                       --migrate=false it fails; without the option it prints the
//                                       prompt "Run migrations now? [y/N] " and reads the answer
//                                       from stdin (waiting as long as stdin stays open; three
//                                       tries): y goes on, n, an empty answer or end of input
//                                       fails with "Error: fs-repo requires migration", exit 1
//   FAKE_KUBO_PEERS=<n>                 swarm/peers also reports n made-up peers
//   FAKE_KUBO_PEER_CHECK_MS=<ms>        how often connections are checked and Peering.Peers redialled (1000)
//   FAKE_KUBO_DIAL_TIMEOUT_MS=<ms>      a dial or block request to a peer gives up after <ms> (5000)
//   FAKE_KUBO_WANT_RETRY_MS=<ms>        a block no connected peer has is asked for again after <ms> (250)
//
// Swarm: fake-kubo nodes reach each other over HTTP on their swarm ports (GET /p2p/id, GET
// /block/<cid>); a connection is both ways, and is dropped once the other node stops answering.
// Peering.Peers of the config read at start are dialled, and redialled, as the daemon keeps them.
//   FAKE_KUBO_ADD_DELAY_MS=<ms>         add answers after <ms> (nothing is sent before)
//   FAKE_KUBO_ADD_BODY_DELAY_MS=<ms>    add sends status and headers, then the body after <ms>
//   FAKE_KUBO_ADD_GATE=<dir>            the k-th add (from 1) answers only once the file <dir>/<k>
//                                       exists (a test opens each add when what it waits for happened)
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
//   FAKE_KUBO_UNSUPPORTED=<a,b,...>     these calls (id, pin/add, config, repo/gc, ...) answer 404
//                                       {"Message":"Not Found","Code":3,"Type":"error"} (a node without them)
//   FAKE_KUBO_EXPORT_VANISH=<k>         the k-th dag/export sends half its body, then the daemon exits
//   FAKE_KUBO_DISK_FULL=1               every block write fails as on a full disk: add answers 500
//                                       {"Message":"write <repo>/blocks/put-<n>: no space left on device"}
//                                       and stores and pins nothing
//   FAKE_KUBO_STREAM_ERROR=<call>:<n>   the streamed answer of <call> (add, pin/ls, repo/gc,
//                                       pin/verify, dag/export) sends its first n chunks, then ends
//                                       with the trailer "X-Stream-Error: <FAKE_KUBO_STREAM_ERROR_TEXT>"
//                                       (default "context canceled")
//   FAKE_KUBO_REQUEST_LOG=<file>        appends one JSON line per API/gateway request:
//                                       {"method","path","query","files":[{"name","fileName","size"}]}

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeDatabase>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <variant>
#include <netinet/in.h>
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
    // As the daemon reads it: an empty IPFS_PATH is no IPFS_PATH.
    if (!qEnvironmentVariable("IPFS_PATH").isEmpty())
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
    int fd = -1;  // a swarm listener's socket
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

// The daemon writes the address files with the unspecified address replaced by loopback.
Address loopbackIfAny(Address a)
{
    if (a.host == QHostAddress::AnyIPv4)
        a.host = QHostAddress(QHostAddress::LocalHost);
    else if (a.host == QHostAddress::AnyIPv6)
        a.host = QHostAddress(QHostAddress::LocalHostIPv6);
    return a;
}

// host:port as a URL authority ([::1]:port for IPv6).
QString hostPort(const Address &a)
{
    const bool v6 = a.host.protocol() == QAbstractSocket::IPv6Protocol;
    return (v6 ? u'[' + a.host.toString() + u']' : a.host.toString()) + u':' + QString::number(a.port);
}

// <repo>/api and <repo>/gateway: the text alone, no line break, replaced atomically.
bool writeAddressFile(const QString &path, const QString &text)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0 && file.commit();
}

QByteArray kuboError(const QString &message, int code = 0)
{
    return QJsonDocument(QJsonObject{{"Message", message}, {"Code", code}, {"Type", "error"}})
               .toJson(QJsonDocument::Compact) +
           '\n';
}

QString configTypeError(const QJsonObject &config);

class Daemon : public QObject {
public:
    Daemon(const QDir &repo, const QJsonObject &config) : m_repo(repo), m_config(config) { loadPins(); }

    bool serve(const Address &api, const Address &gateway)
    {
        m_api.setMaxBodySize(1LL << 30);
        m_api.routePrefix("*", "/api/v0/", [this](const HttpRequest &r) { return rpc(r); });
        command("version", [this](const HttpRequest &r) {
            log(r, {});
            return HttpResponse::json(
                QJsonDocument(QJsonObject{{"Version", version()}, {"Commit", "fake"}, {"Repo", "15"},
                                          {"System", "amd64/linux"}, {"Golang", "go1.22.4"}})
                    .toJson(QJsonDocument::Compact) +
                '\n');
        });
        command("swarm/peers", [this](const HttpRequest &r) {
            log(r, {});
            const int n = envInt("FAKE_KUBO_PEERS", 0);
            QJsonArray list;
            for (int i = 0; i < n; ++i)
                list.append(QJsonObject{{"Addr", QStringLiteral("/ip4/192.0.2.%1/tcp/4001").arg(i + 1)},
                                        {"Peer", QStringLiteral("12D3KooW") + randomBase58(44)},
                                        {"Latency", ""}, {"Muxer", ""}, {"Direction", 0}, {"Streams", QJsonValue::Null}});
            for (auto it = m_connected.cbegin(); it != m_connected.cend(); ++it)
                list.append(QJsonObject{{"Addr", it.value().address}, {"Peer", it.key()}, {"Latency", ""}, {"Muxer", ""},
                                        {"Direction", it.value().inbound ? 1 : 2}, {"Streams", QJsonValue::Null}});
            // No peers is null, not an empty list, as the daemon encodes it.
            const QJsonValue peers = list.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(list);
            return HttpResponse::json(QJsonDocument(QJsonObject{{"Peers", peers}}).toJson(QJsonDocument::Compact) + '\n');
        });
        command("add", [this](const HttpRequest &r) { return add(r); });
        command("id", [this](const HttpRequest &r) { return id(r); });
        command("config", [this](const HttpRequest &r) { return configCommand(r); });
        m_api.routeAsync("*", "/api/v0/swarm/connect", [this](const HttpRequest &r, HttpServer::Responder respond) {
            if (auto refusal = guard(r))
                return respond(*refusal);
            if (unsupported(r))
                return respond(notFoundCall());
            swarmConnect(r, [this, r, respond](HttpResponse response) { respond(decorate(r, std::move(response))); });
        });
        m_api.routeAsync("*", "/api/v0/pin/add", [this](const HttpRequest &r, HttpServer::Responder respond) {
            if (auto refusal = guard(r))
                return respond(*refusal);
            respond(unsupported(r) ? notFoundCall() : decorate(r, pinAdd(r)));
        });
        command("pin/rm", [this](const HttpRequest &r) { return pinRm(r); });
        command("pin/ls", [this](const HttpRequest &r) { return pinLs(r); });
        command("repo/stat", [this](const HttpRequest &r) { return repoStat(r); });
        command("repo/gc", [this](const HttpRequest &r) { return repoGc(r); });
        command("pin/verify", [this](const HttpRequest &r) { return pinVerify(r); });
        command("dag/export", [this](const HttpRequest &r) { return dagExport(r); });

        m_gateway.routePrefix("GET", "/ipfs/", [this](const HttpRequest &r) { return gatewayGet(r); });
        m_gateway.routePrefix("HEAD", "/ipfs/", [this](const HttpRequest &r) { return gatewayGet(r); });

        if (!m_api.listen(api.host, api.port)) {
            err(QStringLiteral("Error: serveHTTPApi: manet.Listen(%1) failed: %2").arg(apiText(api), goListenError(api, m_api)));
            return false;
        }
        if (!m_gateway.listen(gateway.host, gateway.port)) {
            err(QStringLiteral("Error: serveHTTPGateway: manet.Listen(%1) failed: %2")
                    .arg(apiText(gateway), goListenError(gateway, m_gateway)));
            return false;
        }
        // The daemon allows its own origin on the port it listens on, which port 0 leaves open until now.
        m_boundApi = {api.host, m_api.port(), true};
        m_boundGateway = {gateway.host, m_gateway.port(), true};
        allowOrigins(m_boundApi.port);
        return true;
    }

    Address boundApi() const { return m_boundApi; }
    Address boundGateway() const { return m_boundGateway; }

    // Go's text for a listen that failed ("listen tcp4 127.0.0.1:5001: bind: address already in use").
    static QString goListenError(const Address &a, const HttpServer &server)
    {
        const bool v6 = a.host.protocol() == QAbstractSocket::IPv6Protocol;
        const QString reason = server.errorString().contains(QStringLiteral("in use"), Qt::CaseInsensitive)
                                   ? QString::fromLocal8Bit(std::strerror(EADDRINUSE)).toLower()
                                   : server.errorString();
        return QStringLiteral("listen tcp%1 %2: bind: %3").arg(v6 ? "6" : "4", hostPort(a), reason);
    }

    static QString apiText(const Address &a)
    {
        const bool v6 = a.host.protocol() == QAbstractSocket::IPv6Protocol;
        return QStringLiteral("/%1/%2/tcp/%3").arg(v6 ? "ip6" : "ip4", a.host.toString()).arg(a.port);
    }

private:
    using Command = std::function<HttpResponse(const HttpRequest &)>;

    void command(const QString &name, Command handler) { m_commands.insert(name, std::move(handler)); }

    // Go's http.Error: the text, a newline, as plain text that browsers must not sniff.
    static HttpResponse plainError(const QByteArray &text, int status)
    {
        auto response = HttpResponse::text(text + '\n', status);
        response.header("X-Content-Type-Options", "nosniff");
        return response;
    }

    void allowOrigins(quint16 apiPort)
    {
        const auto configured = m_config.value("API").toObject().value("HTTPHeaders").toObject().value(
            "Access-Control-Allow-Origin");
        for (const auto &origin : configured.toArray())
            m_allowedOrigins.append(origin.toString());
        // Loopback origins on the API port are always allowed.
        for (const char *host : {"127.0.0.1", "[::1]", "localhost"}) {
            for (const char *scheme : {"http", "https"})
                m_allowedOrigins.append(QStringLiteral("%1://%2:%3").arg(QLatin1String(scheme), QLatin1String(host)).arg(apiPort));
        }
    }

    bool originAllowed(const QString &origin) const
    {
        return m_allowedOrigins.contains(QStringLiteral("*")) || m_allowedOrigins.contains(origin);
    }

    // A Referer counts as the origin it names (scheme://host[:port]); one that is not a URL is refused.
    bool refererAllowed(const QByteArray &referer) const
    {
        const QUrl url(QString::fromUtf8(referer), QUrl::StrictMode);
        if (!url.isValid())
            return false;
        QString host = url.host();
        if (host.contains(u':'))
            host = u'[' + host + u']';
        QString origin = url.scheme() + QStringLiteral("://") + host;
        if (url.port() != -1)
            origin += u':' + QString::number(url.port());
        return originAllowed(origin);
    }

    HttpResponse rpc(const HttpRequest &r)
    {
        if (auto refusal = guard(r))
            return *refusal;
        const QString name = r.path.mid(qsizetype(sizeof("/api/v0/") - 1));
        const auto handler = m_commands.constFind(name);
        if (handler == m_commands.constEnd())
            return plainError("404 page not found", 404);
        if (unsupported(r))
            return notFoundCall();
        return decorate(r, (*handler)(r));
    }

    HttpResponse decorate(const HttpRequest &r, HttpResponse response) const
    {
        response.header("Server", "kubo/" + version().toUtf8());
        if (const QByteArray origin = r.header("origin"); !origin.isEmpty())
            response.header("Access-Control-Allow-Origin", origin).header("Vary", "Origin");
        return response;
    }

    // The answer the daemon's HTTP stack gives before any command runs; nullopt lets it run.
    std::optional<HttpResponse> guard(const HttpRequest &r) const
    {
        // Going away: no request is answered any more, on new or kept-alive connections.
        if (m_vanishing)
            return HttpResponse::dropConnection();
        const QString name = r.path.mid(qsizetype(sizeof("/api/v0/") - 1));
        const QByteArray agent = r.header("user-agent");
        const QByteArray daemonAgent = "/kubo/" + version().toUtf8() + '/';
        if (name.section(u'/', 0, 0) != u"version" && (agent.contains("/kubo/") || agent.contains("/go-ipfs/")) &&
            agent != daemonAgent)
            return plainError("api version mismatch (" + daemonAgent + " != " + agent + ')', 400);

        if (r.method == "OPTIONS") {
            HttpResponse response;
            response.status = 204;
            return response.header("Allow", "OPTIONS, POST");
        }
        if (r.method != "POST")
            return plainError("405 - Method Not Allowed", 405).header("Allow", "OPTIONS, POST");

        const QByteArray origin = r.header("origin");
        const QByteArray referer = r.header("referer");
        const bool browser = origin.isEmpty() && referer.isEmpty() && agent.startsWith("Mozilla");
        if ((!origin.isEmpty() && !originAllowed(QString::fromUtf8(origin))) ||
            (!referer.isEmpty() && !refererAllowed(referer)) || browser)
            return plainError("403 - Forbidden", 403);
        return std::nullopt;
    }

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

    // Empty when stored, else the daemon's error for the write (its block store writes a
    // temporary "put-" file, then renames it).
    QString putBlock(const Block &b)
    {
        const QString temp = m_repo.filePath(QStringLiteral("blocks/put-%1").arg(QRandomGenerator::global()->bounded(1000000000)));
        if (qEnvironmentVariableIntValue("FAKE_KUBO_DISK_FULL") == 1)
            return QStringLiteral("write %1: %2").arg(temp, QString::fromLocal8Bit(std::strerror(ENOSPC)).toLower());
        QSaveFile f(blockPath(b.cid));
        if (f.open(QIODevice::WriteOnly) && f.write(b.data) == b.data.size() && f.commit())
            return {};
        return QStringLiteral("write %1: %2").arg(temp, f.errorString().toLower());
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
        if (const QString gate = qEnvironmentVariable("FAKE_KUBO_ADD_GATE"); !gate.isEmpty()) {
            const QString file = QDir(gate).filePath(QString::number(++m_adds));
            response.holdUntil = [file] { return QFileInfo::exists(file); };
        }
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
                if (const QString error = putBlock(b); !error.isEmpty())
                    return fail(error, 500);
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
        if (response.chunked) {
            response.header("Trailer", "X-Stream-Error");
            streamError(r, response);
        }
        return response;
    }

    // The base32 text of a CID argument ("/ipfs/" prefix allowed); nullopt when it is none.
    static std::optional<QString> canonicalCid(const QString &arg)
    {
        const auto cid = cidFromString(arg.startsWith("/ipfs/") ? arg.mid(6) : arg);
        return cid ? std::optional<QString>(cidToString(*cid)) : std::nullopt;
    }

    // The blocks below a pinned root, which the daemon counts as pinned indirectly.
    void collectDescendants(const QByteArray &cid, QSet<QString> &out, int depth = 0) const
    {
        if (depth > 8 || cidCodec(cid) != kCodecDagPb)
            return;
        QFile f(blockPath(cid));
        if (!f.open(QIODevice::ReadOnly))
            return;
        const auto links = dagPbLinks(f.readAll());
        for (const auto &link : links.value_or(QList<QByteArray>{})) {
            out.insert(cidToString(link));
            collectDescendants(link, out, depth + 1);
        }
    }

    // "recursive", "indirect through <root>", or empty when the CID is not pinned at all.
    QString pinTypeOf(const QString &cid) const
    {
        if (m_pins.contains(cid))
            return QStringLiteral("recursive");
        for (const auto &root : std::as_const(m_pins)) {
            QSet<QString> below;
            collectDescendants(*cidFromString(root), below);
            if (below.contains(cid))
                return QStringLiteral("indirect through ") + root;
        }
        return {};
    }

    HttpResponse pinRm(const HttpRequest &r)
    {
        log(r, {});
        const auto arg = r.queryValue("arg");
        if (arg.isEmpty())
            return HttpResponse::json(kuboError(QStringLiteral("argument \"ipfs-path\" is required"), 1), 400);
        const auto cid = canonicalCid(arg);
        if (!cid)
            return HttpResponse::json(kuboError(QStringLiteral("invalid path \"%1\": invalid cid").arg(arg)), 500);
        if (!m_pins.remove(*cid))
            return HttpResponse::json(kuboError(QStringLiteral("not pinned or pinned indirectly")), 500);
        savePins();
        return HttpResponse::json(QJsonDocument(QJsonObject{{"Pins", QJsonArray{*cid}}}).toJson(QJsonDocument::Compact) + '\n');
    }

    // Without arguments: every pin of the type (all = recursive roots and the blocks below them).
    // With arguments: each one, failing at the first that is not pinned as the type asks.
    // stream=true answers one {"Cid","Type"} line per pin; otherwise one {"Keys":{cid:{"Type","Name"}}}.
    HttpResponse pinLs(const HttpRequest &r)
    {
        log(r, {});
        const QString type = r.hasQueryItem("type") ? r.queryValue("type") : QStringLiteral("all");
        if (!QStringList{"direct", "indirect", "recursive", "all"}.contains(type))
            return HttpResponse::json(
                kuboError(QStringLiteral("invalid type '%1', must be one of {direct, indirect, recursive, all}").arg(type)), 500);
        const QString streamValue = r.queryValue("stream").toLower();
        if (r.hasQueryItem("stream") && !QStringList{"", "1", "t", "true", "0", "f", "false"}.contains(streamValue))
            return HttpResponse::json(
                kuboError(QStringLiteral("Could not convert value \"%1\" to type \"bool\" (for option \"-stream\")")
                              .arg(r.queryValue("stream")), 1),
                400);
        const bool stream = r.hasQueryItem("stream") && QStringList{"", "1", "t", "true"}.contains(streamValue);

        QList<QPair<QString, QString>> listed;  // CID, pin type
        const auto args = r.queryValues("arg");
        for (const auto &arg : args) {
            const auto cid = canonicalCid(arg);
            if (!cid)
                return HttpResponse::json(kuboError(QStringLiteral("invalid path \"%1\": invalid cid").arg(arg)), 500);
            const auto pinType = pinTypeOf(*cid);
            if (pinType.isEmpty() || (type != u"all" && !pinType.startsWith(type)))
                return HttpResponse::json(kuboError(QStringLiteral("path '%1' is not pinned").arg(arg)), 500);
            listed.append({*cid, pinType});
        }
        if (args.isEmpty()) {
            QStringList roots = m_pins.values();
            roots.sort();
            if (type == u"all" || type == u"recursive") {
                for (const auto &root : std::as_const(roots))
                    listed.append({root, QStringLiteral("recursive")});
            }
            if (type == u"all" || type == u"indirect") {
                QSet<QString> below;
                for (const auto &root : std::as_const(roots))
                    collectDescendants(*cidFromString(root), below);
                for (const auto &cid : std::as_const(below)) {
                    if (!m_pins.contains(cid))
                        listed.append({cid, QStringLiteral("indirect")});
                }
            }
        }

        if (stream) {
            QList<QByteArray> lines;
            for (const auto &[cid, pinType] : std::as_const(listed))
                lines.append(QJsonDocument(QJsonObject{{"Cid", cid}, {"Type", pinType}}).toJson(QJsonDocument::Compact) + '\n');
            auto response = this->stream(lines);
            streamError(r, response);
            return response;
        }
        // An empty Keys map is left out of the answer.
        QJsonObject answer;
        if (!listed.isEmpty()) {
            QJsonObject keys;
            for (const auto &[cid, pinType] : std::as_const(listed))
                keys.insert(cid, QJsonObject{{"Type", pinType}, {"Name", ""}});
            answer.insert("Keys", keys);
        }
        return HttpResponse::json(QJsonDocument(answer).toJson(QJsonDocument::Compact) + '\n');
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
        response.header("Content-Type", contentType).header("X-Chunked-Output", "1").header("Trailer", "X-Stream-Error");
        return response;
    }

    // FAKE_KUBO_STREAM_ERROR=<call>:<n>: this call's stream stops after n chunks with an error trailer.
    static void streamError(const HttpRequest &r, HttpResponse &response)
    {
        const QString spec = qEnvironmentVariable("FAKE_KUBO_STREAM_ERROR");
        if (spec.isEmpty() || spec.section(u':', 0, -2) != r.path.mid(QStringLiteral("/api/v0/").size()))
            return;
        const qsizetype keep = spec.section(u':', -1).toLongLong();
        if (response.chunks.isEmpty() && !response.body.isEmpty())
            response.chunks = {response.body};
        if (response.chunks.size() > keep)
            response.chunks.resize(keep);
        if (response.chunks.isEmpty())
            response.chunks = {QByteArray()};
        response.trailers.append({"X-Stream-Error",
                                  qEnvironmentVariable("FAKE_KUBO_STREAM_ERROR_TEXT", QStringLiteral("context canceled")).toUtf8()});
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
        auto response = stream(lines);
        streamError(r, response);
        return response;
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
        auto response = stream(lines);
        streamError(r, response);
        return response;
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
        response.headers = {{"Content-Type", "application/vnd.ipld.car"}, {"X-Stream-Output", "1"},
                            {"Trailer", "X-Stream-Error"}};
        if (!missing.isEmpty())
            response.trailers.append({"X-Stream-Error", missing.toUtf8()});
        streamError(r, response);
        const int vanishAt = envInt("FAKE_KUBO_EXPORT_VANISH", 0);
        if (vanishAt > 0 && ++m_exports == vanishAt) {
            qint64 total = 0;
            for (const auto &chunk : std::as_const(chunks))
                total += chunk.size();
            response.truncateAt = total / 2;
            m_vanishing = true;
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

    // ---- the swarm: other fake-kubo nodes, spoken to over HTTP on the swarm port ----
    //   GET /p2p/id          this node's peer ID (the dialer names itself in X-Fake-Kubo-Peer:
    //                        "<id> <multiaddr>", and counts as connected inbound)
    //   GET /block/<cid>     a block this node holds, raw; 404 otherwise

    QString peerId() const { return m_config.value("Identity").toObject().value("PeerID").toString(); }

    // The node's own dialable addresses, each ending in /p2p/<id>.
    QStringList ownAddresses() const
    {
        QStringList list;
        for (const auto &a : m_swarmBound)
            list.append(apiText(loopbackIfAny(a)) + QStringLiteral("/p2p/") + peerId());
        return list;
    }

public:
    void serveSwarm(const QList<Address> &bound)
    {
        m_swarmBound = bound;
        for (const auto &a : bound) {
            auto *server = new HttpServer(this);
            server->route("GET", "/p2p/id", [this](const HttpRequest &r) {
                const auto self = QString::fromUtf8(r.header("x-fake-kubo-peer")).split(u' ');
                if (self.size() == 2 && self[0] != peerId())
                    m_connected.insert(self[0], Connection{self[1], true});
                return HttpResponse::text(peerId().toUtf8());
            });
            server->routePrefix("GET", "/block/", [this](const HttpRequest &r) {
                const auto cid = cidFromString(r.path.mid(7));
                const auto data = cid ? readBlock(*cid) : std::nullopt;
                return data ? HttpResponse::bytes(*data) : HttpResponse::text("not found\n", 404);
            });
            if (!server->listenOn(a.fd))
                err(QStringLiteral("fake-kubo: cannot serve the swarm on %1").arg(apiText(a)));
        }
        // As the daemon's connection manager and peering service: connections to peers that went
        // away are dropped, and the configured peers are dialled again and again.
        connect(&m_peerTimer, &QTimer::timeout, this, [this] { checkPeers(); });
        m_peerTimer.start(envInt("FAKE_KUBO_PEER_CHECK_MS", 1000));
        QTimer::singleShot(0, this, [this] { checkPeers(); });
    }

private:
    struct Connection {
        QString address;  // without /p2p/
        bool inbound = false;
    };

    struct Dialable {
        QString peer;
        QString address;  // /ip4|ip6/A/tcp/N
        Address socket;
    };

    // A multiaddr the swarm dials: /ip4|ip6|dns|dns4|dns6/A/tcp/N/p2p/ID ("localhost" names resolve
    // to loopback); the daemon's error text otherwise.
    static std::variant<Dialable, QString> dialable(const QString &text)
    {
        const auto parts = text.split(u'/');
        if (parts.size() < 3 || !parts[0].isEmpty())
            return QStringLiteral("failed to parse multiaddr \"%1\": must begin with /").arg(text);
        const int p2p = int(parts.lastIndexOf(QStringLiteral("p2p")));
        if (p2p < 0 || p2p + 2 != parts.size() || parts.last().isEmpty())
            return QStringLiteral("invalid p2p multiaddr");
        const QString transport = parts.mid(0, p2p).join(u'/');
        QString host = parts.value(2);
        if (parts[1].startsWith(QStringLiteral("dns")) && host == u"localhost")
            host = QStringLiteral("127.0.0.1");
        const Address a = parseMultiaddr(QStringLiteral("/%1/%2/tcp/%3")
                                             .arg(parts[1].startsWith(QStringLiteral("dns")) ? QStringLiteral("ip4") : parts[1], host,
                                                  parts.value(4)));
        if (p2p != 5 || parts.value(3) != u"tcp" || !a.ok)
            return QStringLiteral("failed to parse multiaddr \"%1\": unsupported by this node").arg(text);
        return Dialable{parts.last(), transport, a};
    }

    // Dials the peer: answers with its ID when it is the peer named, else the failure text.
    void dial(const Dialable &d, std::function<void(std::optional<QString>)> done)
    {
        if (d.peer == peerId())
            return done(QStringLiteral("dial to self attempted"));
        QNetworkRequest request(QUrl(QStringLiteral("http://%1/p2p/id").arg(hostPort(d.socket))));
        request.setRawHeader("X-Fake-Kubo-Peer", (peerId() + u' ' + ownAddresses().value(0).section(QStringLiteral("/p2p/"), 0, 0)).toUtf8());
        request.setTransferTimeout(envInt("FAKE_KUBO_DIAL_TIMEOUT_MS", 5000));
        QNetworkReply *reply = m_net.get(request);
        connect(reply, &QNetworkReply::finished, this, [this, reply, d, done] {
            reply->deleteLater();
            const QString prefix = QStringLiteral("failed to dial %1: all dials failed\n  * [%2] ").arg(d.peer, d.address);
            if (reply->error() != QNetworkReply::NoError) {
                const bool refused = reply->error() == QNetworkReply::ConnectionRefusedError;
                return done(prefix + (refused ? QStringLiteral("dial tcp %1: connect: connection refused").arg(hostPort(d.socket))
                                              : QStringLiteral("timeout: %1").arg(reply->errorString())));
            }
            const QString answered = QString::fromUtf8(reply->readAll()).trimmed();
            if (answered != d.peer)
                return done(prefix + QStringLiteral("failed to negotiate security protocol: peer id mismatch: expected %1, but remote key matches %2")
                                         .arg(d.peer, answered));
            m_connected.insert(d.peer, Connection{d.address, false});
            done(std::nullopt);
        });
    }

    void checkPeers()
    {
        for (auto it = m_connected.cbegin(); it != m_connected.cend(); ++it) {
            const auto d = dialable(it.value().address + QStringLiteral("/p2p/") + it.key());
            if (const auto *target = std::get_if<Dialable>(&d)) {
                const QString peer = it.key();
                dial(*target, [this, peer](std::optional<QString> failure) {
                    if (failure)
                        m_connected.remove(peer);
                });
            }
        }
        // Peering.Peers as the daemon read it at start: each kept connected.
        for (const auto &value : m_config.value("Peering").toObject().value("Peers").toArray()) {
            const auto info = value.toObject();
            const QString peer = info.value("ID").toString();
            if (m_connected.contains(peer))
                continue;
            for (const auto &addr : info.value("Addrs").toArray()) {
                const auto d = dialable(addr.toString() + QStringLiteral("/p2p/") + peer);
                if (const auto *target = std::get_if<Dialable>(&d))
                    dial(*target, [](std::optional<QString>) {});
            }
        }
    }

    HttpResponse id(const HttpRequest &r)
    {
        log(r, {});
        if (r.hasQueryItem("arg") && r.queryValue("arg") != peerId())
            return HttpResponse::json(kuboError(QStringLiteral("routing: not found")), 500);
        const QJsonObject answer{{"ID", peerId()},
                                 {"PublicKey", QStringLiteral("CAESI") + randomBase58(40)},
                                 {"Addresses", QJsonArray::fromStringList(ownAddresses())},
                                 {"AgentVersion", QStringLiteral("kubo/%1/fake").arg(version())},
                                 {"Protocols", QJsonArray{"/ipfs/bitswap/1.2.0", "/ipfs/id/1.0.0", "/ipfs/ping/1.0.0"}}};
        return HttpResponse::json(line(answer));
    }

    // Kubo's `config <key> [<value>] [--json]`: reads and writes the repository's config file (the
    // running node keeps the config it started with, as the daemon does for Peering).
    HttpResponse configCommand(const HttpRequest &r)
    {
        log(r, {});
        const auto args = r.queryValues("arg");
        if (args.isEmpty())
            return HttpResponse::json(kuboError(QStringLiteral("argument \"key\" is required"), 1), 400);
        const QString key = args[0];
        QFile file(m_repo.filePath("config"));
        if (!file.open(QIODevice::ReadOnly))
            return HttpResponse::json(kuboError(QStringLiteral("failed to read config: %1").arg(file.errorString())), 500);
        QJsonObject config = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        const QStringList path = key.split(u'.');
        if (args.size() == 1) {
            QJsonValue value = config;
            for (const auto &part : path) {
                if (!value.isObject() || !value.toObject().contains(part))
                    return HttpResponse::json(kuboError(QStringLiteral("key has no attributes")), 500);
                value = value.toObject().value(part);
            }
            return HttpResponse::json(line(QJsonObject{{"Key", key}, {"Value", value}}));
        }
        QJsonValue value = args[1];
        if (r.queryValue("json") == "true") {
            QJsonParseError error;
            const auto document = QJsonDocument::fromJson("[" + args[1].toUtf8() + "]", &error);
            if (error.error != QJsonParseError::NoError)
                return HttpResponse::json(kuboError(QStringLiteral("failed to unmarshal json. %1").arg(error.errorString())), 500);
            value = document.array().at(0);
        }
        // Written into the object tree, then decoded as the daemon would decode the whole config.
        std::function<QJsonObject(QJsonObject, qsizetype)> set = [&](QJsonObject object, qsizetype i) {
            if (i + 1 == path.size())
                object.insert(path[i], value);
            else
                object.insert(path[i], set(object.value(path[i]).toObject(), i + 1));
            return object;
        };
        config = set(config, 0);
        if (const QString typeError = configTypeError(config); !typeError.isEmpty())
            return HttpResponse::json(kuboError(QStringLiteral("failed to set config value: ") + typeError), 500);
        QSaveFile out(m_repo.filePath("config"));
        if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(config).toJson(QJsonDocument::Indented)) < 0 || !out.commit())
            return HttpResponse::json(kuboError(QStringLiteral("failed to write config: %1").arg(out.errorString())), 500);
        return HttpResponse::json(line(QJsonObject{{"Key", key}, {"Value", value}}));
    }

    void swarmConnect(const HttpRequest &r, std::function<void(HttpResponse)> respond)
    {
        log(r, {});
        const auto args = r.queryValues("arg");
        if (args.isEmpty())
            return respond(HttpResponse::json(kuboError(QStringLiteral("argument \"address\" is required"), 1), 400));
        connectEach(args, 0, {}, std::move(respond));
    }

    // Each address in turn; the first failure ends the command.
    void connectEach(QStringList args, qsizetype i, QJsonArray strings, std::function<void(HttpResponse)> respond)
    {
        if (i == args.size())
            return respond(HttpResponse::json(line(QJsonObject{{"Strings", strings}})));
        const auto d = dialable(args[i]);
        if (const auto *error = std::get_if<QString>(&d))
            return respond(HttpResponse::json(kuboError(*error), 500));
        const Dialable target = std::get<Dialable>(d);
        dial(target, [this, target, args, i, strings, respond](std::optional<QString> failure) mutable {
            if (failure)
                return respond(HttpResponse::json(kuboError(QStringLiteral("connect %1 failure: %2").arg(target.peer, *failure)), 500));
            strings.append(QStringLiteral("connect %1 success").arg(target.peer));
            connectEach(args, i + 1, strings, respond);
        });
    }

    // pin/add: pins at once what the node holds; otherwise fetches the missing blocks from the
    // connected peers (each checked against its CID) until all are here, as long as the client
    // waits: the daemon never gives up on its own. With progress=true, {"Progress":n} lines (n
    // blocks fetched; {} while none) every 500 ms, as the daemon's ticker sends them.
    HttpResponse pinAdd(const HttpRequest &r)
    {
        log(r, {});
        const auto args = r.queryValues("arg");
        if (args.isEmpty())
            return HttpResponse::json(kuboError(QStringLiteral("argument \"ipfs-path\" is required"), 1), 400);
        QList<QByteArray> roots;
        for (const auto &arg : args) {
            const auto text = arg.startsWith("/ipfs/") ? arg.mid(6) : arg;
            const auto cid = cidFromString(text);
            if (!cid)
                return HttpResponse::json(kuboError(QStringLiteral("invalid path \"%1\": invalid cid").arg(arg)), 500);
            roots.append(*cid);
        }
        auto fetch = std::make_shared<Fetch>();
        fetch->wanted = roots;
        fetch->roots = roots;
        fetch->progress = r.queryValue("progress") == "true";
        fetch->stream = std::make_shared<ChunkStream>();
        HttpResponse response;
        response.stream = fetch->stream;
        response.header("Content-Type", "application/json").header("X-Chunked-Output", "1").header("Trailer", "X-Stream-Error");
        if (fetch->progress) {
            fetch->ticker = new QTimer(this);
            connect(fetch->ticker, &QTimer::timeout, this, [fetch] {
                fetch->stream->write(fetch->fetched > 0 ? line(QJsonObject{{"Progress", fetch->fetched}}) : QByteArray("{}\n"));
            });
            fetch->ticker->start(500);
        }
        QTimer::singleShot(0, this, [this, fetch] { fetchNext(fetch); });
        return response;
    }

    struct Fetch {
        QList<QByteArray> roots;
        QList<QByteArray> wanted;  // blocks still to see, depth first
        std::shared_ptr<ChunkStream> stream;
        QTimer *ticker = nullptr;
        int fetched = 0;
        bool progress = false;
    };

    void endFetch(const std::shared_ptr<Fetch> &fetch)
    {
        if (fetch->ticker)
            fetch->ticker->deleteLater();
        fetch->ticker = nullptr;
    }

    void fetchNext(std::shared_ptr<Fetch> fetch)
    {
        if (fetch->stream->closed())
            return endFetch(fetch);
        while (!fetch->wanted.isEmpty()) {
            const QByteArray cid = fetch->wanted.first();
            const auto data = readBlock(cid);
            if (!data)
                return fetchFromPeers(fetch, cid, m_connected.keys());
            fetch->wanted.removeFirst();
            if (cidCodec(cid) == kCodecDagPb) {
                const auto links = dagPbLinks(*data);
                if (links)
                    fetch->wanted = *links + fetch->wanted;
            }
        }
        QJsonArray pins;
        for (const auto &root : std::as_const(fetch->roots)) {
            m_pins.insert(cidToString(root));
            pins.append(cidToString(root));
        }
        savePins();
        endFetch(fetch);
        if (fetch->progress && fetch->fetched > 0)
            fetch->stream->write(line(QJsonObject{{"Progress", fetch->fetched}}));
        fetch->stream->write(line(QJsonObject{{"Pins", pins}}));
        fetch->stream->finish();
    }

    // Asks each peer in turn for the block; when none has it, asks again a little later (a peer
    // may connect meanwhile).
    void fetchFromPeers(std::shared_ptr<Fetch> fetch, QByteArray cid, QStringList peers)
    {
        if (fetch->stream->closed())
            return endFetch(fetch);
        if (peers.isEmpty()) {
            QTimer::singleShot(envInt("FAKE_KUBO_WANT_RETRY_MS", 250), this, [this, fetch] { fetchNext(fetch); });
            return;
        }
        const QString peer = peers.takeFirst();
        const auto connection = m_connected.value(peer);
        const auto d = dialable(connection.address + QStringLiteral("/p2p/") + peer);
        const auto *target = std::get_if<Dialable>(&d);
        if (!target)
            return fetchFromPeers(fetch, cid, peers);
        QNetworkRequest request(QUrl(QStringLiteral("http://%1/block/%2").arg(hostPort(target->socket), cidToString(cid))));
        request.setTransferTimeout(envInt("FAKE_KUBO_DIAL_TIMEOUT_MS", 5000));
        QNetworkReply *reply = m_net.get(request);
        connect(reply, &QNetworkReply::finished, this, [this, reply, fetch, cid, peers] {
            reply->deleteLater();
            const QByteArray data = reply->readAll();
            // A block whose bytes are not its CID's is dropped, as bitswap drops it.
            if (reply->error() != QNetworkReply::NoError || makeCid(cidCodec(cid), data) != cid)
                return fetchFromPeers(fetch, cid, peers);
            if (!putBlock(Block{cid, data}).isEmpty())
                return fetchFromPeers(fetch, cid, peers);
            ++fetch->fetched;
            fetchNext(fetch);
        });
    }

    QDir m_repo;
    QJsonObject m_config;
    QStringList m_allowedOrigins;
    QHash<QString, Command> m_commands;
    HttpServer m_api;
    HttpServer m_gateway;
    Address m_boundApi;
    Address m_boundGateway;
    QSet<QString> m_pins;
    int m_exports = 0;
    int m_adds = 0;
    bool m_vanishing = false;
    QList<Address> m_swarmBound;
    QHash<QString, Connection> m_connected;  // peer ID -> connection
    QNetworkAccessManager m_net;
    QTimer m_peerTimer;
};

// The daemon's repository lock: an fcntl write lock on <repo>/repo.lock, held until the process
// ends (the kernel drops it even on SIGKILL, so a killed daemon leaves no stale lock).
QString lockRepository(const QDir &repo)
{
    const QString path = repo.filePath(QStringLiteral("repo.lock"));
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return QStringLiteral("lock %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)).toLower());
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_SETLK, &lock) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EACCES || error == EAGAIN)
            return QStringLiteral("lock %1: someone else has the lock").arg(path);
        return QStringLiteral("lock %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error)).toLower());
    }
    return {};  // the descriptor stays open for the process's life
}

// The JSON kind of a value as Go's decoder names it in its errors.
QString goKind(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Bool: return QStringLiteral("bool");
    case QJsonValue::Double: return QStringLiteral("number");
    case QJsonValue::String: return QStringLiteral("string");
    case QJsonValue::Array: return QStringLiteral("array");
    case QJsonValue::Object: return QStringLiteral("object");
    default: return QStringLiteral("null");
    }
}

// The fields of the daemon's config this double knows, with their Go types: a struct's fields
// (by its Go name), a []string, a string, an int or a bool. Null decodes into any of them.
struct GoField {
    const char *path;    // dotted JSON path from the top
    const char *type;    // the Go type as the decoder prints it
    char kind;           // 'S' struct (object), 'L' []string, 's' string, 'i' integer, 'b' bool
};

const GoField kConfigFields[] = {
    {"API", "config.API", 'S'},
    {"Addresses", "config.Addresses", 'S'},
    {"Addresses.Swarm", "[]string", 'L'},
    {"Addresses.Announce", "[]string", 'L'},
    {"Addresses.AppendAnnounce", "[]string", 'L'},
    {"Addresses.NoAnnounce", "[]string", 'L'},
    {"AutoNAT", "config.AutoNATConfig", 'S'},
    {"Bootstrap", "[]string", 'L'},
    {"Datastore", "config.Datastore", 'S'},
    {"Datastore.StorageMax", "string", 's'},
    {"Datastore.GCPeriod", "string", 's'},
    {"Datastore.StorageGCWatermark", "int64", 'i'},
    {"Datastore.BloomFilterSize", "int", 'i'},
    {"Discovery", "config.Discovery", 'S'},
    {"Gateway", "config.Gateway", 'S'},
    {"Identity", "config.Identity", 'S'},
    {"Identity.PeerID", "string", 's'},
    {"Identity.PrivKey", "string", 's'},
    {"Ipns", "config.Ipns", 'S'},
    {"Mounts", "config.Mounts", 'S'},
    {"Peering", "config.Peering", 'S'},
    {"Routing", "config.Routing", 'S'},
    {"Swarm", "config.SwarmConfig", 'S'},
    {"Swarm.ConnMgr", "config.ConnMgr", 'S'},
    {"Swarm.DisableNatPortMap", "bool", 'b'},
    {"Swarm.DisableBandwidthMetrics", "bool", 'b'},
};

// Go's encoding/json error for the first known field of the wrong type, as the daemon reports a
// config it cannot decode; empty when the config decodes. The struct named is the innermost one
// holding the field ("Config" at the top), the field its full path.
QString configTypeError(const QJsonObject &config)
{
    static const QHash<QString, QString> structNames{
        {QString(), QStringLiteral("Config")}, {QStringLiteral("Addresses"), QStringLiteral("Addresses")},
        {QStringLiteral("Datastore"), QStringLiteral("Datastore")}, {QStringLiteral("Identity"), QStringLiteral("Identity")},
        {QStringLiteral("Swarm"), QStringLiteral("SwarmConfig")}};
    for (const GoField &field : kConfigFields) {
        const QStringList path = QString::fromLatin1(field.path).split(u'.');
        QJsonValue value = config;
        for (const auto &key : path)
            value = value.toObject().value(key);
        if (value.isUndefined() || value.isNull())
            continue;
        bool ok = true;
        QString type = QString::fromLatin1(field.type);
        switch (field.kind) {
        case 'S': ok = value.isObject(); break;
        case 's': ok = value.isString(); break;
        case 'b': ok = value.isBool(); break;
        case 'i': ok = value.isDouble() && value.toDouble() == double(qint64(value.toDouble())); break;
        case 'L':
            ok = value.isArray();
            for (const auto &item : value.toArray()) {
                if (!item.isString() && !item.isNull()) {
                    // An element of the wrong kind: the decoder names the element type.
                    value = item;
                    type = QStringLiteral("string");
                    ok = false;
                    break;
                }
            }
            break;
        }
        if (ok)
            continue;
        const QString owner = structNames.value(path.mid(0, path.size() - 1).join(u'.'));
        return QStringLiteral("json: cannot unmarshal %1 into Go struct field %2.%3 of type %4")
            .arg(goKind(value), owner, QString::fromLatin1(field.path), type);
    }
    return {};
}

// Go's net error text for a failed listen, as the daemon's TCP transport reports it.
QString listenError(const Address &a, int error)
{
    const bool v6 = a.host.protocol() == QAbstractSocket::IPv6Protocol;
    return QStringLiteral("listen tcp%1 %2: bind: %3")
        .arg(v6 ? "6" : "4", hostPort(a), QString::fromLocal8Bit(std::strerror(error)).toLower());
}

// Listens on addr as the daemon's swarm does (SO_REUSEADDR and SO_REUSEPORT); the bound address,
// or the error text.
std::variant<Address, QString> listenSwarm(const Address &addr)
{
    const bool v6 = addr.host.protocol() == QAbstractSocket::IPv6Protocol;
    const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return listenError(addr, errno);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (v6) {
        auto *sin6 = reinterpret_cast<sockaddr_in6 *>(&storage);
        sin6->sin6_family = AF_INET6;
        sin6->sin6_port = htons(addr.port);
        const Q_IPV6ADDR ip = addr.host.toIPv6Address();
        std::memcpy(&sin6->sin6_addr, &ip, sizeof ip);
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
        length = sizeof(sockaddr_in6);
    } else {
        auto *sin = reinterpret_cast<sockaddr_in *>(&storage);
        sin->sin_family = AF_INET;
        sin->sin_port = htons(addr.port);
        sin->sin_addr.s_addr = htonl(addr.host.toIPv4Address());
        length = sizeof(sockaddr_in);
    }
    if (::bind(fd, reinterpret_cast<sockaddr *>(&storage), length) != 0 || ::listen(fd, 16) != 0) {
        const int error = errno;
        ::close(fd);
        return listenError(addr, error);
    }
    // The socket stays open for the daemon's life; the daemon serves other fake-kubo nodes on it.
    Address bound = addr;
    bound.fd = fd;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&storage), &length) == 0)
        bound.port = ntohs(v6 ? reinterpret_cast<sockaddr_in6 *>(&storage)->sin6_port
                              : reinterpret_cast<sockaddr_in *>(&storage)->sin_port);
    return bound;
}

// Go's strconv.ParseBool, which the daemon's boolean options go through.
std::optional<bool> parseBool(const QString &text)
{
    static const QStringList yes{"1", "t", "T", "TRUE", "true", "True"};
    static const QStringList no{"0", "f", "F", "FALSE", "false", "False"};
    if (yes.contains(text))
        return true;
    if (no.contains(text))
        return false;
    return std::nullopt;
}

// One token of an answer on stdin, read as the daemon's prompt reads it (fmt.Scanf "%s"):
// the error text for end of input or an empty line, else the token.
struct Answer {
    QString token;
    QString error;
};

Answer readAnswer()
{
    QByteArray line;
    char c = 0;
    while (true) {
        const auto n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (line.trimmed().isEmpty())
                return {{}, QStringLiteral("EOF")};
            break;
        }
        if (c == '\n')
            break;
        line += c;
    }
    const QString token = QString::fromUtf8(line).trimmed().section(u' ', 0, 0);
    if (token.isEmpty())
        return {{}, QStringLiteral("unexpected newline")};
    return {token, {}};
}

// The daemon's YesNoPrompt: three tries; "y"/"Y" yes, "n"/"N" no, anything unreadable asks again.
bool yesNoPrompt(const QString &prompt)
{
    for (int i = 0; i < 3; ++i) {
        std::fputs(qPrintable(prompt + u' '), stdout);
        std::fflush(stdout);
        const Answer answer = readAnswer();
        if (!answer.error.isEmpty()) {
            out(QStringLiteral("Invalid input: %1. Please try again.").arg(answer.error));
            continue;
        }
        if (answer.token == u"y" || answer.token == u"Y")
            return true;
        if (answer.token == u"n" || answer.token == u"N")
            return false;
        out(QStringLiteral("Please press either 'y' or 'n'"));
    }
    return false;
}

int runDaemon(QCoreApplication &app)
{
    // The daemon's options are parsed before it does anything else.
    std::optional<bool> migrate;
    for (const QString &arg : app.arguments().mid(2)) {
        if (!arg.startsWith(u"--")) {
            err(QStringLiteral("Error: the daemon takes no arguments, got \"%1\"").arg(arg));
            return 1;
        }
        const QString name = arg.mid(2).section(u'=', 0, 0);
        if (name != u"migrate") {
            err(QStringLiteral("Error: unknown option \"%1\"").arg(name));
            return 1;
        }
        migrate = arg.contains(u'=') ? parseBool(arg.section(u'=', 1)) : std::optional<bool>(true);
        if (!migrate) {
            err(QStringLiteral("Error: could not parse \"%1\" as a boolean for option \"migrate\"").arg(arg.section(u'=', 1)));
            return 1;
        }
    }

    const QDir repo(repoPath());
    QFile configFile(repo.filePath("config"));
    if (!configFile.open(QIODevice::ReadOnly)) {
        err(QStringLiteral("Error: no IPFS repo found in %1.\nplease run: 'ipfs init'").arg(repo.path()));
        return 1;
    }
    // The repository is locked before anything in it is read or written (the pid file included).
    if (const QString lockError = lockRepository(repo); !lockError.isEmpty()) {
        err(QStringLiteral("Error: ") + lockError);
        return 1;
    }
    QJsonParseError parseError;
    const auto config = QJsonDocument::fromJson(configFile.readAll(), &parseError).object();
    if (parseError.error != QJsonParseError::NoError) {
        err(QStringLiteral("Error: failure to decode config: %1").arg(parseError.errorString()));
        return 1;
    }
    if (const QString typeError = configTypeError(config); !typeError.isEmpty()) {
        err(QStringLiteral("Error: failure to decode config: ") + typeError);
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
        if (c == char(SIGUSR1)) {
            app.exit(envInt("FAKE_KUBO_EXIT_AFTER_READY_CODE", 3));
            return;
        }
        out(QStringLiteral("\nReceived interrupt signal, shutting down..."));
        out(QStringLiteral("(Hit ctrl-c again to force-shutdown the daemon.)"));
        app.exit(0);
    });
    std::signal(SIGINT, onSignal);
    std::signal(SIGUSR1, onSignal);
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
    if (qEnvironmentVariableIntValue("FAKE_KUBO_NEEDS_MIGRATION") == 1) {
        out(QStringLiteral("Found outdated fs-repo, migrations need to be run."));
        const bool yes = migrate ? *migrate : yesNoPrompt(QStringLiteral("Run migrations now? [y/N]"));
        if (!yes) {
            out(QStringLiteral("Not running migrations of fs-repo now. Re-run daemon with --migrate or see 'ipfs repo migrate --help'"));
            out(QString());
            err(QStringLiteral("Error: fs-repo requires migration"));
            QFile::remove(pidFile);
            return 1;
        }
        out(QStringLiteral("fake-kubo: repository migrated to version 15"));
    }
    if (qEnvironmentVariableIsSet("FAKE_KUBO_EXIT_BEFORE_READY")) {
        QFile::remove(pidFile);
        return envInt("FAKE_KUBO_EXIT_BEFORE_READY", 1);
    }

    // The node listens on its swarm addresses before the API and gateway serve; it goes on when
    // at least one listens. Only TCP is bound here: other transports count as listening.
    QStringList swarmListening;
    QStringList swarmErrors;
    QList<Address> swarmBound;
    for (const auto &value : addresses.value("Swarm").toArray()) {
        const Address swarm = parseMultiaddr(value.toString());
        if (!swarm.ok) {
            swarmListening.append(value.toString());
            continue;
        }
        const auto bound = listenSwarm(swarm);
        if (const auto *error = std::get_if<QString>(&bound))
            swarmErrors.append(*error);
        else {
            swarmListening.append(Daemon::apiText(std::get<Address>(bound)));
            swarmBound.append(std::get<Address>(bound));
        }
    }
    if (!swarmErrors.isEmpty() && swarmListening.isEmpty()) {
        err(QStringLiteral("Error: constructing the node (see log for full detail): failed to listen on any addresses: [%1]")
                .arg(swarmErrors.join(u' ')));
        QFile::remove(pidFile);
        return 1;
    }

    Daemon daemon(repo, config);
    daemon.serveSwarm(swarmBound);
    int result = 0;
    auto becomeReady = [&] {
        if (!daemon.serve(api, gateway)) {
            app.exit(1);
            return;
        }
        for (const auto &swarm : std::as_const(swarmListening))
            out(QStringLiteral("Swarm listening on %1").arg(swarm));
        out(QStringLiteral("Swarm announcing /ip4/127.0.0.1/tcp/4001"));
        // As the daemon prints them: the addresses it listens on, so a /tcp/0 shows its real port.
        const Address boundApi = daemon.boundApi();
        const Address boundGateway = daemon.boundGateway();
        out(QStringLiteral("RPC API server listening on %1").arg(Daemon::apiText(boundApi)));
        out(QStringLiteral("WebUI: http://%1/webui").arg(hostPort(loopbackIfAny(boundApi))));
        if (!writeAddressFile(repo.filePath("api"), Daemon::apiText(loopbackIfAny(boundApi))) ||
            !writeAddressFile(repo.filePath("gateway"), QStringLiteral("http://") + hostPort(loopbackIfAny(boundGateway)))) {
            err(QStringLiteral("Error: serveHTTPApi: SetAPIAddr() failed"));
            app.exit(1);
            return;
        }
        out(QStringLiteral("Gateway server listening on %1").arg(Daemon::apiText(boundGateway)));
        out(QStringLiteral("Daemon is ready"));
        if (qEnvironmentVariableIsSet("FAKE_KUBO_EXIT_AFTER_READY_MS")) {
            QTimer::singleShot(envInt("FAKE_KUBO_EXIT_AFTER_READY_MS", 0), &app,
                               [&] { app.exit(envInt("FAKE_KUBO_EXIT_AFTER_READY_CODE", 3)); });
        }
    };
    if (qEnvironmentVariableIntValue("FAKE_KUBO_NEVER_READY") != 1)
        QTimer::singleShot(envInt("FAKE_KUBO_READY_DELAY_MS", 0), &app, becomeReady);
    result = app.exec();
    // The daemon removes these when it closes its repository.
    QFile::remove(repo.filePath("api"));
    QFile::remove(repo.filePath("gateway"));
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
