#include "client/net_connection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/diagnostics.h"
#include "tests/support/fake_server.h"
#include "tests/support/refusing_port.h"
#include "tools/jammed_listener.h"

namespace client {
namespace {

using testing_support::ClientFrame;
using testing_support::FakePeer;
using testing_support::FakeServer;
using testing_support::ServerFrame;
using testing_support::ServerFrameWithLength;
using testing_support::TextBytes;

constexpr uint16_t kSrv = kServerTypeBit;

struct Taken {
  uint16_t sender;
  uint16_t type;
  std::vector<uint8_t> data;
};

std::vector<Taken> TakeAll(CMailBox& box) {
  std::vector<Taken> out;
  int16_t length = 0;
  while (uint8_t* body = box.Take(&length)) {
    out.push_back({LetterSender(body), LetterType(body),
                   std::vector<uint8_t>(LetterData(body), LetterData(body) + length)});
    FreeLetterBody(body);
  }
  return out;
}

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Connects and pumps until the connect is made (bounded): a connect under
// way is looked at by the link's pumps.
bool ConnectNow(CNetConnection& link, uint16_t port) {
  if (link.Connect("127.0.0.1", port) != 1) return false;
  for (int i = 0; i < 500 && link.connecting; ++i) {
    link.Wait(10);
    link.Pump();
  }
  return link.connected == 1;
}

class NetLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.ok());
    app.id = kApplicationBoxId;
    link.redirect_port = server.redirect_port();
  }

  std::unique_ptr<FakePeer> ConnectToLogin() {
    EXPECT_TRUE(ConnectNow(link, server.login_port()));
    auto peer = server.AcceptLogin();
    EXPECT_NE(peer, nullptr);
    return peer;
  }

  // Pumps until the condition holds; bounded, waiting on the socket between
  // passes rather than sleeping.
  bool PumpUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 500; ++i) {
      link.Pump();
      if (done()) return true;
      if (!link.socket.WaitReadable(10)) platform::SleepMs(1);
    }
    return done();
  }

  // Posts from the application's box to the link.
  void PostToLink(uint16_t type, const std::vector<uint8_t>& data = {}) {
    app.Post(kNetLinkBoxId, type, static_cast<int32_t>(data.size()), data.data());
  }

  // The link has moved to the redirect host: that host's letters reach the
  // application, and the application's letters reach that host.
  void ExpectTheRedirectHostCarriesLetters() {
    auto redirect = server.AcceptRedirect();
    ASSERT_NE(redirect, nullptr);
    ASSERT_TRUE(redirect->Send(ServerFrame(kApplicationBoxId, kSrv | 769, TextBytes("moved"))));
    ASSERT_TRUE(PumpUntil([&] { return app.count == 1; }));
    EXPECT_EQ(TakeAll(app)[0].data, TextBytes("moved"));
    PostToLink(1046);
    link.Pump();
    ClientFrame frame;
    ASSERT_TRUE(redirect->ReadFrame(&frame));
    EXPECT_EQ(frame.letter, 1046);
  }

  platform::DiagnosticsCapture trace;
  FakeServer server;
  CMailBox app;
  CNetConnection link;
};

TEST_F(NetLinkTest, ConnectsAndPostsAServerMessageToTheNamedBox) {
  auto peer = ConnectToLogin();
  ASSERT_NE(peer, nullptr);
  EXPECT_NE(trace.Text().find("Conneted Socket 127.0.0.1 [" + std::to_string(server.login_port()) +
                              "]\n"),
            std::string::npos);
  std::vector<uint8_t> body(412, 0x5A);
  ASSERT_TRUE(peer->Send(ServerFrame(kApplicationBoxId, kSrv | 1024, body)));
  ASSERT_TRUE(PumpUntil([&] { return app.count == 1; }));
  auto letters = TakeAll(app);
  ASSERT_EQ(letters.size(), 1u);
  EXPECT_EQ(letters[0].sender, kNetLinkBoxId);
  EXPECT_EQ(letters[0].type, 1024);
  EXPECT_EQ(letters[0].data, body);
}

