/*
 * Keeps a list of file moves (staged name, target, optional old name, size and CRC) and turns it
 * into a small text mark and back. Add copies each move into the list, Text spells the list out,
 * and WriteTo writes and syncs that text. Parse rebuilds the list, and accepts a mark only if it
 * runs unbroken from the first line to an end line whose count agrees, so one cut short is
 * refused. The functions on Dir rename, remove or read a mark's file, closing it first where the
 * system needs that.
 */
#include "fsbase/commit_mark.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fsbase/message.h"

namespace orvanel::fsbase {

namespace {

// Parse compares this byte for byte, newline included, so any change to it makes marks already on
// disk unreadable.
const char kFirstLine[] = "orvanel replacement 1\n";
// A mark names a few files; one of this size is none of ours.
const size_t kMaxMark = 1 << 20;

char* Duplicate(const char* s) {
  const size_t n = std::strlen(s) + 1;
  char* p = static_cast<char*>(std::malloc(n));
  if (p != nullptr) std::memcpy(p, s, n);
  return p;
}

// A growing buffer of text.
class Out {
 public:
  ~Out() { std::free(p_); }
  bool Put(const char* s, size_t n) {
    // The extra byte keeps room for the NUL: with 250 bytes held and 10 to add, 261 passes 256 and
    // the buffer doubles to 512.
    if (len_ + n + 1 > cap_) {
      size_t cap = cap_ ? cap_ * 2 : 256;
      while (cap < len_ + n + 1) cap *= 2;
      char* grown = static_cast<char*>(std::realloc(p_, cap));
      // The failure sticks: later calls may still append, but Take then returns null, so Text can
      // ignore each Put's result. The old block stays in p_ for the destructor.
      if (grown == nullptr) return ok_ = false;
      p_ = grown;
      cap_ = cap;
    }
    std::memcpy(p_ + len_, s, n);
    len_ += n;
    p_[len_] = '\0';
    return ok_;
  }
  bool Put(const char* s) { return Put(s, std::strlen(s)); }
  bool PutName(const char* name) {
    static const char kHex[] = "0123456789ABCDEF";
    for (const char* c = name; *c != '\0'; ++c) {
      const unsigned char b = static_cast<unsigned char>(*c);
      // Space and newline end a word in the mark and '%' starts an escape, so none may appear raw
      // in a name: "a b%" becomes "a%20b%25".
      if (b <= ' ' || b > '~' || b == '%') {
        const char esc[3] = {'%', kHex[b >> 4], kHex[b & 15]};
        Put(esc, 3);
      } else {
        Put(c, 1);
      }
    }
    return ok_;
  }
  char* Take(size_t* n) {
    if (!ok_) return nullptr;
    char* p = p_;
    *n = len_;
    // The caller now owns the buffer and must free it; the destructor finds null.
    p_ = nullptr;
    return p;
  }

