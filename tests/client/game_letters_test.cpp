/*
 * Checks how CPlayerClient::HandleSessionLetters turns letters from the server into client state.
 * The fixture's server box posts letters to the application's mailbox, and one Handle call works
 * through every waiting letter. That call returns 1, or 0 as soon as a fatal letter ends the run.
 * Letters add, update and remove players, ground items and ground money, and fill equipment slots,
 * containers, the cursor and the merchant; short bodies and slots outside what the client holds
 * are dropped with a trace line. What the application sends back lands in link_box and is read
 * back with ReadCharacterBody.
 */
#include "client/game_letters.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/bags.h"
#include "platform/diagnostics.h"
#include "tests/client/app_fixture.h"

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's own count of the bytes allocated now.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace client {
namespace {

// Bytes the process holds from the heap now.
size_t AllocatedBytes() {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer replaces the allocator, so its own count of live bytes is read instead of
  // glibc's.
  return __sanitizer_get_current_allocated_bytes();
#else
  // uordblks is the number of bytes glibc's allocator has handed out and not yet had back.
  return mallinfo2().uordblks;
#endif
}

// Each test gets a fresh client, made with window handle 0 and set as the global PlayerClient. The
// mailbox ids are set so letters the server posts reach the client and letters the client sends
// reach link_box.
class GameLettersTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    app = std::make_unique<CPlayerClient>(0);
    PlayerClient = app.get();
    app->id = kApplicationBoxId;
    link_box.id = kNetLinkBoxId;
  }
  void TearDown() override {
    AppFixture::TearDown();
    // The global is cleared before the client is destroyed, so it never points at a freed client.
    PlayerClient = nullptr;
    app.reset();
  }

  void Deliver(uint16_t type, const std::vector<uint8_t>& data = {}) {
    // The post carries exactly the vector's size; the default empty vector posts a letter with no
    // body.
    server.Post(kApplicationBoxId, type, static_cast<int32_t>(data.size()), data.data());
  }
  int32_t Handle() { return app->HandleSessionLetters(); }

  // The world loaded, overlays and chat window made, as after start-up.
  void EnterWorld() {
    // Some letters only show in chat, or reach windows, once the world is loaded and the overlays
    // and chat window exist; before that they are dropped or kept silent.
    WorldView->loaded = 1;
    app->CreateOverlays();
    ChatWindow = new CChatWindow(1);
  }

  std::unique_ptr<CPlayerClient> app;
  CMailBox server;    // stands for the link posting the server's letters
  CMailBox link_box;  // receives what the application sends to the server
};

std::vector<std::string> PlayerNames() {
  std::vector<std::string> names;
  // New players go in at the head of PlayerList, so names come out newest first: Bob, then Ann.
  for (CPlayer* p = PlayerList; p != nullptr; p = p->next) names.emplace_back(p->name);
  return names;
}

TEST_F(GameLettersTest, PlayersEnterUpdateAndLeave) {
  platform::DiagnosticsCapture capture;
  // Before the world is loaded: the record is added, nothing is printed.
  Deliver(MSG_PLAYER_ENTER, PlayerBody("Ann", 1, 2));
  ASSERT_EQ(Handle(), 1);
  EXPECT_EQ(PlayerNames(), std::vector<std::string>{"Ann"});
  EnterWorld();
  Deliver(MSG_PLAYER_ENTER, PlayerBody("Bob"));
  ASSERT_EQ(Handle(), 1);
  EXPECT_EQ(PlayerNames(), (std::vector<std::string>{"Bob", "Ann"}));
  EXPECT_STREQ(ChatWindow->lines[0], "Bob has entered the game...");
  EXPECT_STREQ(ChatWindow->lines[1], "@");

  // An update replaces the fields but keeps links and engine handles.
  CPlayer* ann = FindPlayerByName("Ann");
  int marker = 0;
  ann->actor = &marker;
  Deliver(MSG_PLAYER_UPDATE, PlayerBody("Ann", 7, 8));
  ASSERT_EQ(Handle(), 1);
  EXPECT_EQ(ann->x, 7);
  EXPECT_EQ(ann->actor, &marker);
  EXPECT_EQ(PlayerList->next, ann);

  // Unknown names change nothing and leave one trace line each.
  capture.Clear();
  // Lookup by name is case-sensitive, so "ann" finds nothing; each failed lookup writes one trace
  // line and changes nothing.
  Deliver(MSG_PLAYER_UPDATE, PlayerBody("ann"));
  Deliver(MSG_PLAYER_LEAVE, PlayerBody("Nobody"));
  ASSERT_EQ(Handle(), 1);
  EXPECT_EQ(capture.Text(),
            "Couldn't find player specified in update data letter\n"
            "Couldn't find player specified in delete data letter\n");
  EXPECT_EQ(ann->x, 7);

  // When the leaving player is the target, TargetPlayer is cleared rather than left pointing at a
  // freed record.
  TargetPlayer = ann;
  Deliver(MSG_PLAYER_LEAVE, PlayerBody("Ann"));
  ASSERT_EQ(Handle(), 1);
  EXPECT_EQ(PlayerNames(), std::vector<std::string>{"Bob"});
  EXPECT_EQ(TargetPlayer, nullptr);
  EXPECT_STREQ(ChatWindow->lines[0], "Ann has left the game...");
}

