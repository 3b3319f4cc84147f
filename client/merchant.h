// The merchant window and the course of a trade: it shows the merchant's 24
// item slots (filled by the server) and the character's eight body slots;
// clicks ask prices, right clicks buy, sell and move items through the mouse
// cursor, double clicks open containers into bags. Money in a trade is the
// carried gold. Main thread only.
#pragma once

#include <cstdint>

#include "client/overlay_window.h"
#include "client/records.h"

namespace client {

constexpr int kMerchantButtons = 32;
constexpr int16_t kFirstMerchantCharacterButton = 24;  // character slots 21 to 28
constexpr int kFirstSellableMerchantSlot = 8;

// The name of the merchant traded with: MerchantPlayer's, or, once that
// record has gone (the merchant left the game), the name kept by the
// merchant window until the trade has ended; "" when there is no trade.
const char* TradePartnerName();

// The 42 x 42 merchant cell in column c, row r.
void MerchantCellRect(int16_t column, int16_t row, OverlayRect* rect);

class CMerchant : public COverlayWindow {
 public:
  CMerchant();
  ~CMerchant() override;  // frees the merchant's items still held

  void Show() override;
  // When shown: every button takes the icon of what its slot holds; drawn.
  void Refresh();
  void OnButton(int16_t kind, int16_t id) override;
  // The merchant's answer to the wish to trade: 1 accepts.
  void OnLockReply(uint8_t answer);
  // Hands every merchant slot back to the server (freeing its item) and
  // ends the trade with the merchant.
  void EndTrade();

  OverlayRect cell_rects[kMerchantButtons] = {};
  CItem* items[24] = {};  // owned
  // The merchant's name from the accepted request to the end of the trade:
  // the end letters carry it even when the merchant has left meanwhile.
  char partner_name[sizeof CPlayer::name] = {};
};

}  // namespace client
