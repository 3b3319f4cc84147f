// The world: one loaded scene. It owns every object of the kinds 1 to 33
// through its item lists and tag dictionary, carries the world time, the plane
// tree that locates points in regions, the active-AI list and the named
// callbacks through which world files bind actor definitions to functions of
// the game client.
#pragma once

#include <cstdint>

#include "engine/core/active_ai.h"
#include "engine/core/object.h"

namespace vxe {

struct Dictionary;
struct WorldTreeNode;
struct SoundManager;
struct vxeDisplay;
struct BMInfoTextureNotifications;

// Event codes handed to object callbacks (through a pointer to one of the
// constants below).
enum ObjectEvent : int32_t {
  kEventDefinitionCreated = 58,
  kEventInstanceCreated = 59,  // created or duplicated
  kEventActiveAITick = 60,
  kEventInstanceDeleted = 61,
  kEventDefinitionDeleted = 62,
};
extern const int32_t _vxeEventDefinitionCreated;
extern const int32_t _vxeEventInstanceCreated;
extern const int32_t _vxeEventActiveAITick;
extern const int32_t _vxeEventInstanceDeleted;
extern const int32_t _vxeEventDefinitionDeleted;

// Returns 0 for every event.
int32_t _vxeNullCallback(const int32_t* event, World* world, void* object);

// A heap block that a world reader made for an object holding only a word
// for it (the USERDATA of actors and actor definitions): the world frees it
// when it goes, whatever the objects that share the word do.
struct WorldOwnedBlock {
  WorldOwnedBlock* next;
  void* block;
};

struct World {
  int32_t type;  // kWorld
  char* name;
  uint32_t worldTime;            // milliseconds, set by the client each frame
  WorldTreeNode* worldTree;      // one block built by the world readers, or null
  void* userData;                // owned
  ObjectCallback worldCallback;  // _vxeNullCallback by default
  ActiveAIListNode* activeAINode;
  Dictionary* dictionary;
  void* window;
  SoundManager* soundManager;  // null without sound channels
  char* defaultPaletteFile;
  vxeDisplay* display;  // the Direct3D display rendering this world, or null
  // What the world's bitmaps tell that display's back end (bitmap_info.h);
  // set with display when the back end attaches the world, null without.
  const BMInfoTextureNotifications* textureNotifications;
  ItemList itemLists[kLastListedType + 1];  // indexed by type; [0] unused

  // Active-AI list.
  int32_t activeAICount;
  ActiveAIListNode* activeAIHead;
  ActiveAIListNode* activeAITail;
  ActiveAIListNode* activeAIFree;
  ActiveAIListNode* activeAICursor;
  ActiveAIListNode* activeAIFirstPool;

  // Pending tag list.
  int32_t pendingTagCount;
  int32_t pendingTagCapacity;
  void** pendingTags;

  WorldOwnedBlock* ownedBlocks;  // freed by DestroyWorld
};

// A world object (kind 24) that binds a name to a function of the client.
struct NamedCallback {
  ObjectHeader header;  // tag = the callback's name
  ObjectCallback function;
};

// The new world, or null with everything built so far freed; null with a
// diagnostic line before the engine's start (vxeInit). A positive
// channel count gives the world a sound manager of that many channels. A
// display attaches the world to its Direct3D back end (null when the display
// has none).
World* CreateWorld(void* window, int32_t soundChannels, vxeDisplay* display);
// Frees the world and everything in it; 0.
int32_t DestroyWorld(World* world);

NamedCallback* DefineCallback(World* world, const char* name, ObjectCallback function);
int32_t DeleteCallback(World* world, NamedCallback* callback);
int32_t SetWorldCallback(World* world, ObjectCallback function);
int32_t CallWorldCallback(World* world, const int32_t* event);

// Pending tag list.
int32_t FlushPendingTags(World* world);
int32_t QueueObjectTagRemoval(World* world, void* object);
int32_t QueueObjectTagFree(World* world, void* object);

// Allocates (with _vxeMalloc) an array of the live objects of a kind 1-33 in
// list-index order, default instances left out, stores it in *result and
// returns the count; 0 with *result null when there are none or memory runs
// out. The caller frees the array with _vxeFree. Sorts the list's free chain.
int32_t GetObjectList(World* world, int32_t kind, void*** result);

// Accessors.
uint32_t GetWorldTime(World* world);
int32_t SetWorldTime(World* world, uint32_t milliseconds);
void* GetWorldUserData(World* world);
int32_t SetWorldUserData(World* world, void* block);
int32_t GetWorldNameLength(World* world);
int32_t GetWorldName(World* world, char* buffer);
int32_t SetWorldName(World* world, const char* name);
int32_t GetDefaultPaletteFileLength(World* world);
int32_t GetDefaultPaletteFile(World* world, char* buffer);
int32_t SetDefaultPaletteFile(World* world, const char* name);

int32_t GetRegionCount(World* world);
int32_t GetNamedCallbackCount(World* world);
int32_t GetBMInfoCount(World* world);
int32_t GetLightDefinitionCount(World* world);
int32_t GetLightCount(World* world);
int32_t GetPointLightCount(World* world);
int32_t GetWorldSimpleSpriteDefinitionCount(World* world);
int32_t GetWorldSprite2DDefinitionCount(World* world);
int32_t GetWorldSprite3DDefinitionCount(World* world);
int32_t GetWorldSprite4DDefinitionCount(World* world);
int32_t GetWorldParticleSpriteDefinitionCount(World* world);
int32_t GetWorldCompositeSpriteDefinitionCount(World* world);
int32_t GetWorldHierarchicalSpriteDefinitionCount(World* world);
int32_t GetWorldActorDefinitionCount(World* world);
// Instance counts including the definitions' default instances.
int32_t GetSimpleSpriteCount(World* world);
int32_t GetSprite2DCount(World* world);
int32_t GetSprite3DCount(World* world);
int32_t GetSprite4DCount(World* world);
int32_t GetParticleSpriteCount(World* world);
int32_t GetCompositeSpriteCount(World* world);
int32_t GetHierarchicalSpriteCount(World* world);
// Actor instances without the default instances.
int32_t GetActorCount(World* world);
int32_t GetActiveAIListCount(World* world);

// Registers the kind operations (object.h); called by vxeInit.
void _vxeRegisterNamedCallbackKind();

}  // namespace vxe
