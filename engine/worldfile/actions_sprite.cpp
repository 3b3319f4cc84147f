// Sprite definitions (2D, 3D, 4D, particle, composite, hierarchical) and the
// polyhedron and sphere-list volume definitions. Each statement collects its
// parts in the parse state and defines the object at its END keyword.
#include <cmath>
#include <cstring>

#include "engine/core/dictionary.h"
#include "engine/core/float_math.h"
#include "engine/core/memory.h"
#include "engine/core/object.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "engine/scene/bitmap_info.h"
#include "engine/scene/composite_sprite.h"
#include "engine/scene/hierarchical_sprite.h"
#include "engine/scene/particle_sprite.h"
#include "engine/scene/polyhedron.h"
#include "engine/scene/sphere_list.h"
#include "engine/scene/sprite2d.h"
#include "engine/scene/sprite3d.h"
#include "engine/scene/sprite4d.h"
#include "engine/scene/track.h"
#include "engine/worldfile/parser_context.h"
#include "engine/worldfile/statement_actions.h"

namespace vxe {

namespace {

// BOUNDINGRADIUS absent or 0 stands for 1.
float RadiusOrOne(float radius) { return radius == 0.0f ? 1.0f : radius; }

// Whether the tag already names a definition of this kind: the Define call
// then returns that definition and takes over nothing of the statement's.
bool ExistingDefinition(World* world, const char* tag, int32_t type) {
  // An untagged statement never matches, so it always makes a new definition.
  return tag != nullptr && ObjectTypeOf(FindEntryInDictionary(world, tag)) == type;
}

// Each collected render info holds a texture, which is discarded through the parser, and a
// coordinate buffer, which is freed.
void FreeRenderInfoArray(ParserContext* context, ParseArray* infos) {
  auto* data = static_cast<RenderInfo*>(parArrayData(infos));
  for (int32_t i = 0; i < parArrayCount(infos); ++i) {
    parDiscardObject(context, data[i].texture);
    _vxeFree(data[i].uvs);
  }
  parArrayFree(infos);
}

// Holds buffers detached during a statement, such as heading frame lists and sub-DAG child arrays.
// They are freed together once the definition is made or refused.
void FreeMemoryBlocks(ParseState* state) {
  auto* blocks = static_cast<void**>(parArrayData(&state->memoryBlocks));
  for (int32_t i = 0; i < parArrayCount(&state->memoryBlocks); ++i) _vxeFree(blocks[i]);
  parArrayFree(&state->memoryBlocks);
}

// Each pitch owns the heading array that parEndPitch detached into it.
void FreePitches(ParseArray* pitches) {
  auto* data = static_cast<Sprite2DPitch*>(parArrayData(pitches));
  for (int32_t i = 0; i < parArrayCount(pitches); ++i) _vxeFree(data[i].headings);
  parArrayFree(pitches);
}

// Discards every object pointer in the array, then frees the array itself.
void DiscardPointers(ParserContext* context, ParseArray* objects) {
  auto* data = static_cast<void**>(parArrayData(objects));
  for (int32_t i = 0; i < parArrayCount(objects); ++i) parDiscardObject(context, data[i]);
  parArrayFree(objects);
}

// Each face owns its detached index list.
void FreeFaces(ParseArray* faces) {
  auto* data = static_cast<Sprite3DFace*>(parArrayData(faces));
  for (int32_t i = 0; i < parArrayCount(faces); ++i) _vxeFree(data[i].polygon.indices);
  parArrayFree(faces);
}

// Each face owns its edge list.
void FreePolyFaces(ParseArray* faces) {
  auto* data = static_cast<EdgePolygon*>(parArrayData(faces));
  for (int32_t i = 0; i < parArrayCount(faces); ++i) _vxeFree(data[i].edges);
  parArrayFree(faces);
}

// Each component holds a sprite that is discarded with it.
void FreeParts(ParserContext* context, ParseArray* parts) {
  auto* data = static_cast<CompositePart*>(parArrayData(parts));
  for (int32_t i = 0; i < parArrayCount(parts); ++i) parDiscardObject(context, data[i].sprite);
  parArrayFree(parts);
}

// Each build owns its name, its sprite and its detached sub-DAG numbers.
void FreeDags(ParserContext* context, ParseArray* dags) {
  auto* data = static_cast<DagBuild*>(parArrayData(dags));
  for (int32_t i = 0; i < parArrayCount(dags); ++i) {
    _vxeFree(data[i].name);
    parDiscardObject(context, data[i].sprite);
    _vxeFree(data[i].subDags);
  }
  parArrayFree(dags);
}

// The vertex list is final once the faces begin: faces point into it.
void FinishSpriteVertices(ParseState* state) {
  // Only the first call detaches the array. Later calls keep it, so the faces already made still
  // point at valid vertices.
  if (state->vertexArray != nullptr) return;
  state->vertexCount = parArrayCount(&state->vertices);
  state->vertexArray = static_cast<Vector3*>(parArrayDetach(&state->vertices));
}

// Clears the pointer and count so that a later FinishSpriteVertices detaches afresh.
void FreeSpriteVertices(ParseState* state) {
  _vxeFree(state->vertexArray);
  state->vertexArray = nullptr;
  state->vertexCount = 0;
}

// Points with a value each, in two arrays under one count keyword: particle
// positions and pens, sphere centres and radii.
template <typename T>
int32_t BeginPointsAndValues(ParserContext* context, ParseArray* points, ParseArray* values,
                             int32_t count, const char* countKeyword) {
  // Both arrays are sized to the same count, and errors are reported under the one count keyword.
  if (parBeginArray(context, points, sizeof(Vector3), count, countKeyword)) return 1;
  return parBeginArray(context, values, sizeof(T), count, countKeyword);
}

template <typename T>
int32_t AddPointAndValue(ParserContext* context, ParseArray* points, ParseArray* values,
                         const char* countKeyword, const Vector3& point, T value) {
  // The point goes in before its value; a failure on either returns 1.
  if (parAddItem(context, points, countKeyword, point)) return 1;
  return parAddItem(context, values, countKeyword, value);
}

}  // namespace

// Releases everything a sprite or volume statement may have left in the parse state. Each helper
// frees what the items own and then the array itself.
void parFreeSpriteState(ParserContext* context, ParseState* state) {
  parArrayFree(&state->vertices);
  FreeSpriteVertices(state);
  FreeFaces(&state->faces);
  FreeRenderInfoArray(context, &state->faceInfos);
  parArrayFree(&state->faceLinks);
  parArrayFree(&state->pens);
  FreePitches(&state->pitches);
  parArrayFree(&state->headings);
  FreeMemoryBlocks(state);
  DiscardPointers(context, &state->spriteFrames);
  FreeParts(context, &state->parts);
  parArrayFree(&state->transforms);
  FreeDags(context, &state->dags);
  parArrayFree(&state->subDags);
  FreePolyFaces(&state->polyFaces);
  parArrayFree(&state->sphereCentres);
  parArrayFree(&state->sphereRadii);
}

// ---- 2D sprites -------------------------------------------------------------

int32_t parBegin2DSprite(ParserContext* context, ParseState* state, int32_t frameCount) {
  // NUMFRAMES must be at least 1, because every heading must hold exactly that many frames.
  if (frameCount < 1) {
    parError(context, "invalid count for %s: %d", "NUMFRAMES", frameCount);
    return 1;
  }
  state->frameCount = frameCount;
  return 0;
}

int32_t parBeginPitches(ParserContext* context, ParseState* state, int32_t count) {
  // Restarting drops any pitches left from an earlier statement.
  FreePitches(&state->pitches);
  return parBeginArray(context, &state->pitches, sizeof(Sprite2DPitch), count, "NUMPITCHES");
}

int32_t parBeginPitch(ParserContext* context, ParseState* state, int32_t pitchCap,
                      int32_t headingCount) {
  // The integer cap is kept as a float until parEndPitch copies it into the pitch.
  state->pitchCap = static_cast<float>(pitchCap);
  return parBeginArray(context, &state->headings, sizeof(Sprite2DHeading), headingCount,
                       "NUMHEADINGS");
}

int32_t parBeginHeading(ParserContext* context, ParseState* state, int32_t headingCap) {
  state->headingCap = static_cast<float>(headingCap);
  // The heading's frame list is sized from the NUMFRAMES that parBegin2DSprite stored, so that
  // call must come first.
  return parBeginFrames(context, state, state->frameCount);
}

int32_t parEndHeading(ParserContext* context, ParseState* state) {
  // Every heading holds NUMFRAMES frames: the definition copies that many
  // handles from each heading's list.
  if (parArrayCount(&state->frames) != state->frameCount) {
    parError(context, "wrong number of frames in heading");
    return 1;
  }
  auto* heading =
      static_cast<Sprite2DHeading*>(parNextItem(context, &state->headings, "NUMHEADINGS"));
  if (heading == nullptr) return 1;
  heading->headingCap = state->headingCap;
  // The frame buffer moves into the heading and is entered in memoryBlocks. FreeMemoryBlocks
  // releases it after the definition, whether or not the definition was made.
  heading->frames = static_cast<BMInfoHandle*>(parArrayDetach(&state->frames));
  if (heading->frames == nullptr) return 0;
  return parAddToMemoryBlockList(context, &state->memoryBlocks, heading->frames);
}

int32_t parEndPitch(ParserContext* context, ParseState* state) {
  auto* pitch = static_cast<Sprite2DPitch*>(parNextItem(context, &state->pitches, "NUMPITCHES"));
  if (pitch == nullptr) return 1;
  // The pitch's headings buffer is detached from the headings array; FreePitches frees it unless
  // the definition took over the pitch array.
  pitch->pitchCap = state->pitchCap;
  // The headings given, so that no heading is read past the list.
  pitch->headingCount = parArrayCount(&state->headings);
  pitch->headings = static_cast<Sprite2DHeading*>(parArrayDetach(&state->headings));
  return 0;
}

// Checks the coordinate count, then defines the sprite unless the tag already names a 2D sprite
// definition. The render spec, an unused volume, the pitches and the memory blocks are released on
// every path.
int32_t parDefine2DSprite(ParserContext* context, ParseState* state, char* tag, const float* centre,
                          int32_t currentFrame, int32_t sleep, int32_t skipFrames,
                          const float* size, RenderSpec* spec, void* volume, float boundingRadius) {
  FreeGuard<char> ownedTag(tag);
  World* world = context->world;
  int32_t result = 0;
  if (parCheckUVCount(context, spec, -1)) {
    result = 1;
  } else if (!ExistingDefinition(world, tag, kSprite2DDefinition)) {
    Sprite2DDefinition* definition = Define2DSprite(
        world, tag, state->frameCount, parArrayCount(&state->pitches),
        static_cast<Sprite2DPitch*>(parArrayData(&state->pitches)), size[0], size[1], &spec->info,
        currentFrame, sleep, skipFrames, centre, volume, RadiusOrOne(boundingRadius));
    if (definition == nullptr) {
      parError(context, "could not create 2D sprite definition");
      result = 1;
    } else {
      // On success the pitch array belongs to the definition, so it is emptied here and
      // FreePitches below frees nothing. If the tag already existed, nothing was taken and all of
      // it is freed.
      state->pitches = ParseArray{};  // taken over
      // Cleared so that only a volume the definition did not take is discarded below.
      volume = nullptr;
    }
  }
  // The definition keeps a copy of the render info without its texture.
  parFreeRenderSpec(context, spec);
  parDiscardObject(context, volume);
  FreePitches(&state->pitches);
  FreeMemoryBlocks(state);
  return result;
}

// ---- 3D sprites -------------------------------------------------------------

int32_t parBegin3DFaces(ParserContext* context, ParseState* state, int32_t count) {
  // The vertex list is fixed before any face, because faces store vertexArray.
  FinishSpriteVertices(state);
  FreeFaces(&state->faces);
  FreeRenderInfoArray(context, &state->faceInfos);
  if (parBeginArray(context, &state->faces, sizeof(Sprite3DFace), count, "NUMBSPNODES")) return 1;
  // Both side arrays are sized to the announced count. Each faceLinks item is a front and back
  // pair of face numbers.
  parArrayInit(&state->faceInfos, sizeof(RenderInfo), count);
  parArrayInit(&state->faceLinks, 2 * sizeof(int32_t), count);
  return 0;
}

int32_t parAdd3DFace(ParserContext* context, ParseState* state, RenderSpec* spec, int32_t front,
                     int32_t back) {
  // The index count is read before the check and the detach below.
  const int32_t count = parArrayCount(&state->indices);
  if (parCheckPolygonInput(context, state, spec, state->vertexCount,
                           "vertex index out of range: %d")) {
    return 1;
  }
  auto* face = static_cast<Sprite3DFace*>(parNextItem(context, &state->faces, "NUMBSPNODES"));
  // With no room for another face, the gathered polygon input is dropped.
  if (face == nullptr) return parDropPolygonInput(context, state, spec);
  auto* links = static_cast<int32_t*>(parArrayNext(&state->faceLinks));
  face->polygon.kind = kIndexedPolygon;
  face->polygon.vertexCount = count;
  face->polygon.indices = static_cast<int32_t*>(parArrayDetach(&state->indices));
  face->polygon.vertices = state->vertexArray;
  // The face's zero-based position; the third face added gets 2.
  face->faceIndex = parArrayCount(&state->faces) - 1;
  if (links == nullptr) {
    parError(context, "out of memory");
    parFreeRenderSpec(context, spec);
    return 1;
  }
  if (parAddToRenderList(context, &state->faceInfos, &spec->info)) {
    parFreeRenderSpec(context, spec);
    return 1;
  }
  // Only the spec shell is freed here.
  _vxeFree(spec);  // the list holds the copy, with its texture and coordinates
  links[0] = front;
  links[1] = back;
  // The face's plane is computed from its indexed vertices, and the result of that computation is
  // the statement's result.
  return _vxeCompute3DSpritePlane(context, &face->polygon);
}

// Resolves face links, then defines the sprite unless the tag already names a 3D sprite
// definition. The links and the vertex array are freed on every path. The faces and render infos
// are freed only if the definition did not take them.
int32_t parDefine3DSprite(ParserContext* context, ParseState* state, char* tag, int32_t gouraud2,
                          const float* centre, void* volume, float boundingRadius) {
  FreeGuard<char> ownedTag(tag);
  World* world = context->world;
  int32_t result = 0;
  if (!ExistingDefinition(world, tag, kSprite3DDefinition)) {
    const int32_t count = parArrayCount(&state->faces);
    auto* faces = static_cast<Sprite3DFace*>(parArrayData(&state->faces));
    const auto* links = static_cast<const int32_t*>(parArrayData(&state->faceLinks));
    // Children name faces by number; numbers beyond the faces given are none.
    for (int32_t i = 0; i < count; ++i) {
      // Links are 1-based. With 5 faces, a link of 3 points to faces[2], while 0 or 6 gives
      // nullptr.
      const int32_t front = links[2 * i], back = links[2 * i + 1];
      faces[i].front = front >= 1 && front <= count ? &faces[front - 1] : nullptr;
      faces[i].back = back >= 1 && back <= count ? &faces[back - 1] : nullptr;
    }
    Sprite3DDefinition* definition =
        Define3DSprite(world, tag, state->vertexCount, state->vertexArray, count, faces, gouraud2,
                       centre, static_cast<RenderInfo*>(parArrayData(&state->faceInfos)), volume,
                       RadiusOrOne(boundingRadius));
    if (definition == nullptr) {
      parError(context, "could not create 3D sprite definition");
      result = 1;
    } else {
      // Taken over by the definition, so they are emptied before the frees below.
      state->faces = ParseArray{};
      state->faceInfos = ParseArray{};
      volume = nullptr;
    }
  }
  parDiscardObject(context, volume);
  FreeFaces(&state->faces);
  FreeRenderInfoArray(context, &state->faceInfos);
  parArrayFree(&state->faceLinks);
  FreeSpriteVertices(state);
  return result;
}

// ---- 4D sprites -------------------------------------------------------------

int32_t parAddSpriteFrame(ParserContext* context, ParseState* state, void* sprite) {
  // With no room left, the frame sprite is discarded so it is not lost.
  auto* slot = static_cast<void**>(parNextItem(context, &state->spriteFrames, "NUMFRAMES"));
  if (slot == nullptr) {
    parDiscardObject(context, sprite);
    return 1;
  }
  *slot = sprite;
  return 0;
}

// Defines the sprite from the frames collected, unless the tag already names a 4D sprite
// definition. The frame array itself is always freed below.
int32_t parDefine4DSprite(ParserContext* context, ParseState* state, char* tag,
                          int32_t currentFrame, int32_t sleep, int32_t skipFrames,
                          const float* centre, void* volume, float boundingRadius) {
  FreeGuard<char> ownedTag(tag);
  World* world = context->world;
  int32_t result = 0;
  if (!ExistingDefinition(world, tag, kSprite4DDefinition)) {
    Sprite4DDefinition* definition =
        Define4DSprite(world, tag, parArrayCount(&state->spriteFrames), currentFrame, sleep,
                       skipFrames, static_cast<void* const*>(parArrayData(&state->spriteFrames)),
                       centre, volume, RadiusOrOne(boundingRadius));
    if (definition == nullptr) {
      parError(context, "could not create 4D sprite definition");
      result = 1;
    } else {
      volume = nullptr;
    }
  }
  parDiscardObject(context, volume);
  // Frames the definition referenced stay (the delete refuses them); the
  // others go.
  DiscardPointers(context, &state->spriteFrames);
  return result;
}

// ---- Particle sprites -------------------------------------------------------

int32_t parBeginParticles(ParserContext* context, ParseState* state, int32_t count) {
  // One pen byte per particle, both sized by NUMVERTICES.
  return BeginPointsAndValues<uint8_t>(context, &state->vertices, &state->pens, count,
                                       "NUMVERTICES");
}

int32_t parAddParticle(ParserContext* context, ParseState* state, float x, float y, float z,
                       int32_t pen) {
  // Only the low 8 bits of the pen are kept; a pen of 300 is stored as 44.
  return AddPointAndValue(context, &state->vertices, &state->pens, "NUMVERTICES", Vector3{x, y, z},
                          static_cast<uint8_t>(static_cast<uint32_t>(pen) & 0xFFu));
}

// Checks the coordinate count, then defines the sprite unless the tag already names a particle
// sprite definition. The positions, pens, render spec and any unused volume are released on every
// path.
int32_t parDefineParticleSprite(ParserContext* context, ParseState* state, char* tag,
                                const float* centre, int32_t largeDots, RenderSpec* spec,
                                void* volume, float boundingRadius) {
  FreeGuard<char> ownedTag(tag);
  World* world = context->world;
  int32_t result = 0;
  bool textureKept = false;
  if (parCheckUVCount(context, spec, -1)) {
    result = 1;
  } else if (!ExistingDefinition(world, tag, kParticleSpriteDefinition)) {
    ParticleSpriteDefinition* definition =
        DefineParticleSprite(world, tag, parArrayCount(&state->vertices),
                             static_cast<const Vector3*>(parArrayData(&state->vertices)),
                             &spec->info, static_cast<const uint8_t*>(parArrayData(&state->pens)),
                             centre, largeDots, volume, RadiusOrOne(boundingRadius));
    if (definition == nullptr) {
      parError(context, "could not create particle sprite definition");
      result = 1;
    } else {
      volume = nullptr;
      // The sprite's render info holds the texture without a reference.
      textureKept = true;
    }
  }
  // Clearing the texture keeps parFreeRenderSpec from releasing the texture the new sprite now
  // uses.
  if (textureKept) spec->info.texture = nullptr;
  parFreeRenderSpec(context, spec);
  parDiscardObject(context, volume);
  parArrayFree(&state->vertices);
  parArrayFree(&state->pens);
  return result;
}

// ---- Composite sprites ------------------------------------------------------

int32_t parBeginComposite(ParserContext* context, ParseState* state, int32_t frameCount,
                          int32_t componentCount) {
  // At least one frame and no negative component count. The message names the first count that
  // fails.
  if (frameCount < 1 || componentCount < 0) {
    parError(context, "invalid count for %s: %d", frameCount < 1 ? "NUMFRAMES" : "NUMCOMPONENTS",
             frameCount < 1 ? frameCount : componentCount);
    return 1;
  }
  state->frameCount = frameCount;
  state->componentCount = componentCount;
  FreeParts(context, &state->parts);
  parArrayInit(&state->parts, sizeof(CompositePart), componentCount);
  // The product is computed in 64 bits and clamped. For example, 70000 frames by 40000 components
  // is 2.8e9, which is held to INT32_MAX. Transforms arrive component by component, each with all
  // its frames.
  const int64_t transforms = int64_t{frameCount} * componentCount;
  parArrayInit(&state->transforms, sizeof(PartTransform),
               transforms > INT32_MAX ? INT32_MAX : static_cast<int32_t>(transforms));
  return 0;
}

int32_t parBeginComponent(ParserContext* context, ParseState* state, void* sprite) {
  auto* part = static_cast<CompositePart*>(parNextItem(context, &state->parts, "NUMCOMPONENTS"));
  if (part == nullptr) {
    parDiscardObject(context, sprite);
    return 1;
  }
  part->sprite = sprite;
  state->componentTransforms = 0;
  return 0;
}

int32_t parAddPartTransform(ParserContext* context, ParseState* state, float scale, int32_t a1,
                            int32_t a2, int32_t a3, float x, float y, float z) {
  // A zero or NaN scale is refused, since the inverse squared scale divides by scale squared.
  if (scale == 0.0f || std::isnan(scale)) {
    parError(context, "FRAMETRANSFORM scale must not be zero");
    return 1;
  }
  auto* transform =
      static_cast<PartTransform*>(parNextItem(context, &state->transforms, "NUMFRAMES"));
  if (transform == nullptr) return 1;
  // The angles are integers turned into floats; any return other than 1 from the conversion fails
  // the transform.
  if (vxeAnglesToMatrix(static_cast<float>(a1), static_cast<float>(a2), static_cast<float>(a3),
                        transform->m) != 1) {
    parError(context, "FrameTrans: ooops, gimbal lock\n");
    return 1;
  }
  // The scale is folded into the rotation matrix, and its inverse square is kept separately.
  for (float& m : transform->m) m *= scale;
  transform->position[0] = x;
  transform->position[1] = y;
  transform->position[2] = z;
  transform->inverseSquaredScale = 1.0f / (scale * scale);
  // Counted per component, then checked against NUMFRAMES in parEndComponent.
  state->componentTransforms += 1;
  return 0;
}

int32_t parEndComponent(ParserContext* context, ParseState* state) {
  // One transform per frame, or the table would pair parts with the wrong
  // frames.
  if (state->componentTransforms != state->frameCount) {
    parError(context, "wrong number of frame transforms in component");
    return 1;
  }
  return 0;
}

// Reorders the table from component-major to frame-major. With 2 frames and 3 parts, component 1
// frame 0 moves from from[2] to to[1].
void parTransposePartTable(const void* componentOrder, void* frameOrder, int32_t frames,
                           int32_t parts) {
  const auto* from = static_cast<const PartTransform*>(componentOrder);
  auto* to = static_cast<PartTransform*>(frameOrder);
  for (int32_t c = 0; c < parts; ++c) {
    for (int32_t f = 0; f < frames; ++f) {
      to[int64_t{f} * parts + c] = from[int64_t{c} * frames + f];
    }
  }
}

// Unless the tag already names a composite sprite definition, builds the frame-major table and
// defines the sprite. The finish lambda always frees the transforms and any unused volume and
// parts.
int32_t parDefineCompositeSprite(ParserContext* context, ParseState* state, char* tag,
                                 int32_t currentFrame, int32_t sleep, int32_t skipFrames,
                                 const float* centre, void* volume, float boundingRadius) {
  FreeGuard<char> ownedTag(tag);
  World* world = context->world;
  auto finish = [&](int32_t result) {
    parDiscardObject(context, volume);
    FreeParts(context, &state->parts);
    parArrayFree(&state->transforms);
    return result;
  };
  if (ExistingDefinition(world, tag, kCompositeSpriteDefinition)) return finish(0);
  // The components given decide the layout (fewer than announced may come).
  const int32_t parts = parArrayCount(&state->parts);
  // The table matches the transforms collected, and its guard frees it on every return.
  FreeGuard<PartTransform> table(_vxeNewArray<PartTransform>(parArrayCount(&state->transforms)));
  if (table.get() == nullptr) {
    parError(context, "out of memory");
    return finish(1);
  }
  parTransposePartTable(parArrayData(&state->transforms), table.get(), state->frameCount, parts);
  CompositeSpriteDefinition* definition =
      DefineCompositeSprite(world, tag, state->frameCount, parts, table.get(), currentFrame, sleep,
                            skipFrames, static_cast<CompositePart*>(parArrayData(&state->parts)),
                            centre, volume, RadiusOrOne(boundingRadius));
  if (definition == nullptr) {
    parError(context, "could not define composite sprite");
    return finish(1);
  }
  // The parts belong to the definition now; finish frees only the transforms.
  state->parts = ParseArray{};  // taken over
  volume = nullptr;
  return finish(0);
}

// ---- Hierarchical sprites ---------------------------------------------------

int32_t parBeginDags(ParserContext* context, ParseState* state, int32_t count) {
  FreeDags(context, &state->dags);
  // Restarting drops any builds left from an earlier statement.
  return parBeginArray(context, &state->dags, sizeof(DagBuild), count, "NUMDAGS");
}

int32_t parAddSubDag(ParserContext* context, ParseState* state, int32_t number) {
  // Numbers gather here until parEndDag detaches them into the current build.
  return parAddItem(context, &state->subDags, "NUMSUBDAGS", number);
}

// Fills the next build with the tag, sprite, track and pending sub-DAG numbers. On failure the
// sprite is discarded and the pending numbers are dropped.
int32_t parEndDag(ParserContext* context, ParseState* state, char* tag, void* sprite,
                  char* trackName) {
  FreeGuard<char> ownedTag(tag);
  FreeGuard<char> ownedTrackName(trackName);
  auto fail = [&] {
    parDiscardObject(context, sprite);
    parArrayFree(&state->subDags);
    return 1;
  };
  // The track name must name a track instance already in the dictionary.
  void* track = FindEntryInDictionary(context->world, trackName);
  if (IsTrackInstance(track) == 0) {
    parError(context, "no track instance for dag %s", trackName);
    return fail();
  }
  auto* dag = static_cast<DagBuild*>(parNextItem(context, &state->dags, "NUMDAGS"));
  if (dag == nullptr) return fail();
  // The tag moves into the build, and FreeDags frees it later.
  dag->name = ownedTag.release();
  dag->sprite = sprite;
  dag->track = static_cast<TrackInstance*>(track);
  dag->subDagCount = parArrayCount(&state->subDags);
  dag->subDags = static_cast<int32_t*>(parArrayDetach(&state->subDags));
  return 0;
}

namespace {

// The nodes of a hierarchical sprite from their builds, with the sub-DAG
// lists (numbers beyond the nodes given, or 0, are none) in the statement's
// memory blocks. The number of nodes made: fewer than `count` when memory ran
// out.
int32_t MakeDags(ParserContext* context, ParseState* state, const DagBuild* builds, int32_t count,
                 Dag* dags) {
  // Returns at the first failure. The index returned is how many nodes were fully initialised.
  for (int32_t i = 0; i < count; ++i) {
    const DagBuild& b = builds[i];
    Dag** children = nullptr;
    if (b.subDagCount > 0) {
      children = _vxeNewArray<Dag*>(b.subDagCount);
      if (children == nullptr) return i;
      for (int32_t k = 0; k < b.subDagCount; ++k) {
        const int32_t n = b.subDags[k];
        // 1-based, so with 4 nodes a sub-DAG number of 2 points to dags[1].
        children[k] = n >= 1 && n <= count ? &dags[n - 1] : nullptr;
      }
      // Recorded in memoryBlocks so the list is freed with the statement.
      if (parAddToMemoryBlockList(context, &state->memoryBlocks, children) != 0) return i;
    }
    if (InitHierarchicalSpriteDag(&dags[i], b.name, b.sprite, b.track, b.subDagCount, children) !=
        0) {
      return i;
    }
  }
  return count;
}

}  // namespace

// Unless the tag already names a hierarchical sprite definition, builds the nodes and defines the
// sprite. The builds are always freed through finish.
int32_t parDefineHierarchicalSprite(ParserContext* context, ParseState* state, char* tag,
                                    const float* centre, void* volume, float boundingRadius) {
  FreeGuard<char> ownedTag(tag);
  World* world = context->world;
  const int32_t count = parArrayCount(&state->dags);
  auto* builds = static_cast<DagBuild*>(parArrayData(&state->dags));
  auto finish = [&](int32_t result) {
    parDiscardObject(context, volume);
    FreeDags(context, &state->dags);
    return result;
  };
  if (ExistingDefinition(world, tag, kHierarchicalSpriteDefinition)) return finish(0);

  // One node per build; MakeDags may stop before filling them all.
  FreeGuard<Dag> dags(_vxeNewArray<Dag>(count));
  if (dags.get() == nullptr) {
    parError(context, "out of memory");
    return finish(1);
  }
  const int32_t made = MakeDags(context, state, builds, count, dags.get());
  HierarchicalSpriteDefinition* definition =
      made < count ? nullptr
                   : DefineHierarchicalSprite(world, tag, count, dags.get(), centre, volume,
                                              RadiusOrOne(boundingRadius));
  // The child lists are freed right after the define attempt, made or not.
  FreeMemoryBlocks(state);
  if (definition == nullptr) {
    parError(context, made < count ? "out of memory" : "could not define hierarchical sprite");
    // Names held by the nodes made are freed here; the builds' own names go with FreeDags.
    for (int32_t i = 0; i < made; ++i) _vxeFree(dags.get()[i].name);
    return finish(1);
  }
  // The nodes hold the sprites and names now; the sub-DAG lists were copied.
  dags.release();
  // Cleared so that FreeDags does not discard sprites the nodes now hold.
  for (int32_t i = 0; i < count; ++i) builds[i].sprite = nullptr;
  volume = nullptr;
  return finish(0);
}

// ---- Polyhedron and sphere-list definitions ---------------------------------

int32_t parBeginPolyhedronFaces(ParserContext* context, ParseState* state, int32_t count) {
  // Faces index into the vertex list, so it is fixed first.
  FinishSpriteVertices(state);
  FreePolyFaces(&state->polyFaces);
  return parBeginArray(context, &state->polyFaces, sizeof(EdgePolygon), count, "NUMFACES");
}

int32_t parAddPolyhedronFace(ParserContext* context, ParseState* state) {
  auto* face = static_cast<EdgePolygon*>(parNextItem(context, &state->polyFaces, "NUMFACES"));
  int32_t failed = face == nullptr ? 1 : 0;
  if (!failed) {
    failed =
        CreateEdgePolygon(context, face, static_cast<const int32_t*>(parArrayData(&state->indices)),
                          parArrayCount(&state->indices), state->vertexArray, state->vertexCount);
  }
  // The index list is freed whether or not the face was made.
  parArrayFree(&state->indices);
  return failed;
}

// DefinePolyhedron is called even when the tag already exists. The faces and vertices are always
// freed afterwards.
int32_t parDefinePolyhedron(ParserContext* context, ParseState* state, char* tag,
                            float boundingRadius, float scaleFactor) {
  FreeGuard<char> ownedTag(tag);
  PolyhedronDefinition* definition = DefinePolyhedron(
      context->world, tag, boundingRadius, static_cast<uint32_t>(parArrayCount(&state->polyFaces)),
      static_cast<const EdgePolygon*>(parArrayData(&state->polyFaces)),
      static_cast<uint32_t>(state->vertexCount), state->vertexArray, scaleFactor);
  if (definition == nullptr) parError(context, "cannot define polyhedron: %s", tag);
  FreePolyFaces(&state->polyFaces);
  FreeSpriteVertices(state);
  return definition == nullptr ? 1 : 0;
}

int32_t parBeginSpheres(ParserContext* context, ParseState* state, int32_t count) {
  return BeginPointsAndValues<float>(context, &state->sphereCentres, &state->sphereRadii, count,
                                     "NUMSPHERES");
}

int32_t parAddSphere(ParserContext* context, ParseState* state, float x, float y, float z,
                     float radius) {
  return AddPointAndValue(context, &state->sphereCentres, &state->sphereRadii, "NUMSPHERES",
                          Vector3{x, y, z}, radius);
}

int32_t parDefineSphereList(ParserContext* context, ParseState* state, char* tag,
                            float boundingRadius, float scaleFactor) {
  FreeGuard<char> ownedTag(tag);
  auto finish = [&](int32_t result) {
    parArrayFree(&state->sphereCentres);
    parArrayFree(&state->sphereRadii);
    return result;
  };
  // The announced count: spheres announced and never given are zero spheres.
  if (parArrayFill(&state->sphereCentres) || parArrayFill(&state->sphereRadii)) {
    parError(context, "out of memory");
    return finish(1);
  }
  SphereListDefinition* definition =
      DefineSphereList(context->world, tag, boundingRadius,
                       static_cast<uint32_t>(parArrayCount(&state->sphereCentres)),
                       static_cast<const Vector3*>(parArrayData(&state->sphereCentres)),
                       static_cast<const float*>(parArrayData(&state->sphereRadii)), scaleFactor);
  // On failure the tag is named in the error; centres and radii are freed on every path.
  if (definition == nullptr) {
    parError(context, "cannot define sphere list: %s", tag);
    return finish(1);
  }
  return finish(0);
}

}  // namespace vxe
