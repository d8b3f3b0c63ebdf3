// The service record: plain values, the data path list with its byte-sized
// buffer rules, and the encoded protocol address.

#include <cstring>

#include "codec/protocol_address_codec.h"
#include "orvanel/CXCatalogSvc.h"
#include "orvanel/ProtocolAddress.h"
#include "records/plain_value.h"

const unsigned long CXCatalogSvc::NO_ERROR_CODE;
const unsigned long CXCatalogSvc::INSUFFICIENT_BUFFER;
const unsigned long CXCatalogSvc::BUFFER_TO_LARGE;

const char* const CXCatalogSvc::M_LPCSZ_ERROR_MESSAGES[3] = {
    "No error",
    "Insufficient buffer.",
    "Buffer is to large.",
};

const char* const CXCatalogSvc::m_cszCatalogSvcDBName = "CatalogSvc";
const char* const CXCatalogSvc::m_cszCatalogSvcIDIdx = "IdIdx";
const char* const CXCatalogSvc::m_cszServiceIDFld = "ID";
const char* const CXCatalogSvc::m_cszProtocolAddressFld = "Address";
const char* const CXCatalogSvc::m_cszDataChannelFld = "DataChan";
const char* const CXCatalogSvc::m_cszServiceTypeFld = "Type";
const char* const CXCatalogSvc::m_cszDataPathIDFld = "DataPathID";

static_assert(sizeof(unsigned short) == 2, "the data path list is 20 bytes");

CXCatalogSvc::CXCatalogSvc() : CXErrorManager() {
  SetLastError(NO_ERROR_CODE);
  m_usID = 0;
  m_ulProtocolAddress = 0;
  std::memset(m_szEncodedProtocolAddress, 0, sizeof m_szEncodedProtocolAddress);
  m_ulDataChannel = 0;
  m_ulServiceType = 0;
  m_ulFree = 1;
  std::memset(m_ausDataPathID, 0, sizeof m_ausDataPathID);
}

CXCatalogSvc::CXCatalogSvc(const CXCatalogSvc& source)
    : CXErrorManager(source),
      m_usID(source.m_usID),
      m_ulProtocolAddress(source.m_ulProtocolAddress),
      m_ulDataChannel(source.m_ulDataChannel),
      m_ulServiceType(source.m_ulServiceType),
      m_ulFree(source.m_ulFree) {
  std::memcpy(m_szEncodedProtocolAddress, source.m_szEncodedProtocolAddress,
              sizeof m_szEncodedProtocolAddress);
  std::memcpy(m_ausDataPathID, source.m_ausDataPathID, sizeof m_ausDataPathID);
}

CXCatalogSvc& CXCatalogSvc::operator=(const CXCatalogSvc& source) {
  // The base is deliberately not assigned: the target keeps its own last
  // error. memmove, since the source may be the target itself.
  m_usID = source.m_usID;
  m_ulProtocolAddress = source.m_ulProtocolAddress;
  std::memmove(m_szEncodedProtocolAddress, source.m_szEncodedProtocolAddress,
               sizeof m_szEncodedProtocolAddress);
  m_ulDataChannel = source.m_ulDataChannel;
  m_ulServiceType = source.m_ulServiceType;
  m_ulFree = source.m_ulFree;
  std::memmove(m_ausDataPathID, source.m_ausDataPathID, sizeof m_ausDataPathID);
  return *this;
}

CXCatalogSvc::~CXCatalogSvc() {}

unsigned long CXCatalogSvc::SetLastError(unsigned long code) {
  return CXErrorManager::SetLastError(code, NO_ERROR_CODE, M_LPCSZ_ERROR_MESSAGES);
}

unsigned short CXCatalogSvc::GetID() const { return m_usID; }

unsigned long CXCatalogSvc::SetID(unsigned short id) { return orvanel::StorePlain(&m_usID, id); }

unsigned long CXCatalogSvc::GetProtocolAddress() const { return m_ulProtocolAddress; }

unsigned long CXCatalogSvc::SetProtocolAddress(unsigned long address) {
  return orvanel::StorePlain(&m_ulProtocolAddress, address);
}

unsigned long CXCatalogSvc::GetDataChannel() const { return m_ulDataChannel; }