TEST_F(NetLinkTest, HeaderAndDataArrivingInPiecesAreAssembledOverSeveralPasses) {
  auto peer = ConnectToLogin();
  ASSERT_NE(peer, nullptr);
  auto frame = ServerFrame(kApplicationBoxId, kSrv | 769, TextBytes("split me"));
  const size_t cuts[] = {1, 4, 6, 7, 11};
  bool assembled_early = false;
  size_t sent = 0;
  size_t cut_index = 0;
  ASSERT_TRUE(peer->SendInPieces(frame, cuts, [&] {
    sent = cuts[cut_index++];
    // Every piece is taken in, and nothing is posted before the end.
    EXPECT_TRUE(PumpUntil([&] { return link.rx_have == static_cast<int32_t>(sent); }))
        << "after " << sent << " bytes";
    EXPECT_EQ(link.header_done, sent >= 6 ? 1 : 0);
    assembled_early |= app.count != 0;
  }));
  EXPECT_FALSE(assembled_early);
  ASSERT_TRUE(PumpUntil([&] { return app.count == 1; }));
  auto letters = TakeAll(app);
  EXPECT_EQ(letters[0].type, 769);
  EXPECT_EQ(letters[0].data, TextBytes("split me"));
  EXPECT_EQ(link.rx_have, 0);
  EXPECT_EQ(link.rx_want, kWireHeaderSize);
}

TEST_F(NetLinkTest, SeveralMessagesInOneWriteAreHandledInOnePassAndUnmarkedOnesDropped) {
  auto peer = ConnectToLogin();
  ASSERT_NE(peer, nullptr);
  auto bytes = Concat({
      ServerFrame(kApplicationBoxId, kSrv | 1046),                          // no data
      ServerFrame(kApplicationBoxId, 1024, std::vector<uint8_t>(9, 1)),     // no 0x1000: dropped
      ServerFrame(kApplicationBoxId, kSrv | 0x2000 | 769, TextBytes("a")),  // high bits cut
      ServerFrame(kApplicationBoxId, kSrv | 1045, {1, 0, 0, 0, 0, 0, 3, 0}),
  });
  ASSERT_TRUE(peer->Send(bytes));
  ASSERT_TRUE(link.socket.WaitReadable(5000));
  link.Pump();
  auto letters = TakeAll(app);
  ASSERT_EQ(letters.size(), 3u);
  EXPECT_EQ(letters[0].type, 1046);
  EXPECT_TRUE(letters[0].data.empty());
  EXPECT_EQ(letters[1].type, 769);
  EXPECT_EQ(letters[2].type, 1045);
  EXPECT_EQ(letters[2].data.size(), 8u);
}

// More messages than a box holds, in one write: the link delivers a bounded
// number per pump, stops while the box is full and reads on once the game
// has taken letters; none is lost and the order holds.
TEST_F(NetLinkTest, ABurstBeyondTheBoxIsHeldBackNotPurged) {
  auto peer = ConnectToLogin();
  ASSERT_NE(peer, nullptr);
  constexpr int kBurst = 500;
  std::vector<std::vector<uint8_t>> frames;
  for (int i = 0; i < kBurst; ++i) {
    frames.push_back(
        ServerFrame(kApplicationBoxId, kSrv | 769, TextBytes(std::to_string(i).c_str())));
  }
  ASSERT_TRUE(peer->Send(testing_support::JoinFrames(frames)));

  ASSERT_TRUE(link.socket.WaitReadable(5000));
  link.Pump();
  EXPECT_LE(app.count, kMaxMessagesPerPump);
  // Nobody takes: the box fills up to its limit and stays there.
  ASSERT_TRUE(PumpUntil([&] { return app.count == kMaxLettersPerBox; }));
  for (int i = 0; i < 5; ++i) link.Pump();
  EXPECT_EQ(app.count, kMaxLettersPerBox);

  std::vector<Taken> all = TakeAll(app);
  ASSERT_TRUE(PumpUntil([&] {
    auto more = TakeAll(app);
    all.insert(all.end(), more.begin(), more.end());
    return all.size() >= kBurst;
  }));
  ASSERT_EQ(all.size(), static_cast<size_t>(kBurst));
  for (int i = 0; i < kBurst; ++i) {
    EXPECT_EQ(all[i].data, TextBytes(std::to_string(i).c_str())) << i;
  }
  EXPECT_EQ(trace.Text().find("Purge"), std::string::npos);
}