// A leave letter naming the local player is ignored, so LocalPlayer stays valid.
TEST_F(GameLettersTest, OwnPlayerRecordIsNeverDeletedByALeaveLetter) {
  Deliver(MSG_PLAYER_ENTER, PlayerBody("Me"));
  ASSERT_EQ(Handle(), 1);
  LocalPlayer = PlayerList;
  Deliver(MSG_PLAYER_LEAVE, PlayerBody("Me"));
  ASSERT_EQ(Handle(), 1);
  EXPECT_EQ(FindPlayerByName("Me"), LocalPlayer);
}

TEST_F(GameLettersTest, ShortOrUnterminatedDataIsNeverReadPastItsEnd) {
  platform::DiagnosticsCapture capture;
  std::vector<uint8_t> short_player = PlayerBody("Ann");
  short_player.resize(kPlayerBodySize - 1);
  struct Case {
    uint16_t type;
    size_t size;
  };
  // Each body is one byte under the size its letter needs, or far under it. All are dropped with
  // Handle still returning 1, and none adds to the player or ground lists.
  const Case cases[] = {
      {MSG_PLAYER_ENTER, kPlayerBodySize - 1},
      {MSG_PLAYER_UPDATE, 100},
      {MSG_CHARACTER, kCharacterBodySize - 1},
      {MSG_CONTAINER_EQ, kContainerBodySize - 1},
      {MSG_ITEM_EQ, kItemBodySize - 1},
      {MSG_GROUND_ITEM, kGroundItemBodySize - 1},
      {MSG_GROUND_ITEM_GONE, 15},
      {MSG_GROUND_MONEY, kGroundMoneyBodySize - 1},
      {MSG_GROUND_MONEY_GONE, 19},
      {MSG_CURSOR_COINS, 7},
      {MSG_CURSOR_ITEM, 0},
      {MSG_CURSOR_CONTAINER, 10},
      {MSG_LOCKED_MERCHANT, 0},
      {MSG_PLAYER_LEAVE, 5},
  };
  for (const Case& c : cases) {
    // Each body sits in a block of exactly its size, so a read past it
    // is caught by the address sanitizer.
    Deliver(c.type, std::vector<uint8_t>(c.size, 0x41));
    EXPECT_EQ(Handle(), 1) << c.type;
  }
  EXPECT_EQ(PlayerList, nullptr);
  EXPECT_EQ(GroundItemList, nullptr);
  EXPECT_EQ(GroundMoneyList, nullptr);
  // The expected trace names a letter that had 411 bytes where 412 were needed.
  EXPECT_NE(capture.Text().find("Letter 1024 of 411 bytes is too short (412 needed); dropped\n"),
            std::string::npos);

  // A said text without its terminator ends with its data.
  EnterWorld();
  Deliver(MSG_SAY, {'h', 'i'});
  ASSERT_EQ(Handle(), 1);
  EXPECT_STREQ(ChatWindow->lines[0], "hi");
}

