#include "net/loopback_nodelay.h"

#include <QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#ifdef Q_OS_LINUX
#include <dirent.h>
#include <cstdlib>
#endif

namespace kolvex {
namespace {

std::vector<int> openDescriptors()
{
    std::vector<int> fds;
#ifdef Q_OS_LINUX
    if (DIR *dir = ::opendir("/proc/self/fd")) {
        while (const dirent *entry = ::readdir(dir)) {
            if (entry->d_name[0] >= '0' && entry->d_name[0] <= '9')
                fds.push_back(std::atoi(entry->d_name));
        }
        ::closedir(dir);
        return fds;
    }
#endif
    const int limit = std::min<long>(::sysconf(_SC_OPEN_MAX), 4096);
    for (int fd = 0; fd < limit; ++fd)
        fds.push_back(fd);
    return fds;
}

bool isLoopbackPeer(int fd, quint16 port)
{
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &length) != 0)
        return false;
    if (peer.ss_family == AF_INET) {
        const auto *in = reinterpret_cast<const sockaddr_in *>(&peer);
        return ntohs(in->sin_port) == port && (ntohl(in->sin_addr.s_addr) >> 24) == 127;
    }
    if (peer.ss_family == AF_INET6) {
        const auto *in6 = reinterpret_cast<const sockaddr_in6 *>(&peer);
        if (ntohs(in6->sin6_port) != port)
            return false;
        if (IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr))
            return true;
        // ::ffff:127.x.y.z, as a dual-stack socket reports an IPv4 peer.
        return IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr) && in6->sin6_addr.s6_addr[12] == 127;
    }
    return false;
}

}  // namespace

int disableNagleOnLoopback(quint16 port)
{
    int changed = 0;
    for (int fd : openDescriptors()) {
        if (!isLoopbackPeer(fd, port))
            continue;
        int on = 0;
        socklen_t size = sizeof on;
        if (::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &size) == 0 && on)
            continue;
        on = 1;
        if (::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0)
            ++changed;
    }
    return changed;
}

}  // namespace kolvex
