#pragma once

namespace kolvex::net {

// Qt 6.4's OpenSSL backend reads the system's roots from its own list of directories and ignores
// OpenSSL's SSL_CERT_FILE. So that the one standard setting works for the HTTP side as it does
// for OpenSSL itself (which reads that file beside the system's certificate directory), the
// certificates of SSL_CERT_FILE are added to the system's roots in the default TLS configuration.
// Verification stays on; an unreadable or empty file is logged and changes nothing. Runs once.
void trustRootsFromEnvironment();

}  // namespace kolvex::net
