// Untrusted server bytes through the client: every record body reader, and
// the network link reading the bytes as a stream of wire messages from a
// loopback peer. Whatever arrives, the link must neither read nor write
// outside its buffers, nor hang, and every letter it posts must fit a
// message. Every connection stays on this machine: a redirect order's host
// comes from the input, so the harness points it back at its own listener,
// which then hangs up on the link.
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "client/letter_types.h"
#include "client/mailbox.h"
#include "client/net_connection.h"
#include "client/wire_bodies.h"
#include "platform/diagnostics.h"
#include "platform/socket.h"

using namespace client;

namespace {

void Bodies(const uint8_t* data, size_t size) {
  {
    CPlayer p;
    if (ReadPlayerBody(data, size, &p)) (void)WritePlayerBody(p);
  }
  {
    CCharacterRecord c;
    if (ReadCharacterBody(data, size, &c)) (void)WriteCharacterBody(c);
  }
  {
    CEquipment item;
    if (ReadItemBody(data, size, &item)) (void)WriteItemBody(item);
    CContainer box;
    if (ReadContainerBody(data, size, &box)) (void)WriteContainerBody(box);
  }
  {
    CGroundItem g;
    if (ReadGroundItemBody(data, size, &g)) (void)WriteGroundItemBody(g);
    CGroundMoney m;
    if (ReadGroundMoneyBody(data, size, &m)) (void)WriteGroundMoneyBody(m);
  }
}

// At most this many redirect orders reach the link in one pass. The
// listener is emptied after every pass and queues 16 connections, so a
// redirect never waits on a full queue (breaks and redirects alternating
// could otherwise connect up to 100 times in one pass).
constexpr int kRedirectsPerPass = 8;

// Rewrites the redirect orders waiting in the link's box that name a dotted
// address to name 127.0.0.1 instead, keeping the letters' order, and drops
// those beyond kRedirectsPerPass. An order whose host text is no address
// stays as it is: the link ignores it.
void KeepRedirectsOnLoopback(CNetConnection* link) {
  static constexpr char kLoopback[] = "127.0.0.1";
  int redirects = 0;
  for (int32_t n = link->count; n > 0; --n) {
    int16_t length = 0;
    uint8_t* body = link->Take(&length);
    if (body == nullptr) break;
    const uint16_t type = LetterType(body);
    const char* text = reinterpret_cast<const char*>(LetterData(body));
    uint32_t address = 0;
    if ((type & kLetterTypeMask) == MSG_CONNECT &&
        platform::ParseIpv4(std::string_view(text, strnlen(text, length)), &address)) {
      if (++redirects <= kRedirectsPerPass)
        link->Post(kNetLinkBoxId, type, sizeof kLoopback, kLoopback);
    } else {
      link->Post(kNetLinkBoxId, type, length, LetterData(body));
    }
    FreeLetterBody(body);
  }
}

void Link(const uint8_t* data, size_t size) {
  static platform::TcpListener listener;
  if (listener.Port() == 0 && !listener.Listen(0)) std::abort();

  CMailBox app;
  app.id = kApplicationBoxId;
  CNetConnection link;
  link.redirect_port = listener.Port();
  if (link.Connect("127.0.0.1", listener.Port()) != 1) std::abort();
  platform::TcpSocket peer = listener.Accept(5000);
  if (!peer.IsOpen()) std::abort();
  size_t at = 0;
  while (at < size) {
    platform::IoResult r = peer.Send(data + at, size - at);
    if (r.status != platform::IoStatus::kOk) break;
    at += r.bytes;
  }
  peer.Close();

  // A connect under way (a redirect's) is made or fails at a later pass.
  for (int pass = 0; pass < 200 && (link.connected || link.connecting); ++pass) {
    KeepRedirectsOnLoopback(&link);
    link.Pump();
    // A redirect reached the listener: hang up, as the first peer did.
    for (;;) {
      platform::TcpSocket redirected = listener.Accept(0);
      if (!redirected.IsOpen()) break;
    }
    int16_t length = 0;
    while (uint8_t* body = app.Take(&length)) {
      if (length < 0 || length > kMaxWireData) std::abort();
      FreeLetterBody(body);
    }
    if (link.connected || link.connecting) link.Wait(10);
  }
  // The peer is gone: the link must have noticed.
  if (link.connected || link.connecting) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    platform::SetDiagnosticsEcho(false);
    return true;
  }();
  (void)quiet;
  Bodies(data, size);
  Link(data, size);
  return 0;
}
