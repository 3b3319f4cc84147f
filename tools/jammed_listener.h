// A port on 127.0.0.1 where a connect never completes, as behind a firewall
// that drops the requests: a listener that never accepts, with room for no
// connection, whose queue is filled by connects of its own. The system then
// drops every further request and the connecting side keeps trying. Made of
// the platform's sockets alone, for the tests and for the desktop check's
// test server (tools/test_server), which is built without the tests.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/socket.h"

namespace testing_support {

class JammedListener {
 public:
  // On `port` (0: an ephemeral one). False when the port cannot be had or
  // the queue could not be filled (then Port() is 0).
  bool Jam(uint16_t port = 0) {
    if (!listener_.Listen(port, 0, 0)) return false;
    constexpr uint32_t kLoopback = 0x7F000001;
    for (int i = 0; i < 8; ++i) {
      platform::TcpSocket& filler = fillers_.emplace_back();
      if (!filler.Open() || !filler.SetNonBlocking()) break;
      platform::ConnectState state = filler.StartConnect(kLoopback, listener_.Port());
      if (state == platform::ConnectState::kInProgress) state = filler.FinishConnect(300);
      // One that stays under way shows the queue is full.
      if (state == platform::ConnectState::kInProgress) return true;
      if (state == platform::ConnectState::kFailed) break;
    }
    listener_.Close();
    fillers_.clear();
    return false;
  }
  uint16_t Port() const { return listener_.Port(); }

  // Makes room again and gives the fillers up: a connect still under way
  // gets in at its next try (the system tries again after a second). Its
  // connection, accepted; closed when none comes within the time.
  platform::TcpSocket AcceptOnceFreed(int timeout_ms) {
    listener_.Accept(0);  // the filler that got in
    fillers_.clear();
    return listener_.Accept(timeout_ms);
  }

 private:
  platform::TcpListener listener_;
  std::vector<platform::TcpSocket> fillers_;
};

}  // namespace testing_support