TEST_F(GameLettersTest, ItemsGoIntoSlotsContainersAndTheCursor) {
  platform::DiagnosticsCapture capture;
  // Ids of items inside a container come from CharRecord->content_ids, not from the letter:
  // position 0 takes 501 and position 2 takes 503, while plain slot 5 keeps the body's id 3.
  CharRecord->content_ids[0][0] = 501;
  CharRecord->content_ids[0][2] = 503;

  Deliver(MSG_CONTAINER_EQ, ContainerBody(21, 300));
  Deliver(MSG_ITEM_EQ, ItemBody(30, 1));  // bag in slot 21, position 0
  Deliver(MSG_ITEM_EQ, ItemBody(32, 2));  // position 2
  Deliver(MSG_ITEM_EQ, ItemBody(5, 3));   // a plain slot
  ASSERT_EQ(Handle(), 1);
  // Item slots from 30 up hold eight positions per container: 30 maps to [21][0], 32 to [21][2],
  // 38 to [22][0], 102 to [30][0] and 255 to [49][1].
  EXPECT_EQ(capture.Text(), "IEQ [21][0]\nIEQ [21][2]\n");
  auto* bag = dynamic_cast<CContainer*>(CharRecord->items[21]);
  ASSERT_NE(bag, nullptr);
  ASSERT_NE(bag->contents[0], nullptr);
  EXPECT_EQ(bag->contents[0]->id, 501);  // the id comes from the record's table
  EXPECT_EQ(bag->contents[2]->id, 503);
  EXPECT_EQ(CharRecord->items[5]->id, 3);
  EXPECT_EQ(WorldView->cursor_item, 0);

  // The cursor: a container, then an item into its position slot - 1.
  Deliver(MSG_CURSOR_CONTAINER, ContainerBody(0, 400));
  Deliver(MSG_CURSOR_ITEM, ItemBody(3, 9));
  Deliver(MSG_ITEM_EQ, ItemBody(94, 10));  // container number 8: the cursor's
  ASSERT_EQ(Handle(), 1);
  auto* held = dynamic_cast<CContainer*>(CharRecord->items[0]);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(CharRecord->item_ids[0], 400);
  ASSERT_NE(held->contents[2], nullptr);
  EXPECT_EQ(held->contents[2]->id, 9);
  EXPECT_EQ(CharRecord->content_ids[8][2], 9);
  ASSERT_NE(held->contents[0], nullptr);
  EXPECT_EQ(WorldView->cursor_item, 1);

  // A plain item on the cursor replaces the container.
  Deliver(MSG_CURSOR_ITEM, ItemBody(0, 11));
  ASSERT_EQ(Handle(), 1);
  EXPECT_EQ(CharRecord->items[0]->GetType(), 2);
  EXPECT_EQ(CharRecord->item_ids[0], 11);
}

TEST_F(GameLettersTest, SlotsOutsideWhatTheClientHoldsAreDropped) {
  platform::DiagnosticsCapture capture;
  struct Case {
    uint16_t type;
    std::vector<uint8_t> body;
    const char* trace;
  };
  // Container slot 40 is past what the client holds. Item slots can name containers that are not
  // held, and a cursor item needs a container on the cursor. Merchant items are dropped while no
  // merchant window exists.
  const std::vector<Case> cases = {
      {MSG_CONTAINER_EQ, ContainerBody(40, 1), "Container for slot 40 dropped\n"},
      {MSG_ITEM_EQ, ItemBody(102, 1),
       "IEQ [30][0]\nItem for slot 102 names no container held; dropped\n"},
      {MSG_ITEM_EQ, ItemBody(255, 1),
       "IEQ [49][1]\nItem for slot 255 names no container held; dropped\n"},
      {MSG_ITEM_EQ, ItemBody(38, 1),
       "IEQ [22][0]\nItem for slot 38 names no container held; dropped\n"},
      {MSG_CURSOR_ITEM, ItemBody(3, 1),
       "error: getting peq contents and item held is not container\n"},
      {MSG_SND_MERCHANT_EQ, ItemBody(5, 1),
       "Got MSG_SND_MERCHANT_EQ\nMerchant item for slot 5 dropped\n"},
  };
  for (const Case& c : cases) {
    capture.Clear();
    Deliver(c.type, c.body);
    ASSERT_EQ(Handle(), 1);
    EXPECT_EQ(capture.Text(), c.trace) << c.type;
  }
  // None of the dropped letters left an item behind in any slot.
  for (CItem* item : CharRecord->items) EXPECT_EQ(item, nullptr);

  // A slot past the cursor container's eight positions.
  Deliver(MSG_CURSOR_CONTAINER, ContainerBody(0, 1));
  // Position 9 - 1 = 8 is past the cursor container's positions 0 to 7, so it is dropped.
  Deliver(MSG_CURSOR_ITEM, ItemBody(9, 1));
  capture.Clear();
  ASSERT_EQ(Handle(), 1);
  EXPECT_EQ(capture.Text(), "Cursor container position 8 dropped\n");

  // The merchant takes slots 0 to 23 once its window exists.
  EnterWorld();
  Deliver(MSG_SND_MERCHANT_EQ, ItemBody(23, 77));
  // Slot 24 is past the merchant's 24 positions and is dropped, while slot 23 is filled.
  Deliver(MSG_SND_MERCHANT_EQ, ItemBody(24, 78));
  ASSERT_EQ(Handle(), 1);
  ASSERT_NE(OverlayMerchant->items[23], nullptr);
  EXPECT_EQ(OverlayMerchant->items[23]->id, 77);
}

