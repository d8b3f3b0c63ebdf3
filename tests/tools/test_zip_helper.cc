#include "test_zip_helper.h"

#include <zlib.h>

#include "support/test_support.h"

namespace orvanel_test {

namespace {

void Put16(std::string* s, uint16_t v) {
  s->push_back(static_cast<char>(v & 0xFF));
  s->push_back(static_cast<char>(v >> 8));
}

void Put32(std::string* s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s->push_back(static_cast<char>(v >> (8 * i)));
}

std::string RawDeflate(const std::string& data) {
  z_stream z{};
  // Negative window bits leave out the zlib header and checksum, which ZIP entries do not carry.
  deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // The bound leaves room for the whole result, so a single deflate call with Z_FINISH can
  // complete the stream.
  std::string out(deflateBound(&z, data.size()) + 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

}  // namespace

void TestZip::Set16(size_t pos, uint16_t v) {
  bytes[pos] = static_cast<char>(v & 0xFF);
  bytes[pos + 1] = static_cast<char>(v >> 8);
}

void TestZip::Set32(size_t pos, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[pos + i] = static_cast<char>(v >> (8 * i));
}

uint32_t TestZip::Get32(size_t pos) const { return LittleEndian(bytes, pos, 4); }

TestZip BuildTestZip(const std::vector<TestEntry>& entries) {
  TestZip zip;
  std::string central;
  for (const TestEntry& e : entries) {
    const std::string payload = e.deflate ? RawDeflate(e.data) : e.data;
    const uint16_t method = e.deflate ? 8 : 0;
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size())));
    TestZip::Layout layout;
    layout.local_header = zip.bytes.size();
    std::string header;
    Put32(&header, 0x04034b50);
    Put16(&header, 20);
    Put16(&header, 0);
    Put16(&header, method);
    Put16(&header, 0x6000);  // 12:00:00
    Put16(&header, 0x5A21);  // 2025-01-01
    Put32(&header, crc);
    Put32(&header, static_cast<uint32_t>(payload.size()));
    Put32(&header, static_cast<uint32_t>(e.data.size()));
    Put16(&header, static_cast<uint16_t>(e.name.size()));
    Put16(&header, 0);
    zip.bytes += header + e.name;
    layout.data = zip.bytes.size();
    layout.data_size = payload.size();
    zip.bytes += payload;

    layout.central_header = central.size();  // made absolute below
    Put32(&central, 0x02014b50);
    Put16(&central, (3 << 8) | 30);
    Put16(&central, 20);
    Put16(&central, 0);
    Put16(&central, method);
    Put16(&central, 0x6000);
    Put16(&central, 0x5A21);
    Put32(&central, crc);
    Put32(&central, static_cast<uint32_t>(payload.size()));
    Put32(&central, static_cast<uint32_t>(e.data.size()));
    Put16(&central, static_cast<uint16_t>(e.name.size()));
    Put16(&central, 0);
    Put16(&central, 0);
    Put16(&central, 0);
    Put16(&central, 0);
    Put32(&central, 0100644u << 16);
    Put32(&central, static_cast<uint32_t>(layout.local_header));
    central += e.name;
    zip.entries.push_back(layout);
  }
  zip.directory = zip.bytes.size();
  for (TestZip::Layout& l : zip.entries) l.central_header += zip.directory;
  zip.bytes += central;
  zip.end_record = zip.bytes.size();
  std::string end;
  Put32(&end, 0x06054b50);
  Put16(&end, 0);
  Put16(&end, 0);
  Put16(&end, static_cast<uint16_t>(entries.size()));
  Put16(&end, static_cast<uint16_t>(entries.size()));
  Put32(&end, static_cast<uint32_t>(central.size()));
  Put32(&end, static_cast<uint32_t>(zip.directory));
  Put16(&end, 0);
  zip.bytes += end;
  return zip;
}

std::string NoiseBytes(size_t n, unsigned seed) {
  std::string s(n, '\0');
  // The state must not be 0, which the shifts below would keep at 0; adding 1 makes seed 0 start
  // from 1.
  uint32_t x = seed * 2654435761u + 1;
  for (char& c : s) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x & 0xFF);
  }
  return s;
}

std::vector<std::string> CatalogNames(const std::string& sid) {
  std::vector<std::string> names;
  for (const char* prefix : {"CAT_", "SVC_", "BRDC", "DPAT"}) {
    for (const char* extension : {".dbf", ".cdx"}) names.push_back(prefix + sid + extension);
  }
  return names;
}

std::vector<TestEntry> CatalogEntries(const std::string& sid) {
  std::vector<TestEntry> entries;
  for (const std::string& name : CatalogNames(sid)) {
    const bool index = name.substr(8) == ".cdx";
    entries.push_back({name, "the bytes of " + name, !index});
  }
  return entries;
}

std::vector<TestEntry> CatalogWith(const std::string& name, const std::string& data, bool deflate) {
  std::vector<TestEntry> entries = CatalogEntries(name.size() == 12 ? name.substr(4, 4) : "0012");
  for (TestEntry& e : entries) {
    if (e.name == name) e = {name, data, deflate};
  }
  return entries;
}

}  // namespace orvanel_test
