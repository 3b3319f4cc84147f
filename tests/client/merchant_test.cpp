// Trading with the built-in merchant: the request and the answer, prices,
// buying and selling through the cursor, the character's body slots, the end
// of the trade with its letters, and the merchant left behind.
#include "client/merchant.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/wire_bytes.h"
#include "platform/diagnostics.h"
#include "tests/client/item_windows_fixture.h"

namespace client {
namespace {

// Fixture for every trade below: a solo game with one merchant-class player, Tobin, at (0, 10, 1),
// and the merchant overlay kept as `merchant`.
class MerchantTest : public ItemWindowsTest {
 protected:
  void SetUp() override {
    ItemWindowsTest::SetUp();
    SoloMode = 1;
    tobin = AddPlayer("Tobin", 0, 10, 1, kMerchantClass);
    // Gives Tobin a non-null actor for the pick hook to return.
    tobin->actor = tobin;
    // The hook ignores the coordinates and reads tobin->actor when it is called, so every pick in
    // the 3D view finds Tobin for as long as that actor is set.
    CWorldView::pick_hook = [this](int16_t, int16_t) { return tobin->actor; };
    merchant = OverlayMerchant;
  }

  // Posts one letter from the fake server box to the application box and requires the application
  // to handle exactly one letter.
  void Deliver(uint16_t type, const std::vector<uint8_t>& data) {
    server.Post(kApplicationBoxId, type, static_cast<int32_t>(data.size()), data.data());
    ASSERT_EQ(app->HandleSessionLetters(), 1);
  }
  // Builds the wire body of one merchant item; the name is copied to at most sizeof name - 1
  // bytes, and icon 30 is the image the shelf tests expect to see.
  static std::vector<uint8_t> MerchantItem(uint8_t slot, int16_t id, const char* name,
                                           int16_t price) {
    CEquipment item;
    std::strncpy(item.name, name, sizeof item.name - 1);
    item.slot = slot;
    item.id = id;
    item.price = price;
    item.icon = 30;
    auto body = WriteItemBody(item);
    return {body.begin(), body.end()};
  }
  // Asks Tobin to trade from the 3D view; the answer comes as a letter.
  void StartTrade() {
    // Any point works because of the pick hook; the double click sets MerchantPlayer and posts the
    // lock request, and the answer 1 accepts it.
    DoubleClick(10, 10);
    ASSERT_EQ(MerchantPlayer, tobin);
    Deliver(MSG_LOCKED_MERCHANT, {1});
    ASSERT_TRUE(merchant->IsVisible());
    // Drains the lock and enter letters, so each test starts with an empty link box.
    TakeLetters(link_box);
  }
  // One frame; the merchant's marker actor (for the pick) is
  // kept out of the frame's actor movement.
  void Frame() {
    // Tobin's actor is hidden only while the frame renders and restored afterwards; once tobin is
    // null, nothing is hidden or restored.
    void* marker = tobin != nullptr ? tobin->actor : nullptr;
    if (tobin != nullptr) tobin->actor = nullptr;
    WorldView->RenderFrame();
    if (tobin != nullptr) tobin->actor = marker;
  }
  // The centre of the cell's rectangle, so a click there lands inside cell id.
  void ButtonPoint(int16_t id, int16_t* x, int16_t* y) { CentreOf(merchant->cell_rects[id], x, y); }
  void ClickButton(int16_t id) {
    int16_t x, y;
    ButtonPoint(id, &x, &y);
    Click(x, y);
  }
  void RightClickButton(int16_t id) {
    int16_t x, y;
    ButtonPoint(id, &x, &y);
    RightClick(x, y);
  }

  // The newest text the chat shows, for one that wrapped onto two lines.
  static std::string Wrapped() {
    // Chat() lists the newest line first, so the start of a wrapped message is lines[1]; with
    // fewer than two lines the result is empty.
    auto lines = Chat();
    return lines.size() < 2 ? std::string() : lines[1] + " " + lines[0];
  }

