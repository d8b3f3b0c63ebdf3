// The service record: defaults, the data path list's byte-sized buffer
// rules and their last errors, the encoded text, and copies.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "codec/random.h"
#include "orvanel/CXCatalogSvc.h"
#include "planted_error.h"

namespace {

using orvanel_test::LastMessage;

// Reads the whole list through the record's own getter. A successful get sets the last error to
// 800, so a test that wants to see an earlier error must ask for it before calling this.
std::vector<unsigned short> List(CXCatalogSvc& record) {
  // The fill value makes an entry that the getter did not write stand out.
  std::vector<unsigned short> list(10, 0xEEEE);
  // The size is in bytes, not entries: 10 entries of 2 bytes each.
  EXPECT_EQ(1u, record.GetDataPathID(list.data(), 20));
  return list;
}

// The record's 19-byte text array, terminator and all.
std::string RawText(CXCatalogSvc& record) {
  // The explicit length keeps zeros in the middle; a string built from the pointer alone would end
  // at the first one.
  return std::string(record.GetEncodedProtocolAddress(), 19);
}

const std::vector<unsigned short> kTen = {11, 12, 13, 14, 15, 16, 17, 18, 19, 20};

TEST(Service, NewRecordDefaults) {
  CXCatalogSvc record;
  EXPECT_EQ(0u, record.GetID());
  EXPECT_EQ(0u, record.GetProtocolAddress());
  EXPECT_EQ(0u, record.GetDataChannel());
  EXPECT_EQ(0u, record.GetServiceType());
  EXPECT_EQ(1u, record.GetFree());
  EXPECT_EQ(std::string(19, '\0'), RawText(record));
  EXPECT_EQ(CXCatalogSvc::NO_ERROR_CODE, record.GetLastError(nullptr, 0));
  EXPECT_EQ("No error", LastMessage(record));
  EXPECT_EQ(std::vector<unsigned short>(10, 0), List(record));
}

TEST(Service, NumbersAreStoredUnchanged) {
  for (unsigned long value : {0ul, 1ul, 7ul, 0x80000000ul, 0xFFFFFFFFul}) {
    SCOPED_TRACE(value);
    CXCatalogSvc record;
    EXPECT_EQ(1u, record.SetID(static_cast<unsigned short>(value)));
    EXPECT_EQ(1u, record.SetProtocolAddress(value));
    EXPECT_EQ(1u, record.SetDataChannel(value ^ 1));
    EXPECT_EQ(1u, record.SetServiceType(value ^ 2));
    EXPECT_EQ(1u, record.SetFree(value));
    EXPECT_EQ(static_cast<unsigned short>(value), record.GetID());
    EXPECT_EQ(value, record.GetProtocolAddress());
    EXPECT_EQ(value ^ 1, record.GetDataChannel());
    EXPECT_EQ(value ^ 2, record.GetServiceType());
    EXPECT_EQ(value, record.GetFree());
    // Neither touches the other: the text stays empty.
    EXPECT_STREQ("", record.GetEncodedProtocolAddress());
    EXPECT_EQ(CXCatalogSvc::NO_ERROR_CODE, record.GetLastError(nullptr, 0));
  }
}

TEST(Service, GetDataPathIDNeedsTwentyBytes) {
  struct Case {
    unsigned size;
    unsigned long result, error;
    size_t cleared;  // leading bytes set to 0 on refusal
  };
  const Case cases[] = {
      {20, 1, 800, 0}, {40, 1, 800, 0}, {21, 1, 800, 0}, {19, 0, 801, 4},
      {4, 0, 801, 4},  {3, 0, 801, 3},  {1, 0, 801, 1},  {0, 0, 801, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    CXCatalogSvc record;
    ASSERT_EQ(1u, record.SetDataPathID(const_cast<unsigned short*>(kTen.data()), 20));
    std::vector<unsigned char> buffer(64, 0xAB);
    EXPECT_EQ(c.result,
              record.GetDataPathID(reinterpret_cast<unsigned short*>(buffer.data()), c.size));
    EXPECT_EQ(c.error, record.GetLastError(nullptr, 0));
    std::vector<unsigned char> expected(64, 0xAB);
    if (c.result == 1) {
      std::memcpy(expected.data(), kTen.data(), 20);  // only the 20 bytes
    } else {
      std::memset(expected.data(), 0, c.cleared);
    }
    EXPECT_TRUE(expected == buffer);
  }
  CXCatalogSvc record;
  EXPECT_EQ(0u, record.GetDataPathID(nullptr, 20));
  EXPECT_EQ(CXCatalogSvc::INSUFFICIENT_BUFFER, record.GetLastError(nullptr, 0));
  EXPECT_EQ("Insufficient buffer.", LastMessage(record));
}

TEST(Service, SetDataPathIDTakesUpToTwentyBytes) {
  // A source longer than the list, so that sizes above 20 could be read.
  std::vector<unsigned short> source = kTen;
  source.resize(16, 0x7777);
  struct Case {
    unsigned size;
    unsigned long result, error;
  };
  const Case cases[] = {{0, 1, 800},  {1, 1, 800},  {4, 1, 800},  {7, 1, 800},         {19, 1, 800},
                        {20, 1, 800}, {21, 0, 802}, {32, 0, 802}, {0xFFFFFFFF, 0, 802}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    CXCatalogSvc record;
    std::vector<unsigned short> before = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    ASSERT_EQ(1u, record.SetDataPathID(before.data(), 20));
    EXPECT_EQ(c.result, record.SetDataPathID(source.data(), c.size));
    EXPECT_EQ(c.error, record.GetLastError(nullptr, 0));
    // Byte for byte from the start; the rest 0. A refusal empties the list.
    std::vector<unsigned short> expected(10, 0);
    if (c.result == 1) std::memcpy(expected.data(), source.data(), c.size);
    EXPECT_EQ(expected, List(record));
  }
  CXCatalogSvc record;
  EXPECT_EQ(0u, record.SetDataPathID(source.data(), 21));
  EXPECT_EQ("Buffer is to large.", LastMessage(record));

  // Without a buffer only the empty list can be set.
  ASSERT_EQ(1u, record.SetDataPathID(source.data(), 20));
  EXPECT_EQ(1u, record.SetDataPathID(nullptr, 0));
  EXPECT_EQ(CXCatalogSvc::NO_ERROR_CODE, record.GetLastError(nullptr, 0));
  EXPECT_EQ(std::vector<unsigned short>(10, 0), List(record));
  for (unsigned size : {4u, 20u}) {
    SCOPED_TRACE(size);
    ASSERT_EQ(1u, record.SetDataPathID(source.data(), 20));
    EXPECT_EQ(0u, record.SetDataPathID(nullptr, size));
    EXPECT_EQ(CXCatalogSvc::INSUFFICIENT_BUFFER, record.GetLastError(nullptr, 0));
    EXPECT_EQ(std::vector<unsigned short>(10, 0), List(record));
  }
}

TEST(Service, SuccessfulListCallsClearTheLastError) {
  unsigned short buffer[10] = {};
  struct Step {
    bool get;
    unsigned size;
    unsigned long error;  // afterwards
  };
  const Step steps[] = {
      {true, 19, 801}, {false, 20, 800}, {false, 21, 802}, {true, 20, 800},
      {true, 0, 801},  {false, 0, 800},  {false, 22, 802}, {true, 19, 801},
  };
  // One record goes through all the steps, so each starts with the error the one before left.
  // Successes stand behind failures to show that a get as well as a set brings back 800.
  CXCatalogSvc record;
  for (const Step& s : steps) {
    SCOPED_TRACE(::testing::Message() << (s.get ? "get " : "set ") << s.size);
    if (s.get) {
      record.GetDataPathID(buffer, s.size);
    } else {
      record.SetDataPathID(buffer, s.size);
    }
    EXPECT_EQ(s.error, record.GetLastError(nullptr, 0));
  }
}

TEST(Service, SetEncodedTextKeepsAtMostEighteenCharacters) {
  CXCatalogSvc record;
  // These three get values other than their defaults, so the checks at the end can tell that the
  // text calls left them alone.
  record.SetDataChannel(3);
  record.SetServiceType(4);
  record.SetFree(0);
  const std::string k30 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
  EXPECT_EQ(1u, record.SetEncodedProtocolAddress(k30.c_str()));
  // The letters A to R are the 18 that fit; the last of the 19 bytes stays the terminator.
  EXPECT_EQ(k30.substr(0, 18) + '\0', RawText(record));
  // A shorter text ends early; what stood behind its terminator stays.
  EXPECT_EQ(1u, record.SetEncodedProtocolAddress("abc"));
  // "abc" and its terminator overwrite the first 4 bytes, so the D is gone and E to R remain. The
  // length 19 is given because the literal has zeros inside.
  EXPECT_EQ(std::string("abc\0EFGHIJKLMNOPQR\0", 19), RawText(record));
  EXPECT_EQ(1u, record.SetEncodedProtocolAddress(""));
  // An empty text writes a single byte, the terminator at the front.
  EXPECT_EQ(std::string("\0bc\0EFGHIJKLMNOPQR\0", 19), RawText(record));
  // A null text changes nothing.
  EXPECT_EQ(0u, record.SetEncodedProtocolAddress(nullptr));
  EXPECT_EQ(std::string("\0bc\0EFGHIJKLMNOPQR\0", 19), RawText(record));

  EXPECT_EQ(3u, record.GetDataChannel());
  EXPECT_EQ(4u, record.GetServiceType());
  EXPECT_EQ(0u, record.GetFree());
  EXPECT_EQ(0u, record.GetProtocolAddress());
  EXPECT_EQ(std::vector<unsigned short>(10, 0), List(record));
}

TEST(Service, EncodeThenDecodeCarriesAddressAndFlag) {
  orvanel::SeedCodecRandom(31);
  struct Case {
    unsigned long address, free, decoded_free;
  };
  const Case cases[] = {{0x12345678, 0, 0}, {0x12345678, 1, 1}, {0, 0, 0},
                        {0xFFFFFFFF, 1, 1}, {0xCAFE, 7, 1},     {0x1, 0x80000000, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.address << " " << c.free);
    CXCatalogSvc record;
    record.SetProtocolAddress(c.address);
    record.SetFree(c.free);
    EXPECT_EQ(1u, record.EncodeProtocolAddress());
    EXPECT_EQ(c.address, record.GetProtocolAddress());
    EXPECT_EQ(c.free, record.GetFree());
    const std::string text = record.GetEncodedProtocolAddress();
    EXPECT_EQ(18u, text.size());  // 18 characters, none of them 0

    record.SetProtocolAddress(0);
    record.SetFree(c.decoded_free ? 0 : 1);
    EXPECT_EQ(1u, record.DecodeProtocolAddress());
    EXPECT_EQ(c.address, record.GetProtocolAddress());
    EXPECT_EQ(c.decoded_free, record.GetFree());
    // Decoding works in place: the text is the encoded form no longer.
    EXPECT_NE(text, record.GetEncodedProtocolAddress());
    EXPECT_EQ(std::string(10, '\0'), RawText(record).substr(9));

    // A text read back from a table is set and decoded alike.
    CXCatalogSvc reader;
    reader.SetEncodedProtocolAddress((text + "  wider field").c_str());
    EXPECT_EQ(1u, reader.DecodeProtocolAddress());
    EXPECT_EQ(c.address, reader.GetProtocolAddress());
    EXPECT_EQ(c.decoded_free, reader.GetFree());
    EXPECT_EQ(CXCatalogSvc::NO_ERROR_CODE, reader.GetLastError(nullptr, 0));
  }
}

// A text that fails its check is reported by the result, so that it never
// passes for the real address 0.
TEST(Service, DecodingADamagedTextReturnsZeroGivesAddressZeroAndKeepsTheFlag) {
  orvanel::SeedCodecRandom(31);
  CXCatalogSvc source;
  source.SetProtocolAddress(0x00C0FFEE);
  source.SetFree(0);
  source.EncodeProtocolAddress();
  std::string damaged = source.GetEncodedProtocolAddress();
  damaged[5] = static_cast<char>(damaged[5] == 'A' ? 'B' : 'A');
  for (const std::string& text :
       {std::string("ABCDEFGHIJKLMNOPQR"), std::string(), std::string("short"), damaged}) {
    SCOPED_TRACE(text);
    CXCatalogSvc record;
    record.SetProtocolAddress(0x1234);
    record.SetFree(5);
    record.SetEncodedProtocolAddress(text.c_str());
    EXPECT_EQ(0u, record.DecodeProtocolAddress());
    EXPECT_EQ(0u, record.GetProtocolAddress());
    EXPECT_EQ(5u, record.GetFree());
    EXPECT_EQ(std::string(10, '\0'), RawText(record).substr(9));
    EXPECT_EQ(CXCatalogSvc::NO_ERROR_CODE, record.GetLastError(nullptr, 0));
  }
}

// Fills every field, the whole text array (behind its terminator too) and
// the whole list with something other than the defaults.
void Fill(CXCatalogSvc& record) {
  record.SetID(61);
  record.SetProtocolAddress(0xA1B2C3D4);
  record.SetDataChannel(62);
  record.SetServiceType(63);
  record.SetFree(0);
  record.SetDataPathID(const_cast<unsigned short*>(kTen.data()), 20);
  // The order matters: the long text fills the array with A to R, then "xyz" covers the first 4
  // bytes and leaves E to R behind its terminator. A copy that stopped at the terminator would
  // lose them.
  record.SetEncodedProtocolAddress("ABCDEFGHIJKLMNOPQRSTU");
  record.SetEncodedProtocolAddress("xyz");
}

// Reading the list ends in a successful get, which sets the last error to 800; check the error
// before calling this.
void ExpectFilled(CXCatalogSvc& record) {
  EXPECT_EQ(61u, record.GetID());
  EXPECT_EQ(0xA1B2C3D4u, record.GetProtocolAddress());
  EXPECT_EQ(62u, record.GetDataChannel());
  EXPECT_EQ(63u, record.GetServiceType());
  EXPECT_EQ(0u, record.GetFree());
  EXPECT_EQ(std::string("xyz\0EFGHIJKLMNOPQR\0", 19), RawText(record));
  EXPECT_EQ(kTen, List(record));
}

TEST(Service, CopyTakesEveryFieldAndTheLastError) {
  CXCatalogSvc source;
  Fill(source);
  unsigned short list[10];
  source.SetDataPathID(list, 21);  // refused: last error 802, list empty
  source.SetDataPathID(const_cast<unsigned short*>(kTen.data()), 20);
  source.GetDataPathID(list, 19);  // refused: last error 801
  ASSERT_EQ(CXCatalogSvc::INSUFFICIENT_BUFFER, source.GetLastError(nullptr, 0));

  CXCatalogSvc copy(source);
  EXPECT_EQ(CXCatalogSvc::INSUFFICIENT_BUFFER, copy.GetLastError(nullptr, 0));
  EXPECT_EQ("Insufficient buffer.", LastMessage(copy));
  ExpectFilled(copy);

  copy.SetEncodedProtocolAddress("changed");
  copy.SetFree(1);
  EXPECT_STREQ("xyz", source.GetEncodedProtocolAddress());
  EXPECT_EQ(0u, source.GetFree());
}

TEST(Service, AssignmentTakesEveryFieldButKeepsTheTargetsLastError) {
  CXCatalogSvc target;
  unsigned short list[10] = {};
  target.SetDataPathID(list, 21);
  ASSERT_EQ(CXCatalogSvc::BUFFER_TO_LARGE, target.GetLastError(nullptr, 0));

  // A new record (last error 800) assigned over it leaves 802.
  target = CXCatalogSvc();
  EXPECT_EQ(CXCatalogSvc::BUFFER_TO_LARGE, target.GetLastError(nullptr, 0));
  EXPECT_EQ("Buffer is to large.", LastMessage(target));
  // ...while a copy of it takes 802 along.
  CXCatalogSvc copy(target);
  EXPECT_EQ(CXCatalogSvc::BUFFER_TO_LARGE, copy.GetLastError(nullptr, 0));

  CXCatalogSvc source;
  Fill(source);
  CXCatalogSvc& result = (target = source);
  EXPECT_EQ(&target, &result);
  EXPECT_EQ(CXCatalogSvc::BUFFER_TO_LARGE, target.GetLastError(nullptr, 0));
  ExpectFilled(target);
  EXPECT_NE(source.GetEncodedProtocolAddress(), target.GetEncodedProtocolAddress());

  source.SetEncodedProtocolAddress("other");
  source.SetDataPathID(nullptr, 0);
  ExpectFilled(target);

  CXCatalogSvc& alias = target;
  target = alias;
  ExpectFilled(target);
}

}  // namespace
