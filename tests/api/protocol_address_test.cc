// The decoder as callers reach it: linked against the shared library, and
// looked up by name at run time.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "orvanel/Orvanel.h"
#include "support/test_support.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

using DecodeFunction = unsigned long (*)(unsigned char*, unsigned long*, unsigned long*);

// A text written by an earlier build: the catalog format promises that it
// decodes the same forever.
const unsigned char kStored[18] = {0x31, 0x01, 0xE1, 0x06, 0x21, 0x08, 0xE1, 0x09, 0xD1,
                                   0x06, 0x11, 0x0E, 0xB1, 0x10, 0xD1, 0x03, 0x01, 0x09};

void ExpectDecodes(DecodeFunction decode) {
  unsigned char text[19];
  std::memcpy(text, kStored, 18);
  text[18] = 'z';
  unsigned long address = 0, free = 0;
  EXPECT_EQ(1u, decode(text, &address, &free));
  EXPECT_EQ(0x12345678u, address);
  EXPECT_EQ(1u, free);
  EXPECT_EQ('z', text[18]);

  // What the service record encodes, the free function decodes.
  CXCatalogSvc service;
  service.SetProtocolAddress(0xFEDCBA98);
  service.SetFree(0);
  service.EncodeProtocolAddress();
  unsigned char encoded[19];
  std::memcpy(encoded, service.GetEncodedProtocolAddress(), 19);
  free = 1;
  EXPECT_EQ(1u, decode(encoded, &address, &free));
  EXPECT_EQ(0xFEDCBA98u, address);
  EXPECT_EQ(0u, free);

  // A foreign text fails and leaves the flag.
  unsigned char foreign[] = "ABCDEFGHIJKLMNOPQR";
  free = 9;
  EXPECT_EQ(0u, decode(foreign, &address, &free));
  EXPECT_EQ(0u, address);
  EXPECT_EQ(9u, free);
}

TEST(ProtocolAddress, DecodesThroughTheSharedLibrary) {
  ExpectDecodes(&DecodeProtocolAddressFromCatalog);
}

TEST(ProtocolAddress, FoundByNameAtRunTime) {
#ifdef _WIN32
  HMODULE library = LoadLibraryA("Orvanel.dll");
  ASSERT_NE(nullptr, library);
  FARPROC found = GetProcAddress(library, "DecodeProtocolAddressFromCatalog");
  ASSERT_NE(nullptr, found);
  ExpectDecodes(reinterpret_cast<DecodeFunction>(reinterpret_cast<void (*)()>(found)));
  FreeLibrary(library);
#else
  const std::string path = orvanel_test::BinDir() + "/liborvanel.so";
  void* library = dlopen(path.c_str(), RTLD_NOW);
  ASSERT_NE(nullptr, library) << dlerror();
  void* found = dlsym(library, "DecodeProtocolAddressFromCatalog");
  ASSERT_NE(nullptr, found) << dlerror();
  DecodeFunction decode = reinterpret_cast<DecodeFunction>(found);
  // The same library the program linked: one codec, one generator.
  EXPECT_EQ(&DecodeProtocolAddressFromCatalog, decode);
  ExpectDecodes(decode);
  dlclose(library);
#endif
}

}  // namespace
