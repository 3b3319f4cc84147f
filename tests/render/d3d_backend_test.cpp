// The Direct3D back end's life with its display: creation by the open flags
// and the device chosen, failures that leave nothing behind, closes and
// re-opens, palette changes, attached worlds, and the texture cache with its
// most-recently-used order and eviction under video-memory exhaustion.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "engine/core/world.h"
#include "engine/draw/render_context.h"
#include "engine/render/display.h"
#include "tests/render/d3d_fixture.h"
#include "tests/support/alloc_fault.h"
#include "tests/support/bmp_writer.h"

namespace vxe {
namespace {

namespace h3d = platform::headless3d;
using testing::D3DFixture;
using D3DBackEndTest = D3DFixture;

// With the fixture's default flags the back end is made and takes its drawing objects from the
// display; the checks after it pin the sizes to the fixture's 64 x 48 back buffer and the halves
// to exactly width / 2 and height / 2.
TEST_F(D3DBackEndTest, OpenWithTheDirect3DFlagMakesTheBackEnd) {
  ASSERT_EQ(Open(), 0);
  D3DBackEnd* b = BackEnd();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->display, display_);
  EXPECT_EQ(b->directDraw, display_->directDraw);
  EXPECT_EQ(b->palette, display_->palette);
  EXPECT_EQ(b->renderSurface, display_->backBuffer);
  platform::SurfaceDesc desc;
  ASSERT_EQ(display_->backBuffer->GetDesc(&desc), 0);
  EXPECT_TRUE(desc.device3D);
  EXPECT_EQ(desc.memory, platform::MemoryKind::kVideo);
  // The back buffer is the render surface, and at 8 bits it shares the display's palette, so
  // palette changes must reach it too.
  EXPECT_EQ(display_->backBuffer->palette(), display_->palette) << "8-bit render surface";
  EXPECT_EQ(b->width, 64);
  EXPECT_EQ(b->height, 48);
  EXPECT_EQ(b->widthF, 64.0f);
  EXPECT_EQ(b->halfWidthF, 32.0f);
  EXPECT_EQ(b->heightF, 48.0f);
  EXPECT_EQ(b->halfHeightF, 24.0f);
  // The fixture offers only a software device here, so the flag and the colour model come from
  // that device and not from a preference.
  EXPECT_EQ(b->softwareDevice, 1) << "no hardware device here";
  EXPECT_EQ(b->rgbModel, 1);
  EXPECT_NE(b->device, nullptr);
  EXPECT_EQ(b->device->renderSurface(), display_->backBuffer);
  EXPECT_NE(b->viewport, nullptr);
  EXPECT_EQ(b->executeBufferSize, 4096u);
  EXPECT_NE(b->polygonHandle, 0u);
  EXPECT_NE(b->backgroundHandle, 0u);
  EXPECT_EQ(b->backgroundIndex, 0);
  // The back end starts with room for four worlds; the world test below grows it from this value.
  EXPECT_EQ(b->worldCapacity, 4u);
  EXPECT_EQ(b->worldCount, 0u);

  // A render context made for the display draws through the back end.
  RenderContext* context = CreateRenderContext(0, display_);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->d3d, b);
  DestroyRenderContext(nullptr, context, 0);
  // Without the flag there is none.
  vxeDDrawClose(&display_, 1);
  ASSERT_EQ(Open(0), 0);
  EXPECT_EQ(BackEnd(), nullptr);
}