TEST_F(GameLettersTest, CursorCoinsPickTheLastKindWithCoins) {
  struct Case {
    int16_t coins[4];
    uint8_t before;
    uint8_t icon;
  };
  // The icon is 47 plus the index of the last kind with a positive count: {1,0,0,3} gives 50,
  // {0,2,1,0} gives 49, {5,0,0,0} gives 47. With no positive count, negatives included, the icon
  // stays as it was.
  const Case cases[] = {
      {{1, 0, 0, 3}, 0, 50},   {{0, 2, 1, 0}, 0, 49},
      {{5, 0, 0, 0}, 50, 47},  {{0, 0, 0, 0}, 48, 48},  // nothing positive: unchanged
      {{0, 0, 0, -4}, 49, 49},
  };
  for (const Case& c : cases) {
    WorldView->cursor_coins = c.before;
    std::vector<uint8_t> data;
    // Each count is written as two bytes, low byte first.
    for (int16_t v : c.coins) {
      data.push_back(static_cast<uint8_t>(v));
      data.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
    }
    Deliver(MSG_CURSOR_COINS, data);
    ASSERT_EQ(Handle(), 1);
    EXPECT_EQ(WorldView->cursor_coins, c.icon);
    // The counts are stored on the cursor whether or not the icon changes.
    EXPECT_EQ(CharRecord->coins_on_cursor[3], c.coins[3]);
  }
}

TEST_F(GameLettersTest, GroundItemsAndMoneyComeAndGoById) {
  platform::DiagnosticsCapture capture;
  auto* item = new CGroundItem;  // builds the body, then leaves the list again
  item->id = 42;
  auto item_body = WriteGroundItemBody(*item);
  delete item;
  auto* money = new CGroundMoney;
  money->id = 43;
  money->coins[1] = 6;
  auto money_body = WriteGroundMoneyBody(*money);
  delete money;

  Deliver(MSG_GROUND_ITEM, {item_body.begin(), item_body.end()});
  Deliver(MSG_GROUND_MONEY, {money_body.begin(), money_body.end()});
  ASSERT_EQ(Handle(), 1);
  ASSERT_NE(FindGroundItemById(42), nullptr);
  ASSERT_NE(FindGroundMoneyById(43), nullptr);
  EXPECT_EQ(FindGroundMoneyById(43)->coins[1], 6);

  // Removals name the record by the id at offset 12 (items) or 16 (money).
  std::vector<uint8_t> gone_item(16, 0), gone_money(20, 0);
  gone_item[12] = 42;
  gone_money[16] = 43;
  Deliver(MSG_GROUND_ITEM_GONE, gone_item);
  Deliver(MSG_GROUND_MONEY_GONE, gone_money);
  // The repeated removals find nothing. Because the trace is cleared before Handle, it holds only
  // these two failure lines.
  Deliver(MSG_GROUND_ITEM_GONE, gone_item);
  Deliver(MSG_GROUND_MONEY_GONE, gone_money);
  capture.Clear();
  ASSERT_EQ(Handle(), 1);
  EXPECT_EQ(GroundItemList, nullptr);
  EXPECT_EQ(GroundMoneyList, nullptr);
  EXPECT_EQ(capture.Text(),
            "Couldn't find item list member specified in delete data letter\n"
            "Couldn't find money list member specified in delete data letter\n");
}

