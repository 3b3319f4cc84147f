// A scripted game server for trying the built game on a desktop: it listens
// on 127.0.0.1 at the given port and either plays one session or takes no
// connection at all.
//
//   test_server play PORT     one session: the go-ahead, the login, the own
//                             player's record; then one line on standard
//                             output per letter from the game, and "closed"
//                             when the game hangs up; exits after that
//   test_server jam PORT      listens with a full queue and never accepts:
//                             a connect to the port stays unanswered, as
//                             behind a firewall that drops it; says
//                             "jammed" once it is so, then holds
//
// Lines written in play mode: "listening", "login NAME", "in world",
// "say TEXT", "save", "logout", "letter TYPE" for any other, "closed".
// Every wait is bounded: no game within a minute ends the run (play), and
// jam ends after ten minutes.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "client/letter_types.h"
#include "client/mailbox.h"
#include "client/net_connection.h"
#include "client/records.h"
#include "client/wire_bodies.h"
#include "platform/socket.h"
#include "tools/jammed_listener.h"

namespace {

constexpr int kAcceptMs = 60 * 1000;
constexpr int kIdleMs = 60 * 1000;
constexpr int kJamLifetimeMs = 10 * 60 * 1000;

struct Frame {
  uint16_t letter = 0;
  std::vector<uint8_t> data;
};

bool SendAll(platform::TcpSocket& socket, const uint8_t* bytes, size_t size) {
  while (size > 0) {
    platform::IoResult r = socket.Send(bytes, size);
    if (r.status != platform::IoStatus::kOk) return false;
    bytes += r.bytes;
    size -= r.bytes;
  }
  return true;
}

// One server letter to box `box`.
bool SendLetter(platform::TcpSocket& socket, uint16_t box, uint16_t letter,
                const void* data = nullptr, size_t size = 0) {
  std::vector<uint8_t> bytes(client::kWireHeaderSize + size);
  client::WriteWireHeader(
      {box, static_cast<uint16_t>(letter | client::kServerTypeBit), static_cast<int16_t>(size)},
      bytes.data());
  if (size > 0) std::memcpy(bytes.data() + client::kWireHeaderSize, data, size);
  return SendAll(socket, bytes.data(), bytes.size());
}

// False when the game closed, went silent for `timeout_ms` or sent bytes
// that are no letter.
bool ReadExactly(platform::TcpSocket& socket, uint8_t* out, size_t size, int timeout_ms) {
  while (size > 0) {
    if (!socket.WaitReadable(timeout_ms)) return false;
    platform::IoResult r = socket.Receive(out, size);
    if (r.status != platform::IoStatus::kOk) return false;
    out += r.bytes;
    size -= r.bytes;
  }
  return true;
}

bool ReadFrame(platform::TcpSocket& socket, Frame* frame, int timeout_ms) {
  uint8_t header[client::kWireHeaderSize];
  if (!ReadExactly(socket, header, sizeof header, timeout_ms)) return false;
  client::WireHeader h = client::ReadWireHeader(header);
  if (h.length < 0 || h.length > client::kMaxWireData) return false;
  frame->letter = h.type & client::kLetterTypeMask;
  frame->data.assign(static_cast<size_t>(h.length), 0);
  return ReadExactly(socket, frame->data.data(), frame->data.size(), timeout_ms);
}

// The text of a letter, up to its terminator or the end of the data.
std::string Text(const Frame& frame) {
  const char* begin = reinterpret_cast<const char*>(frame.data.data());
  return std::string(begin, strnlen(begin, frame.data.size()));
}

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// The go-ahead, then the login letter; its name (before the colon) or "".
std::string TakeLogin(platform::TcpSocket& socket) {
  if (!SendLetter(socket, client::kApplicationBoxId, client::MSG_CONNECT)) return "";
  Frame frame;
  while (ReadFrame(socket, &frame, kIdleMs)) {
    if (frame.letter != client::MSG_LOGIN) continue;
    std::string text = Text(frame);
    return text.substr(0, text.find(':'));
  }
  return "";
}

int Play(platform::TcpListener& listener) {
  platform::TcpSocket socket = listener.Accept(kAcceptMs);
  if (!socket.IsOpen()) {
    Say("no game");
    return 1;
  }
  std::string name = TakeLogin(socket);
  if (name.empty()) {
    Say("no login");
    return 1;
  }
  Say("login " + name);
  // The own record as a solo start has it, under the login's name.
  client::CPlayer player;
  std::snprintf(player.name, sizeof player.name, "%s", name.c_str());
  auto body = client::WritePlayerBody(player);
  if (!SendLetter(socket, client::kApplicationBoxId, client::MSG_PLAYER_ENTER, body.data(),
                  body.size())) {
    Say("closed");
    return 0;
  }
  Frame frame;
  while (ReadFrame(socket, &frame, kIdleMs)) {
    switch (frame.letter) {
      case client::MSG_IN_WORLD: Say("in world"); break;
      case client::MSG_SAY: Say("say " + Text(frame)); break;
      case client::MSG_SAVE_CHARACTER: Say("save"); break;
      case client::MSG_LOGOUT: Say("logout"); break;
      case client::MSG_PLAYER_UPDATE: break;  // every step; says nothing here
      default: Say("letter " + std::to_string(frame.letter)); break;
    }
  }
  Say("closed");
  return 0;
}

int Jam(uint16_t port) {
  testing_support::JammedListener jammed;
  if (!jammed.Jam(port)) {
    std::fprintf(stderr, "test_server: cannot jam 127.0.0.1:%u\n", port);
    Say("not jammed");
    return 1;
  }
  Say("jammed");
  std::this_thread::sleep_for(std::chrono::milliseconds(kJamLifetimeMs));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc == 3 ? argv[1] : "";
  if (mode != "play" && mode != "jam") {
    std::fprintf(stderr, "usage: test_server play|jam PORT\n");
    return 2;
  }
  if (mode == "jam") return Jam(static_cast<uint16_t>(std::atoi(argv[2])));
  platform::TcpListener listener;
  if (!listener.Listen(static_cast<uint16_t>(std::atoi(argv[2])))) {
    std::fprintf(stderr, "test_server: cannot listen on 127.0.0.1:%s\n", argv[2]);
    return 1;
  }
  Say("listening");
  return Play(listener);
}
