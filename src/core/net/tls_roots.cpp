#include "net/tls_roots.h"

#include <QSslCertificate>
#include <QSslConfiguration>

#include <mutex>

#include "net/http.h"

namespace kolvex::net {

void trustRootsFromEnvironment()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const QString path = qEnvironmentVariable("SSL_CERT_FILE");
        if (path.isEmpty())
            return;
        const QList<QSslCertificate> extra = QSslCertificate::fromPath(path, QSsl::Pem);
        if (extra.isEmpty()) {
            qCWarning(lcHttp).noquote() << "SSL_CERT_FILE" << path << "holds no PEM certificate; ignored";
            return;
        }
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setCaCertificates(QSslConfiguration::systemCaCertificates() + extra);
        QSslConfiguration::setDefaultConfiguration(configuration);
        qCInfo(lcHttp).noquote() << "Trusting" << extra.size() << "root(s) from SSL_CERT_FILE" << path
                                 << "besides the system's";
    });
}

}  // namespace kolvex::net