  CPlayer* tobin = nullptr;
  CMerchant* merchant = nullptr;
  // Stands in for the server's box, as the sender of each letter that Deliver posts.
  CMailBox server;
};

// Cells run four to a row, 52 px apart and 42 px wide: cell 3 starts at 421 + 3*52 = 577. Rows are
// 48 px apart: cell 23 is row 5, top 10 + 5*48 = 250. Cell 24 is at 346, which is row 7, so row 6
// (top 298) stays empty.
TEST_F(MerchantTest, CellsLieInTwoBlocksWithRowSixEmpty) {
  struct Case {
    int16_t id;
    OverlayRect rect;
  };
  for (const Case& c :
       {Case{0, {421, 10, 463, 52}}, Case{3, {577, 10, 619, 52}}, Case{23, {577, 250, 619, 292}},
        Case{24, {421, 346, 463, 388}}, Case{31, {577, 394, 619, 436}}}) {
    EXPECT_EQ(merchant->cell_rects[c.id].left, c.rect.left) << c.id;
    EXPECT_EQ(merchant->cell_rects[c.id].top, c.rect.top) << c.id;
    EXPECT_EQ(merchant->cell_rects[c.id].right, c.rect.right) << c.id;
    EXPECT_EQ(merchant->cell_rects[c.id].bottom, c.rect.bottom) << c.id;
    // Only the left edge of the button is checked against cell_rects.
    EXPECT_EQ(merchant->FindButton(c.id)->rect.left, c.rect.left) << c.id;
  }
}

TEST_F(MerchantTest, AnAcceptedRequestOpensTheShop) {
  DoubleClick(10, 10);
  EXPECT_EQ(MerchantPlayer, tobin);
  auto asked = TakeLetters(link_box);
  ASSERT_EQ(asked.size(), 1u);  // posted in solo mode too
  EXPECT_EQ(asked[0].type, MSG_LOCK_MERCHANT);

  platform::DiagnosticsCapture trace;
  Deliver(MSG_LOCKED_MERCHANT, {1});
  EXPECT_EQ(trace.Text(), "Got MSG_LOCKED_MERCHANT\n");
  auto entered = TakeLetters(link_box);
  ASSERT_EQ(entered.size(), 1u);
  EXPECT_EQ(entered[0].type, MSG_ENTER_MERCHANT);
  // The enter letter carries the merchant's name with its zero terminator.
  EXPECT_EQ(entered[0].data, (std::vector<uint8_t>{'T', 'o', 'b', 'i', 'n', 0}));
  EXPECT_TRUE(merchant->IsVisible());
  EXPECT_FALSE(OverlayPartyView->IsVisible());
  EXPECT_TRUE(Overlay3DView->IsVisible());
  EXPECT_EQ(Chat().front(), "Tobin tells you, 'Welcome to my shop.'");
}

TEST_F(MerchantTest, ABusyMerchantSendsTheCustomerAwayAndAStrayAnswerIsDropped) {
  // The answers 0 and 2 both count as a refusal.
  for (uint8_t answer : {uint8_t{0}, uint8_t{2}}) {
    DoubleClick(10, 10);
    ASSERT_EQ(MerchantPlayer, tobin);
    Deliver(MSG_LOCKED_MERCHANT, {answer});
    EXPECT_EQ(MerchantPlayer, nullptr);
    EXPECT_FALSE(merchant->IsVisible());
    EXPECT_EQ(Wrapped(),
              "Tobin tells you, 'I'm busy with another customer now. Please come back later.'");
    // The next double click asks again.
    auto letters = TakeLetters(link_box);
    // The one letter is this pass's lock request; a refusal posts nothing more.
    ASSERT_EQ(letters.size(), 1u);
    EXPECT_EQ(letters[0].type, MSG_LOCK_MERCHANT);
  }
  // An answer nobody asked for starts nothing.
  platform::DiagnosticsCapture trace;
  // After the refusals MerchantPlayer is null, so this accepting answer has no request to match.
  Deliver(MSG_LOCKED_MERCHANT, {1});
  EXPECT_FALSE(merchant->IsVisible());
  EXPECT_TRUE(TakeLetters(link_box).empty());
  EXPECT_EQ(trace.Text(), "Got MSG_LOCKED_MERCHANT\nMerchant answer without a request; dropped\n");
}

TEST_F(MerchantTest, ClicksTellPricesAndTheShelvesShowTheItems) {
  StartTrade();
  platform::DiagnosticsCapture trace;
  Deliver(MSG_SND_MERCHANT_EQ, MerchantItem(3, 71, "Sword", 30));
  EXPECT_NE(trace.Text().find("found Sword 30\n"), std::string::npos);
  EXPECT_EQ(merchant->FindButton(3)->up_image, 30);
  // A slot the server never filled shows the empty-slot image.
  EXPECT_EQ(merchant->FindButton(4)->up_image, kImageEmptySlot);
  EXPECT_EQ(BackPixel(577, 10), IconColour(3));  // image 30: icon cell 3

  const size_t lines = Chat().size();
  ClickButton(4);  // an empty merchant slot
  EXPECT_EQ(Chat().size(), lines);
  ClickButton(3);
  EXPECT_EQ(Wrapped(), "Tobin tells you, 'That'll be 30 Gold for the Sword.'");

  // Body slot n is shown in cell n + 3, so items[22] is cell 25 and the container in items[21] is
  // cell 24.
  CharRecord->items[22] = NewItem("Dagger", 9, 12);
  CharRecord->items[21] = NewContainer("Pack");
  merchant->Refresh();
  EXPECT_EQ(merchant->FindButton(25)->up_image, 28);
  ClickButton(25);
  // The offer is the item's own price, 12.
  EXPECT_EQ(Wrapped(), "Tobin tells you, 'I'll pay 12 Gold for that Dagger.'");
  const size_t said = Chat().size();
  ClickButton(24);  // a container gets no offer
  EXPECT_EQ(Chat().size(), said);
}

TEST_F(MerchantTest, BuyingAndSellingGoThroughTheCursorForGold) {
  StartTrade();
  Deliver(MSG_SND_MERCHANT_EQ, MerchantItem(3, 71, "Sword", 30));
  Deliver(MSG_SND_MERCHANT_EQ, MerchantItem(10, 72, "Shield", 5));
  // Kept so the test can check that this same object moves between the shelf and the cursor.
  CItem* sword = merchant->items[3];

  // 29 is one short of the price, so nothing moves.
  CharRecord->coins[1] = 29;
  RightClickButton(3);
  EXPECT_EQ(Chat().front(), "Tobin tells you, 'You cannot afford the Sword.'");
  EXPECT_EQ(merchant->items[3], sword);
  EXPECT_EQ(CharRecord->items[0], nullptr);

  // Exactly the price is enough: coins go from 30 to 0 and the sword lands in items[0], the cursor
  // slot.
  CharRecord->coins[1] = 30;
  RightClickButton(3);
  EXPECT_EQ(Chat().front(), "You give 30 gold to Tobin.");
  EXPECT_EQ(CharRecord->coins[1], 0);
  EXPECT_EQ(CharRecord->items[0], sword);
  EXPECT_EQ(merchant->items[3], nullptr);
  EXPECT_EQ(WorldView->cursor_item, 1);

  const size_t lines = Chat().size();
  RightClickButton(5);  // slots 0 to 7 never take a sold item
  EXPECT_EQ(CharRecord->items[0], sword);
  EXPECT_EQ(Chat().size(), lines);
  // Slot 10 holds the Shield, so the sale is refused.
  RightClickButton(10);
  EXPECT_EQ(Chat().front(), "Tobin tells you, 'Your hands are full.'");
  EXPECT_EQ(CharRecord->items[0], sword);
  // An empty slot from 8 up takes the sold item and pays back 30, the same as its buying price.
  RightClickButton(8);
  EXPECT_EQ(Chat().front(), "You receive 30 gold from Tobin.");
  EXPECT_EQ(merchant->items[8], sword);
  EXPECT_EQ(CharRecord->items[0], nullptr);
  EXPECT_EQ(WorldView->cursor_item, 0);
  EXPECT_EQ(CharRecord->coins[1], 30);
  RightClickButton(9);  // nothing on the cursor, nothing in the slot
  EXPECT_EQ(merchant->items[9], nullptr);

  // Solo: no save went out; the merchant letters are all there were.
  EXPECT_TRUE(TakeLetters(link_box).empty());
}

TEST_F(MerchantTest, OnlineATradeSavesTheCharacterWithoutAMessage) {
  SoloMode = 0;
  StartTrade();
  Deliver(MSG_SND_MERCHANT_EQ, MerchantItem(12, 80, "Lamp", 2));
  CharRecord->coins[1] = 5;
  RightClickButton(12);
  // Buying the lamp for 2 leaves 3 coins and posts one save letter; selling it back posts another
  // and brings the coins back to 5.
  EXPECT_EQ(LetterTypes(), std::vector<uint16_t>{MSG_SAVE_CHARACTER});
  RightClickButton(13);
  EXPECT_EQ(LetterTypes(), std::vector<uint16_t>{MSG_SAVE_CHARACTER});
  EXPECT_EQ(CharRecord->coins[1], 5);
  EXPECT_EQ(Chat().front(), "You receive 2 gold from Tobin.");
}

TEST_F(MerchantTest, UntrustedPricesNeverPayTheBuyerNorOverflowTheGold) {
  StartTrade();
  // A negative price must neither add gold nor hand over the item.
  Deliver(MSG_SND_MERCHANT_EQ, MerchantItem(9, 1, "Cursed", -50));
  CharRecord->coins[1] = 10;
  RightClickButton(9);
  EXPECT_EQ(CharRecord->coins[1], 10);
  EXPECT_NE(merchant->items[9], nullptr);

  CharRecord->items[0] = NewItem("Crown", 2, 100);
  // Selling the 100-gold crown would make 32800, which the test expects to be refused as an
  // overflow; the crown stays on the cursor.
  CharRecord->coins[1] = 32700;
  RightClickButton(11);
  EXPECT_EQ(CharRecord->coins[1], 32700);
  EXPECT_EQ(merchant->items[11], nullptr);
  EXPECT_NE(CharRecord->items[0], nullptr);
}

TEST_F(MerchantTest, BodySlotsSwapWithTheCursorAndCoinsOnTheCursorBlockEverything) {
  StartTrade();
  CEquipment* dagger = NewItem("Dagger", 9);
  CEquipment* apple = NewItem("Apple", 77);
  CharRecord->items[21] = dagger;
  // With the cursor empty, right-clicking a filled body slot picks its item up into items[0].
  RightClickButton(24);
  EXPECT_EQ(CharRecord->items[0], dagger);
  EXPECT_EQ(CharRecord->items[21], nullptr);
  EXPECT_EQ(WorldView->cursor_item, 1);
  CharRecord->items[28] = apple;
  RightClickButton(31);  // both filled: swapped
  EXPECT_EQ(CharRecord->items[0], apple);
  EXPECT_EQ(CharRecord->items[28], dagger);
  RightClickButton(27);  // any item fits
  EXPECT_EQ(CharRecord->items[24], apple);
  EXPECT_EQ(CharRecord->items[0], nullptr);
  EXPECT_EQ(WorldView->cursor_item, 0);

  Deliver(MSG_SND_MERCHANT_EQ, MerchantItem(3, 71, "Sword", 1));
  CharRecord->coins[1] = 50;
  // Coins on the cursor block both the purchase, which 50 gold would otherwise cover, and the drop
  // into body slot 27.
  WorldView->cursor_coins = 49;
  RightClickButton(3);
  RightClickButton(27);
  EXPECT_NE(merchant->items[3], nullptr);
  EXPECT_EQ(CharRecord->items[24], apple);
  EXPECT_EQ(CharRecord->coins[1], 50);
}

TEST_F(MerchantTest, ADoubleClickOnABodySlotContainerOpensItIntoABag) {
  StartTrade();
  CContainer* pack = NewContainer("Pack");
  CharRecord->items[23] = pack;
  int16_t x, y;
  // Cell 26 shows body slot 23, where the pack is.
  ButtonPoint(26, &x, &y);
  DoubleClick(x, y);
  EXPECT_TRUE(OverlayBag1->IsVisible());
  EXPECT_EQ(OverlayBag1->container, pack);
  DoubleClick(x, y);
  EXPECT_FALSE(OverlayBag1->IsVisible());
  // The second double click closes the bag and marks the pack closed.
  EXPECT_EQ(pack->status, kContainerClosed);
  ButtonPoint(27, &x, &y);  // an empty body slot
  DoubleClick(x, y);
  EXPECT_FALSE(OverlayBag1->IsVisible());
}

TEST_F(MerchantTest, EndingTheTradeHandsBackEverySlotInOrder) {
  StartTrade();
  Deliver(MSG_SND_MERCHANT_EQ, MerchantItem(3, 71, "Sword", 30));
  Deliver(MSG_SND_MERCHANT_EQ, MerchantItem(10, 72, "Shield", 5));
  DoubleClick(10, 10);  // on Tobin again
  EXPECT_EQ(MerchantPlayer, nullptr);
  EXPECT_FALSE(merchant->IsVisible());
  EXPECT_EQ(Chat().front(), "Tobin tells you, 'Come back soon!'");
  // Every merchant slot is emptied when the trade ends.
  for (CItem* item : merchant->items) EXPECT_EQ(item, nullptr);

  auto letters = TakeLetters(link_box);
  // One slot letter for each merchant slot 0 to 23, in order, followed by the unlock letter.
  ASSERT_EQ(letters.size(), 25u);
  for (int s = 0; s < 24; ++s) {
    const TakenLetter& l = letters[s];
    EXPECT_EQ(l.type, MSG_MERCHANT_SLOT);
    ASSERT_EQ(l.data.size(), 24u);
    // Each slot letter is 24 bytes: the zero-terminated name from byte 0, the slot number at byte
    // 20 and the item id as int16 at byte 22, with -1 for an empty slot.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(l.data.data())), "Tobin");
    EXPECT_EQ(l.data[20], s);
    const int16_t id = WireReader(l.data.data(), l.data.size()).I16(22);
    EXPECT_EQ(id, s == 3 ? 71 : s == 10 ? 72 : -1) << s;
  }
  EXPECT_EQ(letters[24].type, MSG_UNLOCK_MERCHANT);
  EXPECT_EQ(letters[24].data, (std::vector<uint8_t>{'T', 'o', 'b', 'i', 'n', 0}));
}

TEST_F(MerchantTest, TheFrameEndsATradeBeyondReachOrWithoutItsMerchant) {
  StartTrade();
  tobin->x = 0;
  tobin->y = 11;  // exactly at reach: the trade goes on
  // The reach check runs only when a frame renders.
  Frame();
  EXPECT_TRUE(merchant->IsVisible());
  EXPECT_TRUE(TakeLetters(link_box).empty());
  tobin->y = 11.5f;
  Frame();
  EXPECT_FALSE(merchant->IsVisible());
  EXPECT_EQ(MerchantPlayer, nullptr);
  EXPECT_EQ(Chat().front(), "Tobin tells you, 'Come back soon!'");
  // Ending the trade by distance sends the same 25 letters as ending it by double click.
  EXPECT_EQ(TakeLetters(link_box).size(), 25u);

  // The merchant leaves the game during a trade: its letter clears the
  // merchant, and the next frame ends the trade. The end letters still name
  // the merchant, so the server knows whose stock comes back.
  tobin->y = 10;
  StartTrade();
  Deliver(MSG_SND_MERCHANT_EQ, MerchantItem(3, 71, "Sword", 30));
  auto leave = PlayerBody("Tobin");
  Deliver(MSG_PLAYER_LEAVE, leave);
  // The leave letter removes Tobin's player, so the local pointer is cleared before Frame reads
  // it.
  tobin = nullptr;
  ASSERT_EQ(MerchantPlayer, nullptr);
  Frame();
  EXPECT_FALSE(merchant->IsVisible());
  EXPECT_EQ(merchant->items[3], nullptr);
  EXPECT_TRUE(Overlay3DView->IsVisible());
  auto letters = TakeLetters(link_box);
  ASSERT_EQ(letters.size(), 25u);
  for (int s = 0; s < 24; ++s) {
    ASSERT_EQ(letters[s].data.size(), 24u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(letters[s].data.data())), "Tobin") << s;
  }
  // Slot 3 still reports the sword's id, 71, after the merchant is gone.
  EXPECT_EQ(WireReader(letters[3].data.data(), 24).I16(22), 71);
  EXPECT_EQ(letters[24].type, MSG_UNLOCK_MERCHANT);
  EXPECT_EQ(letters[24].data, (std::vector<uint8_t>{'T', 'o', 'b', 'i', 'n', 0}));
  // The trade is over: the kept name is gone with it.
  EXPECT_STREQ(TradePartnerName(), "");
}

}  // namespace
}  // namespace client
