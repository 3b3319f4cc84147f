/*
 * Implements the loopback fake server: helpers build raw server frames (three little-endian 16-bit
 * header words, then data), FakePeer sends and reads over one accepted socket, FakeStream floods a
 * peer from its own thread, and FakeServer owns the two listeners. Each read loop waits with
 * WaitReadable under the caller's timeout, so it ends on timeout, close or error. ReadFrame and
 * WaitForClose both collect a 6-byte header and hand it to FinishFrame, which checks it and
 * fetches the payload.
 */
#include "tests/support/fake_server.h"

#include <gtest/gtest.h>

#include <cstring>

namespace testing_support {
namespace {

constexpr size_t kHeaderSize = 6;
constexpr uint16_t kClientBit = 0x2000;
// The largest length a client frame may claim; anything larger fails before any data is read.
constexpr int kMaxClientData = 994;

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void PutWord(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

}  // namespace

std::vector<uint8_t> ServerFrameWithLength(uint16_t destination, uint16_t type, uint16_t length,
                                           const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out;
  PutWord(out, destination);
  PutWord(out, type);
  PutWord(out, length);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

std::vector<uint8_t> ServerFrame(uint16_t destination, uint16_t type,
                                 const std::vector<uint8_t>& data) {
  // The length is data.size() cut to 16 bits; ServerFrameWithLength lets a test claim another one.
  return ServerFrameWithLength(destination, type, static_cast<uint16_t>(data.size()), data);
}

std::vector<uint8_t> TextBytes(const char* text) {
  // Includes the terminator: "ab" gives 3 bytes.
  return std::vector<uint8_t>(text, text + std::strlen(text) + 1);
}

std::vector<uint8_t> JoinFrames(const std::vector<std::vector<uint8_t>>& frames) {
  std::vector<uint8_t> out;
  for (const auto& f : frames) out.insert(out.end(), f.begin(), f.end());
  return out;
}

FakeStream::FakeStream(FakePeer& peer, std::vector<uint8_t> block, size_t max_blocks)
    : thread_([this, &peer, block = std::move(block), max_blocks] {
        while (!stop_ && blocks_ < max_blocks && peer.Send(block)) ++blocks_;
      }) {}

void FakeStream::Stop() {
  // Set before joining so the loop ends after its current send; the joinable check makes repeated
  // Stop calls, including the destructor's, harmless.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

FakePeer::FakePeer(platform::TcpSocket socket) : socket_(std::move(socket)) {
  socket_.SetTimeouts(kPeerTimeoutMs);
}

bool FakePeer::Send(std::span<const uint8_t> bytes) {
  size_t at = 0;
  // A send may take only part of the bytes, so it loops; any status other than kOk ends with
  // false.
  while (at < bytes.size()) {
    platform::IoResult r = socket_.Send(bytes.data() + at, bytes.size() - at);
    if (r.status != platform::IoStatus::kOk) return false;
    at += r.bytes;
  }
  return true;
}

bool FakePeer::ReadExactly(uint8_t* out, size_t size, int timeout_ms) {
  size_t have = 0;
  while (have < size) {
    if (!socket_.WaitReadable(timeout_ms)) return false;
    platform::IoResult r = socket_.Receive(out + have, size - have);
    if (r.status != platform::IoStatus::kOk) return false;
    have += r.bytes;
  }
  return true;
}

bool FakePeer::FinishFrame(const uint8_t* header, ClientFrame* frame, int timeout_ms) {
  frame->destination = Word(header);
  frame->type = Word(header + 2);
  // Type 0x2005 gives letter 5.
  frame->letter = frame->type & 0x0FFF;
  // Read as signed so claims above 0x7FFF come out negative and fail the check.
  auto length = static_cast<int16_t>(Word(header + 4));
  EXPECT_EQ(frame->destination, 0) << "client frames go to destination 0";
  EXPECT_TRUE(frame->type & kClientBit) << "client frame type 0x" << std::hex << frame->type;
  EXPECT_GE(length, 0);
  EXPECT_LE(length, kMaxClientData);
  // Each failed EXPECT above is already a test failure; returning false stops the caller from
  // reading an untrusted payload.
  if (frame->destination != 0 || !(frame->type & kClientBit) || length < 0 ||
      length > kMaxClientData) {
    return false;
  }
  frame->data.assign(length, 0);
  // A zero length skips the read, leaving data empty.
  return length == 0 || ReadExactly(frame->data.data(), length, timeout_ms);
}

bool FakePeer::ReadFrame(ClientFrame* frame, int timeout_ms) {
  uint8_t header[kHeaderSize];
  return ReadExactly(header, kHeaderSize, timeout_ms) && FinishFrame(header, frame, timeout_ms);
}

bool FakePeer::WaitForClose(std::vector<ClientFrame>* frames, int timeout_ms) {
  for (;;) {
    if (!socket_.WaitReadable(timeout_ms)) return false;
    uint8_t header[kHeaderSize];
    // One byte first tells a close (no byte) apart from the start of another frame; it lands in
    // header[0].
    platform::IoResult r = socket_.Receive(header, 1);
    // A reset counts as closed too.
    if (r.status == platform::IoStatus::kClosed || r.status == platform::IoStatus::kFailed) {
      return true;
    }
    if (r.status != platform::IoStatus::kOk) return false;
    // A frame still arrived before the close.
    ClientFrame frame;
    // The rest of the header then goes through the same checks as ReadFrame.
    if (!ReadExactly(header + 1, kHeaderSize - 1, timeout_ms) ||
        !FinishFrame(header, &frame, timeout_ms)) {
      return false;
    }
    if (frames != nullptr) frames->push_back(std::move(frame));
  }
}

bool FakePeer::NothingArrives(int timeout_ms) { return !socket_.WaitReadable(timeout_ms); }

FakeServer::FakeServer(int receive_bytes) {
  EXPECT_TRUE(login_.Listen(0, receive_bytes));
  EXPECT_TRUE(redirect_.Listen(0, receive_bytes));
}

std::unique_ptr<FakePeer> FakeServer::AcceptLogin(int timeout_ms) {
  platform::TcpSocket s = login_.Accept(timeout_ms);
  // A socket that is not open after Accept means the wait timed out, and the caller gets null.
  return s.IsOpen() ? std::make_unique<FakePeer>(std::move(s)) : nullptr;
}

std::unique_ptr<FakePeer> FakeServer::AcceptRedirect(int timeout_ms) {
  platform::TcpSocket s = redirect_.Accept(timeout_ms);
  return s.IsOpen() ? std::make_unique<FakePeer>(std::move(s)) : nullptr;
}

}  // namespace testing_support
