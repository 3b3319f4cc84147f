// Sockets never block the caller: a connect is started and looked at again,
// a signal ends a wait on it without ending the connect, and a send to a
// peer that has gone away fails instead of raising SIGPIPE.
#include "platform/socket.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "platform/clock.h"
#include "platform/termination.h"
#include "tests/support/refusing_port.h"
#include "tools/jammed_listener.h"

namespace platform {
namespace {

constexpr uint32_t kLoopback = 0x7F000001;

// Looks at a started connect until it is no longer under way (bounded).
ConnectState Settle(TcpSocket& socket, ConnectState state) {
  for (int i = 0; i < 50 && state == ConnectState::kInProgress; ++i)
    state = socket.FinishConnect(100);
  return state;
}

TEST(Socket, AConnectIsStartedAndFinishedWithoutBlocking) {
  TcpListener listening;
  ASSERT_TRUE(listening.Listen(0));
  testing_support::RefusingPort refusing;
  ASSERT_NE(refusing.Port(), 0);
  TcpListener taker;  // as another test program beside this one would
  ASSERT_FALSE(taker.Listen(refusing.Port())) << "the refusing port is not held";
  testing_support::JammedListener jammed;
  ASSERT_TRUE(jammed.Jam());

  struct Case {
    const char* what;
    uint16_t port;
    ConnectState end;
    int error;
  };
  const Case cases[] = {
      {"a listener", listening.Port(), ConnectState::kConnected, 0},
      {"nothing listening", refusing.Port(), ConnectState::kFailed, ECONNREFUSED},
      {"a listener whose queue is full", jammed.Port(), ConnectState::kInProgress, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TcpSocket socket;
    ASSERT_TRUE(socket.Open());
    ASSERT_TRUE(socket.SetNonBlocking());
    const uint32_t start = TickCountMs();
    ConnectState state = socket.StartConnect(kLoopback, c.port);
    EXPECT_LT(TickCountMs() - start, 1000u);  // returned at once, whatever became of it
    if (c.end == ConnectState::kInProgress) {
      EXPECT_EQ(state, ConnectState::kInProgress);
      EXPECT_EQ(socket.FinishConnect(200), ConnectState::kInProgress);
      EXPECT_FALSE(socket.WaitWritable(0));
      continue;
    }
    EXPECT_EQ(Settle(socket, state), c.end);
    EXPECT_TRUE(socket.WaitWritable(0));
    if (c.end == ConnectState::kFailed) {
      EXPECT_EQ(socket.LastError(), c.error);
      // Looked at again, it stays failed: the error is not lost once read.
      EXPECT_EQ(socket.FinishConnect(0), ConnectState::kFailed);
    }
  }
}

// A signal (SIGTERM, SIGINT, SIGHUP: the program's end requests) ends a
// wait on a connect under way at once, and the connect goes on: looking at
// it again does not start it anew.
TEST(Socket, ASignalEndsTheWaitOnAConnectNotTheConnect) {
  InstallTerminationHandlers();
  testing_support::JammedListener jammed;
  ASSERT_TRUE(jammed.Jam());
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    TcpSocket socket;
    ASSERT_TRUE(socket.Open());
    ASSERT_TRUE(socket.SetNonBlocking());
    ASSERT_EQ(socket.StartConnect(kLoopback, jammed.Port()), ConnectState::kInProgress);
    // Sent again and again until the wait is over, so that one sent before
    // the wait began cannot make the test pass or fail.
    const pthread_t waiter = pthread_self();
    std::atomic<bool> waiting{true};
    std::thread sender([&waiting, waiter, signal] {
      while (waiting) {
        SleepMs(100);
        if (waiting) pthread_kill(waiter, signal);
      }
    });
    const uint32_t start = TickCountMs();
    EXPECT_EQ(socket.FinishConnect(20000), ConnectState::kInProgress);
    const uint32_t waited = TickCountMs() - start;
    waiting = false;
    sender.join();
    EXPECT_LT(waited, 10000u) << "the signal did not end the wait";
    EXPECT_TRUE(TakeTerminationRequest());
    EXPECT_EQ(socket.FinishConnect(0), ConnectState::kInProgress);
  }
}

// SIGPIPE at its default action and unblocked for a test's life, however
// the program was started (a parent may ignore or block it): a SIGPIPE then
// ends the program. What was before comes back at the end.
class DefaultSigpipe {
 public:
  DefaultSigpipe() {
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, &action_before_);
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_UNBLOCK, &pipe, &mask_before_);
  }
  ~DefaultSigpipe() {
    pthread_sigmask(SIG_SETMASK, &mask_before_, nullptr);
    sigaction(SIGPIPE, &action_before_, nullptr);
  }
  DefaultSigpipe(const DefaultSigpipe&) = delete;
  DefaultSigpipe& operator=(const DefaultSigpipe&) = delete;

 private:
  struct sigaction action_before_ = {};
  sigset_t mask_before_ = {};
};

TEST(Socket, ASendToAPeerThatHasGoneFailsWithoutSigpipe) {
  const DefaultSigpipe sigpipe;  // a SIGPIPE would end the test program
  TcpListener listener;
  ASSERT_TRUE(listener.Listen(0));
  TcpSocket socket;
  ASSERT_TRUE(socket.Open());
  ASSERT_TRUE(socket.SetNonBlocking());
  ASSERT_EQ(Settle(socket, socket.StartConnect(kLoopback, listener.Port())),
            ConnectState::kConnected);
  TcpSocket peer = listener.Accept(5000);
  ASSERT_TRUE(peer.IsOpen());
  peer.Close();
  const char bytes[64] = {};
  IoResult result;
  for (int i = 0; i < 200; ++i) {
    result = socket.Send(bytes, sizeof bytes);
    if (result.status == IoStatus::kFailed) break;
    SleepMs(5);
  }
  EXPECT_EQ(result.status, IoStatus::kFailed);
  EXPECT_TRUE(result.error == EPIPE || result.error == ECONNRESET) << result.error;
}

}  // namespace
}  // namespace platform