 private:
  char* p_ = nullptr;
  size_t len_ = 0, cap_ = 0;
  bool ok_ = true;
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads one space-separated word of [*p, end) into a new buffer, "%XX"
// decoded; null when there is none or it is malformed.
char* Word(const char** p, const char* end) {
  const char* s = *p;
  const char* e = s;
  while (e < end && *e != ' ' && *e != '\n') ++e;
  if (e == s) return nullptr;
  char* out = static_cast<char*>(std::malloc(static_cast<size_t>(e - s) + 1));
  if (out == nullptr) return nullptr;
  size_t n = 0;
  for (const char* c = s; c < e; ++c) {
    if (*c != '%') {
      out[n++] = *c;
      continue;
    }
    const int hi = e - c > 2 ? HexValue(c[1]) : -1;
    const int lo = e - c > 2 ? HexValue(c[2]) : -1;
    // "%00" is refused as well as bad digits, since a NUL would cut the name short.
    if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) {
      std::free(out);
      return nullptr;
    }
    out[n++] = static_cast<char>(hi * 16 + lo);
    c += 2;
  }
  out[n] = '\0';
  *p = e;
  return out;
}

bool Number(const char** p, const char* end, int base, uint64_t* value) {
  const char* s = *p;
  uint64_t v = 0;
  const char* e = s;
  for (; e < end && *e != ' ' && *e != '\n'; ++e) {
    const int d = HexValue(*e);
    if (d < 0 || d >= base) return false;
    // Tests for overflow before multiplying. In base 10, 1844674407370955161 may still take a 5,
    // which gives exactly UINT64_MAX, but not a 6.
    if (v > (UINT64_MAX - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base)) return false;
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
  }
  if (e == s || e - s > 20) return false;
  *value = v;
  *p = e;
  return true;
}

// Moves *p only on a match, so Parse can try "end " and then "move " at the same place.
bool Expect(const char** p, const char* end, const char* word) {
  const size_t n = std::strlen(word);
  if (static_cast<size_t>(end - *p) < n || std::memcmp(*p, word, n) != 0) return false;
  *p += n;
  return true;
}

// A mark's CRC, as eight hexadecimal digits written by hand (and its
// decimal numbers through Message): printf's formatting would add 20 KB to
// the static Windows extractor, which writes marks too. Writes into `out`
// (9 bytes or more) and returns it.
const char* Hex8(uint32_t v, char* out) {
  static const char kHex[] = "0123456789abcdef";
  for (int i = 7; i >= 0; --i, v >>= 4) out[i] = kHex[v & 15];
  out[8] = '\0';
  return out;
}

}  // namespace

void CommitMark::Clear() {
  for (size_t i = 0; i < count_; ++i) {
    std::free(moves_[i].staged);
    std::free(moves_[i].target);
    std::free(moves_[i].old);
  }
  std::free(moves_);
  moves_ = nullptr;
  count_ = 0;
}

bool CommitMark::Add(const char* staged, const char* target, const char* old, uint64_t size,
                     uint32_t crc) {
  MarkedMove* grown =
      static_cast<MarkedMove*>(std::realloc(moves_, sizeof(MarkedMove) * (count_ + 1)));
  if (grown == nullptr) return false;
  moves_ = grown;
  MarkedMove& m = moves_[count_];
  // realloc leaves the new slot uninitialised, so it is reset before its fields are set.
  m = MarkedMove();
  m.staged = Duplicate(staged);
  m.target = Duplicate(target);
  m.old = old != nullptr ? Duplicate(old) : nullptr;
  m.size = size;
  m.crc = crc;
  // Counted before the copies are checked, so that Clear frees whichever of them succeeded. After
  // a false return the last move may hold null names, and the list is fit only for clearing.
  ++count_;
  return m.staged != nullptr && m.target != nullptr && (old == nullptr || m.old != nullptr);
}

// One line per move, then the count, as in "move a.new a.dbf - 10 0000abcd" and "end 1"; "-"
// stands for no old name. Returns null if memory ran out, otherwise a buffer the caller frees.
char* CommitMark::Text(size_t* n) const {
  Out out;
  out.Put(kFirstLine);
  char number[9];
  for (size_t i = 0; i < count_; ++i) {
    const MarkedMove& m = moves_[i];
    out.Put("move ");
    out.PutName(m.staged);
    out.Put(" ");
    out.PutName(m.target);
    out.Put(" ");
    if (m.old != nullptr) {
      out.PutName(m.old);
    } else {
      out.Put("-");
    }
    Message size;
    size.Set() << " " << uint64_t{m.size} << " ";
    out.Put(size.c_str());
    out.Put(Hex8(m.crc, number));
    out.Put("\n");
  }
  Message end;
  end.Set() << "end " << uint64_t{count_};
  out.Put(end.c_str());
  out.Put("\n");
  return out.Take(n);
}

bool CommitMark::WriteTo(FreshFile* file) const {
  size_t n = 0;
  char* text = Text(&n);
  if (text == nullptr) {
    // Set by hand so that a caller reading errno finds a cause here too.
    errno = ENOMEM;
    return false;
  }
  const bool ok = file->Write(reinterpret_cast<const unsigned char*>(text), n) && file->Sync();
  std::free(text);
  return ok;
}

bool CommitMark::Parse(const char* text, size_t n) {
  Clear();
  const char* p = text;
  const char* end = text + n;
  if (!Expect(&p, end, kFirstLine)) return false;
  for (;;) {
    if (Expect(&p, end, "end ")) {
      uint64_t count = 0;
      const bool whole =
          Number(&p, end, 10, &count) && count == count_ && Expect(&p, end, "\n") && p == end;
      if (!whole) Clear();
      return whole;
    }
    if (!Expect(&p, end, "move ")) break;
    char* staged = Word(&p, end);
    // Each step runs only if the one before gave a word, so a malformed line leaves the later
    // pointers null, which free accepts.
    char* target = staged && Expect(&p, end, " ") ? Word(&p, end) : nullptr;
    char* old = target && Expect(&p, end, " ") ? Word(&p, end) : nullptr;
    uint64_t size = 0, crc = 0;
    const bool ok = old != nullptr && Expect(&p, end, " ") && Number(&p, end, 10, &size) &&
                    Expect(&p, end, " ") && Number(&p, end, 16, &crc) && crc <= 0xFFFFFFFFu &&
                    Expect(&p, end, "\n");
    const bool none = old != nullptr && std::strcmp(old, "-") == 0;
    const bool added =
        ok && Add(staged, target, none ? nullptr : old, size, static_cast<uint32_t>(crc));
    // Add made its own copies, so these are freed whether or not it succeeded.
    std::free(staged);
    std::free(target);
    std::free(old);
    if (!added) break;
  }
  Clear();
  return false;
}

// Renames the mark to a fresh "rollback" name, which goes to `rollback`; an empty string there
// tells the caller that the rename failed. The mark's name is still read after Close.
void TurnToRollback(const Dir& dir, FreshFile* mark, char* rollback, size_t size) {
  dir.FreshName("rollback", rollback, size);
  if (OpenFilesKeepTheirNames()) mark->Close();
  if (!dir.Rename(mark->name(), rollback)) rollback[0] = '\0';
  dir.Sync();
}

// Where an open file does not keep its name, the mark stays open until the name is gone. Elsewhere
// it is closed first, and the second Close comes on a file already closed.
bool RemoveHeldMark(const Dir& dir, FreshFile* mark, const char* name) {
  if (OpenFilesKeepTheirNames()) mark->Close();
  const bool removed = dir.Remove(name);
  mark->Close();
  return removed;
}

// Only fetches the bytes, up to kMaxMark; whether they form a whole mark is for Parse to decide.
bool ReadMarkFile(const Dir& dir, const char* name, char** text, size_t* n) {
  return dir.ReadWhole(name, kMaxMark, text, n);
}

}  // namespace orvanel::fsbase