// A server that never pauses: every pump still returns with a bounded
// number of letters, so the main loop keeps its turn.
TEST_F(NetLinkTest, APumpReturnsWhileTheServerKeepsSending) {
  auto peer = ConnectToLogin();
  ASSERT_NE(peer, nullptr);
  std::vector<std::vector<uint8_t>> frames(2000, ServerFrame(kApplicationBoxId, kSrv | 1037));
  testing_support::FakeStream stream(*peer, testing_support::JoinFrames(frames));
  ASSERT_TRUE(link.socket.WaitReadable(5000));
  int32_t delivered = 0;
  for (int pass = 0; pass < 20; ++pass) {
    link.Pump();
    EXPECT_LE(app.count, kMaxMessagesPerPump);
    delivered += app.count;
    TakeAll(app);
  }
  stream.Stop();
  EXPECT_GT(delivered, 0);
  EXPECT_EQ(trace.Text().find("Purge"), std::string::npos);
}

TEST_F(NetLinkTest, ConnectionIdIsKeptAndAnsweredWithoutALetter) {
  auto peer = ConnectToLogin();
  ASSERT_NE(peer, nullptr);
  ASSERT_TRUE(peer->Send(ServerFrame(kApplicationBoxId, kSrv | 265, {0x78, 0x56, 0x34, 0x12})));
  ASSERT_TRUE(PumpUntil([&] { return link.connection_id == 0x12345678u; }));
  ClientFrame answer;
  ASSERT_TRUE(peer->ReadFrame(&answer));
  EXPECT_EQ(answer.type, 0x2000 | 264);
  EXPECT_TRUE(answer.data.empty());
  EXPECT_EQ(app.count, 0);
}

TEST_F(NetLinkTest, LogoutIsPostedThenTheLinkClosesAndReadsNothingMore) {
  auto peer = ConnectToLogin();
  ASSERT_NE(peer, nullptr);
  ASSERT_TRUE(peer->Send(Concat({ServerFrame(kApplicationBoxId, kSrv | 260),
                                 ServerFrame(kApplicationBoxId, kSrv | 769, TextBytes("late"))})));
  ASSERT_TRUE(PumpUntil([&] { return link.connected == 0; }));
  auto letters = TakeAll(app);
  ASSERT_EQ(letters.size(), 1u);
  EXPECT_EQ(letters[0].type, 260);
  EXPECT_EQ(link.broken, 0);
  EXPECT_EQ(link.rx_have, 0);  // the reader starts afresh after a close
  EXPECT_EQ(link.header_done, 0);
  EXPECT_TRUE(peer->WaitForClose());

  // Letters for the server are now taken and dropped.
  PostToLink(1046);
  link.Pump();
  EXPECT_EQ(link.count, 0);
  EXPECT_EQ(app.count, 0);
}

