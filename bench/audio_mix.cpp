// The mixer's pass on the output thread: 16 buffers (the client's effect and
// its 15 duplicates, at once) mixed into one SDL-sized block of 1,024 frames.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/audio.h"
#include "platform/audio_backend.h"
#include "platform/audio_headless.h"

namespace {

void BM_MixSixteenBuffers(benchmark::State& state) {
  platform::headless::ResetAudio();
  platform::headless::SetAudioOutputRate(44100);
  platform::AudioDevice* device = nullptr;
  platform::AudioDevice::Create(&device);
  // Mono 8-bit PCM at 22050 samples a second, half the output rate set above; 22050 bytes below is
  // one second.
  platform::WaveFormat format{platform::kWaveFormatPcm, 1, 22050, 22050, 1, 8, 0};
  platform::SoundBufferDesc desc;
  desc.flags = platform::kBufferStatic | platform::kBufferControlVolume |
               platform::kBufferControlPan | platform::kBufferControlFrequency;
  desc.bytes = 22050;
  desc.format = &format;
  std::vector<platform::SoundBuffer*> buffers(16);
  device->CreateSoundBuffer(desc, &buffers[0]);
  // The 15 duplicates share the first buffer's sound, like the client's repeated effect.
  for (size_t i = 1; i < buffers.size(); ++i) device->DuplicateSoundBuffer(buffers[0], &buffers[i]);
  for (size_t i = 0; i < buffers.size(); ++i) {
    // Volumes step down from 0 to -1500 and pans run from -4000 to 3500 in steps of 500, so no two
    // buffers mix alike.
    buffers[i]->SetVolume(-static_cast<int32_t>(i) * 100);
    buffers[i]->SetPan(static_cast<int32_t>(i) * 500 - 4000);
    // Looping keeps all 16 playing through every timed pass.
    buffers[i]->Play(platform::kPlayLooping);
  }
  // Room for 1,024 frames of two 16-bit samples each.
  std::vector<int16_t> out(2 * 1024);
  for (auto _ : state) {
    platform::MixAudio(out.data(), 1024);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * 1024);
  for (platform::SoundBuffer* b : buffers) b->Release();
  device->Release();
}
BENCHMARK(BM_MixSixteenBuffers);

}  // namespace
