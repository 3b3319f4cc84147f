// The fragment world format: a pre-compiled binary world file of a 28-byte
// header, a scrambled block of tag names and typed fragments, each of which
// makes one engine object (or sets one world property) without the parser.
// A reader thread fills a 32 KB ring buffer from the file while the loading
// thread takes fragments out of it.
//
// Header (little-endian 32-bit words): magic 02 3D 'Q' 'Z', version 0x15400,
// fragment count, region count, largest body size, name-block size, spare.
// A fragment is: uint32 body size, uint32 type (1 to 36), the body.
//
// Fragment files are untrusted: every count, index, offset, size and
// reference is checked against the body that holds it, and a bad file is
// refused with kErrGeneral without leaving a half-built object; objects that
// earlier fragments made stay in the world.
#pragma once

#include <cstdint>

#include "engine/core/geometry.h"
#include "engine/core/memory.h"
#include "engine/scene/render_info.h"

namespace vxe {

struct World;
struct ResourceArchive;
struct Region;
struct EdgePolygon;

constexpr uint8_t kFragmentMagic[4] = {0x02, 0x3D, 'Q', 'Z'};
constexpr int32_t kFragmentVersion = 0x15400;
constexpr int32_t kFragmentHeaderSize = 28;
constexpr int32_t kFragmentRingSize = 32768;
// The reader refills the ring only when more than this is free.
constexpr int32_t kFragmentRefillThreshold = kFragmentRingSize / 4;
// Regions of one fragment file (visible lists hold 16-bit region indices).
constexpr uint32_t kFragmentMaxRegions = 65536;

// The key that scrambles the name block and every other scrambled string of
// the format: byte i of a string is XORed with key byte i mod 8.
constexpr uint8_t kFragmentScrambleKey[8] = {0x3A, 0x91, 0x5E, 0xC4, 0x27, 0xB8, 0x6D, 0x13};

// Fragment types.
enum FragmentType : uint32_t {
  kFragPaletteName = 1,
  kFragUserData = 2,
  kFragBitmap = 3,
  kFragSimpleSpriteDef = 4,
  kFragSimpleSprite = 5,
  kFragSprite2DDef = 6,
  kFragSprite2D = 7,
  kFragSprite3DDef = 8,
  kFragSprite3D = 9,
  kFragSprite4DDef = 10,
  kFragSprite4D = 11,
  kFragParticleSpriteDef = 12,
  kFragParticleSprite = 13,
  kFragCompositeSpriteDef = 14,
  kFragCompositeSprite = 15,
  kFragHierarchicalSpriteDef = 16,
  kFragHierarchicalSprite = 17,
  kFragTrackDef = 18,
  kFragTrack = 19,
  kFragActorDef = 20,
  kFragActor = 21,
  kFragSphereVolume = 22,
  kFragPolyhedronDef = 23,
  kFragPolyhedron = 24,
  kFragSphereListDef = 25,
  kFragSphereList = 26,
  kFragLightDef = 27,
  kFragLight = 28,
  kFragPointLight = 29,
  kFragWave = 30,
  kFragSoundDef = 31,
  kFragSound = 32,
  kFragWorldTree = 33,
  kFragRegion = 34,
  kFragActiveRegion = 35,
  kFragSkyRegion = 36,
};

struct FragmentRing;  // the ring buffer shared with the reader thread

// The state of one load.
struct FragmentLoader {
  const char* fileName;
  World* world;
  ResourceArchive* archive;
  FragmentRing* ring;
  int32_t version;
  uint8_t* names;  // the unscrambled name block, owned
  uint32_t namesSize;
  uint8_t* body;  // the current fragment's body, owned and reused
  uint32_t bodyCapacity;
  uint32_t bodySize;
  uint32_t fragmentCount;
  uint32_t fragmentNumber;  // the fragment being loaded, from 1
  void** table;             // object made by fragment n at [n]; [0] null; owned
  uint32_t* tableTypes;     // the fragment type of each entry; owned
  uint32_t tableCapacity;
  uint32_t regionCount;
  uint32_t regionsMade;
  Region* regions;  // the region block, or null
};

// 0; kErrGeneral when the file cannot be opened or read, is truncated or holds a
// bad fragment; kErrNotFragmentFile when it is not a fragment file; kErrFragmentVersion for another
// version. Reports nothing. The reader thread has ended when this returns.
int32_t LoadFragmentWorld(const char* fileName, World* world, ResourceArchive* archive);

// XORs `size` bytes with the scramble key, counted from the block's start.
void _vxeUnscrambleBlock(uint8_t* block, uint32_t size);

// Reads the 28-byte header and the name block: 0; kErrGeneral when the bytes
// cannot be had; kErrNotFragmentFile for another magic; kErrFragmentVersion for another version.
int32_t _vxeReadFragmentHeader(FragmentLoader* loader);
// Takes n bytes from the ring (waiting for the reader); 0, or kErrGeneral when
// the input ended first.
int32_t _vxeTakeFragmentBytes(FragmentLoader* loader, void* buffer, uint32_t n);
// Loads the next fragment: the object made, or null.
void* _vxeLoadFragment(FragmentLoader* loader);

// --- For the handlers ---------------------------------------------------------

// A bounded reader over one body. Reads past the end give 0 and mark the
// reader failed; handlers check `ok` before they build anything.
struct FragBody {
  const uint8_t* data;
  uint32_t size;
  uint32_t pos;
  bool ok;

