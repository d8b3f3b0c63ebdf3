// Which nibble's byte fills each slot, for the eight order choices of one
// encoding, without taking entries out of a list one by one.
//
// The order is the list rule: start from the nibble numbers 0 to 7; for
// n = 8 down to 1, slot n takes entry pick(n) of the list and that entry
// leaves it. The rule is applied once, at compile time, in two tables: one
// for the first three picks (n = 8, 7, 6; 336 outcomes), one for the last
// five (n = 5 to 1; 120 outcomes). An encoding then looks its order up
// with two loads and a few shifts, where working the list costs a dozen
// instructions a slot.

#ifndef ORVANEL_CODEC_SLOT_ORDER_H_
#define ORVANEL_CODEC_SLOT_ORDER_H_

#include <cstdint>

namespace orvanel {
namespace slot_order {

// For the first three picks, at ((pick(8) * 7) + pick(7)) * 6 + pick(6):
// entries 0 to 2 are the numbers that fill slots 8, 7 and 6, entries 3 to
// 7 the five left, in order; each as 8 times the number, a shift that
// finds the nibble's byte in a word of eight.
struct Head {
  unsigned char shift[336][8];
};

// For the last five picks, at (((pick(5) * 4 + pick(4)) * 3) + pick(3)) * 2
// + pick(2) (pick(1) is always 0): entry m is the place, among the five
// left, of the number that fills slot 5 - m.
struct Tail {
  unsigned char place[120][5];
};

// Takes entry `i` out of the first `n` of `list`, moving those after it up.
constexpr unsigned char TakeOut(unsigned char* list, unsigned n, unsigned i) {
  const unsigned char taken = list[i];
  for (unsigned j = i; j + 1 < n; ++j) list[j] = list[j + 1];
  return taken;
}

constexpr Head MakeHead() {
  Head head{};
  for (unsigned a = 0; a < 8; ++a)
    for (unsigned b = 0; b < 7; ++b)
      for (unsigned c = 0; c < 6; ++c) {
        unsigned char list[8] = {0, 1, 2, 3, 4, 5, 6, 7};
        unsigned char* out = head.shift[(a * 7 + b) * 6 + c];
        out[0] = static_cast<unsigned char>(8 * TakeOut(list, 8, a));
        out[1] = static_cast<unsigned char>(8 * TakeOut(list, 7, b));
        out[2] = static_cast<unsigned char>(8 * TakeOut(list, 6, c));
        for (unsigned m = 0; m < 5; ++m) out[3 + m] = static_cast<unsigned char>(8 * list[m]);
      }
  return head;
}

constexpr Tail MakeTail() {
  Tail tail{};
  for (unsigned a = 0; a < 5; ++a)
    for (unsigned b = 0; b < 4; ++b)
      for (unsigned c = 0; c < 3; ++c)
        for (unsigned d = 0; d < 2; ++d) {
          unsigned char list[5] = {0, 1, 2, 3, 4};
          unsigned char* out = tail.place[((a * 4 + b) * 3 + c) * 2 + d];
          out[0] = TakeOut(list, 5, a);
          out[1] = TakeOut(list, 4, b);
          out[2] = TakeOut(list, 3, c);
          out[3] = TakeOut(list, 2, d);
          out[4] = list[0];
        }
  return tail;
}

constexpr Head kHead = MakeHead();
constexpr Tail kTail = MakeTail();

}  // namespace slot_order

// The eight slots of one encoding, slot n in byte n - 1: the bytes of
// `bytes` (nibble k's in byte k) in the order that `pick` gives, where
// pick[j] < 8 - j chooses among the 8 - j nibbles left for slot 8 - j.
inline uint64_t SlotsInOrder(uint64_t bytes, const unsigned char (&pick)[8]) {
  const unsigned char* head = slot_order::kHead.shift[(pick[0] * 7 + pick[1]) * 6 + pick[2]];
  const unsigned char* tail =
      slot_order::kTail.place[((pick[3] * 4 + pick[4]) * 3 + pick[5]) * 2 + pick[6]];
  uint64_t slots = 0;
  for (unsigned m = 0; m < 3; ++m) slots |= (bytes >> head[m] & 0xFF) << (8 * (7 - m));
  for (unsigned m = 0; m < 5; ++m) slots |= (bytes >> head[3 + tail[m]] & 0xFF) << (8 * (4 - m));
  return slots;
}

}  // namespace orvanel

#endif  // ORVANEL_CODEC_SLOT_ORDER_H_
