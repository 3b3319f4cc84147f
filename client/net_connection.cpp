/*
 * Carries letters between the client's mail boxes and the game server over one non-blocking TCP
 * socket. Pump drives the link: it checks a connect under way, flushes bytes queued by earlier
 * sends, sends each letter taken from box 257, then reads server messages piece by piece. A part
 * read only in part is kept across pumps in rx_have, rx_want, header_done and data_done. Outgoing
 * bytes go straight to the socket only when connected with nothing queued; all others wait in
 * tx_pending in order. A failure closes the socket, and failures while connected also mark the
 * link broken until Connect starts afresh.
 */
#include "client/net_connection.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/diagnostics.h"

namespace client {

CNetConnection* NetLink = nullptr;
int32_t WinsockUsers = 0;

// Each 16-bit word goes low byte first: destination 257 becomes 01 01 and type 0x2005 becomes 05
// 20; the length is stored as its 16-bit pattern.
void WriteWireHeader(const WireHeader& h, uint8_t* out) {
  const uint16_t words[3] = {h.destination, h.type, static_cast<uint16_t>(h.length)};
  for (int i = 0; i < 3; ++i) {
    out[2 * i] = static_cast<uint8_t>(words[i]);
    out[2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
  }
}

WireHeader ReadWireHeader(const uint8_t* in) {
  auto word = [in](int i) { return static_cast<uint16_t>(in[2 * i] | (in[2 * i + 1] << 8)); };
  // The length reads back as signed, so a pattern above 0x7FFF comes out negative, which
  // ReadHeader refuses.
  return WireHeader{word(0), word(1), static_cast<int16_t>(word(2))};
}

CNetConnection::CNetConnection() {
  id = kNetLinkBoxId;
  // Only the first link alive prints the socket limit.
  if (WinsockUsers == 0) platform::DebugPrintf("Max Socket %d\n", platform::MaxSockets());
  ++WinsockUsers;
}

CNetConnection::~CNetConnection() {
  if (connected) {
    // The logout is queued or sent before Close, which gives queued bytes one more flush.
    SendType(MSG_LOGOUT);
    Close();
  }
  // A link that was only connecting never went through Close, so its socket is closed here.
  socket.Close();
  --WinsockUsers;
}

void CNetConnection::ResetReader() {
  rx_have = 0;
  // The next read starts with a fresh 6-byte header.
  rx_want = kWireHeaderSize;
  header_done = 0;
  data_done = 0;
}

void CNetConnection::Break(int32_t new_status) {
  broken = 1;
  connected = 0;
  connecting = 0;
  // kNetOk, passed when the server closes, keeps whatever failure status was there before.
  if (new_status != kNetOk) status = new_status;
  // Nothing is read or sent any more, so the socket goes now rather than
  // staying open for the rest of the run.
  socket.Close();
  tx_pending.clear();
}

int32_t CNetConnection::Connect(const char* address, uint16_t port) {
  // A Connect while one is live returns 0 and leaves that connection untouched.
  if (connected || connecting) return 0;
  if (!socket.Open()) {
    platform::DebugWrite("Sock did not create -- invalid socket.\n");
    status = kNetNoSocket;
    return 0;
  }
  uint32_t host = 0;
  if (address == nullptr || !platform::ParseIpv4(address, &host)) {
    platform::DebugPrintf("Socket connection error: %d\n", EINVAL);
    socket.Close();
    status = kNetConnectFailed;
    return 0;
  }
  // Not even the connect may block: the window would stop answering for as
  // long as the system tries to reach a server that drops the request.
  if (!socket.SetNonBlocking()) {
    platform::DebugWrite("Error -- Socket is Blocking.\n");
    socket.Close();
    status = kNetBlocking;
    return 0;
  }
  server_address.address = host;
  server_address.port = port;
  std::snprintf(address_text_, sizeof address_text_, "%s", address);  // parsed: it fits
  // A new connection works whatever became of the last one.
  broken = 0;
  // State left over from the last connection, including queued bytes, is dropped before the new
  // connect starts.
  ResetReader();
  tx_pending.clear();
  if (socket.StartConnect(host, port) == platform::ConnectState::kFailed) {
    platform::DebugPrintf("Socket connection error: %d\n", socket.LastError());
    socket.Close();
    status = kNetConnectFailed;
    return 0;
  }
  connecting = 1;
  connect_started_ = platform::TickCountMs();
  // FinishConnect polls without waiting and may fail the connect at once; the return value then
  // reads 0.
  FinishConnect();  // made or under way; on loopback often made at once
  return connected || connecting ? 1 : 0;
}

void CNetConnection::FinishConnect() {
  const platform::ConnectState state = socket.FinishConnect(0);
  if (state == platform::ConnectState::kConnected) {
    connecting = 0;
    connected = 1;
    status = kNetOk;
    platform::DebugPrintf("Conneted Socket %s [%d]\n", address_text_, server_address.port);
    return;
  }
  int error = socket.LastError();
  if (state == platform::ConnectState::kInProgress) {
    // The unsigned difference stays right across a wrap of the millisecond counter; with the
    // default 30000 ms, a connect still pending after 30 s fails.
    if (platform::TickCountMs() - connect_started_ < connect_wait_ms) return;
    error = ETIMEDOUT;  // given up as a refused connect is
  }
  platform::DebugPrintf("Socket connection error: %d\n", error);
  socket.Close();
  connecting = 0;
  status = kNetConnectFailed;
  // Bytes queued while connecting are dropped with the failed connect.
  tx_pending.clear();
}

void CNetConnection::Wait(int timeout_ms) {
  if (connecting) {
    // A connect ends when the socket becomes writable, so a wait during one watches for that.
    socket.WaitWritable(timeout_ms);
  } else if (socket.IsOpen()) {
    socket.WaitReadable(timeout_ms);
  } else {
    platform::SleepMs(static_cast<uint32_t>(timeout_ms));
  }
}

void CNetConnection::Close() {
  if (socket.IsOpen()) {
    // Queued bytes, such as a logout just sent, get one more try, as much as the socket takes now.
    if (connected && !broken) FlushPending();
    // A peer that keeps sending must not hold the close up: stop when the
    // socket runs dry or after a small amount.
    size_t drained = 0;
    while (socket.IsOpen() && drained < kMaxCloseDrain) {
      platform::IoResult r = socket.Receive(rx_buffer, sizeof rx_buffer);
      // Draining stops on would-block, an error or the peer's close.
      if (r.status != platform::IoStatus::kOk || r.bytes == 0) break;
      drained += r.bytes;
    }
    socket.Close();
  }
  connected = 0;
  connecting = 0;
  ResetReader();
  tx_pending.clear();
}

void CNetConnection::HandleConnectLetter(const uint8_t* data, int32_t length) {
  // A connect letter is ignored while the link is connected or connecting.
  if (connected || connecting || length <= 0) return;
  // The host must be a dotted IPv4 address that fits the 30-byte field.
  char host[30] = {};
  const uint8_t* end = static_cast<const uint8_t*>(std::memchr(data, 0, length));
  // The host text ends at the first zero byte, or at the letter's end when there is none.
  size_t text_length = end != nullptr ? static_cast<size_t>(end - data) : length;
  uint32_t address = 0;
  if (text_length >= sizeof host) {
    platform::DebugPrintf("Connect letter ignored: host text of %d bytes\n",
                          static_cast<int>(text_length));
    return;
  }
  std::memcpy(host, data, text_length);
  if (!platform::ParseIpv4(host, &address)) {
    platform::DebugPrintf("Connect letter ignored: bad host address \"%s\"\n", host);
    return;
  }
  // The link always goes to redirect_port; the letter carries only the host.
  Connect(host, redirect_port);
}

void CNetConnection::Pump() {
  // Connect progress and queued bytes come before new letters, so bytes leave in the order they
  // were sent.
  if (connecting) FinishConnect();
  if (connected && !broken) FlushPending();

  int16_t length = 0;
  // Each letter taken from box 257 gives its data length in length.
  while (uint8_t* body = Take(&length)) {
    uint16_t full_type = LetterType(body);
    const uint8_t* data = LetterData(body);
    // Only the masked type picks the case; other letters go out with their full type.
    switch (full_type & kLetterTypeMask) {
      case MSG_CONNECT: HandleConnectLetter(data, length); break;
      case MSG_DISCONNECT:
        if (connected) {
          SendType(MSG_LOGOUT);
          Close();
        }
        break;
      default:
        if (length != 0) {
          SendData(full_type, length, data);
        } else {
          SendType(full_type);
        }
        break;
    }
    // Each body taken is freed once it has been handled.
    FreeLetterBody(body);
  }

  for (int32_t handled = 0; handled < kMaxMessagesPerPump && connected && !broken; ++handled) {
    // A zero means the part is still incomplete or the link broke; the reader keeps its state, and
    // the next pump goes on from there.
    if (!header_done && !ReadHeader()) return;
    if (!data_done && !ReadData()) return;
    // A full box returns before ResetReader, so header_done and data_done stay 1 and the next pump
    // skips the reads and tries delivering the same message again.
    if (!HandleMessage()) return;
    ++messages_received;
    // Close has already reset the reader, so the loop ends here.
    if (!connected) return;  // a logout closed the link
    ResetReader();
  }
}

bool CNetConnection::HandleMessage() {
  WireHeader h = ReadWireHeader(rx_buffer);
  // Messages without the server bit are read and dropped.
  if ((h.type & kServerTypeBit) == 0) return true;
  uint16_t type = h.type & kLetterTypeMask;
  const uint8_t* data = rx_buffer + kWireHeaderSize;
  auto destination = static_cast<int16_t>(h.destination);
  // Letters are never thrown away because the game has not taken the
  // earlier ones yet: TCP holds the rest until the box has room.
  if (type != MSG_CONNECTION_ID && BoxIsFull(destination)) return false;
  if (type == MSG_LOGOUT) {
    // The logout reaches its box before the link closes.
    Post(destination, type, h.length, data);
    Close();
  } else if (type == MSG_CONNECTION_ID) {
    uint32_t value = 0;
    // Up to four data bytes are read, low first: 10 00 00 00 gives 16, and fewer bytes leave the
    // high bytes 0.
    for (int i = 0; i < std::min<int>(4, h.length); ++i) value |= uint32_t{data[i]} << (8 * i);
    connection_id = value;
    SendType(MSG_CONNECTION_ACK);
  } else {
    Post(destination, type, h.length, data);
  }
  return true;
}

int32_t CNetConnection::ReadPart(const char* error_text, const char* closed_text) {
  while (rx_want > 0) {
    // This is checked on every pass, because Break closes the socket.
    if (broken || !socket.IsOpen()) return 0;
    platform::IoResult r = socket.Receive(rx_buffer + rx_have, rx_want);
    switch (r.status) {
      // Would-block is no failure: the bytes read so far stay counted for the next pump.
      case platform::IoStatus::kWouldBlock: status = kNetOk; return 0;
      case platform::IoStatus::kFailed:
        platform::DebugPrintf(error_text, r.error);
        Break(kNetReadFailed);
        return 0;
      case platform::IoStatus::kClosed:
        platform::DebugWrite(closed_text);
        Break(kNetOk);
        return 0;
      case platform::IoStatus::kOk:
        // Receive may return fewer bytes than asked: wanting 6 and getting 4 leaves rx_have 4 and
        // rx_want 2.
        rx_have += static_cast<int32_t>(r.bytes);
        rx_want -= static_cast<int32_t>(r.bytes);
        break;
    }
  }
  return 1;
}

int32_t CNetConnection::ReadHeader() {
  if (!ReadPart("Socket: error reading Header->%d\n", "Header Camein = 0\n")) return 0;
  WireHeader h = ReadWireHeader(rx_buffer);
  // The buffer holds one message; a length it cannot take ends the link
  // rather than being read past the buffer's end.
  if (h.length < 0 || h.length > kMaxWireData) {
    platform::DebugPrintf("Socket: bad message length->%d\n", h.length);
    Break(kNetReadFailed);
    return 0;
  }
  // A zero-length message is complete with its header, so ReadData is skipped.
  if (h.length == 0) {
    data_done = 1;
  } else {
    // rx_have is 6 here, so the body lands right after the header in rx_buffer, where
    // HandleMessage reads it.
    rx_want = h.length;
  }
  header_done = 1;
  return 1;
}

int32_t CNetConnection::ReadData() {
  if (!ReadPart("Socket: error reading Data->%d\n", "Data Camein = 0\n")) return 0;
  data_done = 1;
  return 1;
}

void CNetConnection::SendType(uint16_t type) { SendData(type, 0, nullptr); }

void CNetConnection::SendData(uint16_t type, int32_t length, const void* data) {
  // With no connection and none under way the message is dropped; during a connect, SendRaw queues
  // it.
  if (!connected && !connecting) return;
  if (length < 0 || length > kMaxWireData || (length > 0 && data == nullptr)) {
    platform::DebugPrintf("Send: %d data bytes do not fit a message [0x%X]\n", length, type);
    return;
  }
  // Client messages always name destination 0 and carry the client bit.
  WireHeader h{0, static_cast<uint16_t>(type | kClientTypeBit), static_cast<int16_t>(length)};
  WriteWireHeader(h, tx_buffer);
  if (length > 0) std::memcpy(tx_buffer + kWireHeaderSize, data, length);
  SendRaw(tx_buffer, kWireHeaderSize + length);
}

void CNetConnection::SendText(uint16_t type, const char* text) {
  if (text == nullptr || text[0] == 0) return;
  // The length is counted up to kMaxWireData + 1 characters, so a text too long gives kMaxWireData
  // + 2 bytes, which SendData refuses; "hi" goes out as 3 bytes.
  SendData(type, static_cast<int32_t>(strnlen(text, kMaxWireData + 1) + 1), text);
}

void CNetConnection::SendRaw(const uint8_t* buffer, int32_t length) {
  if (broken || !socket.IsOpen() || length <= 0) return;
  size_t sent = 0;
  // A direct send happens only when connected with an empty queue, so new bytes never overtake
  // queued ones.
  if (connected && tx_pending.empty()) {
    platform::IoResult r = socket.Send(buffer, length);
    if (r.status == platform::IoStatus::kFailed) {
      platform::DebugPrintf("Send Socket err:%d\n", r.error);
      Break(kNetSendFailed);
      return;
    }
    // On would-block sent stays 0, and the whole message is queued.
    if (r.status == platform::IoStatus::kOk) sent = r.bytes;
  }
  // What the socket did not take waits, in order, for the next pump.
  tx_pending.insert(tx_pending.end(), buffer + sent, buffer + length);
  // A queue past kMaxPendingSend breaks the link instead of growing further.
  if (tx_pending.size() > kMaxPendingSend) {
    platform::DebugPrintf("Send Socket err:%d\n", EWOULDBLOCK);
    Break(kNetSendFailed);
  }
}

void CNetConnection::FlushPending() {
  while (!tx_pending.empty() && socket.IsOpen()) {
    platform::IoResult r = socket.Send(tx_pending.data(), tx_pending.size());
    if (r.status == platform::IoStatus::kWouldBlock) return;
    if (r.status == platform::IoStatus::kFailed) {
      platform::DebugPrintf("Send Socket err:%d\n", r.error);
      Break(kNetSendFailed);
      return;
    }
    // Only the bytes the socket took are removed, and the loop tries the rest until the socket
    // refuses.
    tx_pending.erase(tx_pending.begin(), tx_pending.begin() + static_cast<ptrdiff_t>(r.bytes));
  }
}

}  // namespace client