TEST_F(NetLinkTest, LengthsBeyondTheBufferBreakTheLinkWithoutOverrun) {
  const struct {
    uint16_t length;
    const char* trace;
  } cases[] = {{995, "Socket: bad message length->995\n"},
               {0x8000, "Socket: bad message length->-32768\n"},
               {0xFFFF, "Socket: bad message length->-1\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.trace);
    CNetConnection fresh;  // registered last: it now owns box 257
    fresh.redirect_port = server.redirect_port();
    ASSERT_TRUE(ConnectNow(fresh, server.login_port()));
    auto peer = server.AcceptLogin();
    ASSERT_NE(peer, nullptr);
    trace.Clear();
    ASSERT_TRUE(peer->Send(ServerFrameWithLength(kApplicationBoxId, kSrv | 769, c.length,
                                                 std::vector<uint8_t>(1200, 0x41))));
    for (int i = 0; i < 500 && !fresh.broken; ++i) {
      fresh.Pump();
      if (!fresh.broken) fresh.socket.WaitReadable(10);
    }
    EXPECT_EQ(fresh.broken, 1);
    EXPECT_EQ(fresh.connected, 0);
    EXPECT_EQ(fresh.status, kNetReadFailed);
    EXPECT_NE(trace.Text().find(c.trace), std::string::npos) << trace.Text();
    EXPECT_EQ(app.count, 0);
    EXPECT_TRUE(peer->WaitForClose());
  }
}

TEST_F(NetLinkTest, DisconnectAndConnectOrdersMoveTheLinkToTheRedirectHost) {
  auto login = ConnectToLogin();
  ASSERT_NE(login, nullptr);
  // A message cut short when the order comes must not spoil the next one.
  ASSERT_TRUE(login->Send(Concat({ServerFrame(kNetLinkBoxId, kSrv | 263),
                                  ServerFrame(kNetLinkBoxId, kSrv | 262, TextBytes("127.0.0.1")),
                                  {0x00, 0x02, 0x01}})));
  ASSERT_TRUE(PumpUntil(
      [&] { return link.connected == 1 && link.server_address.port == server.redirect_port(); }));
  EXPECT_EQ(link.rx_have, 0);

  std::vector<ClientFrame> before_close;
  EXPECT_TRUE(login->WaitForClose(&before_close));
  ASSERT_EQ(before_close.size(), 1u);
  EXPECT_EQ(before_close[0].letter, 260);

  ExpectTheRedirectHostCarriesLetters();
}

TEST_F(NetLinkTest, ConnectLetterAcceptsOnlyADottedAddress) {
  const struct {
    std::vector<uint8_t> data;
    bool connects;
  } cases[] = {
      {TextBytes("127.0.0.1"), true},
      {{'1', '2', '7', '.', '0', '.', '0', '.', '1'}, true},  // no terminator
      {TextBytes("localhost"), false},
      {TextBytes("127.0.0"), false},
      {TextBytes("127.0.0.256"), false},
      {TextBytes("127.0.0.1 "), false},
      {TextBytes("127.000.000.0001"), false},
      {std::vector<uint8_t>(40, '1'), false},
      {TextBytes("127.0.0.1.........................."), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.data.begin(), c.data.end()).c_str());
    trace.Clear();
    PostToLink(262, c.data);
    link.Pump();
    if (c.connects) {
      EXPECT_TRUE(PumpUntil([&] { return link.connected == 1; }));
    } else {
      EXPECT_EQ(link.connected + link.connecting, 0);
    }
    auto peer = server.AcceptRedirect(c.connects ? 5000 : 0);
    EXPECT_EQ(peer != nullptr, c.connects);
    if (!c.connects) {
      EXPECT_NE(trace.Text().find("Connect letter ignored"), std::string::npos);
    }
    link.Close();
  }
}

TEST_F(NetLinkTest, OrdersThatDoNotApplyDoNothing) {
  // 263 while not connected: nothing to send, nothing to close.
  PostToLink(263);
  link.Pump();
  EXPECT_EQ(link.count, 0);
  EXPECT_EQ(link.connected, 0);

  // 262 while connected: the connection stays as it is.
  auto peer = ConnectToLogin();
  ASSERT_NE(peer, nullptr);
  PostToLink(262, TextBytes("127.0.0.1"));
  link.Pump();
  EXPECT_EQ(link.server_address.port, server.login_port());
  EXPECT_EQ(server.AcceptRedirect(0), nullptr);
  EXPECT_TRUE(peer->NothingArrives(0));
}

TEST_F(NetLinkTest, ClientLettersGoOutWithDestinationZeroAndTheClientBit) {
  auto peer = ConnectToLogin();
  ASSERT_NE(peer, nullptr);
  std::vector<uint8_t> record(412);
  for (size_t i = 0; i < record.size(); ++i) record[i] = static_cast<uint8_t>(i);
  PostToLink(1046);
  PostToLink(1026, record);
  PostToLink(769, TextBytes("hello"));
  link.Pump();

  const struct {
    uint16_t type;
    std::vector<uint8_t> data;
  } expected[] = {{0x2000 | 1046, {}}, {0x2000 | 1026, record}, {0x2000 | 769, TextBytes("hello")}};
  for (const auto& e : expected) {
    ClientFrame frame;  // the peer checks destination 0, the bit and the length
    ASSERT_TRUE(peer->ReadFrame(&frame));
    EXPECT_EQ(frame.type, e.type);
    EXPECT_EQ(frame.data, e.data);
  }
}

