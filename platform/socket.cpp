/*
 * Wraps IPv4 TCP sockets over the POSIX socket calls. TcpSocket owns one descriptor, closed on
 * destruction, and moves hand it over, leaving the source at -1. Connecting is split in two:
 * StartConnect starts it, and FinishConnect polls until the outcome is known. error_ keeps the
 * last errno that made a call fail, and would-block results leave it unchanged. TcpListener binds
 * only to the loopback address and yields accepted connections as TcpSocket values.
 */
#include "platform/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace platform {
namespace {

bool IsWouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

sockaddr_in MakeAddress(uint32_t address, uint16_t port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  sa.sin_addr.s_addr = htonl(address);
  return sa;
}

}  // namespace

bool ParseIpv4(std::string_view text, uint32_t* address) {
  uint32_t result = 0;
  size_t pos = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (pos >= text.size() || text[pos] != '.') return false;
      ++pos;
    }
    int digits = 0;
    uint32_t value = 0;
    // Stopping at four digits lets the check below reject "0001" without risk of overflowing
    // value.
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 4) {
      value = value * 10 + static_cast<uint32_t>(text[pos] - '0');
      ++pos;
      ++digits;
    }
    if (digits == 0 || digits > 3 || value > 255) return false;
    result = (result << 8) | value;
  }
  if (pos != text.size()) return false;
  *address = result;
  return true;
}

TcpSocket::~TcpSocket() { Close(); }

// The source is left at -1 so its destructor closes nothing.
TcpSocket::TcpSocket(TcpSocket&& other) noexcept : fd_(other.fd_), error_(other.error_) {
  other.fd_ = -1;
}

TcpSocket& TcpSocket::operator=(TcpSocket&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    error_ = other.error_;
    other.fd_ = -1;
  }
  return *this;
}

bool TcpSocket::Open() {
  // Closes any descriptor already held, so opening again does not leak it.
  Close();
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) {
    error_ = errno;
    return false;
  }
  return true;
}

ConnectState TcpSocket::StartConnect(uint32_t address, uint16_t port) {
  if (fd_ < 0) {
    error_ = EBADF;
    return ConnectState::kFailed;
  }
  sockaddr_in sa = MakeAddress(address, port);
  // Completes at once only when the connect needs no waiting; on a non-blocking socket it usually
  // reports EINPROGRESS.
  if (::connect(fd_, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0)
    return ConnectState::kConnected;
  // Interrupted by a signal, the connect goes on in the background just as
  // one that is in progress does; calling connect again is no way to wait.
  if (errno == EINPROGRESS || errno == EINTR) return ConnectState::kInProgress;
  error_ = errno;
  return ConnectState::kFailed;
}

ConnectState TcpSocket::FinishConnect(int timeout_ms) {
  if (fd_ < 0) {
    error_ = EBADF;
    return ConnectState::kFailed;
  }
  pollfd p{fd_, POLLOUT, 0};
  const int rc = ::poll(&p, 1, timeout_ms);
  if (rc < 0 && errno != EINTR) {
    error_ = errno;
    return ConnectState::kFailed;
  }
  // A timeout, or a poll cut short by a signal, leaves the connect pending: call FinishConnect
  // again.
  if (rc <= 0) return ConnectState::kInProgress;
  int error = 0;
  socklen_t length = sizeof error;
  if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) < 0) error = errno;
  // The error is reported once; a socket that has none and no peer failed
  // all the same.
  sockaddr_in peer{};
  socklen_t peer_length = sizeof peer;
  // getpeername fails, typically with ENOTCONN, when no peer was reached although SO_ERROR held
  // nothing.
  if (error == 0 && ::getpeername(fd_, reinterpret_cast<sockaddr*>(&peer), &peer_length) < 0)
    error = errno;
  if (error != 0) {
    error_ = error;
    return ConnectState::kFailed;
  }
  return ConnectState::kConnected;
}

bool TcpSocket::SetNonBlocking() {
  int flags = ::fcntl(fd_, F_GETFL, 0);
  if (flags < 0 || ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK) < 0) {
    error_ = errno;
    return false;
  }
  return true;
}

bool TcpSocket::SetBufferSizes(int send_bytes, int receive_bytes) {
  if (send_bytes > 0 &&
      ::setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &send_bytes, sizeof send_bytes) < 0) {
    error_ = errno;
    return false;
  }
  if (receive_bytes > 0 &&
      ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_bytes, sizeof receive_bytes) < 0) {
    error_ = errno;
    return false;
  }
  return true;
}