unsigned long CXCatalogSvc::SetDataChannel(unsigned long channel) {
  return orvanel::StorePlain(&m_ulDataChannel, channel);
}

unsigned long CXCatalogSvc::GetServiceType() const { return m_ulServiceType; }

unsigned long CXCatalogSvc::SetServiceType(unsigned long type) {
  return orvanel::StorePlain(&m_ulServiceType, type);
}

unsigned long CXCatalogSvc::GetFree() const { return m_ulFree; }

unsigned long CXCatalogSvc::SetFree(unsigned long free) {
  return orvanel::StorePlain(&m_ulFree, free);
}

unsigned long CXCatalogSvc::GetDataPathID(unsigned short* const buffer, unsigned int size) {
  SetLastError(NO_ERROR_CODE);
  // Without a buffer nothing can be delivered, whatever size is claimed.
  if (buffer == nullptr) {
    SetLastError(INSUFFICIENT_BUFFER);
    return 0;
  }
  // The first two entries are cleared even when the list does not fit, so
  // that a caller who ignores the result reads an empty list. (A clear of
  // a constant size is a single store, done on every service added.)
  if (size >= 4) {
    std::memset(buffer, 0, 4);
  } else {
    std::memset(buffer, 0, size);
  }
  if (size < sizeof m_ausDataPathID) {
    SetLastError(INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(buffer, m_ausDataPathID, sizeof m_ausDataPathID);
  return 1;
}

unsigned long CXCatalogSvc::SetDataPathID(unsigned short* const buffer, unsigned int size) {
  SetLastError(NO_ERROR_CODE);
  // The whole list, as the catalog's walk sets one on every row: a copy of
  // a constant size, with nothing to clear first.
  if (size == sizeof m_ausDataPathID && buffer != nullptr) {
    std::memcpy(m_ausDataPathID, buffer, sizeof m_ausDataPathID);
    return 1;
  }
  std::memset(m_ausDataPathID, 0, sizeof m_ausDataPathID);
  if (size > sizeof m_ausDataPathID) {
    SetLastError(BUFFER_TO_LARGE);
    return 0;
  }
  if (size == 0) return 1;
  // Bytes to copy but nowhere to copy them from: the list stays empty.
  if (buffer == nullptr) {
    SetLastError(INSUFFICIENT_BUFFER);
    return 0;
  }
  // Byte for byte: an odd size fills only the low-address byte of the last
  // entry reached.
  std::memcpy(m_ausDataPathID, buffer, size);
  return 1;
}

const char* CXCatalogSvc::GetEncodedProtocolAddress() { return m_szEncodedProtocolAddress; }

unsigned long CXCatalogSvc::SetEncodedProtocolAddress(const char* text) {
  if (text == nullptr) return 0;
  // The catalog's field is wider than the encoded form, so a text read back
  // may be longer: only its first 18 characters are the encoded form.
  // Characters behind the new terminator keep their earlier content.
  // Measured first, then copied in one go: a walk sets one per row.
  // (A byte at a time: a library scan reads the text in wide loads, which
  // cost more time than they save when the text was just written.)
  size_t length = 0;
  while (length < orvanel::kEncodedProtocolAddressLength && text[length] != '\0') ++length;
  std::memcpy(m_szEncodedProtocolAddress, text, length);
  m_szEncodedProtocolAddress[length] = '\0';
  return 1;
}

unsigned long CXCatalogSvc::EncodeProtocolAddress() {
  orvanel::EncodeProtocolAddressToCatalog(m_ulProtocolAddress, m_ulFree,
                                          m_szEncodedProtocolAddress);
  m_szEncodedProtocolAddress[orvanel::kEncodedProtocolAddressLength] = '\0';
  return 1;
}

unsigned long CXCatalogSvc::DecodeProtocolAddress() {
  // A text that fails its check shows as protocol address 0 with the free
  // flag unchanged, and the result says so: a damaged text must not pass
  // for the real address 0.
  return DecodeProtocolAddressFromCatalog(
      reinterpret_cast<unsigned char*>(m_szEncodedProtocolAddress), &m_ulProtocolAddress,
      &m_ulFree);
}