TEST_F(NetLinkTest, OversizedOutgoingLetterIsRefusedNotOverrun) {
  auto peer = ConnectToLogin();
  ASSERT_NE(peer, nullptr);
  PostToLink(769, std::vector<uint8_t>(995, 'x'));
  PostToLink(1046);
  link.Pump();
  EXPECT_NE(trace.Text().find("995 data bytes do not fit"), std::string::npos);
  ClientFrame frame;
  ASSERT_TRUE(peer->ReadFrame(&frame));
  EXPECT_EQ(frame.letter, 1046);
  EXPECT_EQ(link.broken, 0);
}

TEST_F(NetLinkTest, APeerThatClosesBreaksTheLink) {
  const struct {
    size_t bytes_before_close;  // of a 12-byte message
    const char* trace;
  } cases[] = {{0, "Header Camein = 0\n"}, {3, "Header Camein = 0\n"}, {8, "Data Camein = 0\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.trace);
    CNetConnection fresh;
    ASSERT_TRUE(ConnectNow(fresh, server.login_port()));
    auto peer = server.AcceptLogin();
    ASSERT_NE(peer, nullptr);
    auto frame = ServerFrame(kApplicationBoxId, kSrv | 769, TextBytes("hello"));
    ASSERT_TRUE(peer->Send(std::span(frame).first(c.bytes_before_close)));
    peer->Close();
    trace.Clear();
    for (int i = 0; i < 500 && !fresh.broken; ++i) {
      fresh.Pump();
      if (!fresh.broken) fresh.socket.WaitReadable(10);
    }
    EXPECT_EQ(fresh.broken, 1);
    EXPECT_EQ(fresh.connected, 0);
    EXPECT_EQ(trace.Text(), c.trace);

    // From now on letters for the server are dropped and none arrive.
    app.Post(kNetLinkBoxId, 1046, 0, nullptr);
    fresh.Pump();
    EXPECT_EQ(fresh.count, 0);
    EXPECT_EQ(app.count, 0);
  }
}

// A server that orders a redirect and closes at once: the close breaks the
// link before its connect letter is handled. The new connection must work,
// reading and sending, and never claim to be connected while it cannot.
TEST_F(NetLinkTest, ARedirectAfterABreakStartsAWorkingLink) {
  auto login = ConnectToLogin();
  ASSERT_NE(login, nullptr);
  ASSERT_TRUE(login->Send(ServerFrame(kNetLinkBoxId, kSrv | 262, TextBytes("127.0.0.1"))));
  login->Close();
  platform::SleepMs(100);  // the order and the close both wait in the client's socket
  link.Pump();
  ASSERT_EQ(link.broken, 1);
  EXPECT_EQ(link.connected, 0);
  EXPECT_EQ(link.count, 1);  // the connect letter, handled at the next pump
  ASSERT_TRUE(PumpUntil([&] { return link.connected == 1; }));
  EXPECT_EQ(link.server_address.port, server.redirect_port());
  EXPECT_EQ(link.broken, 0);

  ExpectTheRedirectHostCarriesLetters();
}

TEST_F(NetLinkTest, DestroyingAConnectedLinkSendsLogout) {
  std::unique_ptr<FakePeer> peer;
  {
    CNetConnection local;
    ASSERT_TRUE(ConnectNow(local, server.login_port()));
    peer = server.AcceptLogin();
    ASSERT_NE(peer, nullptr);
  }
  std::vector<ClientFrame> frames;
  EXPECT_TRUE(peer->WaitForClose(&frames));
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].letter, 260);
}

