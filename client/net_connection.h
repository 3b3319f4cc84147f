// The client's TCP link to the game server. The link is mail box 257: letters
// posted to it go out as wire messages at the next Pump, and every complete
// message from the server is posted to the box its header names. The socket
// is non-blocking from the start, so a pump never waits for the network: a
// connect is started and then looked at by every pump until it is made, it
// fails, or kServerWaitMs pass (then it fails as a refused one does), and the
// program meanwhile goes on as while it waits for letters. The link's
// lifetime is explicit: the program creates it (NetLink) and deletes it,
// which sends the logout message while connected.
#pragma once

#include <cstdint>
#include <vector>

#include "client/letter_types.h"
#include "client/mailbox.h"
#include "platform/socket.h"

namespace client {

// The built-in game server.
constexpr const char* kServerAddress = "127.0.0.1";
constexpr uint16_t kLoginPort = 9000;
constexpr uint16_t kRedirectPort = 7000;
// How long the game gives a silent server: a connect not made within it
// fails, and so does a wait on the server at the login.
constexpr uint32_t kServerWaitMs = 30000;

// Every message in both directions: a 6-byte little-endian header and data.
struct WireHeader {
  uint16_t destination;  // client to server: 0; server to client: the box
  uint16_t type;         // kClientTypeBit on client messages, kServerTypeBit required
  int16_t length;        // data bytes that follow
};
constexpr int32_t kWireHeaderSize = 6;
constexpr int32_t kMaxWireData = 994;
constexpr int32_t kWireBufferSize = kWireHeaderSize + kMaxWireData;
constexpr uint16_t kClientTypeBit = 0x2000;
constexpr uint16_t kServerTypeBit = 0x1000;
constexpr uint16_t kLetterTypeMask = 0x0FFF;

void WriteWireHeader(const WireHeader& header, uint8_t* out);  // 6 bytes
WireHeader ReadWireHeader(const uint8_t* in);                  // 6 bytes

// The link's last failure.
enum NetStatus : int32_t {
  kNetOk = 0,
  kNetNoSockets = 1,
  kNetBadSockets = 2,
  kNetNoSocket = 3,
  kNetBlocking = 5,
  kNetConnectFailed = 6,
  kNetReadFailed = 7,
  kNetSendFailed = 8,
};

// Bytes waiting to be sent may not grow beyond this; a peer that stops
// reading for that long breaks the link.
constexpr size_t kMaxPendingSend = 256 * 1024;
// Close reads and drops at most this much of what is still arriving.
constexpr size_t kMaxCloseDrain = 64 * 1024;
// One pump hands on at most this many server messages, so that a server
// that never stops sending cannot keep the main loop from its frames, window
// messages and keys; the rest waits in the socket for the next pump.
constexpr int32_t kMaxMessagesPerPump = 100;

class CNetConnection : public CMailBox {
 public:
  CNetConnection();
  ~CNetConnection();

  // Starts connecting to `address` (dotted IPv4) on `port`: 1 when the
  // connection is made or under way (`connecting`, until a pump sees it made
  // or failed), 0 when it failed at once. Letters sent while it is under way
  // wait for it.
  int32_t Connect(const char* address, uint16_t port);
  // Drops what is still arriving (up to a cap), closes, resets the reader.
  void Close();
  // One pass: letters of box 257 out, then at most kMaxMessagesPerPump
  // complete messages in. A message for a box that is full stays read but
  // undelivered until a later pump finds room for it.
  void Pump();
  // Rests up to `timeout_ms` until the link has something for a pump: bytes
  // to read, or the end of a connect under way. Without a socket it sleeps.
  void Wait(int timeout_ms);
  // Non-blocking reads of the current message: 1 when the part is complete.
  int32_t ReadHeader();
  int32_t ReadData();
  void SendType(uint16_t type);
  void SendData(uint16_t type, int32_t length, const void* data);
  // A non-empty text with its terminator.
  void SendText(uint16_t type, const char* text);
  void SendRaw(const uint8_t* buffer, int32_t length);

  platform::TcpSocket socket;
  uint32_t connection_id = 0;
  int32_t connected = 0;
  // A connect is under way (connected is still 0).
  int32_t connecting = 0;
  // A connect under way fails after this long.
  uint32_t connect_wait_ms = kServerWaitMs;
  int32_t status = kNetOk;
  // A read or send failed or the server closed: the link is dead until a
  // new connection starts it afresh.
  int32_t broken = 0;
  struct {
    uint32_t address;  // host byte order
    uint16_t port;
  } server_address = {0, 0};
  int32_t rx_have = 0;
  int32_t rx_want = kWireHeaderSize;
  int32_t header_done = 0;
  int32_t data_done = 0;
  uint8_t rx_buffer[kWireBufferSize] = {};
  uint8_t tx_buffer[kWireBufferSize] = {};
  // Where a connect letter (MSG_CONNECT) sends the link; tests use their own port.
  uint16_t redirect_port = kRedirectPort;
  // Bytes the socket would not take yet, or sent while the connect is under
  // way; sent first at the next pump that finds the link connected.
  std::vector<uint8_t> tx_pending;
  // Server messages read so far: a wait on the server sees it make progress.
  uint32_t messages_received = 0;

 private:
  // The address text of the connection (at most "255.255.255.255").
  char address_text_[16] = {};
  uint32_t connect_started_ = 0;
  void ResetReader();
  // Looks at the connect under way: made, failed, or out of time.
  void FinishConnect();
  // The link is dead: trace already written; socket closed.
  void Break(int32_t new_status);
  int32_t ReadPart(const char* error_text, const char* closed_text);
  void FlushPending();
  void HandleConnectLetter(const uint8_t* data, int32_t length);
  // false: the message's box is full, the message waits in rx_buffer.
  bool HandleMessage();
};

// The process's link; created and deleted by the program entry.
extern CNetConnection* NetLink;

// Link objects alive (the first prints the socket limit).
extern int32_t WinsockUsers;

}  // namespace client