TEST_F(GameLettersTest, FatalLettersEndTheRunWithTheirMessageBox) {
  struct Case {
    uint16_t type;
    const char* text;
    const char* title;
    bool destroys_window;
  };
  const Case cases[] = {
      {MSG_INVALID_LOGIN, "Invalid Login", "Error", false},
      {MSG_INVALID_PASSWORD, "Invalid Password", "Error", false},
      {MSG_LOGOUT, "Logout", "Window", true},
  };
  for (const Case& c : cases) {
    platform::WindowDesc desc;
    desc.width = desc.height = 100;
    platform::WindowHandle window = platform::CreateMainWindow(desc);
    ASSERT_NE(window, 0u);
    app->main_window = window;
    // A fatal letter makes Handle return 0 at once and shows exactly one message box; a logout
    // also destroys the main window.
    Deliver(c.type);
    Deliver(MSG_SAY, {'x', 0});  // stays for a later pass
    EXPECT_EQ(Handle(), 0) << c.type;
    auto boxes = platform::TakeRecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_EQ(boxes[0].title, c.title);
    EXPECT_EQ(!platform::IsWindow(window), c.destroys_window);
    platform::DestroyWindow(window);
    // The say letter posted after the fatal one is still waiting, so it is purged before the next
    // case.
    EXPECT_EQ(app->count, 1);
    app->Purge();
    app->main_window = 0;
  }
}

TEST_F(GameLettersTest, OtherLettersOnlyMarkTheCursorOrAreDropped) {
  // These four types set the cursor flag whatever their body holds.
  for (uint16_t type : {1037, 1040, 1041, 1042}) {
    WorldView->cursor_item = 0;
    Deliver(type, {1, 2, 3});
    ASSERT_EQ(Handle(), 1);
    EXPECT_EQ(WorldView->cursor_item, 1) << type;
  }
  WorldView->cursor_item = 0;
  Deliver(MSG_CONNECT);
  Deliver(999, {1});
  Deliver(MSG_SAY, {'n', 'o', 0});  // no chat window yet: dropped
  ASSERT_EQ(Handle(), 1);
  EXPECT_EQ(WorldView->cursor_item, 0);
  // Connect, the unknown type and the say letter with no chat window are all taken from the
  // mailbox without marking the cursor.
  EXPECT_EQ(app->count, 0);
}

TEST_F(GameLettersTest, CharacterLetterReplacesTheRecordAndEmptiesItsSlots) {
  // The container placed here must be gone after the character letter, which empties every slot of
  // the record.
  Deliver(MSG_CONTAINER_EQ, ContainerBody(22, 5));
  ASSERT_EQ(Handle(), 1);
  CCharacterRecord fresh;
  std::strcpy(fresh.first_name, "Iris");
  fresh.item_ids[3] = 17;
  auto body = WriteCharacterBody(fresh);
  Deliver(MSG_CHARACTER, {body.begin(), body.end()});
  ASSERT_EQ(Handle(), 1);
  EXPECT_STREQ(CharRecord->first_name, "Iris");
  EXPECT_EQ(CharRecord->item_ids[3], 17);
  for (CItem* item : CharRecord->items) EXPECT_EQ(item, nullptr);
}

// Items that letters replace are freed, except while a window still shows
// them: a bag keeps showing its container and the inventory its inspected
// item until they let go.
TEST_F(GameLettersTest, ReplacedItemsAreFreedOnceNoWindowShowsThem) {
  EnterWorld();
  Deliver(MSG_CONTAINER_EQ, ContainerBody(21, 300));
  Deliver(MSG_ITEM_EQ, ItemBody(30, 1));
  Deliver(MSG_ITEM_EQ, ItemBody(5, 2));
  ASSERT_EQ(Handle(), 1);
  auto* shown = static_cast<CContainer*>(CharRecord->items[21]);
  CItem* inspected = CharRecord->items[5];
  ToggleContainerBag(shown);
  ASSERT_EQ(OverlayBag1->container, shown);
  OverlayInventory->inspected = inspected;

  // While shown, the old container (id 300) and the inspected item (id 2) are kept alive, and the
  // windows go on showing them.
  Deliver(MSG_CONTAINER_EQ, ContainerBody(21, 301));
  Deliver(MSG_ITEM_EQ, ItemBody(5, 3));
  ASSERT_EQ(Handle(), 1);
  // Still shown, so still there (the sanitizer catches a use after free).
  EXPECT_EQ(OverlayBag1->container->id, 300);
  EXPECT_NE(OverlayBag1->container->contents[0], nullptr);
  EXPECT_EQ(OverlayInventory->inspected->id, 2);
  // The bag reads its old container here, so a freed one would be caught by the sanitizer.
  OverlayBag1->Update();

  // Once let go, the next replacement frees them, and replacing an item
  // again and again no longer adds to what the client holds.
  OverlayBag1->Hide();
  OverlayInventory->inspected = nullptr;
  const auto body = ItemBody(5, 4);
  auto replace = [&](int times) {
    for (int i = 0; i < times; ++i) {
      Deliver(MSG_ITEM_EQ, body);
      ASSERT_EQ(Handle(), 1);
    }
  };
  // A first thousand replacements lets the allocator settle before measuring. If even one byte
  // were kept per replacement, the next 100000 would exceed the 64 KiB margin.
  replace(1000);
  const size_t before = AllocatedBytes();
  replace(100000);
  const size_t after = AllocatedBytes();
  EXPECT_LT(after, before + 64 * 1024) << "grew from " << before << " to " << after;
  EXPECT_EQ(CharRecord->items[5]->id, 4);
}