TEST_F(NetLinkTest, ConnectFailuresReportTheirStatus) {
  testing_support::RefusingPort refusing;
  ASSERT_NE(refusing.Port(), 0);
  const uint16_t dead_port = refusing.Port();

  EXPECT_FALSE(ConnectNow(link, dead_port));  // refused at once or at a pump
  EXPECT_EQ(link.connecting, 0);
  EXPECT_EQ(link.status, kNetConnectFailed);
  EXPECT_NE(trace.Text().find("Socket connection error: "), std::string::npos);
  EXPECT_EQ(link.Connect("not an address", server.login_port()), 0);
  EXPECT_EQ(link.status, kNetConnectFailed);

  auto peer = ConnectToLogin();
  ASSERT_NE(peer, nullptr);
  EXPECT_EQ(link.Connect("127.0.0.1", server.redirect_port()), 0);  // already connected
  EXPECT_EQ(server.AcceptRedirect(0), nullptr);
}

// A connect that is never answered (the port drops the request) stays
// under way, one at a time; letters sent meanwhile wait for it. At its bound
// it fails as a refused connect does, the letters are dropped, and the link
// is idle: the next connect works.
TEST_F(NetLinkTest, AConnectNeverAnsweredGivesUpAtItsBound) {
  testing_support::JammedListener jammed;
  ASSERT_TRUE(jammed.Jam());
  link.connect_wait_ms = 300;
  const uint32_t start = platform::TickCountMs();
  ASSERT_EQ(link.Connect("127.0.0.1", jammed.Port()), 1);
  EXPECT_EQ(link.connecting, 1);
  EXPECT_EQ(link.connected, 0);
  PostToLink(1046);
  link.Pump();
  EXPECT_EQ(link.count, 0);
  EXPECT_EQ(link.tx_pending.size(), static_cast<size_t>(kWireHeaderSize));
  EXPECT_EQ(link.Connect("127.0.0.1", server.login_port()), 0);
  trace.Clear();
  while (link.connecting && platform::TickCountMs() - start < 20000) {
    link.Wait(10);
    link.Pump();
  }
  EXPECT_GE(platform::TickCountMs() - start, 300u);
  EXPECT_EQ(link.connecting, 0);
  EXPECT_EQ(link.connected, 0);
  EXPECT_EQ(link.broken, 0);
  EXPECT_EQ(link.status, kNetConnectFailed);
  EXPECT_TRUE(link.tx_pending.empty());
  EXPECT_EQ(trace.Text(), "Socket connection error: " + std::to_string(ETIMEDOUT) + "\n");

  auto peer = ConnectToLogin();
  ASSERT_NE(peer, nullptr);
  PostToLink(769, TextBytes("after"));
  link.Pump();
  ClientFrame frame;
  ASSERT_TRUE(peer->ReadFrame(&frame));
  EXPECT_EQ(frame.letter, 769);  // the dropped letter never comes
}

// Letters sent while the connect is under way go out, in order, once it is
// made.
TEST_F(NetLinkTest, LettersSentWhileTheConnectIsUnderWayGoOutOnceItIsMade) {
  testing_support::JammedListener jammed;
  ASSERT_TRUE(jammed.Jam());
  ASSERT_EQ(link.Connect("127.0.0.1", jammed.Port()), 1);
  PostToLink(1046);
  PostToLink(769, TextBytes("first"));
  link.Pump();
  EXPECT_EQ(link.connecting, 1);
  FakePeer peer(jammed.AcceptOnceFreed(10000));
  ASSERT_TRUE(peer.socket().IsOpen());
  PostToLink(769, TextBytes("second"));
  ASSERT_TRUE(PumpUntil([&] { return link.connected == 1; }));
  link.Pump();
  const struct {
    uint16_t letter;
    std::vector<uint8_t> data;
  } expected[] = {{1046, {}}, {769, TextBytes("first")}, {769, TextBytes("second")}};
  for (const auto& e : expected) {
    ClientFrame frame;
    ASSERT_TRUE(peer.ReadFrame(&frame));
    EXPECT_EQ(frame.letter, e.letter);
    EXPECT_EQ(frame.data, e.data);
  }
}

