// Writes the client's jump sound: a short 8-bit mono wave (a rising chirp
// that dies away), loaded by the client as its "JUMP" resource.
//
//   make_jump_wav OUTPUT.wav
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

constexpr uint32_t kRate = 22050;
constexpr uint32_t kSamples = kRate / 4;  // a quarter of a second
constexpr double kPi = 3.14159265358979323846;

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

void PutId(std::vector<uint8_t>& out, const char* id) { out.insert(out.end(), id, id + 4); }

std::vector<uint8_t> Samples() {
  std::vector<uint8_t> samples(kSamples);
  double phase = 0.0;
  for (uint32_t i = 0; i < kSamples; ++i) {
    double t = static_cast<double>(i) / kSamples;
    double frequency = 220.0 + 660.0 * t;  // rising pitch
    double envelope = std::exp(-4.0 * t) * (1.0 - std::exp(-200.0 * t));
    phase += 2.0 * kPi * frequency / kRate;
    double value = std::sin(phase) * envelope * 100.0;
    samples[i] = static_cast<uint8_t>(128 + std::lround(value));
  }
  return samples;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_jump_wav OUTPUT.wav\n");
    return 2;
  }
  std::vector<uint8_t> data = Samples();
  std::vector<uint8_t> out;
  PutId(out, "RIFF");
  Put32(out, static_cast<uint32_t>(4 + 8 + 16 + 8 + data.size() + (data.size() & 1)));
  PutId(out, "WAVE");
  PutId(out, "fmt ");
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, 1);  // mono
  Put32(out, kRate);
  Put32(out, kRate);  // bytes per second
  Put16(out, 1);      // block size
  Put16(out, 8);      // bits
  PutId(out, "data");
  Put32(out, static_cast<uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  if (data.size() & 1) out.push_back(0);
  std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  if (!file) {
    std::fprintf(stderr, "make_jump_wav: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