  uint32_t Remaining() const { return ok ? size - pos : 0; }
  // Whether `count` items of `each` bytes can still follow (marks failure
  // when not): checked before anything is allocated for them.
  bool Need(uint64_t count, uint64_t each);
  // A zero-filled array of `count` items for what the body holds, once Need
  // agrees that `count` items of `bodyEach` bytes follow; null, and the body
  // failed, when they do not, the size is refused or memory runs out.
  template <typename T>
  T* NewArray(uint32_t count, uint32_t bodyEach) {
    if (!Need(count, bodyEach)) return nullptr;
    T* block = _vxeNewArray<T>(count);
    if (block == nullptr) ok = false;
    return block;
  }
  const uint8_t* Bytes(uint32_t n);
  uint8_t U8();
  uint16_t U16();
  uint32_t U32();
  int32_t I32() { return static_cast<int32_t>(U32()); }
  float F32();
};

// A tag reference: 0 and positive give no tag; negative the name at offset
// -ref of the name block. False for an offset outside the block.
bool _vxeFragTag(FragmentLoader* loader, int32_t ref, const char** tag);
// An object reference: positive n the object of earlier fragment n (its
// fragment type in *fragmentType), negative the object tagged with that
// name (fragment type 0), 0 none. False for a number that names no earlier
// fragment or a bad name offset.
bool _vxeFragRef(FragmentLoader* loader, int32_t ref, void** object, uint32_t* fragmentType);
// A scrambled string of `length` bytes, unscrambled into a new NUL-ended
// block; null when the bytes are missing or memory runs out.
char* _vxeFragString(FragBody* body, uint32_t length);

// `count` vertices of three floats, in a new block; null (the body failed)
// when the body does not hold them or memory runs out.
Vector3* _vxeFragVertices(FragBody* body, uint32_t count);
// User data: uint32 length and the scrambled bytes, a new block in *data
// (null for none). False for a bad body or no memory.
bool _vxeFragReadUserData(FragBody* body, void** data);

// The shared FragRenderInfo form: `info` (kind 52) and its per-vertex
// coordinates (allocated, owned by the caller); false for a bad body.
bool _vxeFragRenderInfo(FragmentLoader* loader, FragBody* body, RenderInfo* info, int32_t* uvCount);
// The same for a record without corners (particles, 2D sprites, backdrop
// entries): per-vertex coordinates have no place there, and false for them
// too (nothing left allocated).
bool _vxeFragFlatRenderInfo(FragmentLoader* loader, FragBody* body, RenderInfo* info);
// The shared FragEdgePolygon form over `vertexCount` vertices; the plane is
// copied from `plane` (a, b, c, d) when given, else computed. False for a
// bad body or no memory (nothing left allocated).
bool _vxeFragEdgePolygon(FragBody* body, EdgePolygon* polygon, Vector3* vertices,
                         int32_t vertexCount, const float* plane);

// The handler of `type` (an unknown type makes nothing).
void* _vxeFragDispatch(FragmentLoader* loader, uint32_t type);

// Handlers by type: each reads the loader's current body and returns the
// object made (or, for fragments that set a world property, the world), or
// null with nothing of its own left behind. Reports nothing.
void* _vxeFragPaletteName(FragmentLoader* loader);            // 1
void* _vxeFragUserData(FragmentLoader* loader);               // 2
void* _vxeFragBitmap(FragmentLoader* loader);                 // 3
void* _vxeFragSimpleSpriteDef(FragmentLoader* loader);        // 4
void* _vxeFragSimpleSprite(FragmentLoader* loader);           // 5
void* _vxeFragSprite2DDef(FragmentLoader* loader);            // 6
void* _vxeFragSprite2D(FragmentLoader* loader);               // 7
void* _vxeFragSprite3DDef(FragmentLoader* loader);            // 8
void* _vxeFragSprite3D(FragmentLoader* loader);               // 9
void* _vxeFragSprite4DDef(FragmentLoader* loader);            // 10
void* _vxeFragSprite4D(FragmentLoader* loader);               // 11
void* _vxeFragParticleSpriteDef(FragmentLoader* loader);      // 12
void* _vxeFragParticleSprite(FragmentLoader* loader);         // 13
void* _vxeFragCompositeSpriteDef(FragmentLoader* loader);     // 14
void* _vxeFragCompositeSprite(FragmentLoader* loader);        // 15
void* _vxeFragHierarchicalSpriteDef(FragmentLoader* loader);  // 16
void* _vxeFragHierarchicalSprite(FragmentLoader* loader);     // 17
void* _vxeFragTrackDef(FragmentLoader* loader);               // 18
void* _vxeFragTrack(FragmentLoader* loader);                  // 19
void* _vxeFragActorDef(FragmentLoader* loader);               // 20
void* _vxeFragActor(FragmentLoader* loader);                  // 21
void* _vxeFragSphereVolume(FragmentLoader* loader);           // 22
void* _vxeFragPolyhedronDef(FragmentLoader* loader);          // 23
void* _vxeFragPolyhedron(FragmentLoader* loader);             // 24
void* _vxeFragSphereListDef(FragmentLoader* loader);          // 25
void* _vxeFragSphereList(FragmentLoader* loader);             // 26
void* _vxeFragLightDef(FragmentLoader* loader);               // 27
void* _vxeFragLight(FragmentLoader* loader);                  // 28
void* _vxeFragPointLight(FragmentLoader* loader);             // 29
void* _vxeFragWave(FragmentLoader* loader);                   // 30
void* _vxeFragSoundDef(FragmentLoader* loader);               // 31
void* _vxeFragSound(FragmentLoader* loader);                  // 32
void* _vxeFragWorldTree(FragmentLoader* loader);              // 33
void* _vxeFragRegion(FragmentLoader* loader);                 // 34
void* _vxeFragActiveRegion(
    FragmentLoader* loader);                      // 35: a region whose dynamic record is of kind 38
void* _vxeFragSkyRegion(FragmentLoader* loader);  // 36

}  // namespace vxe
