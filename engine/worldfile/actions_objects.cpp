// Statements that define single objects: light definitions and point
// lights, bitmaps and simple sprites, track definitions and instances.
#include "engine/core/dictionary.h"
#include "engine/core/memory.h"
#include "engine/core/object.h"
#include "engine/core/quaternion.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "engine/scene/bitmap_info.h"
#include "engine/scene/light.h"
#include "engine/scene/simple_sprite.h"
#include "engine/scene/track.h"
#include "engine/worldfile/parser_context.h"
#include "engine/worldfile/statement_actions.h"

namespace vxe {

namespace {

// Whether a tag may be entered for a new object: a second object under the
// same tag would make look-ups of it return either one.
bool TagFree(World* world, const char* tag) { return FindEntryInDictionary(world, tag) == nullptr; }

}  // namespace

// ---- Lights -----------------------------------------------------------------

int32_t parBeginLightLevels(ParserContext* context, ParseState* state, int32_t count) {
  // Starts the float array of a light's levels. NUMFRAMES names the count, which the level lines
  // that follow must fill.
  return parBeginArray(context, &state->levels, sizeof(float), count, "NUMFRAMES");
}

int32_t parAddLightLevel(ParserContext* context, ParseState* state, float level) {
  return parAddItem(context, &state->levels, "NUMFRAMES", level);
}

// Defines a light from the levels collected since parBeginLightLevels. The levels array is freed
// on every path, so the next light starts from an empty array.
int32_t parDefineLight(ParserContext* context, ParseState* state, char* tag, int32_t currentLevel,
                       int32_t sleep, int32_t skipFrames) {
  FreeGuard<char> ownedTag(tag);
  const int32_t count = parArrayCount(&state->levels);
  LightDefinition* definition = nullptr;
  // A level index outside the levels would be read past them.
  if (currentLevel >= 0 && currentLevel < count) {
    // With 3 levels, a current level of 0 to 2 reaches DefineLight. A level of 3 or -1 leaves the
    // definition null and is reported as a failed definition below.
    definition =
        DefineLight(context->world, tag, static_cast<uint32_t>(count),
                    static_cast<const float*>(parArrayData(&state->levels)),
                    static_cast<uint32_t>(currentLevel), static_cast<uint32_t>(sleep), skipFrames);
  }
  parArrayFree(&state->levels);
  if (definition == nullptr) {
    parError(context, "could not create light definition");
    return 1;
  }
  return 0;
}

int32_t parCreatePointLight(ParserContext* context, char* tag, const float* position,
                            char* lightName, float radius) {
  World* world = context->world;
  FreeGuard<char> ownedTag(tag);
  FreeGuard<char> ownedLightName(lightName);
  // The point light is built in steps: the named definition is found, a light instance is made
  // from it, a point light is made around that instance at the position and radius, and the tag is
  // entered last.
  void* definition = FindEntryInDictionary(world, lightName);
  // A nonzero result takes the missing-definition branch, so an object of any other kind under
  // that name is refused here as well.
  if (IsLightDefinition(definition) != 0) {
    parError(context, "no definition for point light: %s", lightName);
    return 1;
  }
  LightInstance* light = CreateLight(world, static_cast<LightDefinition*>(definition));
  if (light == nullptr) {
    parError(context, "could create find LightPoint");
    return 1;
  }
  PointLight* pointLight = CreatePointLight(world, light, position, radius);
  if (pointLight == nullptr) {
    // The light instance made for this point light is deleted, so the failed statement leaves no
    // stray light.
    DeleteLight(world, light);
    parError(context, "could not create point light");
    return 1;
  }
  if (tag != nullptr) {
    if (SetPointLightTag(world, pointLight, tag) != 0) {
      parError(context, "could not set point light tag");
      return 1;
    }
    // The tag is set on the point light before the uniqueness check. A tag already in the
    // dictionary makes the statement fail instead of entering a second object under it.
    if (!TagFree(world, tag) || AddEntryToDictionary(world, pointLight) != 0) {
      parError(context, "could not add point light to dictionary");
      return 1;
    }
  }
  return 0;
}

// ---- Bitmaps and simple sprites ---------------------------------------------

int32_t parBeginFrames(ParserContext* context, ParseState* state, int32_t count) {
  return parBeginArray(context, &state->frames, sizeof(BMInfoHandle), count, "NUMFRAMES");
}

int32_t parAddFrame(ParserContext* context, ParseState* state, char* fileName, char* tag) {
  FreeGuard<char> ownedFileName(fileName);
  FreeGuard<char> ownedTag(tag);
  // The frame's slot is reserved before the bitmap is defined, so a line beyond the announced
  // count defines nothing. The bitmap is read from the context's archive when there is one, else
  // from a file, and the message names which.
  auto* slot = static_cast<BMInfoHandle*>(parNextItem(context, &state->frames, "NUMFRAMES"));
  if (slot == nullptr) return 1;
  BMInfoHandle bitmap = vxeDefineBMInfo(context->world, tag, fileName, context->archive);
  if (bitmap == nullptr) {
    parError(context, "cannot define %s from bitmap %s in %s file", tag, fileName,
             context->archive != nullptr ? "WAD" : "BMP");
    return 1;
  }
  *slot = bitmap;
  return 0;
}

int32_t parDefineSimpleSprite(ParserContext* context, ParseState* state, char* tag,
                              int32_t currentFrame, int32_t sleep, int32_t skipFrames) {
  FreeGuard<char> ownedTag(tag);
  const int32_t count = parArrayCount(&state->frames);
  // The count is the number of frames actually added. The frames array is freed right after the
  // call, whatever its result.
  SimpleSpriteDefinition* definition = DefineSimpleSprite(
      context->world, tag, count, static_cast<const BMInfoHandle*>(parArrayData(&state->frames)),
      currentFrame, sleep, skipFrames);
  parArrayFree(&state->frames);
  if (definition == nullptr) {
    parError(context, "could not create simple sprite definition");
    return 1;
  }
  return 0;
}

// ---- Tracks -----------------------------------------------------------------

int32_t parBeginTrackFrames(ParserContext* context, ParseState* state, int32_t count) {
  return parBeginArray(context, &state->trackFrames, sizeof(TrackFrame), count, "NUMFRAMES");
}

int32_t parAddTrackFrame(ParserContext* context, ParseState* state, float scale, int32_t a1,
                         int32_t a2, int32_t a3, float x, float y, float z) {
  auto* frame = static_cast<TrackFrame*>(parNextItem(context, &state->trackFrames, "NUMFRAMES"));
  if (frame == nullptr) return 1;
  // The key frame's angles reach the quaternion in the order a2, a3, a1.
  QuaternionFromEuler(static_cast<float>(a2), static_cast<float>(a3), static_cast<float>(a1),
                      &frame->rotation);
  frame->position[0] = x;
  frame->position[1] = y;
  frame->position[2] = z;
  frame->scale = scale;
  frame->syncKey = 0;
  return 0;
}

int32_t parDefineTrack(ParserContext* context, ParseState* state, char* tag) {
  FreeGuard<char> ownedTag(tag);
  const int32_t count = parArrayCount(&state->trackFrames);
  // Detaching moves the frames out of the reader's array. The guard frees them on every return
  // unless the definition took them over.
  FreeGuard<TrackFrame> frames(static_cast<TrackFrame*>(parArrayDetach(&state->trackFrames)));
  TrackDefinition* definition = DefineTrack(context->world, tag, count, frames.get());
  if (definition == nullptr) {
    parError(context, "could not define track: %s", tag);
    return 1;
  }
  // The definition takes the frames over only when it is new.
  if (definition->frames == frames.get()) frames.release();
  return 0;
}

int32_t parCreateTrackInstance(ParserContext* context, char* tag, char* definitionName,
                               int32_t reverse, int32_t interpolate, int32_t sleep) {
  World* world = context->world;
  FreeGuard<char> ownedTag(tag);
  FreeGuard<char> ownedDefinitionName(definitionName);
  void* definition = FindEntryInDictionary(world, definitionName);
  if (IsTrackDefinition(definition) == 0) {
    parError(context, "no track definition for %s", definitionName);
    return 1;
  }
  // The instance is made, then given its tag, then entered in the dictionary. Reverse,
  // interpolation and frame time are set only after it is entered.
  TrackInstance* track = CreateTrack(world, static_cast<TrackDefinition*>(definition));
  if (track == nullptr) {
    parError(context, "could not create track: %s", tag);
    return 1;
  }
  // The instance keeps the tag string itself.
  track->header.tag = ownedTag.release();
  if (!TagFree(world, tag) || AddEntryToDictionary(world, track) != 0) {
    parError(context, "PostActorCreate: could not add track inst to dictionary");
    return 1;
  }
  SetTrackReverse(track, reverse);
  SetTrackInterpolate(track, interpolate);
  SetTrackFrameTime(track, sleep);
  return 0;
}

}  // namespace vxe
