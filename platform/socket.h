// IPv4 TCP sockets: what the game link needs (a non-blocking stream socket
// whose connect is started and then looked at again, never waited for in a
// call that blocks) and a loopback listener for the test peers. Sends never
// raise SIGPIPE; would-block is reported apart from failures. Error numbers
// are the system's (errno values).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

// Parses a dotted IPv4 address ("127.0.0.1"): exactly four decimal parts of
// 0 to 255, each of one to three digits, nothing before or after. The result
// is in host byte order. False (and *address untouched) for anything else.
bool ParseIpv4(std::string_view text, uint32_t* address);

enum class IoStatus {
  kOk,          // `bytes` bytes moved (at least one)
  kWouldBlock,  // nothing to read yet / no room to send; try again later
  kClosed,      // receive only: the peer closed its side
  kFailed,      // `error` holds the system error
};

enum class ConnectState {
  kConnected,
  kInProgress,  // the system goes on with it in the background
  kFailed,      // LastError() holds the system error
};

struct IoResult {
  IoStatus status = IoStatus::kFailed;
  size_t bytes = 0;
  int error = 0;
};

class TcpSocket {
 public:
  TcpSocket() = default;
  ~TcpSocket();
  TcpSocket(TcpSocket&& other) noexcept;
  TcpSocket& operator=(TcpSocket&& other) noexcept;
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;

  // Creates an IPv4 stream socket (closing any socket held before).
  bool Open();
  bool IsOpen() const { return fd_ >= 0; }

  bool SetNonBlocking();
  // Starts a connect to `address` (host byte order) and `port` on a
  // non-blocking socket and returns at once.
  ConnectState StartConnect(uint32_t address, uint16_t port);
  // Waits up to `timeout_ms` (0: only looks) for the started connect; still
  // kInProgress after that time or when a signal ended the wait early.
  ConnectState FinishConnect(int timeout_ms);
  // Kernel buffer sizes in bytes; 0 leaves one as it is. For tests that need
  // a socket to fill up quickly.
  bool SetBufferSizes(int send_bytes, int receive_bytes);
  // Blocking sockets only: a receive or send that waits longer than this
  // reports kWouldBlock. 0 waits without limit.
  bool SetTimeouts(int milliseconds);

  IoResult Receive(void* buffer, size_t size);
  IoResult Send(const void* data, size_t size);

  // Waits until data (or the peer's close) can be read; false on timeout.
  bool WaitReadable(int timeout_ms) const;
  // Waits until bytes can be sent, or a connect under way has ended either
  // way; false on timeout.
  bool WaitWritable(int timeout_ms) const;

  // Closes the socket; pending outgoing data is still delivered by the
  // system in the background. Idempotent.
  void Close();

  // The error of the last call that failed.
  int LastError() const { return error_; }

 private:
  friend class TcpListener;
  explicit TcpSocket(int fd) : fd_(fd) {}
  int fd_ = -1;
  int error_ = 0;
};

// A listener on 127.0.0.1.
class TcpListener {
 public:
  TcpListener() = default;
  ~TcpListener();
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;

  // Listens on `port` (0: an ephemeral port). A non-zero `receive_bytes`
  // sets the receive buffer that accepted sockets inherit; `backlog` is the
  // number of connections the system completes before one is accepted.
  bool Listen(uint16_t port, int receive_bytes = 0, int backlog = 16);
  uint16_t Port() const { return port_; }

  // Waits up to `timeout_ms` for one connection; the returned socket is
  // blocking and closed (IsOpen false) on timeout or failure.
  TcpSocket Accept(int timeout_ms);
  void Close();

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

// How many sockets the process may have open at once.
int MaxSockets();

}  // namespace platform
