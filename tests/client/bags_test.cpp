// The bag windows (the rule that opens containers into them, dragging, the
// eight positions and the cursor), the cursor image, and the right click on
// the world that drops items and coins and picks up what lies there, with
// the letters of each.
#include "client/bags.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "client/motion.h"
#include "client/wire_bytes.h"
#include "engine/scene/actor.h"
#include "engine/scene/actor_move.h"
#include "platform/diagnostics.h"
#include "tests/client/item_windows_fixture.h"

namespace client {
namespace {

class BagsTest : public ItemWindowsTest {
 protected:
  void SetUp() override {
    ItemWindowsTest::SetUp();
    app->ShowScreen(kScreenInventory);
    bag1 = OverlayBag1;
    bag2 = OverlayBag2;
  }
  void RightClickPosition(CBag* bag, int p) {
    int16_t x, y;
    CentreOf(bag->slot_rects[p], &x, &y);
    RightClick(x, y);
  }
  void ClickPosition(CBag* bag, int p) {
    int16_t x, y;
    CentreOf(bag->slot_rects[p], &x, &y);
    Click(x, y);
  }
  // A point of the bag's background (left of its first column).
  static void Background(const CBag* bag, int16_t* x, int16_t* y) {
    *x = static_cast<int16_t>(bag->screen_rect.left + 8);
    *y = static_cast<int16_t>(bag->screen_rect.top + 8);
  }
  CBag* bag1 = nullptr;
  CBag* bag2 = nullptr;
};

TEST_F(BagsTest, TheTwoBagsSitWhereTheyBelong) {
  EXPECT_EQ(bag1->screen_rect.top, 44);
  EXPECT_EQ(bag2->screen_rect.top, 285);
  EXPECT_EQ(bag1->screen_rect.left, 317);
  EXPECT_EQ(bag1->screen_rect.right, 533);
  EXPECT_EQ(bag2->screen_rect.bottom, 422);
  EXPECT_NE(bag1->surface, bag2->surface);  // each opens its own overlay
  EXPECT_EQ(bag2->slot_rects[7].left, 468);
  EXPECT_EQ(bag2->slot_rects[7].top, 285 + 28);
  EXPECT_EQ(bag1->slot_rects[4].bottom, 44 + 131);
  ASSERT_NE(ImagePiece(kImageEmptyBagPosition), nullptr);
  EXPECT_EQ(ImagePiece(kImageEmptyBagPosition)->rect.left, 480);
  EXPECT_EQ(ImagePiece(kImageEmptyBagPosition)->rect.top, 160);
  // A reload of the bitmaps moves the image to the icon sheet's new surface.
  LoadOverlayBitmaps();
  EXPECT_EQ(ImagePiece(kImageEmptyBagPosition)->surface, OverlayDragItem->surface);
  EXPECT_EQ(ImagePiece(kImageEmptySlot)->surface, OverlayDragItem->surface);
  EXPECT_EQ(ImagePiece(kImageDone)->surface, OverlayButtons1->surface);
}

TEST_F(BagsTest, TheBagRuleOpensIntoAFreeBagAndClosesAgain) {
  CContainer* a = NewContainer("A");
  CContainer* b = NewContainer("B");
  CContainer* c = NewContainer("C");
  CContainer* locked = NewContainer("Locked", 0, kContainerLocked);
  CharRecord->items[21] = a;
  CharRecord->items[22] = b;
  CharRecord->items[23] = c;
  CharRecord->items[24] = locked;

  ToggleContainerBag(a);  // none shown: the upper bag
  EXPECT_TRUE(bag1->IsVisible());
  EXPECT_EQ(bag1->container, a);
  EXPECT_EQ(a->status, kContainerOpen);
  ToggleContainerBag(b);  // only the upper shown: the lower
  EXPECT_TRUE(bag2->IsVisible());
  EXPECT_EQ(bag2->container, b);
  ToggleContainerBag(c);  // both shown: the upper one's container is closed
  EXPECT_EQ(bag1->container, c);
  EXPECT_EQ(a->status, kContainerClosed);
  EXPECT_EQ(bag2->container, b);

  ToggleContainerBag(c);  // open: closed, its bag hidden
  EXPECT_EQ(c->status, kContainerClosed);
  EXPECT_FALSE(bag1->IsVisible());
  EXPECT_EQ(bag1->container, nullptr);
  ToggleContainerBag(locked);  // only the lower shown: the upper
  EXPECT_EQ(bag1->container, locked);
  EXPECT_TRUE(bag1->IsVisible());
  EXPECT_EQ(locked->status, kContainerLocked);

  // An open container that no bag shows.
  platform::DiagnosticsCapture trace;
  a->status = kContainerOpen;
  ToggleContainerBag(a);
  EXPECT_EQ(trace.Text(), "trying to close something other than bag1 or bag2\n");
  EXPECT_EQ(a->status, kContainerClosed);

  // Leaving the inventory hides both bags and closes what they showed.
  app->ShowScreen(kScreenLeave);
  EXPECT_FALSE(bag2->IsVisible());
  EXPECT_EQ(b->status, kContainerClosed);
  EXPECT_EQ(bag2->container, nullptr);
}

TEST_F(BagsTest, ADoubleClickOnTheBackgroundClosesTheBag) {
  CContainer* a = NewContainer("A");
  CharRecord->items[21] = a;
  ToggleContainerBag(a);
  int16_t x, y;
  Background(bag1, &x, &y);
  DoubleClick(x, y);
  EXPECT_FALSE(bag1->IsVisible());
  EXPECT_EQ(bag1->container, nullptr);
  EXPECT_EQ(a->status, kContainerClosed);
}

TEST_F(BagsTest, ARightClickOnTheBackgroundDragsTheBagUntilItIsPutDownClear) {
  CharRecord->items[21] = NewContainer("A");
  CharRecord->items[22] = NewContainer("B");
  ToggleContainerBag(static_cast<CContainer*>(CharRecord->items[21]));
  ToggleContainerBag(static_cast<CContainer*>(CharRecord->items[22]));
  int16_t x, y;
  Background(bag1, &x, &y);

  // Refused while something is on the cursor.
  WorldView->cursor_item = 1;
  RightClick(x, y);
  EXPECT_EQ(bag1->dragging, 0);
  WorldView->cursor_item = 0;
  WorldView->cursor_coins = 47;
  RightClick(x, y);
  EXPECT_EQ(bag1->dragging, 0);
  WorldView->cursor_coins = 0;

  RightClick(x, y);
  ASSERT_EQ(bag1->dragging, 1);
  // The other bag cannot be picked up meanwhile.
  int16_t x2, y2;
  Background(bag2, &x2, &y2);
  RightClick(x2, y2);
  EXPECT_EQ(bag2->dragging, 0);

  // The bag hangs 70 pixels left of the pointer; its positions go along.
  MoveMouse(420, 300);
  bag1->Update();
  EXPECT_EQ(bag1->screen_rect.left, 350);
  EXPECT_EQ(bag1->screen_rect.top, 300);
  EXPECT_EQ(bag1->screen_rect.right, 566);
  EXPECT_EQ(bag1->screen_rect.bottom, 437);
  EXPECT_EQ(bag1->FindButton(0)->rect.left, 339 + 33);
  EXPECT_EQ(bag1->FindButton(0)->rect.top, 300 + 13);
  EXPECT_EQ(bag1->slot_rects[7].left, 468 + 33);

  // Over the other bag it cannot be put down (a point of this bag only).
  RightClick(560, 430);
  EXPECT_EQ(bag1->dragging, 1);
  MoveMouse(170, 20);
  bag1->Update();
  Background(bag1, &x, &y);
  RightClick(x, y);
  EXPECT_EQ(bag1->dragging, 0);
  MoveMouse(500, 400);
  bag1->Update();
  EXPECT_EQ(bag1->screen_rect.left, 100);  // it keeps its new place
}

TEST_F(BagsTest, PositionsTradeItemsWithTheCursor) {
  CContainer* pack = NewContainer("Pack");
  CEquipment* gem = NewItem("Gem", 3, 0, 9, 31);
  CEquipment* ring = NewItem("Ring", 11, 0, 4, 32);
  pack->contents[2] = gem;
  CharRecord->items[22] = NewContainer("Other");
  CharRecord->items[23] = pack;  // content row 2
  CharRecord->content_ids[2][2] = 9;
  ToggleContainerBag(pack);
  bag1->Update();
  EXPECT_EQ(bag1->FindButton(2)->up_image, 31);
  EXPECT_EQ(bag1->FindButton(3)->up_image, kImageEmptyBagPosition);
  EXPECT_EQ(BackPixel(bag1->slot_rects[2].left, bag1->slot_rects[2].top), IconColour(13));
  EXPECT_EQ(BackPixel(bag1->slot_rects[3].left, bag1->slot_rects[3].top), IconColour(148));

  platform::DiagnosticsCapture trace;
  OverlayInventory->inspected = gem;
  RightClickPosition(bag1, 2);
  EXPECT_EQ(trace.Text(),
            "found bag slot#22 status#0\nfound bag slot#23 status#1\ncslot:2 _con:9\n");
  EXPECT_EQ(CharRecord->items[0], gem);
  EXPECT_EQ(pack->contents[2], nullptr);
  EXPECT_EQ(CharRecord->content_ids[2][2], -1);
  EXPECT_EQ(OverlayInventory->inspected, nullptr);
  EXPECT_EQ(WorldView->cursor_item, 1);
  EXPECT_EQ(bag1->FindButton(2)->up_image, kImageEmptyBagPosition);

  RightClickPosition(bag1, 5);
  EXPECT_EQ(pack->contents[5], gem);
  EXPECT_EQ(CharRecord->items[0], nullptr);
  EXPECT_EQ(WorldView->cursor_item, 0);

  CharRecord->items[0] = ring;
  WorldView->cursor_item = 1;
  RightClickPosition(bag1, 5);  // swapped; the position's id follows
  EXPECT_EQ(pack->contents[5], ring);
  EXPECT_EQ(CharRecord->items[0], gem);
  EXPECT_EQ(CharRecord->content_ids[2][5], 4);

  // Containers do not go into bags.
  delete gem;
  CContainer* box = NewContainer("Box");
  CharRecord->items[0] = box;
  RightClickPosition(bag1, 0);
  EXPECT_EQ(pack->contents[0], nullptr);
  EXPECT_EQ(CharRecord->items[0], box);

  // A click inspects the position.
  ClickPosition(bag1, 5);
  EXPECT_EQ(OverlayInventory->inspected, ring);
  EXPECT_STREQ(OverlayInventory->inspect_slot, "Bag(5)");
  EXPECT_STREQ(OverlayInventory->inspect_name, "Ring");
  EXPECT_STREQ(OverlayInventory->inspect_type, "Equipment");

  // While the slider is shown the positions do nothing.
  CharRecord->items[0] = nullptr;
  delete box;
  CharRecord->coins[0] = 5;
  OverlayHSlider->Open(30);
  RightClickPosition(bag1, 5);
  EXPECT_EQ(pack->contents[5], ring);
}

TEST_F(BagsTest, ABagLetsGoOfAContainerThatLeftTheCharacter) {
  CContainer* pack = NewContainer("Pack");
  CEquipment* gem = NewItem("Gem", 3);
  pack->contents[1] = gem;
  CharRecord->items[21] = pack;
  ToggleContainerBag(pack);

  // Taken onto the cursor, the bag still shows it.
  CharRecord->items[0] = pack;
  CharRecord->items[21] = nullptr;
  bag1->Update();
  EXPECT_EQ(bag1->container, pack);
  EXPECT_TRUE(bag1->IsVisible());

  // Dropped into the world it is deleted, and nothing points at it any more.
  OverlayInventory->inspected = gem;
  OverlayInventory->Hide();
  SoloMode = 1;
  RightClick(100, 100);
  EXPECT_EQ(CharRecord->items[0], nullptr);
  EXPECT_EQ(bag1->container, nullptr);
  EXPECT_FALSE(bag1->IsVisible());
  EXPECT_EQ(OverlayInventory->inspected, nullptr);

  // Taken away by a letter: the bag lets it go at its next update.
  CContainer* box = NewContainer("Box");
  CharRecord->items[22] = box;
  ToggleContainerBag(box);
  ASSERT_EQ(bag1->container, box);
  CharRecord->items[22] = nullptr;
  bag1->Update();
  EXPECT_FALSE(bag1->IsVisible());
  EXPECT_EQ(bag1->container, nullptr);
  delete box;
}

TEST_F(BagsTest, TheCursorImageFollowsThePointer) {
  app->ShowScreen(kScreenLeave);
  CharRecord->items[0] = NewItem("Sword", 9, 0, 1, 28);  // icon cell 75
  WorldView->cursor_item = 1;
  MoveMouse(200, 150);
  ClearBack(0);
  WorldView->RenderFrame();
  EXPECT_EQ(BackPixel(200, 150), IconColour(75));
  EXPECT_EQ(BackPixel(239, 182), IconColour(75));
  EXPECT_EQ(OverlayDragItem->screen_rect.right, 240);
  EXPECT_EQ(OverlayDragItem->screen_rect.bottom, 183);

  // Coins: the image of the kind (48: gold, icon sheet (480, 40)).
  delete CharRecord->items[0];
  CharRecord->items[0] = nullptr;
  WorldView->cursor_item = 0;
  WorldView->cursor_coins = 48;
  MoveMouse(100, 100);
  WorldView->RenderFrame();
  EXPECT_EQ(BackPixel(100, 100), IconColour(12 * 12 + 1));

  // An icon without a piece draws nothing; nothing held, nothing drawn.
  WorldView->cursor_coins = 0;
  CharRecord->items[0] = NewItem("Odd", 9, 0, 1, 250);
  WorldView->cursor_item = 1;
  ClearBack(0);
  OverlayDragItem->FollowCursor();
  EXPECT_EQ(BackPixel(100, 100), 0);
}

// The right click on the world, in the game's loaded town.
class WorldDropTest : public ItemWindowsTest {
 protected:
  void SetUp() override {
    // The game's assets, not the interface's test bitmaps.
    platform::headless::Reset();
    previous_folder = std::filesystem::current_path();
    std::filesystem::current_path(VXE_ASSET_DIR);
    AppFixture::SetUp();
    platform::WindowDesc desc;
    desc.title = "Veltmoor";
    desc.width = 650;
    desc.height = 500;
    MainWindow = platform::CreateMainWindow(desc);
    ASSERT_NE(MainWindow, 0u);
    platform::ShowWindow(MainWindow, true);
    app = new CPlayerClient(MainWindow);
    PlayerClient = app;
    app->id = kApplicationBoxId;
    link_box.id = kNetLinkBoxId;
    {
      std::lock_guard<std::mutex> lock(PlayerRecordsMutex);
      me = AddPlayer("me", 3, 4);
    }
    LocalPlayer = me;
    SoloMode = 0;
    WorldView->LoadWorld();
    ASSERT_EQ(WorldView->status, 0);
    StopKeyboardControl();
    app->CreateOverlays();
    LoadOverlayBitmaps();
    ChatWindow = new CChatWindow(OverlayIOView->surface);
  }
  void TearDown() override {
    CWorldView::pick_hook = nullptr;
    WorldView->UnloadWorld();
    app->DestroyOverlays();
    delete app;
    PlayerClient = nullptr;
    AppFixture::TearDown();
    platform::DestroyWindow(MainWindow);
    MainWindow = 0;
    std::filesystem::current_path(previous_folder);
  }
  void Deliver(uint16_t type, const uint8_t* data, size_t size) {
    server.Post(kApplicationBoxId, type, static_cast<int32_t>(size), data);
    ASSERT_EQ(app->HandleSessionLetters(), 1);
  }
  void PickUnderCursor(void* actor) {
    CWorldView::pick_hook = [actor](int16_t, int16_t) { return actor; };
  }

