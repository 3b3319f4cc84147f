// Sound statements (SOUNDDEFINITION, SOUNDINSTANCE) and the wave data they
// name.
#include "engine/core/dictionary.h"
#include "engine/core/memory.h"
#include "engine/core/object.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "engine/scene/sound.h"
#include "engine/scene/wave.h"
#include "engine/worldfile/parser_context.h"
#include "engine/worldfile/statement_actions.h"

namespace vxe {

namespace {

// Flag bits of the settings: POSITIONBASED amounts, then the ON switches.
constexpr uint32_t kAmountBits[3] = {0x100, 0x80, 0x20};
constexpr uint32_t kSwitchBits[kSoundSwitchCount] = {0x2, 0x10, 0x1, 0x4, 0x8, 0x40, 0x200};

}  // namespace

// Stores one of the three amounts in the shared ParseState. The index must be below 3, which is
// how far parSoundFlags reads. parDefineSound and parCreateSound later read the amount, its given
// mark and its POSITIONBASED mark.
void parSetSoundAmount(ParseState* state, int32_t which, int32_t given, int32_t positionBased,
                       float amount) {
  state->sound.amountGiven[which] = given;
  state->sound.positionBased[which] = positionBased;
  state->sound.amount[which] = amount;
}

// Stores one switch for the sound statement that follows. parSoundFlags treats only a value of 1
// as set. parCreateSound skips any negative switch and treats immediate and temporary as set only
// at 1.
void parSetSoundSwitch(ParseState* state, int32_t which, int32_t value) {
  state->sound.switches[which] = value;
}

// Builds the definition's flag word. An amount adds its bit only when it was both given and
// position-based, and a switch adds its bit only when it is exactly 1. For example, amountGiven
// {1,1,0} with positionBased {1,0,1} and all switches 0 gives 0x100.
uint32_t parSoundFlags(const SoundSettings& settings) {
  uint32_t flags = 0;
  for (int i = 0; i < 3; ++i) {
    if (settings.amountGiven[i] && settings.positionBased[i]) flags |= kAmountBits[i];
  }
  for (int i = 0; i < kSoundSwitchCount; ++i) {
    if (settings.switches[i] == 1) flags |= kSwitchBits[i];
  }
  return flags;
}

WaveDefinition* parDefineWave(ParserContext* context, const char* fileName, const char* tag) {
  // Without a TAG, the wave is entered under its file name.
  const char* name = tag != nullptr ? tag : fileName;
  WaveDefinition* wave = DefineWave(context->world, name, fileName, context->archive);
  if (wave == nullptr) {
    // The message names the container by whether an archive is open in the context.
    parError(context, "cannot define %s from wave data %s in %s file", name, fileName,
             context->archive != nullptr ? "WAD" : "BMP");
  }
  return wave;
}

// Takes ownership of all five strings, and the guards free them on every return. The dry wave is
// required and the wet wave is optional. If either cannot be defined, the statement fails before
// DefineSound. A negative voice count is passed as 0, and the times are passed as unsigned.
int32_t parDefineSound(ParserContext* context, ParseState* state, char* tag, char* dryFile,
                       char* dryTag, char* wetFile, char* wetTag, int32_t voices, int32_t deltaTime,
                       int32_t destroyTime) {
  FreeGuard<char> ownedTag(tag);
  FreeGuard<char> ownedDryFile(dryFile);
  FreeGuard<char> ownedDryTag(dryTag);
  FreeGuard<char> ownedWetFile(wetFile);
  FreeGuard<char> ownedWetTag(wetTag);
  WaveDefinition* dry = parDefineWave(context, dryFile, dryTag);
  if (dry == nullptr) return 1;
  WaveDefinition* wet = nullptr;
  if (wetFile != nullptr) {
    wet = parDefineWave(context, wetFile, wetTag);
    if (wet == nullptr) return 1;
  }
  // The amounts and the flag word come from what parSetSoundAmount and parSetSoundSwitch left in
  // the parse state.
  const SoundSettings& s = state->sound;
  // The result is not checked: a refused definition is simply not made, and
  // an instance that names it reports the missing definition.
  DefineSound(context->world, tag, dry, wet, voices < 0 ? 0u : static_cast<uint32_t>(voices),
              s.amount[kSoundSettingVolume], s.amount[kSoundSettingPan],
              s.amount[kSoundSettingDoppler], 0, parSoundFlags(s), static_cast<uint32_t>(deltaTime),
              static_cast<uint32_t>(destroyTime));
  return 0;
}

// Looks up the definition, creates the instance, then tags and registers it. It then applies the
// amounts, the switches and the end and destroy times, in that order. The first step that fails
// reports, and done deletes the instance before returning 1.
int32_t parCreateSound(ParserContext* context, ParseState* state, char* definitionName, char* tag,
                       const float* position, int32_t beginTime, int32_t deltaTime,
                       int32_t destroyTime) {
  World* world = context->world;
  FreeGuard<char> ownedDefinitionName(definitionName);
  FreeGuard<char> ownedTag(tag);
  SoundInstance* sound = nullptr;
  // The lambda captures sound by reference, so a failure after CreateSound sees the new instance
  // and deletes it.
  auto done = [&](int32_t result) {
    // A statement that fails leaves no sound half set up.
    if (result != 0 && sound != nullptr) DeleteSound(world, sound);
    return result;
  };
  void* definition = FindEntryInDictionary(world, definitionName);
  // Anything else under that name, or nothing at all, fails the statement.
  if (ObjectTypeOf(definition) != kSoundDefinition) {
    parError(context, "no definition for sound: %s", definitionName);
    return done(1);
  }
  sound = CreateSound(world, static_cast<SoundDefinition*>(definition), position,
                      static_cast<uint32_t>(beginTime));
  if (sound == nullptr) {
    parError(context, "could not create sound instance");
    return done(1);
  }
  if (tag != nullptr) {
    if (SetSoundTag(world, sound, tag) != 0) {
      parError(context, "could not set sound tag");
      return done(1);
    }
    // A tag already in the dictionary is refused before adding, so a duplicate tag fails the
    // statement and the new sound is deleted.
    if (FindEntryInDictionary(world, tag) != nullptr || AddEntryToDictionary(world, sound) != 0) {
      parError(context, "could not add sound to dictionary");
      return done(1);
    }
  }
  const SoundSettings& s = state->sound;
  // Reports only on failure and returns the failure, so each || chain below stops at the first
  // setter that fails.
  auto step = [&](bool failed, const char* message) {
    if (failed) parError(context, "%s", message);
    return failed;
  };
  if (s.amountGiven[kSoundSettingVolume]) {
    // Base volume first, then dampening taken from the POSITIONBASED mark.
    if (step(SetSoundBaseVolume(sound, s.amount[kSoundSettingVolume]) != 0,
             "cannot set sound base volume") ||
        step(SetSoundVolumeDampening(sound, s.positionBased[kSoundSettingVolume]) != 0,
             "cannot set sound volume dampening")) {
      return done(1);
    }
  }
  if (s.amountGiven[kSoundSettingPan]) {
    const int32_t positional = s.positionBased[kSoundSettingPan];
    // Panning mode follows the POSITIONBASED mark. A fixed panning amount is set only when panning
    // is not position-based.
    if (step(SetSoundPanning(sound, positional) != 0, "cannot set sound panning") ||
        (!positional && step(SetSoundPanningAmount(sound, s.amount[kSoundSettingPan]) != 0,
                             "cannot set sound panning amount"))) {
      return done(1);
    }
  }
  if (s.amountGiven[kSoundSettingDoppler]) {
    // The Doppler amount is set before the Doppler effect mode, which takes the POSITIONBASED
    // mark.
    if (step(SetSoundDopplerAmount(sound, s.amount[kSoundSettingDoppler]) != 0,
             "cannot set sound doppler amount") ||
        step(SetSoundDopplerEffect(sound, s.positionBased[kSoundSettingDoppler]) != 0,
             "cannot set sound doppler effect")) {
      return done(1);
    }
  }
  const int32_t* sw = s.switches;
  // Immediate and temporary act only on a switch of exactly 1. The other switches pass any value
  // of 0 or more to their setter and skip negatives. Short-circuiting means that after one failure
  // none of the later switches are applied.
  if ((sw[kSoundSwitchImmediate] == 1 &&
       step(MakeSoundImmediate(world, sound) != 0, "cannot make sound immediate")) ||
      (sw[kSoundSwitchUpdate] >= 0 && step(SetSoundUpdateMode(sound, sw[kSoundSwitchUpdate]) != 0,
                                           "cannot set sound update mode")) ||
      (sw[kSoundSwitchTemporary] == 1 &&
       step(MakeSoundTemporary(world, sound) != 0, "cannot make sound temporary")) ||
      (sw[kSoundSwitchInterrupt] >= 0 &&
       step(SetSoundInterruptMode(sound, sw[kSoundSwitchInterrupt]) != 0,
            "cannot set sound interrupt mode")) ||
      (sw[kSoundSwitchSync] >= 0 &&
       step(SetSoundSyncMode(sound, sw[kSoundSwitchSync]) != 0, "cannot set sound sync mode")) ||
      (sw[kSoundSwitchReverb] >= 0 && step(SetSoundReverbMode(sound, sw[kSoundSwitchReverb]) != 0,
                                           "cannot set sound reverb mode")) ||
      (sw[kSoundSwitchLoop] >= 0 &&
       step(SetSoundLooping(sound, sw[kSoundSwitchLoop]) != 0, "cannot set sound looping"))) {
    return done(1);
  }
  // A time of 0 leaves that time unset on the instance.
  if ((deltaTime != 0 && step(SetSoundEndTime(sound, static_cast<uint32_t>(deltaTime)) != 0,
                              "cannot set sound end time")) ||
      (destroyTime != 0 && step(SetSoundDestroyTime(sound, static_cast<uint32_t>(destroyTime)) != 0,
                                "cannot set sound destroy time"))) {
    return done(1);
  }
  return done(0);
}

}  // namespace vxe
