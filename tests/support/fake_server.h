// A fake game server on loopback for the client's tests: a login listener
// and a redirect listener on ephemeral ports. A peer decodes the client's
// frames and checks them (destination 0, bit 0x2000, a length that fits), and
// sends frames with any header fields, whole, in pieces or several at once,
// and can close in the middle of a message. Every wait is bounded.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <thread>
#include <vector>

#include "platform/socket.h"

namespace testing_support {

constexpr int kPeerTimeoutMs = 5000;

// One frame as the client sent it.
struct ClientFrame {
  uint16_t destination = 0;
  uint16_t type = 0;    // as on the wire, bit 0x2000 included
  uint16_t letter = 0;  // low 12 bits
  std::vector<uint8_t> data;
};

// A server frame: header fields as given (the length is the data's unless
// overridden) followed by the data.
std::vector<uint8_t> ServerFrame(uint16_t destination, uint16_t type,
                                 const std::vector<uint8_t>& data = {});
std::vector<uint8_t> ServerFrameWithLength(uint16_t destination, uint16_t type, uint16_t length,
                                           const std::vector<uint8_t>& data = {});
// Bytes of a text with its terminator.
std::vector<uint8_t> TextBytes(const char* text);
// Frames joined into one block, to be sent in one write (a burst).
std::vector<uint8_t> JoinFrames(const std::vector<std::vector<uint8_t>>& frames);

// The server's end of one connection. May be used from a thread of the
// test's own (the client's objects stay on the test's main thread).
class FakePeer {
 public:
  explicit FakePeer(platform::TcpSocket socket);

  bool Send(std::span<const uint8_t> bytes);
  // Sends the bytes in pieces cut at the given offsets (ascending), calling
  // `between` after each piece but the last.
  template <typename F>
  bool SendInPieces(std::span<const uint8_t> bytes, std::span<const size_t> cuts, F between) {
    size_t at = 0;
    for (size_t cut : cuts) {
      if (!Send(bytes.subspan(at, cut - at))) return false;
      between();
      at = cut;
    }
    return Send(bytes.subspan(at));
  }

  // Reads one client frame and checks its header (a failed check is a test
  // failure). False on timeout, close or a bad frame.
  bool ReadFrame(ClientFrame* frame, int timeout_ms = kPeerTimeoutMs);
  // True once the client has closed its side; frames still arriving before
  // the close are collected in *frames when given.
  bool WaitForClose(std::vector<ClientFrame>* frames = nullptr, int timeout_ms = kPeerTimeoutMs);
  // True when nothing at all arrives within the time.
  bool NothingArrives(int timeout_ms);

  void Close() { socket_.Close(); }
  platform::TcpSocket& socket() { return socket_; }

 private:
  bool ReadExactly(uint8_t* out, size_t size, int timeout_ms);
  bool FinishFrame(const uint8_t* header, ClientFrame* frame, int timeout_ms);
  platform::TcpSocket socket_;
};

// Sends one block again and again, without pause, from a thread of its own,
// until stopped, after `max_blocks`, or when a send times out (the client
// stopped reading). Only whole blocks are sent, so a block of whole frames
// keeps the stream framed.
class FakeStream {
 public:
  FakeStream(FakePeer& peer, std::vector<uint8_t> block, size_t max_blocks = 1000);
  ~FakeStream() { Stop(); }
  FakeStream(const FakeStream&) = delete;
  FakeStream& operator=(const FakeStream&) = delete;

  void Stop();
  // Blocks sent so far.
  size_t blocks() const { return blocks_; }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<size_t> blocks_{0};
  std::thread thread_;
};

class FakeServer {
 public:
  // `receive_bytes` > 0 gives accepted sockets a small receive buffer.
  explicit FakeServer(int receive_bytes = 0);

  uint16_t login_port() const { return login_.Port(); }
  uint16_t redirect_port() const { return redirect_.Port(); }
  bool ok() const { return login_port() != 0 && redirect_port() != 0; }

  // The client's connection on either listener; null on timeout.
  std::unique_ptr<FakePeer> AcceptLogin(int timeout_ms = kPeerTimeoutMs);
  std::unique_ptr<FakePeer> AcceptRedirect(int timeout_ms = kPeerTimeoutMs);

 private:
  platform::TcpListener login_;
  platform::TcpListener redirect_;
};

}  // namespace testing_support