// Each case sets the devices the headless layer offers before opening. With 0x08 the first device
// offered is taken as it is. With 0x10 software3D is set and only a software device will do, and a
// mono one is preferred over RGB. A failed open leaves the display pointer null.
TEST_F(D3DBackEndTest, DeviceChoiceFollowsTheFlagsAndTheDevicesOffered) {
  const h3d::OfferedDevice hwRgb{{7}, true, platform::kColourModelRgb};
  const h3d::OfferedDevice swRgb{{1}, false, platform::kColourModelRgb};
  const h3d::OfferedDevice swMono{{2}, false, platform::kColourModelMono};
  struct Case {
    const char* name;
    std::vector<h3d::OfferedDevice> devices;
    int32_t flags;
    int32_t result;
    int32_t softwareDevice, rgbModel;
  } cases[] = {
      {"first device, software RGB", {swRgb, swMono}, 0x08, 0, 1, 1},
      {"first device, hardware", {hwRgb, swMono}, 0x08, 0, 0, 1},
      {"first device, software mono", {swMono, swRgb}, 0x08, 0, 1, 0},
      {"software 3D prefers mono", {hwRgb, swRgb, swMono}, 0x10, 0, 1, 0},
      {"software 3D takes any software", {hwRgb, swRgb}, 0x10, 0, 1, 1},
      {"software 3D without software devices", {hwRgb}, 0x18, -1, 0, 0},
      {"no device at all", {}, 0x08, -1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    h3d::SetDevices(c.devices);
    ASSERT_EQ(Open(c.flags), c.result);
    if (c.result == 0) {
      // The check ties software3D to bit 0x10 alone, so 0x18 behaves like 0x10 as far as this flag
      // goes.
      EXPECT_EQ(display_->software3D, (c.flags & 0x10) ? 1 : 0);
      EXPECT_EQ(BackEnd()->softwareDevice, c.softwareDevice);
      EXPECT_EQ(BackEnd()->rgbModel, c.rgbModel);
      EXPECT_EQ(BackEnd()->device->colourModel(),
                c.rgbModel ? platform::kColourModelRgb : platform::kColourModelMono);
    } else {
      EXPECT_EQ(display_, nullptr);
    }
    vxeDDrawClose(&display_, 1);
    // Every case closes fully and must leave no headless 3D object alive, or the next case would
    // count objects left behind by this one.
    EXPECT_EQ(h3d::LiveObjectCount(), 0);
  }
}

// Each case fails one step of the back end's creation, and the open must undo everything made
// before that step. A skip of 1 lets the first call of that operation pass and fails the second,
// which reaches the second material and handle.
TEST_F(D3DBackEndTest, CreationFailureAtAnyStepLeavesNothingMade) {
  struct Case {
    h3d::Op op;
    int32_t skip;
  } cases[] = {{h3d::Op::kCreateSystem, 0},        {h3d::Op::kFindDevice, 0},
               {h3d::Op::kCreateDevice, 0},        {h3d::Op::kCreateViewport, 0},
               {h3d::Op::kAddViewport, 0},         {h3d::Op::kSetViewport, 0},
               {h3d::Op::kCreateExecuteBuffer, 0}, {h3d::Op::kCreateMaterial, 0},
               {h3d::Op::kMaterialHandle, 0},      {h3d::Op::kCreateMaterial, 1},
               {h3d::Op::kSetMaterial, 0},         {h3d::Op::kMaterialHandle, 1},
               {h3d::Op::kSetBackground, 0}};
  for (const Case& c : cases) {
    // Op times 10 plus a skip of 0 or 1 gives each case a distinct trace number.
    SCOPED_TRACE(static_cast<int>(c.op) * 10 + c.skip);
    h3d::InjectFault(c.op, platform::kDisplayFailed, 1, c.skip);
    EXPECT_EQ(Open(), -1);
    EXPECT_EQ(display_, nullptr);
    // Both the 3D objects and the surfaces must be released, because the display's own surfaces
    // are made before the back end.
    EXPECT_EQ(h3d::LiveObjectCount(), 0);
    EXPECT_EQ(platform::headless::LiveSurfaceCount(), 0);
    h3d::ClearFaults();
  }
  // The render surface's palette cannot be set.
  platform::headless::InjectFault(platform::headless::Op::kSetPalette, platform::kDisplayFailed);
  EXPECT_EQ(Open(), -1);
  EXPECT_EQ(display_, nullptr);
  platform::headless::ClearFaults();

  // The record's own allocations: the display takes two before it.
  if (testing::AllocationFaultsAvailable()) {
    // The display itself allocates twice before the back-end record, so 2 successes fail the
    // record's first allocation and 3 fail its second.
    for (int32_t successes : {2, 3}) {
      testing::AllocationFaults faults(successes);
      EXPECT_EQ(Open(), -1) << successes;
      EXPECT_EQ(display_, nullptr);
    }
    EXPECT_EQ(h3d::LiveObjectCount(), 0);
  }
  // A clean open after all the injected failures shows that no fault or partial state outlived its
  // case.
  ASSERT_EQ(Open(), 0) << "nothing stuck behind";
}

// Close modes are traced through one record. Mode 4 drops the Direct3D objects and textures but
// keeps the record and its nodes. Mode 2 closes the display but keeps the record for a re-open.
// Mode 1 frees everything.
TEST_F(D3DBackEndTest, ClosesKeepOrFreeTheBackEndByMode) {
  ASSERT_EQ(Open(), 0);
  D3DBackEnd* b = BackEnd();
  BMInfo* bitmap = MakeBitmap(8, 8, 5);
  // With a null back end the call returns 0 and does nothing, so callers may pass a display that
  // has none.
  EXPECT_EQ(_vxeCreateBMInfoTexture(nullptr, bitmap), 0) << "no texture node without a back end";
  ASSERT_EQ(_vxeD3DAddTextureNode(b, bitmap), 0);
  ASSERT_EQ(_vxeCreateBMInfoTexture(b, bitmap), 0);
  ASSERT_NE(bitmap->textureNode->handle, 0u);

  // Render buffers only: the Direct3D objects and textures go, the nodes stay.
  vxeDDrawClose(&display_, 4);
  ASSERT_EQ(BackEnd(), b);
  EXPECT_EQ(b->device, nullptr);
  EXPECT_EQ(b->direct3D, nullptr);
  EXPECT_EQ(b->executeBuffer, nullptr);
  EXPECT_EQ(h3d::LiveObjectCount(), 0);
  ASSERT_EQ(bitmap->textureNode, b->front);
  // The node stays at the front of the list with its surface and handle cleared, so a later
  // creation can make the texture again.
  EXPECT_EQ(bitmap->textureNode->surface, nullptr);
  EXPECT_EQ(bitmap->textureNode->handle, 0u);

  // A re-open without the flags makes the objects again for the record.
  ASSERT_EQ(vxeDDrawOpen(&display_, camera_, 0, 1, 0, nullptr, window_), 0);
  EXPECT_EQ(BackEnd(), b);
  EXPECT_NE(b->device, nullptr);
  EXPECT_EQ(b->renderSurface, display_->backBuffer);
  EXPECT_EQ(bitmap->textureNode, b->front);

  // A failed re-creation closes the display and keeps the record.
  vxeDDrawClose(&display_, 2);
  h3d::InjectFault(h3d::Op::kCreateViewport);
  // The injected viewport fault fails the re-creation; the display is then marked closed but the
  // record and its nodes survive, and the next open succeeds from there.
  EXPECT_EQ(vxeDDrawOpen(&display_, camera_, 0, 1, 0, nullptr, window_), -1);
  ASSERT_NE(display_, nullptr);
  EXPECT_EQ(display_->open, 0);
  EXPECT_EQ(BackEnd(), b);
  EXPECT_EQ(b->device, nullptr);
  EXPECT_EQ(h3d::LiveObjectCount(), 0);
  ASSERT_EQ(vxeDDrawOpen(&display_, camera_, 0, 1, 0, nullptr, window_), 0);

  // A full close frees the nodes and forgets them in the bitmaps.
  vxeDDrawClose(&display_, 1);
  // Freeing the nodes also clears the bitmaps' pointers to them, so no bitmap is left holding a
  // freed node.
  EXPECT_EQ(bitmap->textureNode, nullptr);
}

// Setting the background index checks its range: 256 is past the last palette entry, so it returns
// kErrGeneral and index 9 stays.
TEST_F(D3DBackEndTest, PaletteChangeReachesTheRenderSurfaceAndTheBackground) {
  ASSERT_EQ(Open(), 0);
  D3DBackEnd* b = BackEnd();
  ASSERT_EQ(_vxeD3DSetBackground(b, 9), 0);
  EXPECT_EQ(b->backgroundIndex, 9);
  EXPECT_EQ(_vxeD3DSetBackground(b, 256), kErrGeneral);
  EXPECT_EQ(b->backgroundIndex, 9);

  Palette other = MakePalette();
  other.entries[9] = {255, 0, 0, 0};
  // A new palette must be passed to both the back end and the render surface, or the viewport
  // clear would still use the old colour for entry 9.
  ASSERT_EQ(vxeDDrawSetPalette(display_, &other), 0);
  EXPECT_EQ(b->palette, display_->palette);
  EXPECT_EQ(display_->backBuffer->palette(), display_->palette);

  // The viewport clear shows the new background colour in the render surface.
  RenderContext* context = CreateRenderContext(0, display_);
  ASSERT_NE(context, nullptr);
  SetRenderContextClearColor(context, 9);
  ASSERT_EQ(_vxeD3DBeginScene(context, camera_), 0);
  ASSERT_EQ(_vxeD3DEndScene(context), 0);
  // The expected byte is looked up as the palette index nearest pure red, not taken to be 9, so
  // the check does not depend on how the palette is matched.
  const uint8_t red = platform::NearestPaletteIndex(display_->palette->entries(), 255, 0, 0);
  EXPECT_EQ(display_->backBuffer->pixels()[5 * display_->backBuffer->pitch() + 7], red);
  DestroyRenderContext(nullptr, context, 0);
}

// Worlds need a display with a back end, so CreateWorld fails after Open(0).
TEST_F(D3DBackEndTest, WorldsAttachGrowDetachAndOutliveTheDisplay) {
  ASSERT_EQ(Open(0), 0);
  EXPECT_EQ(CreateWorld(nullptr, 0, display_), nullptr) << "a display without a back end";
  vxeDDrawClose(&display_, 1);
  ASSERT_EQ(Open(), 0);
  D3DBackEnd* b = BackEnd();

  std::vector<World*> worlds;
  for (int32_t i = 0; i < 6; ++i) {
    worlds.push_back(CreateWorld(nullptr, 0, display_));
    ASSERT_NE(worlds.back(), nullptr);
    EXPECT_EQ(worlds.back()->display, display_);
  }
  EXPECT_EQ(b->worldCount, 6u);
  // When a fifth world arrives, 4 + 4 / 4 + 1 gives 6, which the sixth world then fits.
  EXPECT_EQ(b->worldCapacity, 6u) << "4 + 4 / 4 + 1";
  ASSERT_EQ(DestroyWorld(worlds[1]), 0);
  ASSERT_EQ(_vxeD3DDetachWorld(display_, worlds[3]), 0);
  EXPECT_EQ(worlds[3]->display, nullptr);
  // Destroying a world detaches it the same way detaching does, and the list closes up in order:
  // 0, 2, 4, 5.
  ASSERT_EQ(b->worldCount, 4u);
  EXPECT_EQ(b->worlds[0], worlds[0]);
  EXPECT_EQ(b->worlds[1], worlds[2]);
  EXPECT_EQ(b->worlds[2], worlds[4]);
  EXPECT_EQ(b->worlds[3], worlds[5]);
  // A null display is refused with kErrGeneral rather than attaching the world to nothing.
  EXPECT_EQ(_vxeD3DAttachWorld(nullptr, worlds[3]), kErrGeneral);
  ASSERT_EQ(DestroyWorld(worlds[3]), 0);

  // A full close leaves the remaining worlds without a display; destroying
  // them afterwards touches nothing of it.
  vxeDDrawClose(&display_, 1);
  // After the full close the surviving worlds have a null display, so destroying them must not
  // touch the freed back end.
  for (World* w : {worlds[0], worlds[2], worlds[4], worlds[5]}) {
    EXPECT_EQ(w->display, nullptr);
    EXPECT_EQ(DestroyWorld(w), 0);
  }
}

// Marks bitmaps resident (a texture made) by index into `bitmaps`.
TEST_F(D3DBackEndTest, EvictionFreesTheFifthFromTheFrontOrTheNearestResident) {
  ASSERT_EQ(Open(), 0);
  D3DBackEnd* b = BackEnd();
  struct Case {
    const char* name;
    std::vector<int32_t> resident;  // list positions holding a texture
    int32_t nodes;
    int32_t evicted;  // list position freed; -1 none
  } cases[] = {
      {"six resident", {0, 1, 2, 3, 4, 5}, 6, 4},   {"three resident of three", {0, 1, 2}, 3, 2},
      {"three resident of eight", {0, 1, 2}, 8, 2}, {"fifth and behind empty", {0, 1, 3}, 8, 3},
      {"resident far behind", {7}, 8, 7},           {"none resident", {}, 5, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BMInfo*> list;
    for (int32_t i = 0; i < c.nodes; ++i) {
      list.push_back(MakeBitmap(4, 4, static_cast<uint8_t>(i)));
      ASSERT_EQ(_vxeD3DAddTextureNode(b, list.back()), 0);
    }
    // Adding appends and making a texture leaves the order alone, so list positions in the cases
    // equal the bitmaps' indices.
    ASSERT_EQ(Order(), list) << "nodes are added at the back";
    for (int32_t i : c.resident) ASSERT_EQ(_vxeCreateBMInfoTexture(b, list[i]), 0);
    ASSERT_EQ(Order(), list) << "making a texture does not move its node";

    EXPECT_EQ(_vxeD3DEvictTexture(b), c.evicted >= 0 ? 1 : 0);
    if (c.evicted >= 0) {
      BMInfo* victim = list[c.evicted];
      EXPECT_EQ(victim->textureNode->surface, nullptr);
      EXPECT_EQ(victim->textureNode->texture, nullptr);
      EXPECT_EQ(victim->textureNode->handle, 0u);
      EXPECT_EQ(Order().back(), victim) << "moved to the back";
      for (int32_t i : c.resident) {
        if (i != c.evicted) {
          EXPECT_NE(list[i]->textureNode->surface, nullptr) << i;
        }
      }
    }
    // Removing every node must empty both ends of the list before the next case adds its own.
    for (BMInfo* bitmap : list) EXPECT_EQ(_vxeD3DRemoveTextureNode(b, bitmap), 0);
    EXPECT_EQ(b->front, nullptr);
    EXPECT_EQ(b->back, nullptr);
  }
}

// A hardware device keeps its textures in video memory.
const h3d::OfferedDevice kHardware{{7}, true, platform::kColourModelRgb};

TEST_F(D3DBackEndTest, TextureCreationEvictsWhileVideoMemoryRunsOut) {
  // Room for the back buffer and three 8 x 8 textures.
  h3d::SetDevices({kHardware});
  // The back buffer takes 64 x 48 bytes at 8 bits, and each 8 x 8 texture takes 64, so exactly
  // three textures fit.
  platform::headless::SetVideoMemory(64 * 48 + 3 * 64);
  ASSERT_EQ(Open(), 0);
  D3DBackEnd* b = BackEnd();
  std::vector<BMInfo*> list;
  for (int32_t i = 0; i < 4; ++i) {
    list.push_back(MakeBitmap(8, 8, static_cast<uint8_t>(10 + i)));
    ASSERT_EQ(_vxeD3DAddTextureNode(b, list.back()), 0);
  }
  for (int32_t i = 0; i < 3; ++i) ASSERT_EQ(_vxeCreateBMInfoTexture(b, list[i]), 0);

  // The fourth evicts the third (the last resident in front of the fifth).
  ASSERT_EQ(_vxeCreateBMInfoTexture(b, list[3]), 0);
  EXPECT_EQ(list[2]->textureNode->surface, nullptr);
  EXPECT_NE(list[3]->textureNode->surface, nullptr);
  EXPECT_EQ(Order(), (std::vector<BMInfo*>{list[0], list[1], list[3], list[2]}));

  // The texture holds the bitmap's pixels, the palette and the key colour.
  platform::Surface* s = list[3]->textureNode->surface;
  platform::SurfaceDesc desc;
  ASSERT_EQ(s->GetDesc(&desc), 0);
  EXPECT_TRUE(desc.device3D);
  EXPECT_EQ(desc.memory, platform::MemoryKind::kVideo);
  // The texel read back is the value list[3] was made with.
  EXPECT_EQ(s->pixels()[7 * s->pitch() + 7], 13);
  EXPECT_EQ(s->palette(), b->palette);
  uint32_t low = 0, high = 0;
  ASSERT_EQ(s->GetColourKey(&low, &high), 0);
  // The texture's colour key is the display's key value at both ends of the range.
  EXPECT_EQ(low, display_->keyValue);
  EXPECT_EQ(high, display_->keyValue);

  // A texture larger than all video memory: everything is evicted, then kErrGeneral.
  BMInfo* huge = MakeBitmap(64, 64, 1);
  ASSERT_EQ(_vxeD3DAddTextureNode(b, huge), 0);
  // A 64 x 64 texture needs 4096 bytes, more than all 3264 bytes of video memory, so every
  // resident texture is evicted before the call gives up with kErrGeneral.
  EXPECT_EQ(_vxeCreateBMInfoTexture(b, huge), kErrGeneral);
  for (BMInfo* bitmap : list) EXPECT_EQ(bitmap->textureNode->surface, nullptr);
  EXPECT_EQ(huge->textureNode->handle, 0u);

  // Other failures after the surface release what was made.
  for (h3d::Op op : {h3d::Op::kTextureFromSurface, h3d::Op::kTextureHandle}) {
    const int32_t surfaces = platform::headless::LiveSurfaceCount();
    h3d::InjectFault(op);
    EXPECT_EQ(_vxeCreateBMInfoTexture(b, list[0]), kErrGeneral);
    EXPECT_EQ(list[0]->textureNode->surface, nullptr);
    // Failing after the surface is made must release it, so the live surface count goes back to
    // its earlier value.
    EXPECT_EQ(platform::headless::LiveSurfaceCount(), surfaces);
  }
  // A software device's textures live in system memory.
  vxeDDrawClose(&display_, 1);
  h3d::SetDevices({{{1}, false, platform::kColourModelRgb}});
  ASSERT_EQ(Open(), 0);
  BMInfo* soft = MakeBitmap(64, 64, 1);
  ASSERT_EQ(_vxeD3DAddTextureNode(BackEnd(), soft), 0);
  // A 64 x 64 texture succeeds here because a software device puts its textures in system memory,
  // which has no video-memory limit.
  ASSERT_EQ(_vxeCreateBMInfoTexture(BackEnd(), soft), 0);
  ASSERT_EQ(soft->textureNode->surface->GetDesc(&desc), 0);
  EXPECT_EQ(desc.memory, platform::MemoryKind::kSystem);
  b = BackEnd();
  // A bitmap without a node has nothing to make.
  EXPECT_EQ(_vxeCreateBMInfoTexture(b, MakeBitmap(4, 4, 0)), 0);
}

TEST_F(D3DBackEndTest, DisplaySurfacesTakeVideoMemoryFromTexturesFirst) {
  h3d::SetDevices({kHardware});
  // Room is left for the back buffer and two 8 x 8 textures only.
  platform::headless::SetVideoMemory(64 * 48 + 2 * 64);
  ASSERT_EQ(Open(), 0);
  D3DBackEnd* b = BackEnd();
  BMInfo* first = MakeBitmap(8, 8, 1);
  BMInfo* second = MakeBitmap(8, 8, 2);
  for (BMInfo* bitmap : {first, second}) {
    ASSERT_EQ(_vxeD3DAddTextureNode(b, bitmap), 0);
    ASSERT_EQ(_vxeCreateBMInfoTexture(b, bitmap), 0);
  }
  // An off-screen surface of one texture's size takes that memory in video
  // memory; one larger than all of it ends in system memory.
  platform::Surface* overlay = _vxeDDrawCreateSurface(display_, 8, 8, 0, 0, 0);
  ASSERT_NE(overlay, nullptr);
  platform::SurfaceDesc desc;
  ASSERT_EQ(overlay->GetDesc(&desc), 0);
  EXPECT_EQ(desc.memory, platform::MemoryKind::kVideo);
  EXPECT_EQ(second->textureNode->surface, nullptr);
  EXPECT_NE(first->textureNode->surface, nullptr);
  // 1024 bytes cannot fit even after the first texture is evicted too, so the surface ends in
  // system memory with both textures gone.
  platform::Surface* large = _vxeDDrawCreateSurface(display_, 32, 32, 0, 0, 0);
  ASSERT_NE(large, nullptr);
  ASSERT_EQ(large->GetDesc(&desc), 0);
  EXPECT_EQ(desc.memory, platform::MemoryKind::kSystem);
  EXPECT_EQ(first->textureNode->surface, nullptr);
  overlay->Release();
  large->Release();
}

TEST_F(D3DBackEndTest, BitmapsOfAnAttachedWorldGetNodesAndDeepPixels) {
  const std::string path = ::testing::TempDir() + "d3d_bitmap.bmp";
  {
    // Each pixel's palette index is its column, so pixel 2 has index 2.
    testing::Bytes bmp = testing::BuildBmp(testing::Bmp8(4, 2, [](int x, int) { return x; }));
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
  }
  for (int32_t depth : {8, 16}) {
    SCOPED_TRACE(depth);
    platform::headless::SetDesktop(1280, 1024, depth);
    ASSERT_EQ(Open(), 0);
    // Entry 2 is changed before the world loads the bitmap, so the 16-bit pixels must be converted
    // from this entry; 0x7E00 is what it must become.
    display_->entries[2] = {255, 128, 7, 0x40};
    World* world = CreateWorld(nullptr, 0, display_);
    ASSERT_NE(world, nullptr);
    BMInfoHandle first = vxeDefineBMInfo(world, "first", path.c_str(), nullptr);
    BMInfoHandle second = vxeDefineBMInfo(world, "second", path.c_str(), nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(Order(), (std::vector<BMInfo*>{BMInfoOf(first), BMInfoOf(second)}));
    if (depth == 16) {
      EXPECT_EQ(reinterpret_cast<uint16_t*>(BMInfoOf(first)->pixels)[2], 0x7E00);
    } else {
      EXPECT_EQ(BMInfoOf(first)->pixels[2], 2);
    }
    // The texture holds the pixels in the display's format.
    ASSERT_EQ(_vxeCreateBMInfoTexture(BackEnd(), BMInfoOf(first)), 0);
    platform::Surface* s = BMInfoOf(first)->textureNode->surface;
    EXPECT_EQ(s->bytesPerPixel(), depth / 8);
    if (depth == 16) {
      // At 16 bits pixel 2 starts at byte 4, and its two bytes are joined low byte first.
      EXPECT_EQ(s->pixels()[4] | (s->pixels()[5] << 8), 0x7E00);
    } else {
      EXPECT_EQ(s->pixels()[2], 2);
    }
    // A reload gives the texture up so that it is made again.
    ASSERT_EQ(_vxeLoadBMInfoPixels(world, BMInfoOf(first)), 0);
    EXPECT_EQ(BMInfoOf(first)->textureNode->surface, nullptr);

    ASSERT_EQ(vxeDeleteBMInfo(world, first), 0);
    EXPECT_EQ(Order(), (std::vector<BMInfo*>{BMInfoOf(second)}));
    ASSERT_EQ(DestroyWorld(world), 0);
    // Destroying the world removes the nodes of its remaining bitmaps and detaches it, leaving the
    // display ready for the next depth.
    EXPECT_EQ(BackEnd()->front, nullptr) << "world destruction removes its bitmaps' nodes";
    EXPECT_EQ(BackEnd()->worldCount, 0u);
    vxeDDrawClose(&display_, 1);
  }
  std::remove(path.c_str());
}

// The fixture offers no hardware device at first, so the probe returns 0 and leaves the flags at
// zero. With a hardware device offered second, the probe finds it and fills in its description. A
// null description still gets 1, and the probe leaves no 3D object alive.
TEST_F(D3DBackEndTest, HardwareProbeFindsOnlyHardwareDevices) {
  platform::DeviceDesc3D desc{};
  EXPECT_EQ(vxeD3DProbeHardware(&desc), 0);
  EXPECT_EQ(desc.flags, 0u);
  h3d::SetDevices(
      {{{1}, false, platform::kColourModelRgb}, {{9}, true, platform::kColourModelRgb}});
  EXPECT_EQ(vxeD3DProbeHardware(&desc), 1);
  EXPECT_NE(desc.flags, 0u);
  EXPECT_EQ(desc.colourModel, platform::kColourModelRgb);
  EXPECT_EQ(vxeD3DProbeHardware(nullptr), 1);
  EXPECT_EQ(h3d::LiveObjectCount(), 0);
}

}  // namespace
}  // namespace vxe