  CMailBox server;
  std::filesystem::path previous_folder;
};

TEST_F(WorldDropTest, ADroppedItemComesBackAsAGroundItemAndIsPickedUpByLetter) {
  me->floor_height = 1.5f;
  CEquipment* sword = NewItem("Sword", 9, 0, 42);
  CharRecord->items[0] = sword;
  WorldView->cursor_item = 1;
  RightClick(200, 150);
  EXPECT_EQ(CharRecord->items[0], nullptr);
  EXPECT_EQ(WorldView->cursor_item, 0);
  EXPECT_EQ(GroundItemList, nullptr);  // nothing until the server says so
  auto letters = TakeLetters(link_box);
  ASSERT_EQ(letters.size(), 2u);
  EXPECT_EQ(letters[1].type, MSG_SAVE_CHARACTER);
  ASSERT_EQ(letters[0].type, MSG_GROUND_ITEM);
  ASSERT_EQ(letters[0].data.size(), kGroundItemBodySize);
  CGroundItem* sent = new CGroundItem;
  ASSERT_TRUE(ReadGroundItemBody(letters[0].data.data(), letters[0].data.size(), sent));
  EXPECT_EQ(sent->x, 3);
  EXPECT_EQ(sent->y, 4);
  EXPECT_FLOAT_EQ(sent->z, 1.7f);
  EXPECT_EQ(sent->item_id, 42);
  EXPECT_STREQ(sent->actor_tag, "SWORD_ACTORDEF");
  for (int16_t id : sent->contents) EXPECT_EQ(id, -1);
  delete sent;

  // The server puts it down: an actor shows it at the drop.
  std::vector<uint8_t> back = letters[0].data;
  WireWriter(back.data(), back.size()).I32(kGroundItemIdOffset, 500);
  Deliver(MSG_GROUND_ITEM, back.data(), back.size());
  ASSERT_NE(GroundItemList, nullptr);
  CGroundItem* ground = GroundItemList;
  ASSERT_NE(ground->actor, nullptr);
  vxe::Location at{};
  vxe::GetActorLocation(static_cast<vxe::ActorInstance*>(ground->actor), &at);
  EXPECT_EQ(at.x, 3);
  EXPECT_EQ(at.y, 4);

  // Picked up: the client asks, the server takes it away.
  PickUnderCursor(ground->actor);
  RightClick(200, 150);
  letters = TakeLetters(link_box);
  ASSERT_EQ(letters.size(), 2u);
  EXPECT_EQ(letters[0].type, MSG_GROUND_ITEM_GONE);
  EXPECT_EQ(letters[0].data, (std::vector<uint8_t>{0xF4, 0x01, 0, 0}));
  EXPECT_EQ(letters[1].type, MSG_SAVE_CHARACTER);
  EXPECT_EQ(GroundItemList, ground);  // until the server's letter
  Deliver(MSG_GROUND_ITEM_GONE, back.data(), back.size());
  EXPECT_EQ(GroundItemList, nullptr);
}

TEST_F(WorldDropTest, ADroppedContainerNamesItsContents) {
  CContainer* pack = NewContainer("Pack", 7);
  pack->contents[1] = NewItem("Gem", 3, 0, 21);
  pack->contents[6] = NewItem("Ring", 11, 0, 22);
  CharRecord->items[0] = pack;
  RightClick(200, 150);
  auto letters = TakeLetters(link_box);
  ASSERT_FALSE(letters.empty());
  CGroundItem* sent = new CGroundItem;
  ASSERT_TRUE(ReadGroundItemBody(letters[0].data.data(), letters[0].data.size(), sent));
  EXPECT_EQ(sent->item_id, 7);
  const int16_t expected[8] = {-1, 21, -1, -1, -1, -1, 22, -1};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(sent->contents[i], expected[i]) << i;
  delete sent;
}

TEST_F(WorldDropTest, DroppedCoinsTakeTheTagOfTheBiggestKindOnTheCursor) {
  struct Case {
    int16_t coins[4];
    const char* tag;
  };
  const Case cases[] = {
      {{0, 0, 12, 3}, "SILVER_ACTORDEF"}, {{0, 0, 0, 0}, "PLAT_ACTORDEF"},
      {{5, 1, 0, 0}, "PLAT_ACTORDEF"},    {{0, 2, 0, 9}, "GOLD_ACTORDEF"},
      {{0, 0, 0, 1}, "COPPER_ACTORDEF"},
  };
  for (const Case& c : cases) {
    std::memcpy(CharRecord->coins_on_cursor, c.coins, sizeof c.coins);
    WorldView->cursor_coins = 49;
    RightClick(200, 150);
    EXPECT_EQ(WorldView->cursor_coins, 0);
    for (int16_t n : CharRecord->coins_on_cursor) EXPECT_EQ(n, 0);
    EXPECT_EQ(GroundMoneyList, nullptr);
    auto letters = TakeLetters(link_box);
    ASSERT_EQ(letters.size(), 2u);
    ASSERT_EQ(letters[0].type, MSG_GROUND_MONEY);
    EXPECT_EQ(letters[1].type, MSG_SAVE_CHARACTER);
    CGroundMoney* sent = new CGroundMoney;
    ASSERT_TRUE(ReadGroundMoneyBody(letters[0].data.data(), letters[0].data.size(), sent));
    EXPECT_STREQ(sent->actor_tag, c.tag);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(sent->coins[i], c.coins[i]);
    EXPECT_EQ(sent->x, 3);
    delete sent;
  }
}

TEST_F(WorldDropTest, PickingUpMoneyAndClickingNothingOrAPlayer) {
  PickUnderCursor(nullptr);
  RightClick(200, 150);  // empty ground: nothing at all
  EXPECT_TRUE(TakeLetters(link_box).empty());

  CPlayer* bob = AddPlayer("Bob", 1, 1);
  int marker = 0;
  bob->actor = &marker;
  PickUnderCursor(&marker);
  RightClick(200, 150);  // a player: nothing either
  EXPECT_TRUE(TakeLetters(link_box).empty());
  bob->actor = nullptr;

  CGroundMoney* money = new CGroundMoney;
  money->id = 0x01020304;
  money->actor = &marker;
  RightClick(200, 150);
  money->actor = nullptr;  // no engine actor for the unload to delete
  auto letters = TakeLetters(link_box);
  ASSERT_EQ(letters.size(), 2u);
  EXPECT_EQ(letters[0].type, MSG_GROUND_MONEY_GONE);
  EXPECT_EQ(letters[0].data, (std::vector<uint8_t>{4, 3, 2, 1}));
  EXPECT_EQ(letters[1].type, MSG_SAVE_CHARACTER);
}

TEST_F(WorldDropTest, SoloDropsAreGoneAndSendNothing) {
  SoloMode = 1;
  CharRecord->items[0] = NewItem("Sword", 9, 0, 42);
  WorldView->cursor_item = 1;
  RightClick(200, 150);
  CharRecord->coins_on_cursor[1] = 3;
  WorldView->cursor_coins = 48;
  RightClick(200, 150);
  EXPECT_EQ(CharRecord->items[0], nullptr);
  EXPECT_EQ(CharRecord->coins_on_cursor[1], 0);
  EXPECT_EQ(GroundItemList, nullptr);
  EXPECT_EQ(GroundMoneyList, nullptr);
  EXPECT_TRUE(TakeLetters(link_box).empty());
}

TEST_F(WorldDropTest, WhileTheInventoryIsShownTheWorldIsNeverReached) {
  app->ShowScreen(kScreenInventory);
  CharRecord->items[0] = NewItem("Sword", 9, 0, 42);
  WorldView->cursor_item = 1;
  RightClick(630, 470);
  EXPECT_NE(CharRecord->items[0], nullptr);
  EXPECT_TRUE(TakeLetters(link_box).empty());
}

}  // namespace
}  // namespace client