bool TcpSocket::SetTimeouts(int milliseconds) {
  timeval tv{};
  // 1500 ms gives tv_sec 1 and tv_usec 500000. A value of 0 sets no timeout at all, so calls block
  // without limit.
  tv.tv_sec = milliseconds / 1000;
  tv.tv_usec = (milliseconds % 1000) * 1000;
  if (::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) < 0 ||
      ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) < 0) {
    error_ = errno;
    return false;
  }
  return true;
}

IoResult TcpSocket::Receive(void* buffer, size_t size) {
  IoResult r;
  if (fd_ < 0) {
    r.error = error_ = EBADF;
    return r;
  }
  ssize_t n;
  do {
    n = ::recv(fd_, buffer, size, 0);
  } while (n < 0 && errno == EINTR);
  if (n > 0) {
    r.status = IoStatus::kOk;
    r.bytes = static_cast<size_t>(n);
  } else if (n == 0) {
    // A zero-length request that reads nothing is success, not a closed connection.
    r.status = size == 0 ? IoStatus::kOk : IoStatus::kClosed;
  } else if (IsWouldBlock(errno)) {
    r.status = IoStatus::kWouldBlock;
    r.error = errno;
  } else {
    r.error = error_ = errno;
  }
  return r;
}

IoResult TcpSocket::Send(const void* data, size_t size) {
  IoResult r;
  if (fd_ < 0) {
    r.error = error_ = EBADF;
    return r;
  }
  ssize_t n;
  do {
    // MSG_NOSIGNAL: a peer that has gone away gives EPIPE, not a signal.
    n = ::send(fd_, data, size, MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  // Send may take fewer bytes than asked; r.bytes says how many, and the caller sends the rest.
  if (n >= 0) {
    r.status = IoStatus::kOk;
    r.bytes = static_cast<size_t>(n);
  } else if (IsWouldBlock(errno)) {
    r.status = IoStatus::kWouldBlock;
    r.error = errno;
  } else {
    r.error = error_ = errno;
  }
  return r;
}

// True only when poll reports the socket ready before the timeout; signals restart the wait with
// the full timeout.
bool TcpSocket::WaitReadable(int timeout_ms) const {
  if (fd_ < 0) return false;
  pollfd p{fd_, POLLIN, 0};
  int rc;
  do {
    rc = ::poll(&p, 1, timeout_ms);
  } while (rc < 0 && errno == EINTR);
  return rc > 0;
}

bool TcpSocket::WaitWritable(int timeout_ms) const {
  if (fd_ < 0) return false;
  pollfd p{fd_, POLLOUT, 0};
  int rc;
  do {
    rc = ::poll(&p, 1, timeout_ms);
  } while (rc < 0 && errno == EINTR);
  return rc > 0;
}

void TcpSocket::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

TcpListener::~TcpListener() { Close(); }

bool TcpListener::Listen(uint16_t port, int receive_bytes, int backlog) {
  Close();
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return false;
  int one = 1;
  ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // Set before listen, so connections accepted from this socket start with that receive buffer.
  if (receive_bytes > 0) {
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_bytes, sizeof receive_bytes);
  }
  // Port 0 lets the system pick one; getsockname then reads the actual port back into port_.
  sockaddr_in sa = MakeAddress(INADDR_LOOPBACK, port);
  socklen_t len = sizeof sa;
  if (::bind(fd_, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) < 0 ||
      ::listen(fd_, backlog) < 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len) < 0) {
    Close();
    return false;
  }
  port_ = ntohs(sa.sin_port);
  return true;
}

TcpSocket TcpListener::Accept(int timeout_ms) {
  if (fd_ < 0) return TcpSocket();
  pollfd p{fd_, POLLIN, 0};
  int rc;
  do {
    rc = ::poll(&p, 1, timeout_ms);
  } while (rc < 0 && errno == EINTR);
  // A timeout or a failed poll gives an empty socket, with descriptor -1, as does a failed accept
  // below.
  if (rc <= 0) return TcpSocket();
  int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  return fd >= 0 ? TcpSocket(fd) : TcpSocket();
}

void TcpListener::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  port_ = 0;
}

// The per-process limit on open descriptors. It is INT_MAX when the limit cannot be read, is
// unlimited or does not fit an int.
int MaxSockets() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur > static_cast<rlim_t>(INT_MAX)) {
    return INT_MAX;
  }
  return static_cast<int>(limit.rlim_cur);
}

}  // namespace platform