class SaveCharacterTest : public GameLettersTest {
 protected:
  // Expects exactly one letter in link_box, checks it is a save, and parses it; with no letter an
  // empty record is returned.
  std::unique_ptr<CCharacterRecord> Saved() {
    auto letters = TakeLetters(link_box);
    EXPECT_EQ(letters.size(), 1u);
    auto record = std::make_unique<CCharacterRecord>();
    if (!letters.empty()) {
      EXPECT_EQ(letters[0].type, MSG_SAVE_CHARACTER);
      EXPECT_TRUE(ReadCharacterBody(letters[0].data.data(), letters[0].data.size(), record.get()));
    }
    return record;
  }
};

TEST_F(SaveCharacterTest, SendsPositionItemIdsAndContainerContents) {
  EnterWorld();
  // x goes to position[0] and heading to position[3]. Empty slots are saved as -1. The container
  // in slot 28 fills content_ids row 28 - 21 = 7, and the cursor container fills row 8.
  auto* me = new CPlayer;
  std::strcpy(me->name, "Me");
  me->x = 3;
  me->heading = 77;
  LocalPlayer = me;
  std::strcpy(CharRecord->first_name, "Iris");

  auto* bag = new CContainer;
  bag->id = 28;
  bag->contents[1] = new CEquipment;
  bag->contents[1]->id = 281;
  CharRecord->items[28] = bag;
  auto* held = new CContainer;
  held->id = 1;
  held->contents[7] = new CEquipment;
  held->contents[7]->id = 17;
  CharRecord->items[0] = held;
  CharRecord->items[4] = new CEquipment;
  CharRecord->items[4]->id = 44;
  // Rows for containers not held are reset to -1 by the save, so the stale 99 must not survive.
  CharRecord->content_ids[3][3] = 99;  // stale: cleared by the save

  app->SaveCharacter(1);
  std::unique_ptr<CCharacterRecord> saved_record = Saved();
  const CCharacterRecord& saved = *saved_record;
  EXPECT_EQ(saved.position[0], 3);
  EXPECT_EQ(saved.position[3], 77);
  EXPECT_EQ(saved.item_ids[0], 1);
  EXPECT_EQ(saved.item_ids[4], 44);
  EXPECT_EQ(saved.item_ids[5], -1);
  EXPECT_EQ(saved.item_ids[28], 28);
  EXPECT_EQ(saved.content_ids[7][1], 281);
  EXPECT_EQ(saved.content_ids[7][0], -1);
  EXPECT_EQ(saved.content_ids[8][7], 17);
  EXPECT_EQ(saved.content_ids[3][3], -1);
  EXPECT_STREQ(ChatWindow->lines[0], "Iris saved.");

  // Without the flag nothing is printed; solo nothing is sent at all.
  app->SaveCharacter(0);
  Saved();
  EXPECT_STREQ(ChatWindow->lines[0], "Iris saved.");
  EXPECT_STREQ(ChatWindow->lines[1], "@");
  SoloMode = 1;
  app->SaveCharacter(1);
  SoloMode = 0;
  EXPECT_TRUE(TakeLetters(link_box).empty());
}

}  // namespace
}  // namespace client