// Sends from the socket's point of view: a peer that reads slowly makes the
// socket refuse bytes, which wait in order for later passes.
TEST(NetLinkSend, WouldBlockQueuesTheRestAndLaterPassesSendItInOrder) {
  FakeServer server(4096);
  ASSERT_TRUE(server.ok());
  CMailBox app;
  app.id = kApplicationBoxId;
  CNetConnection link;
  ASSERT_TRUE(ConnectNow(link, server.login_port()));
  ASSERT_TRUE(link.socket.SetBufferSizes(4096, 0));
  auto peer = server.AcceptLogin();
  ASSERT_NE(peer, nullptr);

  constexpr int kLetters = 150;
  std::vector<uint8_t> body(624);
  for (int i = 0; i < kLetters; ++i) {
    body[0] = static_cast<uint8_t>(i);
    body[623] = static_cast<uint8_t>(i ^ 0x5A);
    app.Post(kNetLinkBoxId, 1028, static_cast<int32_t>(body.size()), body.data());
  }
  link.Pump();
  EXPECT_EQ(link.broken, 0);
  EXPECT_FALSE(link.tx_pending.empty()) << "the socket took everything at once";

  std::atomic<bool> done{false};
  std::atomic<int> good{0};
  std::thread reader([&] {
    for (int i = 0; i < kLetters; ++i) {
      ClientFrame frame;
      if (!peer->ReadFrame(&frame)) break;
      if (frame.letter == 1028 && frame.data.size() == 624 &&
          frame.data[0] == static_cast<uint8_t>(i) &&
          frame.data[623] == static_cast<uint8_t>(i ^ 0x5A)) {
        ++good;
      }
    }
    done = true;
  });
  for (int i = 0; i < 10000 && !done; ++i) {
    link.Pump();
    platform::SleepMs(1);
  }
  reader.join();
  EXPECT_EQ(good, kLetters);
  EXPECT_TRUE(link.tx_pending.empty());
  EXPECT_EQ(link.broken, 0);
}

TEST(NetLinkSend, APeerThatNeverReadsBreaksTheLinkAtTheQueueLimit) {
  FakeServer server(4096);
  ASSERT_TRUE(server.ok());
  CMailBox app;
  app.id = kApplicationBoxId;
  CNetConnection link;
  ASSERT_TRUE(ConnectNow(link, server.login_port()));
  ASSERT_TRUE(link.socket.SetBufferSizes(4096, 0));
  auto peer = server.AcceptLogin();
  ASSERT_NE(peer, nullptr);

  platform::DiagnosticsCapture trace;
  std::vector<uint8_t> body(900, 0x33);
  for (int pass = 0; pass < 50 && !link.broken; ++pass) {
    for (int i = 0; i < 100; ++i) {
      app.Post(kNetLinkBoxId, 769, static_cast<int32_t>(body.size()), body.data());
    }
    link.Pump();
    EXPECT_LE(link.tx_pending.size(), kMaxPendingSend);
  }
  EXPECT_EQ(link.broken, 1);
  EXPECT_EQ(link.status, kNetSendFailed);
  EXPECT_NE(trace.Text().find("Send Socket err:"), std::string::npos);
}

TEST(NetLinkClose, APeerThatKeepsSendingCannotHoldTheCloseUp) {
  FakeServer server;
  ASSERT_TRUE(server.ok());
  CNetConnection link;
  ASSERT_TRUE(ConnectNow(link, server.login_port()));
  auto peer = server.AcceptLogin();
  ASSERT_NE(peer, nullptr);

  // The peer sends without pause until its sends fail (the client is gone)
  // or a bound far beyond what the close may drain.
  constexpr size_t kBound = 64u << 20;
  std::atomic<size_t> sent{0};
  std::atomic<bool> refused{false};
  std::thread flood([&] {
    std::vector<uint8_t> chunk(16384, 0x77);
    while (sent < kBound) {
      platform::IoResult r = peer->socket().Send(chunk.data(), chunk.size());
      if (r.status != platform::IoStatus::kOk) {
        refused = r.status == platform::IoStatus::kFailed;
        if (refused) break;
        continue;  // send timeout: try again
      }
      sent += r.bytes;
    }
  });
  ASSERT_TRUE(link.socket.WaitReadable(5000));
  link.Close();
  EXPECT_EQ(link.connected, 0);
  flood.join();
  EXPECT_TRUE(refused) << "the close read all " << sent << " bytes";
}

}  // namespace
}  // namespace client
